// The messages of one map on the error stream, end to end: each note and
// warning names its map as the map's Processing line does, a map that has
// faces but gives no row is warned about instead of noted, and a folder
// given as the map is answered with the pattern of its maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

std::string fixture(std::string_view name)
{
    return read_file(fs::path(FACETAB_FIXTURES) / name);
}

// Faces of a marked brush that leave out their integers: passed over
// without `all`.
const std::string three_passed_over =
    "{\n\"classname\" \"worldspawn\"\n// brush 0\n{\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/floor 0 0 0 1 1\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/wall 0 0 0 1 1\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/ceil 0 0 0 1 1\n}\n}\n";
const std::string one_patch =
    "{\n\"classname\" \"worldspawn\"\n// brush 0\n{\npatchDef2\n{\nbase/curve\n"
    "( 3 3 0 0 0 0 0 )\n}\n}\n}\n";
const std::string passed_over_and_patch =
    "{\n\"classname\" \"worldspawn\"\n// brush 0\n{\n"
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/floor 0 0 0 1 1\n}\n"
    "// brush 1\n{\npatchDef2\n{\nbase/curve\n( 3 3 0 0 0 0 0 )\n}\n}\n}\n";
// With `all`, a line in a brush that is no face: no row, but no face either.
const std::string unread_line = "{\n\"classname\" \"worldspawn\"\n{\n( junk\n}\n}\n";

std::string seven_passed_over_note(std::string_view map)
{
    return "Note: " + std::string(map) +
           ": 7 faces were not converted (Valve 220 form, no trailing integers, no "
           "brush marker, or brush primitive); add the word all to convert them.\n";
}

// What a folder given as the map prints on the error stream: the error of
// reading it (POSIX) or of opening it (Windows), then the hint with the
// pattern quoted for the platform's shell.
std::string folder_messages(std::string_view posix_pattern,
                            std::string_view windows_pattern)
{
#ifdef _WIN32
    static_cast<void>(posix_pattern);
    return "Error opening input file: Permission denied\n"
           "Hint: to convert every map in a folder, run facetab " +
           std::string(windows_pattern) + "\n";
#else
    static_cast<void>(windows_pattern);
    return "Error reading input file: Is a directory\n"
           "Hint: to convert every map in a folder, run facetab " +
           std::string(posix_pattern) + "\n";
#endif
}

struct MessageCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> maps;  // path, text
    std::vector<std::string> folders;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

TEST(MapMessages, NotesWarningsAndHints)
{
    const std::vector<MessageCase> cases = {
        {"a note names the map as typed",
         {{"maps/mixed.map", fixture("mixed_editors.map")}},
         {},
         {"maps/mixed.map"},
         0,
         converted("maps/mixed.map", "maps/mixed.csv"),
         seven_passed_over_note("maps/mixed.map")},
        {"faces and no row: a warning, not the note",
         {{"maps/base1.map", three_passed_over}},
         {},
         {"maps/base1.map"},
         0,
         converted("maps/base1.map", "maps/base1.csv"),
         "Warning: maps/base1.map: no face was converted: its 3 faces need the word "
         "all.\n"},
        {"the warning in the singular, the other notes kept",
         {{"p.map", passed_over_and_patch}},
         {},
         {"p.map"},
         0,
         converted("p.map", "p.csv"),
         "Warning: p.map: no face was converted: its 1 face needs the word all.\n"
         "Note: p.map: 1 patch is not converted (it has no faces).\n"},
        {"no row and no face: only the note",
         {{"p.map", one_patch}},
         {},
         {"p.map"},
         0,
         converted("p.map", "p.csv"),
         "Note: p.map: 1 patch is not converted (it has no faces).\n"},
        {"with all, no row and no face: only the note",
         {{"u.map", unread_line}},
         {},
         {"u.map", "all"},
         0,
         converted("u.map", "u.csv"),
         "Note: u.map: 1 line inside a brush could not be read as a face.\n"},
        {"into a table, each map's messages name it",
         {{"a.map", three_passed_over}, {"b.map", fixture("mixed_editors.map")}},
         {},
         {"a.map", "b.map", "-o", "t.csv"},
         0,
         converted("a.map", "t.csv") + converted("b.map", "t.csv") +
             "All files processed.\n",
         "Warning: a.map: no face was converted: its 3 faces need the word all.\n" +
             seven_passed_over_note("b.map")},
        {"a folder",
         {{"maps/a.map", three_passed_over}},
         {},
         {"maps"},
         1,
         "Processing: maps\n",
         folder_messages("'maps/*.map'", "\"maps\\*.map\"")},
        {"a folder with a separator after it",
         {{"maps/a.map", three_passed_over}},
         {},
         {"maps/"},
         1,
         "Processing: maps/\n",
         folder_messages("'maps/*.map'", "\"maps\\*.map\"")},
        {"a folder in a folder",
         {},
         {"baseq2/maps"},
         {"baseq2/maps"},
         1,
         "Processing: baseq2/maps\n",
         folder_messages("'baseq2/maps/*.map'", "\"baseq2/maps\\*.map\"")},
        {"a folder whose name holds a space",
         {},
         {"my maps"},
         {"my maps"},
         1,
         "Processing: my maps\n",
         folder_messages("'my maps/*.map'", "\"my maps\\*.map\"")},
        {"a folder into a table",
         {},
         {"maps"},
         {"maps", "-o", "t.csv"},
         1,
         "Processing: maps\n",
         folder_messages("'maps/*.map'", "\"maps\\*.map\"")},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + command_line(c.args));
        TempDir dir;
        for (const auto& [path, text] : c.maps) {
            fs::create_directories((dir / path).parent_path());
            write_file(dir / path, text);
        }
        for (const std::string& folder : c.folders) {
            fs::create_directories(dir / folder);
        }
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
    }
}

// A map whose faces all need `all` still gets its CSV of the header alone,
// and the warning leaves the status at 0; with `all` its faces are rows
// and nothing is said.
TEST(MapMessages, NoRowWarningKeepsTheCsvAndTheStatus)
{
    TempDir dir;
    fs::create_directory(dir / "maps");
    write_file(dir / "maps" / "base1.map", three_passed_over);
    const auto result = facetab_in(dir / "maps", {"base1.map"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(lines({"classname,brush,texture,surf,content"}),
              read_file(dir / "maps" / "base1.csv"));
    EXPECT_EQ(
        "Warning: base1.map: no face was converted: its 3 faces need the word all.\n",
        result.err);
    const auto with_all = facetab_in(dir / "maps", {"base1.map", "all"});
    EXPECT_EQ(0, with_all.status);
    const std::string csv = read_file(dir / "maps" / "base1.csv");
    EXPECT_EQ(4, std::count(csv.begin(), csv.end(), '\n')) << csv;
    EXPECT_EQ(std::string::npos, with_all.err.find("Warning"));
}

}  // namespace
