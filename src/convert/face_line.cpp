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

}  // namespace

bool parse_face_line(std::string_view line, FaceFields& face) noexcept
{
    return parse_whole_line(line, face) || parse_face_line_by_fields(line, face);
}

bool parse_face_line_by_fields(std::string_view line, FaceFields& face) noexcept
{
    Cursor cur(line);
    FaceFields parsed;
    const bool matched =
        scan_point(cur) && scan_point(cur) && scan_point(cur) &&
        scan_token_fast(cur, parsed.texture) &&
        scan_float_fast(cur, parsed.h_shift) &&
        scan_float_fast(cur, parsed.v_shift) &&
        scan_float_fast(cur, parsed.rotate) &&
        scan_float_fast(cur, parsed.h_stretch) &&
        scan_float_fast(cur, parsed.v_stretch) &&
        scan_int_fast(cur, parsed.content) &&
        scan_int_fast(cur, parsed.surface) &&
        scan_int_fast(cur, parsed.value);
    if (matched) {
        face = parsed;
    }
    return matched;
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
