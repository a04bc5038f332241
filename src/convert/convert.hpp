// The map-to-CSV conversion: one face line to one row, one map to one CSV.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace facetab {

// Newline written after every CSV line: what a text-mode stream writes on
// the platform, so the files look native on Windows and on POSIX.
#ifdef _WIN32
inline constexpr std::string_view native_newline = "\r\n";
#else
inline constexpr std::string_view native_newline = "\n";
#endif

// Header line (without newline) of the layout chosen by the two options.
std::string_view header_line(bool full, bool hex) noexcept;

// Append the '&'-joined names of the set bits, bit 0 first, or "0" when no
// bit is set.
void surface_flag_names(std::int32_t flags, std::string& out);
void content_flag_names(std::int32_t flags, std::string& out);

// Parse one face line (leading white space already passed over) and append
// its CSV row, without a newline, to `row`. Returns false and leaves `row`
// as it was when the line is not a complete face line.
bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       bool full, bool hex);

// True when `text`, after leading white space, starts with one of the
// brush marker comments editors write ahead of each brush.
bool is_brush_marker(std::string_view text) noexcept;

// Per-file scanner state.
struct BrushContext {
    std::string classname = "worldspawn";
    std::int32_t brush = -1;
    bool in_brush = false;
    // "classname,brush," in CSV form, shared by the rows of one brush;
    // cleared by the scanner whenever it changes the classname or the brush
    // number, and built again for the next row.
    std::string row_prefix;
};

// Classify one map line (without its line terminator), update `context`
// and append the face's row plus `newline` to `csv` when the line yields
// one.
void scan_map_line(std::string_view line, BrushContext& context,
                   std::string& csv, bool full, bool hex,
                   std::string_view newline);

// Convert a whole map held in memory: header line, then one row per face
// of every marked brush, each followed by `newline`. Appends to `csv`.
void convert_map_text(std::string_view map, std::string& csv, bool full,
                      bool hex, std::string_view newline = native_newline);

// Convert the map file `in_path` into the CSV file `out_path`, reporting
// errors on stderr and the completion message on stdout. The CSV is
// written beside its target under a temporary name and moved over it only
// when complete, so a failed conversion leaves no partial file and
// destroys no existing one. Returns whether the file was converted.
bool convert_map_file(const std::string& in_path, const std::string& out_path,
                      bool full, bool hex);

}  // namespace facetab
