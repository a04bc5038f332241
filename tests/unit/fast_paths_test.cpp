// The fast readers and writers against the exact ones they stand in for:
// whatever a fast path accepts it must consume and convert exactly as the
// exact path does, bit for bit, and whatever it declines the exact path
// decides. Tables pin the cases that matter; seeded random sweeps cover
// the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "convert_text.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "facetab/parse/face_line.hpp"
#include "facetab/parse/fast_numbers.hpp"
#include "facetab/csv/flag_names.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "random_map.hpp"
#include "facetab/csv/row_writer.hpp"
#include "facetab/parse/scan_rules.hpp"
#include "facetab/parse/whole_line_reader.hpp"

namespace {

using facetab::Cursor;
using facetab::testing::Random;
using facetab::testing::random_face_line;
using facetab::testing::random_number;
using facetab::testing::random_other_form_face_line;
using facetab::testing::random_prefix;
using facetab::testing::random_suffix;
using facetab::testing::random_map;

// Comparing bits is stricter than comparing floats: it tells -0 from 0 and lets a NaN equal itself
// when its payload is the same. memcpy is used because reading a float through an integer pointer
// would break the aliasing rules.
std::uint32_t bits_of(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The outcome of one read. After a failed read both numbers are 0 and mean nothing, so they are
// compared only when ok is set.
struct FloatRead {
    bool ok;
    std::size_t consumed;
    std::uint32_t bits;
};

// The reference for the float readers. The count starts at the beginning of the text, so skipped
// white space is part of it: " 7 " consumes 2. Where scan_float leaves its cursor on failure is
// not reported and so not demanded of the others.
FloatRead exact_float(std::string_view text)
{
    Cursor cur(text);
    float value = 0;
    const bool ok = facetab::scan_float(cur, value);
    return {ok, ok ? static_cast<std::size_t>(cur.pos - text.data()) : 0,
            ok ? bits_of(value) : 0};
}

// Every fast float reader on `text`, checked against scan_float.
void expect_floats_agree(const std::string& text)
{
    const FloatRead expected = exact_float(text);
    {
        // skip_float gives no value, so its verdict and its end position are all there is to
        // check.
        Cursor cur(text);
        const bool ok = facetab::skip_float(cur);
        EXPECT_EQ(expected.ok, ok) << '"' << text << '"';
        if (ok && expected.ok) {
            EXPECT_EQ(expected.consumed, static_cast<std::size_t>(cur.pos - text.data()))
                << '"' << text << '"';
        }
    }
    {
        Cursor cur(text);
        float value = 0;
        // This reader may decline a number that scan_float accepts, and that is no failure. When
        // it does accept, the exact reader must accept too, with the same end and the same bits.
        if (facetab::scan_plain_float(cur, value)) {
            ASSERT_TRUE(expected.ok) << '"' << text << '"';
            EXPECT_EQ(expected.consumed, static_cast<std::size_t>(cur.pos - text.data()))
                << '"' << text << '"';
            EXPECT_EQ(expected.bits, bits_of(value)) << '"' << text << '"';
        } else {
            // A declined read has to leave the cursor at the start, white space included, so that
            // the exact reader can be run from the same place.
            EXPECT_EQ(text.data(), cur.pos) << "declined but moved: \"" << text << '"';
        }
    }
    {
        Cursor cur(text);
        float value = 0;
        // Unlike the plain reader, this one has the final say, so accepting and refusing must both
        // match scan_float.
        const bool ok = facetab::scan_float_fast(cur, value);
        EXPECT_EQ(expected.ok, ok) << '"' << text << '"';
        if (ok && expected.ok) {
            EXPECT_EQ(expected.consumed, static_cast<std::size_t>(cur.pos - text.data()))
                << '"' << text << '"';
            EXPECT_EQ(expected.bits, bits_of(value)) << '"' << text << '"';
        }
    }
}

TEST(FastPaths, FloatTokensReadAsScanFloatReadsThem)
{
    // The table sits around the points where a short conversion stops being exact. 16777216 is
    // 2^24, up to which a float holds each whole number; 16777217 has to round. Pairs such as
    // 0.0000000001 and 0.00000000001 have ten and eleven digits after the point. Others end early:
    // 1.5.5 is read as 1.5 and leaves .5 for the next read, and 1-2 leaves -2.
    const char* const tokens[] = {"0",
                                  "-0",
                                  "+0",
                                  "7",
                                  "16",
                                  "-2448",
                                  "0.5",
                                  "-.5",
                                  ".5",
                                  "5.",
                                  "-5.",
                                  "0.25",
                                  "-105.25",
                                  "0.333333",
                                  "0.0625",
                                  "123456.789",
                                  "16777216",
                                  "16777217",
                                  "-16777217",
                                  "1677721.7",
                                  "0.0000000001",
                                  "0.00000000001",
                                  "0.000000000000",
                                  "1.0000000001",
                                  "1.00000000001",
                                  "00000000000000012.5",
                                  "99999999",
                                  "12345678.9",
                                  "1234567.89",
                                  "1.5.5",
                                  "1-2",
                                  "-",
                                  "+",
                                  ".",
                                  "-.",
                                  "--1",
                                  "+-1",
                                  "-+1",
                                  "1e5",
                                  "1E",
                                  "1e+",
                                  "2.5e-3",
                                  "0x10",
                                  "0x",
                                  "00x1",
                                  "-0x1p4",
                                  "inf",
                                  "-Infinity",
                                  "nan",
                                  "nan(12)",
                                  "(",
                                  ")",
                                  "",
                                  "0.99999999",
                                  "2147483647",
                                  "1e10",
                                  "3.4028236e38",
                                  "1e-50"};
    // A suffix can change the number rather than follow it: 1 with E7 becomes 1E7, and 0 with X1
    // becomes a hexadecimal number. A fast reader must notice that before it settles on the digits
    // it has seen.
    const char* const suffixes[] = {"",  " ",  ")",  "e",
                                    "x", "E7", "X1", " 0 0 0 1 1 0 0 0"};
    for (const char* token : tokens) {
        for (const char* prefix : {"", " ", "\t\v"}) {
            for (const char* suffix : suffixes) {
                expect_floats_agree(std::string(prefix) + token + suffix);
            }
        }
    }
}

TEST(FastPaths, RandomFloatTokensReadAsScanFloatReadsThem)
{
    Random random(20240611);
    for (int i = 0; i < 100000; ++i) {
        expect_floats_agree(random_prefix(random) + random_number(random) +
                            random_suffix(random));
        // Stops at the first text that fails, so that one broken rule does not print thousands of
        // reports. HasFailure also sees the EXPECT failures inside the helper.
        if (HasFailure()) {
            return;
        }
    }
}

// Runs scan_int and scan_int_fast from the same start. The fast one has to give the same verdict
// both ways, not merely decline; value and end position count only after a successful read.
void expect_ints_agree(const std::string& text)
{
    Cursor exact(text);
    std::int32_t expected = 0;
    const bool expected_ok = facetab::scan_int(exact, expected);
    Cursor fast(text);
    std::int32_t value = 0;
    const bool ok = facetab::scan_int_fast(fast, value);
    ASSERT_EQ(expected_ok, ok) << '"' << text << '"';
    if (ok) {
        EXPECT_EQ(expected, value) << '"' << text << '"';
        EXPECT_EQ(exact.pos, fast.pos) << '"' << text << '"';
    }
}

TEST(FastPaths, IntegersReadAsScanIntReadsThem)
{
    // Digit strings of eight, nine and more characters, and values on either side of the 32-bit
    // limits, where the result saturates: 2147483648 must come out as 2147483647. The suffix 9
    // below lengthens each of them by one digit, which turns 12345678 into a nine-digit number.
    const char* const tokens[] = {"0",
                                  "-0",
                                  "+7",
                                  "12345678",
                                  "-12345678",
                                  "123456789",
                                  "2147483647",
                                  "2147483648",
                                  "-2147483649",
                                  "4294967295",
                                  "99999999999999999999",
                                  "00000000000000000001",
                                  "-",
                                  "+",
                                  "",
                                  "x",
                                  "1.5",
                                  "-+1",
                                  "0x10"};
    for (const char* token : tokens) {
        // The long suffix gives plenty of text behind the token and the empty one gives none, so a
        // reader that looks at several bytes at once is tried both with room to spare and right at
        // the end.
        for (const char* suffix : {"", " ", " 0 0 0 0 0 0 0 0", "9", "x"}) {
            expect_ints_agree(std::string(" ") + token + suffix);
            expect_ints_agree(std::string(token) + suffix);
        }
    }
    Random random(7);
    for (int i = 0; i < 50000 && !HasFailure(); ++i) {
        expect_ints_agree(random_prefix(random) + random_number(random) +
                          random_suffix(random));
    }
}

TEST(FastPaths, TokensReadAsScanTokenReadsThem)
{
    Random random(99);
    for (int i = 0; i < 50000 && !HasFailure(); ++i) {
        std::string text = random_prefix(random);
        // From 0 to 23 characters. Length 0 leaves just the prefix and the suffix, so texts with
        // no token at all can occur too.
        const std::size_t length = random.below(24);
        for (std::size_t j = 0; j < length; ++j) {
            // Mostly texture characters, sometimes white space or another
            // control character (which is part of a token, not an end).
            const std::size_t kind = random.below(20);
            // Of 20 kinds, one gives white space, one a character below 32 and the other 18 a
            // texture character. The bytes \x80 and \xff are negative where char is signed, so a
            // reader that compares a plain char with a blank would end the token there.
            text += kind == 0   ? random.pick(" \t\n\v\f\r")
                    : kind == 1 ? static_cast<char>(random.below(32))
                                : random.pick("abcz09/_+-,.\"~\x7f\x80\xff");
        }
        text += random_suffix(random);
        Cursor exact(text);
        std::string_view expected;
        const bool expected_ok = facetab::scan_token(exact, expected);
        Cursor fast(text);
        std::string_view token;
        const bool ok = facetab::scan_token_fast(fast, token);
        ASSERT_EQ(expected_ok, ok) << '"' << text << '"';
        if (ok) {
            // The addresses are compared, not only the characters: a token is a view into the text
            // that was read, and both readers must point at the same place in it.
            EXPECT_EQ(expected.data(), token.data()) << '"' << text << '"';
            EXPECT_EQ(expected.size(), token.size()) << '"' << text << '"';
            EXPECT_EQ(exact.pos, fast.pos) << '"' << text << '"';
        }
    }
}

// A face line in any of its forms read field by field with the exact
// scanf-rule readers only: the definition the faster readers are held to.
using facetab::FaceForm;

// Reads an opening character, count floats and a closing character, with optional white space
// before each of them. On false the cursor may stand anywhere in the group, which is fine because
// the caller gives up the line.
bool reference_bracketed(Cursor& cur, char open, char close, int count, float* last)
{
    facetab::skip_space(cur);
    if (cur.at_end() || *cur.pos != open) {
        return false;
    }
    ++cur.pos;
    // Overwritten in each round, so after the loop it holds the last number of the group. For the
    // axis [ 1 0 0 16 ] that is the shift, 16; for the three points the caller passes a null
    // pointer and the number is dropped.
    float value = 0;
    for (int i = 0; i < count; ++i) {
        if (!facetab::scan_float(cur, value)) {
            return false;
        }
    }
    if (last != nullptr) {
        *last = value;
    }
    facetab::skip_space(cur);
    if (cur.at_end() || *cur.pos != close) {
        return false;
    }
    ++cur.pos;
    return true;
}

// Tries the fields strictly in line order and returns none at the first that fails. The face may
// then be partly filled, unlike with the readers under test, so callers must look at the form
// before they use the fields.
FaceForm reference_face(std::string_view line, facetab::FaceFields& face)
{
    Cursor cur(line);
    for (int point = 0; point < 3; ++point) {
        if (!reference_bracketed(cur, '(', ')', 3, nullptr)) {
            return FaceForm::none;
        }
    }
    if (!facetab::scan_token(cur, face.texture)) {
        return FaceForm::none;
    }
    facetab::skip_space(cur);
    // One character decides the form: a '[' after the texture can only open an axis, since no
    // number starts with it. at_end is asked first because the cursor must not be dereferenced at
    // the end of the line.
    const bool valve = !cur.at_end() && *cur.pos == '[';
    // The condition is true when a read fails. The || operators run from left to right and stop at
    // the first failure, which keeps the reads in the order of the line: horizontal shift or axis
    // first, then the vertical one.
    if (valve ? !reference_bracketed(cur, '[', ']', 4, &face.h_shift) ||
                    !reference_bracketed(cur, '[', ']', 4, &face.v_shift)
              : !facetab::scan_float(cur, face.h_shift) ||
                    !facetab::scan_float(cur, face.v_shift)) {
        return FaceForm::none;
    }
    if (!facetab::scan_float(cur, face.rotate) ||
        !facetab::scan_float(cur, face.h_stretch) ||
        !facetab::scan_float(cur, face.v_stretch)) {
        return FaceForm::none;
    }
    // Kept because a failed scan_int may already have moved the cursor, while the test for a line
    // without integers has to start right behind the last stretch.
    const Cursor after_numbers = cur;
    // Once a first integer is there, the other two are required. "1 1 1 2" after the rotation
    // therefore gives none and does not fall back to the form without integers.
    if (facetab::scan_int(cur, face.content)) {
        return facetab::scan_int(cur, face.surface) &&
                       facetab::scan_int(cur, face.value)
                   ? (valve ? FaceForm::valve : FaceForm::standard)
                   : FaceForm::none;
    }
    // Without the integers: nothing more, or white space and a comment.
    Cursor rest = after_numbers;
    facetab::skip_space(rest);
    const std::string_view after = rest.rest();
    // A comment counts only when white space separates it from the last number. So "1 1 //x" is a
    // face without integers, but "1 1//x" is none. substr(0, n) is valid on an empty view and
    // simply gives an empty one.
    const bool comment = rest.pos != after_numbers.pos &&
                         (after.substr(0, 1) == ";" || after.substr(0, 1) == "#" ||
                          after.substr(0, 2) == "//");
    if (!rest.at_end() && !comment) {
        return FaceForm::none;
    }
    // The zeros look just like a written "0 0 0"; integers_left_out is what keeps the two apart.
    face.content = face.surface = face.value = 0;
    face.integers_left_out = true;
    return valve ? FaceForm::valve : FaceForm::no_integers;
}

// Both faces must have been read from the same buffer, because textures are compared by address
// and length. A face read from another copy of the line needs its texture moved over first. Floats
// are compared by their bits, and quote_free is left to the callers, as the exact reference does
// not set it.
void expect_same_face(const facetab::FaceFields& expected,
                      const facetab::FaceFields& face, const std::string& line)
{
    EXPECT_EQ(expected.texture.data(), face.texture.data()) << line;
    EXPECT_EQ(expected.texture.size(), face.texture.size()) << line;
    EXPECT_EQ(bits_of(expected.h_shift), bits_of(face.h_shift)) << line;
    EXPECT_EQ(bits_of(expected.v_shift), bits_of(face.v_shift)) << line;
    EXPECT_EQ(bits_of(expected.rotate), bits_of(face.rotate)) << line;
    EXPECT_EQ(bits_of(expected.h_stretch), bits_of(face.h_stretch)) << line;
    EXPECT_EQ(bits_of(expected.v_stretch), bits_of(face.v_stretch)) << line;
    EXPECT_EQ(expected.content, face.content) << line;
    EXPECT_EQ(expected.surface, face.surface) << line;
    EXPECT_EQ(expected.value, face.value) << line;
    EXPECT_EQ(expected.integers_left_out, face.integers_left_out) << line;
}

// The reader of a line in place, inside a block: the line is followed by
// its '\n' and by more map text, which must not change what is read. Every
// build of the reader this processor runs, the scalar one included, must
// read it alike.
void expect_in_place_agrees(const std::string& line, FaceForm expected_form,
                            const facetab::FaceFields* expected)
{
    if (line.find('\n') != std::string::npos) {
        return;  // lines in a map hold no line feed
    }
    // The array has room for the largest number of builds; whole_line_builds fills it and returns
    // how many of the entries are in use.
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t build_count = facetab::whole_line_builds(builds);
    // The text after the line holds parentheses, a comma, quotes and numbers, so a reader that
    // looks past the '\n' without masking it off finds something to trip over.
    std::string block = line + "\n( 1 2 3 ) \"x,y\" 9.5 -7 .\n";
    // Pads with '5' or cuts, so that the block ends exactly one window after the line. A window
    // that starts anywhere in the line thus stays inside the string, and a number at the end of
    // the line would grow if padding leaked into it.
    block.resize(line.size() + facetab::whole_line_window, '5');
    // The line without its leading white space. For a line of nothing but white space
    // find_first_not_of gives npos, with which substr would throw; the minimum turns it into the
    // line's length and the text becomes empty.
    const std::string_view text = std::string_view(line).substr(
        std::min(line.find_first_not_of(" \t\v\f\r"), line.size()));
    // What the first build decided, for each kind of read: every build
    // decides the same lines, so that none declines what another reads.
    bool first_build_read[3] = {};
    for (std::size_t b = 0; b < build_count; ++b) {
        const facetab::WholeLineBuild& build = builds[b];
        // A build may read the short fields another way than all of them,
        // but every line it reads whole it reads for the short fields too
        // (the full read declines more: numbers it cannot convert exactly).
        bool read_short = false;
        // The order matters: read_short is set in the short_fields round and tested in the
        // all_fields round after it.
        for (const auto read : {facetab::WholeLineRead::length_only,
                                facetab::WholeLineRead::short_fields,
                                facetab::WholeLineRead::all_fields}) {
            SCOPED_TRACE(std::string(build.name) + " build, read " +
                         std::to_string(static_cast<int>(read)));
            facetab::FaceFields face;
            // The reader is given a pointer and no length, so it has to find the end of the line
            // from the '\n' by itself. That is why the result carries the length.
            const facetab::WholeLine found = build.read(block.data(), read, face);
            // The kind of read serves as index, so the three enumerators have to keep the values 0
            // to 2. The first build stores its verdict and is then compared with itself; later
            // builds are compared with it.
            bool& first_read = first_build_read[static_cast<int>(read)];
            if (b == 0) {
                first_read = found.face_read;
            }
            EXPECT_EQ(first_read, found.face_read)
                << "decided otherwise than the " << builds[0].name
                << " build: " << line;
            if (read == facetab::WholeLineRead::short_fields) {
                read_short = found.face_read;
            } else if (read == facetab::WholeLineRead::all_fields) {
                EXPECT_TRUE(read_short || !found.face_read)
                    << "read for all fields and not for the short ones: " << line;
            }
            // A line this long is not measured to its end: the reader reports the limit as the
            // length and reads no face, which tells the caller to handle the line another way. The
            // remaining checks do not apply to it.
            if (line.size() >= facetab::whole_line_limit) {
                EXPECT_EQ(facetab::whole_line_limit, found.length) << line;
                EXPECT_FALSE(found.face_read) << line;
                continue;
            }
            // The '\n' is not counted. This check is fatal because the positions below mean little
            // once the end of the line is wrong.
            ASSERT_EQ(line.size(), found.length) << line;
            // The difference is the number of white space characters in front: 1 for a line that
            // starts with one tab, and the whole length for a blank line.
            EXPECT_EQ(line.size() - text.size(), found.text_start) << line;
            EXPECT_EQ(!text.empty() && text[0] == '(', found.starts_face) << line;
            // Declining is allowed, since the general readers can still take the line. But when
            // all fields were asked for, the reader of a separate copy must then decline it as
            // well, so that the way a line is reached does not decide how it is read.
            if (!found.face_read) {
                facetab::FaceFields copy;
                EXPECT_FALSE(read == facetab::WholeLineRead::all_fields &&
                             facetab::parse_whole_line(line, copy) != FaceForm::none)
                    << "the copy is read and the line in place is not: " << line;
                continue;
            }
            // A read for the length alone must not claim to have read a face, however plain the
            // line is.
            ASSERT_NE(facetab::WholeLineRead::length_only, read) << line;
            ASSERT_NE(nullptr, expected)
                << "accepted a line that is no face: " << line;
            EXPECT_EQ(expected_form, found.form) << line;
            // Line and block are different strings, so the texture's offset is compared instead of
            // its address.
            EXPECT_EQ(expected->texture.data() - line.data(),
                      face.texture.data() - block.data())
                << line;
            EXPECT_EQ(expected->texture.size(), face.texture.size()) << line;
            EXPECT_EQ(expected->content, face.content) << line;
            EXPECT_EQ(expected->surface, face.surface) << line;
            // A short read promises only texture, content and surface, which were checked above.
            // The shifts, rotation, stretches and the value are compared for the full read alone.
            if (read == facetab::WholeLineRead::all_fields) {
                // The same fields with the texture pointing to its place in the line instead of
                // the block, as expect_same_face compares addresses.
                facetab::FaceFields relocated = face;
                relocated.texture = {line.data() + (face.texture.data() - block.data()),
                                     face.texture.size()};
                expect_same_face(*expected, relocated, line);
            }
            // Quoting may only be skipped when the line holds neither ',' nor '"'.
            if (face.quote_free) {
                // Tested in one direction only: quote_free may stay false on a line without such
                // characters, which costs a needless test and nothing else. The text after the
                // line has both characters and may be the cause.
                EXPECT_EQ(std::string::npos, line.find_first_of(",\"")) << line;
            }
        }
    }
}

// The whole-line reader (when it decides), in place and on a copy, the
// standard face reader and the reader of every form must agree with the
// reference on `line`.
void expect_face_agrees(const std::string& line)
{
    // Everything below is measured against this one read. The ASSERT checks leave the function at
    // the first differing form, because fields of two different forms are not worth comparing.
    facetab::FaceFields expected;
    const FaceForm expected_form = reference_face(line, expected);
    const bool is_face = expected_form != FaceForm::none;
    facetab::FaceFields plain;
    // none means here that the whole-line reader does not decide, not that the line is no face; so
    // nothing is demanded in that case until the general readers are reached.
    const FaceForm plain_form = facetab::parse_whole_line(line, plain);
    if (plain_form != FaceForm::none) {
        ASSERT_EQ(expected_form, plain_form) << line;
        expect_same_face(expected, plain, line);
        // Only a line free of ',' and '"' may skip the quoting test.
        EXPECT_EQ(line.find_first_of(",\"") == std::string::npos, plain.quote_free)
            << line;
    }
    // Every kernel this processor runs reads the copy alike.
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t build_count = facetab::whole_line_builds(builds);
    for (std::size_t b = 0; b < build_count; ++b) {
        SCOPED_TRACE(std::string(builds[b].name) + " kernel, a copy of the line");
        facetab::FaceFields copy;
        // Here none is compared too: each build must decline exactly the copies that
        // parse_whole_line declines.
        ASSERT_EQ(plain_form, builds[b].parse(line, copy)) << line;
        if (plain_form != FaceForm::none) {
            expect_same_face(plain, copy, line);
            EXPECT_EQ(plain.texture.data(), copy.texture.data()) << line;
            EXPECT_EQ(plain.quote_free, copy.quote_free) << line;
        }
    }
    facetab::FaceFields face;
    // The standard reader has no notion of declining. It must return true for the standard form
    // and false for the other forms, even where they are valid faces.
    ASSERT_EQ(expected_form == FaceForm::standard, facetab::parse_face_line(line, face))
        << line;
    if (expected_form == FaceForm::standard) {
        expect_same_face(expected, face, line);
    }
    facetab::FaceFields any;
    ASSERT_EQ(expected_form, facetab::parse_face_line_any_form(line, any)) << line;
    if (is_face) {
        expect_same_face(expected, any, line);
    }
    // A null pointer stands for "no face", because the reference may have left some fields in
    // expected before it gave up.
    expect_in_place_agrees(line, expected_form, is_face ? &expected : nullptr);
}

TEST(FastPaths, FaceLinesReadAsTheFieldByFieldReaderReadsThem)
{
    // Among these are lines whose blanks do not match their fields. In "t 1.5.5 0 0 1 1 0 0 0" the
    // floats come out as 1.5, .5, 0, 0 and 1, the integers as 1, 0 and 0, and the last 0 is
    // ignored. A reader that splits at blanks would see another face, so it must either decline or
    // find the same split.
    const char* const lines[] = {
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 0 0 0",
        ("( -2448 1504 -848 ) ( -2448 1512 -848 ) ( -2448 1504 -800.0625 ) "
         "e3u1/rocks2_2 0 -105.25 22.5 0.333333 -0.5 134217728 48 300"),
        "(0 0 0) (64 0 0) (0 64 0) t 0 0 0 1 1 0 0 0",
        "( 1-2 3 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 0",
        // Fields that split into other numbers when read one by one.
        "( 1-2 3 4 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 0",
        "( 1.2.3 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 1.5.5 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 7-3 0 0",
        "(0 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 )t 0 0 0 1 1 0 0 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t -.5 +.5 5. 1 1 +12345678901234567 -2147483649 99999999999999999",
        // Integers of 15 to 17 characters, signed and not.
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 123456789012345 1234567890123456 12345678901234567",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 -12345678901234 +123456789012345 -1234567890123456",
        "( 1e3 0x10 inf ) ( 0 0 0 ) ( 0 0 0 ) t 1e1 -nan 0x1p3 5. .5 -1 +2 3",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 0junk more",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0.5 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 1.5 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 16777217 0.1 1.00000000001 1 1 9 9 9",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 4294967295 -99999999999 7",
        // Numbers of seven to nine characters, where a field's own eight
        // bytes stop telling its length, up to the end of the line.
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t -105.625 1234.567 -12.5 1 1 -1234567 12345678 -12345678",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t -105.6250 .1234567 1.234567\t1 1 123456789 +1234567 99999999",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 123456789",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 -1234567",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 -1.23456",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 - 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t . 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 5.",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 .5",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1",
        // The other forms `all` reads, and lines just outside them.
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 0 16 0",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 0 16 0 x",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 0 16",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 1",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 1.5 2 3",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] ( 0 -1 0 -8 ) 90 0.5 0.5",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 [ 0 -1 0 -8 ] ] 90 0.5 0.5",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex ] 1 0 0 16 [ [ 0 -1 0 -8 ] 90 0.5 0.5",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 1.5.5 ] [ 0 -1 0 -8 ] 90 0.5 0.5",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [1 0 0 16] [0 -1 0 -8] 90 0.5 0.5",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 0.5 \t ",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex [ 1 0 0 16 ] [ 0 -1 0 -8 ] 90 0.5 123456789",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 ",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 x",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1.5.5",
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) [ 0 0 0 1 1",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) a\"b 0 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) a,b 0 0 0 1 1 0 0 0",
        "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 0 0 0 1 1 0 0 0 \"classname\" \"x\"",
        // Every white space character between fields, and in front.
        "\t(\t0\v0\f0\r)\t( 64 0 0 )\v( 0 64 0 )\fbase/floor\r0\t0 0 1\v1 0\f0 0\r",
        "\v( 0 0 0 )\r( 64 0 0 ) ( 0 64 0 ) tex\f[ 1 0 0 16 ]\v[ 0 -1 0 -8 ]\t90 0.5 0.5\r",
    };
    for (const char* line : lines) {
        expect_face_agrees(line);
    }
    // Long lines: past the whole-line reader's limit and across mask words.
    const std::string long_texture(300, 't');
    // At more than 300 characters this line is for the general readers; the whole-line reader has
    // to report its limit and nothing else.
    expect_face_agrees("( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) " + long_texture +
                       " 0 0 0 1 1 0 0 0");
    // The three points take 30 bytes, so this texture covers bytes 30 to 179. No field begins or
    // ends in the whole second mask word, bytes 64 to 127, and the line's 202 bytes are still
    // short enough to be read in one go.
    const std::string mid_texture(150, 'u');
    expect_face_agrees("( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) " + mid_texture +
                       " 1.5 -2 3 0.25 4 1 2 3");
    // Each of the five floats in turn holds a sign, a point at either end,
    // eight characters, a mantissa at or past 2^24, or each count of
    // digits after the point, where the others hold plain ones: the floats
    // may be read side by side.
    for (const char* value :
         {"-0", "+.5", "-12.5", "1234567.", ".1234567", "-0.0625", "16777216",
          "16777217", "1677721.7", "-1677721.6", "+99999.9", "7", "0.25", "-1.125",
          "1.23456", "-.000001", "+3.000000"}) {
        // Puts the value into one place after another. With 7 at position 2 the floats read "1 1 7
        // 1 1", followed by the integers 1 2 3.
        for (unsigned position = 0; position < 5; ++position) {
            std::string floats;
            for (unsigned k = 0; k < 5; ++k) {
                floats += k == position ? value : "1";
                floats += ' ';
            }
            expect_face_agrees("( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t " + floats + "1 2 3");
        }
    }
    // The same floats with more white space after them than one blank,
    // before the next field or the line's end, in both forms with and
    // without the integers: what follows a float is never part of it.
    const char* const gaps[] = {"  ", "\t", " \t ", "   ", "       "};
    for (const char* value : {"-0", "+.5", "-12.5", "1234567.", ".1234567", "-0.0625",
                              "16777216", "1677721.7", "7", "-1", "0.25"}) {
        for (const char* gap : gaps) {
            for (unsigned position = 0; position < 5; ++position) {
                // The neighbours differ from one another in sign, in length and in where the point
                // stands, so a value that lands in the wrong field is noticed.
                std::string floats[5] = {"1", "-2.5", "3", ".25", "5."};
                floats[position] = value;
                const std::string standard =
                    "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t " + floats[0] + " " +
                    floats[1] + " " + floats[2] + " " + floats[3] + " " + floats[4];
                // The same five floats in the bracketed form: the first two become the fourth
                // number of each axis, the other three follow the brackets.
                const std::string valve = "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t [ 1 0 0 " +
                                          floats[0] + " ] [ 0 1 0 " + floats[1] +
                                          " ] " + floats[2] + " " + floats[3] + " " +
                                          floats[4];
                // Both forms are tried with the gap and no integers, with the integers, and with
                // the gap once more behind them.
                for (const std::string& line : {standard, valve}) {
                    // The gap after the last float, then after every field
                    // from the texture on.
                    expect_face_agrees(line + gap);
                    expect_face_agrees(line + gap + "1 2 3");
                    expect_face_agrees(line + gap + "1 2 3" + gap);
                    std::string wide = line;
                    // Starts at the first character after " t ", so the blanks between the points
                    // keep their width while those among the numbers and brackets are widened.
                    for (std::size_t i = wide.find(" t ") + 3; i < wide.size(); ++i) {
                        if (wide[i] == ' ') {
                            wide.replace(i, 1, gap);
                            // Steps over the gap just put in; the loop's own ++i does the last
                            // step. Gaps contain blanks themselves, so without this the loop would
                            // replace its own insertions again and again without end.
                            i += std::string(gap).size() - 1;
                        }
                    }
                    expect_face_agrees(wide + gap + "1 2 3");
                    expect_face_agrees(wide);
                }
            }
        }
    }
    // Integers of every length the readers tell apart, each in each of
    // the three places, with the same white space after each of them.
    for (const char* value :
         {"0", "-1", "+7", "-0", "1234567", "12345678", "-1234567", "+1234567",
          "123456789", "-12345678", "2147483648", "+12345678901234567"}) {
        for (const char* gap : gaps) {
            for (unsigned position = 0; position < 3; ++position) {
                // Each integer is preceded by the gap, so the string can be joined straight to the
                // last float.
                std::string integers;
                for (unsigned k = 0; k < 3; ++k) {
                    integers += gap;
                    integers += k == position ? value : "5";
                }
                // The same integers behind the standard and the bracketed form, since the two
                // reach their integers at different fields.
                for (const char* floats :
                     {"t 1 -2.5 3 .25 5.", "t [ 1 0 0 1 ] [ 0 1 0 -2.5 ] 3 .25 5."}) {
                    const std::string line =
                        std::string("( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ") + floats +
                        integers;
                    expect_face_agrees(line);
                    expect_face_agrees(line + gap);
                    // Text behind the third integer is ignored in both forms, so the comment must
                    // not change the result.
                    expect_face_agrees(line + gap + "//x");
                }
            }
        }
    }
    // A first coordinate of 1 to 60 digits moves every later field, one
    // after another, across the byte where the second mask word begins.
    for (std::size_t digits = 1; digits <= 60; ++digits) {
        // The texture stands at byte 29 + digits. With 34 digits it is the last byte of the first
        // 64, at 63; with 35 it is the first byte of the second mask word, at 64. The last integer
        // stands 22 bytes further on and crosses over at 13 digits.
        expect_face_agrees("( " + std::string(digits, '7') +
                           " 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t -1.5 2 3 0.25 4 5 6 7");
    }
    // Textures of 63 to 66 and of 80 characters: fields as long as a mask
    // word and longer, on lines the whole-line reader takes.
    for (const std::size_t texture : {63u, 64u, 65u, 66u, 80u}) {
        // The two lines differ only in the blanks inside the parentheses, which moves the texture
        // six bytes forward and so changes where it meets the mask words.
        expect_face_agrees("( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) " +
                           std::string(texture, 'v') + " 1 2 3 4 5 6 7 8");
        expect_face_agrees("(0 0 0) (0 0 0) (0 0 0) " + std::string(texture, 'v') +
                           " 1 2 3 4 5 6 7 8");
    }
    // Lines of 255 to 257 characters, the last field ending at the limit,
    // and a line that is nothing but one-character fields.
    for (const std::size_t texture : {209u, 210u, 211u}) {
        // The points take 30 bytes and the numbers after the texture 16, so 209 characters of
        // texture make a line of 255.
        expect_face_agrees("( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) " +
                           std::string(texture, 'v') + " 0 0 0 1 1 0 0 7");
    }
    std::string crowded = "( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) t 1 2 3 4 5 6 7 8";
    // The line starts at 47 bytes and grows by two, so it ends at exactly 255 with 104 additional
    // fields. These follow the third integer and must be ignored, however many there are.
    while (crowded.size() < 255) {
        crowded += " 9";
    }
    expect_face_agrees(crowded);
}

