#include "facetab/parse/scan_rules.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace facetab {

namespace {

constexpr bool is_hex_digit(char c) noexcept
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A "0x" prefix starts a hexadecimal float only when a hex digit follows,
// possibly after the point; otherwise strtof reads just the "0".
bool starts_hex_float(const char* p, const char* end) noexcept
{
    if (end - p < 3 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) {
        return false;
    }
    if (is_hex_digit(p[2])) {
        return true;
    }
    return p[2] == '.' && end - p >= 4 && is_hex_digit(p[3]);
}

// from_chars reports a magnitude beyond float's range without a value;
// strtof gives infinity for a huge one and zero for a tiny one. The order
// of the first significant digit plus the exponent tells which it was:
// overflowing values lie far above 1 and underflowing ones far below it.
bool overflows(const char* first, const char* last, bool hex) noexcept
{
    const char exponent_mark = hex ? 'p' : 'e';
    long long order = 0;
    bool significant = false;
    bool fraction = false;
    const char* p = first;
    for (; p != last; ++p) {
        const char c = *p;
        if (c == '.') {
            fraction = true;
            continue;
        }
        if ((c | 0x20) == exponent_mark) {
            break;
        }
        if (!significant && c == '0') {
            order -= fraction ? 1 : 0;
            continue;
        }
        significant = true;
        order += fraction ? 0 : 1;
    }
    long long exponent = 0;
    bool negative_exponent = false;
    if (p != last) {
        ++p;
        if (p != last && (*p == '+' || *p == '-')) {
            negative_exponent = *p == '-';
            ++p;
        }
        for (; p != last && is_digit(*p); ++p) {
            if (exponent < 1'000'000'000'000LL) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
    }
    if (negative_exponent) {
        exponent = -exponent;
    }
    return (hex ? order * 4 : order) + exponent > 0;
}

}  // namespace

std::string_view skip_space(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) {
        ++i;
    }
    return text.substr(i);
}

bool scan_literal(Cursor& cur, std::string_view word) noexcept
{
    if (static_cast<std::size_t>(cur.end - cur.pos) < word.size() ||
        cur.rest().substr(0, word.size()) != word) {
        return false;
    }
    cur.pos += word.size();
    return true;
}

bool scan_float(Cursor& cur, float& value) noexcept
{
    skip_space(cur);
    const char* p = cur.pos;
    const char* const end = cur.end;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes its own '-', which strtof would not take twice.
    if (p == end || *p == '+' || *p == '-') {
        return false;
    }

    float parsed = 0.0f;
    const bool hex = starts_hex_float(p, end);
    const char* const digits = hex ? p + 2 : p;
    const auto format = hex ? std::chars_format::hex : std::chars_format::general;
    auto result = std::from_chars(digits, end, parsed, format);
    if (hex && result.ec != std::errc::invalid_argument) {
        // libstdc++ 12 reads "1p+-4" as 1p-4; strtof allows one sign after
        // the 'p' and stops before it here, so read the digits alone.
        for (const char* p_mark = digits; p_mark + 2 < result.ptr; ++p_mark) {
            if ((*p_mark == 'p' || *p_mark == 'P') && p_mark[1] == '+' &&
                p_mark[2] == '-') {
                result = std::from_chars(digits, p_mark, parsed, format);
                break;
            }
        }
    }
    if (result.ec == std::errc::invalid_argument) {
        return false;
    }
    if (result.ec == std::errc::result_out_of_range) {
        parsed = overflows(digits, result.ptr, hex)
                     ? std::numeric_limits<float>::infinity()
                     : 0.0f;
    }
    value = negative ? -parsed : parsed;
    cur.pos = result.ptr;
    return true;
}

}  // namespace facetab
