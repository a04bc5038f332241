// The word check end to end: one small map per rule, with faces that must
// and must not give a finding, in a mod whose textures are a pak of .wal
// headers, a loose .wal_json and an image alone; the summary and the list
// of textures not found; the findings table with -o and -o -; and the
// exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "game_dir_bytes.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

// Builds a small mod and its maps as plain text in a scratch directory, runs the tool there as a
// separate process, and compares exit status, both output streams and the files left behind with
// exact strings. Faces are joined into brushes and brushes into entities by plain concatenation,
// so the line numbers in the expected findings follow from counting the lines put in. The expected
// totals come from one shared builder, fed with the counts of a case. The mod must be written
// before a run, since the findings depend on which textures can be looked up. Changing a texture's
// flags, or adding a line to a map, shifts expectations in several tests.
void put(const fs::path& path, const std::string& bytes)
{
    // Parent directories come first, so that callers can name deep paths such as mod/textures/e1u1
    // in any order.
    fs::create_directories(path.parent_path());
    write_file(path, bytes);
}

// The mod: e1u1/clip (NoDraw; Player Clip and Monster Clip), e1u1/floor
// (Solid) and e1u1/light1 (Light; Solid; value 300) as .wal headers in
// pak0.pak; e1u1/glass (Window, Trans33) as a loose .wal_json; e1u1/sky as
// an image alone.
void write_mod(const TempDir& dir)
{
    // wal_bytes takes the surface flags first and the contents second, the reverse of the integers
    // on a face line. So 0x80 with 0x30000 here matches a face that ends in "196608 128 0":
    // 0x30000 is 196608 and 0x80 is 128.
    put(dir / "mod" / "pak0.pak",
        pak_bytes({{"textures/e1u1/clip.wal", wal_bytes(0x80, 0x30000, 0)},
                   {"textures/e1u1/floor.wal", wal_bytes(0, 1, 0)},
                   {"textures/e1u1/light1.wal", wal_bytes(1, 1, 300)}}));
    // The contents are given by name and the flags as a number: 16 is Trans33. A face ending in "2
    // 16 0" therefore agrees with this texture and gives no flags-differ.
    put(dir / "mod" / "textures" / "e1u1" / "glass.wal_json",
        R"({"contents": "WINDOW", "flags": 16})");
    // The bytes are not PNG data. The cases expect the name to count as found while its flags stay
    // unknown, so a face may write any integers on e1u1/sky without a flags-differ.
    put(dir / "mod" / "textures" / "e1u1" / "sky.png", "an image alone");
}

// A face of `texture`, with `integers` after the stretches ("" for none).
std::string face(const std::string& texture, const std::string& integers)
{
    // The integers are contents, surface flags and value, in that order. With none, the separating
    // space is left out too, and the line ends after the two scales.
    return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + texture + " 0 0 0 1 1" +
           (integers.empty() ? "" : " " + integers) + "\n";
}

// A marked brush of the faces.
std::string brush(int number, const std::vector<std::string>& faces)
{
    // The number lives only in the marker comment, and findings report it as written: brush(3,
    // ...) as the first brush of its entity is still brush 3.
    std::string text = "// brush " + std::to_string(number) + "\n{\n";
    // Each string must bring its own newline. They are added unchecked, which lets the unread-line
    // case slip in broken lines such as "(junk\n" beside real faces.
    for (const std::string& line : faces) {
        text += line;
    }
    return text + "}\n";
}

// An entity of `classname` holding `body`; worldspawn's lines start at 1,
// its first brush's first face is line 5.
std::string entity(const std::string& classname, const std::string& body)
{
    return "{\n\"classname\" \"" + classname + "\"\n" + body + "}\n";
}

