#include "file_run.hpp"

#include <cstdio>

#include "map_file.hpp"
#include "output_name.hpp"

namespace facetab {

bool run_file(const std::string& path, const RunOptions& options)
{
    std::printf("Processing: %s\n", path.c_str());
    const std::string csv = output_name(path);
    const ConvertResult result = convert_map_file(path, csv, options.convert);
    if (!result) {
        // Standard output first, so that the two streams read in the order
        // the messages were made.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", result.message().c_str());
        return false;
    }
    std::printf("File processing complete. Output saved to: %s\n", csv.c_str());
    return true;
}

}  // namespace facetab
