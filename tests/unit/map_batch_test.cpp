// Many maps converted in one run on shared threads give what they give
// one after another on the calling thread: the same CSV bytes, the same
// results, reported in the same order, each map announced before its
// result. A failure in the middle, a map with faces passed over and a map
// large enough to be split across the threads are among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "convert_text.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "facetab/run/map_batch.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "random_map.hpp"
#include "temp_dir.hpp"

namespace {

using facetab::ConvertResult;
using facetab::MapJob;
using facetab::testing::TempDir;

struct Batch {
    std::string events;  // "n0 d0 n1 d1 ...": next and done, in order
    std::vector<ConvertResult> results;
    std::vector<std::string> csvs;
};

Batch run(const std::vector<MapJob>& jobs, const facetab::ConvertOptions& options,
          unsigned threads)
{
    Batch run;
    facetab::BatchReport report;
    report.next = [&](std::size_t job) {
        run.events += "n" + std::to_string(job) + " ";
    };
    report.done = [&](std::size_t job, const ConvertResult& result) {
        run.events += "d" + std::to_string(job) + " ";
        run.results.push_back(result);
    };
    facetab::convert_map_files(jobs, options, threads, report);
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        run.csvs.push_back(
            run.results[job] ? facetab::testing::read_file(jobs[job].csv) : "");
    }
    return run;
}

TEST(MapBatch, SharedThreadsGiveWhatOneAfterAnotherGives)
{
    TempDir dir;
    std::vector<MapJob> jobs;
    const auto add = [&](const std::string& name, const std::string* map) {
        const std::string path = (dir / (name + ".map")).string();
        if (map != nullptr) {
            facetab::testing::write_file(path, *map);
        }
        jobs.push_back({path, (dir / (name + ".csv")).string()});
    };
    std::vector<std::string> maps;
    for (std::size_t m = 0; m < 12; ++m) {
        maps.push_back(facetab::testing::random_map(200 + m, 300));
    }
    std::string large;
    while (large.size() <= facetab::split_above) {
        large += facetab::testing::random_map(large.size(), 20000);
    }
    for (std::size_t m = 0; m < 12; ++m) {
        add("m" + std::to_string(m), &maps[m]);
        if (m == 4) {
            add("missing", nullptr);
        }
        if (m == 7) {
            add("large", &large);
        }
    }
    for (const bool all : {false, true}) {
        facetab::ConvertOptions options{true, false};
        options.all = all;
        const Batch alone = run(jobs, options, 0);
        std::string events;
        for (std::size_t job = 0; job < jobs.size(); ++job) {
            events += "n" + std::to_string(job) + " d" + std::to_string(job) + " ";
        }
        ASSERT_EQ(alone.events, events);
        ASSERT_EQ(alone.results[5].failure, facetab::ConvertFailure::opening_input);
        std::string large_csv;
        facetab::convert_map_text(large, large_csv, options, facetab::native_newline);
        EXPECT_EQ(alone.csvs[9], large_csv);
        for (const unsigned threads : {2U, 4U, 16U}) {
            SCOPED_TRACE(std::to_string(threads) + " threads" + (all ? ", all" : ""));
            const Batch shared = run(jobs, options, threads);
            EXPECT_EQ(shared.events, alone.events);
            for (std::size_t job = 0; job < jobs.size(); ++job) {
                SCOPED_TRACE(jobs[job].map);
                EXPECT_EQ(shared.results[job].failure, alone.results[job].failure);
                EXPECT_EQ(shared.results[job].error, alone.results[job].error);
                EXPECT_TRUE(shared.results[job].faces == alone.results[job].faces);
                EXPECT_EQ(shared.csvs[job], alone.csvs[job]);
            }
        }
    }
}

