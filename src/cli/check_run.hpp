// A run with the word check: every face of the maps read as with all, no
// CSV written beside them, and the findings of the checks (check/rules.hpp)
// printed as compilers print theirs, one a line on standard output, then
// the summary; or, with an output table, written into one CSV table of
// findings, the summary then on standard output (on the error stream when
// the table is standard output). Errors and warnings go to the error
// stream; nothing announces the maps.
#pragma once

#include <string>

#include "cli/map_run.hpp"
#include "cli/report_run.hpp"
#include "cli/run_options.hpp"
#include "cli/run_textures.hpp"
#include "facetab/run/map_file.hpp"

namespace facetab {

// The exit status of a check: no finding, findings, or a map not read
// (or the table not written).
inline constexpr int check_clean = 0;
inline constexpr int check_found = 2;
inline constexpr int check_failed = 1;

// Checks the inputs, in order, as run_maps converts them; returns the
// exit status.
int run_check(const RunInputs& inputs, const RunOptions& options,
              RunTextures& textures, ReportRun& report_run);

// The error's line for a map that could not be read, naming the map, with
// a newline.
std::string unread_map_error(const std::string& map, const ConvertResult& result);

}  // namespace facetab