TEST(FastPaths, RandomFaceLinesReadAsTheFieldByFieldReaderReadsThem)
{
    Random random(4242);
    std::size_t with_nul = 0;  // a NUL byte is an ordinary byte to the readers
    for (int i = 0; i < 30000 && !HasFailure(); ++i) {
        // One line of each kind per round, which makes 60000 lines when nothing fails.
        for (const std::string& line :
             {random_face_line(random), random_other_form_face_line(random)}) {
            with_nul += line.find('\0') != std::string::npos ? 1u : 0u;
            expect_face_agrees(line);
        }
    }
    // Guards the test itself: if the generator stopped producing NUL bytes, the comparison would
    // still pass but would no longer cover them.
    EXPECT_GT(with_nul, 1000u);
}

// A whole map converted in one piece reads face lines in place; fed in
// blocks shorter than a window, every line is cut out and read on its own.
// Both must give the same CSV and the same counts in every layout, under
// the standard rules and with `all`, with the entity column and without.
TEST(FastPaths, MapsReadInPlaceAsLineByLine)
{
    const std::string map = random_map(777, 20000);
    // The pairs are the settings all and entity, in their four combinations.
    for (const auto& [all, entity] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        for (const auto& layout : facetab::every_layout) {
            SCOPED_TRACE(std::string(layout.name) + (all ? " all" : "") +
                         (entity ? " entity" : ""));
            facetab::ConvertOptions options = layout.options;
            options.all = all;
            options.entity = entity;
            std::string whole;
            // convert_map_text writes the header itself. The scanner further down does not, which
            // is why append_header is called for it first.
            const facetab::FaceCounts counts =
                facetab::convert_map_text(map, whole, options, "\n");
            std::string by_lines;
            facetab::append_header(by_lines, options, "\n");
            facetab::MapScanner scanner(options, {}, "\n");
            // Blocks of 100 bytes cut lines at arbitrary places, so the scanner has to carry the
            // start of a line over to the next feed. substr shortens the last block by itself.
            for (std::size_t at = 0; at < map.size(); at += 100) {
                scanner.feed(std::string_view(map).substr(at, 100), by_lines);
            }
            // Needed after the last feed: until then the scanner cannot know that a line without a
            // line end is complete.
            scanner.finish(by_lines);
            EXPECT_EQ(by_lines, whole);
            // The counts are a separate result from the text and could differ even when the rows
            // agree.
            EXPECT_TRUE(counts == scanner.faces());
            // The map gives rows enough to tell the two ways apart.
            EXPECT_GT(std::count(whole.begin(), whole.end(), '\n'), 2000);
        }
    }
}

