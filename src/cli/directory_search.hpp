// Expansion of a '*' pattern into the files it names. Wildcards count in
// the last path component only; the directory part is kept as written so
// that each match can be opened and named like a path the user typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace facetab {

struct PatternMatches {
    // False when the search found no entry at all (or could not start).
    // Directories are entries too, so this can be true with no files.
    bool any_entry = false;
    // Matching entries that are not directories (nor links to them), in
    // the order they will be converted.
    std::vector<std::string> files;
};

PatternMatches find_matching_files(std::string_view pattern);

// Length of the directory part of `path`, separator included: 0 when the
// path names an entry of the current directory.
std::size_t directory_part_length(std::string_view path) noexcept;

// The pattern of every map in `folder` as the user would type it, quoted
// so that facetab and not the shell sees the '*': 'maps/*.map' in POSIX
// shells, "maps\*.map" in the Windows command prompt, as the help's
// examples write it. Trailing separators of `folder` are not repeated.
std::string folder_pattern(std::string_view folder);

}  // namespace facetab
