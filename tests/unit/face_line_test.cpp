/*
 * Pins how one face line of a map becomes one CSV row, and which lines count as faces. The first
 * half goes through convert_face_line, from line to finished row text, in the four layouts made of
 * short or full columns and named or hex flags. The second half stops earlier, at the parsed
 * FaceFields, and checks which FaceForm parse_face_line_any_form reports and that parse_face_line
 * takes the standard form alone. In both halves a rejected line must leave the caller's output as
 * it was.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "facetab/convert.hpp"
#include "convert_text.hpp"

namespace {

using facetab::ConvertOptions;
// The first member chooses the full columns, the second hex flags instead of names.
constexpr ConvertOptions short_names{false, false};
constexpr ConvertOptions full_names{true, false};
constexpr ConvertOptions short_hex{false, true};
constexpr ConvertOptions full_hex{true, true};

// Turns a rejected line into the text "<no row>", so one string comparison covers both the result
// flag and the row. The row carries no line end.
std::string convert(std::string_view line, const ConvertOptions& layout,
                    std::string_view classname = "worldspawn", std::int32_t brush = 0)
{
    std::string row;
    if (!facetab::convert_face_line(line, row, classname, brush, layout)) {
        return "<no row>";
    }
    return row;
}

// Zero flags print as 0 with names and as 0x0 in hex, and the stretches 1 1 print with six
// decimals.
constexpr std::string_view floor_face =
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 0 0 0";
// The last three integers stand in the line as content, surface, value, while the row puts surface
// first: 1 4 10 becomes Sky,Solid,10 or 0x4,0x1,10. The value appears in the full layouts only.
// The shifts -7.9 and 16.5 become -7 and 16.
constexpr std::string_view sky_face =
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) sky1 -7.9 16.5 90 0.5 2 1 4 10";

TEST(FaceLine, WorkedExamplesInAllFourLayouts)
{
    EXPECT_EQ("worldspawn,0,base/floor,0,0", convert(floor_face, short_names));
    EXPECT_EQ("worldspawn,0,base/floor,0,0,0,1.000000,1.000000,0,0,0",
              convert(floor_face, full_names));
    EXPECT_EQ("worldspawn,0,base/floor,0x0,0x0", convert(floor_face, short_hex));
    EXPECT_EQ("worldspawn,0,base/floor,0,0,0,1.000000,1.000000,0x0,0x0,0",
              convert(floor_face, full_hex));

    EXPECT_EQ("func_wall,3,sky1,Sky,Solid",
              convert(sky_face, short_names, "func_wall", 3));
    EXPECT_EQ("func_wall,3,sky1,-7,16,90,0.500000,2.000000,Sky,Solid,10",
              convert(sky_face, full_names, "func_wall", 3));
    EXPECT_EQ("func_wall,3,sky1,0x4,0x1",
              convert(sky_face, short_hex, "func_wall", 3));
    EXPECT_EQ("func_wall,3,sky1,-7,16,90,0.500000,2.000000,0x4,0x1,10",
              convert(sky_face, full_hex, "func_wall", 3));
}

// The texture fields of a face, turned into the full hex row's tail:
// h_shift,v_shift,rotate,h_stretch,v_stretch,surf_hex,content_hex,value.
struct NumberCase {
    const char* fields;  // shift shift rotate stretch stretch content surf value
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its fields;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.fields; }

class FaceNumbers : public ::testing::TestWithParam<NumberCase> {};

// Each case supplies just the text behind the texture name t, and the full hex layout shows all
// eight values in the row.
TEST_P(FaceNumbers, FollowScanAndPrintRules)
{
    const std::string line =
        std::string("( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) t ") + GetParam().fields;
    EXPECT_EQ(std::string("worldspawn,0,t,") + GetParam().expected,
              convert(line, full_hex));
}

// Rounding to float comes before the other rules. 0.99999999 becomes 1.0 and prints 1, not 0;
// 2147483647 becomes 2147483648, which no 32-bit integer holds, and prints -2147483648, as
// infinities and NaN do. 0.0078125 lies exactly between two six-decimal numbers and goes to the
// even one, 0.007812. In the saturation cases the content 4294967295 prints second, as 0x7fffffff.
INSTANTIATE_TEST_SUITE_P(
    Table, FaceNumbers,
    ::testing::Values(
        // Shifts and rotation truncate toward zero after rounding to float.
        NumberCase{"-7.9 7.9 -0.5 1 1 0 0 0", "-7,7,0,1.000000,1.000000,0x0,0x0,0"},
        NumberCase{"0.99999999 -0.99999999 0 1 1 0 0 0",
                   "1,-1,0,1.000000,1.000000,0x0,0x0,0"},
        NumberCase{"2147483647 2147483520 -2147483648 1 1 0 0 0",
                   "-2147483648,2147483520,-2147483648,1.000000,1.000000,0x0,0x0,0"},
        NumberCase{"1e10 -1e10 inf 1 1 0 0 0",
                   "-2147483648,-2147483648,-2147483648,1.000000,1.000000,0x0,0x0,0"},
        NumberCase{"nan -nan NaN(123) 1 1 0 0 0",
                   "-2147483648,-2147483648,-2147483648,1.000000,1.000000,0x0,0x0,0"},
        // Stretches print as %.6f of the float widened to double.
        NumberCase{"0 0 0 0.1 0.3 0 0 0", "0,0,0,0.100000,0.300000,0x0,0x0,0"},
        NumberCase{"0 0 0 123456.789 16777217 0 0 0",
                   "0,0,0,123456.789062,16777216.000000,0x0,0x0,0"},
        NumberCase{"0 0 0 0.0078125 -1e-50 0 0 0", "0,0,0,0.007812,-0.000000,0x0,0x0,0"},
        NumberCase{"0 0 0 3.4e38 1e50 0 0 0",
                   "0,0,0,339999995214436424907732413799364296704.000000,inf,0x0,0x0,0"},
        NumberCase{"0 0 0 -inf INFINITY 0 0 0", "0,0,0,-inf,inf,0x0,0x0,0"},
        NumberCase{"0 0 0 nan -nan 0 0 0", "0,0,0,nan,nan,0x0,0x0,0"},
        // Full strtof syntax: sign, exponent, hexadecimal floats.
        NumberCase{"+1.5 -2e1 +1E+1 .5 5. 0 0 0",
                   "1,-20,10,0.500000,5.000000,0x0,0x0,0"},
        NumberCase{"0x10 -0X1p4 0x.8p1 0x1.8p1 -0x1p-2 0 0 0",
                   "16,-16,1,3.000000,-0.250000,0x0,0x0,0"},
        // Integers saturate at the 32-bit limits instead of wrapping.
        NumberCase{"0 0 0 1 1 4294967295 -4294967296 99999999999",
                   "0,0,0,1.000000,1.000000,0x80000000,0x7fffffff,2147483647"},
        NumberCase{"0 0 0 1 1 -1 +1024 -12",
                   "0,0,0,1.000000,1.000000,0x400,0xffffffff,-12"}));

TEST(FaceLine, WhiteSpaceAroundParenthesesIsOptional)
{
    // A parenthesis ends a number by itself, so neither "0)(" nor a texture straight after the
    // last ")" needs a blank. The second line uses tab, vertical tab, form feed and carriage
    // return as separators.
    EXPECT_EQ("worldspawn,0,base/floor,0,0",
              convert("(0 0 0)(64 0 0)(0 64 0) base/floor 0 0 0 1 1 0 0 0",
                      short_names));
    EXPECT_EQ("worldspawn,0,base/floor,0,0",
              convert("(\t0\v0\f0\r)  (64 0 0)(0 64 0)base/floor 0 0 0 1 1 0 0 0",
                      short_names));
}

TEST(FaceLine, ExtraTokensAfterTheFaceValueAreIgnored)
{
    // Reading stops after the third integer, so even text that is no number cannot reject the line
    // there.
    EXPECT_EQ("worldspawn,0,base/floor,0,0",
              convert(std::string(floor_face) + " 5 6 junk", short_names));
}

TEST(FaceLine, IncompleteOrForeignLinesGiveNoRow)
{
    const char* const rejected[] = {
        "",
        "{",
        "// comment",
        // Valve 220: bracketed texture axes stop the match.
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1",
        // Texture numbers without the three trailing integers.
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 0 0",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 tex 0 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 )",
        "( 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex --1 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 0 0 x",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 1.5e 0 0",
        "( x 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 0 0 0",
        // The shift reads as 0x1 and "p+-4" is no number for v_shift.
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0x1p+-4 0 0 1 1 0 0 0",
    };
    // The row starts with text of its own: a rejected line has to leave the buffer alone, not only
    // return false, since callers append to a buffer that already holds earlier rows.
    for (const char* line : rejected) {
        std::string row = "kept";
        EXPECT_FALSE(facetab::convert_face_line(line, row, "worldspawn", 0, full_hex))
            << line;
        EXPECT_EQ("kept", row) << line;
    }
}

TEST(FaceLine, FieldsWithCommaOrQuoteAreQuoted)
{
    EXPECT_EQ("\"func,wall\",2,\"a,b\",0,0",
              convert("( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) a,b 0 0 0 1 1 0 0 0",
                      short_names, "func,wall", 2));
    EXPECT_EQ("\"say \"\"hi\"\"\",2,\"q\"\"x\",0,0",
              convert("( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) q\"x 0 0 0 1 1 0 0 0",
                      short_names, "say \"hi\"", 2));
    // A carriage return forces quotes just as a comma does, and a negative brush number is printed
    // as it is.
    EXPECT_EQ("\"door\r\",-1,t,0,0",
              convert("( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0", short_names,
                      "door\r", -1));
}

TEST(FaceLine, LongNamesAreKeptWhole)
{
    // Thousands of characters in both names, with numbers on either side, show that neither name
    // is cut and that the fields after them keep their place.
    const std::string texture(5000, 't');
    const std::string classname(3000, 'c');
    EXPECT_EQ(classname + ",7," + texture + ",0,0",
              convert("( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) " + texture + " 0 0 0 1 1 0 0 0",
                      short_names, classname, 7));
}

TEST(FaceLine, RowIsAppendedToWhatTheBufferHolds)
{
    // The new row follows directly on the held text, with no separator added.
    std::string row = "earlier\n";
    ASSERT_TRUE(
        facetab::convert_face_line(floor_face, row, "worldspawn", 0, short_names));
    EXPECT_EQ("earlier\nworldspawn,0,base/floor,0,0", row);
}

}  // namespace

namespace {

// One line, the form it must be read as, and the nine fields in the order fields_of prints them.
struct FormCase {
    const char* line;
    facetab::FaceForm form;
    const char* fields;  // texture h_shift v_shift rotate h_stretch v_stretch content surface value
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.line; }

// Joins the fields with blanks so that a whole face compares as one string. A stream prints floats
// with six significant digits by default, which is enough for the short numbers in the table; it
// does not tell close floats apart.
std::string fields_of(const facetab::FaceFields& face)
{
    std::ostringstream text;
    text << face.texture << ' ' << face.h_shift << ' ' << face.v_shift << ' '
         << face.rotate << ' ' << face.h_stretch << ' ' << face.v_stretch << ' '
         << face.content << ' ' << face.surface << ' ' << face.value;
    return text.str();
}

class FaceForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(FaceForms, ReadInTheirOwnForm)
{
    // The texture gets a marker and the numbers keep their defaults, so a reader that writes some
    // fields before it rejects the line shows up as a changed string.
    facetab::FaceFields face;
    face.texture = "untouched";
    const facetab::FaceForm form =
        facetab::parse_face_line_any_form(GetParam().line, face);
    EXPECT_EQ(GetParam().form, form);
    EXPECT_EQ(GetParam().fields, fields_of(face));
    // Without the texture numbers, the same form, texture and integers.
    facetab::FaceFields checked;
    // The last argument, false, leaves the five texture numbers out of the result. The form must
    // not depend on it, so a line with a malformed shift or stretch is still rejected.
    EXPECT_EQ(form,
              facetab::parse_face_line_any_form(GetParam().line, checked, false));
    // On FaceForm::none there are no fields to compare.
    if (form != facetab::FaceForm::none) {
        EXPECT_EQ(face.texture, checked.texture);
        EXPECT_EQ(face.content, checked.content);
        EXPECT_EQ(face.surface, checked.surface);
        EXPECT_EQ(face.value, checked.value);
    }
    // The standard readers take the standard form and nothing else.
    facetab::FaceFields standard;
    // Checked in both directions: a line without integers or with bracketed axes is refused by
    // parse_face_line even though the reader above accepts it.
    EXPECT_EQ(GetParam().form == facetab::FaceForm::standard,
              facetab::parse_face_line(GetParam().line, standard));
}

using facetab::FaceForm;
// What fields_of gives for a face that no reader wrote to: the marker texture and eight zero
// defaults.
constexpr const char* untouched = "untouched 0 0 0 0 0 0 0 0";

// The three integers come together or not at all: one or two of them give none, while none of them
// gives no_integers, or valve with zeros. In the valve form each shift is the fourth number of its
// bracket, so [ 1 0 0 16 ] [ 0 -1 0 -8 ] yields 16 and -8. Text after the third integer is
// ignored, but text in place of the first one rejects the line.
INSTANTIATE_TEST_SUITE_P(
    Table, FaceForms,
    ::testing::Values(
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) t -7.9 16.5 90 0.5 2 1 4 10",
                 FaceForm::standard, "t -7.9 16.5 90 0.5 2 1 4 10"},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) t 0 0 0 1 1 1 4 10 more",
                 FaceForm::standard, "t 0 0 0 1 1 1 4 10"},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) e1u1/floor 8 -4 0 1 1",
                 FaceForm::no_integers, "e1u1/floor 8 -4 0 1 1 0 0 0"},
        FormCase{"(0 0 0)(64 0 0)(0 64 0)t 0 0 0 1 1 \t\r\n", FaceForm::no_integers,
                 "t 0 0 0 1 1 0 0 0"},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) t 0 0 0 1 1 1", FaceForm::none,
                 untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) t 0 0 0 1 1 1 2", FaceForm::none,
                 untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) t 0 0 0 1 1 x", FaceForm::none,
                 untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) t 0 0 0 1", FaceForm::none, untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 "
                 "0.25 0 16 0",
                 FaceForm::valve, "base/floor 16 -8 90 0.5 0.25 0 16 0"},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b [1 0 0 16][0 -1 0 -8]90 0.5 0.25 3 4 5 x",
                 FaceForm::valve, "b 16 -8 90 0.5 0.25 3 4 5"},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.25  ",
                 FaceForm::valve, "b 16 -8 90 0.5 0.25 0 0 0"},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.25 3",
                 FaceForm::none, untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.25 q",
                 FaceForm::none, untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b [ 1 0 0 ] [ 0 -1 0 -8 ] 90 0.5 0.25",
                 FaceForm::none, untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b [ 1 0 0 16 [ 0 -1 0 -8 ] 90 0.5 0.25",
                 FaceForm::none, untouched},
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5",
                 FaceForm::none, untouched},
        // The texture runs to white space, so a bracket right after it is
        // part of the name and no axis follows.
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) b[ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.25",
                 FaceForm::none, untouched},
        // Brush primitives: a texture matrix in place of the texture name.
        FormCase{"( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) ( ( 0.0078 0 0 ) ( 0 0.0078 0 ) ) tex 0 0 0",
                 FaceForm::none, untouched}));

}  // namespace
