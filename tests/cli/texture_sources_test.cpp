// Texture sources on the command line, end to end: the --textures folders
// in each form and position, checked before anything is converted and
// unused without the word all; else the map's own game directory, the
// parent of the maps folder that really holds it. Which sources a run
// opened shows in the warnings for their broken paks, each printed once
// per run, as the sources are opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "game_dir_bytes.hpp"
#include "platform/files/real_path.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

// Between folders, as a user of the platform writes a path, and as the
// tool joins a game directory and its paks.
#ifdef _WIN32
constexpr char sep = '\\';
#else
constexpr char sep = '/';
#endif

// `path` with '/' turned into the platform's separator.
std::string native(std::string path)
{
    for (char& c : path) {
        if (c == '/') {
            c = sep;
        }
    }
    return path;
}

// Faces with all their integers: the rows are the same with or without
// texture sources.
const std::string map_text =
    "// brush 1\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/clip 0 0 0 1 1 1 4 0\n}\n";

const std::string csv_text = lines(
    {"classname,brush,texture,surf,content", "worldspawn,1,e1u1/clip,Sky,Solid"});
const std::string hex_csv_text = lines({"classname,brush,texture,surf_hex,content_hex",
                                        "worldspawn,1,e1u1/clip,0x4,0x1"});

void put_map(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    write_file(path, map_text);
}

void put_broken_pak(const fs::path& game_dir)
{
    fs::create_directories(game_dir);
    write_file(game_dir / "pak0.pak", "JUNK, not a pak");
    // The map's texture, as a loose file: a game directory the run uses
    // finds it, so no note says it was not found.
    fs::create_directories(game_dir / "textures/e1u1");
    write_file(game_dir / "textures/e1u1/clip.wal", wal_bytes(0x80, 0x30000, 0));
}

// The warning for the broken pak of the game directory `shown`, as the
// tool names that directory.
std::string pak_warning(const std::string& shown)
{
    return "Warning: pak file not read: " + shown + sep +
           "pak0.pak: not a pak file (no PACK at its start)\n";
}

// A game directory as the tool names the one it found for a map: its
// real path.
std::string real(const fs::path& dir)
{
    const auto path = facetab::real_path(native_text(dir));
    return path ? *path : "(no real path)";
}

const std::string folder_error = "Error: texture folder not found: ";

TEST(TextureFolders, AFolderThatIsNoDirectoryIsAnErrorBeforeAnything)
{
    struct Case {
        std::vector<std::string> args;
        std::string folder;  // the one the error names
    };
    const Case cases[] = {
        {{"a.map", "all", "--textures", "none"}, "none"},
        {{"a.map", "all", "--textures=b.map"},
         "b.map: it is a file; name the folder that holds it"},
        {{"a.map", "--textures", "game", "all", "--textures", native("game/none")},
         native("game/none")},
        {{"a.map", "--textures=none", "all", "--textures", "b.map"}, "none"},
        {{"a.map", "--textures", "none"}, "none"},  // without all too
        {{"*.map", "all", "--textures", "none"}, "none"},
        {{"a.map", "b.map", "all", "-o", "t.csv", "--textures=none"}, "none"},
        {{"a.map", "all", "-o", "-", "--textures", "none"}, "none"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        put_map(dir / "a.map");
        put_map(dir / "b.map");
        put_broken_pak(dir / "game");  // not opened: the check comes first
        const std::string before = list_dir(dir.path());
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(1, result.status) << command_line(c.args);
        EXPECT_EQ("", result.out) << command_line(c.args);
        EXPECT_EQ(folder_error + c.folder + "\n", result.err) << command_line(c.args);
        EXPECT_EQ(before, list_dir(dir.path())) << command_line(c.args);
    }
}

// --textures asks for the word all: with it or without it, the same rows
// and the same warnings. Without either, the map's own game directory is
// not used.
TEST(TextureFolders, TheyImplyTheWordAll)
{
    const std::string face_map =
        "{\n\"classname\" \"worldspawn\"\n// brush 1\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) "
        "e1u1/clip 0 0 0 1 1\n}\n}\n";
    const std::string all_rows = lines({"classname,brush,texture,surf,content",
                                        "worldspawn,1,e1u1/clip,Sky,Solid"});
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"a.map", "--textures", "game"}, pak_warning("game")},
        {{"a.map", "--textures=game", "all"}, pak_warning("game")},
        {{"a.map", "all", "--textures", "game"}, pak_warning("game")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "a.map", face_map);
        put_broken_pak(dir / "game");
        write_file(dir / "game/textures/e1u1/clip.wal", wal_bytes(0x4, 0x1, 0));
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(0, result.status) << command_line(c.args);
        EXPECT_EQ(converted("a.map", "a.csv"), result.out) << command_line(c.args);
        EXPECT_EQ(c.err, result.err) << command_line(c.args);
        EXPECT_EQ(all_rows, read_file(dir / "a.csv")) << command_line(c.args);
    }
    // Without --textures or all, the map's own game directory is not used.
    TempDir dir;
    put_map(dir / "game/maps/a.map");
    put_broken_pak(dir / "game");
    const auto result = facetab_in(dir, {native("game/maps/a.map")});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(csv_text, read_file(dir / "game/maps/a.csv"));
}

