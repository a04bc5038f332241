// What the tool says about itself, and about words it ignores.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

// Runs the tool through facetab_in and compares its exit status, standard output and error stream
// with exact expected text. The string below is the whole help page, compared byte for byte, so a
// change to the tool's wording, wrapping or examples has to be made here too. The _WIN32 branches
// hold the text that differs by platform, mostly pattern quoting, and an edit to one branch
// usually needs its twin edited. The tests that follow cover --help as the only argument, as a
// file name and among other words, then words that are ignored with a warning. Each run works in a
// TempDir, whose listing shows which files it wrote.
const std::string help =
    "facetab 1.0: converts Quake II family brush map files (.map) into CSV tables,\n"
    "one row per brush face: entity class, brush number, texture and flags.\n"
    "\n"
    "Usage: facetab [--output FILE] [--textures DIR]... [--report PAGE] [--]\n"
    "               <filename or pattern> [more maps] [full] [hex] [all] [line]\n"
    "               [entity] [check]\n"
    "       facetab --help | -h | --version\n"
    "\n"
    "  --output, -o, --textures and --report may come before or after the file\n"
    "  name; the first other word is the file name. After --, the next word is\n"
    "  the file name, even one starting with '-'.\n"
    "\n"
    "Option words (exact, lower-case, after the file name, in any order):\n"
    "  full  also write the texture shift, rotation, stretch and face value\n"
    "  hex   write the surface and content flags as hex numbers, not names\n"
    "  all   convert every face: brushes without a marker comment, faces\n"
    "        without the three trailing integers, Valve 220 faces and brush\n"
    "        primitives (brushDef); a face without its integers takes its\n"
    "        flags from its texture, and its flag cells stay empty when the\n"
    "        texture is not found (see Texture sources)\n"
    "  line  a line column first: the number of the face's line in its map\n"
    "  entity  an entity column before classname: the 0-based number of the\n"
    "          face's entity in its map, worldspawn 0\n"
    "  check   write no CSV: read every face as all does and print what is\n"
    "          wrong with them (see Checks)\n"
    "\n"
    "Files and patterns:\n"
    "  level.map is written to level.csv beside it; other names get .csv\n"
    "  appended. A file name holding '*' is a pattern: every file it matches\n"
#ifdef _WIN32
    // The command prompt passes a pattern on as it is: no POSIX quoting.
    "  is converted, as in facetab \"maps\\*.map\". Each further word that\n"
    "  names an existing file is a map too, converted after the file name's,\n"
    "  in order.\n"
#else
    "  is converted. Quote it in POSIX shells, facetab '*.map', or the shell\n"
    "  expands it first. Each further word that names an existing file is a\n"
    "  map too, converted after the file name's, in order.\n"
#endif
    "\n"
    "One table (--output FILE, -o FILE or --output=FILE, once):\n"
    "  every map of the run goes into the one table FILE, and no CSV beside\n"
    "  the maps. Its header and rows start with a map column (then line, entity):\n"
    "  the map's name as its Processing: line shows it. The maps come in the order\n"
    "  they are announced. FILE - is standard output; the messages then go to\n"
    "  the error stream.\n"
#ifdef _WIN32
    "    facetab \"maps\\*.map\" all -o mod.csv\n"
    "    facetab \"maps\\*.map\" -o - | findstr e1u1/clip\n"
#else
    "    facetab '*.map' all -o mod.csv\n"
    "    facetab '*.map' -o - | grep e1u1/clip\n"
#endif
    "\n"
    "Texture sources (with all):\n"
    "  a face without its three trailing integers takes content, surface and\n"
    "  value from its texture's metadata (.wal_json over .wal; an image alone\n"
    "  gives 0), found as the game finds it: a map in GAME/maps looks in GAME,\n"
    "  then in the base game beside it (baseq2, or Kingpin's main), each in\n"
    "  pak9.pak down to pak0.pak and then textures/, the first holding the\n"
    "  texture winning. --textures DIR or --textures=DIR, any number of times\n"
    "  anywhere, implies all: the game directories named (not their textures\n"
    "  folders) are the sources instead, in order, and nothing else. Each DIR\n"
    "  must be a directory.\n"
#ifdef _WIN32
    "    facetab \"maps\\*.map\" --textures C:\\q2\\mymod --textures C:\\q2\\baseq2\n"
#else
    "    facetab 'maps/*.map' --textures ~/q2/mymod --textures ~/q2/baseq2\n"
#endif
    "\n"
    "Checks (the word check):\n"
    "  each finding is one line, MAP:LINE: RULE: MESSAGE (entity E CLASSNAME,\n"
    "  brush B), as compilers print theirs, then a summary line and the list of\n"
    "  textures not found. The rules: missing-texture (no source holds it),\n"
    "  flags-differ (a face's written flags are not its texture's stored\n"
    "  defaults), mixed-contents (a brush's faces differ in contents),\n"
    "  trans33-and-trans66 (both on one face), light-some-faces (a texture with\n"
    "  Light on some of its faces and not others), unread-line (a line inside a\n"
    "  brush that starts with '(' and is no face). With --output FILE the\n"
    "  findings go into one CSV table instead, the summary staying on standard\n"
    "  output (on the error stream with -o -):\n"
    "    map,line,entity,brush,classname,texture,rule,faces,message\n"
#ifdef _WIN32
    "    facetab \"maps\\*.map\" check\n"
#else
    "    facetab 'maps/*.map' check\n"