// The rows of `map` when every line is handed on its own to the general
// reading of a line (no line is read in place), and the counts.
struct LineByLine {
    std::string rows;
    facetab::FaceCounts faces;
    facetab::BrushContext state;  // after the last line
};

// The reference for reading in place. It cuts the map at each '\n' itself and passes the lines one
// by one to scan_map_line, with one context that carries classname, brush, depth and line number
// from line to line. No header is written.
LineByLine scan_line_by_line(std::string_view map,
                             const facetab::ConvertOptions& options)
{
    facetab::BrushContext context;
    facetab::ScanOutput out;
    while (!map.empty()) {
        // Without a further '\n' the rest of the map is the last line. A map that ends in '\n'
        // gives no additional empty line, because the loop stops when nothing is left.
        const std::size_t end = std::min(map.find('\n'), map.size());
        std::string_view line = map.substr(0, end);
        // Takes off one carriage return, the one of a CR LF line end. Another one before it would
        // stay and belong to the line.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Counted before the line is scanned, so that a row carries the number of its own line and
        // the first line is 1.
        ++context.line;
        facetab::scan_map_line(line, context, out, options, "\n");
        // On a last line without '\n', end + 1 would be one past the size, and remove_prefix must
        // not be given more than the view holds.
        map.remove_prefix(std::min(end + 1, map.size()));
    }
    return {std::string(out.rows.text()), out.faces, context};
}

