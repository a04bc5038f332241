/*
 * Answers questions about a file's name through std::filesystem and stat, and reads regular files
 * through a descriptor that ReadableFile owns. The name functions resolve the path afresh on each
 * call, so two calls may see different files; once open has succeeded, size and read_at ask the
 * descriptor alone. A descriptor of -1 stands for no open file, and open, close and the moves keep
 * to that, so that one object at a time closes a descriptor. ReadableFile hands system failures
 * back as error codes, without throwing.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/files/file_access.hpp"
#include "platform/last_error.hpp"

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
    if (error || !std::filesystem::exists(status)) {
        return FileType::none;
    }
    if (std::filesystem::is_regular_file(status)) {
        return FileType::regular;
    }
    // A FIFO, a socket or a device such as /dev/null comes out as other.
    return std::filesystem::is_directory(status) ? FileType::directory
                                                 : FileType::other;
}

std::vector<std::string> directory_names(const std::string& path)
{
    std::vector<std::string> names;
    DIR* const dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            // Copied, since the view points into storage that the next readdir or closedir may
            // reuse.
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

bool file_size(const std::string& path, std::uintmax_t& size) noexcept
{
    std::error_code error;
    const std::uintmax_t found = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    // Written only on success: after an error `found` is the largest uintmax_t, not a size.
    size = found;
    return true;
}

bool file_id(const std::string& path, FileId& id) noexcept
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    // Both numbers are needed, as inode numbers repeat from one file system to another.
    id.volume = static_cast<std::uint64_t>(info.st_dev);
    id.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool names_standard_output(const std::string& path) noexcept
{
    struct stat out {};
    FileId id;
    // Compares identities, not spellings, so a hard link to the redirected output matches too.
    // With standard output closed, fstat fails and the answer is false.
    return ::fstat(STDOUT_FILENO, &out) == 0 && file_id(path, id) &&
           id == FileId{static_cast<std::uint64_t>(out.st_dev),
                        static_cast<std::uint64_t>(out.st_ino)};
}

ReadableFile::~ReadableFile() { close(); }

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : descriptor_(other.descriptor_)
{
    // Without this both destructors would close the same number, which may by then belong to
    // another file.
    other.descriptor_ = -1;
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept
{
    if (this != &other) {
        close();
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

void ReadableFile::close() noexcept
{
    // 0 is a valid descriptor, so only negative values mean none.
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

bool ReadableFile::is_open() const noexcept { return descriptor_ >= 0; }

bool ReadableFile::open(const std::string& path, std::error_code& error) noexcept
{
    // Closed before the attempt, so a failed open leaves no file open rather than the old one.
    close();
    // Without blocking, so that a FIFO put in the file's place does not
    // wait for a writer; it is refused below as no regular file.
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = last_error();
        return false;
    }
    // The type is asked of the descriptor, not the name, so the file checked is the file later
    // read.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        // Taken before ::close, which may change errno.
        error = last_error();
        ::close(descriptor);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = std::make_error_code(S_ISDIR(status.st_mode)
                                         ? std::errc::is_a_directory
                                         : std::errc::invalid_argument);
        ::close(descriptor);
        return false;
    }
    descriptor_ = descriptor;
    return true;
}

bool ReadableFile::size(std::uint64_t& size, std::error_code& error) const noexcept
{
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
        error = last_error();
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool ReadableFile::read_at(std::uint64_t offset, void* into, std::size_t length,
                           std::size_t& got, std::error_code& error) const noexcept
{
    got = 0;
    auto* bytes = static_cast<char*>(into);
    // pread may return less than asked, so the loop goes on from `got`: 3 GiB from offset 0 takes
    // at least three reads, at 0, 1 GiB and 2 GiB when each is full. A `length` of 0 succeeds
    // without a read.
    while (got < length) {
        // pread takes at most SSIZE_MAX bytes and an off_t offset.
        const std::size_t want =
            std::min<std::size_t>(length - got, std::size_t{1} << 30);
        const ::ssize_t read = ::pread(descriptor_, bytes + got, want,
                                       static_cast<::off_t>(offset + got));
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = last_error();
            // `got` still counts the bytes read before the failure.
            return false;
        }
        if (read == 0) {
            break;  // the file's end
        }
        got += static_cast<std::size_t>(read);
    }
    return true;
}

}  // namespace facetab
