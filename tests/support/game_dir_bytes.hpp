// The bytes of a game directory's files, for tests, fuzzers and benchmarks
// that make their own: a .wal texture header and a pak holding files. No
// texture of any game is used; these are made from the formats alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace facetab::testing {

// A 32-bit value as four little-endian bytes; a negative one in two's
// complement.
inline std::string int32_bytes(std::int64_t value)
{
    const auto word = static_cast<std::uint32_t>(value);
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A .wal header with the surface flags, contents and value at bytes 88, 92
// and 96, and a little mip data after it.
inline std::string wal_bytes(std::int32_t surface, std::int32_t contents,
                             std::int32_t value)
{
    std::string bytes(100, '\0');
    bytes.replace(0, 4, "test");
    bytes.replace(88, 4, int32_bytes(surface));
    bytes.replace(92, 4, int32_bytes(contents));
    bytes.replace(96, 4, int32_bytes(value));
    return bytes + "mip data";
}

struct PakFile {
    std::string name;  // as the pak's directory holds it, '/' between folders
    std::string bytes;
};

// One 64-byte directory entry: the name NUL-padded to 56 bytes, then the
// offset and the length.
inline std::string pak_entry(const std::string& name, std::int64_t offset,
                             std::int64_t length)
{
    std::string entry = name;
    entry.resize(56, '\0');
    return entry + int32_bytes(offset) + int32_bytes(length);
}

// A pak holding `files`: the header, the files' bytes, then the directory.
inline std::string pak_bytes(const std::vector<PakFile>& files)
{
    std::string data(12, '\0');
    std::string directory;
    for (const PakFile& file : files) {
        directory += pak_entry(file.name, static_cast<std::int64_t>(data.size()),
                               static_cast<std::int64_t>(file.bytes.size()));
        data += file.bytes;
    }
    data.replace(0, 12,
                 "PACK" + int32_bytes(static_cast<std::int64_t>(data.size())) +
                     int32_bytes(static_cast<std::int64_t>(directory.size())));
    return data + directory;
}

}  // namespace facetab::testing
