// Converting one map file into one CSV file, and what became of it. The
// CSV is written beside its target where no one sees it by the target's
// name (platform/pending_file.hpp) and takes that name only when
// complete, so a failed conversion leaves no partial file and destroys no
// existing one.
#pragma once

#include <functional>
#include <string>
#include <system_error>

#include "facetab/convert_options.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/run/chunk_pipeline.hpp"

namespace facetab {

enum class ConvertFailure {
    none,
    opening_input,
    opening_output,
    reading_input,
    writing_output,
};

struct ConvertResult {
    ConvertFailure failure = ConvertFailure::none;
    std::error_code error;  // the system's reason for the failure
    FaceCounts faces;       // faces that gave no row, of a converted map
    std::string rows = {};  // the rows of a map converted into memory

    explicit operator bool() const noexcept
    {
        return failure == ConvertFailure::none;
    }
    // What went wrong, as one line without a newline: "Error opening
    // input file: No such file or directory". Empty when nothing did.
    std::string message() const;
};

// Convert the map file `in_path` into the CSV file `out_path`, with the
// conversion spread over threads as `shape` says. Prints nothing.
ConvertResult convert_map_file(const std::string& in_path, const std::string& out_path,
                               const ConvertOptions& options,
                               const StreamShape& shape = default_stream_shape());

// Where rows of one table go as a conversion makes them.
struct RowStream {
    WriteRows write;
    // Takes back every row handed on since the conversion began; false,
    // with the error, when it cannot.
    std::function<bool(std::error_code&)> take_back;
};

// Convert the map file `in_path` into rows of one table of many maps, held
// in the result: no header, and every row starts with the map's name as
// a field (table_row_lead). The rows are made in `room`, whose memory
// (the rows of an earlier map, say) they so reuse. Prints nothing.
ConvertResult convert_map_rows(const std::string& in_path,
                               const ConvertOptions& options,
                               const StreamShape& shape = default_stream_shape(),
                               std::string room = {});

// The same, handing the rows to `rows` as they are made, in map order, so
// that no more of them are held than a conversion holds anyway. When the
// map then fails (not for a failed write), what was handed on is taken
// back, and the map adds no row. Prints nothing.
ConvertResult stream_map_rows(const std::string& in_path,
                              const ConvertOptions& options, const RowStream& rows,
                              const StreamShape& shape = default_stream_shape());

}  // namespace facetab
