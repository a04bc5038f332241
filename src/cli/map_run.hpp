// The one run of the tool: the command line's maps (a file, or a pattern's
// matches, then the maps named after it), converted into a CSV beside
// each or into one table, each announced and reported in turn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.hpp"
#include "cli/run_textures.hpp"

namespace facetab {

// Only '*' makes the first argument a pattern; '?' alone does not.
bool has_wildcard(std::string_view path) noexcept;

// The maps a command line names: every file the first argument matches
// when it is a pattern (all matches are collected before the first
// conversion, so a CSV file the run writes is taken as an input only where
// a file of that name matched already), or the first argument itself;
// then the maps named after it (options.maps).
struct RunInputs {
    std::vector<std::string> maps;
    // A pattern, or maps named after the first argument: the run ends with
    // "All files processed.".
    bool several = false;
    // A pattern that matched nothing, which "No files matching pattern
    // found." has said: the run's status is 1 whatever the maps after it
    // give.
    bool nothing_matched = false;
};

// Finds the inputs; says "No files matching pattern found." where a
// pattern matches nothing.
RunInputs find_inputs(std::string_view first, const RunOptions& options);

// Converts the inputs, in order, as converting them one after another
// gives, on as many threads as the batch takes (map_batch.hpp): into
// options.output's table (table_run.hpp), or each into its CSV. A standard
// output found closed ends the run (console/console.hpp). Returns the exit status:
// 1 when nothing matched, any map was not converted, the table could not
// be written or the run was ended; 0 otherwise. Each map takes its
// texture sources from `textures`. With the word check, the maps are
// checked instead (check_run.hpp), with the statuses of a check.
int run_maps(const RunInputs& inputs, const RunOptions& options,
             RunTextures& textures);

}  // namespace facetab
