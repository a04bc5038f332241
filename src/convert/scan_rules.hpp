// Reading rules for the text of a map line: white space, literals and the
// three kinds of number field (%d, %f, %s in scanf terms). Every function
// takes a cursor, advances it past what it consumed and reports success;
// on failure the cursor position is unspecified and the caller gives up.
#pragma once

#include <cstdint>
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
void skip_space(Cursor& cur) noexcept;

// Matches `word` exactly (case-sensitive) at the cursor.
bool scan_literal(Cursor& cur, std::string_view word) noexcept;

// %d: white space, an optional sign and at least one decimal digit. Values
// beyond the 32-bit range saturate at INT32_MIN / INT32_MAX.
bool scan_int(Cursor& cur, std::int32_t& value) noexcept;

// %f: white space, then the longest prefix that strtof accepts (sign,
// decimal or 0x hexadecimal forms with exponents, inf, infinity, nan,
// nan(chars), any case), rounded once to the nearest float. Out-of-range
// magnitudes give +-inf or +-0 as strtof does.
bool scan_float(Cursor& cur, float& value) noexcept;

// %s: white space, then a run of at least one non-space character.
bool scan_token(Cursor& cur, std::string_view& token) noexcept;

}  // namespace facetab
