// Several maps on one command line, end to end: every word after the
// first that names an existing file is a map too, converted after the
// first argument's maps as a pattern run converts its matches; a command
// line of more than three arguments needs every word to be known. The
// output options and --textures may come before the file name too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

// The face sits on the third line of the file, after the marker and the opening brace, and that is
// the 3 in the line column of the table test below. The map has no classname line, and its rows
// there read worldspawn. The texture name alone tells one map's row from another's.
std::string one_face_map(std::string_view texture)
{
    // Of the last three numbers the first is the content and the second the surface flags: 0 and 4
    // come out as 0 in the content column and Sky in the surf column.
    return "// brush 1\n{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + std::string(texture) +
           " 0 0 0 1 1 0 4 0\n}\n";
}

// What converting `map` into `csv` prints.
const std::string done = "All files processed.\n";

// The rule turns on the number of arguments. With a.map, b.map and none.map there are three, so
// the unknown word costs a warning and the run goes on with status 0; one more map makes four, and
// the same word is a usage error with status 1. A folder is passed over with a warning even among
// four, while an option that lacks its value is an error even among three.
TEST(SeveralMaps, TheArgumentRule)
{
    // Both streams are compared as whole texts, so a message too many fails a case as surely as
    // one missing. In the cases below, out ends with the closing "All files processed." line when
    // a pattern or more than one map is given; a single map's run ends without it.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;    // empty with status 1: a map's error alone
        std::string files;  // the directory afterwards, beside the maps and sub/
    };
    // Maps named before the wrong word leave no CSV either: the whole command line has to be
    // checked before the first map is converted.
    const std::string usage_files = "";  // nothing written
    const Case cases[] = {
        {"several files",
         {"a.map", "b.map", "c.map", "d.map"},
         0,
         converted("a.map", "a.csv") + converted("b.map", "b.csv") +
             converted("c.map", "c.csv") + converted("d.map", "d.csv") + done,
         "",
         "a.csv\nb.csv\nc.csv\nd.csv\n"},
        {"files mixed with option words",
         {"c.map", "hex", "a.map", "full", "b.map"},
         0,
         converted("c.map", "c.csv") + converted("a.map", "a.csv") +
             converted("b.map", "b.csv") + done,
         "",
         "a.csv\nb.csv\nc.csv\n"},
        {"a missing file among more than three",
         {"a.map", "b.map", "none.map", "c.map"},
         1,
         std::string(usage_text),
         usage_error("Error: \"none.map\" is not an option word (full, hex, all, line, "
                     "entity, check), an option or an existing file"),
         usage_files},
        {"a missing file among three",
         {"a.map", "b.map", "none.map"},
         0,
         converted("a.map", "a.csv") + converted("b.map", "b.csv") + done,
         "Warning: ignoring \"none.map\": not an option word (full, hex, all, line, entity, check)\n",
         "a.csv\nb.csv\n"},
        {"a directory among more than three",
         {"a.map", "b.map", "sub", "c.map"},
         0,
         converted("a.map", "a.csv") + converted("b.map", "b.csv") +
             converted("c.map", "c.csv") + done,
         "Warning: ignoring \"sub\": a folder, not a map\n",
         "a.csv\nb.csv\nc.csv\n"},
        {"a directory and a word that is nothing",
         {"a.map", "b.map", "sub", "junk"},
         1,
         std::string(usage_text),
         usage_error("Error: \"junk\" is not an option word (full, hex, all, line, "
                     "entity, check), an option or an existing file"),
         usage_files},
        {"two tables",
         {"a.map", "b.map", "-o", "t.csv", "--output=u.csv"},
         1,
         std::string(usage_text),
         usage_error("Error: --output is given twice"),
         usage_files},
        {"-o without a value",
         {"a.map", "b.map", "-o"},
         1,
         std::string(usage_text),
         usage_error("Error: -o needs a file name"),
         usage_files},
        {"the first map missing",
         {"none.map", "a.map"},
         1,
         "Processing: none.map\n" + converted("a.map", "a.csv") + done,
         "",
         "a.csv\n"},
        {"a pattern, then files",
         {"b*", "d.map", "a.map"},
         0,
         converted("b.map", "b.csv") + converted("d.map", "d.csv") +
             converted("a.map", "a.csv") + done,
         "",
         "a.csv\nb.csv\nd.csv\n"},
        {"the options before the file name",
         {"-o", "t.csv", "--textures", "sub", "b*", "all", "a.map"},
         0,
         converted("b.map", "t.csv") + converted("a.map", "t.csv") + done,
         "",
         "t.csv\n"},
        {"the options on both sides of the file name",
         {"--output=t.csv", "c.map", "line", "--textures=sub", "all"},
         0,
         converted("c.map", "t.csv"),
         "",
         "t.csv\n"},
        {"a file name starting with '-' after \"--\"",
         {"-o", "t.csv", "--", "-x.map", "a.map"},
         0,
         converted("-x.map", "t.csv") + converted("a.map", "t.csv") + done,
         "",
         "t.csv\n"},
        {"\"--\" ends the options",
         {"-x.map", "--", "-o"},
         0,
         converted("-x.map", "-x.csv"),
         "Warning: ignoring \"-o\": not an option word (full, hex, all, line, entity, check)\n",
         "-x.csv\n"},
        {"a misspelt option word among more than three",
         {"a.map", "all", "fulll", "hex"},
         1,
         std::string(usage_text),
         usage_error("Error: \"fulll\" is not an option word (full, hex, all, line, "
                     "entity, check), an option or an existing file"),
         usage_files},
        {"a misspelt option among more than three",
         {"a.map", "all", "--texture", "sub"},
         1,
         std::string(usage_text),
         usage_error("Error: \"--texture\" is not an option word (full, hex, all, "
                     "line, entity, check), an option or an existing file"),
         usage_files},
        {"--textures without a folder",
         {"a.map", "all", "--textures"},
         1,
         std::string(usage_text),
         usage_error("Error: --textures needs a folder name"),
         usage_files},
        {"options without a file name",
         {"-o", "t.csv", "--"},
         1,
         std::string(usage_text),
         usage_error("Error: no file name or pattern is given"),
         usage_files},
        {"into one table",
         {"b.map", "a.map", "line", "d.map", "-o", "t.csv"},
         0,
         converted("b.map", "t.csv") + converted("a.map", "t.csv") +
             converted("d.map", "t.csv") + done,
         "",
         "t.csv\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + command_line(c.args));
        // A new directory for each case, because the listing at the end takes in every name there:
        // a CSV left by the case before would count as an extra file.
        TempDir dir;
        // All five maps exist in every case, so a map that is not named must stay unconverted.
        // Only b.map begins with b, which makes it the one match of the pattern "b*". The map "-x"
        // looks like an option, for the cases with "--".
        for (const char* name : {"a", "b", "c", "d", "-x"}) {
            write_file(dir / (std::string(name) + ".map"), one_face_map(name));
        }
        // sub is a game directory too, holding the maps' textures.
        fs::create_directories(dir / "sub" / "textures");
        // One file for each texture the maps name. They are empty, and the cases with --textures
        // still expect status 0 and nothing on the error stream.
        for (const char* texture : {"a", "b", "c", "d", "-x"}) {
            write_file(dir / "sub" / "textures" / (std::string(texture) + ".png"), "");
        }
        const auto result = facetab_in(dir, c.args, {});
        EXPECT_EQ(c.status, result.status);
        // The position found is 0 only if the error stream begins with this text; a warning
        // printed ahead of it would move it, and a missing message gives npos. The system's own
        // wording after the colon is left open.
        if (c.status == 1 && c.err.empty()) {
            // The missing first map: its error, and nothing else.
            EXPECT_EQ(0u, result.err.find("Error opening input file: ")) << result.err;
        } else {
            EXPECT_EQ(c.err, result.err);
        }
        EXPECT_EQ(c.out, result.out);
        std::string listing = list_dir(dir.path());
        // Takes out what the test itself put there, so that just the run's files remain: for "two
        // tables" nothing, for "a pattern, then files" a.csv, b.csv and d.csv. Each name has to be
        // present, since erase throws std::out_of_range when find returns npos; a run that removed
        // a map would therefore fail here.
        for (const char* map :
             {"-x.map\n", "a.map\n", "b.map\n", "c.map\n", "d.map\n", "sub\n"}) {
            listing.erase(listing.find(map), std::string(map).size());
        }
        EXPECT_EQ(c.files, listing);
    }
}

// Maps named on the command line into one table: their rows follow the
// first argument's, in command-line order.
TEST(SeveralMaps, TableRowsInCommandLineOrder)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"}) {
        write_file(dir / (std::string(name) + ".map"), one_face_map(name));
    }
    // The maps are named c, a, b, so a run that sorted them would give other rows. The option word
    // between them must neither end the list of maps nor count as one.
    const auto result =
        facetab_in(dir, {"c.map", "a.map", "line", "b.map", "-o", "-"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(
        "map,line,classname,brush,texture,surf,content\n"
        "c.map,3,worldspawn,1,c,Sky,0\na.map,3,worldspawn,1,a,Sky,0\n"
        "b.map,3,worldspawn,1,b,Sky,0\n",
        result.out);
    // With "-o -" standard output carries the table alone, so the announcements and the closing
    // line are expected on the error stream, in the same order as the rows.
    EXPECT_EQ(converted("c.map", "standard output") +
                  converted("a.map", "standard output") +
                  converted("b.map", "standard output") + done,
              result.err);
}

}  // namespace
