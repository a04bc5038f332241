// Where pictures and the palette come from: the first game directory that
// holds a texture's picture, .wal before .png, .tga, .jpg and .pcx in it,
// paks before loose files; pics/colormap.pcx found the same way; names
// that leave their folder never found; and what is read of the files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "facetab/pictures/picture_sources.hpp"
#include "facetab/textures/game_files.hpp"
#include "game_dir_bytes.hpp"
#include "picture_bytes.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using facetab::GameFileProblem;
using facetab::GameFiles;
using facetab::PictureFormat;
using facetab::testing::pak_bytes;
using facetab::testing::pcx_bytes;
using facetab::testing::TempDir;
using facetab::testing::test_palette_rgb;
using facetab::testing::wal_picture_bytes;

// Writes `bytes` to `dir`/`name` ('/' between folders), making the folders.
void put(const fs::path& dir, const std::string& name, const std::string& bytes)
{
    const fs::path path = dir / fs::u8path(name);
    // Folders that exist already are left as they are, so several files can be put into one
    // folder.
    fs::create_directories(path.parent_path());
    facetab::testing::write_file(path, bytes);
}

// Opens the directories in the order given, which is the order they are searched in, and fails the
// test if one of them reports a problem. The palette test also passes a directory that was never
// made, so a missing one is expected to raise no problem.
std::vector<GameFiles> open_dirs(const std::vector<fs::path>& dirs)
{
    std::vector<GameFiles> files;
    std::vector<GameFileProblem> problems;
    for (const fs::path& dir : dirs) {
        files.emplace_back(dir.u8string(), problems);
    }
    EXPECT_TRUE(problems.empty());
    return files;
}

// A palette whose every colour is `r`, `g`, `b`.
std::string flat_rgb(char r, char g, char b)
{
    // The result is 256 * 3 = 768 bytes, the size of the palette at the end of a 256-colour PCX.
    std::string rgb;
    for (int i = 0; i < 256; ++i) {
        rgb += {r, g, b};
    }
    return rgb;
}

// Where a found picture lies: "pak0.pak:textures/x.wal" or the loose
// file's name relative to `root`.
std::string where(const facetab::GameFile& file, const fs::path& root)
{
    // The path is made relative by its text alone, without asking the disk, so file.path has to
    // begin with root as it is spelled here. The generic form has forward slashes on Windows too,
    // to match the tables.
    const std::string relative =
        fs::u8path(file.path).lexically_relative(root).generic_u8string();
    // An empty entry marks a loose file; otherwise path is the pak's and entry the name inside it.
    return file.entry.empty() ? relative : relative + ":" + file.entry;
}

// Lowers the ASCII letters alone and does not depend on the locale. It is applied to the place
// found and not to the expected one, so the tables have to be in lower case.
std::string lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

