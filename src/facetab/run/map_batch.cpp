#include "facetab/run/map_batch.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/files/file_access.hpp"
#include "platform/files/file_names.hpp"
#include "facetab/run/chunk_pipeline.hpp"
#include "platform/os_limits.hpp"
#include "platform/usable_cpus.hpp"
#include "facetab/run/work_pool.hpp"

namespace facetab {

namespace {

// Split across the pool for a map over split_above; whole otherwise, and
// whole too when its size cannot be told (the conversion then says why it
// cannot read it, or reads it anyway, as from a pipe).
StreamShape shape_for(BatchSystem& system, const std::string& path,
                      const StreamShape& split)
{
    std::uintmax_t size = 0;
    StreamShape shape = split;
    if (!system.file_size(path, size) || size <= split_above) {
        shape.workers = 0;
        shape.pool = nullptr;
    }
    return shape;
}

ConvertResult convert_job(const MapJob& job, const ConvertOptions& options,
                          const StreamShape& shape, std::string room = {})
{
    if (job.rows == JobRows::findings) {
        NoRows rows;
        return convert_map_into(job.map, rows, options, job.textures, shape);
    }
    if (job.rows == JobRows::table) {
        MemoryRows rows(job.map, std::move(room));
        ConvertResult result =
            convert_map_into(job.map, rows, options, job.textures, shape);
        if (result) {
            result.rows = rows.take_rows();
        }
        return result;
    }
    return convert_map_file(job.map, job.csv, options, shape, job.textures);
}

class RealBatchSystem final : public BatchSystem {
public:
    std::size_t open_files_left() override { return facetab::open_files_left(); }
    bool file_size(const std::string& path, std::uintmax_t& size) override
    {
        return facetab::file_size(path, size);
    }
    std::string file_name_key(const std::string& path) override
    {
        return facetab::file_name_key(path);
    }
    ConvertResult convert(const MapJob& job, const ConvertOptions& options,
                          const StreamShape& shape, std::string room) override
    {
        return convert_job(job, options, shape, std::move(room));
    }
};

bool keep_going(const BatchReport& report)
{
    return !report.keep_going || report.keep_going();
}

void convert_one_after_another(const std::vector<MapJob>& jobs,
                               const ConvertOptions& options,
                               const BatchReport& report, BatchSystem& system)
{
    // Each map alone: split across threads of its own where that pays.
    const StreamShape shape = default_stream_shape();
    std::string room;  // each map's rows reuse the memory of the last one's
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        if (!keep_going(report)) {
            return;
        }
        report.next(job);
        ConvertResult result =
            report.convert_in_turn
                ? report.convert_in_turn(job, std::move(room))
                : system.convert(jobs[job], options, shape, std::move(room));
        report.done(job, result);
        room = std::move(result.rows);
    }
}

// The files a map in flight holds open at most: its map, its CSV, and
// for a moment the old CSV the new one replaces.
constexpr std::size_t files_per_map = 3;

// A failure for want of what the maps in flight share, open files or
// memory: with fewer of them in flight the map may well convert.
bool short_of_room(const ConvertResult& result) noexcept
{
    return result.error == std::errc::too_many_files_open ||
           result.error == std::errc::too_many_files_open_in_system ||
           result.error == std::errc::not_enough_memory;
}

// Which jobs wait for which, so that the run gives what converting the
// maps one after another in the jobs' order gives. A job waits for every
// earlier one that uses a file it uses, where either of them writes it:
// the last earlier job that writes its map (it reads that CSV) or its CSV
// (the later CSV stays), and the earlier jobs that read its CSV as their
// map since (they read the file as it was). Two names stand for one file
// as the platform tells (file_name_key).
struct JobOrder {
    std::vector<std::size_t> waits_for;          // earlier jobs not yet done
    std::vector<std::vector<std::size_t>> then;  // later jobs waiting for each
};

JobOrder order_jobs(const std::vector<MapJob>& jobs, BatchSystem& system)
{
    constexpr std::size_t nobody = SIZE_MAX;
    struct FileUse {
        std::size_t writer = nobody;
        std::vector<std::size_t> readers;  // since the writer
    };
    std::unordered_map<std::string, FileUse> uses;
    uses.reserve(2 * jobs.size());
    JobOrder order;
    order.waits_for.assign(jobs.size(), 0);
    order.then.resize(jobs.size());
    std::vector<std::size_t> before;
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        if (jobs[job].rows != JobRows::own_csv) {
            continue;  // converted into memory: it writes no file
        }
        std::string read = system.file_name_key(jobs[job].map);
        std::string written = system.file_name_key(jobs[job].csv);
        before.clear();
        if (const auto use = uses.find(read);
            use != uses.end() && use->second.writer != nobody) {
            before.push_back(use->second.writer);
        }
        FileUse& csv = uses[written];
        if (csv.writer != nobody) {
            before.push_back(csv.writer);
        }
        before.insert(before.end(), csv.readers.begin(), csv.readers.end());
        csv.writer = job;
        csv.readers.clear();
        if (read != written) {
            uses[std::move(read)].readers.push_back(job);
        }
        std::sort(before.begin(), before.end());
        before.erase(std::unique(before.begin(), before.end()), before.end());
        for (const std::size_t earlier : before) {
            if (earlier != job) {
                order.then[earlier].push_back(job);
                ++order.waits_for[job];
            }
        }
    }
    return order;
}

