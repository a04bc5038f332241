// The CSV the converter writes: the four layouts' header lines and rows,
// the field quoting they share and the newline that ends each line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "facetab/convert_options.hpp"
#include "facetab/csv/face_fields.hpp"
#include "facetab/csv/flag_names.hpp"
#include "facetab/csv/row_writer.hpp"

namespace facetab {

// Newline written after every CSV line: what a text-mode stream writes on
// the platform, so the files look native on Windows and on POSIX.
#ifdef _WIN32
inline constexpr std::string_view native_newline = "\r\n";
#else
inline constexpr std::string_view native_newline = "\n";
#endif

// The four layouts the options choose between, by name.
struct NamedLayout {
    std::string_view name;
    ConvertOptions options;
};
inline constexpr std::array<NamedLayout, 4> every_layout = {{
    {"short_name", {false, false}},
    {"full_name", {true, false}},
    {"short_hex", {false, true}},
    {"full_hex", {true, true}},
}};

// Header line (without newline) of the layout the options choose.
std::string_view header_line(const ConvertOptions& options) noexcept;

// Appends the header line ("line," first with the line column, then
// "entity," with the entity column) and `newline`.
void append_header(std::string& csv, const ConvertOptions& options,
                   std::string_view newline);

// Appends the header line of one table of many maps: "map", then the
// header line as append_header writes it.
void append_table_header(std::string& csv, const ConvertOptions& options,
                         std::string_view newline);

// What each row of the map `name` starts with in such a table: the name
// as a field, and a comma.
std::string table_row_lead(std::string_view name);

// Room write_line_number needs: 20 digits and the comma.
inline constexpr std::size_t line_number_bound = 21;

// A line number (or an entity's number) in decimal, and a comma.
char* write_line_number(char* out, std::uint64_t line) noexcept;

// Room a field needs at most once quoted: every character doubled, plus
// the two quotes.
constexpr std::size_t csv_field_bound(std::string_view field) noexcept
{
    return 2 * field.size() + 2;
}

// A field as it is written: fields that hold a comma, a double quote, a
// CR or an LF are quoted as RFC 4180 does it (inner double quotes
// doubled), everything else is verbatim. write_csv_field needs
// csv_field_bound characters of room and returns the end of the field.
char* write_csv_field(char* out, std::string_view field) noexcept;
void append_csv_field(std::string& out, std::string_view field);

// "classname,brush,": the part every row of a brush shares, in CSV form
// (never empty: it ends with a comma). write_row_prefix needs
// row_prefix_bound characters of room.
std::size_t row_prefix_bound(std::string_view classname) noexcept;
char* write_row_prefix(char* out, std::string_view classname,
                       std::int32_t brush) noexcept;

// The same kept for the rows of one brush after another: `prefix` is made
// `lead`, the entity's number and a comma when `entity` holds one (the
// entity column), then "classname,", followed by room for any brush number
// and its comma (its size from then on). Returns the length of the part
// before the number, which set_row_prefix_brush writes over for each
// brush; that returns the length of the whole prefix.
std::size_t make_row_prefix_stem(std::string_view lead,
                                 std::optional<std::uint64_t> entity,
                                 std::string_view classname, std::string& prefix);
std::size_t set_row_prefix_brush(std::string& prefix, std::size_t stem,
                                 std::int32_t brush) noexcept;

// Room a row needs at most after the prefix besides the texture: the three
// whole numbers and the value, two stretches, two flag lists (or hex
// words) and the commas between them.
inline constexpr std::size_t fixed_row_bound =
    4 * int_bound + 2 * stretch_bound + 2 * flag_names_bound + 16;

// Room the row of `face` after a prefix of `prefix_size` characters and
// followed by `newline_size` more may need at most. In line, as it is
// worked out for every row.
inline std::size_t face_row_bound(std::size_t prefix_size, const FaceFields& face,
                                  std::size_t newline_size) noexcept
{
    return prefix_size + csv_field_bound(face.texture) + fixed_row_bound +
           newline_size;
}

// The row of `face` in the chosen layout: `prefix` (a row prefix,
// or empty when the caller wrote it already), the fields from the texture
// on, then `newline`. Needs face_row_bound characters of room; returns the
// end of the row.
char* write_face_row(char* out, std::string_view prefix, const FaceFields& face,
                     const ConvertOptions& options, std::string_view newline) noexcept;

// The whole row of `face`, classname and brush included, appended to `row`.
void append_face_row(std::string& row, std::string_view classname,
                     std::int32_t brush, const FaceFields& face,
                     const ConvertOptions& options, std::string_view newline);

}  // namespace facetab
