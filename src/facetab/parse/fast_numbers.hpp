// Fast paths for the numbers and names that make up nearly every face line.
//
// Almost every number in a map is a plain decimal: white space, an optional
// sign, then digits with an optional point ("16", "-0.5", "7.", ".25"),
// where strtof stops exactly where the plain form ends (neither an exponent
// mark nor an 'x' follows). The functions here recognise that form eight
// characters at a time, without a branch per character, and otherwise
// return false with the cursor unchanged so that the caller falls back to
// the exact scan_float / scan_int / scan_token of scan_rules.hpp. Whatever
// they accept, they consume exactly as those do and give the same value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "facetab/bits.hpp"
#include "facetab/parse/scan_rules.hpp"

#if defined(_WIN32) || \
    (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
#define FACETAB_WORD_AT_A_TIME 1
#else
#define FACETAB_WORD_AT_A_TIME 0
#endif

namespace facetab {

namespace word {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// Eight characters as one word, the first in the lowest byte.
inline std::uint64_t load(const char* p) noexcept
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Index of the lowest byte whose high bit is set in a non-zero mask.
inline unsigned first_marked(std::uint64_t mask) noexcept
{
    return bits::lowest_bit(mask) / 8;
}

// High bit set in each byte that is not a decimal digit. Bytes are tested
// on their low seven bits, so no carry crosses into the next byte.
inline std::uint64_t non_digits(std::uint64_t w) noexcept
{
    const std::uint64_t low = w & ~high_bits;
    const std::uint64_t at_least_0 = low + 0x50 * ones;  // '0' is 0x30
    const std::uint64_t above_9 = low + 0x46 * ones;     // '9' is 0x39
    return (w | ~at_least_0 | above_9) & high_bits;
}

// High bit set in each byte at or below ' ' (every white space character
// and the other control characters).
inline std::uint64_t space_or_control(std::uint64_t w) noexcept
{
    const std::uint64_t low = w & ~high_bits;
    return ~(w | (low + 0x5f * ones)) & high_bits;
}

// Value of the `count` (1 to 8) decimal digits in the lowest bytes of `w`.
inline std::uint32_t digits_value(std::uint64_t w, unsigned count) noexcept
{
    // The shift puts zero bytes in front, which read as zero digits as the
    // digits do: only their low four bits count. Then pairs of digits,
    // pairs of pairs and the two halves are joined by one multiplication
    // each, the lower byte (the earlier digit) weighted up.
    std::uint64_t v = w << (8 * (8 - count));
    v = ((v & 0x0F0F0F0F0F0F0F0FULL) * (10 * 256 + 1)) >> 8;
    v = ((v & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1)) >> 16;
    v = ((v & 0x0000FFFF0000FFFFULL) * (10000ULL * (1ULL << 32) + 1)) >> 32;
    return static_cast<std::uint32_t>(v);
}

}  // namespace word

// 10^0 to 10^10, as integers and as floats. Every one of them is exact in
// a float (10^10 is 5^10 * 2^10, and 5^10 < 2^24).
template <typename T> struct PowersOfTen {
    T values[11] = {};
    constexpr PowersOfTen() noexcept
    {
        T power = 1;
        for (T& value : values) {
            value = power;
            power = power * 10;
        }
    }
    constexpr T operator[](unsigned n) const noexcept { return values[n]; }
};
inline constexpr PowersOfTen<std::uint64_t> integer_powers_of_ten;
inline constexpr PowersOfTen<float> float_powers_of_ten;

// The value of a plain decimal from its digits as one integer (at most
// 2^24) and the count of digits after its point (at most 10): both the
// mantissa and the power of ten are exact floats, so one IEEE division
// rounds the quotient once, exactly as strtof rounds. The sign is applied
// by multiplying with -1, which negates exactly, with no branch.
inline float exact_decimal_value(std::uint32_t mantissa, unsigned fraction_digits,
                                 bool negative) noexcept
{
    constexpr float signs[] = {1.0f, -1.0f};
    return static_cast<float>(mantissa) / float_powers_of_ten[fraction_digits] *
           signs[negative ? 1 : 0];
}

// An integer field already known to be an optional sign and digits, at
// most 16 characters in all: its value, saturating as scan_int saturates.
// Reads the 8 bytes from the first digit on, whatever the length.
inline std::int32_t int_of_digits(const char* p, unsigned length) noexcept
{
    const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1u : 0u;
    const char* const digits = p + sign;
    const unsigned count = length - sign;
    // Up to eight leading digits, then the last eight or fewer.
    const unsigned head = count > 8 ? count - 8 : 0;
    const unsigned tail = count - head;
    const std::uint64_t high =
        head == 0 ? 0 : word::digits_value(word::load(digits), head);
    const std::uint64_t magnitude =
        high * integer_powers_of_ten[tail] +
        word::digits_value(word::load(digits + head), tail);
    return saturated_int32(p[0] == '-', magnitude);
}

// An integer field already known to be an optional sign and one to
// seven digits, or a sign-free eight: the value cannot leave the int32
// range, so it needs no saturation. Reads the 8 bytes from the first
// digit on.
inline std::int32_t short_int_of_digits(const char* p, unsigned length) noexcept
{
    const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1u : 0u;
    const auto magnitude = static_cast<std::int32_t>(
        word::digits_value(word::load(p + sign), length - sign));
    return p[0] == '-' ? -magnitude : magnitude;
}

// A plain decimal as read: where it ends, and, when `exact` is set, its
// digits as one integer and the number of digits after the point.
struct PlainDecimal {
    const char* end = nullptr;
    std::uint64_t mantissa = 0;
    int fraction_digits = 0;
    bool negative = false;
    bool exact = false;  // mantissa and fraction_digits are valid
};

// The character after a number decides whether strtof would read on.
inline bool ends_plain(const char* p, const char* end) noexcept
{
    if (p == end) {
        return true;
    }
    const char next = static_cast<char>(*p | 0x20);
    return next != 'e' && next != 'x';
}

// One character at a time: short tails of a line and long digit runs.
inline bool scan_plain_decimal_slowly(const char* p, const char* end,
                                      PlainDecimal& number) noexcept
{
    constexpr std::uint64_t cap = std::uint64_t{1} << 25;
    std::uint64_t mantissa = 0;
    bool any_digit = false;
    for (; p != end && is_digit(*p); ++p) {
        any_digit = true;
        if (mantissa < cap) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        }
    }
    int fraction_digits = 0;
    if (p != end && *p == '.') {
        ++p;
        for (; p != end && is_digit(*p); ++p) {
            any_digit = true;
            ++fraction_digits;
            if (mantissa < cap) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            }
        }
    }
    if (!any_digit || !ends_plain(p, end)) {
        return false;
    }
    number.end = p;
    number.mantissa = mantissa;
    number.fraction_digits = fraction_digits;
    // Past the cap the mantissa stopped growing and is no longer the
    // value's; 2^25 is beyond anything the float fast path takes anyway.
    number.exact = mantissa < cap;
    return true;
}