// The maps of a run in flight on a pool, as many at once as its threads
// and the open files allow, each started once the jobs it waits for are
// done, the earliest first. A map that fails for want of open files or
// memory while others were in flight is not done: it goes back in line,
// and fewer maps are in flight from then on.
class Batch {
public:
    Batch(const std::vector<MapJob>& jobs, const ConvertOptions& options,
          unsigned threads, BatchSystem& system)
        : jobs_(jobs), options_(options), system_(system),
          order_(order_jobs(jobs, system)), results_(jobs.size()),
          limit_before_(jobs.size(), 0), started_at_(jobs.size(), 0),
          crowded_start_(jobs.size(), false), split_(default_stream_shape()),
          pool_(threads)
    {
        ready_.reserve(jobs.size());
        for (std::size_t job = 0; job < jobs.size(); ++job) {
            if (order_.waits_for[job] == 0) {
                ready_.push_back(job);  // in order: already a heap
            }
        }
        split_.pool = &pool_;
        const std::size_t by_files = system_.open_files_left() / files_per_map;
        limit_ = static_cast<unsigned>(
            std::clamp<std::size_t>(by_files, 1, std::max(pool_.size(), 1U)));
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    bool has_threads() const noexcept { return pool_.size() != 0; }

    void run(const BatchReport& report)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        try {
            report_in_order(report, lock);
        } catch (...) {
            // The caller ran short of memory, say: the maps in flight end
            // before what they use is gone.
            if (!lock.owns_lock()) {
                lock.lock();
            }
            end(lock);
            throw;
        }
    }

private:
    void report_in_order(const BatchReport& report, std::unique_lock<std::mutex>& lock)
    {
        const std::optional<std::size_t> here = start_ready(lock);
        if (here) {
            convert_from(*here);
        }
        for (std::size_t job = 0; job < jobs_.size(); ++job) {
            if (!keep_going(report)) {
                lock.lock();
                end(lock);
                return;
            }
            report.next(job);
            lock.lock();
            finished_one_.wait(lock, [&] { return results_[job].has_value(); });
            ConvertResult result = std::move(*results_[job]);
            results_[job].reset();
            // Its rows are the caller's now: a map after it may start.
            reported_ = job + 1;
            if (const std::optional<std::size_t> next = start_ready(lock)) {
                convert_from(*next);
            }
            report.done(job, result);
            give_back_rows(std::move(result.rows));
        }
    }

    // Starts no more maps, and waits for the ones in flight to end as they
    // are. Called with `lock` held.
    void end(std::unique_lock<std::mutex>& lock)
    {
        ended_ = true;
        finished_one_.wait(lock, [&] { return in_flight_ == 0; });
    }

    // Converts the job, then each job that could not be posted, on this
    // thread.
    void convert_from(std::size_t job)
    {
        for (std::optional<std::size_t> next = job; next;) {
            if (ended_) {
                // Posted before the run was ended: not started, not reported.
                const std::lock_guard<std::mutex> lock(mutex_);
                --in_flight_;
                finished_one_.notify_all();
                return;
            }
            ConvertResult result;
            try {
                result = system_.convert(jobs_[*next], options_,
                                         shape_for(system_, jobs_[*next].map, split_),
                                         take_spare_rows());
            } catch (const std::bad_alloc&) {
                result = {ConvertFailure::reading_input,
                          std::make_error_code(std::errc::not_enough_memory),
                          {}};
            }
            next = finish(*next, std::move(result));
        }
    }

