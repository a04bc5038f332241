#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "output_file.hpp"
#include "pending_file.hpp"

namespace facetab {

namespace {

std::error_code last_system_error() noexcept
{
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Names are tried until one is free: a name that exists may be someone
// else's file.
constexpr int name_attempts = 100;

}  // namespace

// Windows has no unnamed files: the CSV is written under a temporary name.
// It is opened so that it may be deleted while open, which lets a console
// handler remove it in the middle of a write.
bool open_pending_file(const std::string& target, PendingFile& pending,
                       std::error_code& error)
{
    pending = PendingFile{};
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string path = temporary_name(target);
        const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = last_system_error();
            if (::GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return false;
        }
        pending.path = path;
        pending.cleanup_slot = remember_for_cleanup(path);
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                         _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            error.assign(errno, std::generic_category());
            ::CloseHandle(handle);
            discard_pending_file(pending);
            return false;
        }
        pending.file = ::_fdopen(fd, "wb");
        if (pending.file == nullptr) {
            error.assign(errno, std::generic_category());
            ::_close(fd);
            discard_pending_file(pending);
            return false;
        }
        return true;
    }
    return false;
}

bool start_storing(std::FILE* file, std::error_code& error) noexcept
{
    if (std::fflush(file) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    return true;
}

// std::rename refuses to replace an existing file on Windows. A read-only
// CSV is not replaced: the move fails with "Access is denied".
bool commit_pending_file(PendingFile& pending, const std::string& target,
                         std::error_code& error)
{
    const bool closed = std::fclose(pending.file) == 0;
    pending.file = nullptr;
    if (!closed) {
        error.assign(errno, std::generic_category());
        discard_pending_file(pending);
        return false;
    }
    if (::MoveFileExA(pending.path.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING) == 0) {
        error = last_system_error();
        discard_pending_file(pending);
        return false;
    }
    forget_for_cleanup(pending.cleanup_slot);
    pending = PendingFile{};
    return true;
}

void discard_pending_file(PendingFile& pending) noexcept
{
    if (pending.file != nullptr) {
        std::fclose(pending.file);
        pending.file = nullptr;
    }
    if (!pending.path.empty()) {
        ::DeleteFileA(pending.path.c_str());
    }
    forget_for_cleanup(pending.cleanup_slot);
    pending = PendingFile{};
}

void remove_pending_files() noexcept
{
    for (std::size_t slot = 0; slot < cleanup_slots; ++slot) {
        if (const char* path = cleanup_path(slot)) {
            ::DeleteFileA(path);
        }
    }
}

}  // namespace facetab
