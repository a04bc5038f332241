#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/files/pending_file.hpp"
#include "platform/files/cleanup_table.hpp"
#include "platform/last_error.hpp"
#include "platform/files/real_path.hpp"

namespace facetab {

namespace {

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

// The process is ending (a handler is removing the temporary files, and
// the signal then takes the process down): nothing more is named or
// reported from this thread.
[[noreturn]] void wait_for_the_end() noexcept
{
    for (;;) {
        ::pause();
    }
}

// A naming step (pending_file.hpp) with every signal blocked on this
// thread, so that no handler runs in the middle of it here: it would wait
// for the step forever. A handler on another thread waits for it instead.
class NamingStep {
public:
    NamingStep() noexcept
    {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
        if (!begin_naming()) {
            ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
            wait_for_the_end();
        }
    }
    ~NamingStep()
    {
        end_naming();
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    NamingStep(const NamingStep&) = delete;
    NamingStep& operator=(const NamingStep&) = delete;

private:
    sigset_t previous_;
};

// Gives a file a fresh temporary name beside the target with `make_name`
// (which returns 0, or an errno value), listing the name in `slot` first,
// in one naming step: there is no moment at which the name exists and a
// handler would not remove it. On failure the slot lists nothing, since a
// name that was taken may be someone else's file.
template <typename MakeName>
bool name_listed(int slot, const std::string& target, std::string& path,
                 std::error_code& error, const MakeName& make_name)
{
    const NamingStep step;
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        path = temporary_name(target);
        if (!list_for_cleanup(slot, path)) {
            error = std::make_error_code(std::errc::filename_too_long);
            break;
        }
        const int failure = make_name(path);
        if (failure == 0) {
            return true;
        }
        error = {failure, std::generic_category()};
        if (failure != EEXIST) {
            break;
        }
    }
    list_for_cleanup(slot, std::string());
    path.clear();
    return false;
}

// A new file under a fresh temporary name beside the target, listed in
// `slot` for the handlers.
int open_named(const std::string& target, int slot, std::string& path,
               std::error_code& error)
{
    int fd = -1;
    name_listed(slot, target, path, error, [&](const std::string& name) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0 ? 0 : errno;
    });
    return fd;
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

std::string self_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Links the unnamed file behind `fd` to `name`: 0, or an errno value
// (EEXIST when something has that name).
int link_to(int fd, const std::string& name)
{
    const std::string self = self_path(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
                    AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

// As many links as the system itself follows in one path.
constexpr int link_hops = 40;

// The name a file written as `target` takes, links followed: the target
// itself unless it is a symbolic link; the real path of the regular file
// a link leads to; or, for a link that leads to nothing yet, the name at
// the end of its chain, where the new file is created.
bool final_name_of(const std::string& target, bool exists, std::string& name,
                   std::error_code& error)
{
    name = target;
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return true;
    }
    if (exists) {
        // realpath also reads the system's own links, such as
        // /proc/self/fd/N, whose text is no path.
        if (const std::optional<std::string> real = real_path(target)) {
            name = *real;
            return true;
        }
        error = last_error();
        return false;
    }
    for (int hop = 0; hop < link_hops; ++hop) {
        std::string text(cleanup_path_limit, '\0');
        const ssize_t length = ::readlink(name.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
            error = length < 0 ? last_error()
                               : std::make_error_code(std::errc::filename_too_long);
            return false;
        }
        text.resize(static_cast<std::size_t>(length));
        name = text.front() == '/' ? text : directory_of(name) + "/" + text;
        if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;
        }
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return false;
}

// Opens the target itself for writing, as it stands: no file is created
// and none is cut short. False, with fd -1, where what the target names
// now turns out to be a regular file after all (it was replaced since it
// was looked at): that is then written as a file is.
bool open_direct(const std::string& target, int& fd, std::error_code& error)
{
    fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = last_error();
        return true;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return false;
    }
    return true;
}

}  // namespace

bool open_pending_file(const std::string& target, PendingFile& pending,
                       std::error_code& error)
{
    pending = PendingFile{};
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        error = last_error();  // a folder on the way is a file, say
        return false;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    int fd = -1;
    if (exists && !S_ISREG(info.st_mode) && open_direct(target, fd, error)) {
        if (fd < 0) {
            return false;
        }
        pending.file = ::fdopen(fd, "wb");
        if (pending.file == nullptr) {
            error = last_error();
            ::close(fd);
            return false;
        }
        pending.direct = true;
        return true;
    }
    if (!final_name_of(target, exists, pending.final_name, error)) {
        return false;
    }
    const std::string& name = pending.final_name;
    fd = open_unnamed(name);
    if (fd < 0) {
        pending.cleanup_slot = reserve_cleanup_slot();
        fd = open_named(name, pending.cleanup_slot, pending.path, error);
        if (fd < 0) {
            discard_pending_file(pending);
            return false;
        }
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

bool commit_pending_file(PendingFile& pending, const std::string& given,
                         std::error_code& error)
{
    const std::string target = pending.final_name.empty() ? given : pending.final_name;
    const int fd = ::fileno(pending.file);
    if (pending.path.empty()) {
        // Unnamed, and nothing has the target's name yet: the file takes it
        // at once, and no other name ever shows.
        const int failure = link_to(fd, target);
        if (failure == 0) {
            const bool closed = std::fclose(pending.file) == 0;
            pending.file = nullptr;
            if (!closed) {
                error = last_error();
                ::unlink(target.c_str());  // what did not close is not a CSV
                return false;
            }
            return true;
        }
        if (failure != EEXIST) {
            error = {failure, std::generic_category()};
            discard_pending_file(pending);
            return false;
        }
    }
    bool ok = keep_permissions(fd, target, error);
    if (ok && pending.path.empty()) {
        // An old CSV is replaced: named only for the moment before the
        // rename, and listed for the handlers before it has the name.
        pending.cleanup_slot = reserve_cleanup_slot();
        ok = name_listed(pending.cleanup_slot, target, pending.path, error,
                         [fd](const std::string& name) { return link_to(fd, name); });
    }
    const bool closed = std::fclose(pending.file) == 0;
    pending.file = nullptr;
    if (ok && !closed) {
        error = last_error();
        ok = false;
    }
    if (ok) {
        const int replaced = hold_replaced(target);
        // A handler may remove the name from here on; the rename then
        // fails, and the old CSV stays.
        if (std::rename(pending.path.c_str(), target.c_str()) != 0) {
            error = last_error();
            ok = false;
        }
        if (replaced >= 0) {
            ::close(replaced);
        }
    }
    if (!ok) {
        if (naming_stopped()) {
            wait_for_the_end();  // the failure is the handler's doing
        }
        discard_pending_file(pending);
        return false;
    }
    forget_for_cleanup(pending.cleanup_slot);
    pending = PendingFile{};
    return true;
}

bool cut_pending_file(std::FILE* file, std::uint64_t size,
                      std::error_code& error) noexcept
{
    const auto offset = static_cast<off_t>(size);
    if (std::fflush(file) != 0 || ::ftruncate(::fileno(file), offset) != 0 ||
        ::fseeko(file, offset, SEEK_SET) != 0) {
        error = last_error();
        return false;
    }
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
    stop_naming();
    while (naming_under_way()) {
        const timespec moment{0, 100000};
        ::nanosleep(&moment, nullptr);
    }
    for (std::size_t slot = 0; slot < cleanup_slots; ++slot) {
        if (const char* path = cleanup_path(slot)) {
            ::unlink(path);
        }
    }
}

}  // namespace facetab
