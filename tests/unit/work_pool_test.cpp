// The shared pool: every task posted runs once, urgent work goes first,
// and a thread that waits for urgent work takes part in it, so that a
// pool whose every thread waits still gets its work done.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "facetab/run/work_pool.hpp"

namespace {

using facetab::WorkPool;

TEST(WorkPool, EveryTaskRunsOnceBeforeThePoolIsGone)
{
    std::atomic<int> jobs{0};
    std::atomic<int> urgent{0};
    {
        WorkPool pool(4);
        EXPECT_EQ(pool.size(), 4u);
        for (int i = 0; i < 1000; ++i) {
            EXPECT_TRUE(pool.post_job([&] { ++jobs; }));
            pool.post_urgent([&] { ++urgent; });
        }
    }
    EXPECT_EQ(jobs, 1000);
    EXPECT_EQ(urgent, 1000);
}

// Each of the pool's threads runs a job that posts urgent work and waits
// for it: with nobody else to run it, the waiting threads must.
TEST(WorkPool, ThreadsThatWaitForUrgentWorkDoIt)
{
    for (const unsigned threads : {1U, 2U, 8U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::atomic<int> done{0};
        {
            WorkPool pool(threads);
            for (unsigned job = 0; job < 2 * threads; ++job) {
                pool.post_job([&pool, &done] {
                    std::atomic<int> mine{0};
                    for (int i = 0; i < 50; ++i) {
                        pool.post_urgent([&mine, &pool] {
                            ++mine;
                            pool.wake_waiters();
                        });
                    }
                    pool.help_until([&mine] { return mine == 50; });
                    done += mine;
                });
            }
        }
        EXPECT_EQ(done, static_cast<int>(2 * threads * 50));
    }
}

// Urgent work posted while the only thread is busy is taken before the
// jobs that were posted ahead of it.
TEST(WorkPool, UrgentWorkGoesBeforeJobs)
{
    std::mutex mutex;
    std::vector<char> order;
    std::atomic<bool> release{false};
    {
        WorkPool pool(1);
        pool.post_job([&] {
            while (!release) {
            }
        });
        for (int i = 0; i < 3; ++i) {
            pool.post_job([&] {
                const std::lock_guard<std::mutex> lock(mutex);
                order.push_back('j');
            });
        }
        pool.post_urgent([&] {
            const std::lock_guard<std::mutex> lock(mutex);
            order.push_back('u');
        });
        release = true;
    }
    EXPECT_EQ(std::string(order.begin(), order.end()), "ujjj");
}

}  // namespace
