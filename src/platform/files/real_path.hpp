// The path that really names a file: absolute, every link followed, every
// "." and ".." taken away, as the file system holds it. It tells which
// folder holds a file however the file was named: by a relative name, from
// inside its folder, through a linked folder.
#pragma once

#include <optional>
#include <string>

namespace facetab {

// The real path of the existing file or directory `path` (UTF-8), for
// showing and for opening again; nothing when it cannot be told. On POSIX
// systems realpath's answer. On Windows the final path of a handle to it,
// without the \\?\ prefix the system puts in front (\\?\UNC\ becomes \\),
// its folders as the file system spells them; at any length: where the
// system gives no final path (Wine past about 260 characters), the volume
// the path was given on and the file's path on its volume, when the two
// name the same file.
std::optional<std::string> real_path(const std::string& path);

}  // namespace facetab
