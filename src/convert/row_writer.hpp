// Unchecked writers that format CSV row pieces straight into a character
// buffer the caller has sized, so a row costs no allocation and no
// per-piece bookkeeping. Each returns the position after what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace facetab {

inline char* write_text(char* out, std::string_view text) noexcept
{
    if (!text.empty()) {
        std::memcpy(out, text.data(), text.size());
    }
    return out + text.size();
}

// Room a field needs at most once quoted: every character doubled, plus
// the two quotes.
constexpr std::size_t csv_field_bound(std::string_view field) noexcept
{
    return 2 * field.size() + 2;
}

// A field as append_csv_field writes it: verbatim, or quoted with inner
// double quotes doubled when it holds a comma, a double quote, CR or LF.
char* write_csv_field(char* out, std::string_view field) noexcept;

// Room the '&'-joined names of all 32 bits need (310 characters at most).
inline constexpr std::size_t flag_names_bound = 320;

char* write_surface_flag_names(std::int32_t flags, char* out) noexcept;
char* write_content_flag_names(std::int32_t flags, char* out) noexcept;

// Room "%.6f" needs for any float: 39 integer digits, sign, point and 6
// decimals, or "nan" / "-inf".
inline constexpr std::size_t stretch_bound = 48;

// A stretch as "%.6f" prints the float widened to double; NaN unsigned.
char* write_stretch(char* out, float stretch) noexcept;

}  // namespace facetab