// Faces that leave out their flags take them from the first folder that
// holds the texture: the mod named first wins over the base game, and a
// folder without the texture is passed over.
TEST(TextureFolders, TheFirstFolderThatHoldsTheTextureWins)
{
    struct Case {
        std::vector<std::string> args;
        std::string row;  // the face's row
    };
    const std::string map = native("base/maps/a.map");
    const Case cases[] = {
        {{map, "all", "--textures", "mod", "--textures", "base"},
         "worldspawn,1,e1u1/clip,NoDraw,Player Clip&Monster Clip"},
        {{map, "all", "--textures", "base", "--textures", "mod"},
         "worldspawn,1,e1u1/clip,Sky,Solid"},
        {{map, "all", "--textures", "empty", "--textures=base"},
         "worldspawn,1,e1u1/clip,Sky,Solid"},
        {{map, "all"}, "worldspawn,1,e1u1/clip,Sky,Solid"},  // its own, base
        {{map, "all", "--textures", "empty"}, "worldspawn,1,e1u1/clip,,"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(dir / "base/maps");
        write_file(dir / "base/maps/a.map",
                   "{\n\"classname\" \"worldspawn\"\n// brush 1\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) "
                   "e1u1/clip 0 0 0 1 1\n}\n}\n");
        fs::create_directories(dir / "mod/textures/e1u1");
        write_file(dir / "mod/textures/e1u1/clip.wal", wal_bytes(0x80, 0x30000, 0));
        fs::create_directories(dir / "base/textures/e1u1");
        write_file(dir / "base/textures/e1u1/clip.wal", wal_bytes(0x4, 0x1, 0));
        fs::create_directories(dir / "empty");
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(0, result.status) << command_line(c.args);
        EXPECT_EQ(lines({"classname,brush,texture,surf,content", c.row}), read_file(dir / "base/maps/a.csv"))
            << command_line(c.args);
    }
}

// The folders are opened in the order given, and in place of the map's
// own game directory; a folder named twice, or by two names of the same
// real path, is still one set of files, read and warned about once.
TEST(TextureFolders, EachFormAndPositionInOrder)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> opened;  // the broken paks warned, in order
    };
    const std::string map = native("base/maps/a.map");
    const Case cases[] = {
        {{map, "all", "--textures", "mod", "--textures=base"}, {"mod", "base"}},
        {{map, "--textures=base", "all", "--textures", "mod"}, {"base", "mod"}},
        {{map, "--textures", "mod", "hex", "all"}, {"mod"}},
        {{map, "--textures", native("mod/"), "all"}, {"mod"}},
        {{map, "all", "--textures", "mod", "--textures", "mod"}, {"mod"}},
        {{map, "all", "--textures", "mod", "--textures", native("./mod"),
          "--textures", "(absolute)mod", "--textures", native("base/../mod/")},
         {"mod"}},
        {{map, "all", "--textures", "(absolute)base", "--textures", "base"},
         {"(absolute)base"}},
        {{map, "all"}, {"(own)"}},
    };
    for (Case c : cases) {
        TempDir dir;
        // The folder's absolute name, as $PWD/mod gives it.
        const std::string absolute = "(absolute)";
        for (auto* list : {&c.args, &c.opened}) {
            for (std::string& arg : *list) {
                if (arg.rfind(absolute, 0) == 0) {
                    arg = native_text(dir / arg.substr(absolute.size()));
                }
            }
        }
        put_map(dir / "base/maps/a.map");
        put_broken_pak(dir / "mod");
        put_broken_pak(dir / "base");
        std::string err;
        for (const std::string& opened : c.opened) {
            err += pak_warning(opened == "(own)" ? real(dir / "base") : opened);
        }
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(0, result.status) << command_line(c.args);
        EXPECT_EQ(converted(map, native("base/maps/a.csv")), result.out)
            << command_line(c.args);
        EXPECT_EQ(err, result.err) << command_line(c.args);
        const bool hex = std::find(c.args.begin(), c.args.end(), "hex") !=
                         c.args.end();
        EXPECT_EQ(hex ? hex_csv_text : csv_text, read_file(dir / "base/maps/a.csv"))
            << command_line(c.args);
    }
}

