// A run whose maps all go into one table (RunOptions::output): the maps
// are announced, converted and reported in order, as in a pattern run,
// and each one's rows are added to the table as its turn comes. A table
// file is written as a CSV is: complete, or not at all. A table on
// standard output streams; its messages go to the error stream once
// give_standard_output_to_table (console/console.hpp) was called.
#pragma once

#include <string>
#include <vector>

#include "cli/run_options.hpp"
#include "cli/report_run.hpp"
#include "cli/run_textures.hpp"

namespace facetab {

struct TableRun {
    bool all_converted = true;  // every map was converted
    bool table_written = true;  // the table is complete where it belongs
};

// Converts `maps`, in order, into the table options.output names. A
// table that cannot be opened or written is reported on the error stream
// and ends the run; a standard output found closed ends it quietly. Each
// map takes its texture sources from `textures`.
TableRun run_table(const std::vector<std::string>& maps, const RunOptions& options,
                   RunTextures& textures, ReportRun& report_run);

}  // namespace facetab
