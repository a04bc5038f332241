// Files by their UTF-8 names: opening a map, and what kind of file a name
// names and how large it is. On POSIX systems the names go to the system
// as they are. On Windows they go to the wide (UTF-16) calls, so that any
// name works whatever the system's code page, and a path too long for the
// system's usual limit of 260 characters is made absolute and prefixed
// with \\?\, which lifts it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace facetab {

// std::fopen by a UTF-8 name; errno says why it failed.
std::FILE* open_file(const std::string& path, const char* mode) noexcept;

// What the system puts between the folders of a path it is given: '\\'
// on Windows, which takes '/' in most paths but not in one prefixed with
// \\?\, which a user may name; '/' elsewhere.
extern const char path_separator;
// The characters that may stand between the folders of a path read: "/\\"
// on Windows, "/" elsewhere.
extern const char* const path_separators;
// Whether a path may start with a drive letter and a colon ("C:\").
extern const bool paths_have_drive_letters;

enum class FileType { none, regular, directory, other };

// What `path` names, links followed; none when nothing is there or it
// cannot be told.
FileType file_type(const std::string& path) noexcept;

// The size of the file `path` names, links followed; false when it cannot
// be told.
bool file_size(const std::string& path, std::uintmax_t& size) noexcept;

// What tells one file from every other while both exist: the device and
// the inode on POSIX systems, the volume's serial number and the file
// index on Windows.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    friend bool operator==(const FileId& a, const FileId& b) noexcept
    {
        return a.volume == b.volume && a.index == b.index;
    }
};

// The identity of the file `path` names, links followed; false when
// nothing is there or it cannot be told (a Windows device, say). Two
// names give the same identity exactly when they name one file, whatever
// their spelling.
bool file_id(const std::string& path, FileId& id) noexcept;

// True when `path` names the file, device or pipe that the process's
// standard output is (/dev/stdout, a link to /proc/self/fd/1, the file
// standard output was sent to).
bool names_standard_output(const std::string& path) noexcept;

#ifdef _WIN32
// `path` as the wide file calls take it: as it is, widened, when it fits
// the usual limit; else absolute and prefixed with \\?\ (\\?\UNC\ for a
// network path). Device paths (\\.\) and prefixed paths are left as they
// are.
std::wstring system_path(std::string_view path);
#endif

}  // namespace facetab
