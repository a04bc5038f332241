// Integers as the Quake II family's files store them (paks, .wal
// headers): little-endian, whatever the byte order of the machine.
#pragma once

#include <cstdint>

namespace facetab {

// The signed 32-bit integer in the four bytes at `bytes`, lowest first.
inline std::int32_t little_int32(const unsigned char* bytes) noexcept
{
    const std::uint32_t word =
        std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
        (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(word);
}

inline std::int32_t little_int32(const char* bytes) noexcept
{
    return little_int32(reinterpret_cast<const unsigned char*>(bytes));
}

}  // namespace facetab