// Jobs without a CSV, for one table: each map's rows are handed to `done`
// in job order, and are its CSV's rows with the map's name as a first
// field, on every thread count; a map that cannot be opened hands none.
TEST(MapBatch, TableJobsHandTheirRowsOverInJobOrder)
{
    TempDir dir;
    std::vector<MapJob> csv_jobs;
    std::vector<MapJob> table_jobs;
    const auto add = [&](const std::string& name, const std::string* map) {
        const std::string path = (dir / (name + ".map")).string();
        if (map != nullptr) {
            facetab::testing::write_file(path, *map);
        }
        csv_jobs.push_back({path, (dir / (name + ".csv")).string()});
        table_jobs.push_back({path, "", nullptr, facetab::JobRows::table});
    };
    // Names that must be quoted as a field (Windows names hold no '"').
#ifdef _WIN32
    const char* const quoted = ",q";
#else
    const char* const quoted = ",\"q";
#endif
    std::vector<std::string> maps;
    for (std::size_t m = 0; m < 30; ++m) {
        maps.push_back(facetab::testing::random_map(900 + m, 300));
    }
    std::string large;
    while (large.size() <= facetab::split_above) {
        large += facetab::testing::random_map(large.size(), 20000);
    }
    for (std::size_t m = 0; m < maps.size(); ++m) {
        add("m" + std::to_string(m) + (m % 7 == 0 ? quoted : ""), &maps[m]);
        if (m == 2) {
            add("large", &large);
        }
        if (m == 10) {
            add("missing", nullptr);
        }
    }
    const Batch per_map = run(csv_jobs, {}, 0);
    std::vector<std::string> expected;
    for (std::size_t job = 0; job < csv_jobs.size(); ++job) {
        std::string rows;
        const std::string lead = facetab::table_row_lead(csv_jobs[job].map);
        const std::string& csv = per_map.csvs[job];
        // Every LF ends a row: no field of a map's CSV holds one.
        for (std::size_t at = csv.find('\n') + 1; at < csv.size();) {
            const std::size_t end = csv.find('\n', at) + 1;
            rows += lead + csv.substr(at, end - at);
            at = end;
        }
        expected.push_back(rows);
    }
    for (const unsigned threads : {0U, 4U, 16U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::string events;
        std::vector<ConvertResult> results;
        facetab::BatchReport report;
        report.next = [&](std::size_t job) {
            events += "n" + std::to_string(job) + " ";
        };
        report.done = [&](std::size_t job, const ConvertResult& result) {
            events += "d" + std::to_string(job) + " ";
            results.push_back(result);
        };
        facetab::convert_map_files(table_jobs, {}, threads, report);
        EXPECT_EQ(per_map.events, events);
        ASSERT_EQ(table_jobs.size(), results.size());
        for (std::size_t job = 0; job < table_jobs.size(); ++job) {
            SCOPED_TRACE(table_jobs[job].map);
            EXPECT_EQ(per_map.results[job].failure, results[job].failure);
            EXPECT_EQ(per_map.results[job].faces.passed_over,
                      results[job].faces.passed_over);
            EXPECT_TRUE(expected[job] == results[job].rows)
                << results[job].rows.size() << " bytes against "
                << expected[job].size();
        }
        EXPECT_EQ(facetab::ConvertFailure::opening_input, results[12].failure);
        EXPECT_EQ("", results[12].rows);
    }
    for (const auto& job : csv_jobs) {
        std::filesystem::remove(job.csv);
    }
}

// Jobs whose files meet: a CSV that two maps write, a map that is the CSV
// of an earlier job, a map that a later job's CSV replaces, and names that
// differ in case only (one file on Windows, two on POSIX). Whatever the
// thread count, the files end up as one after another leaves them, and
// every job reports what it reports there. The first job of each is a map
// large enough to be split, so that the later jobs would otherwise finish
// long before it.
TEST(MapBatch, JobsWhoseFilesMeetGiveWhatOneAfterAnotherGives)
{
    std::string large = "\"classname\" \"func_wall\"\n";
    while (large.size() <= facetab::split_above) {
        large += facetab::testing::random_map(large.size(), 20000);
    }
    const std::string small = facetab::testing::random_map(7, 300);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const std::string*>> files;  // before
        std::vector<std::pair<const char*, const char*>> jobs;          // map, csv
    };
    const Case cases[] = {
        {"two maps write one CSV",
         {{"a", &large}, {"a.map", &small}},
         {{"a", "a.csv"}, {"a.map", "a.csv"}}},
        {"a map is an earlier job's CSV",
         {{"Q", &large}, {"Q.csv", &small}},
         {{"Q", "Q.csv"}, {"Q.csv", "Q.csv.csv"}}},
        {"a later job's CSV replaces a map",
         {{"big.map", &large}, {"mid.map", &small}, {"s.map", &small}},
         {{"big.map", "mid.map"}, {"mid.map", "out.csv"}, {"s.map", "mid.map"}}},
        {"names differ in case only",
         {{"B", &large}, {"b.map", &small}, {"c.map", &small}},
         {{"B", "B.csv"}, {"b.map", "b.csv"}, {"c.map", "c.csv"}}},
    };
    const auto run_case = [](const Case& c, unsigned threads,
                             std::map<std::string, std::string>& files) {
        TempDir dir;
        for (const auto& [name, text] : c.files) {
            facetab::testing::write_file(dir / name, *text);
        }
        std::vector<MapJob> jobs;
        for (const auto& [map, csv] : c.jobs) {
            jobs.push_back({(dir / map).string(), (dir / csv).string()});
        }
        const Batch batch = run(jobs, {}, threads);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            files[entry.path().filename().string()] =
                facetab::testing::read_file(entry.path());
        }
        return batch;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> alone_files;
        const Batch alone = run_case(c, 0, alone_files);
        for (const unsigned threads : {2U, 4U, 16U}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            std::map<std::string, std::string> shared_files;
            const Batch shared = run_case(c, threads, shared_files);
            EXPECT_EQ(shared.events, alone.events);
            for (std::size_t job = 0; job < c.jobs.size(); ++job) {
                EXPECT_EQ(shared.results[job].failure, alone.results[job].failure);
                EXPECT_EQ(shared.results[job].faces.passed_over,
                          alone.results[job].faces.passed_over);
            }
            EXPECT_TRUE(shared_files == alone_files);
        }
    }
}

