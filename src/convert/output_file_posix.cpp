#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "output_file.hpp"
#include "pending_file.hpp"

namespace facetab {

namespace {

std::error_code last_error() noexcept { return {errno, std::generic_category()}; }

std::string directory_of(const std::string& target)
{
    const auto slash = target.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : target.substr(0, slash);
}

// Names are tried until one is free: a name that exists may be someone
// else's file.
constexpr int name_attempts = 100;

// An unnamed file in the target's directory, or -1 (with errno) where the
// system or the file system has none; naming it later goes through
// /proc/self/fd, so that must be there too.
int open_unnamed(const std::string& target) noexcept
{
#if defined(__linux__) && defined(O_TMPFILE)
    if (::access("/proc/self/fd", X_OK) != 0) {
        return -1;
    }
    return ::open(directory_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  0666);
#else
    (void)target;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// A new file under a fresh temporary name beside the target.
int open_named(const std::string& target, std::string& path, std::error_code& error)
{
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        path = temporary_name(target);
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        error = last_error();
        if (errno != EEXIST) {
            break;
        }
    }
    path.clear();
    return -1;
}

// The new file takes over the permission bits of the one it replaces.
bool keep_permissions(int fd, const std::string& target, std::error_code& error) noexcept
{
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        return true;  // nothing to replace: the usual default stays
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

// A hold on whatever the target's name stands for now, or -1 when nothing
// does. The file a rename replaces is freed when its last reference goes:
// without a hold, inside the rename, while the directory is locked, so
// that on file systems that discard freed blocks at once every other
// conversion in the directory waits for the disk. With one, it is freed
// when the hold is let go, after the rename, on this thread alone.
int hold_replaced(const std::string& target) noexcept
{
#if defined(O_PATH)
    return ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    (void)target;
    return -1;
#endif
}

// Gives the unnamed file behind `fd` a fresh temporary name.
bool link_unnamed(int fd, const std::string& target, std::string& path,
                  std::error_code& error)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        path = temporary_name(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        error = last_error();
        if (errno != EEXIST) {
            break;
        }
    }
    path.clear();
    return false;
}

}  // namespace

bool open_pending_file(const std::string& target, PendingFile& pending,
                       std::error_code& error)
{
    pending = PendingFile{};
    int fd = open_unnamed(target);
    if (fd < 0) {
        fd = open_named(target, pending.path, error);
        if (fd < 0) {
            return false;
        }
        pending.cleanup_slot = remember_for_cleanup(pending.path);
    }
    pending.file = ::fdopen(fd, "wb");
    if (pending.file == nullptr) {
        error = last_error();
        ::close(fd);
        discard_pending_file(pending);
        return false;
    }
    return true;
}

bool start_storing(std::FILE* file, std::error_code& error) noexcept
{
    if (std::fflush(file) != 0) {
        error = last_error();
        return false;
    }
#if defined(__linux__)
    // A hint: what it cannot do shows up, if at all, when the file is
    // closed.
    (void)::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

bool commit_pending_file(PendingFile& pending, const std::string& target,
                         std::error_code& error)
{
    const int fd = ::fileno(pending.file);
    bool ok = keep_permissions(fd, target, error);
    if (ok && pending.path.empty()) {
        // Named only now that it is complete, and only for the moment
        // before it replaces the target.
        ok = link_unnamed(fd, target, pending.path, error);
        if (ok) {
            pending.cleanup_slot = remember_for_cleanup(pending.path);
        }
    }
    const bool closed = std::fclose(pending.file) == 0;
    pending.file = nullptr;
    if (ok && !closed) {
        error = last_error();
        ok = false;
    }
    if (ok) {
        const int replaced = hold_replaced(target);
        if (std::rename(pending.path.c_str(), target.c_str()) != 0) {
            error = last_error();
            ok = false;
        }
        if (replaced >= 0) {
            ::close(replaced);
        }
    }
    if (!ok) {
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
        ::unlink(pending.path.c_str());
    }
    forget_for_cleanup(pending.cleanup_slot);
    pending = PendingFile{};
}

void remove_pending_files() noexcept
{
    for (std::size_t slot = 0; slot < cleanup_slots; ++slot) {
        if (const char* path = cleanup_path(slot)) {
            ::unlink(path);
        }
    }
}

}  // namespace facetab
