// The game directory a map lies in: the parent of the maps folder that
// really holds it, found from the map's real path whatever name it was
// given by, and nothing for a map anywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "facetab/textures/game_files.hpp"
#include "platform/files/real_path.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using facetab::testing::native_text;
using facetab::testing::TempDir;
using facetab::testing::write_file;


std::string shown(const std::optional<std::string>& dir)
{
    return dir ? *dir : std::string("(none)");
}

TEST(MapGameDirectory, TheParentOfTheFolderNamedMapsThatHoldsTheMap)
{
    TempDir dir;
    for (const char* folder : {"game/maps", "GAME2/MAPS", "game3/Maps",
                               "game/maps/sub", "game/mapsx", "game/other", "maps"}) {
        fs::create_directories(dir / folder);
    }
    for (const char* map :
         {"game/maps/a.map", "GAME2/MAPS/a.map", "game3/Maps/a.map",
          "game/maps/sub/a.map", "game/mapsx/a.map", "game/a.map", "maps/a.map"}) {
        write_file(dir / map, "");
    }
    // The game directories as the file system names them.
    const std::string game = shown(facetab::real_path(native_text(dir / "game")));
    const std::string game2 = shown(facetab::real_path(native_text(dir / "GAME2")));
    const std::string game3 = shown(facetab::real_path(native_text(dir / "game3")));
    const std::string top = shown(facetab::real_path(native_text(dir.path())));
    ASSERT_NE("(none)", game);
    EXPECT_TRUE(fs::u8path(game).is_absolute()) << game;

    struct Case {
        std::string map;  // under the test directory
        std::string game_dir;
    };
    const Case cases[] = {
        {"game/maps/a.map", game},
        {"GAME2/MAPS/a.map", game2},  // maps in any case
        {"game3/Maps/a.map", game3},
        {"game/other/../maps/a.map", game},  // the folder really holding it
        {"game/maps/./a.map", game},
        {"game/maps/sub/../a.map", game},
        {"maps/a.map", top},
        {"game/maps/sub/a.map", "(none)"},  // maps must hold the map itself
        {"game/mapsx/a.map", "(none)"},
        {"game/a.map", "(none)"},
        {"game/maps/missing.map", "(none)"},  // no real path
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.game_dir, shown(facetab::map_game_directory(native_text(dir / c.map))))
            << c.map;
    }
}

// At any depth, past Windows' usual 260 characters too: the map's own
// game directory is found as near the root.
TEST(MapGameDirectory, AtAnyDepth)
{
    TempDir dir;
    fs::path deep = dir.path();
    for (int i = 0; i < 12; ++i) {
        deep /= std::string(60, static_cast<char>('a' + i));
    }
    const fs::path game = deep / "game";
    // The test's own file calls reach that far on Windows only through
    // the prefixed absolute path.
#ifdef _WIN32
    const auto reachable = [](const fs::path& path) {
        return fs::path(L"\\\\?\\" + fs::absolute(path).make_preferred().wstring());
    };
#else
    const auto reachable = [](const fs::path& path) { return path; };
#endif
    fs::create_directories(reachable(game / "maps"));
    write_file(reachable(game / "maps" / "a.map"), "");
    const std::string map = native_text(game / "maps" / "a.map");
    ASSERT_GT(map.size(), 700u);

    const std::string found = shown(facetab::map_game_directory(map));
    EXPECT_EQ(shown(facetab::real_path(native_text(game))), found);
    EXPECT_NE("(none)", found);
    EXPECT_TRUE(fs::u8path(found).is_absolute()) << found;
    EXPECT_EQ("game", fs::u8path(found).filename().u8string());
    EXPECT_EQ(std::string::npos, found.find("\\\\?\\")) << found;
    std::error_code ignored;
    fs::remove_all(reachable(dir / std::string(60, 'a')), ignored);
}

// The base game beside a game directory: baseq2, then main, in any case,
// and only a directory; none for the base game itself or a root.
TEST(BaseGameDirectory, Baseq2ThenMainBesideIt)
{
    TempDir dir;
    for (const char* folder : {"q2/mod", "q2/baseq2", "q2/main", "kp/mod", "kp/Main",
                               "kp/BASEQ2x", "none/mod"}) {
        fs::create_directories(dir / folder);
    }
    write_file(dir / "none/baseq2", "a file");
    const std::string top = shown(facetab::real_path(native_text(dir.path())));
    const std::string sep = native_text("/");
    struct Case {
        std::string game_dir;  // under the test directory
        std::string base;
    };
    const Case cases[] = {
        {"q2/mod", "q2/baseq2"}, {"q2/mod/", "q2/baseq2"}, {"kp/mod", "kp/Main"},
        {"none/mod", "(none)"},  {"q2/baseq2", "(none)"},  {"q2/main", "(none)"},
        {"kp/Main", "(none)"},
    };
    for (const Case& c : cases) {
        const std::string base =
            c.base == "(none)" ? c.base : top + sep + native_text(c.base);
        EXPECT_EQ(base, shown(facetab::base_game_directory(top + sep + native_text(c.game_dir))))
            << c.game_dir;
    }
    EXPECT_EQ("(none)", shown(facetab::base_game_directory(native_text("/"))));
#ifdef _WIN32
    EXPECT_EQ("(none)", shown(facetab::base_game_directory("C:\\")));
#else
    // Where the file system tells cases apart, the lower-case name first.
    fs::create_directories(dir / "q2/BaseQ2");
    EXPECT_EQ(top + "/q2/baseq2",
              shown(facetab::base_game_directory(top + "/q2/mod")));
    fs::remove(dir / "q2/baseq2");
    EXPECT_EQ(top + "/q2/BaseQ2",
              shown(facetab::base_game_directory(top + "/q2/mod")));
#endif
}

#ifndef _WIN32
// A linked folder or map counts by where it leads: a link named maps to a
// folder of another name holds no map of a game directory.
TEST(MapGameDirectory, LinksAreFollowed)
{
    TempDir dir;
    fs::create_directories(dir / "q2/baseq2/maps");
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(dir / "fake");
    write_file(dir / "q2/baseq2/maps/a.map", "");
    write_file(dir / "elsewhere/b.map", "");
    fs::create_directory_symlink(dir / "q2/baseq2/maps", dir / "levels");
    fs::create_directory_symlink(dir / "elsewhere", dir / "fake/maps");
    fs::create_symlink(dir / "q2/baseq2/maps/a.map", dir / "elsewhere/link.map");
    fs::create_directory_symlink(dir / "q2", dir / "quake2");

    const std::string baseq2 =
        shown(facetab::real_path(native_text(dir / "q2/baseq2")));
    EXPECT_EQ(baseq2,
              shown(facetab::map_game_directory(native_text(dir / "levels/a.map"))));
    EXPECT_EQ(baseq2, shown(facetab::map_game_directory(
                          native_text(dir / "quake2/baseq2/maps/a.map"))));
    EXPECT_EQ(baseq2, shown(facetab::map_game_directory(
                          native_text(dir / "elsewhere/link.map"))));
    EXPECT_EQ("(none)", shown(facetab::map_game_directory(
                            native_text(dir / "fake/maps/b.map"))));
    // The real path holds no link: the same as the standard library's.
    EXPECT_EQ(fs::canonical(dir / "q2/baseq2").string(), baseq2);
}
#endif

}  // namespace
