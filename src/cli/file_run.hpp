#pragma once

#include <string>

#include "run_options.hpp"

namespace facetab {

// Announce one input, derive its CSV name and convert it. True when the
// file was converted.
bool run_file(const std::string& path, const RunOptions& options);

}  // namespace facetab
