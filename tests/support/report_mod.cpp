/*
 * Builds the test mod's files in memory, writes them under a root directory and hands out what a
 * reader of them should find. One set of index and pixel functions feeds both the encoded files
 * and the expected pictures, so a changed colour changes both sides together. The texture list and
 * the map counts are written by hand instead, and must follow an edit to the maps in
 * write_report_mod. decode_image stands apart from that data: it turns encoded bytes back into the
 * same RgbaPixels form, so that they can be compared with at().
 */
#include "report_mod.hpp"

#include <cstddef>

// stb_image and stb_image_write for this file alone (static), as the
// picture tests compile them: GCC's bounds check after inlining takes a
// row filter never used on a small image's first row for a read before
// it, and is silenced for their code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("shift"))), \
                             apply_to = function)
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "game_dir_bytes.hpp"
#include "picture_bytes.hpp"
#include "temp_dir.hpp"

namespace facetab::testing {

namespace fs = std::filesystem;

// Rows are packed with no padding, four bytes to a pixel: in a picture 32 wide, (3, 2) starts at
// byte (2 * 32 + 3) * 4 = 268. Nothing is range-checked, so x and y must lie inside the picture.
std::array<unsigned char, 4> RgbaPixels::at(int x, int y) const
{
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
         static_cast<std::size_t>(x)) *
        4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The palette is three bytes per index, so index 40 is read from bytes 120 to 122. Alpha is not in
// the palette and is set to 255 for every index.
std::array<unsigned char, 4> mod_palette_colour(int index)
{
    const std::string rgb = test_palette_rgb();
    const auto at = static_cast<std::size_t>(index) * 3;
    return {static_cast<unsigned char>(rgb[at]),
            static_cast<unsigned char>(rgb[at + 1]),
            static_cast<unsigned char>(rgb[at + 2]), 255};
}

namespace {

// w/quads: 32 x 32, its quarters indices 40, 90, 160 and 220; w/ramp:
// 8 x 8, index 100 + 8 y + x. Neither uses 255, the transparent index.
int quads_index(int x, int y)
{
    // For example, (20, 3) is in the upper right quarter and gives 90, and (3, 20) in the lower
    // left gives 160.
    return y < 16 ? (x < 16 ? 40 : 90) : (x < 16 ? 160 : 220);
}

// Over 8 x 8 pixels this runs from 100 at (0, 0) to 163 at (7, 7), each index once, so every pixel
// has an index of its own.
int ramp_index(int x, int y) { return 100 + 8 * y + x; }

// The .wal of `index`'s pixels, with its surface flags, contents and value.
std::string wal_of(int size, int (*index)(int, int), std::int32_t surface,
                   std::int32_t contents, std::int32_t value)
{
    std::string indices;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            indices += static_cast<char>(index(x, y));
        }
    }
    // The picture's header is 100 bytes: name 32, size 8, four mip offsets 16 and next frame's
    // name 32 put the flags at 88, with contents and value after them. Four bytes are replaced by
    // four, so the pixel data behind the header keeps its offsets.
    std::string bytes = wal_picture_bytes(size, size, indices);
    bytes.replace(88, 4, int32_bytes(surface));
    bytes.replace(92, 4, int32_bytes(contents));
    bytes.replace(96, 4, int32_bytes(value));
    return bytes;
}

// The expected side of wal_of: given the same size and index function, it holds the colours that
// file's indices stand for.
RgbaPixels wal_pixels(int size, int (*index)(int, int))
{
    RgbaPixels pixels{size, size, {}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            for (const unsigned char c : mod_palette_colour(index(x, y))) {
                pixels.rgba.push_back(c);
            }
        }
    }
    return pixels;
}

// x/photo (PNG, 8 x 8) and x/decal (TGA, 4 x 4, its lower half half
// transparent): colours of their own.
RgbaPixels photo_pixels()
{
    RgbaPixels pixels{8, 8, {}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The largest value is 32 * 7 = 224, so no channel wraps round in a byte.
            pixels.rgba.insert(pixels.rgba.end(),
                               {static_cast<unsigned char>(32 * x),
                                static_cast<unsigned char>(32 * y), 200, 255});
        }
    }
    return pixels;
}

RgbaPixels decal_pixels()
{
    RgbaPixels pixels{4, 4, {}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Colours reach 60 * 3 + 10 = 190 at most. Rows 0 and 1 are opaque, rows 2 and 3 have
            // alpha 128, which gives a reader an alpha channel to keep or lose.
            pixels.rgba.insert(pixels.rgba.end(),
                               {static_cast<unsigned char>(60 * x + 10), 200,
                                static_cast<unsigned char>(60 * y + 10),
                                static_cast<unsigned char>(y < 2 ? 255 : 128)});
        }
    }
    return pixels;
}

// The write callback of stb_image_write. `context` is the std::string being filled; the encoder
// may deliver a file in several pieces, so each is added at the end.
void append_bytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

std::string png_of(const RgbaPixels& pixels)
{
    std::string bytes;
    stbi_write_png_to_func(append_bytes, &bytes, pixels.width, pixels.height, 4,
                           pixels.rgba.data(), pixels.width * 4);
    return bytes;
}

std::string tga_of(const RgbaPixels& pixels)
{
    std::string bytes;
    stbi_write_tga_to_func(append_bytes, &bytes, pixels.width, pixels.height, 4,
                           pixels.rgba.data());
    return bytes;
}

