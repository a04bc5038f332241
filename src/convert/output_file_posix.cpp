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