    // Takes the job's result, or puts it back in line; starts what may
    // start now. Returns a job to convert on this thread.
    std::optional<std::size_t> finish(std::size_t job, ConvertResult result)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        --in_flight_;
        const bool crowded = started_at_[job] != starts_ || crowded_start_[job];
        if (short_of_room(result) && crowded) {
            if (limit_before_[job] == 0) {
                limit_before_[job] = limit_;
            }
            limit_ = std::max(1U, std::min(limit_ - 1, in_flight_));
            put_in_line(job);
        } else {
            if (short_of_room(result) && limit_before_[job] != 0) {
                // It failed alone too: not for the others' sake.
                limit_ = std::max(limit_, limit_before_[job]);
            }
            results_[job] = std::move(result);
            for (const std::size_t later : order_.then[job]) {
                if (--order_.waits_for[later] == 0) {
                    put_in_line(later);
                }
            }
        }
        std::optional<std::size_t> here = start_ready(lock);
        finished_one_.notify_all();
        return here;
    }

    void put_in_line(std::size_t job)
    {
        ready_.push_back(job);  // room reserved: each job is in line once
        std::push_heap(ready_.begin(), ready_.end(), std::greater<>());
    }

    // Posts the jobs in line while fewer than the limit are in flight. One
    // that cannot be posted goes back in line and lowers the limit; when
    // none is in flight, it is returned, to be converted on this thread.
    // Called with `lock` held; returns with it released.
    std::optional<std::size_t> start_ready(std::unique_lock<std::mutex>& lock)
    {
        for (;;) {
            if (ended_ || ready_.empty() || in_flight_ >= limit_ ||
                holds_too_many(ready_.front())) {
                lock.unlock();
                return std::nullopt;
            }
            std::pop_heap(ready_.begin(), ready_.end(), std::greater<>());
            const std::size_t job = ready_.back();
            ready_.pop_back();
            note_start(job);
            lock.unlock();
            if (pool_.post_job([this, job] { convert_from(job); })) {
                lock.lock();
                continue;
            }
            lock.lock();
            if (in_flight_ == 1) {
                lock.unlock();
                return job;  // in flight here, alone
            }
            --in_flight_;
            put_in_line(job);
            limit_ = std::max(1U, in_flight_);
            lock.unlock();
            return std::nullopt;
        }
    }

    // The memory of rows the caller is done with, for the next map:
    // fresh memory costs a page fault per page, and letting it go costs
    // every thread's address translations. A few very long rows are not
    // kept.
    std::string take_spare_rows()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (spare_rows_.empty()) {
            return {};
        }
        std::string rows = std::move(spare_rows_.back());
        spare_rows_.pop_back();
        return rows;
    }

    void give_back_rows(std::string rows)
    {
        constexpr std::size_t kept_capacity = std::size_t{64} << 20;
        if (rows.capacity() == 0 || rows.capacity() > kept_capacity) {
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        spare_rows_.push_back(std::move(rows));
    }

    // A map converted into memory holds its rows until it is reported:
    // only as many such maps as there are threads are converted or
    // waiting, counted from the first one not reported. The earliest job
    // in line is always within that count, so the run never stalls.
    bool holds_too_many(std::size_t job) const noexcept
    {
        return jobs_[job].rows != JobRows::own_csv &&
               job >= reported_ + std::max(pool_.size(), 1U);
    }

    void note_start(std::size_t job)
    {
        ++in_flight_;
        ++starts_;
        started_at_[job] = starts_;
        crowded_start_[job] = in_flight_ > 1;
    }

    const std::vector<MapJob>& jobs_;
    const ConvertOptions& options_;
    BatchSystem& system_;
    std::mutex mutex_;
    std::condition_variable finished_one_;
    JobOrder order_;
    std::vector<std::optional<ConvertResult>> results_;
    std::vector<std::size_t> ready_;  // a heap: the earliest job on top
    // The limit before the job's failures lowered it, or 0.
    std::vector<unsigned> limit_before_;
    // starts_ when the job last started: another job started after it
    // when the two differ at its end.
    std::vector<std::uint64_t> started_at_;
    std::vector<bool> crowded_start_;  // others were in flight at its start
    std::uint64_t starts_ = 0;
    unsigned in_flight_ = 0;
    std::size_t reported_ = 0;             // jobs handed to `done`, or being handed
    std::vector<std::string> spare_rows_;  // rows' memory to reuse
    unsigned limit_ = 1;                   // maps in flight at most
    // keep_going said no: no more maps start. Set under mutex_, read
    // without it by a job about to start.
    std::atomic<bool> ended_{false};
    StreamShape split_;
    // Last, so that it is gone, its threads stopped, before any of what
    // its jobs use is.
    WorkPool pool_;
};

}  // namespace

BatchSystem& real_batch_system() noexcept
{
    static RealBatchSystem system;
    return system;
}

void convert_map_files(const std::vector<MapJob>& jobs,
                       const ConvertOptions& options, const BatchReport& report)
{
    const auto threads =
        static_cast<unsigned>(std::min<std::size_t>(usable_cpus(), jobs.size()));
    convert_map_files(jobs, options, threads, report);
}

void convert_map_files(const std::vector<MapJob>& jobs,
                       const ConvertOptions& options, unsigned threads,
                       const BatchReport& report, BatchSystem& system)
{
    if (threads < 2) {
        convert_one_after_another(jobs, options, report, system);
        return;
    }
    // Without room for the run's own tables, or without a thread to be had,
    // the maps are converted one after another.
    std::unique_ptr<Batch> batch;
    try {
        batch = std::make_unique<Batch>(jobs, options, threads, system);
    } catch (const std::bad_alloc&) {
    }
    if (!batch || !batch->has_threads()) {
        batch.reset();
        convert_one_after_another(jobs, options, report, system);
        return;
    }
    batch->run(report);
}

}  // namespace facetab
