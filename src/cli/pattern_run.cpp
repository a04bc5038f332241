#include "pattern_run.hpp"

#include <cstdio>

#include "directory_search.hpp"
#include "file_run.hpp"

namespace facetab {

bool has_wildcard(std::string_view path) noexcept
{
    return path.find('*') != std::string_view::npos;
}

int run_pattern(std::string_view pattern, const RunOptions& options)
{
    const PatternMatches matches = find_matching_files(pattern);
    if (!matches.any_entry) {
        std::puts("No files matching pattern found.");
        return 1;
    }
    bool all_converted = true;
    for (const auto& path : matches.files) {
        all_converted = run_file(path, options) && all_converted;
    }
    std::puts("All files processed.");
    return all_converted ? 0 : 1;
}

}  // namespace facetab
