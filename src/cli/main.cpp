#include <cstdio>
#include <string>

#include "convert.hpp"
#include "output_name.hpp"
#include "run_options.hpp"

namespace {

// Announce, name and convert one file; true when it was converted.
bool run_single_file(const std::string& path, const facetab::RunOptions& options)
{
    std::printf("Processing: %s\n", path.c_str());
    return facetab::convert_map_file(path, facetab::output_name(path),
                                     options.full, options.hex);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!facetab::argument_count_ok(argc)) {
        std::fwrite(facetab::usage_text.data(), 1, facetab::usage_text.size(),
                    stdout);
        return 1;
    }
    const facetab::RunOptions options =
        facetab::parse_run_options(argc, argv);
    return run_single_file(argv[1], options) ? 0 : 1;
}