TEST(PictureSources, TheFirstDirectoryHoldingAPictureWinsWalFirstInIt)
{
    TempDir tmp;
    const fs::path mod = tmp / "mod";
    const fs::path base = tmp / "baseq2";
    // The smallest real .wal. The other pictures hold just a word, since find_picture_file is
    // expected to go by names and not by what the files contain.
    const std::string wal = wal_picture_bytes(1, 1, "a");
    put(mod, "textures/e1/both.png", "png");
    put(mod, "textures/e1/both.wal", wal);
    put(base, "textures/e1/both.wal", wal);
    put(mod, "textures/e1/images.jpg", "jpg");
    put(mod, "textures/e1/images.tga", "tga");
    put(mod, "textures/e1/images.pcx", "pcx");
    put(base, "textures/e1/images.wal", wal);  // a later directory's .wal loses
    put(mod, "textures/e1/jpg.jpg", "jpg");
    put(mod, "textures/e1/jpg.pcx", "pcx");
    // The ending has to match whole: if .wal_json were taken for .wal, the search would stop in
    // mod and never reach the .png in baseq2.
    put(mod, "textures/e1/sidecar.wal_json", "{}");
    put(base, "textures/e1/sidecar.png", "png");
    put(base, "textures/e1/based.pcx", "pcx");
    put(base, "pak0.pak", pak_bytes({{"textures/e1/packed.tga", "tga"}}));
    put(base, "textures/e1/packed.tga", "tga");  // the pak comes first
    put(base, "textures/e1/packed.jpg", "jpg");  // .tga before .jpg
    // The directories are opened once the files are in place, so the result does not depend on
    // when a directory's contents are read.
    const std::vector<GameFiles> dirs = open_dirs({mod, base});

    // Case and backslashes in a texture's name make no difference. A name with a .. part or a
    // leading slash is refused outright: e1/../e1/both would end up at a file that exists, and
    // still finds nothing. The format of a row that finds nothing is a filler and is not compared.
    const struct {
        const char* texture;
        const char* found;  // where, or "" for none
        PictureFormat format;
    } cases[] = {
        {"e1/both", "mod/textures/e1/both.wal", PictureFormat::wal},
        {"e1/images", "mod/textures/e1/images.tga", PictureFormat::tga},
        {"e1/jpg", "mod/textures/e1/jpg.jpg", PictureFormat::jpg},
        {"E1/JPG", "mod/textures/e1/jpg.jpg", PictureFormat::jpg},
        {"e1\\jpg", "mod/textures/e1/jpg.jpg", PictureFormat::jpg},
        {"e1/sidecar", "baseq2/textures/e1/sidecar.png", PictureFormat::png},
        {"e1/based", "baseq2/textures/e1/based.pcx", PictureFormat::pcx},
        {"e1/packed", "baseq2/pak0.pak:textures/e1/packed.tga", PictureFormat::tga},
        {"e1/none", "", PictureFormat::wal},
        {"../textures/e1/both", "", PictureFormat::wal},
        {"e1/../e1/both", "", PictureFormat::wal},
        {"/textures/e1/both", "", PictureFormat::wal},
        {"", "", PictureFormat::wal},
    };
    for (const auto& c : cases) {
        const auto file = facetab::find_picture_file(c.texture, dirs);
        if (*c.found == '\0') {
            EXPECT_FALSE(file) << c.texture;
            continue;
        }
        // The checks below read through file, so the test has to stop here when it is empty.
        ASSERT_TRUE(file) << c.texture;
        // A loose file is named as asked where the file system ignores case
        // (Windows), as it is spelled elsewhere.
        EXPECT_EQ(lower(where(file->file, tmp.path())), c.found) << c.texture;
        EXPECT_EQ(file->format, c.format) << c.texture;
        // The directory reported is the game directory that won, not the folder of the picture.
        // For baseq2/pak0.pak:textures/e1/packed.tga its last part must be baseq2, the first part
        // of the expected place.
        EXPECT_EQ(fs::u8path(file->directory).filename(),
                  fs::u8path(c.found).begin()->u8string())
            << c.texture;
    }
}

