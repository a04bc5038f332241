// Text held in memory to CSV, for the tests, the fuzzers and the
// differential checks: one face line to one row, and a whole map to its
// CSV. Built on the library's face readers and map scanner, so they read
// exactly as a conversion does; the tool itself converts files and does
// not use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "facetab/convert_options.hpp"
#include "facetab/csv/face_fields.hpp"
#include "facetab/parse/map_scanner.hpp"

namespace facetab {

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
                       const ConvertOptions& options, std::string_view newline = {});

// Convert a whole map held in memory: header line, then one row per face
// the rules read, each followed by `newline`. Appends to `csv`; returns
// the counts of faces without a row.
FaceCounts convert_map_text(std::string_view map, std::string& csv,
                            const ConvertOptions& options, std::string_view newline,
                            const MapContext& context = {});

}  // namespace facetab
