#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/directory_search.hpp"

namespace facetab {

std::size_t directory_part_length(std::string_view path) noexcept
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string folder_pattern(std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    std::string pattern(folder);
    if (pattern.empty() || pattern.back() != '/') {
        pattern += '/';
    }
    pattern += "*.map";
    // In single quotes every character stands for itself; a quote of the
    // name's own ends them, is escaped, and opens them again.
    std::string quoted = "'";
    for (const char c : pattern) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

PatternMatches find_matching_files(std::string_view pattern)
{
    namespace fs = std::filesystem;
    const std::string directory(pattern.substr(0, directory_part_length(pattern)));
    const std::string name_pattern(pattern.substr(directory.size()));

    std::error_code error;
    fs::directory_iterator entries(directory.empty() ? "." : directory, error);
    if (error) {
        return {};
    }
    // "." and ".." are entries of every directory, as the Windows search
    // reports them; a lone "*" in a directory of sub-directories therefore
    // finds entries but no files on both platforms.
    std::vector<std::string> names{".", ".."};
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        names.push_back(entries->path().filename().string());
    }
    if (error) {
        return {};
    }
    std::sort(names.begin(), names.end());

    PatternMatches matches;
    for (const auto& name : names) {
        // Without FNM_PERIOD, so '*' matches names that start with a dot,
        // as hidden files match on Windows.
        if (::fnmatch(name_pattern.c_str(), name.c_str(), 0) != 0) {
            continue;
        }
        matches.any_entry = true;
        std::string path = directory + name;
        if (!fs::is_directory(path, error)) {  // follows links
            matches.files.push_back(std::move(path));
        }
    }
    return matches;
}

}  // namespace facetab
