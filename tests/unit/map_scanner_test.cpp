/*
 * Runs hand-written maps, generated maps and maps holding NUL bytes through the scanner and
 * compares the CSV rows and face counts that come out. Small helpers build the face lines;
 * `rows_of` and `scan` convert a map in one piece and cut the header off, and tables pair a map
 * with the rows it must give. The tests of `all` convert a map without it and with it and check
 * both results. The NUL tests read one map whole, byte by byte and in chunks on threads, and
 * expect from each what the text before the NULs gives. Maps and rows stay in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "convert_text.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "csv_properties.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/run/chunk_pipeline.hpp"
#include "random_map.hpp"

namespace {

// The header for default options with "\n" line ends. `rows_of` checks for it and cuts off exactly
// its length, so it must change together with the default layout.
constexpr const char* header = "classname,brush,texture,surf,content\n";

// Converts with default options and a fixed "\n", so that expected rows can be written the same
// for every platform. Only the rows come back; the header is checked here once for all callers.
std::string rows_of(std::string_view map)
{
    std::string csv;
    facetab::convert_map_text(map, csv, {}, "\n");
    // `rfind` with position 0 can match at the very start only, so this tests a prefix. EXPECT is
    // used because ASSERT returns without a value and doesn't compile in a function that returns a
    // string.
    EXPECT_EQ(0u, csv.rfind(header, 0)) << "header missing";
    return csv.substr(std::string_view(header).size());
}

// Takes content before surface, the order of a face line, while the CSV puts surface first:
// `face("t", 1, 0)` ends in "0,Solid" and `face("t", 0, 4)` in "Sky,0". The third integer is 0
// throughout.
std::string face(std::string_view texture, int content = 0, int surface = 0)
{
    return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + std::string(texture) + " 0 0 0 1 1 " +
           std::to_string(content) + " " + std::to_string(surface) + " 0\n";
}

TEST(MapScanner, EntitiesAndMarkedBrushes)
{
    // Both entities number their brushes from 0, and the first one sets a second key besides the
    // classname, so a classname or number kept over from the first entity would show in the last
    // row.
    const std::string map =
        "// entity 0\n"
        "{\n"
        "\"classname\" \"worldspawn\"\n"
        "\"message\" \"test\"\n"
        "// brush 0\n"
        "{\n" +
        face("base/floor", 1, 0) + face("base/wall", 0, 4) +
        "}\n"
        "// brush 1\n"
        "{\n" +
        face("base/ceil") +
        "}\n"
        "}\n"
        "// entity 1\n"
        "{\n"
        "\"classname\" \"func_door\"\n"
        "// brush 0\n"
        "{\n" +
        face("door/metal", 0, 0x800000) +
        "}\n"
        "}\n";
    // A flag field of zero is written as "0", not left empty; empty fields mean that the face line
    // had no integers, which the tests of `all` below rely on.
    EXPECT_EQ(
        "worldspawn,0,base/floor,0,Solid\n"
        "worldspawn,0,base/wall,Sky,0\n"
        "worldspawn,1,base/ceil,0,0\n"
        "func_door,0,door/metal,Metal,0\n",
        rows_of(map));
}

struct ScanCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // characters that GoogleTest accepts there: letters and digits are enough.
    const char* name;
    std::string map;
    std::string rows;
};

// GoogleTest finds this overload by the type of its argument. Without it a case would be printed
// as the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

std::string case_name(const ::testing::TestParamInfo<ScanCase>& param)
{
    return param.param.name;
}

class MapScannerCases : public ::testing::TestWithParam<ScanCase> {};

// One conversion a case, default options: the whole text of the rows must match, so a row too many
// fails as well as a missing one.
TEST_P(MapScannerCases, GiveTheseRows)
{
    EXPECT_EQ(GetParam().rows, rows_of(GetParam().map));
}

// A classname or brush number holds until something replaces it, and many cases turn on that. In
// UnclosedClassnameEndsAtLineEnd the value ends with its line and the carriage return is dropped,
// so the third classname is empty, is ignored, and face c still gets "func_wall". In
// WrongCaseMarkerOpensButKeepsNumber "// BRUSH 7" opens a brush but leaves the number at 2. In
// MarkerNumberSaturates 99999999999 is too large for a 32-bit int and becomes 2147483647. Case
// names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Table, MapScannerCases,
    ::testing::Values(
        ScanCase{"NoMarkerNoRows", "{\n" + face("a") + "}\n", ""},
        ScanCase{"EmptyMap", "", ""},
        ScanCase{"MarkerWithoutNumberKeepsMinusOne",
                 "// brush\n{\n" + face("a") + "}\n", "worldspawn,-1,a,0,0\n"},
        ScanCase{"OtherMarkerForms",
                 "// Brush 4\n" + face("a") + "}\n{ //brush 5\n" + face("b") +
                     "}\n; Brush 6\n" + face("c") + "}\n  \t// brush 7\n" + face("d"),
                 "worldspawn,4,a,0,0\nworldspawn,5,b,0,0\nworldspawn,6,c,0,0\n"
                 "worldspawn,7,d,0,0\n"},
        ScanCase{"WrongCaseMarkerOpensButKeepsNumber",
                 "// brush 2\n}\n// BRUSH 7\n" + face("a") + "{ //Brush 3\n" +
                     face("b") + "; brush 3\n" + face("c"),
                 "worldspawn,2,a,0,0\nworldspawn,2,b,0,0\nworldspawn,2,c,0,0\n"},
        ScanCase{"NotMarkers",
                 "//brush 3\n" + face("a") + "{//brush 3\n" + face("b"), ""},
        ScanCase{"NumberWithoutBlankOrWithSign",
                 "// brush5\n" + face("a") + "// brush -8\n" + face("b"),
                 "worldspawn,5,a,0,0\nworldspawn,-8,b,0,0\n"},
        ScanCase{"MarkerNumberSaturates",
                 "// brush 99999999999\n" + face("a") + "// brush -99999999999\n" +
                     face("b"),
                 "worldspawn,2147483647,a,0,0\nworldspawn,-2147483648,b,0,0\n"},
        ScanCase{"ClassnameInsideBrushChangesFollowingRows",
                 "// brush 1\n" + face("a") + "\"classname\" \"light\"\n" + face("b"),
                 "worldspawn,1,a,0,0\nlight,1,b,0,0\n"},
        ScanCase{"EmptyClassnameIsIgnored",
                 "\"classname\" \"\"\n// brush 1\n" + face("a"),
                 "worldspawn,1,a,0,0\n"},
        ScanCase{"ClassnameValueMayHoldBlanksAndNoSpaceBeforeIt",
                 "\"classname\"\"info player\"\n// brush 1\n" + face("a"),
                 "info player,1,a,0,0\n"},
        ScanCase{"TextBeforeClassnameLeavesItUnchanged",
                 "{ \"classname\" \"func_door\"\n\"target\" \"t1\" \"classname\" "
                 "\"x\"\n// brush 1\n" +
                     face("a"),
                 "worldspawn,1,a,0,0\n"},
        ScanCase{"UnclosedClassnameEndsAtLineEnd",
                 "\"classname\" \"func_door\n// brush 1\n" + face("a") +
                     "\"classname\" \"func_wall\r\n" + face("b") +
                     "\"classname\" \"\r\n" + face("c"),
                 "func_door,1,a,0,0\nfunc_wall,1,b,0,0\nfunc_wall,1,c,0,0\n"},
        ScanCase{"CommentsAndBlankLinesInsideBrush",
                 "// brush 1\n{\n// note\n; note\n\n   \n" + face("a") + "}\n",
                 "worldspawn,1,a,0,0\n"},
        ScanCase{"ClosingBraceEndsBrush",
                 "// brush 1\n{\n" + face("a") + "  }\n" + face("b"),
                 "worldspawn,1,a,0,0\n"},
        ScanCase{"StrayBracesAndFacesOutsideBrushes",
                 "}\n}\n{\n{\n" + face("a") + "// brush 1\n{\n{\n" + face("b"),
                 "worldspawn,1,b,0,0\n"},
        ScanCase{"LastLineWithoutNewline",
                 "// brush 1\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a 0 0 0 1 1 0 0 0",
                 "worldspawn,1,a,0,0\n"},
        ScanCase{"LongLinesAreReadWhole",
                 "\"classname\" \"" + std::string(1500, 'c') + "\"\n// brush 1\n" +
                     face(std::string(1100, 't')),
                 std::string(1500, 'c') + ",1," + std::string(1100, 't') + ",0,0\n"},
        ScanCase{"CommaInClassnameIsQuoted",
                 "\"classname\" \"a,b\"\n// brush 1\n" + face("t"),
                 "\"a,b\",1,t,0,0\n"},
        ScanCase{"FaceLineHoldingTheClassnameKeyIsDropped",
                 "// brush 1\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a 0 0 0 1 1 0 0 0 "
                 "\"classname\" \"x\"\n" +
                     face("b"),
                 "worldspawn,1,b,0,0\n"},
        ScanCase{"QuoteOrCommaInTextureIsQuoted",
                 "// brush 1\n" + face("a\"b") + face("a,b"),
                 "worldspawn,1,\"a\"\"b\",0,0\nworldspawn,1,\"a,b\",0,0\n"},
        ScanCase{"RowsFollowClassnameAndBrushChanges",
                 "\"classname\" \"aaa\"\n// brush 1\n" + face("t") +
                     "\"classname\" \"bbb\"\n" + face("t") + "// brush 2\n" +
                     face("t") + "\"classname\" \"a\"\"\n" + face("t"),
                 "aaa,1,t,0,0\nbbb,1,t,0,0\nbbb,2,t,0,0\na,2,t,0,0\n"}),
    case_name);

TEST(MapScanner, CrLfLineEndsReadLikeLf)
{
    // The classname is left unclosed on purpose: its value runs to the end of the line, so a
    // carriage return that was not dropped would end up in the classname field.
    const std::string lf =
        "\"classname\" \"func_door\n// brush 3\n{\n" + face("a", 1, 2) + "}\n";
    std::string crlf;
    for (const char c : lf) {
        // `std::string(1, c)` gives both branches one type; a bare `c` beside the literal would
        // not compile.
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    EXPECT_EQ(rows_of(lf), rows_of(crlf));
    // Equal rows alone would also pass if both maps gave none, so the row itself is checked too.
    // Content 1 is "Solid" and surface 2 is "Slick".
    EXPECT_EQ("func_door,3,a,Slick,Solid\n", rows_of(crlf));
}

// The scanner must carry an unfinished line, the classname and the brush number from one `feed` to
// the next; the conversion in one piece is the measure.
TEST(MapScanner, BlockBoundariesDoNotMatter)
{
    // Mixes both kinds of line end, and its texture of 3000 characters is longer than the largest
    // block, so that one line has to be put together from at least three blocks of 1000.
    const std::string map = "\"classname\" \"func_door\"\r\n// brush 3\r\n{\r\n" +
                            face("a", 1, 2) + face(std::string(3000, 'x')) +
                            "}\r\n// brush 4\r\n" + face("b");
    constexpr facetab::ConvertOptions full_names{true, false};
    std::string whole;
    facetab::convert_map_text(map, whole, full_names, "\n");
    // Blocks of one byte part every carriage return from its line feed; the larger sizes cut at
    // other places in the lines.
    for (const std::size_t block : {1u, 2u, 7u, 64u, 1000u}) {
        std::string csv;
        // The scanner writes rows only. The header has to be put in first, because `whole` has
        // one.
        facetab::append_header(csv, full_names, "\n");
        facetab::MapScanner scanner(full_names, {}, "\n");
        for (std::size_t at = 0; at < map.size(); at += block) {
            // `substr` shortens the last block by itself when fewer than `block` bytes are left.
            scanner.feed(std::string_view(map).substr(at, block), csv);
        }
        // Belongs after the last block and before the comparison: the scanner can't know from
        // `feed` alone that no more text follows.
        scanner.finish(csv);
        EXPECT_EQ(whole, csv) << "block size " << block;
    }
}

// The map's own lines end in "\n" here, yet header and row end in "\r\n": the output's line end
// comes from the argument, not from the input. Flags of zero read "0x0" in the hex layout.
TEST(MapScanner, NewlineOfThePlatformIsUsed)
{
    std::string csv;
    facetab::convert_map_text("// brush 1\n" + face("a"), csv, {false, true}, "\r\n");
    EXPECT_EQ(
        "classname,brush,texture,surf_hex,content_hex\r\nworldspawn,1,a,0x0,0x0\r\n",
        csv);
}

// The test asks only whether a line opens a brush, not which number it gives: "// BRUSH" is a
// marker here although the table above shows that its number is not taken.
TEST(MapScanner, IsBrushMarker)
{
    for (const char* text : {"// brush", "// Brush 1", "// BRUSH", "{ //brush 2",
                             "{ //BRUSH", "; Brush 3", ";  brush", "\t // brush"}) {
        // The one text in this list that is no marker: after a semicolon exactly one blank may
        // stand before the word. Comparing as `string_view` compares the characters, where two
        // `const char*` would compare addresses.
        if (std::string_view(text) == ";  brush") {
            EXPECT_FALSE(facetab::is_brush_marker(text)) << text;
        } else {
            EXPECT_TRUE(facetab::is_brush_marker(text)) << text;
        }
    }
    // Near misses: the blank before the word or after the brace is absent, the word is cut short,
    // or nothing introduces it.
    for (const char* text : {"//brush", "{//brush", "// bru", "", "brush", ";Brush"}) {
        EXPECT_FALSE(facetab::is_brush_marker(text)) << text;
    }
}

}  // namespace

namespace {

// The rows of `map` (header left out) and the counts of faces without one.
struct Scanned {
    std::string rows;
    facetab::FaceCounts faces;
};

// Like `rows_of`, but for any layout and with the counts. The header itself is not checked here,
// only its length is used.
Scanned scan(std::string_view map, facetab::ConvertOptions options)
{
    std::string csv;
    const facetab::FaceCounts faces =
        facetab::convert_map_text(map, csv, options, "\n");
    // The header's length depends on the layout, so it is built anew from the same options and
    // newline; different ones here would cut the rows at the wrong place.
    std::string header_text;
    facetab::append_header(header_text, options, "\n");
    return {csv.substr(header_text.size()), faces};
}

constexpr facetab::ConvertOptions standard_rules{};
// The third value switches `all` on; the first two keep the short layout with flag names, so that
// rows from both sets of options can be compared directly.
constexpr facetab::ConvertOptions all_rules{false, false, true};

// Ends in a blank, so that a texture can be appended directly. The same three points serve for all
// the faces built on it, since no layout writes them to the CSV.
std::string points() { return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) "; }
// Content 1, surface 4: "Sky,Solid" in the rows.
std::string standard_face(std::string_view texture)
{
    return points() + std::string(texture) + " 0 0 0 1 1 1 4 0\n";
}
// Stops after the five texture numbers. Without `all` such a face is passed over; with it the row
// has empty flag fields, as in "worldspawn,1,n,,".
std::string no_integers_face(std::string_view texture)
{
    return points() + std::string(texture) + " 0 0 0 1 1\n";
}
// Surface 16: "Trans33,0" in the rows.
std::string valve_face(std::string_view texture)
{
    return points() + std::string(texture) +
           " [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 0 16 0\n";
}
// Brackets without blanks inside or between them, no integers, and a blank and a tab before the
// line end: all of this must still read as a face with `all`.
std::string valve_no_integers_face(std::string_view texture)
{
    return points() + std::string(texture) + " [1 0 0 16][0 -1 0 -8] 90 0.5 0.5 \t\n";
}

// What the notes count for one map.
struct NoteCounts {
    // The tables fill these four by position, so their order matters. A passed over face is one
    // that only `all` gives a row: in EveryFormInAMarkedBrush these are n, v and w, which makes 3.
    std::uint64_t passed_over;    // without `all`
    std::uint64_t patches;        // either way
    // Lines that begin like a face in a brush but give no row even with `all`. In
    // CommentsAfterTheLastField these are f and g, where what follows the last number is neither
    // set off by a blank nor a comment.
    std::uint64_t unread_lines;   // with `all`
    // Rows whose flag fields stay empty because the line has no integers. In
    // CommentsAfterTheLastField a, b and c count; h has its integers and does not.
    std::uint64_t flags_unknown;  // with `all`, no texture sources
};

// One map with both results side by side. The `NulLines` suite further down takes these cases too
// but uses only their name and map.
struct AllCase {
    const char* name;
    std::string map;
    std::string rows_without_all;
    std::string rows_with_all;
    NoteCounts counts;
};

void PrintTo(const AllCase& c, std::ostream* os) { *os << c.name; }

std::string all_case_name(const ::testing::TestParamInfo<AllCase>& param)
{
    return param.param.name;
}

// Instantiated twice, with the table below and with the NUL cases. The plain TESTs that share its
// name take no parameter and run as a suite of their own, without the instantiation's prefix.
class AllRules : public ::testing::TestWithParam<AllCase> {};

TEST_P(AllRules, GiveTheseRowsAndCounts)
{
    const AllCase& c = GetParam();
    const Scanned without_all = scan(c.map, standard_rules);
    const Scanned with_all = scan(c.map, all_rules);
    EXPECT_EQ(c.rows_without_all, without_all.rows);
    EXPECT_EQ(c.rows_with_all, with_all.rows);
    EXPECT_EQ(c.counts.passed_over, without_all.faces.passed_over);
    EXPECT_EQ(c.counts.patches, without_all.faces.patches);
    // Unread lines and unknown flags are counted only with `all`; without it both must be zero
    // whatever the map holds.
    EXPECT_EQ(0u, without_all.faces.unread_lines);
    EXPECT_EQ(0u, without_all.faces.flags_unknown);
    // With `all` nothing is passed over; the patches stay out either way.
    EXPECT_EQ(0u, with_all.faces.passed_over);
    EXPECT_EQ(c.counts.patches, with_all.faces.patches);
    EXPECT_EQ(c.counts.unread_lines, with_all.faces.unread_lines);
    EXPECT_EQ(c.counts.flags_unknown, with_all.faces.flags_unknown);
    // `scan` names no texture sources, so there is no search and no list of missing textures, even
    // where flags are unknown.
    EXPECT_FALSE(with_all.faces.textures_searched);
    EXPECT_TRUE(with_all.faces.missing_textures.names().empty());
}

// A brush primitive's face line: the points, the texture matrix, then
// `rest` (the texture and what follows it).
std::string primitive_face(std::string_view rest)
{
    return points() + "( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) " +
           std::string(rest) + "\n";
}

// UnmarkedBrushesTakeTheirPlaceInTheEntity shows the numbering: a is the first brush and gets 0, b
// has its marker's 7, c is the third brush and gets 2 rather than 8, and d starts again at 0 in
// the next entity. Of these four only b has a row without `all`, so three are passed over; only a
// lacks integers, so one has unknown flags. The counts after each case stand in the order of
// `NoteCounts`.
INSTANTIATE_TEST_SUITE_P(
    Table, AllRules,
    ::testing::Values(
        AllCase{"EveryFormInAMarkedBrush",
                "{\n// brush 1\n{\n" + standard_face("s") + no_integers_face("n") +
                    valve_face("v") + valve_no_integers_face("w") + "}\n}\n",
                "worldspawn,1,s,Sky,Solid\n",
                "worldspawn,1,s,Sky,Solid\nworldspawn,1,n,,\nworldspawn,1,v,Trans33,0\n"
                "worldspawn,1,w,,\n",
                {3, 0, 0, 2}},
        AllCase{"AnythingButWhiteSpaceAfterTheNumbersIsNoFace",
                "{\n{\n" + points() + "a 0 0 0 1 1 1 2\n" + points() + "b 0 0 0 1 1 x\n" +
                    points() + "c [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1 7\n" + points() +
                    "d [ 1 0 0 0 ] [ 0 1 0 ] 0 1 1\n" + points() + "e 0 0 0 1\n}\n}\n",
                "",
                "",
                {0, 0, 5, 0}},
        AllCase{"CommentsAfterTheLastField",
                "{\n{\n" + points() + "a 0 0 0 1 1 // TX1\n" + points() +
                    "b [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1\t;TX1\n" + points() +
                    "c#d;e 0 0 0 1 1 #x\n" + points() + "f 0 0 0 1 1//x\n" + points() +
                    "g 0 0 0 1 1 / x\n" + points() + "h 0 0 0 1 1 1 4 0;TX1\n}\n}\n",
                "",
                "worldspawn,0,a,,\nworldspawn,0,b,,\nworldspawn,0,c#d;e,,\n"
                "worldspawn,0,h,Sky,Solid\n",
                {4, 0, 2, 3}},
        AllCase{"UnmarkedBrushesTakeTheirPlaceInTheEntity",
                "{\n\"classname\" \"worldspawn\"\n{\n" + no_integers_face("a") +
                    "}\n// brush 7\n{\n" + standard_face("b") + "}\n{\n" +
                    standard_face("c") + "}\n}\n{\n\"classname\" \"func_wall\"\n{\n" +
                    valve_face("d") + "}\n}\n",
                "worldspawn,7,b,Sky,Solid\n",
                "worldspawn,0,a,,\nworldspawn,7,b,Sky,Solid\nworldspawn,2,c,Sky,Solid\n"
                "func_wall,0,d,Trans33,0\n",
                {3, 0, 0, 1}},
        AllCase{"BraceMarkerLinesOpenAndNumberABrush",
                "{\n{ //brush 4\n" + no_integers_face("a") + "}\n{\n" +
                    standard_face("b") + "}\n}\n",
                "",
                "worldspawn,4,a,,\nworldspawn,1,b,Sky,Solid\n",
                {2, 0, 0, 1}},
        AllCase{"MarkerWithoutNumberKeepsTheMarkerRule",
                "{\n// brush\n{\n" + no_integers_face("a") + "}\n}\n",
                "",
                "worldspawn,-1,a,,\n",
                {1, 0, 0, 1}},
        AllCase{"BrushPrimitivesGiveRowsAndPatchesNone",
                "{\n// brush 0\n{\nbrushDef\n{\n" + primitive_face("tex 1 4 9") +
                    standard_face("deep") +
                    "}\n}\n{\npatchDef2\n{\nbase/patch\n"
                    "( 3 3 0 0 0 0 0 )\n(\n( ( 0 0 0 0 0 ) ( 1 0 0 1 0 ) )\n)\n}\n}\n}\n",
                "worldspawn,0,deep,Sky,Solid\n",
                "worldspawn,0,tex,Sky,Solid\nworldspawn,0,deep,Sky,Solid\n",
                {1, 1, 0, 0}},
        AllCase{"BrushPrimitiveFaceLines",
                "{\n{\n \t brushDef \n{\n" + primitive_face("a") +
                    primitive_face("b // TX1") + primitive_face("c 0 0") + points() +
                    "( ( 1 0 0 ) ( 0 1 ) ) d\n" + points() +
                    "( ( 1 x 0 ) ( 0 1 0 ) ) e\n" + standard_face("f") +
                    "( ( 1 0 0 ) ( 0 1 0 ) ) g\n{\n" + primitive_face("deeper") +
                    "}\n}\n" + primitive_face("depth2") + "}\n}\n",
                "",
                "worldspawn,0,a,,\nworldspawn,0,b,,\n",
                {2, 0, 6, 2}},
        AllCase{"ABlockIsNamedOnlyJustBeforeItsBraceAtDepthTwo",
                "brushDef\n{\n{\n" + primitive_face("a") + "}\n{\nbrushDef\n}\n{\n" +
                    primitive_face("b") + "}\n{\nbrushDef x\n{\n" + primitive_face("c") +
                    "}\n}\n{\nbrushdef\n{\n" + primitive_face("d") +
                    "}\n}\n{\n"
                    "patchDef3\n{\n" +
                    primitive_face("e") + "}\n}\n}\n",
                "",
                "",
                {0, 1, 2, 0}},
        AllCase{"MarkedBrushWithoutBracesIsReadAsWithoutAll",
                "// brush 5\n" + no_integers_face("a") + standard_face("b"),
                "worldspawn,5,b,Sky,Solid\n",
                "worldspawn,5,b,Sky,Solid\n",
                {0, 0, 0, 0}},
        AllCase{"DepthNeverGoesBelowZero",
                "}\n}\n{\n{\n" + no_integers_face("a") + "}\n}\n",
                "",
                "worldspawn,0,a,,\n",
                {1, 0, 0, 1}},
        AllCase{"FaceLineHoldingTheClassnameKeyGivesNoRow",
                "{\n{\n" + points() + "a 0 0 0 1 1 \"classname\" \"x\"\n}\n}\n",
                "",
                "",
                {0, 0, 1, 0}},
        AllCase{"ClassnameAndBraceOnOneLine",
                "{ \"classname\" \"func_door\"\n{\n" + no_integers_face("a") + "}\n}\n",
                "",
                "worldspawn,0,a,,\n",
                {1, 0, 0, 1}},
        AllCase{"CrLfLinesAndIndentedFaces",
                "{\r\n\t{\r\n\t\t" + points() + "a 0 0 0 1 1\r\n\t\t" + points() +
                    "b [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1\r\n\t}\r\n}\r\n",
                "",
                "worldspawn,0,a,,\nworldspawn,0,b,,\n",
                {2, 0, 0, 2}}),
    all_case_name);

// The matrix has no counterpart among the five texture numbers of the full layout, so these stay
// empty rather than zero, and the row keeps its count of fields.
TEST(AllRules, BrushPrimitivesLeaveTheTextureNumbersEmpty)
{
    const std::string map = "{\n// brush 3\n{\nbrushDef\n{\n" +
                            primitive_face("a 1 4 9") + primitive_face("b") +
                            "}\n}\n}\n";
    // Six commas after a enclose the five empty numbers; then come surface 4, content 1 and the
    // last integer, 9. Face b has no integers, so its last three fields are empty as well: eight
    // commas in all.
    EXPECT_EQ("worldspawn,3,a,,,,,,Sky,Solid,9\nworldspawn,3,b,,,,,,,,\n",
              scan(map, {true, false, true}).rows);
    EXPECT_EQ("worldspawn,3,a,,,,,,0x4,0x1,9\nworldspawn,3,b,,,,,,,,\n",
              scan(map, {true, true, true}).rows);
    // The short layout has no field for the last integer, so the 9 does not appear.
    EXPECT_EQ("worldspawn,3,a,0x4,0x1\nworldspawn,3,b,,\n",
              scan(map, {false, true, true}).rows);
}

TEST(AllRules, ValveNumbersFillTheFullLayout)
{
    // The first face has fractions in its offsets and a stray word after its integers; the second
    // has brackets without blanks, an exponent, a negative scale and an infinite one, and no
    // integers.
    const std::string map =
        "{\n{\n" + points() +
        "base/floor [ 1 0 0 16.9 ] [ 0 -1 0 -8.5 ] 90 0.5 2 0 16 7 junk\n" +
        points() + "sky [1 0 0 -3][0 1 0 1e1] -45 -0.25 inf\n}\n}\n";
    // Offsets are cut toward zero, not rounded: 16.9 gives 16 and -8.5 gives -8, while 1e1 is read
    // as 10. Scales get six decimals, "inf" passes through, and text after the three integers does
    // no harm.
    EXPECT_EQ(
        "worldspawn,0,base/floor,16,-8,90,0.500000,2.000000,Trans33,0,7\n"
        "worldspawn,0,sky,-3,10,-45,-0.250000,inf,,,\n",
        scan(map, {true, false, true}).rows);
}

// Rows without `all` are also rows with it, in the same order, and the
// note's count is exactly how many more `all` gives.
TEST(AllRules, NeverLoseARowAndCountExactly)
{
    std::size_t primitive_rows = 0;  // maps and layouts with one at least
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        const std::string map = facetab::testing::random_map(seed, 5000);
        for (const auto& layout : facetab::every_layout) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " +
                         std::string(layout.name));
            // The layout's options are copied, so that only `all` differs between the two scans.
            facetab::ConvertOptions options = layout.options;
            const Scanned without_all = scan(map, options);
            options.all = true;
            const Scanned with_all = scan(map, options);
            // Both sets of rows are walked side by side: `at` counts rows found in both, `extra`
            // those only `all` gives. With a, c against a, b, c, d: a matches, b is skipped and
            // counted, c matches, and d is counted after the loop, so `at` is 2 and `extra` is 2.
            std::size_t at = 0;
            std::size_t extra = 0;
            std::istringstream rows(without_all.rows);
            std::istringstream all_rows(with_all.rows);
            std::string row;
            std::string all_row;
            while (std::getline(rows, row)) {
                // Stops at the first equal row or at the end of the input. Taking the earliest
                // match is enough to prove that the shorter list stands in the longer one in
                // order.
                while (std::getline(all_rows, all_row) && all_row != row) {
                    ++extra;
                }
                ASSERT_EQ(row, all_row) << "a row without all is missing with all";
                ++at;
            }
            // What is left after the last match also comes from `all` alone and belongs in the
            // count.
            while (std::getline(all_rows, all_row)) {
                ++extra;
            }
            // Floors for both counts: a generated map with next to no rows would otherwise pass
            // without testing anything.
            EXPECT_GT(at, 100u);
            EXPECT_GT(extra, 100u);
            EXPECT_EQ(without_all.faces.passed_over, extra);
            EXPECT_EQ(without_all.faces.patches, with_all.faces.patches);
            // The maps hold patches and lines that are no faces, and brush
            // primitives' faces among the rows.
            EXPECT_GT(with_all.faces.patches, 10u);
            EXPECT_GT(with_all.faces.unread_lines, 100u);
            // Adds 1 when a row has this texture as its whole field, 0 otherwise; the commas keep
            // longer names from matching.
            primitive_rows += with_all.rows.find(",base/curve,") != std::string::npos;
        }
    }
    EXPECT_GT(primitive_rows, 10u);
}

// Every brush marked and every face in the standard form: `all` changes
// no byte.
TEST(AllRules, ChangeNothingWhereEveryBrushIsMarked)
{
    facetab::testing::Random random(11);
    std::string map;
    // The third form already opens the brace on the marker line. For it, style 2, only a line end
    // follows below, since a second brace would put the faces one level too deep.
    const char* const markers[] = {"// brush ", "// Brush ", "{ //brush ", "; Brush "};
    for (int entity = 0; entity < 30; ++entity) {
        map += "// entity " + std::to_string(entity) + "\n{\n\"classname\" \"func_" +
               std::to_string(entity % 7) + "\"\n";
        // Drawn once an entity, so all the brushes of an entity are marked in the same way.
        const std::size_t style = random.below(4);
        // The bound is drawn afresh at each check, here and for the faces. There is at least one
        // brush an entity and at least four faces a brush. Adding or removing a draw changes the
        // rest of the map.
        for (std::size_t brush = 0; brush < 1 + random.below(20); ++brush) {
            map += markers[style] + std::to_string(brush) +
                   (style == 2 ? "\n" : "\n{\n");
            for (std::size_t face = 0; face < 4 + random.below(4); ++face) {
                map += random.below(2) == 0 ? "\t" : "";
                for (int point = 0; point < 3; ++point) {
                    map += "( ";
                    for (int axis = 0; axis < 3; ++axis) {
                        // The cast comes before the subtraction because coordinates may be
                        // negative: 100 gives -3996, where unsigned arithmetic would wrap round to
                        // a huge number.
                        map += std::to_string(static_cast<int>(random.below(8192)) -
                                              4096);
                        map += random.below(8) == 0 ? ".5 " : " ";
                    }
                    map += ") ";
                }
                map += random.below(10) == 0 ? "e1u1/sky1" : "e1u1/floor1_3";
                for (int number = 0; number < 5; ++number) {
                    map += " " + std::to_string(random.below(64));
                    map += random.below(4) == 0 ? ".25" : "";
                }
                // These three stay whole numbers and are written for each face. A face without
                // them would be passed over without `all`, and the two results would no longer be
                // equal.
                for (int number = 0; number < 3; ++number) {
                    map += " " + std::to_string(random.below(1u << 20));
                }
                map += random.below(10) == 0 ? "\r\n" : "\n";
            }
            // Closes the brush for each marker style, whether the brace stood on the marker line
            // or on one of its own.
            map += "}\n";
        }
        map += "}\n";
    }
    for (const auto& layout : facetab::every_layout) {
        facetab::ConvertOptions options = layout.options;
        const Scanned without_all = scan(map, options);
        options.all = true;
        const Scanned with_all = scan(map, options);
        EXPECT_EQ(without_all.rows, with_all.rows) << layout.name;
        // Makes sure that the rows compared are not both empty.
        EXPECT_GT(with_all.rows.size(), 1000u) << layout.name;
        EXPECT_EQ(0u, without_all.faces.passed_over) << layout.name;
    }
}

}  // namespace

namespace {

// NUL bytes: a line's text ends at its first NUL, and the line is read as
// that text alone, whatever its kind. In the maps below '@' stands for a
// NUL byte.
std::string with_nuls(std::string text)
{
    // The NULs are put in afterwards because one written in a literal would end the string made
    // from it. Each '@' is replaced, so a case can't use that character for itself.
    std::replace(text.begin(), text.end(), '@', '\0');
    return text;
}

// Comment lines after a case, so that every line of it has the whole-line
// reader's window behind it when the map is read in one piece.
std::string padding()
{
    // Two lines of 74 bytes, 148 together. They are comments but no brush markers, so they add
    // neither rows nor counts.
    return "// " + std::string(70, '-') + "\n// " + std::string(70, '-') + "\n";
}

// A brush that is marked and has its braces, in an entity without a classname: rows read
// "worldspawn,1,..." and faces count with `all` and without.
std::string marked_brush(const std::string& lines)
{
    return "{\n// brush 1\n{\n" + lines + "}\n}\n";
}

AllCase nul_case(const char* name, const std::string& map,
                 std::string rows_without_all, std::string rows_with_all,
                 NoteCounts counts)
{
    // Only the map goes through `with_nuls`; the expected rows are taken as they stand.
    return {name, with_nuls(map) + padding(), std::move(rows_without_all),
            std::move(rows_with_all), counts};
}

// Each case read with and without `all`: the rows and the counts.
std::vector<AllCase> nul_cases()
{
    // InsideANumber shows the rule at work. Face t is cut after its fifth number, so it has a row
    // only with `all`, with empty flags. Face u is cut within its last integer, 2, and stays
    // complete. The line of v ends after two integers and that of w within a point, so neither is
    // a face. That makes one passed over, two unread and one with unknown flags: {1, 0, 2, 1}.
    return {
        nul_case("InTheTexture",
                 "// brush 1\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) sky@x 0 0 0 1 1 0 0 0\n" +
                     standard_face("b"),
                 "worldspawn,1,b,Sky,Solid\n", "worldspawn,1,b,Sky,Solid\n",
                 {0, 0, 0, 0}),
        nul_case("AfterTheStretches", marked_brush(points() + "t 0 0 0 1 1@ 1 4 0\n"),
                 "", "worldspawn,1,t,,\n", {1, 0, 0, 1}),
        nul_case("InsideANumber",
                 marked_brush(points() + "t 0 0 0 1 1@.5 1 4 0\n" + points() +
                              "u 0 0 0 1 1 1 4 2@5\n" + points() +
                              "v 0 0 0 1 1 1 4@0 0\n" +
                              "( 0 0 0 ) ( 6@4 0 0 ) ( 0 64 0 ) "
                              "w 0 0 0 1 1 1 4 0\n"),
                 "worldspawn,1,u,Sky,Solid\n",
                 "worldspawn,1,t,,\nworldspawn,1,u,Sky,Solid\n", {1, 0, 2, 1}),
        nul_case("AtTheStartOfALine",
                 marked_brush("@" + standard_face("a") + "\t@" + standard_face("b") +
                              standard_face("c")),
                 "worldspawn,1,c,Sky,Solid\n", "worldspawn,1,c,Sky,Solid\n",
                 {0, 0, 0, 0}),
        nul_case("RightAfterTheLastField",
                 marked_brush(points() + "a 0 0 0 1 1 1 4 0@ junk\n" + points() +
                              "b 0 0 0 1 1 1 4 0@\"classname\" \"x\"\n"),
                 "worldspawn,1,a,Sky,Solid\nworldspawn,1,b,Sky,Solid\n",
                 "worldspawn,1,a,Sky,Solid\nworldspawn,1,b,Sky,Solid\n", {0, 0, 0, 0}),
        nul_case("InAClassname",
                 "\"classname\" \"cls@nul\"\n" + marked_brush(standard_face("a")) +
                     "{\n\"classname\" \"@x\"\n// brush 2\n{\n" + standard_face("b") +
                     "}\n}\n{\n\"class@name\" \"y\"\n// brush 3\n{\n" +
                     standard_face("c") + "}\n}\n",
                 "cls,1,a,Sky,Solid\ncls,2,b,Sky,Solid\ncls,3,c,Sky,Solid\n",
                 "cls,1,a,Sky,Solid\ncls,2,b,Sky,Solid\ncls,3,c,Sky,Solid\n",
                 {0, 0, 0, 0}),
        nul_case("InAMarker",
                 "{\n// brush 1@2\n{\n" + standard_face("a") + "}\n// br@ush 3\n{\n" +
                     standard_face("b") + "}\n{ //brush 4@\"classname\" \"x\"\n" +
                     standard_face("c") + "}\n}\n",
                 "worldspawn,1,a,Sky,Solid\nworldspawn,4,c,Sky,Solid\n",
                 "worldspawn,1,a,Sky,Solid\nworldspawn,1,b,Sky,Solid\n"
                 "worldspawn,4,c,Sky,Solid\n",
                 {1, 0, 0, 0}),
        nul_case("InABraceLine",
                 "{@x\n{@\"classname\" \"x\"\n" + no_integers_face("a") +
                     "}@x\n{\n" + standard_face("b") + "}\n}\n",
                 "", "worldspawn,0,a,,\nworldspawn,1,b,Sky,Solid\n", {2, 0, 0, 1}),
        nul_case("InTheOtherForms",
                 "{\n{\n" + points() +
                     "v [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5@ 0 16 0\n" + points() +
                     "w [ 1 0 0 16 ]@ [ 0 -1 0 -8 ] 90 0.5 0.5\n" + points() +
                     "n 0 0 0 1 1@\n}\n}\n",
                 "", "worldspawn,0,v,,\nworldspawn,0,n,,\n", {2, 0, 1, 2}),
        nul_case("InsideABrushPrimitive",
                 "{\n// brush 0\n{\nbrushDef\n{\n@" + points() +
                     "( ( 1 0 0 ) ) t 0 0 0\n(@" + points() + "\n" + points() +
                     "de@ep 0 0 0 1 1 1 4 0\n" + standard_face("deep") + "}\n}\n}\n",
                 "worldspawn,0,deep,Sky,Solid\n", "worldspawn,0,deep,Sky,Solid\n",
                 {0, 0, 2, 0}),
        nul_case("AfterACarriageReturn",
                 "\"classname\" \"door\r@x\r\n// brush 1\n" + standard_face("a") +
                     "\"classname\" \"wall@\r\n" + standard_face("b"),
                 "\"door\r\",1,a,Sky,Solid\nwall,1,b,Sky,Solid\n",
                 "\"door\r\",1,a,Sky,Solid\nwall,1,b,Sky,Solid\n", {0, 0, 0, 0}),
    };
}

// Checks the NUL cases against rows written out by hand; the `NulLines` suite below compares the
// same maps with their cut text instead.
INSTANTIATE_TEST_SUITE_P(NulLines, AllRules, ::testing::ValuesIn(nul_cases()),
                         all_case_name);

// The CSV and the counts of `map` in every layout, with `all` or without,
// read in one piece, in blocks of one byte, and in chunks on threads.
struct Readings {
    Scanned whole;
    Scanned in_bytes;
    Scanned streamed;
};

// Each way starts from the beginning of the map with the same options and newline and fills its
// own `Scanned`, so the three can be compared field by field.
Readings read_every_way(std::string_view map, const facetab::ConvertOptions& options)
{
    Readings readings;
    readings.whole = scan(map, options);
    facetab::MapScanner scanner(options, {}, "\n");
    for (const char c : map) {
        // The length is given with the pointer, so a NUL is handed over as a byte like the others.
        scanner.feed(std::string_view(&c, 1), readings.in_bytes.rows);
    }
    scanner.finish(readings.in_bytes.rows);
    // Taken after `finish`, so that the counts cover the whole map just as the rows do.
    readings.in_bytes.faces = scanner.faces();
    std::size_t at = 0;
    // Hands out at most what is left and moves `at` on. Once the map is used up it returns 0 and
    // sets no error, the only sign of the end that it gives.
    const facetab::ReadBytes read = [&](char* into, std::size_t size,
                                        std::error_code&) {
        const std::size_t count = std::min(size, map.size() - at);
        std::copy_n(map.data() + at, count, into);
        at += count;
        return count;
    };
    // Rows arrive here without a header, so they compare directly with what `scan` returns. True
    // says that they were taken.
    const facetab::WriteRows write = [&](std::string_view rows, std::error_code&) {
        readings.streamed.rows.append(rows);
        return true;
    };
    facetab::StreamShape shape;
    // Half of the 32 bytes that `points()` alone takes, so one face line is longer than a chunk
    // and its NUL may lie well past the first one.
    shape.chunk_size = 16;
    shape.workers = 2;
    readings.streamed.faces =
        facetab::convert_map_stream(read, write, options, {}, "\n", shape).faces;
    return readings;
}

// A map reads as its lines' texts read, each cut at its first NUL, in
// every layout and every way of reading it.
void expect_read_as_text_before_nuls(const std::string& map)
{
    // The cut text holds no NUL, so reading it in one piece gives the expected result without
    // relying on how the scanner treats such bytes.
    const std::string text = facetab::fuzz::text_before_nuls(map);
    for (const bool all : {false, true}) {
        for (const auto& layout : facetab::every_layout) {
            SCOPED_TRACE(std::string(layout.name) + (all ? " all" : ""));
            facetab::ConvertOptions options = layout.options;
            options.all = all;
            const Scanned expected = scan(text, options);
            const Readings readings = read_every_way(map, options);
            for (const Scanned* read :
                 {&readings.whole, &readings.in_bytes, &readings.streamed}) {
                ASSERT_EQ(expected.rows, read->rows) << map;
                // Compared with `==` inside ASSERT_TRUE, so a failure shows the map rather than
                // the bytes of the counts.
                ASSERT_TRUE(expected.faces == read->faces) << map;
            }
        }
    }
}

class NulLines : public ::testing::TestWithParam<AllCase> {};

// The expected rows and counts of the case are not used here; the map's own cut text sets the
// measure.
TEST_P(NulLines, ReadAsTheTextBeforeTheNul)
{
    expect_read_as_text_before_nuls(GetParam().map);
}

INSTANTIATE_TEST_SUITE_P(Table, NulLines, ::testing::ValuesIn(nul_cases()),
                         all_case_name);

// A NUL at every place in lines of each kind, read in place, line by line
// and in chunks.
TEST(NulLines, AtEveryPlaceOfALine)
{
    // One line of each kind that changes what follows or gives a row. The second holds the
    // classname key after its numbers: whole, it is dropped, but a NUL right after the last
    // integer hides the key and leaves a proper face.
    const std::vector<std::string> lines = {
        points() + "base/floor 0 0 0 1 1 1 4 0",
        points() + "e1u1/floor1_3 -16 8.5 90 0.25 2 0 16 7 \"classname\" \"x\"",
        points() + "v [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 0 16 0",
        points() + "n 0 0 0 1 1",
        "\"classname\" \"func_door\"",
        "// brush 12",
        "{ //brush 7",
        "}",
    };
    for (const std::string& line : lines) {
        // The end is included, which puts the NUL right before the line feed. For "}" that makes
        // two places, before the brace and after it.
        for (std::size_t at = 0; at <= line.size(); ++at) {
            std::string cut = line;
            cut.insert(at, 1, '\0');
            // Face b comes after the cut line so that its row shows the state left behind. With
            // "// brush 12" cut before the 2, b belongs to brush 1; cut within the word, the line
            // is no marker and the number stays 3.
            expect_read_as_text_before_nuls(
                "{\n{\n" + standard_face("a") + "// brush 3\n" + cut + "\n" +
                standard_face("b") + "}\n}\n" + padding());
            // ASSERT leaves only the helper it stands in. Without this check the loops would go on
            // and report the same failure for place after place.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Random maps, about one line in twenty holding a NUL byte somewhere.
TEST(NulLines, RandomMapsReadAsTheTextBeforeEachNul)
{
    for (const std::uint64_t seed : {21u, 22u}) {
        const std::string map = facetab::testing::random_map(seed, 3000);
        // Guards the test itself: without enough NULs in the generated map the comparison would
        // show nothing. The count runs over the string's full length, not up to its first NUL.
        EXPECT_GT(std::count(map.begin(), map.end(), '\0'), 60) << seed;
        expect_read_as_text_before_nuls(map);
    }
}

}  // namespace
