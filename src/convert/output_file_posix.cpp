#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "output_file.hpp"

namespace facetab {

std::FILE* create_new_file(const std::string& path, std::error_code& error)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        error.assign(errno, std::generic_category());
        ::close(fd);
        ::unlink(path.c_str());
    }
    return file;
}

bool start_storing(std::FILE* file, std::error_code& error) noexcept
{
    if (std::fflush(file) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
#if defined(__linux__)
    // A hint: what it cannot do shows up, if at all, when the file is
    // closed.
    (void)::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

bool replace_file(const std::string& from, const std::string& to,
                  std::error_code& error)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

}  // namespace facetab