TEST(PictureSources, AWalInAPakIsReadThroughThePalette)
{
    TempDir tmp;
    const fs::path game = tmp / "baseq2";
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    const std::string indices("\x00\x01\x02\x03", 4);
    // The entry is followed by the other mips and another file, which
    // the picture does not take.
    put(game, "pak0.pak",
        pak_bytes({{"textures/e1/floor.wal", wal_picture_bytes(2, 2, indices) + "mips"},
                   {"textures/e1/cut.wal", wal_picture_bytes(2, 2, "ab")},
                   {"textures/e1/gap.wal",
                    wal_picture_bytes(2, 2, std::string(50, '\x07') + indices, 150)},
                   {"textures/e1/huge.wal", wal_picture_bytes(20000, 2, "ab")}}));
    // In gap.wal the mip starts at 150, behind the 100-byte header and 50 bytes of filler. A
    // reader that took the mip to follow the header would show the filler.
    const std::vector<GameFiles> dirs = open_dirs({game});
    facetab::Palette palette;
    const std::string rgb = test_palette_rgb();
    std::copy(rgb.begin(), rgb.end(), palette.rgb.begin());

    const facetab::TexturePicture floor =
        facetab::texture_picture("e1/floor", dirs, &palette);
    ASSERT_TRUE(floor.found);
    EXPECT_EQ(floor.source.file.entry, "textures/e1/floor.wal");
    ASSERT_TRUE(floor.picture.ok) << floor.picture.reason;
    EXPECT_EQ(floor.picture.width, 2u);
    // Same bytes as the .wal decoded from memory.
    EXPECT_EQ(
        floor.picture.data_uri,
        facetab::picture_from_wal(wal_picture_bytes(2, 2, indices), &palette).data_uri);
    // Without a palette the same indices come out as grey levels, so equal URIs would mean that
    // the palette was not used.
    EXPECT_NE(floor.picture.data_uri,
              facetab::texture_picture("e1/floor", dirs, nullptr).picture.data_uri);

    // The mip is read at its offset, past what lies before it.
    const facetab::TexturePicture gap =
        facetab::texture_picture("e1/gap", dirs, &palette);
    ASSERT_TRUE(gap.picture.ok) << gap.picture.reason;
    EXPECT_EQ(gap.picture.data_uri, floor.picture.data_uri);

    // The header asks for 2 x 2 = 4 bytes and the entry holds 2. The pak has other entries, so the
    // read has to end with this one and not be filled up from what lies beside it.
    const facetab::TexturePicture cut =
        facetab::texture_picture("e1/cut", dirs, &palette);
    EXPECT_TRUE(cut.found);
    EXPECT_FALSE(cut.picture.ok);
    EXPECT_NE(cut.picture.reason.find("truncated"), std::string::npos)
        << cut.picture.reason;

    const facetab::TexturePicture huge =
        facetab::texture_picture("e1/huge", dirs, &palette);
    // The entry is also far shorter than its 40000 pixels. The reason must name the side limit, so
    // the sides are judged before the length, and the declared width is still reported.
    EXPECT_FALSE(huge.picture.ok);
    EXPECT_EQ(huge.picture.width, 20000u);
    EXPECT_NE(huge.picture.reason.find("16384"), std::string::npos)
        << huge.picture.reason;

    const facetab::TexturePicture none =
        facetab::texture_picture("e1/none", dirs, &palette);
    // A texture without a file is told apart from one that cannot be shown by found alone; both
    // give a reason.
    EXPECT_FALSE(none.found);
    EXPECT_FALSE(none.picture.ok);
    EXPECT_FALSE(none.picture.reason.empty());
}

TEST(PictureSources, APcxOrABadImageHasNoPreviewButIsFound)
{
    TempDir tmp;
    const fs::path game = tmp / "baseq2";
    put(game, "textures/e1/sky.pcx", pcx_bytes(test_palette_rgb()));
    // The eight-byte signature is that of a PNG, but no valid chunk follows it.
    put(game, "textures/e1/broken.png", "\x89PNG\r\n\x1a\n and then nothing");
    const std::vector<GameFiles> dirs = open_dirs({game});
    // Finding and decoding are separate answers: a file that gives no preview still counts as the
    // texture's picture.
    for (const char* texture : {"e1/sky", "e1/broken"}) {
        const facetab::TexturePicture picture =
            facetab::texture_picture(texture, dirs, nullptr);
        EXPECT_TRUE(picture.found) << texture;
        EXPECT_FALSE(picture.picture.ok) << texture;
        EXPECT_FALSE(picture.picture.reason.empty()) << texture;
    }
}

TEST(PictureSources, AnImageOver256MbIsRefusedBeforeItIsRead)
{
    TempDir tmp;
    const fs::path game = tmp / "baseq2";
    put(game, "textures/e1/big.png", "");
    // Sparse where the file system allows: nothing is written.
    fs::resize_file(game / "textures/e1/big.png", (std::uintmax_t{256} << 20) + 1);
    const std::vector<GameFiles> dirs = open_dirs({game});
    const facetab::TexturePicture picture =
        facetab::texture_picture("e1/big", dirs, nullptr);
    EXPECT_TRUE(picture.found);
    EXPECT_FALSE(picture.picture.ok);
    // A file of zeros would not decode either, so only the reason shows that it was refused for
    // its size.
    EXPECT_NE(picture.picture.reason.find("256 MB"), std::string::npos)
        << picture.picture.reason;
}