// A brush marker line, a comment or an entity key line, ahead of a brush
// and inside one, in a map whose lines are read in place, gives the rows,
// line numbers and counts the general reading of each line on its own
// gives. The plainest markers are read in one pass; every line here that
// is not quite one must be left to the general reading.
TEST(FastPaths, MarkerAndKeyLinesReadInPlaceAsLineByLine)
{
    using namespace std::string_literals;
    // Most entries miss a plain marker by one detail: a blank, a letter's case, a sign or a tail.
    // Nine digits fit a 32-bit integer whatever they are, ten may not, so both lengths are here.
    // Entries with a NUL need the s suffix, or they would end at it. Some are split in two
    // literals because "\0" directly before a 5 would be read as the single octal escape \05.
    const std::string lines[] = {"// brush 0",
                                 "// Brush 12",
                                 "// brush 000000042",
                                 "// Brush 123456789",
                                 "// Brush 1234567890",
                                 "// Brush 99999999999",
                                 "// Brush 2147483648",
                                 "// Brush 0000000000007",
                                 "// Brush -5",
                                 "// Brush +5",
                                 "// Brush  5",
                                 "// Brush\t5",
                                 "// Brush 5 ",
                                 "// Brush 5x",
                                 "// Brush 5// 6",
                                 "// Brush 5\r",
                                 "// Brush 5\v",
                                 "// BRUSH 5",
                                 "// bRush 5",
                                 "// brusH 5",
                                 "// Brushy 5",
                                 "// Brash 5",
                                 "//Brush 5",
                                 "///Brush 5",
                                 "// Brush",
                                 "// Brush ",
                                 "// Brush x",
                                 " // Brush 5",
                                 "\t// brush 5",
                                 "// Brush 5\0 7"s,
                                 "// Brush \0"s
                                 "5",
                                 "// Bru\0"s
                                 "sh 5",
                                 "{ //brush 5",
                                 "{ //brush 123456789",
                                 "{ //brush 1234567890",
                                 "{ //brush -5",
                                 "{ //brush  5",
                                 "{ //brush5",
                                 "{ //brush 5 ",
                                 "{ //brush 5\r",
                                 "{ //brush",
                                 "{ //brush ",
                                 "{ //Brush 5",
                                 "{ //BRUSH 5",
                                 "{//brush 5",
                                 "{  //brush 5",
                                 "{ /brush 5",
                                 "{ //brush 5\0"s,
                                 "; Brush 5",
                                 "; Brush 123456789",
                                 "; Brush 1234567890",
                                 "; Brush +5",
                                 "; Brush  5",
                                 "; Brush5",
                                 "; Brush 5\r",
                                 "; Brush",
                                 "; brush 5",
                                 "; BRUSH 5",
                                 ";Brush 5",
                                 ";  Brush 5",
                                 "; Brush \0"s
                                 "5",
                                 "/ Brush 5",
                                 "/",
                                 "//",
                                 "// b",
                                 "// brush 1 2",
                                 "// entity 3",
                                 "// classname",
                                 "//",
                                 "//{",
                                 "// BRUSH",
                                 "// brus",
                                 "// brushes",
                                 "//\0 brush 5"s,
                                 "// bru\0sh 5"s,
                                 "\"classname\" \"func_door\"",
                                 "\"classname\" \"\"",
                                 "\"classname\"\"x\"",
                                 "\"classname\" \"a,b\" \"x\"",
                                 "\"classname\" \"x\0y\""s,
                                 "\"classname\"",
                                 "\"classname\"\0 \"x\""s,
                                 "\"Classname\" \"func_door\"",
                                 "\"classnam\" \"x\"",
                                 "\"origin\" \"0 0 0\"",
                                 "\"message\" \"a \"classname\" \"b\"\"",
                                 "\"x\0\"classname\" \"y\""s,
                                 "\"",
                                 "\"\"",
                                 " \"classname\" \"lead\""};
    const std::string face = "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) tex 0 0 0 1 1 1 2 3";
    for (const std::string& tested : lines) {
        for (const char* line_end : {"\n", "\r\n"}) {
            std::string map;
            // The first brush sets a known state, number 7. The tested line then stands between
            // two brushes and, later, inside the third one before its face. The last brush shows
            // whether the state is still right after that. A tested line that opens a block shifts
            // the depth, and the reference has to follow the same text.
            for (const std::string& line :
                 {"{"s, "\"classname\" \"worldspawn\""s, "// Brush 7"s, "{"s, face,
                  "}"s, tested, "{"s, face, "}"s, "{"s, tested, face, "}"s, "{"s,
                  face, "}"s, "}"s}) {
                map += line + line_end;
            }
            // A piece's summary of how it changes the state reads the
            // plainest markers in one pass too.
            {
                SCOPED_TRACE(testing::PrintToString(tested) + " followed");
                facetab::StateChange change;
                // follow sums up what the text does to the scanning state without knowing the
                // state it starts from; apply then carries that out on a fresh context. The result
                // must equal the state that scanning the lines one by one leaves behind.
                change.follow(map);
                facetab::BrushContext followed;
                ASSERT_TRUE(change.apply(followed));
                // Only the state is used here, so default options will do.
                const facetab::BrushContext expected =
                    scan_line_by_line(map, facetab::ConvertOptions{}).state;
                // Dereferenced on both sides, so that the names are compared and not where they
                // are stored.
                EXPECT_EQ(*expected.classname, *followed.classname);
                EXPECT_EQ(expected.brush, followed.brush);
                EXPECT_EQ(expected.in_brush, followed.in_brush);
                EXPECT_EQ(expected.depth, followed.depth);
                EXPECT_EQ(expected.entity_brushes, followed.entity_brushes);
                EXPECT_EQ(expected.entities, followed.entities);
                EXPECT_EQ(expected.next_block, followed.next_block);
                EXPECT_EQ(expected.block, followed.block);
                EXPECT_EQ(expected.line, followed.line);
            }
            for (const bool all : {false, true}) {
                // Full hex rows with the line and entity columns on, so that a miscounted line or
                // block shows in the rows and not just in the final counts.
                facetab::ConvertOptions options{true, true, all, true, true};
                SCOPED_TRACE(testing::PrintToString(tested) +
                             (line_end[0] == '\r' ? " CR LF" : " LF") +
                             (all ? " all" : ""));
                std::string in_place;
                const facetab::FaceCounts faces =
                    facetab::convert_map_text(map, in_place, options, "\n");
                std::string header;
                facetab::append_header(header, options, "\n");
                const LineByLine expected = scan_line_by_line(map, options);
                // The reference gives rows alone, so the header goes in front of them before the
                // texts are compared.
                EXPECT_EQ(header + expected.rows, in_place);
                EXPECT_TRUE(expected.faces == faces);
            }
        }
    }
}

