// A small mod for the report tests, made from the formats alone: its pak
// holds the palette and two .wal textures with pixels and flags, loose
// files add a PNG, a TGA and a PCX (found, with no preview), and its two
// maps use those, a texture that is nowhere, and a texture name and a
// classname that are HTML. What each picture must show comes with it, and
// a decoder of PNG and the other stb_image formats to read pictures back.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace facetab::testing {

// A texture name and a classname a page must show as text, never as markup.
inline constexpr std::string_view hostile_texture = "<script>alert(1)</script>";
inline constexpr std::string_view hostile_classname = "<img src=x onerror=alert(1)>";

// RGBA pixels, row by row.
struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    std::array<unsigned char, 4> at(int x, int y) const;
};

// A texture of the mod with a picture, and the pixels it holds.
struct ModPicture {
    std::string texture;
    RgbaPixels pixels;
};

// The maps' entities and brushes, as a page's map rows count them.
struct ModMap {
    std::string name;  // "mod/maps/a.map", as the run names it from the root
    int entities = 0;
    int brushes = 0;
};

// Writes ROOT/mod/pak0.pak, ROOT/mod/textures/x/... and ROOT/mod/maps/a.map
// and b.map.
void write_report_mod(const std::filesystem::path& root);

// Every texture the maps use, each once.
std::vector<std::string> report_mod_textures();
// The textures with a picture: the two .wal in the palette's colours, the
// PNG and the TGA. w/quads, 32 x 32 pixels of four colours, comes first.
std::vector<ModPicture> report_mod_pictures();
std::vector<ModMap> report_mod_maps();

// The colour the mod's palette gives `index`.
std::array<unsigned char, 4> mod_palette_colour(int index);

// `bytes` decoded by stb_image into RGBA; false with the reason when
// they do not decode.
bool decode_image(std::string_view bytes, RgbaPixels& pixels, std::string& reason);

}  // namespace facetab::testing
