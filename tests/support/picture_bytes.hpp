// The bytes of a game directory's pictures, for the tests and fuzzers that
// make their own: a .wal with its first mip, a 256-colour PCX ending with
// a palette, and a data: URI's PNG decoded back. No picture of any game is
// used; these are made from the formats alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game_dir_bytes.hpp"

namespace facetab::testing {

// A .wal of `width` x `height` whose first mip, `indices` (width * height
// bytes), follows the 100-byte header at `offset` (100 unless told); the
// other mips' offsets are 0. Whatever `indices` holds is written, so a
// test may give fewer bytes than the header declares.
inline std::string wal_picture_bytes(std::int64_t width, std::int64_t height,
                                     const std::string& indices,
                                     std::int64_t offset = 100)
{
    std::string bytes(100, '\0');
    bytes.replace(0, 4, "test");
    bytes.replace(32, 4, int32_bytes(width));
    bytes.replace(36, 4, int32_bytes(height));
    bytes.replace(40, 4, int32_bytes(offset));
    return bytes + indices;
}

// A 256-colour PCX of 1 x 1 pixel (its one run-length byte after the
// 128-byte header), then the 0x0C marker when `marked`, then `rgb` (768
// bytes, colour i at 3 * i).
inline std::string pcx_bytes(const std::string& rgb, bool marked = true)
{
    std::string bytes(128, '\0');
    bytes[0] = 0x0A;  // manufacturer
    bytes[1] = 5;     // version
    bytes[2] = 1;     // run-length encoded
    bytes[3] = 8;     // bits per pixel
    bytes[65] = 1;    // planes
    bytes[66] = 2;    // bytes per line (even)
    bytes += '\0';
    if (marked) {
        bytes += '\x0C';
    }
    return bytes + rgb;
}

// 768 palette bytes where colour i is (i, 255 - i, i * 7 mod 256): every
// colour differs from every other and from grey.
inline std::string test_palette_rgb()
{
    std::string rgb;
    for (int i = 0; i < 256; ++i) {
        rgb += static_cast<char>(i);
        rgb += static_cast<char>(255 - i);
        rgb += static_cast<char>((i * 7) % 256);
    }
    return rgb;
}

// The bytes a base64 text stands for; stops at the first character that
// is not a base64 digit ('=' among them).
inline std::string from_base64(std::string_view text)
{
    static constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t word = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = digits.find(c);
        if (digit == std::string_view::npos) {
            break;
        }
        word = (word << 6) | static_cast<std::uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((word >> bits) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace facetab::testing