// A brush's rows start with the row lead and "classname,brush,", kept from
// one row to the next and only its number written again for the next
// brush. Numbers of every length after one another, and classnames that
// are quoted, long, empty (kept as it was) or the same again, give the
// prefix a row written whole gives, with a table's lead and without, and
// with the line column, the entity column or both.
TEST(FastPaths, RowPrefixesAsRowsWrittenWhole)
{
    // The name with a comma has to be quoted, the long one outgrows a small buffer, and func_door
    // comes back right after an empty name and then once more, where a kept prefix could wrongly
    // be taken for a current one.
    const std::string classnames[] = {"worldspawn", "func_door",
                                      "a,b",        std::string(300, 'c'),
                                      "",           "func_door",
                                      "func_door",  "x"};
    // The lengths jump on purpose: 5 after 1234567890 must leave none of the old digits behind,
    // and -2147483648 is the longest number at 11 characters. 99999999999 saturates to 2147483647,
    // and 0 follows itself.
    const char* const numbers[] = {"1234567890", "5", "-2147483648", "2147483647",
                                   "0",          "0", "5",           "99999999999",
                                   "-1",         "12"};
    const std::string faces[] = {
        "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) a 0 0 0 1 1 1 2 3",
        "( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) b/c 16 -8 90 0.5 2 0 0 0"};
    // Runs without a lead and with the one table_row_lead makes from a map name. The name holds a
    // comma.
    for (const char* const lead_name : {"", "maps/a,b.map"}) {
        const std::string lead =
            *lead_name == '\0' ? std::string() : facetab::table_row_lead(lead_name);
        for (const auto& [line_column, entity_column] :
             {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            for (const auto& layout : facetab::every_layout) {
                facetab::ConvertOptions options = layout.options;
                options.line = line_column;
                options.entity = entity_column;
                facetab::MapContext context;
                context.row_lead = lead;
                SCOPED_TRACE(std::string(layout.name) + " lead " +
                             testing::PrintToString(lead) +
                             (line_column ? " line" : "") +
                             (entity_column ? " entity" : ""));
                // Map and expected rows grow side by side in the loops below, and line counts the
                // map's lines along with them. A line added to the map has to be added to the
                // count as well, or the line column fails.
                std::string map;
                std::string expected;
                facetab::append_header(expected, options, "\n");
                std::uint64_t line = 0;
                std::string classname;
                std::uint64_t entity = 0;
                for (const std::string& name : classnames) {
                    map += "{\n\"classname\" \"" + name + "\"\n";
                    line += 2;
                    // An empty classname does not replace the one before it, so the rows after ""
                    // go on with the 300 letters c.
                    classname = name.empty() ? classname : name;
                    // Entities are numbered from 0 in the order of their opening braces, including
                    // those whose classname repeats.
                    const std::uint64_t this_entity = entity++;
                    for (const char* const number : numbers) {
                        map += "// brush " + std::string(number) + "\n{\n";
                        line += 2;
                        std::int32_t brush = 0;
                        Cursor cur(number);
                        // Reads the number with the same rule as the map's markers, so the
                        // saturated value is expected without being spelled out.
                        ASSERT_TRUE(facetab::scan_int(cur, brush));
                        for (const std::string& face : faces) {
                            map += face + "\n";
                            ++line;
                            facetab::FaceFields fields;
                            ASSERT_TRUE(facetab::parse_face_line(face, fields));
                            // The columns are put together one at a time, lead, line, entity and
                            // then the row from append_face_row, so nothing is kept from one row
                            // to the next as the code under test does.
                            expected += lead;
                            if (line_column) {
                                expected += std::to_string(line) + ",";
                            }
                            if (entity_column) {
                                expected += std::to_string(this_entity) + ",";
                            }
                            facetab::append_face_row(expected, classname, brush,
                                                     fields, options, "\n");
                        }
                        map += "}\n";
                        ++line;
                    }
                    map += "}\n";
                    ++line;
                }
                std::string csv;
                facetab::convert_map_text(map, csv, options, "\n", context);
                EXPECT_EQ(expected, csv);
            }
        }
    }
}

// Integers and flags around the in-line writers' limits (0 to 9, below
// 16), the ends of the range, and random ones of every size.
std::vector<std::uint32_t> words_around_the_small_paths()
{
    // The table serves both the hex and the decimal writers, so the limits of both are in it. Seen
    // as signed numbers, 0xfffffff7 is -9 and 0xfffffff6 is -10, the step from one digit to two,
    // and 0x80000000 is the smallest integer.
    std::vector<std::uint32_t> values = {
        0,          1,          9,          10,         11,
        15,         16,         17,         99,         100,
        0xabcdef,   0x0fffffff, 0x10000000, 0x7fffffff, 0x80000000,
        0xfffffff0, 0xfffffff6, 0xfffffff7, 0xffffffff};
    Random random(99);
    for (int i = 0; i < 2000; ++i) {
        // The shift spreads the sizes. Without it nearly all draws would fill the 32 bits; a shift
        // of 60 leaves at most four bits of a 64-bit draw, a value on the in-line path.
        values.push_back(static_cast<std::uint32_t>(random.next() >> random.below(64)));
    }
    return values;
}

TEST(FastPaths, HexFlagsPrintAsPrintfHex)
{
    for (const std::uint32_t value : words_around_the_small_paths()) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "0x%x", value);
        // The writers take flags as a signed integer but print the bit pattern: 0xffffffff is
        // passed as -1 and has to come out as 0xffffffff, without a minus sign.
        const auto flags = static_cast<std::int32_t>(value);
        char text[16];
        char* const end = facetab::write_hex(text, flags);
        // The writer returns the end of its text, and the string is built from that length, so no
        // terminating NUL is relied on.
        EXPECT_EQ(std::string(expected), std::string(text, static_cast<std::size_t>(end - text)))
            << value;
        char exact[16];
        char* const exact_end = facetab::write_hex_exact(exact, flags);
        EXPECT_EQ(std::string(expected), std::string(exact, static_cast<std::size_t>(exact_end - exact)))
            << value;
    }
}

