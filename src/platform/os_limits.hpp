// What the system leaves a run room for, where the platforms differ: a
// thread with a stack of a chosen size, how many more files the process
// may open, and the allocator kept within a limit on address space.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace facetab {

// A thread that runs `body` on a stack of at least `stack_size` bytes,
// joined by join() or when it is destroyed.
class SizedThread {
public:
    // Throws std::system_error when the system will not start another
    // thread, std::bad_alloc when its start cannot be allocated.
    SizedThread(std::size_t stack_size, std::function<void()> body);
    ~SizedThread();
    SizedThread(SizedThread&& other) noexcept;
    SizedThread& operator=(SizedThread&&) = delete;
    SizedThread(const SizedThread&) = delete;
    SizedThread& operator=(const SizedThread&) = delete;

    void join() noexcept;

    struct Handle;

private:
    std::unique_ptr<Handle> handle_;
};

// How many more files the process may open before the system refuses
// (EMFILE): its limit less the files open now. SIZE_MAX when there is no
// limit to be told.
std::size_t open_files_left() noexcept;

// Before threads are started: where the process has a limit on its
// address space and the C library's allocator reserves a large part of
// it for each thread that allocates (glibc: 64 MB of address space for
// each arena), the allocator is held to a few arenas, so that their
// reservations leave the memory a conversion needs. Does nothing
// without a limit, or where the allocator reserves nothing per thread.
void fit_allocator_to_address_space() noexcept;

}  // namespace facetab