// With all and no --textures: the parent of the maps folder (any case)
// that really holds the map, however the map is named.
TEST(OwnGameDirectory, TheParentOfTheMapsFolderThatHoldsTheMap)
{
    struct Case {
        std::string cwd;  // under the test directory
        std::string map;  // as given
        bool own;         // the game directory q2/baseq2 is opened
    };
    std::vector<Case> cases = {
        {"", "q2/baseq2/MAPS/a.map", true},
        {"q2/baseq2/MAPS", "a.map", true},
        {"q2/baseq2/other", "../MAPS/a.map", true},
        {"q2", "baseq2/other/../MAPS/./a.map", true},
        {"", "q2/baseq2/other/b.map", false},
        {"q2/baseq2", "b.map", false},
        {"", "q2/baseq2/MAPS/sub/c.map", false},
#ifndef _WIN32
        // A link counts by where it leads.
        {"", "levels/a.map", true},
        {"", "fake/maps/b.map", false},
#endif
    };
    for (const Case& c : cases) {
        TempDir dir;
        put_map(dir / "q2/baseq2/MAPS/a.map");
        put_map(dir / "q2/baseq2/MAPS/sub/c.map");
        put_map(dir / "q2/baseq2/other/b.map");
        put_map(dir / "q2/baseq2/b.map");
        put_broken_pak(dir / "q2/baseq2");
        put_broken_pak(dir / "q2");  // the game directory of none of them
        put_broken_pak(dir / "q2/baseq2/MAPS");
#ifndef _WIN32
        fs::create_directory_symlink(dir / "q2/baseq2/MAPS", dir / "levels");
        fs::create_directories(dir / "fake");
        put_broken_pak(dir / "fake");
        fs::create_directory_symlink(dir / "q2/baseq2/other", dir / "fake/maps");
#endif
        const std::string map = native(c.map);
        const std::vector<std::string> args = {map, "all"};
        const auto result = facetab_in(dir / c.cwd, args);
        const std::string csv = map.substr(0, map.size() - 4) + ".csv";
        EXPECT_EQ(0, result.status) << c.cwd << ": " << c.map;
        EXPECT_EQ(converted(map, csv), result.out) << c.cwd << ": " << c.map;
        EXPECT_EQ(c.own ? pak_warning(real(dir / "q2/baseq2")) : "", result.err)
            << c.cwd << ": " << c.map;
    }
}

