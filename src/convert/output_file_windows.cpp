#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "output_file.hpp"

namespace facetab {

std::FILE* create_new_file(const std::string& path, std::error_code& error)
{
    const int fd = ::_open(path.c_str(),
                           _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
        error.assign(errno, std::generic_category());
        ::_close(fd);
        ::_unlink(path.c_str());
    }
    return file;
}

bool start_storing(std::FILE* file, std::error_code& error) noexcept
{
    if (std::fflush(file) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

// std::rename refuses to replace an existing file on Windows.
bool replace_file(const std::string& from, const std::string& to,
                  std::error_code& error)
{
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ==
        0) {
        error.assign(static_cast<int>(::GetLastError()),
                     std::system_category());
        return false;
    }
    return true;
}

}  // namespace facetab