// Reads white space, a sign and a plain decimal starting at `p`. With
// `want_value` false the digits are only checked (point coordinates).
template <bool want_value>
inline bool scan_plain_decimal(const char* p, const char* end,
                               PlainDecimal& number) noexcept
{
    while (p != end && is_space(*p)) {
        ++p;
    }
    if (p != end && (*p == '-' || *p == '+')) {
        number.negative = *p == '-';
        ++p;
    }
#if FACETAB_WORD_AT_A_TIME
    // Sixteen characters ahead cover "digits . digits" of up to seven
    // digits each without reading past the line.
    if (end - p >= 16) {
        const std::uint64_t w = word::load(p);
        const std::uint64_t stops = word::non_digits(w);
        if (stops != 0) {
            const unsigned whole = word::first_marked(stops);
            const char* q = p + whole;
            std::uint64_t mantissa = 0;
            if (want_value && whole != 0) {
                mantissa = word::digits_value(w, whole);
            }
            unsigned fraction = 0;
            if (*q == '.') {
                ++q;
                const std::uint64_t f = word::load(q);
                const std::uint64_t fraction_stops = word::non_digits(f);
                if (fraction_stops == 0) {
                    return scan_plain_decimal_slowly(p, end, number);
                }
                fraction = word::first_marked(fraction_stops);
                if (want_value && fraction != 0) {
                    mantissa = mantissa * integer_powers_of_ten[fraction] +
                               word::digits_value(f, fraction);
                }
                q += fraction;
            }
            if (whole + fraction == 0 || !ends_plain(q, end)) {
                return false;
            }
            number.end = q;
            number.mantissa = mantissa;
            number.fraction_digits = static_cast<int>(fraction);
            number.exact = true;
            return true;
        }
    }
#endif
    return scan_plain_decimal_slowly(p, end, number);
}