// A caller that says no more (keep_going) ends the run: nothing more is
// announced or reported, the call returns once the maps in flight are
// done, and every CSV there is complete; one after another, no map after
// the last one reported is converted.
TEST(MapBatch, KeepGoingFalseEndsTheRun)
{
    TempDir dir;
    std::vector<MapJob> jobs;
    std::vector<std::string> expected;
    for (std::size_t m = 0; m < 40; ++m) {
        const std::string map = facetab::testing::random_map(700 + m, 300);
        const std::string path = (dir / ("m" + std::to_string(m) + ".map")).string();
        facetab::testing::write_file(path, map);
        jobs.push_back({path, (dir / ("m" + std::to_string(m) + ".csv")).string()});
        expected.emplace_back();
        facetab::convert_map_text(map, expected.back(), {}, facetab::native_newline);
    }
    for (const unsigned threads : {0U, 4U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        for (const auto& job : jobs) {
            std::filesystem::remove(job.csv);
        }
        std::string events;
        std::size_t reported = 0;
        facetab::BatchReport report;
        report.next = [&](std::size_t job) {
            events += "n" + std::to_string(job) + " ";
        };
        report.done = [&](std::size_t job, const ConvertResult&) {
            events += "d" + std::to_string(job) + " ";
            ++reported;
        };
        report.keep_going = [&] { return reported < 3; };
        facetab::convert_map_files(jobs, {}, threads, report);
        EXPECT_EQ("n0 d0 n1 d1 n2 d2 ", events);
        std::size_t csvs = 0;
        for (std::size_t job = 0; job < jobs.size(); ++job) {
            if (std::filesystem::exists(jobs[job].csv)) {
                ++csvs;
                EXPECT_EQ(expected[job], facetab::testing::read_file(jobs[job].csv))
                    << jobs[job].csv;
            }
        }
        if (threads == 0) {
            EXPECT_EQ(3U, csvs);
        }
    }
}

// A file system of the test's own under the batch: every map is a name,
// nothing is read or written, and each conversion does what the case
// says, so that the test sets the order of events. It notes when each
// conversion starts and ends, and how many are in flight at once.
class ScriptedSystem final : public facetab::BatchSystem {
public:
    using Step = std::function<ConvertResult(std::size_t job, int attempt)>;

    ScriptedSystem(const std::vector<MapJob>& jobs, Step step)
        : jobs_(jobs), step_(std::move(step)), attempts_(jobs.size(), 0)
    {
    }

    std::size_t files_left = 1000;

    std::size_t open_files_left() override { return files_left; }
    bool file_size(const std::string&, std::uintmax_t& size) override
    {
        size = 1;  // small: never split
        return true;
    }
    std::string file_name_key(const std::string& path) override { return path; }
    ConvertResult convert(const MapJob& job, const facetab::ConvertOptions&,
                          const facetab::StreamShape&, std::string) override
    {
        const std::size_t index = index_of(job);
        int attempt = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            attempt = attempts_[index]++;
            events_.push_back("s" + std::to_string(index));
            most_in_flight_ = std::max(most_in_flight_, ++in_flight_);
            changed_.notify_all();
        }
        ConvertResult result = step_(index, attempt);
        const std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back("e" + std::to_string(index));
        --in_flight_;
        changed_.notify_all();
        return result;
    }

    // Waits, for a step, until `event` has happened ("s2": job 2 started,
    // "e2": it ended), or `bound` has passed; true when it has.
    bool wait_for(const std::string& event,
                  std::chrono::milliseconds bound = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }

    // Where `event` stands among the events; the count of events when it
    // never happened.
    std::size_t position(const std::string& event) const
    {
        return static_cast<std::size_t>(
            std::find(events_.begin(), events_.end(), event) - events_.begin());
    }
    int attempts(std::size_t job) const { return attempts_[job]; }
    unsigned most_in_flight() const { return most_in_flight_; }

private:
    std::size_t index_of(const MapJob& job) const
    {
        for (std::size_t i = 0; i < jobs_.size(); ++i) {
            if (&jobs_[i] == &job) {
                return i;
            }
        }
        ADD_FAILURE() << "a job that is not the run's: " << job.map;
        return 0;
    }

    const std::vector<MapJob>& jobs_;
    Step step_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<int> attempts_;
    unsigned in_flight_ = 0;
    unsigned most_in_flight_ = 0;
};