// Each set of sources is opened once per run, as the run starts: a pattern
// run's maps share it, on several threads or on one, into CSVs or a table;
// maps of two game directories open two.
TEST(OwnGameDirectory, EachIsOpenedOncePerRun)
{
    TempDir dir;
    for (const char* map : {"g1/maps/a.map", "g1/maps/b.map", "g1/maps/c.map",
                            "g2/maps/d.map", "g2/maps/e.map"}) {
        put_map(dir / map);
    }
    put_broken_pak(dir / "g1");
    put_broken_pak(dir / "g2");
    const std::string g1 = pak_warning(real(dir / "g1"));
    const std::string g2 = pak_warning(real(dir / "g2"));
    const std::string done = "All files processed.\n";
    struct Case {
        std::string cwd;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string table = "standard output";
    const Case cases[] = {
        {"g1/maps", {"*.map", "all"}, g1},
        {"g1/maps", {"*.map", "all", "-o", "t.csv"}, g1},
        {"", {native("g1/maps/a.map"), native("g2/maps/d.map"), "all"}, g1 + g2},
        {"",
         {native("g2/maps/d.map"), native("g1/maps/a.map"), native("g2/maps/e.map"),
          native("g1/maps/b.map"), "all", "-o", "-"},
         // The messages go to the error stream, after the warnings.
         g2 + g1 + converted(native("g2/maps/d.map"), table) +
             converted(native("g1/maps/a.map"), table) +
             converted(native("g2/maps/e.map"), table) +
             converted(native("g1/maps/b.map"), table) + done},
        {"g1/maps",
         {"*.map", "all", "--textures", native("../../g2")},
         pak_warning(native("../../g2"))},
    };
    for (const Case& c : cases) {
        for (const int cpus : {1, 4}) {
            ProcessLimits limits;
            limits.cpus = cpus;
            const auto result = facetab_in(dir / c.cwd, c.args, limits);
            EXPECT_EQ(0, result.status) << command_line(c.args);
            EXPECT_EQ(c.err, result.err) << command_line(c.args) << ", " << cpus;
        }
    }
    // The warning comes as the sources are opened: before the first map.
    ProcessLimits one_stream;
    one_stream.one_stream = true;
    const auto result =
        facetab_in(dir / "g1/maps", {"a.map", "b.map", "all"}, one_stream);
    EXPECT_EQ(g1 + converted("a.map", "a.csv") + converted("b.map", "b.csv") + done,
              result.out);
}

// Where a run finds a map's textures, as the game and its compilers do:
// the map's own game directory, then the base game beside it (baseq2 for
// Quake II, main for Kingpin, in any case), unless the map's game is the
// base game; with --textures, the folders named and nothing else. Each
// game directory gives the texture e1u1/clip flags of its own, and a base
// game's also gives e1u1/base (baseq2's from its pak), so the two rows
// tell which directories were searched, and in which order.
TEST(TextureSources, AsTheGameFindsThem)
{
    struct Case {
        std::string dirs;               // game directories made, a "(file)" a file
        std::string game;               // the one whose maps/ holds the map
        std::vector<std::string> args;  // after the map
        std::string found;  // e1u1/clip's and e1u1/base's flags; - missing
        std::string err;
    };
    const std::string no_folder = "Error: texture folder not found: ";
    // The notes on e1u1/base not found; each names the map.
    const std::string base_missing = "base missing";
    const auto base_missing_notes = [](const std::string& map) {
        return "Note: " + map +
               ": 1 face takes its flags from a texture that was not found; its flag "
               "cells are empty.\nNote: " +
               map + ": 1 texture was not found: e1u1/base\n";
    };
    const std::string textures_warning =
        "Warning: --textures names a textures folder; using the game directory above "
        "it: ";
    const Case cases[] = {
        // The map's own game directory, then the base game beside it.
        {"q2/mod q2/baseq2", "q2/mod", {"all"}, "Light Sky", ""},
        {"q2/mod q2/other", "q2/mod", {"all"}, "Light -", base_missing},
        {"kp/mod kp/main", "kp/mod", {"all"}, "Light Wrap", ""},
        {"q2/mod q2/main q2/baseq2", "q2/mod", {"all"}, "Light Sky", ""},
        {"q2/mod q2/main q2/baseq2(file)", "q2/mod", {"all"}, "Light Wrap", ""},
        // In any case.
        {"q2/mod q2/BaseQ2", "q2/mod", {"all"}, "Light Sky", ""},
        {"kp/mod kp/MAIN", "kp/mod", {"all"}, "Light Wrap", ""},
        // The base game itself adds nothing.
        {"q2/baseq2 q2/main", "q2/baseq2", {"all"}, "Sky Sky", ""},
        {"kp/Main kp/baseq2", "kp/Main", {"all"}, "Wrap Wrap", ""},
        // --textures: the folders named, in order, and nothing else.
        {"q2/mod q2/baseq2",
         "q2/mod",
         {"--textures", native("q2/mod")},
         "Light -",
         base_missing},
        {"q2/mod q2/baseq2",
         "q2/mod",
         {"--textures", native("q2/baseq2"), "--textures", native("q2/mod")},
         "Sky Sky",
         ""},
        // A textures folder stands for the game directory above it.
        {"q2/mod q2/baseq2",
         "q2/mod",
         {"--textures", native("q2/baseq2/textures/")},
         "Sky Sky",
         textures_warning + native("q2/baseq2") + "\n"},
        // A file, and a ~ the shell left as it is, are no folders.
        {"q2/mod q2/baseq2",
         "q2/mod",
         {"all", "--textures", native("q2/baseq2/pak0.pak")},
         "",
         no_folder + native("q2/baseq2/pak0.pak") +
             ": it is a file; name the folder that holds it\n"},
        {"q2/mod q2/baseq2",
         "q2/mod",
         {"--textures=~/q2/baseq2"},
         "",
         no_folder + "~/q2/baseq2 (the shell expands ~ only at the start of a word: write "
                     "--textures ~/q2/baseq2)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::istringstream dirs(c.dirs);
        for (std::string game; dirs >> game;) {
            const std::string file_mark = "(file)";
            if (game.size() > file_mark.size() &&
                game.compare(game.size() - file_mark.size(), file_mark.size(),
                             file_mark) == 0) {
                write_file(dir / game.substr(0, game.size() - file_mark.size()),
                           "a file");
                continue;
            }
            std::string lower = fs::u8path(game).filename().u8string();
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) {
                               return static_cast<char>(std::tolower(ch));
                           });
            const int surface = lower == "baseq2" ? 0x4
                                : lower == "main" ? 0x8
                                                  : 0x1;
            const std::string wal = wal_bytes(surface, 0x1, 0);
            fs::create_directories(dir / game / "textures/e1u1");
            write_file(dir / game / "textures/e1u1/clip.wal", wal);
            if (lower == "baseq2") {
                write_file(dir / game / "pak0.pak",
                           pak_bytes({{"textures/e1u1/base.wal", wal}}));
            } else if (lower == "main") {
                write_file(dir / game / "textures/e1u1/base.wal", wal);
            }
        }
        fs::create_directories(dir / c.game / "maps");
        write_file(dir / c.game / "maps/a.map",
                   "{\n\"classname\" \"worldspawn\"\n// brush 1\n{\n"
                   "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/clip 0 0 0 1 1\n"
                   "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) e1u1/base 0 0 0 1 1\n}\n}\n");
        std::vector<std::string> args = {native(c.game + "/maps/a.map")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string title = c.dirs + ": " + command_line(args);
        const auto result = facetab_in(dir, args);
        const fs::path csv = dir / c.game / "maps/a.csv";
        if (c.found.empty()) {
            EXPECT_EQ(1, result.status) << title;
            EXPECT_EQ("", result.out) << title;
            EXPECT_EQ(c.err, result.err) << title;
            EXPECT_FALSE(fs::exists(csv)) << title;
            continue;
        }
        EXPECT_EQ(0, result.status) << title;
        EXPECT_EQ(c.err == base_missing ? base_missing_notes(args.front()) : c.err,
                  result.err)
            << title;
        std::istringstream found(c.found);
        std::string clip;
        std::string base;
        found >> clip >> base;
        const auto row = [](const std::string& texture, const std::string& surf) {
            return "worldspawn,1," + texture +
                   (surf == "-" ? ",," : "," + surf + ",Solid");
        };
        EXPECT_EQ(lines({"classname,brush,texture,surf,content",
                         row("e1u1/clip", clip), row("e1u1/base", base)}),
                  read_file(csv))
            << title;
    }
}

}  // namespace
