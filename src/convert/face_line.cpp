/*
 * Turns one brush face line into its fields, and those into a CSV row. A line is tried by the
 * whole-line reader first; if that finds no form, a cursor walks it field by field, each step
 * starting where the last one stopped. Rows are made from the standard form alone, while the
 * any-form reader also accepts the other two. Results are built in a local FaceFields and copied
 * out on success.
 */
#include "face_line.hpp"

#include "csv_layouts.hpp"
#include "fast_numbers.hpp"
#include "scan_rules.hpp"
#include "whole_line_reader.hpp"

namespace facetab {

namespace {

// "( %f %f %f )" with white space allowed (and optional) around each part.
// The coordinates are checked but never converted: nothing writes them.
bool scan_point(Cursor& cur) noexcept
{
    // On a mismatch the cursor stays partway through the point; that is harmless because the
    // caller then gives up the whole line.
    skip_space(cur);
    if (cur.at_end() || *cur.pos != '(') {
        return false;
    }
    ++cur.pos;
    if (!skip_float(cur) || !skip_float(cur) || !skip_float(cur)) {
        return false;
    }
    skip_space(cur);
    if (cur.at_end() || *cur.pos != ')') {
        return false;
    }
    ++cur.pos;
    return true;
}

// %f, converted or only checked.
bool scan_texture_number(Cursor& cur, float& value, bool convert) noexcept
{
    // When only checking, `value` is not touched, so in a fresh FaceFields the shifts, rotation
    // and stretches stay 0.
    return convert ? scan_float_fast(cur, value) : skip_float(cur);
}

// "[ %f %f %f %f ]", a Valve 220 texture axis, with white space allowed
// (and optional) around each part; only the offset is kept.
bool scan_axis(Cursor& cur, float& offset, bool convert) noexcept
{
    skip_space(cur);
    if (cur.at_end() || *cur.pos != '[') {
        return false;
    }
    ++cur.pos;
    // The three axis components must be numbers but are dropped: "[ 1 0 0 16 ]" leaves 16 in
    // `offset`.
    if (!skip_float(cur) || !skip_float(cur) || !skip_float(cur) ||
        !scan_texture_number(cur, offset, convert)) {
        return false;
    }
    skip_space(cur);
    if (cur.at_end() || *cur.pos != ']') {
        return false;
    }
    ++cur.pos;
    return true;
}

}  // namespace

bool parse_face_line(std::string_view line, FaceFields& face) noexcept
{
    FaceFields whole;
    // Only `none` leads to a second attempt. The other two forms are a final answer, since the
    // field-by-field path would accept nothing but the standard form either.
    switch (parse_whole_line(line, whole)) {
    case FaceForm::standard:
        face = whole;
        return true;
    case FaceForm::none:
        return parse_face_line_by_fields(line, face);
    case FaceForm::no_integers:
    case FaceForm::valve:
        break;
    }
    return false;
}

bool parse_face_line_by_fields(std::string_view line, FaceFields& face) noexcept
{
    FaceFields parsed;
    if (parse_face_line_any_form(line, parsed) != FaceForm::standard) {
        return false;
    }
    face = parsed;
    return true;
}

FaceForm parse_face_line_any_form(std::string_view line, FaceFields& face,
                                  bool texture_numbers) noexcept
{
    Cursor cur(line);
    FaceFields parsed;
    if (!scan_point(cur) || !scan_point(cur) || !scan_point(cur) ||
        !scan_token_fast(cur, parsed.texture)) {
        return FaceForm::none;
    }
    skip_space(cur);
    // The first character after the texture decides the form: '[' cannot begin a number, so it can
    // only open a texture axis.
    const bool valve = !cur.at_end() && *cur.pos == '[';
    FaceForm form = valve ? FaceForm::valve : FaceForm::standard;
    const bool convert = texture_numbers;
    if (valve ? !scan_axis(cur, parsed.h_shift, convert) ||
                    !scan_axis(cur, parsed.v_shift, convert)
              : !scan_texture_number(cur, parsed.h_shift, convert) ||
                    !scan_texture_number(cur, parsed.v_shift, convert)) {
        return FaceForm::none;
    }
    if (!scan_texture_number(cur, parsed.rotate, convert) ||
        !scan_texture_number(cur, parsed.h_stretch, convert) ||
        !scan_texture_number(cur, parsed.v_stretch, convert)) {
        return FaceForm::none;
    }
    // Kept so that the check for trailing white space starts right after the last stretch,
    // wherever a failed integer scan leaves `cur`.
    const char* const after_numbers = cur.pos;
    if (!scan_int_fast(cur, parsed.content)) {
        // No integers at all: then nothing else may follow.
        Cursor rest(std::string_view(
            after_numbers, static_cast<std::size_t>(cur.end - after_numbers)));
        skip_space(rest);
        if (!rest.at_end()) {
            return FaceForm::none;
        }
        // A Valve line stays `valve` with or without its integers.
        if (form == FaceForm::standard) {
            form = FaceForm::no_integers;
        }
    } else if (!scan_int_fast(cur, parsed.surface) ||
               !scan_int_fast(cur, parsed.value)) {
        return FaceForm::none;
    }
    face = parsed;
    return form;
}

bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       const ConvertOptions& options, std::string_view newline)
{
    FaceFields face;
    if (!parse_face_line(line, face)) {
        return false;
    }
    append_face_row(row, classname, brush, face, options, newline);
    return true;
}

}  // namespace facetab
