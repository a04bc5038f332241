// Where a texture's picture and the game's palette come from in the game
// directories, and their previews read from there. The game directories
// are searched in their order, the first one winning; in each, the files
// are found as the game finds them (game_files.hpp: paks pak9 to pak0,
// then loose files).
//
// A texture's picture is the first of textures/NAME.wal, .png, .tga, .jpg
// and .pcx that the first directory holding any of them holds: a
// directory with only a NAME.wal_json has no picture and is passed over.
// The palette is pics/colormap.pcx, the first directory holding it
// winning, whether or not it reads as a palette. A name that leaves its
// folder ("..", absolute) is never found.
//
// Nothing is read beyond what the picture needs: a .wal's header, then
// its first mip at its offset (whatever lies between is skipped); an
// image whole, refused from its size before it is read when over 256 MB;
// the palette's PCX header and its last 769 bytes. What goes wrong is
// reported in the results; nothing here prints. Every function only reads
// the GameFiles given, so any number of threads may call them at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facetab/pictures/palette.hpp"
#include "facetab/pictures/picture.hpp"
#include "facetab/textures/game_files.hpp"

namespace facetab {

enum class PictureFormat { wal, png, tga, jpg, pcx };

// The extension of a format's files, with its dot (".wal").
std::string_view picture_extension(PictureFormat format) noexcept;

struct PictureFile {
    std::string directory;  // the game directory it was found in
    GameFile file;          // the pak and its entry, or the loose file
    PictureFormat format = PictureFormat::wal;
};

// The file the picture of the texture `texture` (as the map writes it,
// '/' or '\' between folders, without an extension) comes from; nothing
// when no directory holds one.
std::optional<PictureFile> find_picture_file(std::string_view texture,
                                             const std::vector<GameFiles>& dirs);

// The preview of the picture in `file`: a .wal through `palette` (grey
// levels without one), a PNG, TGA or JPEG through stb_image; no preview
// for a .pcx, or when the file cannot be read (the reason says why).
Picture read_picture(const PictureFile& file, const Palette* palette);

struct TexturePicture {
    bool found = false;  // a directory holds a picture file for the texture
    PictureFile source;  // where, when found
    Picture picture;     // the preview, or why there is none
};

// find_picture_file then read_picture; without a file, a picture whose
// reason says none was found.
TexturePicture texture_picture(std::string_view texture,
                               const std::vector<GameFiles>& dirs,
                               const Palette* palette);

// The palette's file, relative to a game directory.
constexpr std::string_view palette_file_name = "pics/colormap.pcx";

struct GamePalette {
    bool found = false;     // a directory holds pics/colormap.pcx
    std::string directory;  // the game directory it was found in
    GameFile source;        // the pak and its entry, or the loose file
    // ok with the palette, or the reason it is not one (a file that cannot
    // be read among them).
    PaletteRead read;
};

// The game's palette from the first directory that holds
// pics/colormap.pcx.
GamePalette find_palette(const std::vector<GameFiles>& dirs);

}  // namespace facetab
