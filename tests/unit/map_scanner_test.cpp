#include <gtest/gtest.h>

#include <string>

#include "csv_layouts.hpp"
#include "map_scanner.hpp"

namespace {

using namespace std::string_literals;

constexpr const char* header = "classname,brush,texture,surf,content\n";

std::string rows_of(std::string_view map)
{
    std::string csv;
    facetab::convert_map_text(map, csv, {}, "\n");
    EXPECT_EQ(0u, csv.rfind(header, 0)) << "header missing";
    return csv.substr(std::string_view(header).size());
}

std::string face(std::string_view texture, int content = 0, int surface = 0)
{
    return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + std::string(texture) +
           " 0 0 0 1 1 " + std::to_string(content) + " " +
           std::to_string(surface) + " 0\n";
}

TEST(MapScanner, EntitiesAndMarkedBrushes)
{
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
    EXPECT_EQ(
        "worldspawn,0,base/floor,0,Solid\n"
        "worldspawn,0,base/wall,Sky,0\n"
        "worldspawn,1,base/ceil,0,0\n"
        "func_door,0,door/metal,Metal,0\n",
        rows_of(map));
}

struct ScanCase {
    const char* name;
    std::string map;
    std::string rows;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

std::string case_name(const ::testing::TestParamInfo<ScanCase>& param)
{
    return param.param.name;
}

class MapScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(MapScannerCases, GiveTheseRows) { EXPECT_EQ(GetParam().rows, rows_of(GetParam().map)); }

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
                 "\"x\"\n// brush 1\n" + face("a"),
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
                 "\"classname\" \"x\"\n" + face("b"),
                 "worldspawn,1,b,0,0\n"},
        ScanCase{"QuoteOrCommaInTextureIsQuoted",
                 "// brush 1\n" + face("a\"b") + face("a,b"),
                 "worldspawn,1,\"a\"\"b\",0,0\nworldspawn,1,\"a,b\",0,0\n"},
        ScanCase{"RowsFollowClassnameAndBrushChanges",
                 "\"classname\" \"aaa\"\n// brush 1\n" + face("t") +
                     "\"classname\" \"bbb\"\n" + face("t") + "// brush 2\n" +
                     face("t") + "\"classname\" \"a\"\"\n" + face("t"),
                 "aaa,1,t,0,0\nbbb,1,t,0,0\nbbb,2,t,0,0\na,2,t,0,0\n"},
        ScanCase{"NulBytesAreOrdinaryCharacters",
                 "// brush 1\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a\0b 0 0 0 1 1 0 0 0\n"s,
                 "worldspawn,1,a\0b,0,0\n"s}),
    case_name);

TEST(MapScanner, CrLfLineEndsReadLikeLf)
{
    const std::string lf = "\"classname\" \"func_door\n// brush 3\n{\n" +
                           face("a", 1, 2) + "}\n";
    std::string crlf;
    for (const char c : lf) {
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    EXPECT_EQ(rows_of(lf), rows_of(crlf));
    EXPECT_EQ("func_door,3,a,Slick,Solid\n", rows_of(crlf));
}

TEST(MapScanner, BlockBoundariesDoNotMatter)
{
    const std::string map = "\"classname\" \"func_door\"\r\n// brush 3\r\n{\r\n" +
                            face("a", 1, 2) + face(std::string(3000, 'x')) +
                            "}\r\n// brush 4\r\n" + face("b");
    constexpr facetab::ConvertOptions full_names{true, false};
    std::string whole;
    facetab::convert_map_text(map, whole, full_names, "\n");
    for (const std::size_t block : {1u, 2u, 7u, 64u, 1000u}) {
        std::string csv;
        facetab::append_header(csv, full_names, "\n");
        facetab::MapScanner scanner(full_names, "\n");
        for (std::size_t at = 0; at < map.size(); at += block) {
            scanner.feed(std::string_view(map).substr(at, block), csv);
        }
        scanner.finish(csv);
        EXPECT_EQ(whole, csv) << "block size " << block;
    }
}

TEST(MapScanner, NewlineOfThePlatformIsUsed)
{
    std::string csv;
    facetab::convert_map_text("// brush 1\n" + face("a"), csv, {false, true}, "\r\n");
    EXPECT_EQ("classname,brush,texture,surf_hex,content_hex\r\nworldspawn,1,a,0x0,0x0\r\n",
              csv);
}

TEST(MapScanner, IsBrushMarker)
{
    for (const char* text : {"// brush", "// Brush 1", "// BRUSH", "{ //brush 2",
                             "{ //BRUSH", "; Brush 3", ";  brush", "\t // brush"}) {
        if (std::string_view(text) == ";  brush") {
            EXPECT_FALSE(facetab::is_brush_marker(text)) << text;
        } else {
            EXPECT_TRUE(facetab::is_brush_marker(text)) << text;
        }
    }
    for (const char* text : {"//brush", "{//brush", "// bru", "", "brush", ";Brush"}) {
        EXPECT_FALSE(facetab::is_brush_marker(text)) << text;
    }
}

}  // namespace
