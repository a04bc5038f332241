// One brush face line of a map: the fields a CSV row is made of, and
// reading them from the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert_options.hpp"

namespace facetab {

struct FaceFields {
    std::string_view texture;  // points into the parsed line
    float h_shift = 0;
    float v_shift = 0;
    float rotate = 0;
    float h_stretch = 0;
    float v_stretch = 0;
    std::int32_t content = 0;
    std::int32_t surface = 0;
    std::int32_t value = 0;
    // Set only by the whole-line reader, when the line holds neither ','
    // nor '"': the texture is then written verbatim and the line cannot
    // hold the classname key.
    bool quote_free = false;
};

// Match " ( %f %f %f ) ( %f %f %f ) ( %f %f %f ) %s %f %f %f %f %f %d %d %d"
// under scanf rules. Anything after the face value is ignored. Lines in
// the layout editors write go to the whole-line reader, the rest field by
// field.
bool parse_face_line(std::string_view line, FaceFields& face) noexcept;

// The same, field by field: the definition the whole-line reader follows.
bool parse_face_line_by_fields(std::string_view line, FaceFields& face) noexcept;

// Parse one face line (leading white space already passed over) and append
// its CSV row, followed by `newline`, to `row`. Returns false and leaves
// `row` as it was when the line is not a complete face line.
bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       const ConvertOptions& options,
                       std::string_view newline = {});

}  // namespace facetab
