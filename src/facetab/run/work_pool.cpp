#include "facetab/run/work_pool.hpp"

#include <cstddef>
#include <new>
#include <system_error>
#include <utility>

namespace facetab {

namespace {

// The stack each of the pool's threads gets. What they run keeps its data
// on the heap: the whole test suite and pattern runs over large and small
// maps pass with 16 KB stacks (the least the system allows, the thread's
// own descriptor included), so 128 KB leaves eight times that. The address
// sanitizer's frames are several times larger. The default, 8 MB on
// Linux, would make a pool of sixteen threads reserve 128 MB, more than a
// memory limit that one conversion fits in easily.
#if defined(__SANITIZE_ADDRESS__)
#define FACETAB_POOL_STACK_SCALE 4
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FACETAB_POOL_STACK_SCALE 4
#endif
#endif
#ifndef FACETAB_POOL_STACK_SCALE
#define FACETAB_POOL_STACK_SCALE 1
#endif
constexpr std::size_t pool_stack_size =
    (std::size_t{128} << 10) * FACETAB_POOL_STACK_SCALE;

}  // namespace

WorkPool::WorkPool(unsigned threads)
{
    if (threads != 0) {
        fit_allocator_to_address_space();
    }
    try {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            threads_.emplace_back(pool_stack_size, [this] { serve(); });
        }
    } catch (const std::system_error&) {
        // As many as the system gave.
    } catch (const std::bad_alloc&) {
    }
}

WorkPool::~WorkPool()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_posted_.notify_all();
    for (SizedThread& thread : threads_) {
        thread.join();
    }
    // Without threads, what was posted is done here.
    for (;;) {
        Task task;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            task = take(false);
        }
        if (!task) {
            return;
        }
        task();
    }
}

void WorkPool::post_urgent(Task task)
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        try {
            urgent_.push_back(std::move(task));
            ++wakes_;
        } catch (const std::bad_alloc&) {
            lock.unlock();
            task();
            return;
        }
    }
    work_posted_.notify_one();
    woken_.notify_one();
}

bool WorkPool::post_job(Task task)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        try {
            jobs_.push_back(std::move(task));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    work_posted_.notify_one();
    return true;
}

void WorkPool::help_until(const std::function<bool()>& done)
{
    for (;;) {
        std::uint64_t seen = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            seen = wakes_;
        }
        if (done()) {
            return;
        }
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            woken_.wait(lock, [&] { return wakes_ != seen || !urgent_.empty(); });
            task = take(true);
        }
        if (task) {
            task();
        }
    }
}

void WorkPool::wake_waiters()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++wakes_;
    }
    woken_.notify_all();
}

WorkPool::Task WorkPool::take(bool urgent_only)
{
    std::deque<Task>& queue = !urgent_.empty() || urgent_only ? urgent_ : jobs_;
    if (queue.empty()) {
        return {};
    }
    Task task = std::move(queue.front());
    queue.pop_front();
    return task;
}

void WorkPool::serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_posted_.wait(lock, [&] {
            return stop_ || !urgent_.empty() || !jobs_.empty();
        });
        Task task = take(false);
        if (!task) {
            return;  // stopping, with nothing left to do
        }
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

}  // namespace facetab
