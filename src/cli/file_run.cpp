#include "file_run.hpp"

#include <cstdio>

#include "convert.hpp"
#include "output_name.hpp"

namespace facetab {

bool run_file(const std::string& path, const RunOptions& options)
{
    std::printf("Processing: %s\n", path.c_str());
    return convert_map_file(path, output_name(path), options.full,
                            options.hex);
}

}  // namespace facetab
