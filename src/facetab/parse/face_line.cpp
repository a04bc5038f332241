#include "facetab/parse/face_line.hpp"

#include "facetab/parse/fast_numbers.hpp"
#include "facetab/parse/scan_rules.hpp"

namespace facetab {

namespace {

// The character `c`, after white space.
bool scan_char(Cursor& cur, char c) noexcept
{
    skip_space(cur);
    if (cur.at_end() || *cur.pos != c) {
        return false;
    }
    ++cur.pos;
    return true;
}

// "( %f %f %f )" with white space allowed (and optional) around each part.
// The coordinates are checked but never converted: nothing writes them.
bool scan_point(Cursor& cur) noexcept
{
    return scan_char(cur, '(') && skip_float(cur) && skip_float(cur) &&
           skip_float(cur) && scan_char(cur, ')');
}

// %f, converted or only checked.
bool scan_texture_number(Cursor& cur, float& value, bool convert) noexcept
{
    return convert ? scan_float_fast(cur, value) : skip_float(cur);
}

// "[ %f %f %f %f ]", a Valve 220 texture axis, with white space allowed
// (and optional) around each part; only the offset is kept.
bool scan_axis(Cursor& cur, float& offset, bool convert) noexcept
{
    return scan_char(cur, '[') && skip_float(cur) && skip_float(cur) &&
           skip_float(cur) && scan_texture_number(cur, offset, convert) &&
           scan_char(cur, ']');
}

// What may follow a face's last field when the three integers are left
// out: nothing but white space, or white space and then a comment that
// runs to the end of the line ("//", ";" or "#"), as the compilers'
// tokenizer reads it.
bool blank_or_comment(Cursor cur) noexcept
{
    const char* const start = cur.pos;
    skip_space(cur);
    if (cur.at_end()) {
        return true;
    }
    if (cur.pos == start) {
        return false;
    }
    const char c = *cur.pos;
    return c == ';' || c == '#' ||
           (c == '/' && cur.end - cur.pos >= 2 && cur.pos[1] == '/');
}

// The three integers, after which anything may follow, or none of them
// (then integers_left_out is set), after which only what
// blank_or_comment allows may.
bool scan_integers_or_end(Cursor& cur, FaceFields& face) noexcept
{
    const Cursor after_numbers = cur;
    if (scan_int_fast(cur, face.content)) {
        return scan_int_fast(cur, face.surface) && scan_int_fast(cur, face.value);
    }
    face.content = 0;
    face.integers_left_out = true;
    return blank_or_comment(after_numbers);
}

}  // namespace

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
    if (!scan_integers_or_end(cur, parsed)) {
        return FaceForm::none;
    }
    if (form == FaceForm::standard && parsed.integers_left_out) {
        form = FaceForm::no_integers;
    }
    face = parsed;
    return form;
}

bool parse_brush_primitive_line(std::string_view line, FaceFields& face) noexcept
{
    Cursor cur(line);
    FaceFields parsed;
    if (!scan_point(cur) || !scan_point(cur) || !scan_point(cur) ||
        !scan_char(cur, '(') || !scan_point(cur) || !scan_point(cur) ||
        !scan_char(cur, ')') || !scan_token_fast(cur, parsed.texture) ||
        !scan_integers_or_end(cur, parsed)) {
        return false;
    }
    parsed.empty_cells = empty_texture_numbers;
    face = parsed;
    return true;
}

}  // namespace facetab
