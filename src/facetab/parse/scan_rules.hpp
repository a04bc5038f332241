// Reading rules for the text of a map line: white space, literals and the
// three kinds of number field (%d, %f, %s in scanf terms). Every function
// takes a cursor, advances it past what it consumed and reports success;
// on failure the cursor position is unspecified and the caller gives up.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

namespace facetab {

// The six characters counted as white space everywhere in a map: space,
// tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_space(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Cursor {
    const char* pos;
    const char* end;

    explicit Cursor(std::string_view text) noexcept
        : pos(text.data()), end(text.data() + text.size())
    {
    }
    bool at_end() const noexcept { return pos == end; }
    std::string_view rest() const noexcept
    {
        return {pos, static_cast<std::size_t>(end - pos)};
    }
};

std::string_view skip_space(std::string_view text) noexcept;

// The functions used for every field of every face are defined here, inline,
// because they run a few hundred million times on a large map.
inline void skip_space(Cursor& cur) noexcept
{
    while (cur.pos != cur.end && is_space(*cur.pos)) {
        ++cur.pos;
    }
}

// Matches `word` exactly (case-sensitive) at the cursor.
bool scan_literal(Cursor& cur, std::string_view word) noexcept;

// %d: white space, an optional sign and at least one decimal digit. Values
// beyond the 32-bit range saturate at INT32_MIN / INT32_MAX.
inline bool scan_int(Cursor& cur, std::int32_t& value) noexcept;

// %f: white space, then the longest prefix that strtof accepts (sign,
// decimal or 0x hexadecimal forms with exponents, inf, infinity, nan,
// nan(chars), any case), rounded once to the nearest float. Out-of-range
// magnitudes give +-inf or +-0 as strtof does.
bool scan_float(Cursor& cur, float& value) noexcept;

// %s: white space, then a run of at least one non-space character.
inline bool scan_token(Cursor& cur, std::string_view& token) noexcept
{
    skip_space(cur);
    const char* const start = cur.pos;
    while (cur.pos != cur.end && !is_space(*cur.pos)) {
        ++cur.pos;
    }
    if (cur.pos == start) {
        return false;
    }
    token = {start, static_cast<std::size_t>(cur.pos - start)};
    return true;
}

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// A magnitude read from decimal digits, with its sign, saturated to the
// 32-bit range as %d reads it.
constexpr std::int32_t saturated_int32(bool negative, std::uint64_t magnitude) noexcept
{
    constexpr std::uint64_t highest = (std::uint64_t{1} << 31) - 1;
    if (negative) {
        return magnitude > highest ? INT32_MIN
                                   : static_cast<std::int32_t>(
                                         0 - static_cast<std::int64_t>(magnitude));
    }
    return magnitude > highest ? INT32_MAX : static_cast<std::int32_t>(magnitude);
}

inline bool scan_int(Cursor& cur, std::int32_t& value) noexcept
{
    skip_space(cur);
    const char* p = cur.pos;
    bool negative = false;
    if (p != cur.end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == cur.end || !is_digit(*p)) {
        return false;
    }
    // Accumulate with a ceiling just past the int32 range: the digits are
    // all consumed, the value saturates.
    constexpr std::uint64_t ceiling = std::uint64_t{1} << 32;
    std::uint64_t magnitude = 0;
    for (; p != cur.end && is_digit(*p); ++p) {
        if (magnitude < ceiling) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
        }
    }
    value = saturated_int32(negative, magnitude);
    cur.pos = p;
    return true;
}

}  // namespace facetab
