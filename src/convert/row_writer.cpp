#include "row_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>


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

// The six decimals of 0/64 to 63/64, point first, eight bytes each so
// that one move writes them: k/64 is k * 15625 millionths exactly.
struct SixtyFourths {
    char text[64][8] = {};
    constexpr SixtyFourths() noexcept
    {
        for (int k = 0; k < 64; ++k) {
            int millionths = k * 15625;
            text[k][0] = '.';
            for (int digit = 6; digit >= 1; --digit) {
                text[k][digit] = static_cast<char>('0' + millionths % 10);
                millionths /= 10;
            }
        }
    }
};
constexpr SixtyFourths sixty_fourths;

}  // namespace

char* write_int(char* out, std::int32_t number) noexcept
{
    return std::to_chars(out, out + int_bound, number).ptr;
}

// A float that is a whole number of 64ths has exactly six decimals or
// fewer, so it needs no rounding: its whole part is printed and its
// fraction comes from the table. Times 64 is exact for every float
// (overflow gives infinity, which fails the limit, as NaN does); the
// limit keeps the product an integer only when it converts back equal.
char* write_stretch(char* out, float stretch) noexcept
{
    const float magnitude = std::fabs(stretch * 64.0f);
    constexpr float units_limit = 16777216.0f;  // 2^24
    if (magnitude < units_limit) {
        const auto units = static_cast<std::uint32_t>(magnitude);
        if (static_cast<float>(units) == magnitude) {
            if (std::signbit(stretch)) {
                *out++ = '-';
            }
            const std::uint32_t whole = units >> 6;
            if (whole < 10) {
                *out++ = static_cast<char>('0' + whole);
            } else {
                out = std::to_chars(out, out + 6, whole).ptr;
            }
            std::memcpy(out, sixty_fourths.text[units & 63], 8);
            return out + 7;
        }
    }
    return write_stretch_exact(out, stretch);
}

// "%.6f" of the float widened to double, as to_chars prints it; NaN
// prints unsigned. The float times 10^6 is exact in a double (24 + 14
// significant bits), so rounding that product to an integer in the
// default round-to-nearest-even mode is exactly the rounding to six
// decimals; values too large for that take the general printer.
char* write_stretch_exact(char* out, float stretch) noexcept
{
    if (std::isnan(stretch)) {
        return write_text(out, "nan");
    }
    const double scaled = static_cast<double>(stretch) * 1e6;
    constexpr double exact_limit = 9007199254740992.0;  // 2^53
    if (!(std::fabs(scaled) < exact_limit)) {
        return std::to_chars(out, out + stretch_bound, static_cast<double>(stretch),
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

std::int32_t truncate_to_int32(float value) noexcept
{
    // 2^31 is exact in float; the negated test also catches NaN.
    constexpr float limit = 2147483648.0f;
    if (!(value >= -limit && value < limit)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

char* write_truncated(char* out, float value) noexcept
{
    // Above -1 and below 100 the truncation is 0 to 99 (-0.5 and -0 give
    // 0, as "%d" of their truncation prints it); NaN fails the test.
    if (value > -1.0f && value < 100.0f) {
        const auto number = static_cast<std::uint32_t>(value);
        if (number < 10) {
            *out = static_cast<char>('0' + number);
            return out + 1;
        }
        std::memcpy(out, digit_pairs.text + 2 * number, 2);
        return out + 2;
    }
    return write_int(out, truncate_to_int32(value));
}

char* write_hex(char* out, std::int32_t flags) noexcept
{
    *out++ = '0';
    *out++ = 'x';
    return std::to_chars(out, out + 8, static_cast<std::uint32_t>(flags), 16).ptr;
}

}  // namespace facetab
