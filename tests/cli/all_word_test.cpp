// The `all` word end to end: every face of a map of mixed editors, and
// the notes that say what a conversion without it passed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

// The 7 fits mixed_editors.map alone: it gives 8 rows with `all` and 1 without.
std::string passed_over_note(std::string_view map)
{
    return "Note: " + std::string(map) +
           ": 7 faces were not converted (Valve 220 form, no trailing integers, no "
           "brush marker, or brush primitive); add the word all to convert them.\n";
}

TEST(AllWord, WithoutItTheNotesCountWhatWasPassedOver)
{
    TempDir dir;
    write_file(dir / "mixed.map", fixture("mixed_editors.map"));
    const auto result = facetab_in(dir, {"mixed.map"});
    // Passing faces over is not a failure: the status stays 0, and the note goes to the error
    // stream, apart from the completion message.
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted("mixed.map", "mixed.csv"), result.out);
    EXPECT_EQ(passed_over_note("mixed.map"), result.err);
    // The whole file is compared, so a second row would fail the test; without `full` the
    // alignment columns and the value are left out.
    EXPECT_EQ(lines({"classname,brush,texture,surf,content",
                     "worldspawn,0,base/floor,Sky,Solid"}),
              read_file(dir / "mixed.csv"));
}

// Without a texture folder, the faces that leave out their flags have
// them empty, and a note says why.
TEST(AllWord, ConvertsEveryFaceAndNotesTheFlagsItCannotKnow)
{
    TempDir dir;
    write_file(dir / "mixed.map", fixture("mixed_editors.map"));
    const auto result = facetab_in(dir, {"mixed.map", "all", "full"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted("mixed.map", "mixed.csv"), result.out);
    EXPECT_EQ(
        "Note: mixed.map: 3 faces take their flags from their textures, and no texture "
        "folder was found; name the game directory with --textures DIR.\n",
        result.err);
    // Eight rows: the one converted without `all` and the seven its note counted. The three that
    // end in empty flags and value (base/wall, the first base/trim and door/metal) are the 3 faces
    // of the note above. The base/curve rows have their five alignment columns empty instead, but
    // their flags are filled with 0, so they are not counted there.
    EXPECT_EQ(lines({"classname,brush,texture,h_shift,v_shift,rotate,h_stretch,v_stretch,surf,"
                     "content,value",
                     "worldspawn,0,base/floor,0,0,0,1.000000,1.000000,Sky,Solid,0",
                     "worldspawn,0,base/wall,8,-4,0,1.000000,1.000000,,,",
                     "worldspawn,0,base/ceil,16,-8,90,0.500000,0.500000,Trans33,0,0",
                     "worldspawn,1,base/trim,0,0,0,1.000000,1.000000,,,",
                     "worldspawn,1,base/trim,0,0,0,1.000000,1.000000,0,0,0",
                     "worldspawn,2,base/curve,,,,,,0,0,0",
                     "worldspawn,2,base/curve,,,,,,0,0,0",
                     "func_door,0,door/metal,0,0,0,1.000000,1.000000,,,"}),
              read_file(dir / "mixed.csv"));
}

TEST(AllWord, NoNoteWhenNothingWasPassedOver)
{
    // The empty list is the plain run. The error stream must stay empty in each, so `all` causes
    // no note by itself.
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"all"}, {"hex", "all", "full"}}) {
        std::vector<std::string> args{"two.map"};
        args.insert(args.end(), options.begin(), options.end());
        SCOPED_TRACE(command_line(args));
        TempDir dir;
        write_file(dir / "two.map", fixture("two_entities.map"));
        const auto result = facetab_in(dir, args);
        EXPECT_EQ(0, result.status);
        EXPECT_EQ(converted("two.map", "two.csv"), result.out);
        EXPECT_EQ("", result.err);
    }
}

TEST(AllWord, OneOfEachIsNotedInTheSingular)
{
    TempDir dir;
    // Three brushes: s has a marker and its trailing integers, so it is converted either way; t
    // has neither, and shares its brush with a line that is no face; the last is a patch.
    write_file(dir / "one.map",
               "{\n// brush 0\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) s 0 0 0 1 1 0 0 0\n}\n"
               "{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n( junk\n}\n{\n"
               "patchDef2\n{\nbase/patch\n( 3 3 0 0 0 0 0 )\n}\n}\n}\n");
    const auto result = facetab_in(dir, {"one.map"});
    EXPECT_EQ(0, result.status);
    // The `( junk` line goes unmentioned here; only the run with `all` below reports it.
    EXPECT_EQ(
        "Note: one.map: 1 face was not converted (Valve 220 form, no trailing integers, "
        "no brush marker, or brush primitive); add the word all to convert it.\n"
        "Note: one.map: 1 patch is not converted (it has no faces).\n",
        result.err);
    const auto with_all = facetab_in(dir, {"one.map", "all"});
    EXPECT_EQ(0, with_all.status);
    // Now t is converted, so the note on passed-over faces gives way to one on its missing flags,
    // while the patch is still left out.
    EXPECT_EQ(
        "Note: one.map: 1 face takes its flags from its texture, and no texture folder "
        "was found; name the game directory with --textures DIR.\n"
        "Note: one.map: 1 patch is not converted (it has no faces).\n"
        "Note: one.map: 1 line inside a brush could not be read as a face.\n",
        with_all.err);
}

