#include "facetab/csv/row_writer.hpp"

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

}  // namespace

char* write_int_exact(char* out, std::int32_t number) noexcept
{
    return std::to_chars(out, out + int_bound, number).ptr;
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

char* write_hex_exact(char* out, std::int32_t flags) noexcept
{
    *out++ = '0';
    *out++ = 'x';
    return std::to_chars(out, out + 8, static_cast<std::uint32_t>(flags), 16).ptr;
}

}  // namespace facetab
