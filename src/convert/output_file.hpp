// The file operations that differ between Windows and POSIX: creating a
// file that must not exist yet, starting to store what was written, and
// moving a finished file over another.
#pragma once

#include <cstdio>
#include <string>
#include <system_error>

namespace facetab {

// Opens `path` for binary writing only if no file of that name exists.
// Returns nullptr and sets `error` otherwise.
std::FILE* create_new_file(const std::string& path, std::error_code& error);

// Hands what was written to `file` so far to the system and asks it to
// start storing it, without waiting. Some file systems store a file all
// at once when it replaces another one, which would otherwise stall the
// final move. Starting early is only a hint (nothing where it is not
// supported); false, with the error, when handing the bytes over failed.
bool start_storing(std::FILE* file, std::error_code& error) noexcept;

// Moves `from` to `to`, replacing a file already at `to`.
bool replace_file(const std::string& from, const std::string& to,
                  std::error_code& error);

}  // namespace facetab