// The flag name lists, with no flags written in line, as the names of the
// set bits joined by '&' (bit 0 first), or "0": from the in-line writer
// and from the exact one, for surface and content flags.
TEST(FastPaths, FlagNamesAsTheNamesOfTheirBits)
{
    // One kind of flag: the name of a single bit, from which the test builds its own expectation,
    // and the two writers that are held to it.
    struct Names {
        std::string_view (*bit_name)(unsigned);
        char* (*write)(std::int32_t, char*);
        char* (*write_exact)(std::int32_t, char*);
    };
    const Names kinds[] = {
        {facetab::surface_flag_name, facetab::write_surface_flag_names,
         facetab::write_surface_flag_names_exact},
        {facetab::content_flag_name, facetab::write_content_flag_names,
         facetab::write_content_flag_names_exact}};
    for (const Names& kind : kinds) {
        for (const std::uint32_t value : words_around_the_small_paths()) {
            std::string expected;
            // Goes from bit 0 upwards and puts '&' before every name but the first. A surface
            // value of 4 has just bit 2 set and gives "Sky".
            for (unsigned bit = 0; bit < 32; ++bit) {
                if ((value >> bit & 1u) != 0) {
                    expected += (expected.empty() ? "" : "&") +
                                std::string(kind.bit_name(bit));
                }
            }
            expected = expected.empty() ? "0" : expected;
            const auto flags = static_cast<std::int32_t>(value);
            // The values include 0xffffffff, so the bound has to cover the names of all 32 bits
            // with their separators.
            char text[facetab::flag_names_bound];
            const char* const end = kind.write(flags, text);
            EXPECT_EQ(expected, std::string(text, static_cast<std::size_t>(end - text)))
                << value;
            // Writes over the same buffer, which is fine because the first result has already been
            // compared.
            const char* const exact_end = kind.write_exact(flags, text);
            EXPECT_EQ(expected, std::string(text, static_cast<std::size_t>(exact_end - text)))
                << value;
        }
    }
}

