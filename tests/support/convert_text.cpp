/*
 * Reads face lines and whole maps from memory and appends their CSV to the caller's string. Single
 * lines are parsed here and only the standard form yields a row, while a map passes through one
 * MapScanner from header to final counts.
 */
#include "convert_text.hpp"

#include "facetab/csv/csv_layouts.hpp"
#include "facetab/parse/face_line.hpp"
#include "facetab/parse/whole_line_reader.hpp"

namespace facetab {

bool parse_face_line(std::string_view line, FaceFields& face) noexcept
{
    // A local takes the fields, so a rejected line leaves `face` untouched.
    FaceFields whole;
    switch (parse_whole_line(line, whole)) {
    case FaceForm::standard:
        face = whole;
        return true;
    case FaceForm::none:
        // Not yet a rejection: the slower reader has the last word.
        return parse_face_line_by_fields(line, face);
    case FaceForm::no_integers:
    case FaceForm::valve:
    case FaceForm::brush_primitive:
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

FaceCounts convert_map_text(std::string_view map, std::string& csv,
                            const ConvertOptions& options, std::string_view newline,
                            const MapContext& context)
{
    append_header(csv, options, newline);
    MapScanner scanner(options, context, newline);
    // In slices, so that the rows of one slice at a time are held twice.
    constexpr std::size_t slice = std::size_t{64} << 10;
    // Cuts fall at byte counts, not line ends, so one scanner takes every slice in order. 150000
    // bytes give 65536, 65536 and 18928; an empty map gives none.
    for (std::size_t at = 0; at < map.size(); at += slice) {
        scanner.feed(map.substr(at, slice), csv);
    }
    scanner.finish(csv);
    return scanner.faces();
}

}  // namespace facetab
