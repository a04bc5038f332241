// Maps of any name and at any depth: names outside ASCII (Cyrillic, CJK,
// emoji, which Windows holds in UTF-16 and no one ANSI code page holds
// together) and paths longer than Windows' usual 260 characters, in single
// and pattern runs. Standard output and the error stream are files here,
// so the console lines are compared as the UTF-8 bytes they must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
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

const std::string map =
    "// brush 7\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) sky1 0 0 0 1 1 1 4 0\n";

std::string csv()
{
    return lines(
        {"classname,brush,texture,surf,content", "worldspawn,7,sky1,Sky,Solid"});
}

// A path the test's own file calls reach at any length: on Windows,
// absolute and prefixed with \\?\ (the library's calls stop at 260
// characters without it); elsewhere as it is.
fs::path reachable(const fs::path& path)
{
#ifdef _WIN32
    return fs::path(L"\\\\?\\" + fs::absolute(path).make_preferred().wstring());
#else
    return path;
#endif
}

// list_dir for a directory past the 260 characters, which the MinGW-w64
// runtime's directory listing does not reach (it lists the current
// directory instead): the system's search, on the prefixed path.
std::string list_deep_dir(const fs::path& dir)
{
#ifdef _WIN32
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search =
        ::FindFirstFileW((reachable(dir).wstring() + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return "(cannot list)";
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(fs::path(name).u8string());
        }
    } while (::FindNextFileW(search, &entry) != 0);
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) {
        listing += name + "\n";
    }
    return listing;
#else
    return list_dir(dir);
#endif
}

struct NamedCase {
    std::string label;   // for the test's name
    std::string folder;  // UTF-8, "" for the test directory itself
    std::string map;     // the map's name in it
    std::string csv;     // the CSV's name beside it
};

// Cyrillic with a Latin-1 letter, CJK, and emoji outside the Basic
// Multilingual Plane (a surrogate pair in UTF-16), as files and folders.
const NamedCase named_cases[] = {
    {"CyrillicAndLatin1", "", "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0_\xC3\xBC.map",
     "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0_\xC3\xBC.csv"},
    {"Cjk", "", "\xE6\x97\xA5\xE6\x9C\xAC.map", "\xE6\x97\xA5\xE6\x9C\xAC.csv"},
    {"Emoji", "", "\xF0\x9F\x97\xBA.map", "\xF0\x9F\x97\xBA.csv"},
    {"InCyrillicFolder", "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", "base1.map",
     "base1.csv"},
    {"InCjkFolder", "\xE5\x9C\xB0\xE5\x9B\xB3", "\xE6\x97\xA5\xE6\x9C\xAC.map",
     "\xE6\x97\xA5\xE6\x9C\xAC.csv"},
    {"InEmojiFolderWithBlanks", "\xF0\x9F\x93\x81 \xD1\x91",
     "\xF0\x9F\x98\x80 x.map", "\xF0\x9F\x98\x80 x.csv"},
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.label; }

// A test directory with the case's folder in it, if it has one, and its
// map there.
class AnyName : public ::testing::TestWithParam<NamedCase> {
protected:
    void SetUp() override
    {
        const NamedCase& c = GetParam();
        if (!c.folder.empty()) {
            fs::create_directory(dir / c.folder);
        }
        write_file(dir / (prefix + c.map), map);
    }

    TempDir dir;
    // The folder as the run's names start with it: "" or "folder/".
    const std::string prefix = GetParam().folder.empty() ? ""
                                                         : GetParam().folder + "/";
};

TEST_P(AnyName, ASingleRunConvertsTheMapBesideItAndPrintsItsName)
{
    const NamedCase& c = GetParam();
    const auto result = facetab_in(dir, {prefix + c.map});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted(prefix + c.map, prefix + c.csv), result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(csv(), read_file(dir / (prefix + c.csv)));
    EXPECT_EQ(c.csv + "\n" + c.map + "\n",
              list_dir(c.folder.empty() ? dir.path() : dir / c.folder));
}

TEST_P(AnyName, APatternRunConvertsTheMapBesideItAndPrintsItsName)
{
    const NamedCase& c = GetParam();
    write_file(dir / (prefix + "plain.map"), map);
    const std::string pattern = prefix + "*.map";
    const auto result = facetab_in(dir, {pattern});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(sorted_reports(converted(prefix + c.map, prefix + c.csv) +
                             converted(prefix + "plain.map", prefix + "plain.csv") +
                             "All files processed.\n"),
              sorted_reports(result.out));
    EXPECT_EQ("", result.err);
    EXPECT_EQ(csv(), read_file(dir / (prefix + c.csv)));
    EXPECT_EQ(csv(), read_file(dir / (prefix + "plain.csv")));
}

INSTANTIATE_TEST_SUITE_P(NamesAndFolders, AnyName, ::testing::ValuesIn(named_cases),
                         [](const auto& test) { return test.param.label; });

