// Many maps converted in one run on shared threads give what they give
// one after another on the calling thread: the same CSV bytes, the same
// results, reported in the same order, each map announced before its
// result. A failure in the middle, a map with faces passed over and a map
// large enough to be split across the threads are among them.
#include <gtest/gtest.h>

#include <filesystem>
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
        table_jobs.push_back({path, ""});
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

}  // namespace