void put(const fs::path& path, const std::string& bytes)
{
    // The folders must exist before the file can be created in them; those already there are left
    // alone.
    fs::create_directories(path.parent_path());
    write_file(path, bytes);
}

// The texture name stands unquoted between spaces, so it must hold no space itself. All faces
// share the same three points, in the plane z = 0: the brushes serve to name textures and enclose
// no volume.
std::string face(std::string_view texture)
{
    return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + std::string(texture) +
           " 0 0 0 1 1 0 0 0\n";
}

// A marked brush of one face per texture.
std::string brush(int number, const std::vector<std::string_view>& textures)
{
    // The numbers in these marks start again at 0 in each entity, as the calls below pass them.
    std::string text = "// brush " + std::to_string(number) + "\n{\n";
    for (const std::string_view texture : textures) {
        text += face(texture);
    }
    return text + "}\n";
}

// `body` is whole lines, key pairs or brushes, placed after the classname. The classname is
// quoted, so it may hold spaces, as hostile_classname does, but no double quote.
std::string entity(std::string_view classname, const std::string& body)
{
    return "{\n\"classname\" \"" + std::string(classname) + "\"\n" + body + "}\n";
}

}  // namespace

void write_report_mod(const fs::path& root)
{
    const fs::path mod = root / "mod";
    // The palette is the one mod_palette_colour reads, which is what makes wal_pixels match these
    // textures. The two .wal differ in flags and value (0 and 0, 1 and 300), so a mix-up between
    // them shows.
    put(mod / "pak0.pak",
        pak_bytes({{"pics/colormap.pcx", pcx_bytes(test_palette_rgb())},
                   {"textures/w/quads.wal", wal_of(32, quads_index, 0, 1, 0)},
                   {"textures/w/ramp.wal", wal_of(8, ramp_index, 1, 1, 300)}}));
    put(mod / "textures" / "x" / "photo.png", png_of(photo_pixels()));
    put(mod / "textures" / "x" / "decal.tga", tga_of(decal_pixels()));
    put(mod / "textures" / "x" / "flat.pcx", pcx_bytes(test_palette_rgb()));
    // a.map: worldspawn's two brushes, a point entity, a door of one brush.
    put(mod / "maps" / "a.map",
        entity("worldspawn",
               brush(0, {"w/quads", "w/quads", "w/quads", "w/ramp", "w/ramp",
                         "x/photo"}) +
                   brush(1, {hostile_texture, "x/gone", "x/gone", "x/flat"})) +
            entity("info_player_start", "\"origin\" \"0 0 24\"\n") +
            entity("func_door", brush(0, {"x/decal", "x/decal", "x/flat"})));
    // b.map: worldspawn's one brush, a light, a brush entity of HTML.
    put(mod / "maps" / "b.map",
        entity("worldspawn", brush(0, {"w/quads", "w/quads", "x/gone"})) +
            entity("light", "\"origin\" \"0 0 64\"\n\"light\" \"300\"\n") +
            entity(hostile_classname,
                   brush(0, {"w/ramp", hostile_texture, "x/photo"})));
}

// A texture used by several faces or by both maps is still one entry. The page check compares the
// length of this list with the number of cards, so a new name in a map needs a line here.
std::vector<std::string> report_mod_textures()
{
    return {"w/quads",
            "w/ramp",
            "x/photo",
            "x/decal",
            "x/flat",
            "x/gone",
            std::string(hostile_texture)};
}

// x/flat has a file but is left out, as are the two names without one. The page check expects
// exactly as many <img> pictures as there are entries.
std::vector<ModPicture> report_mod_pictures()
{
    return {{"w/quads", wal_pixels(32, quads_index)},
            {"w/ramp", wal_pixels(8, ramp_index)},
            {"x/photo", photo_pixels()},
            {"x/decal", decal_pixels()}};
}

std::vector<ModMap> report_mod_maps()
{
    // a.map has worldspawn, the player start and the door, with 2 + 0 + 1 = 3 brushes; b.map has
    // three entities too, with 1 + 0 + 1 = 2.
    return {{"mod/maps/a.map", 3, 3}, {"mod/maps/b.map", 3, 2}};
}

// GCC, inlining stb_image's loader here, takes the fields of its reading
// context that a decode from memory never reads for used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
bool decode_image(std::string_view bytes, RgbaPixels& pixels, std::string& reason)
{
    int channels = 0;
    // The final 4 asks for RGBA whatever the file stores; `channels` receives the file's own count
    // and is not used.
    stbi_uc* const data = stbi_load_from_memory(
        reinterpret_cast<const stbi_uc*>(bytes.data()),
        static_cast<int>(bytes.size()), &pixels.width, &pixels.height, &channels, 4);
    // On failure `pixels.rgba` keeps what it held before; only `reason` tells what went wrong.
    if (data == nullptr) {
        reason = stbi_failure_reason();
        return false;
    }
    // stb_image owns `data`, so the pixels are copied out before it is freed; 8 x 8 pixels make
    // 256 bytes.
    pixels.rgba.assign(data, data + static_cast<std::size_t>(pixels.width) *
                                        static_cast<std::size_t>(pixels.height) * 4);
    stbi_image_free(data);
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace facetab::testing