TEST(AllWord, ManyOfEachAreNotedInThePlural)
{
    TempDir dir;
    // Each copy holds two brushes, a face with a junk line and a patch, with no marker; two copies
    // make every count 2.
    const std::string brush =
        "{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1\n( junk\n}\n{\n"
        "patchDef3\n{\n( 3 3 0 0 0 0 0 )\n}\n}\n";
    write_file(dir / "many.map", "{\n" + brush + brush + "}\n");
    const auto with_all = facetab_in(dir, {"many.map", "all", "hex"});
    EXPECT_EQ(0, with_all.status);
    // Patches take a brush number though they give no row, so the faces are in brushes 0 and 2.
    // The entity names no class and is written as worldspawn, and flags that cannot be known stay
    // empty in hex too, not 0x0.
    EXPECT_EQ(lines({"classname,brush,texture,surf_hex,content_hex",
                     "worldspawn,0,t,,", "worldspawn,2,t,,"}),
              read_file(dir / "many.csv"));
    EXPECT_EQ(
        "Note: many.map: 2 faces take their flags from their textures, and no texture "
        "folder was found; name the game directory with --textures DIR.\n"
        "Note: many.map: 2 patches are not converted (they have no faces).\n"
        "Note: many.map: 2 lines inside brushes could not be read as faces.\n",
        with_all.err);
}

TEST(AllWord, MoreThanThreeArgumentsWhenAllAreOptionWords)
{
    TempDir dir;
    write_file(dir / "a.map", fixture("two_entities.map"));
    const auto result = facetab_in(dir, {"a.map", "full", "hex", "all"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(converted("a.map", "a.csv"), result.out);
    EXPECT_EQ(lines({"classname,brush,texture,h_shift,v_shift,rotate,h_stretch,v_stretch,"
                     "surf_hex,content_hex,value",
                     "worldspawn,0,base/floor,0,0,0,1.000000,1.000000,0x0,0x0,0",
                     "func_wall,3,sky1,-7,16,90,0.500000,2.000000,0x4,0x1,10"}),
              read_file(dir / "a.csv"));
    // One argument that is no option word gets the whole command refused, with status 1. rfind
    // from position 0 gives 0 only when the output starts with the banner.
    const auto refused = facetab_in(dir, {"a.map", "full", "hex", "all", "more"});
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ(0u, refused.out.rfind("Facetab v1.0 by TOLVO\n", 0)) << refused.out;
}

// In a pattern run each file's notes follow its own completion message,
// on standard output and the error stream read as one, each naming its
// map: the singular notes as well as the plural ones, and the warning of a
// map that gave no row.
TEST(AllWord, PatternRunNotesFollowTheirFile)
{
    const std::string no_integers_face =
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/floor 0 0 0 1 1\n";
    // Its only face lacks the trailing integers, so without `all` the map gives no row and gets
    // the warning in place of the note.
    const std::string one_passed_over =
        "{\n\"classname\" \"worldspawn\"\n// brush 0\n{\n" + no_integers_face +
        "}\n}\n";
    // The second face is converted, so the first is a matter for a note, not the warning; the
    // patch adds another note.
    const std::string one_of_each =
        "{\n\"classname\" \"worldspawn\"\n// brush 0\n{\n" + no_integers_face +
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/wall 0 0 0 1 1 0 0 0\n"
        "}\n// brush 1\n{\npatchDef2\n{\nbase/curve\n( 3 3 0 0 0 0 0 )\n}\n}\n}\n";
    const auto no_row_warning = [](std::string_view map) {
        return "Warning: " + std::string(map) +
               ": no face was converted: its 1 face needs the word all.\n";
    };
    const std::string d_notes =
        "Note: d.map: 1 face was not converted (Valve 220 form, no trailing integers, no "
        "brush marker, or brush primitive); add the word all to convert it.\n"
        "Note: d.map: 1 patch is not converted (it has no faces).\n";
    TempDir dir;
    // a.map and e.map hold the same text, so the warning is checked both at the start of the run
    // and at its end; b.map has nothing to report.
    write_file(dir / "a.map", one_passed_over);
    write_file(dir / "b.map", fixture("two_entities.map"));
    write_file(dir / "c.map", fixture("mixed_editors.map"));
    write_file(dir / "d.map", one_of_each);
    write_file(dir / "e.map", one_passed_over);
    ProcessLimits one_stream;
    // Both streams come back in result.out, which shows how messages and notes interleave; two
    // separate captures would lose that order.
    one_stream.one_stream = true;
    const auto result = facetab_in(dir, {"*.map"}, one_stream);
    // Maps that gave no row do not make the run fail.
    EXPECT_EQ(0, result.status);
    const std::string expected =
        converted("a.map", "a.csv") + no_row_warning("a.map") +
        converted("b.map", "b.csv") + converted("c.map", "c.csv") +
        passed_over_note("c.map") + converted("d.map", "d.csv") + d_notes +
        converted("e.map", "e.csv") + no_row_warning("e.map") +
        "All files processed.\n";
    EXPECT_EQ(expected, result.out);
}

}  // namespace
