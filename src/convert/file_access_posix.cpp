/*
 * Answers questions about files by name through std::filesystem and stat, with links followed
 * throughout. Failures come back as a return value, and the output parameters are written only on
 * success. A file's identity is its device and inode pair, which is also how a path is matched
 * with standard output.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "file_access.hpp"

namespace facetab {

const char path_separator = '/';
const char* const path_separators = "/";
const bool paths_have_drive_letters = false;

// POSIX file names are bytes: UTF-8 names go to the system as they are.
std::FILE* open_file(const std::string& path, const char* mode) noexcept
{
    return std::fopen(path.c_str(), mode);
}

FileType file_type(const std::string& path) noexcept
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing file and one whose status cannot be read give the same answer.
    if (error || !std::filesystem::exists(status)) {
        return FileType::none;
    }
    if (std::filesystem::is_regular_file(status)) {
        return FileType::regular;
    }
    return std::filesystem::is_directory(status) ? FileType::directory
                                                 : FileType::other;
}

bool file_size(const std::string& path, std::uintmax_t& size) noexcept
{
    std::error_code error;
    const std::uintmax_t found = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    size = found;
    return true;
}

bool file_id(const std::string& path, FileId& id) noexcept
{
    struct stat info {};
    // stat, not lstat: a link must give the identity of its target.
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    id.volume = static_cast<std::uint64_t>(info.st_dev);
    id.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool names_standard_output(const std::string& path) noexcept
{
    struct stat out {};
    FileId id;
    // Asks the open descriptor, so redirection is seen: with output sent to rows.csv, both that
    // path and a link to it match. `id` is compared only after file_id has filled it.
    return ::fstat(STDOUT_FILENO, &out) == 0 && file_id(path, id) &&
           id == FileId{static_cast<std::uint64_t>(out.st_dev),
                        static_cast<std::uint64_t>(out.st_ino)};
}

}  // namespace facetab
