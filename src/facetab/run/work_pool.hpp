// A fixed set of threads that a whole run shares: whole maps, one per
// thread, and the chunks of a large map, which any thread takes up. Work
// comes in two kinds. Urgent work is what someone waits for (a chunk whose
// map's reading thread waits for room); it is taken before any job, and a
// thread that waits for urgent work to be done takes part in it instead of
// sleeping, so that a pool whose every thread reads a large map still
// converts their chunks. Jobs (whole maps) are taken in the order posted
// when no urgent work waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/os_limits.hpp"

namespace facetab {

class WorkPool {
public:
    using Task = std::function<void()>;

    // Starts up to `threads` threads: fewer, perhaps none, when the system
    // refuses more or their start cannot be allocated (size() tells).
    explicit WorkPool(unsigned threads);
    // Waits for every task posted to be done, then stops the threads.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    unsigned size() const noexcept { return static_cast<unsigned>(threads_.size()); }

    // Posts work that someone waits for. Where the queue cannot grow, the
    // task is run here and now instead.
    void post_urgent(Task task);
    // Posts a job; false, with nothing posted, when the queue cannot grow.
    bool post_job(Task task);

    // Takes part in urgent work until `done` returns true. `done` is
    // called with no lock held, again after each task this thread runs and
    // after each call of wake_waiters().
    void help_until(const std::function<bool()>& done);
    // Tells the threads in help_until that what they wait for may be done.
    void wake_waiters();

private:
    void serve();
    // The next task, urgent first; empty when there is none. Called with
    // the mutex held.
    Task take(bool urgent_only);

    std::mutex mutex_;
    std::condition_variable work_posted_;  // idle threads wait on it
    std::condition_variable woken_;        // threads in help_until wait on it
    std::deque<Task> urgent_;
    std::deque<Task> jobs_;
    std::uint64_t wakes_ = 0;  // calls of wake_waiters and urgent posts so far
    bool stop_ = false;
    std::vector<SizedThread> threads_;
};

}  // namespace facetab
