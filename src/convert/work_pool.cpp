/*
 * Runs posted tasks on the pool's threads from two queues, urgent tasks and jobs, which share one
 * mutex with the stop flag and the wake counter. Serving threads take urgent tasks before jobs,
 * while a thread waiting in help_until runs urgent ones alone until its condition holds. Tasks run
 * with the mutex released, so they may post more work. Destruction returns only once both queues
 * are empty.
 */
#include "work_pool.hpp"

#include <new>
#include <system_error>
#include <utility>

namespace facetab {

WorkPool::WorkPool(unsigned threads)
{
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
            // The failed push did not move the task, so it runs on the posting thread, without the
            // lock it may itself need to post.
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
            // wakes_ is read before done() is asked. If a waker raises it from 5 to 6 after done()
            // said no, the wait below sees 6 against 5 and returns at once; read later, that wake
            // would be missed.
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

// The caller holds mutex_. An empty Task means there was nothing it may take.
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
        // Destroys what the task captured before the lock is taken again.
        task = nullptr;
        lock.lock();
    }
}

}  // namespace facetab