#endif
    "\n"
    "Report (--report PAGE or --report=PAGE, once, with any run; implies all):\n"
    "  one self-contained HTML page of the run: its texture sources, each map's\n"
    "  entities, brushes, faces and textures, the entity classes, a card for\n"
    "  every texture used with its picture (a .wal through pics/colormap.pcx, or\n"
    "  its .png, .tga or .jpg), where it was found and its defaults, and the\n"
    "  findings of check (200 per map and rule at most). It loads nothing and\n"
    "  opens offline; scripts read its data- attributes.\n"
#ifdef _WIN32
    "    facetab \"maps\\*.map\" check --report mod.html\n"
#else
    "    facetab 'maps/*.map' check --report mod.html\n"
#endif
    "\n"
    "Layouts (the header line of each CSV):\n"
    "  (none)    classname,brush,texture,surf,content\n"
    "  full      classname,brush,texture,h_shift,v_shift,rotate,h_stretch,v_stretch,surf,"
    "content,value\n"
    "  hex       classname,brush,texture,surf_hex,content_hex\n"
    "  full hex  classname,brush,texture,h_shift,v_shift,rotate,h_stretch,v_stretch,surf_hex,"
    "content_hex,value\n"
    "\n"
    "Exit status:\n"
    "  0  every file was converted\n"
    "  1  wrong arguments (the usage text is printed, then what was wrong), a\n"
    "     --textures folder not found, a file was not converted, a pattern\n"
    "     matched nothing, or the table could not be written\n"
    "  2  with check: there are findings, and every map was read (0: none)\n";

// The smallest map that converts without all: its brush has a marker comment and its one face ends
// in the three integers. After the texture t, 0 0 0 1 1 are shift, rotation and stretch, and the
// last 0 0 0 are content, surface and value. Dropping either the marker or those integers would
// make the tool pass the face over and print a message, which would break the exact error stream
// expected below.
const std::string map =
    "// brush 1\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0\n}\n";

TEST(Help, HelpAndVersionAsTheOnlyArgument)
{
    // Both spellings of help must give the same page. The version number stands here and in the
    // first line of the help text, so the two change together.
    const std::pair<std::string, std::string> cases[] = {
        {"--help", help},
        {"-h", help},
        {"--version", "facetab 1.0\n"},
    };
    for (const auto& [word, text] : cases) {
        // The three cases share the same assertions, so the trace is what tells which word failed.
        SCOPED_TRACE(word);
        // A fresh directory for each word, so a file left by one case cannot show up in the next
        // one's listing.
        TempDir dir;
        const auto result = facetab_in(dir, {word});
        EXPECT_EQ(0, result.status);
        EXPECT_EQ(text, result.out);
        EXPECT_EQ("", result.err);
        // An empty listing shows that the word was not taken as a file name, which could have left
        // a CSV such as --help.csv behind.
        EXPECT_EQ("", list_dir(dir.path()));
    }
}

TEST(Help, AMapOfSuchANameIsConvertedByItsPath)
{
    // The same file is converted twice, first as ./--help and then as --help followed by an option
    // word. Both runs write --help.csv, so the second replaces the first one's output.
    TempDir dir;
    // The name does not end in .map, so .csv is appended to the whole of it, where a.map would
    // become a.csv.
    write_file(dir / "--help", map);
    const auto result = facetab_in(dir, {"./--help"});
    EXPECT_EQ(0, result.status);
    // The messages repeat the name as typed, with ./ kept in both the input and the output name.
    EXPECT_EQ(
        "Processing: ./--help\nFile processing complete. Output saved to: ./--help.csv\n",
        result.out);
    EXPECT_EQ("--help\n--help.csv\n", list_dir(dir.path()));
    // With anything after it, --help is a file name like any other.
    const auto with_option = facetab_in(dir, {"--help", "hex"});
    EXPECT_EQ(0, with_option.status);
    EXPECT_EQ(
        "Processing: --help\nFile processing complete. Output saved to: --help.csv\n",
        with_option.out);
}

TEST(Help, EachIgnoredWordIsWarnedOf)
{
    TempDir dir;
    write_file(dir / "a.map", map);
    // A real folder is needed here: a word that names nothing gets the other warning, the one FULL
    // gets below.
    fs::create_directory(dir / "maps");
    const auto result = facetab_in(dir, {"a.map", "maps", "FULL"});
    // Ignored words leave the status at 0, since the one map was still converted.
    EXPECT_EQ(0, result.status);
    // Only a.map is announced, and there is no closing "All files processed." line as in a run of
    // several maps, so neither ignored word counted as a map.
    EXPECT_EQ("Processing: a.map\nFile processing complete. Output saved to: a.csv\n",
              result.out);
    // The warnings come in the order of the arguments. FULL is refused because option words match
    // in lower case only.
    EXPECT_EQ(
        "Warning: ignoring \"maps\": a folder, not a map\n"
        "Warning: ignoring \"FULL\": not an option word (full, hex, all, line, entity, check)\n",
        result.err);
    // The folder is still there and there is no maps.csv. The listing is sorted by name, so a.csv
    // comes before a.map.
    EXPECT_EQ("a.csv\na.map\nmaps\n", list_dir(dir.path()));
}

TEST(Help, WrongArgumentCountStillPrintsTheUsageText)
{
    TempDir dir;
    // With words after it, --help no longer asks for help and stands in the file name's place. No
    // file a exists, so the run is refused.
    const auto result = facetab_in(dir, {"--help", "a", "b", "c"});
    EXPECT_EQ(1, result.status);
    // Standard output holds the usage text alone, with no Processing line, so the run stops before
    // it announces a map.
    EXPECT_EQ(usage_text, result.out);
    // The reason goes to the error stream and names only the first bad word, a, not b or c.
    EXPECT_EQ(usage_error("Error: \"a\" is not an option word (full, hex, all, line, "
                          "entity, check), an option or an existing file"),
              result.err);
}

}  // namespace
