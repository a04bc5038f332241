#pragma once

#include <string_view>

#include "run_options.hpp"

namespace facetab {

// Only '*' makes the first argument a pattern; '?' alone does not.
bool has_wildcard(std::string_view path) noexcept;

// Convert every file the pattern matches. All matches are collected before
// the first conversion, so a CSV file the run writes is taken as an input
// only where a file of that name matched already; the run gives what
// converting the matches one after another gives. A standard output found
// closed ends the run (console.hpp). Returns the exit status: 1 when
// nothing matched, any file was not converted or the run was ended, 0
// otherwise.
int run_pattern(std::string_view pattern, const RunOptions& options);

}  // namespace facetab