// %f whose value is not needed (point coordinates): checks and consumes.
inline bool skip_float(Cursor& cur) noexcept
{
    PlainDecimal number;
    if (scan_plain_decimal<false>(cur.pos, cur.end, number)) {
        cur.pos = number.end;
        return true;
    }
    float ignored = 0;
    return scan_float(cur, ignored);
}

// %f with its value, when the value is sure to be exact (see
// exact_decimal_value).
inline bool scan_plain_float(Cursor& cur, float& value) noexcept
{
    PlainDecimal number;
    if (!scan_plain_decimal<true>(cur.pos, cur.end, number) || !number.exact ||
        number.mantissa > (std::uint64_t{1} << 24) || number.fraction_digits > 10) {
        return false;
    }
    value = exact_decimal_value(static_cast<std::uint32_t>(number.mantissa),
                                static_cast<unsigned>(number.fraction_digits),
                                number.negative);
    cur.pos = number.end;
    return true;
}

inline bool scan_float_fast(Cursor& cur, float& value) noexcept
{
    return scan_plain_float(cur, value) || scan_float(cur, value);
}

// %d of at most eight digits; longer numbers (and everything that is not
// a number) go to scan_int, which saturates.
inline bool scan_int_fast(Cursor& cur, std::int32_t& value) noexcept
{
#if FACETAB_WORD_AT_A_TIME
    const char* start = cur.pos;
    while (start != cur.end && is_space(*start)) {
        ++start;
    }
    const unsigned sign = start != cur.end && (*start == '-' || *start == '+') ? 1u
                                                                               : 0u;
    const char* const digits = start + sign;
    if (cur.end - digits >= 8) {
        const std::uint64_t stops = word::non_digits(word::load(digits));
        if (stops != 0) {
            const unsigned count = word::first_marked(stops);
            if (count == 0) {
                return false;
            }
            value = short_int_of_digits(start, sign + count);
            cur.pos = digits + count;
            return true;
        }
    }
#endif
    return scan_int(cur, value);
}

// %s, eight characters at a time while no control character turns up.
inline bool scan_token_fast(Cursor& cur, std::string_view& token) noexcept
{
#if FACETAB_WORD_AT_A_TIME
    const char* p = cur.pos;
    while (p != cur.end && is_space(*p)) {
        ++p;
    }
    const char* const start = p;
    while (cur.end - p >= 8) {
        const std::uint64_t stops = word::space_or_control(word::load(p));
        if (stops == 0) {
            p += 8;
            continue;
        }
        p += word::first_marked(stops);
        if (!is_space(*p)) {
            break;  // some other control character: finish one at a time
        }
        if (p == start) {
            return false;
        }
        token = {start, static_cast<std::size_t>(p - start)};
        cur.pos = p;
        return true;
    }
    cur.pos = p;
    if (p != start) {
        // The run so far holds no white space; scan_token would skip none.
        while (cur.pos != cur.end && !is_space(*cur.pos)) {
            ++cur.pos;
        }
        token = {start, static_cast<std::size_t>(cur.pos - start)};
        return true;
    }
#endif
    return scan_token(cur, token);
}

}  // namespace facetab
