#include <windows.h>

#include "cli/directory_search.hpp"
#include "platform/files/file_access.hpp"
#include "platform/wide_text.hpp"

namespace facetab {

std::size_t directory_part_length(std::string_view path) noexcept
{
    const auto separator = path.find_last_of("/\\:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// Windows names hold no double quote, so the quotes need no escape.
std::string folder_pattern(std::string_view folder)
{
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.remove_suffix(1);
    }
    std::string pattern(folder);
    if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\' &&
        pattern.back() != ':') {
        pattern += '\\';
    }
    return '"' + pattern + "*.map\"";
}

// The system's own search, so that the wildcard rules are the ones Windows
// users know: case-insensitive, "*.*" matching every name. The names come
// in UTF-16 and are kept in UTF-8.
PatternMatches find_matching_files(std::string_view pattern)
{
    const std::string directory(pattern.substr(0, directory_part_length(pattern)));
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileW(system_path(pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return {};
    }
    PatternMatches matches;
    matches.any_entry = true;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            matches.files.push_back(directory + narrow(entry.cFileName));
        }
    } while (::FindNextFileW(search, &entry) != 0);
    ::FindClose(search);
    return matches;
}

}  // namespace facetab
