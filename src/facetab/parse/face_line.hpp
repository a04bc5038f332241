// One brush face line of a map: reading its fields field by field, in
// every form.
#pragma once

#include <string_view>

#include "facetab/csv/face_fields.hpp"

namespace facetab {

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

}  // namespace facetab
