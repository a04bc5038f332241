// Streaming scan of a map: bytes arrive in blocks of any size, lines are
// cut out of them without copying (a line that straddles two blocks is
// carried over once) and each line is classified as it completes.
#pragma once

#include <string>
#include <string_view>

#include "convert.hpp"
#include "row_writer.hpp"

namespace facetab {

void append_header(std::string& csv, bool full, bool hex,
                   std::string_view newline);

// Brings `context` to the state the scanner is in after `lines` (whole
// lines, the last one may lack its newline), without making any rows: the
// state a piece of map after those lines starts in.
void follow_map_text(std::string_view lines, BrushContext& context);

class MapScanner {
public:
    MapScanner(bool full, bool hex, std::string_view newline) noexcept
        : full_(full), hex_(hex), newline_(newline)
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

    // Scan every line completed by `block`, appending rows to `csv`.
    void feed(std::string_view block, std::string& csv);
    // Scan the last line when the map does not end with a newline.
    void finish(std::string& csv);

    // The same, keeping the rows in rows() until clear_rows(), for a caller
    // that writes them out itself.
    void feed(std::string_view block);
    void finish();
    std::string_view rows() const noexcept { return rows_.text(); }
    void clear_rows() noexcept { rows_.clear(); }
    // The buffer behind rows(), for a caller that takes it over whole.
    RowBuffer& row_buffer() noexcept { return rows_; }

private:
    void scan_line(std::string_view line);

    BrushContext context_;
    RowBuffer rows_;
    std::string line_rows_;  // rows of lines read the general way
    std::string partial_line_;
    bool full_;
    bool hex_;
    std::string_view newline_;
};

}  // namespace facetab
