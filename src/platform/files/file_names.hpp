// When two names of files in one directory name the same file, as the
// platform's file systems tell names apart.
#pragma once

#include <string>
#include <string_view>

namespace facetab {

// A key that is the same for two paths of one directory exactly when they
// name the same file: the bytes as they are on POSIX, the name with its
// case folded on Windows. Paths are compared as given: "./a" and "a" get
// different keys.
std::string file_name_key(std::string_view path);

}  // namespace facetab