TEST(FastPaths, IntegersPrintAsPrintfDecimal)
{
    for (const std::uint32_t value : words_around_the_small_paths()) {
        // Values from 0x80000000 on become negative here, which is how the shared table covers
        // numbers below zero.
        const auto number = static_cast<std::int32_t>(value);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d", static_cast<int>(number));
        char text[facetab::int_bound];
        char* const end = facetab::write_int(text, number);
        EXPECT_EQ(std::string(expected), std::string(text, static_cast<std::size_t>(end - text)))
            << number;
        // A buffer of its own, so nothing the in-line writer left behind can stand in for a
        // character this one fails to write.
        char exact[facetab::int_bound];
        char* const exact_end = facetab::write_int_exact(exact, number);
        EXPECT_EQ(std::string(expected), std::string(exact, static_cast<std::size_t>(exact_end - exact)))
            << number;
    }
}

// The text as the rows get it, through the writer that may take the fast path. The string is made
// from the start and the returned end, because the buffer is not terminated.
std::string stretch_text(float value)
{
    char text[facetab::stretch_bound];
    return std::string(text, facetab::write_stretch(text, value));
}

std::string printf_stretch(float value)
{
    // Handled apart because rows print a NaN as nan whatever its sign, while to_chars may write
    // the sign in front.
    if (std::isnan(value)) {
        return "nan";
    }
    char text[facetab::stretch_bound];
    // Fixed notation with six digits gives the text of printf's %.6f in the C locale and does not
    // depend on the locale set. Widening to double is exact, so it adds no rounding of its own.
    const auto result = std::to_chars(text, text + sizeof text,
                                      static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

TEST(FastPaths, StretchesPrintAsSixDecimalFixed)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The two marked ties go in different directions: 0.0078125 goes down to 0.007812 and
    // 0.0234375 up to 0.023438, the even last digit each time. A writer that adds a half and cuts
    // gets the first one wrong.
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            0.1f,
                            0.3f,
                            2.0f,
                            0.333333f,
                            0.0078125f,  // ties at the sixth decimal round to even
                            0.0234375f,
                            0.0000005f,
                            -0.0000005f,
                            0.0000015f,
                            1e-7f,
                            -1e-7f,
                            123456.789f,
                            16777216.0f,
                            8.999999e9f,
                            9.007199e9f,
                            1e10f,
                            3.4e38f,
                            -3.4e38f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(),
                            inf,
                            -inf};
    for (const float value : values) {
        EXPECT_EQ(printf_stretch(value), stretch_text(value)) << value;
    }
    // Both signs are compared with the literal text, independent of the special case in
    // printf_stretch.
    EXPECT_EQ("nan", stretch_text(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ("nan", stretch_text(-std::numeric_limits<float>::quiet_NaN()));

    Random random(31337);
    for (int i = 0; i < 200000 && !HasFailure(); ++i) {
        float value = 0;
        // Even rounds take random bits, which are mostly huge, tiny or otherwise unusual floats.
        // Odd rounds take a whole number below 2^24 divided by a power of two up to 2^29, which a
        // float holds exactly.
        if (i % 2 == 0) {
            // Any bit pattern.
            const auto bits = static_cast<std::uint32_t>(random.next());
            std::memcpy(&value, &bits, sizeof value);
        } else {
            // Short binary fractions of moderate size: where exact ties at
            // the sixth decimal live.
            value = std::ldexp(static_cast<float>(random.below(1u << 24)),
                               -static_cast<int>(random.below(30)));
        }
        EXPECT_EQ(printf_stretch(value), stretch_text(value)) << bits_of(value);
    }
}

// The same text from write_stretch_exact, which leaves out the table, so the two writers can be
// compared with each other.
std::string exact_stretch_text(float value)
{
    char text[facetab::stretch_bound];
    return std::string(text, facetab::write_stretch_exact(text, value));
}

// Floats around the fast stretch path's limits: whole numbers of 64ths
// (which it writes from its table), their neighbours one step either side
// (which it leaves to the exact path), the largest whole number of 64ths
// it takes, and values past it.
std::vector<float> stretches_around_the_table()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f / 64,
                                 -1.0f / 64,
                                 1.0f / 128,  // a tie at the seventh decimal
                                 3.0f / 128,
                                 0.0000005f,
                                 262143.984375f,  // 2^24 - 1 64ths
                                 -262143.984375f,
                                 262144.0f,  // 2^24 64ths: past the limit
                                 262144.03125f,
                                 1e10f,
                                 -3.4e38f,
                                 3.4e38f,
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 inf,
                                 -inf,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN()};
    // Adds the value, its negative and the next float on either side. The neighbours are not whole
    // 64ths in the range the table covers, so they test that the fast path looks at all the bits
    // before it takes a value. At 0 they are the smallest denormals of each sign.
    const auto add_with_neighbours = [&values](float value) {
        values.push_back(value);
        values.push_back(-value);
        values.push_back(std::nextafter(value, -inf));
        values.push_back(std::nextafter(value, inf));
    };
    // Every 64th up to 1024, then a stride over the rest of the range.
    for (std::uint32_t units = 0; units < (1u << 16); ++units) {
        add_with_neighbours(static_cast<float>(units) / 64);
    }
    // The stride is odd, so the units pass through all 64 remainders and each possible fraction
    // turns up with large whole parts as well.
    for (std::uint32_t units = 1u << 16; units < (1u << 24) + 256; units += 997) {
        add_with_neighbours(static_cast<float>(units) / 64);
    }
    // Runs through each unit on both sides of the limit of 2^24. Past it a float can no longer
    // hold odd units, so neighbouring units round to the same value and some floats are tested
    // twice.
    for (std::uint32_t units = (1u << 24) - 256; units < (1u << 24) + 256; ++units) {
        add_with_neighbours(static_cast<float>(units) / 64);
    }
    return values;
}

