// One brush face line of a map: reading its fields, and turning it into
// one CSV row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert_options.hpp"
#include "face_fields.hpp"

namespace facetab {

// Match " ( %f %f %f ) ( %f %f %f ) ( %f %f %f ) %s %f %f %f %f %f %d %d %d"
// under scanf rules. Anything after the face value is ignored. Lines in
// the layout editors write go to the whole-line reader, the rest field by
// field.
bool parse_face_line(std::string_view line, FaceFields& face) noexcept;

// The same, field by field: the definition the whole-line reader follows.
bool parse_face_line_by_fields(std::string_view line, FaceFields& face) noexcept;

// The forms of face line editors write.
enum class FaceForm {
    none,         // not a face line in any form
    standard,     // the form above: shift, rotation, stretch and three integers
    no_integers,  // the same without the three integers: nothing but white
                  // space after the stretches; content, surface, value 0
    valve,        // Valve 220: "[ ux uy uz uoff ] [ vx vy vz voff ]" after
                  // the texture, then rotation, two scales and, optionally
                  // (then nothing but white space after the scales), the
                  // three integers
};

// Reads a face line in whichever form it is, field by field, into `face`
// (left as it was when the form is none). In the Valve form the shifts
// are uoff and voff and the stretches the two scales.
FaceForm parse_face_line_any_form(std::string_view line, FaceFields& face) noexcept;

// Parse one face line (leading white space already passed over) and append
// its CSV row, followed by `newline`, to `row`. Returns false and leaves
// `row` as it was when the line is not a complete face line.
bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       const ConvertOptions& options,
                       std::string_view newline = {});

}  // namespace facetab
