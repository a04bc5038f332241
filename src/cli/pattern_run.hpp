#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.hpp"
#include "cli/run_textures.hpp"

namespace facetab {

// Only '*' makes the first argument a pattern; '?' alone does not.
bool has_wildcard(std::string_view path) noexcept;

// Convert every file the pattern matches, then the maps named after it
// (options.maps). All matches are collected before the first conversion,
// so a CSV file the run writes is taken as an input only where a file of
// that name matched already; the run gives what converting the maps one
// after another gives. A standard output found closed ends the run
// (console.hpp). Returns the exit status: 1 when nothing matched, any
// file was not converted or the run was ended, 0 otherwise. When nothing
// matched, the maps named after the pattern are still converted. Each
// map takes its texture sources from `textures`.
int run_pattern(std::string_view pattern, const RunOptions& options,
                RunTextures& textures);

// Convert `first` and then the maps named after it (options.maps) as a
// pattern run converts its matches, each announced and reported in turn,
// and the run ending with "All files processed.". Returns the exit status
// as run_pattern does.
int run_maps(std::vector<std::string> first, const RunOptions& options,
             RunTextures& textures);

}  // namespace facetab