TEST(FastPaths, StretchesFromTheTablePrintAsTheExactPathPrintsThem)
{
    // A fatal check, as the list holds about 330,000 values and one wrong table entry would fail
    // for many of them.
    for (const float value : stretches_around_the_table()) {
        ASSERT_EQ(exact_stretch_text(value), stretch_text(value)) << bits_of(value);
    }
    // The exact path against the reference, where the fast one's limits lie.
    for (const float value : {1.0f / 64, 63.0f / 64, 9.984375f, 10.0f,
                              262143.984375f, 262144.0f, -0.0f, 1.0f / 128}) {
        EXPECT_EQ(printf_stretch(value), stretch_text(value)) << value;
    }
    // Spelled out in digits, so these hold even if both writers and the reference were wrong in
    // the same way.
    EXPECT_EQ("1.000000", stretch_text(1.0f));
    EXPECT_EQ("-0.500000", stretch_text(-0.5f));
    EXPECT_EQ("0.015625", stretch_text(1.0f / 64));
    EXPECT_EQ("262143.984375", stretch_text(262143.984375f));
    EXPECT_EQ("-0.000000", stretch_text(-0.0f));
}

// "%d" of the truncation toward zero, worked out in double precision.
std::string printf_truncated(float value)
{
    // A double holds every 32-bit integer exactly, so the limits compare without rounding. A NaN
    // fails both comparisons and, like the infinities and other values out of range, gives the
    // smallest integer. The cast is reached only when the value fits, since converting a float out
    // of range is undefined.
    const double whole = std::trunc(static_cast<double>(value));
    const bool in_range = whole >= -2147483648.0 && whole <= 2147483647.0;
    char text[16];
    std::snprintf(text, sizeof text, "%d",
                  in_range ? static_cast<int>(whole)
                           : std::numeric_limits<int>::min());
    return text;
}

// The writer the rows use for shifts and rotation, which truncates and prints in one step.
std::string truncated_text(float value)
{
    char text[facetab::int_bound];
    return std::string(text, facetab::write_truncated(text, value));
}

std::string exact_truncated_text(float value)
{
    // The same work in two steps, truncate_to_int32 and then write_int, for comparison with the
    // combined writer.
    char text[facetab::int_bound];
    return std::string(text,
                       facetab::write_int(text, facetab::truncate_to_int32(value)));
}

TEST(FastPaths, ShiftsPrintAsTheirTruncation)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // 0.99999994f is the largest float below 1 and must print 0; a writer that rounds would print
    // 1. -0.5 must print 0 as well, without a minus sign, and -128.75 gives -128, toward zero and
    // not down.
    std::vector<float> values = {-1.0f,
                                 -0.5f,
                                 -0.0f,
                                 0.0f,
                                 0.99999994f,
                                 9.999999f,
                                 10.0f,
                                 99.0f,
                                 100.0f,
                                 255.0f,
                                 -8.0f,
                                 -128.75f,
                                 2147483520.0f,  // the largest float below 2^31
                                 2147483648.0f,
                                 -2147483648.0f,
                                 -2147483904.0f,
                                 1e10f,
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 inf,
                                 -inf,
                                 std::numeric_limits<float>::quiet_NaN()};
    // The fast path's limits and one step either side of them.
    for (const float limit :
         {-1000.0f, -999.0f, -100.0f, -99.0f, -10.0f, -9.0f, -1.0f, 0.0f, 1.0f, 9.0f,
          10.0f, 99.0f, 100.0f, 999.0f, 1000.0f}) {
        // Only the neighbours are added, because the limits themselves are whole numbers that the
        // sweep of 64ths below includes.
        values.push_back(std::nextafter(limit, -inf));
        values.push_back(std::nextafter(limit, inf));
    }
    // Every 64th from -1024 to 1024, the shifts and rotations maps hold.
    for (int units = -1024 * 64; units <= 1024 * 64; ++units) {
        values.push_back(static_cast<float>(units) / 64);
    }
    Random random(4242);
    for (int i = 0; i < 20000; ++i) {
        float value = 0;
        const auto bits = static_cast<std::uint32_t>(random.next());
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    for (const float value : values) {
        // Two separate checks: the first compares the fast path with the exact one, the second
        // compares it with the reference worked out in double, which would catch a mistake the two
        // writers share.
        ASSERT_EQ(exact_truncated_text(value), truncated_text(value))
            << bits_of(value);
        ASSERT_EQ(printf_truncated(value), truncated_text(value)) << bits_of(value);
    }
}

// The full rows of faces with every mix of common and unusual texture
// numbers (-0, the floats beside 0 and 1, NaN, values past the in-line
// writers' limits), against rows whose numbers the exact writers print
// one by one.
TEST(FastPaths, FullRowsPrintTextureNumbersAsTheExactWritersPrintThem)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The same value means different things by column. The float just below 1 prints 0 as a shift
    // and 1.000000 as a stretch; 1e10 prints -2147483648 as a shift and 10000000000.000000 as a
    // stretch.
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            std::nextafter(1.0f, inf),
                            std::nextafter(1.0f, 0.0f),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::quiet_NaN(),
                            1e10f};
    // Uses write_int_exact, so no in-line shortcut takes part in the expected shifts and rotation.
    const auto exact_number = [](float value) {
        char text[facetab::int_bound];
        return std::string(
            text, facetab::write_int_exact(text, facetab::truncate_to_int32(value)));
    };
    facetab::FaceFields face;
    face.texture = "e1u1/metal";
    // Tells the writer that the texture needs no quoting test, which holds for this name: it has
    // neither a comma nor a quote.
    face.quote_free = true;
    face.surface = 1;
    face.content = 2;
    face.value = 3;
    for (const auto& layout : facetab::every_layout) {
        // The short layouts hold no texture numbers, so they have nothing to compare here.
        if (!layout.options.full) {
            continue;
        }
        // The tail stays the same for all rows of a layout, so it is built once: surface 1,
        // content 2 and value 3, in the order of the columns, with the line end.
        std::string flags = "0x1,0x2,3\n";
        if (!layout.options.hex) {
            flags.clear();
            facetab::surface_flag_names(1, flags);
            flags += ',';
            facetab::content_flag_names(2, flags);
            flags += ",3\n";
        }
        // Five nested loops over ten values give 100,000 rows for each full layout. Trying all
        // combinations matters because a writer may treat several numbers together, and one
        // unusual number among plain ones must not spoil its neighbours.
        for (const float h_shift : values) {
            for (const float v_shift : values) {
                for (const float rotate : values) {
                    for (const float h_stretch : values) {
                        for (const float v_stretch : values) {
                            face.h_shift = h_shift;
                            face.v_shift = v_shift;
                            face.rotate = rotate;
                            face.h_stretch = h_stretch;
                            face.v_stretch = v_stretch;
                            const std::string expected =
                                "e1u1/metal," + exact_number(h_shift) + ',' +
                                exact_number(v_shift) + ',' + exact_number(rotate) +
                                ',' + exact_stretch_text(h_stretch) + ',' +
                                exact_stretch_text(v_stretch) + ',' + flags;
                            // write_face_row is given no size, so the buffer must hold the longest
                            // row of this table. The empty second argument puts nothing in front
                            // of the row, and the expected text therefore begins with the texture.
                            char row[256];
                            char* const end = facetab::write_face_row(
                                row, {}, face, layout.options, "\n");
                            ASSERT_EQ(expected, std::string(row, end)) << layout.name;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
