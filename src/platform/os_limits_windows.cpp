#include <stdio.h>

#include <thread>
#include <utility>

#include "platform/os_limits.hpp"

namespace facetab {

// Windows reserves a thread's stack (the executable's default, a few MB)
// but commits only the pages the thread touches, and a process has no
// limit on reserved address space like RLIMIT_AS: the default stack costs
// nothing that a smaller one would save, so std::thread serves.
struct SizedThread::Handle {
    std::thread thread;
};

SizedThread::SizedThread(std::size_t stack_size, std::function<void()> body)
    : handle_(std::make_unique<Handle>())
{
    (void)stack_size;
    handle_->thread = std::thread(std::move(body));
}

SizedThread::SizedThread(SizedThread&& other) noexcept = default;

SizedThread::~SizedThread() { join(); }

void SizedThread::join() noexcept
{
    if (handle_ && handle_->thread.joinable()) {
        handle_->thread.join();
    }
}

// Files are opened as C runtime streams, of which a process may hold
// _getmaxstdio() at once; the three standard streams are open already.
std::size_t open_files_left() noexcept
{
    const int most = ::_getmaxstdio();
    return most > 3 ? static_cast<std::size_t>(most - 3) : 0;
}

// The Windows heap reserves no address space per thread.
void fit_allocator_to_address_space() noexcept {}

}  // namespace facetab
