#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "cli_harness.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

const std::string one_face_map =
    "// brush 1\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 0 4 0\n";

std::string short_csv(std::string_view texture_row = "worldspawn,1,base/floor,Sky,0")
{
    return "classname,brush,texture,surf,content" + std::string(newline) +
           std::string(texture_row) + std::string(newline);
}

// stdout of a pattern run with the report of each file in byte order of
// the file names. On POSIX the run itself converts in that order and the
// tests hold it to it; on Windows the order is the file system's (NTFS
// sorts ignoring case, FAT keeps creation order), so only the set of
// reports is compared there.
std::string in_name_order(const std::string& out)
{
#ifdef _WIN32
    return sorted_reports(out);
#else
    return out;
#endif
}

TEST(PatternRunEndToEnd, ConvertsEveryMatchingFileInNameOrder)
{
    TempDir dir;
    for (const char* name : {"b.map", "a.map", "c.txt", "B.map"}) {
        write_file(dir / name, one_face_map);
    }
    const auto result = facetab_in(dir.path(), {"*.map", "hex"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.err);
#ifdef _WIN32
    // File names ignore case: writing "B.map" rewrote "b.map".
    EXPECT_EQ(converted("a.map", "a.csv") + converted("b.map", "b.csv") +
                  "All files processed.\n",
              in_name_order(result.out));
#else
    EXPECT_EQ(converted("B.map", "B.csv") + converted("a.map", "a.csv") +
                  converted("b.map", "b.csv") + "All files processed.\n",
              result.out);
#endif
    EXPECT_EQ("classname,brush,texture,surf_hex,content_hex" + std::string(newline) +
                  "worldspawn,1,base/floor,0x4,0x0" + std::string(newline),
              read_file(dir / "a.csv"));
#ifdef _WIN32
    EXPECT_EQ("a.csv\na.map\nb.csv\nb.map\nc.txt\n", list_dir(dir.path()));
#else
    EXPECT_EQ("B.csv\nB.map\na.csv\na.map\nb.csv\nb.map\nc.txt\n",
              list_dir(dir.path()));
#endif
}

TEST(PatternRunEndToEnd, LoneStarConvertsAnyFileButNotItsOwnCsvs)
{
    TempDir dir;
    write_file(dir / "a.map", one_face_map);
    write_file(dir / "notes.txt", one_face_map);
    fs::create_directory(dir / "sub");
    const auto result = facetab_in(dir.path(), {"*"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted("a.map", "a.csv") + converted("notes.txt", "notes.txt.csv") +
                  "All files processed.\n",
              in_name_order(result.out));
    EXPECT_EQ(short_csv(), read_file(dir / "notes.txt.csv"));
    EXPECT_EQ("a.csv\na.map\nnotes.txt\nnotes.txt.csv\nsub\n", list_dir(dir.path()));
}

TEST(PatternRunEndToEnd, OnlyDirectoriesMatchingConvertsNothing)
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

TEST(PatternRunEndToEnd, NoMatchIsAnErrorAndTouchesNothing)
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

TEST(PatternRunEndToEnd, NamesStartingWithADotMatch)
{
    TempDir dir;
    write_file(dir / ".hidden.map", one_face_map);
    const auto result = facetab_in(dir.path(), {"*.map"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted(".hidden.map", ".hidden.csv") + "All files processed.\n",
              result.out);
    EXPECT_EQ(short_csv(), read_file(dir / ".hidden.csv"));
}

TEST(PatternRunEndToEnd, DirectoryPartIsKeptForEachMatch)
{
    // Windows takes '\\' as a directory separator too.
    const std::pair<const char*, const char*> cases[] = {
        {"maps/*.map", "maps/"},
#ifdef _WIN32
        {"maps\\*.map", "maps\\"},
#endif
    };
    for (const auto& [pattern, prefix] : cases) {
        SCOPED_TRACE(pattern);
        TempDir dir;
        fs::create_directory(dir / "maps");
        write_file(dir / "maps" / "a.map", one_face_map);
        write_file(dir / "maps" / "b.map",
                   "\"classname\" \"func_door\"\n" + one_face_map);
        write_file(dir / "a.map", "not this one\n");
        const auto result = facetab_in(dir.path(), {pattern});
        const std::string maps(prefix);
        EXPECT_EQ(0, result.status) << pattern;
        EXPECT_EQ(converted(maps + "a.map", maps + "a.csv") +
                      converted(maps + "b.map", maps + "b.csv") +
                      "All files processed.\n",
                  in_name_order(result.out));
        EXPECT_EQ(short_csv(), read_file(dir / "maps" / "a.csv"));
        EXPECT_EQ(short_csv("func_door,1,base/floor,Sky,0"),
                  read_file(dir / "maps" / "b.csv"));
        EXPECT_EQ("a.map\nmaps\n", list_dir(dir.path()));
    }
}

TEST(PatternRunEndToEnd, QuestionMarkAloneIsALiteralName)
{
    TempDir dir;
    write_file(dir / "ab.map", one_face_map);
    const auto result = facetab_in(dir.path(), {"a?.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: a?.map\n", result.out);
#ifdef _WIN32
    // '?' cannot be part of a Windows file name.
    EXPECT_EQ("Error opening input file: Invalid argument\n", result.err);
#else
    EXPECT_EQ("Error opening input file: No such file or directory\n", result.err);
#endif
    EXPECT_EQ("ab.map\n", list_dir(dir.path()));
#ifndef _WIN32
    write_file(dir / "a?.map", one_face_map);
    const auto literal = facetab_in(dir.path(), {"a?.map"});
    EXPECT_EQ(0, literal.status);
    EXPECT_EQ(converted("a?.map", "a?.csv"), literal.out);
    EXPECT_EQ("a?.csv\na?.map\nab.map\n", list_dir(dir.path()));
#endif
}

// A match that cannot be opened: a dangling link on POSIX; on Windows, a
// file another program holds open without sharing it.
TEST(PatternRunEndToEnd, OneUnreadableMatchFailsTheRunButNotTheOthers)
{
    TempDir dir;
    write_file(dir / "a.map", one_face_map);
#ifdef _WIN32
    write_file(dir / "b.map", one_face_map);
    const HANDLE held = ::CreateFileW((dir / "b.map").wstring().c_str(),
                                      GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
#else
    fs::create_symlink("nowhere.map", dir / "b.map");  // dangling
#endif
    write_file(dir / "c.map", one_face_map);
    const auto result = facetab_in(dir.path(), {"*.map"});
#ifdef _WIN32
    ::CloseHandle(held);
#endif
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(converted("a.map", "a.csv") + "Processing: b.map\n" +
                  converted("c.map", "c.csv") + "All files processed.\n",
              in_name_order(result.out));
#ifdef _WIN32
    EXPECT_EQ("Error opening input file: Permission denied\n", result.err);
#else
    EXPECT_EQ("Error opening input file: No such file or directory\n", result.err);
#endif
    EXPECT_EQ(short_csv(), read_file(dir / "c.csv"));
    EXPECT_EQ("a.csv\na.map\nb.map\nc.csv\nc.map\n", list_dir(dir.path()));
}

// Links to directories need privileges to create on Windows, where the
// search reports them with the directory bit like any directory.
#ifndef _WIN32
TEST(PatternRunEndToEnd, LinksToDirectoriesArePassedOver)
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
TEST(PatternRunEndToEnd, WildcardRulesOfThePlatform)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> matches;  // converted, in name order
    };
    const Case cases[] = {
#ifdef _WIN32
        {"*.map", {"upper.MAP"}},       {"*.*", {"README", "upper.MAP"}},
        {"readme*", {"README"}},
#else
        {"*.map", {}},
        {"*.*", {"upper.MAP"}},
        {"readme*", {}},
#endif
        {"*", {"README", "upper.MAP"}}, {"*.MAP", {"upper.MAP"}},
        {"u?per.*", {"upper.MAP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        TempDir dir;
        write_file(dir / "upper.MAP", one_face_map);
        write_file(dir / "README", one_face_map);
        const auto result = facetab_in(dir.path(), {c.pattern});
        std::string expected = "No files matching pattern found.\n";
        if (!c.matches.empty()) {
            expected.clear();
            for (const auto& name : c.matches) {
                expected += converted(name, name + ".csv");
            }
            expected += "All files processed.\n";
        }
        EXPECT_EQ(c.matches.empty() ? 1 : 0, result.status) << c.pattern;
        EXPECT_EQ(expected, in_name_order(result.out)) << c.pattern;
        EXPECT_EQ("", result.err) << c.pattern;
    }
}

#ifdef __linux__
// A map of marked brushes of two faces each, of at least `bytes` bytes.
std::string brushes_map(std::size_t bytes)
{
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 1 4 0\n";
    std::string map = "\"classname\" \"func_wall\"\n";
    for (int brush = 0; map.size() < bytes; ++brush) {
        map += "// brush " + std::to_string(brush) + "\n{\n" + face + face + "}\n";
    }
    return map;
}

// Every file of the directory, by name, with its bytes.
std::map<std::string, std::string> files_of(const TempDir& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

// Files of one run that meet: two maps that write one CSV, and a map whose
// CSV is matched too. The run gives what converting the matches one after
// another gives, on one processor as on many: the later map's CSV stays,
// and a CSV the run writes is converted as written. The first map of each
// is large enough to be split, so that side by side the others would be
// done long before it.
TEST(PatternRunEndToEnd, MatchesWhoseFilesMeetGiveWhatOneAfterAnotherGives)
{
    const std::string large = brushes_map(20u << 20);
    struct Case {
        const char* pattern;
        std::vector<std::pair<const char*, std::string>> files;
        const char* csv;       // a CSV to check in the run one after another
        std::string expected;  // and what it holds there
    };
    const Case cases[] = {
        {"a*", {{"a", large}, {"a.map", one_face_map}}, "a.csv", short_csv()},
        {"Q*",
         {{"Q", large}, {"Q.csv", one_face_map}},
         "Q.csv.csv",
         "classname,brush,texture,surf,content\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string reference_out;
        std::map<std::string, std::string> reference_files;
        for (const int cpus : {1, 4, 16}) {
            SCOPED_TRACE(std::to_string(cpus) + " processors");
            TempDir dir;
            for (const auto& [name, text] : c.files) {
                write_file(dir / name, text);
            }
            const ProcessLimits limits = on_processors(cpus);
            const auto result = facetab_in(dir, {c.pattern}, limits);
            EXPECT_EQ(0, result.status);
            const auto files = files_of(dir);
            if (cpus == 1) {
                reference_out = result.out;
                reference_files = files;
                EXPECT_EQ(c.expected, read_file(dir / c.csv));
            } else {
                EXPECT_EQ(reference_out, result.out);
                EXPECT_TRUE(reference_files == files);
                EXPECT_EQ(c.expected, read_file(dir / c.csv));
            }
        }
    }
}

// Several files converted at once give what one after another gives: the
// same CSV files and the same console bytes in the same order, errors and
// notes included.
TEST(PatternRunEndToEnd, SideBySideGivesWhatOneAfterAnotherGives)
{
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 1 4 0\n";
    const auto fill = [&](const TempDir& dir) {
        write_mixed_mod(dir, face);
        fs::create_directory(dir / "m200.map");  // passed over
        fs::create_directory(dir /
                             "m201.csv");  // the CSV of m201.map cannot be written
        write_file(dir / "m201.map", face);
    };
    std::string reference_out;
    std::map<std::string, std::string> reference_csvs;
    for (const int cpus : {1, 4, 16}) {
        SCOPED_TRACE(std::to_string(cpus) + " processors");
        TempDir dir;
        fill(dir);
        const ProcessLimits limits = on_processors(cpus);
        const auto result = facetab_in(dir, {"*.map", "hex"}, limits);
        EXPECT_EQ(1, result.status);
        std::map<std::string, std::string> csvs;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().extension() == ".csv" && entry.is_regular_file()) {
                csvs[entry.path().filename().string()] = read_file(entry.path());
            }
        }
        if (cpus == 1) {
            reference_out = result.out;
            reference_csvs = csvs;
            EXPECT_NE(std::string::npos, reference_out.find("Note: "));
            EXPECT_NE(std::string::npos,
                      reference_out.find("Error opening output file"));
            EXPECT_EQ(40u, csvs.size());
        } else {
            EXPECT_EQ(reference_out, result.out);
            EXPECT_TRUE(reference_csvs == csvs);
        }
    }
}
#endif

}  // namespace
