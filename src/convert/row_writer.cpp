#include "row_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "bits.hpp"

namespace facetab {

namespace {

// "00" to "99", for printing two digits at a time.
struct DigitPairs {
    char text[200] = {};
    constexpr DigitPairs() noexcept
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs digit_pairs;

// 0 to 999 as text: the digits in the low bytes, their count in the top
// byte.
struct SmallNumbers {
    std::uint32_t entries[1000] = {};
    constexpr SmallNumbers() noexcept
    {
        for (std::uint32_t n = 0; n < 1000; ++n) {
            const std::uint32_t count = n >= 100 ? 3 : n >= 10 ? 2 : 1;
            std::uint32_t entry = count << 24;
            std::uint32_t rest = n;
            for (std::uint32_t i = count; i-- > 0;) {
                entry |= ('0' + rest % 10) << (8 * i);
                rest /= 10;
            }
            entries[n] = entry;
        }
    }
};
constexpr SmallNumbers small_numbers;

}  // namespace

// Brush numbers, shifts and values are mostly small, of either sign and
// any number of digits: they are written without a branch on either, the
// sign by always storing a '-' and stepping over it only when negative,
// the digits by one 4-byte store from the table.
char* write_int(char* out, std::int32_t number) noexcept
{
    *out = '-';
    out += number < 0 ? 1 : 0;
    const auto pattern = static_cast<std::uint32_t>(number);
    const std::uint32_t magnitude = number < 0 ? 0u - pattern : pattern;
    if (magnitude < 1000) {
        const std::uint32_t entry = small_numbers.entries[magnitude];
        std::memcpy(out, &entry, sizeof entry);
        return out + (entry >> 24);
    }
    return std::to_chars(out, out + 10, magnitude).ptr;
}

// "%.6f" of the float widened to double, as to_chars prints it; NaN
// prints unsigned. The float times 10^6 is exact in a double (24 + 14
// significant bits), so rounding that product to an integer in the
// default round-to-nearest-even mode is exactly the rounding to six
// decimals; values too large for that take the general printer.
char* write_stretch(char* out, float stretch) noexcept
{
    if (std::isnan(stretch)) {
        return write_text(out, "nan");
    }
    const double scaled = static_cast<double>(stretch) * 1e6;
    constexpr double exact_limit = 9007199254740992.0;  // 2^53
    if (!(std::fabs(scaled) < exact_limit)) {
        return std::to_chars(out, out + stretch_bound,
                             static_cast<double>(stretch),
                             std::chars_format::fixed, 6)
            .ptr;
    }
    if (std::signbit(stretch)) {
        *out++ = '-';
    }
    // Rounded to an integer, ties to even, by adding and taking away 2^52
    // (the default rounding mode at work, as nearbyint would use it, but
    // without a call); from 2^52 on every double is an integer already.
    constexpr double integer_limit = 4503599627370496.0;  // 2^52
    double magnitude = std::fabs(scaled);
    if (magnitude < integer_limit) {
        magnitude = (magnitude + integer_limit) - integer_limit;
    }
    const auto millionths = static_cast<std::uint64_t>(magnitude);
    const std::uint64_t whole = millionths / 1000000;
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else {
        out = std::to_chars(out, out + 20, whole).ptr;
    }
    *out++ = '.';
    // Six decimals as three independent pairs of digits.
    const auto fraction = static_cast<std::uint32_t>(millionths % 1000000);
    std::memcpy(out, digit_pairs.text + 2 * (fraction / 10000), 2);
    std::memcpy(out + 2, digit_pairs.text + 2 * (fraction / 100 % 100), 2);
    std::memcpy(out + 4, digit_pairs.text + 2 * (fraction % 100), 2);
    return out + 6;
}

// The eight hex digits are made side by side in one word, each nibble
// moved to a byte of its own and turned into its character, and the
// leading zeros are shifted away: no loop over the digits and no call.
char* write_hex(char* out, std::int32_t flags) noexcept
{
    const auto pattern = static_cast<std::uint32_t>(flags);
    std::uint64_t n = pattern;
    n = ((n & 0xffff0000u) << 16) | (n & 0xffffu);
    n = ((n & 0x0000ff000000ff00ULL) << 8) | (n & 0x000000ff000000ffULL);
    n = ((n & 0x00f000f000f000f0ULL) << 4) | (n & 0x000f000f000f000fULL);
    // Byte i holds nibble i; 'a' - '0' - 10 more for the nibbles from 10 up.
    const std::uint64_t letters = ((n + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
    std::uint64_t text = n + 0x3030303030303030ULL + letters * ('a' - '0' - 10);
    // The most significant digit first, then without its leading zeros.
    text = bits::byte_swapped(text);
    const unsigned digits = pattern == 0 ? 1 : (35 - bits::leading_zeros(pattern)) / 4;
    text >>= 8 * (8 - digits);
    *out++ = '0';
    *out++ = 'x';
    std::memcpy(out, &text, sizeof text);
    return out + digits;
}

}  // namespace facetab
