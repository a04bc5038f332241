#pragma once

#include <string>

#include "run_options.hpp"

namespace facetab {

// Announce one input, derive its CSV name, convert it and report how it
// went: the completion message on standard output, or what went wrong on
// the error stream. True when the file was converted.
bool run_file(const std::string& path, const RunOptions& options);

}  // namespace facetab