TEST(GamePalette, IsFoundInAPakBeforeALooseFileAndInTheFirstDirectory)
{
    TempDir tmp;
    const fs::path mod = tmp / "mod";
    const fs::path base = tmp / "baseq2";
    // Three palettes of different flat colours, so that the bytes read tell which file they came
    // from.
    const std::string packed = flat_rgb(1, 2, 3);
    const std::string loose = flat_rgb(4, 5, 6);
    const std::string based = flat_rgb(7, 8, 9);
    put(mod, "pak0.pak",
        pak_bytes({{"maps/x.bsp", "bsp"}, {"pics/colormap.pcx", pcx_bytes(packed)}}));
    put(mod, "pics/colormap.pcx", pcx_bytes(loose));
    put(base, "pics/colormap.pcx", pcx_bytes(based));
    const fs::path loose_only = tmp / "loose";
    // Written without the marker in front of the palette: it is still accepted, but reported as
    // unmarked.
    put(loose_only, "pics/colormap.pcx", pcx_bytes(loose, false));
    const fs::path broken = tmp / "broken";
    // This file is found and cannot be read. The search ends with it all the same: the good
    // palette in baseq2 is not used in its place.
    put(broken, "pics/colormap.pcx", "too short");

    const struct {
        std::vector<fs::path> dirs;
        const char* found;  // where, or "" for none
        std::string rgb;    // the palette, "" when none is taken
        bool unmarked;
    } cases[] = {
        {{mod, base}, "mod/pak0.pak:pics/colormap.pcx", packed, false},
        {{base, mod}, "baseq2/pics/colormap.pcx", based, false},
        {{loose_only, base}, "loose/pics/colormap.pcx", loose, true},
        {{broken, base}, "broken/pics/colormap.pcx", "", false},
        {{tmp / "empty"}, "", "", false},
        {{}, "", "", false},
    };
    for (const auto& c : cases) {
        const std::vector<GameFiles> dirs = open_dirs(c.dirs);
        const facetab::GamePalette palette = facetab::find_palette(dirs);
        EXPECT_EQ(palette.found, *c.found != '\0') << c.found;
        // An empty rgb in the table stands for a palette that is not read, whether the file is bad
        // or there is none.
        EXPECT_EQ(palette.read.ok, !c.rgb.empty()) << c.found << palette.read.reason;
        if (palette.found) {
            EXPECT_EQ(where(palette.source, tmp.path()), c.found);
        }
        if (palette.read.ok) {
            EXPECT_EQ(std::string(palette.read.palette.rgb.begin(),
                                  palette.read.palette.rgb.end()),
                      c.rgb)
                << c.found;
            EXPECT_EQ(palette.read.unmarked, c.unmarked) << c.found;
        } else {
            // A reason is due even when no file was found, as in the last two rows.
            EXPECT_FALSE(palette.read.reason.empty()) << c.found;
        }
    }
}

TEST(GamePalette, ALongPcxIsReadAtItsEnds)
{
    // A PCX with 100 kB of pixels: the palette is its last 768 bytes.
    TempDir tmp;
    const fs::path game = tmp / "baseq2";
    std::string pcx = pcx_bytes(test_palette_rgb());
    // The PCX header is 128 bytes long, so the pixels go in right behind it and both the header
    // and the palette at the end stay whole.
    pcx.insert(128, std::string(100000, '\x01'));
    // Another entry is added to the pak, so that the end of colormap.pcx has to be worked out from
    // its entry and not from the end of the pak.
    put(game, "pak0.pak", pak_bytes({{"pics/colormap.pcx", pcx}, {"after", "xyz"}}));
    put(tmp / "loose", "pics/colormap.pcx", pcx);
    for (const fs::path& dir : {game, tmp / "loose"}) {
        const std::vector<GameFiles> dirs = open_dirs({dir});
        const facetab::GamePalette palette = facetab::find_palette(dirs);
        ASSERT_TRUE(palette.read.ok) << palette.read.reason;
        // The marker in front of the last 768 bytes has to be read along with them, or the palette
        // would count as unmarked.
        EXPECT_FALSE(palette.read.unmarked);
        EXPECT_EQ(std::string(palette.read.palette.rgb.begin(),
                              palette.read.palette.rgb.end()),
                  test_palette_rgb());
    }
}

}  // namespace
