// One brush face line of a map: reading its fields, and turning it into
// one CSV row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "facetab/convert_options.hpp"
#include "facetab/csv/face_fields.hpp"

namespace facetab {

// Match " ( %f %f %f ) ( %f %f %f ) ( %f %f %f ) %s %f %f %f %f %f %d %d %d"
// under scanf rules. Anything after the face value is ignored. Lines in
// the layout editors write go to the whole-line reader, the rest field by
// field.
bool parse_face_line(std::string_view line, FaceFields& face) noexcept;

// The same, field by field: the definition the whole-line reader follows.
bool parse_face_line_by_fields(std::string_view line, FaceFields& face) noexcept;

// Reads a face line in whichever form it is, field by field, into `face`
// (left as it was when the form is none). In the Valve form the shifts
// are uoff and voff and the stretches the two scales. Without
// `texture_numbers` the shifts, rotation and stretches are only checked
// and left at 0, which is all the short layouts need.
FaceForm parse_face_line_any_form(std::string_view line, FaceFields& face,
                                  bool texture_numbers = true) noexcept;

// Reads a face line of a brush primitive (the lines of a brushDef block),
// " ( %f %f %f ) ( %f %f %f ) ( %f %f %f ) ( ( %f %f %f ) ( %f %f %f ) ) %s",
// optionally followed by the three integers, into `face` (left as it was
// when the line is not one). The texture matrix is only checked: the row
// leaves the shift, rotation and stretch cells empty.
bool parse_brush_primitive_line(std::string_view line, FaceFields& face) noexcept;

// Parse one face line (leading white space already passed over) and append
// its CSV row, followed by `newline`, to `row`. Returns false and leaves
// `row` as it was when the line is not a complete face line.
bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       const ConvertOptions& options, std::string_view newline = {});

}  // namespace facetab
