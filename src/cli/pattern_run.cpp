#include "pattern_run.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "directory_search.hpp"
#include "file_run.hpp"
#include "map_file.hpp"
#include "output_name.hpp"
#include "usable_cpus.hpp"

namespace facetab {

namespace {

// A map this large is split into chunks across workers of its own even in
// a pattern run; a smaller one is converted whole on the thread that took
// it, which for a mod's typical maps is faster than splitting each.
constexpr std::uintmax_t split_above = std::uintmax_t{8} << 20;

// `split` for a map over split_above, the same with no workers otherwise.
StreamShape shape_for(const std::string& path, const StreamShape& split)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    StreamShape shape = split;
    if (error || size <= split_above) {
        shape.workers = 0;
    }
    return shape;
}

// The matches converted by a few threads at once, each taking the next
// file when it is done with one. The console shows what a run one file
// after another shows, in the same order: each file is announced and
// reported in its turn, once its conversion is over.
bool convert_side_by_side(const std::vector<std::string>& paths,
                          const RunOptions& options, unsigned threads)
{
    struct Done {
        std::string csv;
        ConvertResult result;
    };
    std::vector<std::optional<Done>> done(paths.size());
    std::mutex mutex;
    std::condition_variable finished_one;
    std::size_t next = 0;
    const StreamShape split = default_stream_shape();
    const auto convert_files = [&] {
        for (;;) {
            std::size_t index = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (next == paths.size()) {
                    return;
                }
                index = next++;
            }
            const std::string& path = paths[index];
            std::string csv = output_name(path);
            ConvertResult result =
                convert_map_file(path, csv, options.convert, shape_for(path, split));
            {
                const std::lock_guard<std::mutex> lock(mutex);
                done[index] = Done{std::move(csv), std::move(result)};
            }
            finished_one.notify_all();
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned i = 0; i < threads; ++i) {
            pool.emplace_back(convert_files);
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked for, or none: this one takes part too.
    }
    if (pool.empty()) {
        convert_files();
    }
    bool all_converted = true;
    for (std::size_t index = 0; index < paths.size(); ++index) {
        announce_file(paths[index]);
        std::unique_lock<std::mutex> lock(mutex);
        finished_one.wait(lock, [&] { return done[index].has_value(); });
        const Done file = std::move(*done[index]);
        done[index].reset();
        lock.unlock();
        all_converted = report_file(file.csv, file.result) && all_converted;
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    return all_converted;
}

}  // namespace

bool has_wildcard(std::string_view path) noexcept
{
    return path.find('*') != std::string_view::npos;
}

int run_pattern(std::string_view pattern, const RunOptions& options)
{
    const PatternMatches matches = find_matching_files(pattern);
    if (!matches.any_entry) {
        std::puts("No files matching pattern found.");
        return 1;
    }
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>(usable_cpus(), matches.files.size()));
    bool all_converted = true;
    if (threads <= 1) {
        for (const auto& path : matches.files) {
            all_converted = run_file(path, options) && all_converted;
        }
    } else {
        all_converted = convert_side_by_side(matches.files, options, threads);
    }
    std::puts("All files processed.");
    return all_converted ? 0 : 1;
}

}  // namespace facetab