TEST(AnyNameEndToEnd, APatternOfSuchCharactersMatchesByThem)
{
    TempDir dir;
    const std::string cyrillic = "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0";  // карта
    write_file(dir / (cyrillic + "1.map"), map);
    write_file(dir / (cyrillic + "2.map"), map);
    write_file(dir / "other.map", map);
    const auto result = facetab_in(dir, {cyrillic + "*.map", "hex"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(sorted_reports(converted(cyrillic + "1.map", cyrillic + "1.csv") +
                             converted(cyrillic + "2.map", cyrillic + "2.csv") +
                             "All files processed.\n"),
              sorted_reports(result.out));
    EXPECT_EQ("", result.err);
    EXPECT_EQ("other.map\n" + cyrillic + "1.csv\n" + cyrillic + "1.map\n" +
                  cyrillic + "2.csv\n" + cyrillic + "2.map\n",
              list_dir(dir.path()));
}

TEST(AnyNameEndToEnd, ErrorsAndWarningsNameTheFilesAsGiven)
{
    TempDir dir;
    const std::string missing =
        "\xE6\x97\xA5\xE6\x9C\xAC_\xD0\xBD\xD0\xB5\xD1\x82.map";
    const auto absent = facetab_in(dir, {missing});
    EXPECT_EQ(1, absent.status);
    EXPECT_EQ("Processing: " + missing + "\n", absent.out);
    EXPECT_EQ("Error opening input file: No such file or directory\n", absent.err);

    // A further word that names no file is ignored, with a warning that
    // names it; one that names a file is a map of the run, named as given.
    const std::string word = "\xF0\x9F\x98\x80\xD0\xB6";
    write_file(dir / "a.map", map);
    const auto not_a_file = facetab_in(dir, {"a.map", word});
    EXPECT_EQ(0, not_a_file.status);
    EXPECT_EQ("Warning: ignoring \"" + word +
                  "\": not an option word (full, hex, all, line, entity, check)\n",
              not_a_file.err);
    write_file(dir / word, map);
    const auto a_file = facetab_in(dir, {"a.map", word});
    EXPECT_EQ(0, a_file.status);
    EXPECT_EQ(converted("a.map", "a.csv") + converted(word, word + ".csv") +
                  "All files processed.\n",
              a_file.out);
    EXPECT_EQ("", a_file.err);
    EXPECT_EQ(csv(), read_file(dir / (word + ".csv")));
}

// A map in a folder more than 300 characters deep, named relative to the
// run's directory: the relative path alone passes the limit, so does the
// CSV's temporary name beside it.
TEST(AnyDepth, AMapInAFolderDeeperThan300CharactersConverts)
{
    TempDir dir;
    std::string folder;
    for (const char part : {'a', 'b', 'c', 'd', 'e', 'f'}) {
        folder += std::string(50, part) + "/";
    }
    folder += "deep";
    ASSERT_GT(folder.size(), 300u);
    fs::create_directories(reachable(dir / folder));
    write_file(reachable(dir / (folder + "/deep.map")), map);

    const auto single = facetab_in(dir, {folder + "/deep.map"});
    EXPECT_EQ(0, single.status);
    EXPECT_EQ(converted(folder + "/deep.map", folder + "/deep.csv"), single.out);
    EXPECT_EQ("", single.err);
    EXPECT_EQ(csv(), read_file(reachable(dir / (folder + "/deep.csv"))));
    // Converting again replaces the CSV, through the same long names.
    const auto again = facetab_in(dir, {folder + "/deep.map", "hex"});
    EXPECT_EQ(0, again.status);
    EXPECT_EQ(lines({"classname,brush,texture,surf_hex,content_hex",
                     "worldspawn,7,sky1,0x4,0x1"}),
              read_file(reachable(dir / (folder + "/deep.csv"))));

    write_file(reachable(dir / (folder + "/second.map")), map);
    const auto pattern = facetab_in(dir, {folder + "/*.map"});
    EXPECT_EQ(0, pattern.status);
    EXPECT_EQ(sorted_reports(converted(folder + "/deep.map", folder + "/deep.csv") +
                             converted(folder + "/second.map", folder + "/second.csv") +
                             "All files processed.\n"),
              sorted_reports(pattern.out));
    EXPECT_EQ("", pattern.err);
    EXPECT_EQ(csv(), read_file(reachable(dir / (folder + "/second.csv"))));
    EXPECT_EQ("deep.csv\ndeep.map\nsecond.csv\nsecond.map\n",
              list_deep_dir(dir / folder));

    // An absolute path that deep, as a drop from Explorer gives it.
    const std::string absolute =
        (dir.path() / fs::u8path(folder)).u8string() + "/deep.map";
    const auto whole = facetab_in(dir, {absolute, "full"});
    EXPECT_EQ(0, whole.status);
    EXPECT_EQ("", whole.err);
    EXPECT_EQ(lines({"classname,brush,texture,h_shift,v_shift,rotate,h_stretch,v_stretch,"
                     "surf,content,value",
                     "worldspawn,7,sky1,0,0,0,1.000000,1.000000,Sky,Solid,0"}),
              read_file(reachable(dir / (folder + "/deep.csv"))));

    // The test directory's removal would not reach that deep on Windows:
    // what the test made goes here, one entry at a time.
    for (const char* name : {"deep.map", "deep.csv", "second.map", "second.csv"}) {
        EXPECT_TRUE(fs::remove(reachable(dir / (folder + "/" + name))));
    }
    for (std::string part = folder;;) {
        EXPECT_TRUE(fs::remove(reachable(dir / part))) << part;
        const auto slash = part.rfind('/');
        if (slash == std::string::npos) {
            break;
        }
        part.resize(slash);
    }
    EXPECT_EQ("", list_dir(dir.path()));
}

}  // namespace
