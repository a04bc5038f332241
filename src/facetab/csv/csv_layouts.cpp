/*
 * Writes CSV headers and face rows, mostly through a raw pointer: the write functions put
 * characters at `out` without checking for room and return the new end, where the next call goes
 * on. Their caller must make the room first, sized by the bound functions. The append functions
 * for a field or a face row do so themselves: they grow the string to the bound, write, then cut
 * it back to the end reached. A row is a prefix ending in the brush number, which can be kept and
 * renumbered, then the cells from the texture on.
 */
#include "facetab/csv/csv_layouts.hpp"

#include <charconv>
#include <cstdint>

#include "facetab/csv/flag_names.hpp"
#include "facetab/csv/row_writer.hpp"

namespace facetab {

namespace {

// Characters that make a field quoted, as a table: the test runs over
// every classname and texture of every row.
struct QuotingTable {
    bool needs[256] = {};
    constexpr QuotingTable() noexcept
    {
        // The casts matter where plain char is signed: a byte of 0x80 or above would otherwise
        // become a negative index. The lookup in write_csv_field casts the same way.
        needs[static_cast<unsigned char>(',')] = true;
        needs[static_cast<unsigned char>('"')] = true;
        needs[static_cast<unsigned char>('\r')] = true;
        needs[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr QuotingTable quoting;

// The five texture numbers of the full layouts, each followed by a comma.
inline char* write_texture_numbers(char* out, const FaceFields& face) noexcept
{
    out = write_truncated(out, face.h_shift);
    *out++ = ',';
    out = write_truncated(out, face.v_shift);
    *out++ = ',';
    out = write_truncated(out, face.rotate);
    *out++ = ',';
    out = write_stretch(out, face.h_stretch);
    *out++ = ',';
    out = write_stretch(out, face.v_stretch);
    *out++ = ',';
    return out;
}

// The surface and content cells, as hex numbers or as names.
inline char* write_flag_cells(char* out, const FaceFields& face, bool hex) noexcept
{
    // Surface goes before content, as in the header, although FaceFields declares them the other
    // way round. Both have the same type, so a swap would compile unnoticed.
    if (hex) {
        out = write_hex(out, face.surface);
        *out++ = ',';
        return write_hex(out, face.content);
    }
    out = write_surface_flag_names(face.surface, out);
    *out++ = ',';
    return write_content_flag_names(face.content, out);
}

// The row from the texture on, for a face with empty cells: flags not
// known (surf, content and value empty) or a brush primitive's texture
// matrix (shift, rotation and stretch empty).
char* write_face_fields_with_empty_cells(char* out, const FaceFields& face,
                                         const ConvertOptions& options,
                                         std::string_view newline) noexcept
{
    out = write_csv_field(out, face.texture);
    *out++ = ',';
    if (options.full) {
        // The five commas stand for the five cells write_texture_numbers would write, each with
        // its own comma, so the later columns keep their places.
        out = (face.empty_cells & empty_texture_numbers) != 0
                  ? write_text(out, ",,,,,")
                  : write_texture_numbers(out, face);
    }
    const bool flags = (face.empty_cells & empty_flag_cells) == 0;
    // The single comma of the else branch parts an empty surface cell from an empty content cell.
    // In a full layout the comma before the value follows, so unknown flags still take up three
    // cells.
    if (flags) {
        out = write_flag_cells(out, face, options.hex);
    } else {
        *out++ = ',';
    }
    if (options.full) {
        *out++ = ',';
        if (flags) {
            out = write_int(out, face.value);
        }
    }
    return write_text(out, newline);
}

// The row from the texture on, in the layout of `Full` and `Hex`: one
// copy per layout, so that the short layouts carry none of the full
// ones' number writing and no layout tests the options per row.
template <bool Full, bool Hex>
char* write_layout_fields(char* out, const FaceFields& face,
                          std::string_view newline) noexcept
{
    // quote_free spares the scan for quoting characters. A reader may set it only when the texture
    // can go out verbatim, since nothing here checks it again.
    out = face.quote_free ? write_text(out, face.texture)
                          : write_csv_field(out, face.texture);
    *out++ = ',';
    if constexpr (Full) {
        out = write_texture_numbers(out, face);
    }
    out = write_flag_cells(out, face, Hex);
    if constexpr (Full) {
        *out++ = ',';
        out = write_int(out, face.value);
    }
    return write_text(out, newline);
}

// The row from the texture on.
char* write_face_fields(char* out, const FaceFields& face,
                        const ConvertOptions& options, std::string_view newline) noexcept
{
    // This test must come before the layout is chosen: write_layout_fields never looks at
    // empty_cells and would print the fields' numbers where the cells should be empty.
    if (face.empty_cells != 0) {
        return write_face_fields_with_empty_cells(out, face, options, newline);
    }
    if (options.full) {
        return options.hex ? write_layout_fields<true, true>(out, face, newline)
                           : write_layout_fields<true, false>(out, face, newline);
    }
    return options.hex ? write_layout_fields<false, true>(out, face, newline)
                       : write_layout_fields<false, false>(out, face, newline);
}

}  // namespace

// The names must stay in the order the cell writers use: 5 columns in the short layouts, 11 in the
// full ones. The optional map, line and entity columns are not part of this text.
std::string_view header_line(const ConvertOptions& options) noexcept
{
    if (options.full) {
        return options.hex ? "classname,brush,texture,h_shift,v_shift,rotate,"
                             "h_stretch,v_stretch,surf_hex,content_hex,value"
                           : "classname,brush,texture,h_shift,v_shift,rotate,"
                             "h_stretch,v_stretch,surf,content,value";
    }
    return options.hex ? "classname,brush,texture,surf_hex,content_hex"
                       : "classname,brush,texture,surf,content";
}

void append_header(std::string& csv, const ConvertOptions& options,
                   std::string_view newline)
{
    if (options.line) {
        csv += "line,";
    }
    if (options.entity) {
        csv += "entity,";
    }
    csv += header_line(options);
    csv += newline;
}

char* write_line_number(char* out, std::uint64_t line) noexcept
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars cannot run out of
    // room and its error code needs no check.
    out = std::to_chars(out, out + 20, line).ptr;
    *out++ = ',';
    return out;
}

void append_table_header(std::string& csv, const ConvertOptions& options,
                         std::string_view newline)
{
    csv += "map,";
    append_header(csv, options, newline);
}

std::string table_row_lead(std::string_view name)
{
    std::string lead;
    append_csv_field(lead, name);
    lead += ',';
    return lead;
}

char* write_csv_field(char* out, std::string_view field) noexcept
{
    bool quote = false;
    for (const char c : field) {
        // The flags are gathered with no early exit, as few fields need quotes and the scan then
        // mostly runs to the end anyway.
        quote |= quoting.needs[static_cast<unsigned char>(c)];
    }
    if (!quote) {
        return write_text(out, field);
    }
    *out++ = '"';
    // Inner quotes are doubled on the way: a"b becomes "a""b", 6 characters of the 8 that
    // csv_field_bound allows for it.
    for (const char c : field) {
        if (c == '"') {
            *out++ = '"';
        }
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

void append_csv_field(std::string& out, std::string_view field)
{
    const std::size_t old_size = out.size();
    // Resizing may move the string's memory, so `field` must not point into `out`. The bound is at
    // least 2, so the index below is valid even for an empty field.
    out.resize(old_size + csv_field_bound(field));
    char* const end = write_csv_field(&out[old_size], field);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t row_prefix_bound(std::string_view classname) noexcept
{
    return csv_field_bound(classname) + 1 + int_bound + 1;
}

char* write_row_prefix(char* out, std::string_view classname, std::int32_t brush) noexcept
{
    out = write_csv_field(out, classname);
    *out++ = ',';
    out = write_int(out, brush);
    *out++ = ',';
    return out;
}

// With an empty lead, entity 3 and classname worldspawn, the prefix starts "3,worldspawn," and the
// stem is 13. Setting brush 12 then gives "3,worldspawn,12," and returns 16.
std::size_t make_row_prefix_stem(std::string_view lead,
                                 std::optional<std::uint64_t> entity,
                                 std::string_view classname, std::string& prefix)
{
    // Room for an entity number is counted even when there is none; the surplus goes when the
    // prefix is shrunk below.
    prefix.resize(lead.size() + line_number_bound + row_prefix_bound(classname));
    char* out = write_text(&prefix[0], lead);
    if (entity) {
        out = write_line_number(out, *entity);
    }
    out = write_csv_field(out, classname);
    *out++ = ',';
    const auto stem = static_cast<std::size_t>(out - prefix.data());
    // Shrinking keeps the characters, and the room for any number.
    prefix.resize(stem + int_bound + 1);
    return stem;
}

// Needs a prefix sized by make_row_prefix_stem and the stem it returned. The string's size stays
// as it is, so use only the returned length: after brush 100, brush 7 leaves "7,0," behind the
// stem, of which just "7," counts.
std::size_t set_row_prefix_brush(std::string& prefix, std::size_t stem,
                                 std::int32_t brush) noexcept
{
    char* const start = &prefix[0];
    char* out = write_int(start + stem, brush);
    *out++ = ',';
    return static_cast<std::size_t>(out - start);
}

char* write_face_row(char* out, std::string_view prefix, const FaceFields& face,
                     const ConvertOptions& options, std::string_view newline) noexcept
{
    return write_face_fields(write_text(out, prefix), face, options, newline);
}

void append_face_row(std::string& row, std::string_view classname,
                     std::int32_t brush, const FaceFields& face,
                     const ConvertOptions& options, std::string_view newline)
{
    const std::size_t old_size = row.size();
    // The prefix is counted by row_prefix_bound, hence the 0 for its size in face_row_bound.
    // `classname` and the face's texture must not point into `row`, which may move here.
    row.resize(old_size + row_prefix_bound(classname) +
               face_row_bound(0, face, newline.size()));
    char* out = write_row_prefix(&row[old_size], classname, brush);
    // The empty prefix keeps classname and brush, already written by the line above, from
    // appearing twice.
    out = write_face_row(out, {}, face, options, newline);
    row.resize(static_cast<std::size_t>(out - row.data()));
}

}  // namespace facetab
