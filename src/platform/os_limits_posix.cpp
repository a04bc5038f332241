#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "platform/os_limits.hpp"

namespace facetab {

struct SizedThread::Handle {
    pthread_t thread{};
    bool joinable = false;
};

namespace {

void* run_body(void* argument)
{
    const std::unique_ptr<std::function<void()>> body(
        static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

}  // namespace

SizedThread::SizedThread(std::size_t stack_size, std::function<void()> body)
    : handle_(std::make_unique<Handle>())
{
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_attr_t attributes;
    int error = ::pthread_attr_init(&attributes);
    if (error == 0) {
        const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
        error = ::pthread_attr_setstacksize(&attributes, std::max(stack_size, least));
        if (error == 0) {
            error = ::pthread_create(&handle_->thread, &attributes, run_body,
                                     owned.get());
        }
        ::pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_create");
    }
    owned.release();  // the thread's now
    handle_->joinable = true;
}

SizedThread::SizedThread(SizedThread&& other) noexcept = default;

SizedThread::~SizedThread() { join(); }

void SizedThread::join() noexcept
{
    if (handle_ && handle_->joinable) {
        ::pthread_join(handle_->thread, nullptr);
        handle_->joinable = false;
    }
}

namespace {

// The files open now: the entries of /proc/self/fd where there is one
// (less the one that reads it), else the descriptors below `limit` that
// are in use.
std::size_t open_files(std::size_t limit) noexcept
{
#if defined(__linux__)
    if (DIR* const fds = ::opendir("/proc/self/fd")) {
        std::size_t count = 0;
        while (const dirent* entry = ::readdir(fds)) {
            if (entry->d_name[0] != '.') {
                ++count;
            }
        }
        ::closedir(fds);
        return count == 0 ? 0 : count - 1;
    }
    if (errno == EMFILE) {
        return limit;
    }
#endif
    // Probing every descriptor of a huge limit would take long; the few
    // open ones are at the bottom.
    const std::size_t probed = std::min<std::size_t>(limit, 4096);
    std::size_t count = 0;
    for (std::size_t fd = 0; fd < probed; ++fd) {
        if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) {
            ++count;
        }
    }
    return count;
}

}  // namespace

std::size_t open_files_left() noexcept
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= SIZE_MAX) {
        return SIZE_MAX;
    }
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t open = open_files(most);
    return open >= most ? 0 : most - open;
}

void fit_allocator_to_address_space() noexcept
{
#if defined(__GLIBC__)
    // Each arena but the main one reserves a heap of 64 MB of address
    // space, and glibc makes up to eight arenas per processor: under a
    // limit of a few hundred MB the pool's threads would take it all
    // (every reservation that fits is made), and a table's rows held in
    // memory would find no room. The arenas are held to what reserves a
    // sixteenth of the limit at most; with no limit, or room for as many
    // as glibc makes anyway, nothing changes.
    constexpr std::uintmax_t arena_reservation = std::uintmax_t{64} << 20;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return;
    }
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::uintmax_t glibc_arenas =
        8 * static_cast<std::uintmax_t>(processors > 0 ? processors : 1);
    const std::uintmax_t arenas =
        1 + static_cast<std::uintmax_t>(limit.rlim_cur) / 16 / arena_reservation;
    if (arenas < glibc_arenas) {
        ::mallopt(M_ARENA_MAX, static_cast<int>(arenas));
    }
#endif
}

}  // namespace facetab
