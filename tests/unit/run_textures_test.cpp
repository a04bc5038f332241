// Which texture sources each map of a run takes: one TextureSources per
// distinct list of game directories, shared by the maps that take it; the
// --textures folders for every map; else each map's own game directory;
// nothing without the word all. And the warnings' lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/real_path.hpp"
#include "cli/run_textures.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using facetab::RunOptions;
using facetab::RunTextures;
using facetab::TextureSources;
using facetab::TextureWarning;
using facetab::testing::native_text;
using facetab::testing::TempDir;
using facetab::testing::write_file;


class RunTexturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"mod/maps", "baseq2/maps", "baseq2/other"}) {
            fs::create_directories(dir / folder);
        }
        for (const char* map : {"mod/maps/a.map", "mod/maps/b.map",
                                "baseq2/maps/c.map", "baseq2/other/d.map"}) {
            maps.push_back(native_text(dir / map));
            write_file(dir / map, "");
        }
        // The same map again, by a name through "..".
        maps.push_back(native_text(dir / "baseq2/other/../maps/c.map"));
    }

    TempDir dir;
    std::vector<std::string> maps;  // a, b, c, d, c again
};

TEST_F(RunTexturesTest, EachMapsOwnGameDirectoryOneSourcesPerDirectory)
{
    RunOptions options;
    options.convert.all = true;
    RunTextures textures(options);
    const std::vector<TextureSources*> sources = textures.for_maps(maps);
    ASSERT_EQ(5u, sources.size());
    ASSERT_NE(nullptr, sources[0]);
    ASSERT_NE(nullptr, sources[2]);
    EXPECT_EQ(sources[0], sources[1]);  // one game directory, one set of sources
    EXPECT_NE(sources[0], sources[2]);  // another game directory, another
    EXPECT_EQ(nullptr, sources[3]);     // no maps folder holds it
    EXPECT_EQ(sources[2], sources[4]);
    EXPECT_FALSE(sources[0]->empty());
    // A later batch of the same run shares them too: they are read once.
    EXPECT_EQ(sources[2], textures.for_maps({maps[2]}).front());
}

TEST_F(RunTexturesTest, TheTexturesFoldersServeEveryMap)
{
    const std::string mod = native_text(dir / "mod");
    const std::string base = native_text(dir / "baseq2");
    RunOptions options;
    options.convert.all = true;
    options.textures = {mod, base};
    RunTextures textures(options);
    const std::vector<TextureSources*> sources = textures.for_maps(maps);
    ASSERT_NE(nullptr, sources[0]);
    for (TextureSources* each : sources) {
        EXPECT_EQ(sources[0], each);  // a map outside any maps folder too
    }
}

TEST_F(RunTexturesTest, NoSourcesWithoutTheWordAll)
{
    RunOptions options;
    const std::string mod = native_text(dir / "mod");
    RunTextures own(options);
    for (TextureSources* each : own.for_maps(maps)) {
        EXPECT_EQ(nullptr, each);
    }
    options.textures = {mod};
    RunTextures named(options);
    for (TextureSources* each : named.for_maps(maps)) {
        EXPECT_EQ(nullptr, each);
    }
}

// The warnings a map's conversion finds are printed when the run reports
// the map, each file's once: the ones found since the last report alone.
TEST_F(RunTexturesTest, WarningsArePrintedOnceEachAsTheyAreFound)
{
    fs::create_directories(dir / "mod/textures");
    write_file(dir / "mod/textures/a.wal_json", "{ \"flags\": \"NOSUCHFLAG\" }");
    write_file(dir / "mod/textures/b.wal", "short");
    RunOptions options;
    options.convert.all = true;
    RunTextures textures(options);
    TextureSources* sources = textures.for_maps({maps[0]}).front();
    ASSERT_NE(nullptr, sources);
    // The map's own game directory is named by its real path.
    const std::string textures_dir =
        facetab::real_path(native_text(dir / "mod")).value_or("?") +
        native_text("/textures/");

    ::testing::internal::CaptureStderr();
    textures.print_warnings();
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());

    sources->defaults("a");  // as a map's conversion asks
    ::testing::internal::CaptureStderr();
    textures.print_warnings();
    EXPECT_EQ("Warning: texture metadata not used: " + textures_dir +
                  "a.wal_json: unknown name \"NOSUCHFLAG\" in flags\n",
              ::testing::internal::GetCapturedStderr());

    sources->defaults("a");
    sources->defaults("b");
    ::testing::internal::CaptureStderr();
    textures.print_warnings();
    EXPECT_EQ("Warning: texture header not read: " + textures_dir +
                  "b.wal: too short to hold a texture header (5 bytes)\n",
              ::testing::internal::GetCapturedStderr());
}

// A --textures folder named textures, in any case, stands for the game
// directory above it, written as the user wrote it.
TEST(GameDirectoryAboveTextures, TheNameWithoutItsLastFolder)
{
    struct Case {
        std::string folder;
        std::string above;  // "(none)": not a textures folder
    };
    std::vector<Case> cases = {
        {"../baseq2/textures", "../baseq2"},
        {"../baseq2/Textures/", "../baseq2"},
        {"q2//baseq2//TEXTURES//", "q2//baseq2"},
        {"textures", "."},
        {"textures/", "."},
        {"./textures", "."},
        {"/textures", "/"},
        {"mytextures", "(none)"},
        {"textures/e1u1", "(none)"},
        {"../baseq2", "(none)"},
        {"", "(none)"},
    };
#ifdef _WIN32
    cases.push_back({"..\\baseq2\\textures", "..\\baseq2"});
    cases.push_back({"C:\\Quake2\\baseq2\\textures\\", "C:\\Quake2\\baseq2"});
    cases.push_back({"C:\\textures", "C:\\"});
    cases.push_back({"C:textures", "C:"});
#else
    cases.push_back({"baseq2\\textures", "(none)"});  // one name on POSIX systems
#endif
    for (const Case& c : cases) {
        const auto above = facetab::game_directory_above_textures(c.folder);
        EXPECT_EQ(c.above, above ? std::string(*above) : "(none)") << c.folder;
    }
}

TEST(TextureWarningText, NamesTheFileTheEntryAndTheReason)
{
    struct Case {
        TextureWarning warning;
        std::string line;
    };
    const Case cases[] = {
        {{TextureWarning::Kind::pak, "q2/baseq2/pak0.pak", "", "not a pak file"},
         "Warning: pak file not read: q2/baseq2/pak0.pak: not a pak file"},
        {{TextureWarning::Kind::sidecar, "mod/textures/a.wal_json", "",
          "not valid JSON: syntax error"},
         "Warning: texture metadata not used: mod/textures/a.wal_json: not valid JSON: "
         "syntax error"},
        {{TextureWarning::Kind::sidecar, "mod/pak1.pak", "textures/B.wal_json",
          "unknown name"},
         "Warning: texture metadata not used: mod/pak1.pak (textures/B.wal_json): "
         "unknown name"},
        {{TextureWarning::Kind::wal, "mod/pak0.pak", "textures/c.wal", "too short"},
         "Warning: texture header not read: mod/pak0.pak (textures/c.wal): too short"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, facetab::texture_warning_text(c.warning));
    }
}

}  // namespace
