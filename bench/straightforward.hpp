// The straightforward design of the converter, for the benchmark to
// measure against in the same run: lines read into a fixed buffer, each
// face matched with sscanf, each row formatted with snprintf and written
// through stdio, all on one thread.
#pragma once

#include <string>

namespace facetab_bench {

// Converts `in_path` into `out_path` in the layout `full` and `hex`
// choose; false when a file cannot be opened.
bool convert_straightforward(const std::string& in_path, const std::string& out_path,
                             bool full, bool hex);

}  // namespace facetab_bench
