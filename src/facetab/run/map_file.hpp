// Converting one map file into where its rows go (row_sink.hpp), and what
// became of it. A CSV of its own is written beside its target where no
// one sees it by the target's name (platform/files/pending_file.hpp) and
// takes that name only when complete, so a failed conversion leaves no
// partial file and destroys no existing one.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "facetab/check/rules.hpp"
#include "facetab/report/map_summary.hpp"
#include "facetab/convert_options.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/run/chunk_pipeline.hpp"
#include "facetab/run/row_sink.hpp"

namespace facetab {

struct ConvertResult {
    ConvertFailure failure = ConvertFailure::none;
    std::error_code error;  // the system's reason for the failure
    FaceCounts faces;       // faces that gave no row, of a converted map
    std::string rows = {};  // the rows of a map converted into memory (map_batch.hpp)
    bool gave_rows = false;  // a converted map gave at least one row
    // The findings of a map converted with `records` (FaceStudy), by
    // line, then by rule name.
    std::vector<Finding> findings = {};
    // What the report tells of the map, with `report`.
    MapSummary summary = {};

    explicit operator bool() const noexcept
    {
        return failure == ConvertFailure::none;
    }
    // What went wrong, as one line without a newline: "Error opening
    // input file: No such file or directory". Empty when nothing did.
    std::string message() const;
};

// Convert the map file `in_path` into the CSV file `out_path`, with the
// conversion spread over threads as `shape` says, its faces' textures
// looked up in `textures` (MapContext). Prints nothing.
ConvertResult convert_map_file(const std::string& in_path, const std::string& out_path,
                               const ConvertOptions& options,
                               const StreamShape& shape = default_stream_shape(),
                               TextureSources* textures = nullptr);

// Convert the map file `in_path` into `rows`, its faces' textures looked
// up in `textures`, with the conversion spread over threads as `shape`
// says: begun once the map is open, committed when
// the map is converted, aborted when it fails (not for a failed write,
// after which nothing of the run's output is kept), so that a map that
// fails adds no row. Prints nothing.
ConvertResult convert_map_into(const std::string& in_path, RowSink& rows,
                               const ConvertOptions& options, TextureSources* textures,
                               const StreamShape& shape = default_stream_shape());

}  // namespace facetab
