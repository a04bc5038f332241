// Converts a generated map file to CSV in each of the four layouts and
// times a plain newline count over the same file as the floor: reading
// the bytes in blocks and counting '\n' is the least any conversion must
// do, so every layout is reported as a multiple of that time. Each layout
// runs twice: as the tool runs it, on several threads, and on one.
//
//   facetab_bench [--map_mb=N] [--map_seed=S] [--map=PATH] [benchmark flags]
//
// Without --map a map of N MB (default 128) is generated into the temp
// directory first and removed afterwards.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert.hpp"
#include "map_stream.hpp"
#include "map_generator.hpp"

namespace {

std::string map_path;
std::string csv_path;
std::uint64_t map_bytes = 0;

// Read in blocks like the converter does and count newlines.
void BM_NewlineCount(benchmark::State& state)
{
    std::vector<char> block(std::size_t{1} << 20);
    std::size_t newlines = 0;
    for (auto _ : state) {
        std::FILE* in = std::fopen(map_path.c_str(), "rb");
        if (in == nullptr) {
            state.SkipWithError("cannot open the map");
            return;
        }
        std::setvbuf(in, nullptr, _IONBF, 0);
        newlines = 0;
        std::size_t count = 0;
        while ((count = std::fread(block.data(), 1, block.size(), in)) > 0) {
            newlines += static_cast<std::size_t>(
                std::count(block.data(), block.data() + count, '\n'));
        }
        std::fclose(in);
        benchmark::DoNotOptimize(newlines);
    }
    state.counters["map_MB"] = benchmark::Counter(
        static_cast<double>(map_bytes) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines"] = static_cast<double>(newlines);
}

// The completion message goes to stdout once per conversion; keep it out
// of the report while the conversions run.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            ::dup2(::fileno(null), STDOUT_FILENO);
            std::fclose(null);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
    }

private:
    int saved_ = -1;
};

void BM_Convert(benchmark::State& state, bool full, bool hex,
                facetab::StreamShape shape)
{
    bool converted = true;
    {
        const QuietStdout quiet;
        for (auto _ : state) {
            converted = facetab::convert_map_file(map_path, csv_path, full, hex, shape) &&
                        converted;
        }
    }
    if (!converted) {
        state.SkipWithError("conversion failed");
        return;
    }
    state.counters["map_MB"] = benchmark::Counter(
        static_cast<double>(map_bytes) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate);
    std::error_code error;
    state.counters["csv_MB"] =
        static_cast<double>(std::filesystem::file_size(csv_path, error)) / 1e6;
}

// The usual console table, then each benchmark's time as a multiple of the
// newline count's (best run of each, so repetitions only help).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular
                                                        : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double seconds =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            const std::string name = run.run_name.function_name;
            auto found = best_.find(name);
            if (found == best_.end()) {
                order_.push_back(name);
                best_[name] = seconds;
            } else {
                found->second = std::min(found->second, seconds);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = best_.find("newline_count");
        if (floor == best_.end()) {
            return;
        }
        std::printf("\nmap: %.1f MB, best of each run\n", static_cast<double>(map_bytes) / 1e6);
        std::printf("%-22s %10s %10s\n", "benchmark", "MB/s", "x newline");
        for (const std::string& name : order_) {
            const double seconds = best_[name];
            std::printf("%-22s %10.0f %10.2f\n", name.c_str(),
                        static_cast<double>(map_bytes) / 1e6 / seconds,
                        seconds / floor->second);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> best_;
    std::vector<std::string> order_;
};

// Takes our own --map... flags out of argv before the library sees it.
bool take_flag(int& argc, char** argv, int& i, const std::string& name,
               std::string& value)
{
    const std::string prefix = "--" + name + "=";
    const std::string arg = argv[i];
    if (arg.rfind(prefix, 0) != 0) {
        return false;
    }
    value = arg.substr(prefix.size());
    for (int j = i; j + 1 < argc; ++j) {
        argv[j] = argv[j + 1];
    }
    --argc;
    --i;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string megabytes = "128";
    std::string seed = "1";
    std::string given_map;
    for (int i = 1; i < argc; ++i) {
        take_flag(argc, argv, i, "map_mb", megabytes) ||
            take_flag(argc, argv, i, "map_seed", seed) ||
            take_flag(argc, argv, i, "map", given_map);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }

    const auto temp = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    csv_path = (temp / ("facetab-bench-" + tag + ".csv")).string();
    const bool generated = given_map.empty();
    if (generated) {
        map_path = (temp / ("facetab-bench-" + tag + ".map")).string();
        map_bytes = facetab_bench::generate_map_file(
            map_path,
            static_cast<std::uint64_t>(std::strtod(megabytes.c_str(), nullptr) * 1e6),
            std::strtoull(seed.c_str(), nullptr, 0));
    } else {
        map_path = given_map;
        std::error_code error;
        map_bytes = std::filesystem::file_size(map_path, error);
        if (error) {
            map_bytes = 0;
        }
    }
    if (map_bytes == 0) {
        std::fprintf(stderr, "facetab_bench: no map at %s\n", map_path.c_str());
        return 1;
    }

    benchmark::RegisterBenchmark("newline_count", BM_NewlineCount)->UseRealTime()->Unit(benchmark::kMillisecond);
    struct Layout {
        const char* name;
        bool full;
        bool hex;
    };
    const Layout layouts[] = {{"short_name", false, false},
                              {"full_name", true, false},
                              {"short_hex", false, true},
                              {"full_hex", true, true}};
    // As the tool runs, then with the whole conversion on one thread: the
    // second shows the work itself, whatever the number of cores.
    facetab::StreamShape one_thread = facetab::default_stream_shape();
    one_thread.workers = 0;
    const std::pair<std::string, facetab::StreamShape> shapes[] = {
        {"convert/", facetab::default_stream_shape()},
        {"one_thread/", one_thread}};
    for (const auto& [prefix, shape] : shapes) {
        for (const Layout& layout : layouts) {
            benchmark::RegisterBenchmark((prefix + layout.name).c_str(), BM_Convert,
                                         layout.full, layout.hex, shape)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::error_code ignored;
    std::filesystem::remove(csv_path, ignored);
    if (generated) {
        std::filesystem::remove(map_path, ignored);
    }
    return 0;
}
