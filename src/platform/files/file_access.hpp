// Files by their UTF-8 names: opening a map, and what kind of file a name
// names and how large it is; a file read at offsets of its own, from any
// number of threads at once. On POSIX systems the names go to the system
// as they are. On Windows they go to the wide (UTF-16) calls, so that any
// name works whatever the system's code page, and a path too long for the
// system's usual limit of 260 characters is made absolute and prefixed
// with \\?\, which lifts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// The names of the entries of the directory `path` (links followed), "."
// and ".." left out, in no particular order; none when it cannot be read.
std::vector<std::string> directory_names(const std::string& path);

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

// A file opened for reading, read at offsets of the caller's: positional
// reads (pread, ReadFile with an OVERLAPPED offset), which share no file
// position, so that any number of threads may read through one object at
// once. The handle stays on the file it opened: a file renamed over its
// name later is another file. Other programs may still read, write, rename
// and remove it (on Windows, it is shared for all of them).
class ReadableFile {
public:
    ReadableFile() noexcept = default;
    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // Opens the regular file `path` (links followed), closing the one open
    // before. False, with the system's reason, when it cannot be opened or
    // is no regular file.
    bool open(const std::string& path, std::error_code& error) noexcept;
    bool is_open() const noexcept;

    // The file's size now.
    bool size(std::uint64_t& size, std::error_code& error) const noexcept;

    // Up to `length` bytes from `offset` into `into`: `got` is less than
    // `length` only where the file ends. False, with the system's reason,
    // when the system fails to read.
    bool read_at(std::uint64_t offset, void* into, std::size_t length,
                 std::size_t& got, std::error_code& error) const noexcept;

private:
    void close() noexcept;

#ifdef _WIN32
    void* handle_ = nullptr;  // a HANDLE; null when none is open
#else
    int descriptor_ = -1;
#endif
};

#ifdef _WIN32
// `path` as the wide file calls take it: as it is, widened, when it fits
// the usual limit; else absolute and prefixed with \\?\ (\\?\UNC\ for a
// network path). Device paths (\\.\) and prefixed paths are left as they
// are.
std::wstring system_path(std::string_view path);
#endif

}  // namespace facetab
