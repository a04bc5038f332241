// The case of ASCII letters, for the names and words facetab compares as
// bytes: only A to Z and a to z change, whatever the locale, and every
// other byte (those of UTF-8 characters among them) stays as it is.
// Header-only, so that every layer, the platform's own among them, can
// use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace facetab::ascii {

constexpr char to_lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char to_upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline void lower_in_place(std::string& text) noexcept
{
    for (char& c : text) {
        c = to_lower(c);
    }
}

inline void upper_in_place(std::string& text) noexcept
{
    for (char& c : text) {
        c = to_upper(c);
    }
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_lower(a[i]) != to_lower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr bool starts_with_ignoring_case(std::string_view text,
                                         std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() &&
           equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace facetab::ascii
