#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_process.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using facetab::testing::list_dir;
using facetab::testing::ProcessResult;
using facetab::testing::read_file;
using facetab::testing::TempDir;
using facetab::testing::write_file;

#ifdef _WIN32
constexpr std::string_view newline = "\r\n";
#else
constexpr std::string_view newline = "\n";
#endif

const std::string one_face_map =
    "// brush 1\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 0 4 0\n";

std::string short_csv(std::string_view texture_row = "worldspawn,1,base/floor,Sky,0")
{
    return "classname,brush,texture,surf,content" + std::string(newline) +
           std::string(texture_row) + std::string(newline);
}

ProcessResult facetab_in(const fs::path& dir, const std::vector<std::string>& args)
{
    return facetab::testing::run_process(FACETAB_EXE, args, dir);
}

// stdout of one successfully converted file.
std::string converted(std::string_view input, std::string_view output)
{
    return "Processing: " + std::string(input) +
           "\nFile processing complete. Output saved to: " + std::string(output) +
           "\n";
}

TEST(PatternRun, ConvertsEveryMatchingFileInNameOrder)
{
    TempDir dir;
    for (const char* name : {"b.map", "a.map", "c.txt", "B.map"}) {
        write_file(dir / name, one_face_map);
    }
    const auto result = facetab_in(dir.path(), {"*.map", "hex"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.err);
#ifdef _WIN32
    EXPECT_NE(std::string::npos, result.out.find(converted("B.map", "B.csv")));
#else
    EXPECT_EQ(converted("B.map", "B.csv") + converted("a.map", "a.csv") +
                  converted("b.map", "b.csv") + "All files processed.\n",
              result.out);
#endif
    EXPECT_EQ("classname,brush,texture,surf_hex,content_hex" + std::string(newline) +
                  "worldspawn,1,base/floor,0x4,0x0" + std::string(newline),
              read_file(dir / "a.csv"));
    EXPECT_EQ("B.csv\nB.map\na.csv\na.map\nb.csv\nb.map\nc.txt\n", list_dir(dir.path()));
}

TEST(PatternRun, LoneStarConvertsAnyFileButNotItsOwnCsvs)
{
    TempDir dir;
    write_file(dir / "a.map", one_face_map);
    write_file(dir / "notes.txt", one_face_map);
    fs::create_directory(dir / "sub");
    const auto result = facetab_in(dir.path(), {"*"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted("a.map", "a.csv") + converted("notes.txt", "notes.txt.csv") +
                  "All files processed.\n",
              result.out);
    EXPECT_EQ(short_csv(), read_file(dir / "notes.txt.csv"));
    EXPECT_EQ("a.csv\na.map\nnotes.txt\nnotes.txt.csv\nsub\n", list_dir(dir.path()));
}

TEST(PatternRun, OnlyDirectoriesMatchingConvertsNothing)
{
    for (const char* pattern : {"*", "s*"}) {
        TempDir dir;
        fs::create_directory(dir / "sub1");
        fs::create_directory(dir / "sub2");
        const auto result = facetab_in(dir.path(), {pattern});
        EXPECT_EQ(0, result.status) << pattern;
        EXPECT_EQ("All files processed.\n", result.out) << pattern;
        EXPECT_EQ("sub1\nsub2\n", list_dir(dir.path()));
    }
}

TEST(PatternRun, NoMatchIsAnErrorAndTouchesNothing)
{
    for (const char* pattern : {"*.map", "missing/*.map", "*.bsp"}) {
        TempDir dir;
        write_file(dir / "level.txt", one_face_map);
        const auto result = facetab_in(dir.path(), {pattern, "full"});
        EXPECT_EQ(1, result.status) << pattern;
        EXPECT_EQ("No files matching pattern found.\n", result.out) << pattern;
        EXPECT_EQ("", result.err) << pattern;
        EXPECT_EQ("level.txt\n", list_dir(dir.path()));
    }
}

TEST(PatternRun, NamesStartingWithADotMatch)
{
    TempDir dir;
    write_file(dir / ".hidden.map", one_face_map);
    const auto result = facetab_in(dir.path(), {"*.map"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted(".hidden.map", ".hidden.csv") + "All files processed.\n",
              result.out);
    EXPECT_EQ(short_csv(), read_file(dir / ".hidden.csv"));
}

TEST(PatternRun, DirectoryPartIsKeptForEachMatch)
{
    TempDir dir;
    fs::create_directory(dir / "maps");
    write_file(dir / "maps" / "a.map", one_face_map);
    write_file(dir / "maps" / "b.map",
               "\"classname\" \"func_door\"\n" + one_face_map);
    write_file(dir / "a.map", "not this one\n");
    const auto result = facetab_in(dir.path(), {"maps/*.map"});
    EXPECT_EQ(0, result.status);
#ifndef _WIN32
    EXPECT_EQ(converted("maps/a.map", "maps/a.csv") +
                  converted("maps/b.map", "maps/b.csv") + "All files processed.\n",
              result.out);
#endif
    EXPECT_EQ(short_csv(), read_file(dir / "maps" / "a.csv"));
    EXPECT_EQ(short_csv("func_door,1,base/floor,Sky,0"), read_file(dir / "maps" / "b.csv"));
    EXPECT_EQ("a.map\nmaps\n", list_dir(dir.path()));
}

TEST(PatternRun, QuestionMarkAloneIsALiteralName)
{
    TempDir dir;
    write_file(dir / "ab.map", one_face_map);
    const auto result = facetab_in(dir.path(), {"a?.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: a?.map\n", result.out);
    EXPECT_EQ(0u, result.err.rfind("Error opening input file: ", 0)) << result.err;
    EXPECT_EQ("ab.map\n", list_dir(dir.path()));
#ifndef _WIN32
    write_file(dir / "a?.map", one_face_map);
    const auto literal = facetab_in(dir.path(), {"a?.map"});
    EXPECT_EQ(0, literal.status);
    EXPECT_EQ(converted("a?.map", "a?.csv"), literal.out);
    EXPECT_EQ("a?.csv\na?.map\nab.map\n", list_dir(dir.path()));
#endif
}

#ifndef _WIN32
TEST(PatternRun, OneUnreadableMatchFailsTheRunButNotTheOthers)
{
    TempDir dir;
    write_file(dir / "a.map", one_face_map);
    fs::create_symlink("nowhere.map", dir / "b.map");  // dangling
    write_file(dir / "c.map", one_face_map);
    const auto result = facetab_in(dir.path(), {"*.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(converted("a.map", "a.csv") + "Processing: b.map\n" +
                  converted("c.map", "c.csv") + "All files processed.\n",
              result.out);
    EXPECT_EQ("Error opening input file: No such file or directory\n", result.err);
    EXPECT_EQ(short_csv(), read_file(dir / "c.csv"));
    EXPECT_EQ("a.csv\na.map\nb.map\nc.csv\nc.map\n", list_dir(dir.path()));
}

TEST(PatternRun, LinksToDirectoriesArePassedOver)
{
    TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink("real", dir / "link.map");
    write_file(dir / "a.map", one_face_map);
    const auto result = facetab_in(dir.path(), {"*.map"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted("a.map", "a.csv") + "All files processed.\n", result.out);
}
#endif

// Wildcard rules are the platform's: case-insensitive on Windows, where
// "*.*" also matches names without a dot; byte-exact fnmatch on POSIX.
TEST(PatternRun, WildcardRulesOfThePlatform)
{
    TempDir dir;
    write_file(dir / "upper.MAP", one_face_map);
    write_file(dir / "README", one_face_map);
    const auto upper = facetab_in(dir.path(), {"*.map"});
    const auto every = facetab_in(dir.path(), {"*.*"});
#ifdef _WIN32
    EXPECT_EQ(converted("upper.MAP", "upper.MAP.csv") + "All files processed.\n",
              upper.out);
    EXPECT_NE(std::string::npos, every.out.find(converted("README", "README.csv")));
#else
    EXPECT_EQ(1, upper.status);
    EXPECT_EQ("No files matching pattern found.\n", upper.out);
    EXPECT_EQ(converted("upper.MAP", "upper.MAP.csv") + "All files processed.\n",
              every.out);
#endif
}

}  // namespace