ConvertResult failed_with(std::errc reason)
{
    return {facetab::ConvertFailure::reading_input, std::make_error_code(reason), {}};
}

// What the batch reported, in order: "ok" or the failure's reason, a word a
// job.
std::string run_scripted(const std::vector<MapJob>& jobs, unsigned threads,
                         ScriptedSystem& system)
{
    std::string reported;
    facetab::BatchReport report;
    report.next = [](std::size_t) {};
    report.done = [&](std::size_t, const ConvertResult& result) {
        reported += result ? "ok " : result.error.message() + " ";
    };
    facetab::convert_map_files(jobs, {}, threads, report, system);
    return reported;
}

// A map that reads a file an earlier map writes, or writes a file an
// earlier map reads or writes, starts only once that map has ended, though
// threads are free: the run gives what one map after another gives. Job 0
// is held until it sees the later job start, or for a moment that is
// plenty for a free thread to start it; an unrelated job runs meanwhile.
TEST(MapBatch, MapsThatMeetInAFileWaitForEachOther)
{
    struct Case {
        const char* name;
        MapJob later;
    };
    const Case cases[] = {
        {"reads the CSV the first writes", {"x.csv", "y.csv"}},
        {"writes the map the first reads", {"y.map", "x.map"}},
        {"writes the CSV the first writes", {"z.map", "x.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MapJob> jobs = {
            {"x.map", "x.csv"}, {"u.map", "u.csv"}, c.later};
        ScriptedSystem* system_here = nullptr;
        ScriptedSystem system(jobs, [&](std::size_t job, int) {
            if (job == 0) {
                system_here->wait_for("s2", std::chrono::milliseconds(300));
            }
            return ConvertResult{};
        });
        system_here = &system;
        EXPECT_EQ("ok ok ok ", run_scripted(jobs, 4, system));
        EXPECT_LT(system.position("e0"), system.position("s2"));
    }
}

// A map that fails for want of open files or memory while others are in
// flight goes back in line and converts once fewer are; one that fails so
// alone is reported as failed, converted no more often than twice.
TEST(MapBatch, AMapShortOfRoomAmongOthersIsConvertedAgain)
{
    std::vector<MapJob> jobs;
    for (int i = 0; i < 6; ++i) {
        jobs.push_back(
            {"m" + std::to_string(i) + ".map", "m" + std::to_string(i) + ".csv"});
    }
    for (const std::errc reason :
         {std::errc::too_many_files_open, std::errc::not_enough_memory}) {
        SCOPED_TRACE(std::make_error_code(reason).message());
        ScriptedSystem* system_here = nullptr;
        ScriptedSystem crowded(jobs, [&](std::size_t job, int attempt) {
            if (job == 2 && attempt == 0) {
                system_here->wait_for("s3");  // another map is in flight
                return failed_with(reason);
            }
            return ConvertResult{};
        });
        system_here = &crowded;
        EXPECT_EQ("ok ok ok ok ok ok ", run_scripted(jobs, 3, crowded));
        EXPECT_EQ(2, crowded.attempts(2));

        const std::vector<MapJob> one = {jobs[0]};
        ScriptedSystem alone(one,
                             [&](std::size_t, int) { return failed_with(reason); });
        EXPECT_EQ(std::make_error_code(reason).message() + " ",
                  run_scripted(one, 3, alone));
        EXPECT_GE(2, alone.attempts(0));
    }
}

// The open files the process has left bound the maps in flight: three a
// map (its map, its CSV, the old CSV it replaces).
TEST(MapBatch, OpenFilesLeftBoundTheMapsInFlight)
{
    std::vector<MapJob> jobs;
    for (int i = 0; i < 8; ++i) {
        jobs.push_back(
            {"m" + std::to_string(i) + ".map", "m" + std::to_string(i) + ".csv"});
    }
    for (const std::size_t files :
         {std::size_t{3}, std::size_t{7}, std::size_t{1000}}) {
        SCOPED_TRACE(std::to_string(files) + " files left");
        ScriptedSystem system(jobs, [](std::size_t, int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return ConvertResult{};
        });
        system.files_left = files;
        EXPECT_EQ("ok ok ok ok ok ok ok ok ", run_scripted(jobs, 4, system));
        EXPECT_LE(system.most_in_flight(), std::max<std::size_t>(files / 3, 1));
    }
}

}  // namespace
