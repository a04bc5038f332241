// The names of the surface and content flag bits, and the '&'-joined lists
// of them that the name layouts write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace facetab {

// Append the '&'-joined names of the set bits, bit 0 first, or "0" when no
// bit is set.
void surface_flag_names(std::int32_t flags, std::string& out);
void content_flag_names(std::int32_t flags, std::string& out);

// The name of one bit (0 to 31).
std::string_view surface_flag_name(unsigned bit) noexcept;
std::string_view content_flag_name(unsigned bit) noexcept;

// Room the names of all 32 bits need (310 characters at most).
inline constexpr std::size_t flag_names_bound = 320;

// The same lists, written at `out` with flag_names_bound characters of
// room; each returns the end of what it wrote. Any flags, out of line.
char* write_surface_flag_names_exact(std::int32_t flags, char* out) noexcept;
char* write_content_flag_names_exact(std::int32_t flags, char* out) noexcept;

// The same, with no flags (the "0" of nearly every face) written in line.
inline char* write_surface_flag_names(std::int32_t flags, char* out) noexcept
{
    if (flags == 0) {
        *out = '0';
        return out + 1;
    }
    return write_surface_flag_names_exact(flags, out);
}

inline char* write_content_flag_names(std::int32_t flags, char* out) noexcept
{
    if (flags == 0) {
        *out = '0';
        return out + 1;
    }
    return write_content_flag_names_exact(flags, out);
}

}  // namespace facetab
