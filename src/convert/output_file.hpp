// The two file operations that differ between Windows and POSIX: creating
// a file that must not exist yet, and moving a finished file over another.
#pragma once

#include <cstdio>
#include <string>
#include <system_error>

namespace facetab {

// Opens `path` for binary writing only if no file of that name exists.
// Returns nullptr and sets `error` otherwise.
std::FILE* create_new_file(const std::string& path, std::error_code& error);

// Moves `from` to `to`, replacing a file already at `to`.
bool replace_file(const std::string& from, const std::string& to,
                  std::error_code& error);

}  // namespace facetab
