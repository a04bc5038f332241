/*
 * Turns a 32-bit flag word into the names of its set bits, joined by '&', or "0" when none is set.
 * Surface and content words have a table each and share one loop, which writes to a raw pointer;
 * the string versions run it on a local buffer and append the result.
 */
#include "facetab/csv/flag_names.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "facetab/bits.hpp"
#include "facetab/csv/row_writer.hpp"

namespace facetab {

namespace {

using FlagTable = std::array<std::string_view, 32>;

// One name per bit, bit 0 first. Bits with no meaning of their own are
// named after their mask so that no set bit goes unreported.
constexpr FlagTable surface_names = {
    "Light",
    "Slick",
    "Sky",
    "Wrap",
    "Trans33",
    "Trans66",
    "Flowing",
    "NoDraw",
    "Hint",
    "Skip",
    "Specular",
    "Diffuse",
    "Alpha",
    "Mirror",
    "Wndw33",
    "Wndw66",
    "Surf_0x10000",
    "Surf_0x20000",
    "Surf_0x40000",
    "Water",
    "Concrete",
    "Fabric",
    "Gravel",
    "Metal",
    "Metal Lite",
    "Tin",
    "Tile",
    "Wood",
    "Reflect Fake",
    "Reflect Light",
    "Surf_0x40000000",
    "Surf_0x80000000",
};

// A name's position is its bit, so adding or dropping one in the middle would rename every later
// bit. Names must hold no comma or double quote, because csv_layouts.cpp writes flag cells without
// quoting.
constexpr FlagTable content_names = {
    "Solid",
    "Window",
    "Aux",
    "Lava",
    "Slime",
    "Water",
    "Mist",
    "Fence",
    "Cont_0x100",
    "Cont_0x200",
    "Cont_0x400",
    "Cont_0x800",
    "Cont_0x1000",
    "Cont_0x2000",
    "Cont_0x4000",
    "Cont_0x8000",
    "Player Clip",
    "Monster Clip",
    "current_0",
    "current_90",
    "current_180",
    "current_270",
    "current_up",
    "current_down",
    "origin",
    "monster",
    "corpse",
    "detail",
    "translucent",
    "Ladder",
    "Cont_0x40000000",
    "Cont_0x80000000",
};

// Set bits are visited lowest first by clearing them one at a time, and
// each name is copied with its known length.
char* write_flag_names(const FlagTable& names, std::int32_t flags, char* out) noexcept
{
    // Unsigned, so that subtracting 1 below cannot overflow when only bit 31 is set.
    auto set = static_cast<std::uint32_t>(flags);
    if (set == 0) {
        *out++ = '0';
        return out;
    }
    for (;;) {
        out = write_text(out, names[bits::lowest_bit(set)]);
        // Clears the lowest set bit. Surface flags 0x81 give Light, leaving 0x80, then NoDraw,
        // leaving 0: "Light&NoDraw", with no separator at the end.
        set &= set - 1;
        if (set == 0) {
            return out;
        }
        *out++ = '&';
    }
}

void append_flag_names(const FlagTable& names, std::int32_t flags, std::string& out)
{
    // flag_names_bound must cover all 32 names of either table and the 31 separators. The text has
    // no terminating null, so it is appended by length.
    char text[flag_names_bound];
    const char* const end = write_flag_names(names, flags, text);
    out.append(text, static_cast<std::size_t>(end - text));
}

}  // namespace

std::string_view surface_flag_name(unsigned bit) noexcept
{
    // The mask keeps the index inside the table: bit 32 wraps round to bit 0 and gives "Light".
    return surface_names[bit & 31];
}

std::string_view content_flag_name(unsigned bit) noexcept
{
    return content_names[bit & 31];
}

char* write_surface_flag_names_exact(std::int32_t flags, char* out) noexcept
{
    return write_flag_names(surface_names, flags, out);
}

char* write_content_flag_names_exact(std::int32_t flags, char* out) noexcept
{
    return write_flag_names(content_names, flags, out);
}

void surface_flag_names(std::int32_t flags, std::string& out)
{
    append_flag_names(surface_names, flags, out);
}

void content_flag_names(std::int32_t flags, std::string& out)
{
    append_flag_names(content_names, flags, out);
}

}  // namespace facetab