// The first six counts follow the order in which the summary prints the rules; they are all ints,
// so a swapped pair compiles and only shows as a failed comparison. A run without findings must
// pass maps_with as 0, because the default says one map has some.
std::string summary(int missing, int differ, int mixed, int trans, int light,
                    int unread, int maps_with = 1, int maps = 1)
{
    // The total is derived, so it cannot disagree with the counts per rule.
    const int total = missing + differ + mixed + trans + light + unread;
    // Only a total of 1 takes the singular; 0 gives "0 findings". The word "maps" stays plural
    // even in "1 of 1 maps".
    return std::to_string(total) + (total == 1 ? " finding" : " findings") + " in " +
           std::to_string(maps_with) + " of " + std::to_string(maps) +
           " maps: missing-texture " + std::to_string(missing) + ", flags-differ " +
           std::to_string(differ) + ", mixed-contents " + std::to_string(mixed) +
           ", trans33-and-trans66 " + std::to_string(trans) + ", light-some-faces " +
           std::to_string(light) + ", unread-line " + std::to_string(unread) + "\n";
}

// One string serves as the file's place, the command-line argument and the prefix of each finding,
// so the tool must echo the path as it was given, with forward slashes.
const std::string map_path = "mod/maps/m.map";

// The whole output is compared, so a case also fails on a finding from another rule. That is why
// some cases list findings of rules they are not named after.
TEST(CheckWord, EachRuleFindsWhatItMustAndNothingElse)
{
    struct Case {
        const char* name;
        std::string map;
        std::string out;  // the findings and the summary
    };
    const std::string at = map_path + ":";
    // Contents used here are 1 Solid, 2 Window, 8 Lava, 65536 Player Clip and 131072 Monster Clip;
    // flags are 1 Light, 16 Trans33, 32 Trans66 and 128 NoDraw. So contents 3 on e1u1/floor adds
    // Window to its Solid, and flags 49 hold Light and both Trans flags. A face without integers
    // takes its texture's: in the second case the fourth clip face counts as differing from a
    // first face of 0, giving 2 of 4.
    const Case cases[] = {
        {"missing-texture: once per map and name, faces counted; a face "
         "writing its integers uses its texture too; an image alone is found",
         entity("worldspawn",
                brush(0, {face("e1u1/gone", "1 0 0"), face("e1u1/floor", "1 0 0"),
                          face("e1u1/gone", ""), face("e1u1/sky", "1 0 0")}) +
                    brush(1, {face("e1u1/gone", "1 0 0"), face("E1U1/Gone", "1 0 0")})),
         at +
             "5: missing-texture: e1u1/gone was not found in any texture source; 3 "
             "faces use it (entity 0 worldspawn, brush 0)\n" +
             at +
             "13: missing-texture: E1U1/Gone was not found in any texture source; 1 "
             "face uses it (entity 0 worldspawn, brush 1)\n" +
             summary(2, 0, 0, 0, 0, 0) +
             "Textures not found (2): e1u1/gone, E1U1/Gone\n"},
        {"flags-differ: once per brush and texture; lacked and added names; "
         "value, left-out integers and an image alone never differ",
         entity(
             "worldspawn",
             brush(0, {face("e1u1/clip", "0 0 0"), face("e1u1/clip", "196608 128 0"),
                       face("e1u1/clip", "0 0 0"), face("e1u1/clip", "")}) +
                 brush(1, {face("e1u1/light1", "1 1 5"), face("e1u1/floor", "3 0 0"),
                           face("e1u1/glass", "2 16 0"), face("e1u1/sky", "8 4 0"),
                           face("e1u1/light1", "1 1 900")}) +
                 brush(2, {face("e1u1/clip", "65536 0 0")})),
         at +
             "5: flags-differ: 2 faces of e1u1/clip lack NoDraw, Player Clip and "
             "Monster Clip, which the texture has (entity 0 worldspawn, brush 0)\n" +
             at +
             "6: mixed-contents: mixed face contents: 0, Player Clip&Monster Clip; 2 "
             "of 4 faces differ from the brush's first face (entity 0 worldspawn, "
             "brush 0)\n" +
             at +
             "13: flags-differ: 1 face of e1u1/floor adds Window, which the texture "
             "lacks (entity 0 worldspawn, brush 1)\n" +
             at +
             "13: mixed-contents: mixed face contents: Solid, Solid&Window, Window, "
             "Lava; 3 of 5 faces differ from the brush's first face (entity 0 "
             "worldspawn, brush 1)\n" +
             at +
             "20: flags-differ: 1 face of e1u1/clip lacks NoDraw and Monster Clip, "
             "which the texture has (entity 0 worldspawn, brush 2)\n" +
             summary(0, 3, 2, 0, 0, 0)},
        {"mixed-contents: once per brush, at the first face that differs from "
         "the first; faces of unknown flags take no part",
         entity("worldspawn",
                brush(0, {face("e1u1/floor", "1 0 0"), face("e1u1/gone", ""),
                          face("e1u1/floor", "1 0 0")}) +
                    brush(1,
                          {face("e1u1/floor", "1 0 0"), face("e1u1/glass", "2 16 0"),
                           face("e1u1/floor", "1 0 0"), face("e1u1/floor", "0 0 0")})) +
             entity("func_wall",
                    brush(0, {face("e1u1/glass", ""), face("e1u1/floor", "")})),
         at +
             "6: missing-texture: e1u1/gone was not found in any texture source; 1 "
             "face uses it (entity 0 worldspawn, brush 0)\n" +
             at +
             "12: mixed-contents: mixed face contents: Solid, Window, 0; 2 of 4 "
             "faces differ from the brush's first face (entity 0 worldspawn, brush "
             "1)\n" +
             at +
             "14: flags-differ: 1 face of e1u1/floor lacks Solid, which the texture "
             "has (entity 0 worldspawn, brush 1)\n" +
             at +
             "22: mixed-contents: mixed face contents: Window, Solid; 1 of 2 faces "
             "differ from the brush's first face (entity 1 func_wall, brush 0)\n" +
             summary(1, 1, 2, 0, 0, 0) + "Textures not found (1): e1u1/gone\n"},
        {"trans33-and-trans66: once per brush and texture, Trans33 alone never",
         entity("worldspawn",
                brush(0, {face("e1u1/sky", "0 48 0"), face("e1u1/sky", "0 16 0"),
                          face("e1u1/sky", "0 48 0")}) +
                    brush(1, {face("e1u1/sky", "0 32 0"), face("e1u1/sky", "0 49 0")})),
         at +
             "5: trans33-and-trans66: 2 faces of e1u1/sky have both Trans33 and "
             "Trans66 (entity 0 worldspawn, brush 0)\n" +
             at +
             "12: light-some-faces: Light on 1 of 5 faces of e1u1/sky (entity 0 "
             "worldspawn, brush 1)\n" +
             at +
             "12: trans33-and-trans66: 1 face of e1u1/sky has both Trans33 and "
             "Trans66 (entity 0 worldspawn, brush 1)\n" +
             summary(0, 0, 0, 2, 1, 0)},
        {"light-some-faces: once per texture in the map, at the first face "
         "that differs from the first; Light from the texture counts",
         entity("worldspawn",
                brush(0, {face("e1u1/light1", ""), face("e1u1/light1", "1 1 300")}) +
                    brush(1, {face("e1u1/light1", "1 0 0"), face("e1u1/light1", "1 1 0"),
                              face("e1u1/floor", "1 0 0")})) +
             entity("light", ""),
         at +
             "10: flags-differ: 1 face of e1u1/light1 lacks Light, which the texture "
             "has (entity 0 worldspawn, brush 1)\n" +
             at +
             "10: light-some-faces: Light on 3 of 4 faces of e1u1/light1 (entity 0 "
             "worldspawn, brush 1)\n" +
             summary(0, 1, 0, 0, 1, 0)},
        {"unread-line: each line starting with '(' at brush depth that gives no "
         "row, not at entity depth nor in a patch",
         entity("worldspawn",
                brush(0, {face("e1u1/floor", "1 0 0"), "( 1 2 3\n", "(junk\n"}) +
                    "( at entity depth\n" + "{\npatchDef2\n{\n( 1 2 3 )\n}\n}\n"),
         at +
             "6: unread-line: a line inside a brush starts with '(' but could not be "
             "read as a face (entity 0 worldspawn, brush 0)\n" +
             at +
             "7: unread-line: a line inside a brush starts with '(' but could not be "
             "read as a face (entity 0 worldspawn, brush 0)\n" +
             summary(0, 0, 0, 0, 0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case keeps the listing of the maps directory below free of
        // another case's files.
        TempDir dir;
        write_mod(dir);
        put(dir.path() / fs::u8path(map_path), c.map);
        const ProcessResult result = facetab_in(dir, {map_path, "check"});
        // The status is fixed at 2, so a case added to the table needs at least one finding; a
        // clean map belongs in the exit status test.
        EXPECT_EQ(2, result.status);
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ("", result.err);
        // Nothing is written beside the map.
        EXPECT_EQ("m.map\n", list_dir(dir / "mod" / "maps"));
    }
}

// The findings as a table instead: in a file, the summary on standard
// output; on standard output, the summary on the error stream. Fields
// with commas are quoted.
TEST(CheckWord, FindingsGoIntoOneTableWithOutput)
{
    TempDir dir;
    write_mod(dir);
    put(dir / "mod" / "maps" / "a.map",
        entity("worldspawn", brush(0, {face("e1u1/clip", "0 0 0")})));
    // The map without a finding adds no row to the table but is counted in the summary, hence "2
    // of 3 maps".
    put(dir / "mod" / "maps" / "b.map",
        entity("worldspawn", brush(0, {face("e1u1/floor", "1 0 0")})));
    // The first entity is not a worldspawn and its brush is number 3, so the classname and brush
    // columns cannot pass by showing defaults.
    put(dir / "mod" / "maps" / "c.map",
        entity("func_door", brush(3, {face("e1u1/nothere", "1 0 0")})));
    // The message column drops the "(entity 0 worldspawn, brush 0)" ending of the plain findings,
    // since those values have columns of their own. Only the first message contains commas, so
    // only it is quoted.
    const std::string table = lines(
        {"map,line,entity,brush,classname,texture,rule,faces,message",
         "mod/maps/a.map,5,0,0,worldspawn,e1u1/clip,flags-differ,1,\"1 face of "
         "e1u1/clip lacks NoDraw, Player Clip and Monster Clip, which the texture "
         "has\"",
         "mod/maps/c.map,5,0,3,func_door,e1u1/nothere,missing-texture,1,e1u1/nothere "
         "was not found in any texture source; 1 face uses it"});
    // Both runs share these totals: only the stream that carries them changes.
    const std::string totals =
        summary(1, 1, 0, 0, 0, 0, 2, 3) + "Textures not found (1): e1u1/nothere\n";

    const ProcessResult to_file =
        facetab_in(dir, {"mod/maps/*.map", "check", "-o", "findings.csv"});
    EXPECT_EQ(2, to_file.status);
    EXPECT_EQ(totals, to_file.out);
    EXPECT_EQ("", to_file.err);
    EXPECT_EQ(table, read_file(dir / "findings.csv"));
    EXPECT_EQ("a.map\nb.map\nc.map\n", list_dir(dir / "mod" / "maps"));

    // This run also covers the long spelling of the option and its place before the other words.
    const ProcessResult to_stdout =
        facetab_in(dir, {"--output=-", "mod/maps/*.map", "check"});
    EXPECT_EQ(2, to_stdout.status);
    // In its LF form, as the harness gives standard output everywhere.
    std::string table_lf = table;
    // Erasing the carriage return leaves the position on the newline, so the next search moves
    // forward and the loop ends. A table without "\r\n" passes through unchanged.
    for (std::size_t at = 0; (at = table_lf.find("\r\n", at)) != std::string::npos;) {
        table_lf.erase(at, 1);
    }
    EXPECT_EQ(table_lf, to_stdout.out);
    EXPECT_EQ(totals, to_stdout.err);

    // A table that is one of the maps is refused, the map untouched.
    const std::string a_map = read_file(dir / "mod" / "maps" / "a.map");
    const ProcessResult onto_map =
        facetab_in(dir, {"mod/maps/*.map", "check", "-o", "mod/maps/a.map"});
    // The refusal gives 1, not 2, though two of the maps would have findings.
    EXPECT_EQ(1, onto_map.status);
    EXPECT_EQ("Error: the table mod/maps/a.map is one of the maps\n", onto_map.err);
    EXPECT_EQ(a_map, read_file(dir / "mod" / "maps" / "a.map"));
}

// 0 without a finding, 2 with findings, 1 when a map is not read (its
// error naming it, the other maps checked all the same) or the command
// line is wrong. A map with no texture source is warned of once, and
// takes no finding that needs one.
TEST(CheckWord, ExitStatusTellsFindingsFromFailures)
{
    TempDir dir;
    write_mod(dir);
    // One face writes the integers of e1u1/floor and the other leaves them out and takes the same
    // ones from the texture, so neither flags-differ nor mixed-contents applies.
    put(dir / "mod" / "maps" / "clean.map",
        entity("worldspawn",
               brush(0, {face("e1u1/floor", "1 0 0"), face("e1u1/floor", "")})));
    put(dir / "mod" / "maps" / "bad.map",
        entity("worldspawn", brush(0, {face("e1u1/clip", "0 0 0")})));
    // This map lies outside the mod, where none of its textures can be looked up. With a source,
    // the clip face would give flags-differ; the flags 48 on the other face are wrong by
    // themselves, so that finding must remain.
    put(dir / "loose.map", entity("worldspawn", brush(0, {face("e1u1/clip", "0 0 0"),
                                                          face("x", "0 48 0")})));

    const ProcessResult clean = facetab_in(dir, {"mod/maps/clean.map", "check"});
    EXPECT_EQ(0, clean.status);
    EXPECT_EQ(summary(0, 0, 0, 0, 0, 0, 0, 1), clean.out);
    EXPECT_EQ("", clean.err);

    // A map that cannot be opened: named in its error, the others checked.
    const ProcessResult unread =
        facetab_in(dir, {"nothere.map", "check", "mod/maps/bad.map"});
    // The failure outranks the finding: the other map has one, yet the status is 1 rather than 2.
    EXPECT_EQ(1, unread.status);
    // The map that could not be opened still counts in "1 of 2 maps".
    EXPECT_EQ(
        "mod/maps/bad.map:5: flags-differ: 1 face of e1u1/clip lacks NoDraw, "
        "Player Clip and Monster Clip, which the texture has (entity 0 "
        "worldspawn, brush 0)\n" +
            summary(0, 1, 0, 0, 0, 0, 1, 2),
        unread.out);
    EXPECT_EQ("Error: nothere.map: could not be opened: No such file or directory\n",
              unread.err);

    const ProcessResult no_sources = facetab_in(dir, {"loose.map", "check"});
    // The warning leaves the status alone; the 2 comes from the one finding.
    EXPECT_EQ(2, no_sources.status);
    EXPECT_EQ(
        "loose.map:6: trans33-and-trans66: 1 face of x has both Trans33 and "
        "Trans66 (entity 0 worldspawn, brush 0)\n" +
            summary(0, 0, 0, 1, 0, 0),
        no_sources.out);
    EXPECT_EQ(
        "Warning: loose.map: no texture source; name the game directory with "
        "--textures DIR\n",
        no_sources.err);

    // The option comes last, so no word is left to be its file name, and the run must stop with a
    // usage error although the map itself is readable.
    const ProcessResult wrong = facetab_in(dir, {"loose.map", "check", "-o"});
    EXPECT_EQ(1, wrong.status);
    EXPECT_EQ(usage_error("Error: -o needs a file name"), wrong.err);
}

}  // namespace
