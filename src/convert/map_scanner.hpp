// Streaming scan of a map: bytes arrive in blocks of any size, lines are
// cut out of them without copying (a line that straddles two blocks is
// carried over once) and each line is classified as it completes.
#pragma once

#include <string>
#include <string_view>

#include "convert.hpp"

namespace facetab {

void append_header(std::string& csv, bool full, bool hex,
                   std::string_view newline);

class MapScanner {
public:
    MapScanner(bool full, bool hex, std::string_view newline) noexcept
        : full_(full), hex_(hex), newline_(newline)
    {
    }

    // Scan every line completed by `block`, appending rows to `csv`.
    void feed(std::string_view block, std::string& csv);
    // Scan the last line when the map does not end with a newline.
    void finish(std::string& csv);

private:
    void scan_line(std::string_view line, std::string& csv);

    BrushContext context_;
    std::string partial_line_;
    bool full_;
    bool hex_;
    std::string_view newline_;
};

}  // namespace facetab
