#include "map_batch.hpp"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

#include "map_stream.hpp"
#include "work_pool.hpp"

namespace facetab {

namespace {

// Split across the pool for a map over split_above; whole otherwise, and
// whole too when its size cannot be told (the conversion then says why it
// cannot read it, or reads it anyway, as from a pipe).
StreamShape shape_for(const std::string& path, const StreamShape& split)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    StreamShape shape = split;
    if (error || size <= split_above) {
        shape.workers = 0;
        shape.pool = nullptr;
    }
    return shape;
}

bool keep_going(const BatchReport& report)
{
    return !report.keep_going || report.keep_going();
}

void convert_one_after_another(const std::vector<MapJob>& jobs,
                               const ConvertOptions& options,
                               const BatchReport& report)
{
    StreamShape whole;
    whole.workers = 0;
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        if (!keep_going(report)) {
            return;
        }
        report.next(job);
        report.done(job,
                    convert_map_file(jobs[job].map, jobs[job].csv, options, whole));
    }
}

}  // namespace

void convert_map_files(const std::vector<MapJob>& jobs, const ConvertOptions& options,
                       unsigned threads, const BatchReport& report)
{
    if (threads < 2) {
        convert_one_after_another(jobs, options, report);
        return;
    }
    std::vector<std::optional<ConvertResult>> results(jobs.size());
    std::mutex mutex;
    std::condition_variable finished_one;
    StreamShape split = default_stream_shape();
    std::atomic<bool> ended{false};  // keep_going said no: start no more maps
    const auto convert = [&](std::size_t job) {
        if (ended.load()) {
            return;  // not started, not reported
        }
        ConvertResult result;
        try {
            result = convert_map_file(jobs[job].map, jobs[job].csv, options,
                                      shape_for(jobs[job].map, split));
        } catch (const std::bad_alloc&) {
            result = {ConvertFailure::reading_input,
                      std::make_error_code(std::errc::not_enough_memory),
                      {}};
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            results[job] = std::move(result);
        }
        finished_one.notify_all();
    };
    {
        // Declared after all that its jobs use, so that it is gone, its
        // threads stopped, before any of that is.
        WorkPool pool(threads);
        if (pool.size() == 0) {
            convert_one_after_another(jobs, options, report);
            return;
        }
        split.pool = &pool;
        for (std::size_t job = 0; job < jobs.size(); ++job) {
            if (!pool.post_job([&convert, job] { convert(job); })) {
                convert(job);  // no room to queue it: done here instead
            }
        }
        for (std::size_t job = 0; job < jobs.size(); ++job) {
            if (!keep_going(report)) {
                ended = true;
                break;  // the pool's end waits for the maps in flight
            }
            report.next(job);
            std::unique_lock<std::mutex> lock(mutex);
            finished_one.wait(lock, [&] { return results[job].has_value(); });
            const ConvertResult result = std::move(*results[job]);
            results[job].reset();
            lock.unlock();
            report.done(job, result);
        }
    }
}

}  // namespace facetab
