#pragma once

#include <string>
#include <string_view>

namespace facetab {

// level.map -> level.csv; any other name gets ".csv" appended. Only an
// exact, case-sensitive ".map" after the last '.' of the whole name is
// replaced, even when that '.' lies in a directory part.
std::string output_name(std::string_view input);

}  // namespace facetab
