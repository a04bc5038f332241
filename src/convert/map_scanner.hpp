// Scanning a map line by line: the kinds of line (brush markers, classname
// lines, braces, faces), the state they change, and the streaming scanner
// that cuts lines out of blocks of any size without copying (a line that
// straddles two blocks is carried over once) and turns faces into rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert_options.hpp"
#include "row_writer.hpp"

namespace facetab {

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

// True when `text`, after leading white space, starts with one of the
// brush marker comments editors write ahead of each brush.
bool is_brush_marker(std::string_view text) noexcept;

// Classify one map line (without its line terminator), update `context`
// and add the face's row plus `newline` to `rows` when the line yields one.
void scan_map_line(std::string_view line, BrushContext& context,
                   RowBuffer& rows, const ConvertOptions& options,
                   std::string_view newline);

// Brings `context` to the state the scanner is in after `lines` (whole
// lines, the last one may lack its newline), without making any rows: the
// state a piece of map after those lines starts in.
void follow_map_text(std::string_view lines, BrushContext& context);

class MapScanner {
public:
    MapScanner(const ConvertOptions& options, std::string_view newline) noexcept
        : options_(options), newline_(newline)
    {
    }

    // Starts again, with no rows and no line begun, at a line whose
    // earlier lines left the state `context`.
    void restart(const BrushContext& context)
    {
        context_ = context;
        rows_.clear();
        partial_line_.clear();
    }

    // Scan every line completed by `block`, keeping the rows in rows().
    void feed(std::string_view block);
    // Scan the last line when the map does not end with a newline.
    void finish();
    std::string_view rows() const noexcept { return rows_.text(); }
    // The buffer behind rows(), for a caller that takes it over whole.
    RowBuffer& row_buffer() noexcept { return rows_; }

    // The same, moving the rows to the end of `csv` as they are made.
    void feed(std::string_view block, std::string& csv);
    void finish(std::string& csv);

private:
    BrushContext context_;
    RowBuffer rows_;
    std::string partial_line_;
    ConvertOptions options_;
    std::string_view newline_;
};

// Convert a whole map held in memory: header line, then one row per face
// of every marked brush, each followed by `newline`. Appends to `csv`.
void convert_map_text(std::string_view map, std::string& csv,
                      const ConvertOptions& options,
                      std::string_view newline);

}  // namespace facetab
