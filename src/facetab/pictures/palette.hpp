// The game's palette: the 256 colours its 8-bit textures index, as the
// last 768 bytes of pics/colormap.pcx hold them (picture_sources.hpp finds
// that file in the game directories).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace facetab {

struct Palette {
    std::array<unsigned char, 768> rgb{};  // R, G, B of index 0, then of 1...
};

// The smallest PCX that can hold a palette: its 128-byte header and the
// 768 bytes of the palette.
constexpr std::size_t pcx_header_size = 128;
constexpr std::size_t pcx_palette_size = 768;

struct PaletteRead {
    bool ok = false;
    Palette palette;
    // ok, but the byte before the palette is not the 0x0C that marks one.
    bool unmarked = false;
    std::string reason;  // why not ok
};

// The palette of the PCX file `bytes`: its last 768 bytes. Taken from a
// 256-colour PCX (manufacturer byte 0x0A, 8 bits per pixel, one plane)
// alone, since no other kind ends with a palette; not ok for a file
// shorter than the header and the palette, or of another kind. The byte
// before the palette is 0x0C in a well-made file; the game takes the last
// 768 bytes without looking at it, and so does this, but a file without it
// is reported as unmarked, since its last bytes may be pixels instead.
PaletteRead palette_from_pcx(std::string_view bytes);

}  // namespace facetab
