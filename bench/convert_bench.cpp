// Converts generated map files to CSV in each of the four layouts and
// times a plain newline count over the same file as the floor: reading
// the bytes in blocks and counting '\n' is the least any conversion must
// do, so every layout is reported as a multiple of that time. Each layout
// runs twice: as the tool runs it, on several threads, and on one. On the
// standard map two more figures stand beside them: the I/O floor (the map
// read, a file of the CSV's size written) and the straightforward design
// (sscanf and snprintf, straightforward.cpp), with each layout's speed-up
// over it.
//
// Four maps are converted. The standard one, whose face lines the
// whole-line reader takes, is converted under the standard rules. The
// others are converted with `all`: a precise one, whose numbers all have
// six decimals and whose face lines are too long for the whole-line
// reader, so that they are read field by field; one in the Valve 220
// form; and a mix of every form, unmarked brushes and brush primitives.
// Their benchmarks are named precise/..., valve/... and mixed/...; each is
// also given per MB against the same benchmark on the standard map.
//
// The standard map is converted with `all` too, twice: without texture
// sources (all/...) and with a generated game directory whose pak holds a
// .wal of every texture the map uses (all_textures/...), each face's
// texture then looked up; the second is also given per MB against the
// first.
//
// Two generated mods are converted as a pattern run converts them, each
// map into a CSV beside it: one of M maps of 0.5 to 3 MB (mod/...), one of
// K maps of 10 KB (small_mod/...). Each runs on one thread per usable
// processor (pattern_run) and with no threads at all (no_threads); their
// floor is the newline count over every map in turn, which reads what
// `cat` reads.
//
//   facetab_bench [--map_mb=N] [--map_seed=S] [--map=PATH]
//                 [--mod_maps=M] [--small_maps=K] [--kernel=NAME]
//                 [benchmark flags]
//
// Without --map the maps, of N MB (default 128) each, and the mods (M 300
// and K 1000 by default; 0 leaves a mod out) are generated into the temp
// directory first and removed afterwards; with it, only that map is
// converted, under the standard rules.
//
// Face lines are read with the widest kernel of the whole-line reader the
// processor runs, or with the one --kernel (or FACETAB_KERNEL) names:
// scalar, sse2, avx2 or avx512. The context printed first says which.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "facetab/convert.hpp"
#include "facetab/run/map_batch.hpp"
#include "facetab/run/pending_csv.hpp"
#include "facetab/run/row_sink.hpp"
#include "facetab/report/report_page.hpp"
#include "facetab/report/run_report.hpp"
#include "facetab/parse/whole_line_reader.hpp"
#include "game_dir_bytes.hpp"
#include "map_generator.hpp"
#include "facetab/textures/texture_defaults.hpp"
#include "straightforward.hpp"
#include "platform/usable_cpus.hpp"

namespace {

std::string csv_path;

struct BenchMap {
    std::string prefix;  // of its benchmarks' names: "" for the standard map
    std::string path;    // of the map, or of a mod's directory
    std::uint64_t bytes = 0;
    bool all = false;                             // converted with `all`
    facetab::TextureSources* textures = nullptr;  // with `all`, where flags come from
    // The benchmarks its own are given per MB against: those of the
    // standard map ("") or of another map's prefix.
    std::string compared_with;
    bool generated = false;
    std::vector<facetab::MapJob> jobs;  // a mod's maps, each with its CSV

    std::vector<std::string> files() const
    {
        if (jobs.empty()) {
            return {path};
        }
        std::vector<std::string> maps;
        for (const facetab::MapJob& job : jobs) {
            maps.push_back(job.map);
        }
        return maps;
    }
};

// A mod of `count` maps of `smallest` to `largest` bytes (spread evenly by
// the seed) in a directory of its own under `temp`.
BenchMap generate_mod(const std::string& prefix, const std::filesystem::path& dir,
                      std::size_t count, std::uint64_t smallest,
                      std::uint64_t largest, std::uint64_t seed)
{
    BenchMap mod;
    mod.prefix = prefix;
    mod.path = dir.string();
    mod.generated = true;
    std::filesystem::create_directories(dir);
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t bytes =
            smallest + (state >> 33) % (largest - smallest + 1);
        char name[32];
        std::snprintf(name, sizeof name, "m%05zu", i);
        const std::string map = (dir / (std::string(name) + ".map")).string();
        const std::uint64_t made =
            facetab_bench::generate_map_file(map, bytes, seed + i);
        if (made == 0) {
            mod.bytes = 0;
            return mod;
        }
        mod.bytes += made;
        mod.jobs.push_back({map, (dir / (std::string(name) + ".csv")).string()});
    }
    return mod;
}

// A game directory in `dir` whose pak0.pak holds a .wal header of every
// texture the generated maps use, with the flags their faces write for it
// (generated_texture_flags). False when it cannot be written.
bool generate_game_dir(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    std::vector<facetab::testing::PakFile> files;
    for (const facetab_bench::GeneratedTexture& texture :
         facetab_bench::generated_texture_flags()) {
        files.push_back({"textures/" + texture.name + ".wal",
                         facetab::testing::wal_bytes(
                             texture.surface, texture.contents, texture.value)});
    }
    const std::string pak = facetab::testing::pak_bytes(files);
    std::FILE* out = std::fopen((dir / "pak0.pak").string().c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(pak.data(), 1, pak.size(), out) == pak.size();
    return std::fclose(out) == 0 && written;
}

// Read in blocks like the converter does and count newlines.
void BM_NewlineCount(benchmark::State& state, const BenchMap& map)
{
    std::vector<char> block(std::size_t{1} << 20);
    std::size_t newlines = 0;
    const std::vector<std::string> files = map.files();
    for (auto _ : state) {
        newlines = 0;
        for (const std::string& file : files) {
            std::FILE* in = std::fopen(file.c_str(), "rb");
            if (in == nullptr) {
                state.SkipWithError("cannot open the map");
                return;
            }
            std::setvbuf(in, nullptr, _IONBF, 0);
            std::size_t count = 0;
            while ((count = std::fread(block.data(), 1, block.size(), in)) > 0) {
                newlines += static_cast<std::size_t>(
                    std::count(block.data(), block.data() + count, '\n'));
            }
            std::fclose(in);
        }
        benchmark::DoNotOptimize(newlines);
    }
    state.counters["map_MB"] =
        benchmark::Counter(static_cast<double>(map.bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lines"] = static_cast<double>(newlines);
}

void BM_Convert(benchmark::State& state, const BenchMap& map,
                facetab::ConvertOptions options, facetab::StreamShape shape)
{
    for (auto _ : state) {
        const facetab::ConvertResult result = facetab::convert_map_file(
            map.path, csv_path, options, shape, map.textures);
        if (!result) {
            state.SkipWithError(result.message().c_str());
            return;
        }
    }
    state.counters["map_MB"] =
        benchmark::Counter(static_cast<double>(map.bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
    std::error_code error;
    state.counters["csv_MB"] =
        static_cast<double>(std::filesystem::file_size(csv_path, error)) / 1e6;
}

// A mod converted as a pattern run converts it, on `threads` threads (no
// thread at all with 0), each CSV replacing the one the last run wrote.
void BM_PatternRun(benchmark::State& state, const BenchMap& mod, unsigned threads)
{
    facetab::BatchReport report;
    std::size_t failed = 0;
    report.next = [](std::size_t) {};
    report.done = [&failed](std::size_t, const facetab::ConvertResult& result) {
        failed += result ? 0U : 1U;
    };
    for (auto _ : state) {
        facetab::convert_map_files(mod.jobs, {}, threads, report);
        if (failed != 0) {
            state.SkipWithError("a map was not converted");
            return;
        }
    }
    state.counters["map_MB"] =
        benchmark::Counter(static_cast<double>(mod.bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = threads;
}

// A mod with `all` into one table file, as `-o FILE` runs it, or checked
// (`check`), each map's faces looked up in `textures`: the rows of each map
// are added to the table in turn, the findings counted.
void BM_ModTable(benchmark::State& state, const BenchMap& mod,
                 facetab::TextureSources* textures, bool check, bool with_report)
{
    std::vector<facetab::MapJob> jobs = mod.jobs;
    for (facetab::MapJob& job : jobs) {
        job.textures = textures;
        job.rows = check ? facetab::JobRows::findings : facetab::JobRows::table;
    }
    facetab::ConvertOptions options;
    options.all = true;
    options.check = check;
    options.report = with_report;
    options.records = check || with_report;
    std::size_t failed = 0;
    std::size_t findings = 0;
    std::size_t page_bytes = 0;
    for (auto _ : state) {
        facetab::RunReport run_report;
        facetab::PendingCsv table(csv_path);
        std::error_code error;
        if (!table.open(error)) {
            state.SkipWithError("cannot open the table");
            return;
        }
        facetab::BatchReport report;
        report.next = [](std::size_t) {};
        report.done = [&](std::size_t job, const facetab::ConvertResult& result) {
            failed += result ? 0U : 1U;
            findings += result.findings.size();
            if (!check && !table.write_and_store(result.rows, error)) {
                ++failed;
            }
            if (options.report) {
                run_report.add_map(jobs[job].map, textures, result.summary,
                                   result.findings);
            }
        };
        facetab::convert_map_files(jobs, options, report);
        if (failed != 0 || !table.commit(error)) {
            state.SkipWithError("a map was not converted");
            return;
        }
        if (options.report) {
            std::vector<std::string> warnings;
            const std::string page =
                facetab::report_page(run_report.finish("facetab", warnings));
            page_bytes = page.size();
            facetab::PendingCsv file(csv_path + ".html");
            if (!file.open(error) || !file.write_and_store(page, error) ||
                !file.commit(error)) {
                state.SkipWithError("the report was not written");
                return;
            }
        }
    }
    state.counters["page_MB"] = static_cast<double>(page_bytes) / 1e6;
    state.counters["map_MB"] =
        benchmark::Counter(static_cast<double>(mod.bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["findings"] =
        static_cast<double>(findings) / static_cast<double>(state.iterations());
}

// One map with `all` into one table file, or checked.
void BM_MapTable(benchmark::State& state, const BenchMap& map, bool check)
{
    facetab::ConvertOptions options;
    options.all = true;
    options.check = options.records = check;
    std::size_t findings = 0;
    for (auto _ : state) {
        facetab::PendingCsv table(csv_path);
        std::error_code error;
        if (!table.open(error)) {
            state.SkipWithError("cannot open the table");
            return;
        }
        facetab::ConvertResult result;
        if (check) {
            facetab::NoRows rows;
            result = facetab::convert_map_into(map.path, rows, options, map.textures);
            findings = result.findings.size();
        } else {
            facetab::TablePart rows(table, map.path);
            result = facetab::convert_map_into(map.path, rows, options, map.textures);
        }
        if (!result || !table.commit(error)) {
            state.SkipWithError("the map was not converted");
            return;
        }
    }
    state.counters["map_MB"] =
        benchmark::Counter(static_cast<double>(map.bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["findings"] = static_cast<double>(findings);
}

// The other floor: the map read in blocks as the newline count reads it,
// and a new file of the CSV's size written (`csv_bytes`, the short name
// layout's): the input and output any conversion must do.
void BM_IoFloor(benchmark::State& state, const BenchMap& map, std::uint64_t csv_bytes)
{
    std::vector<char> block(std::size_t{1} << 20, 'x');
    const std::string floor_path = csv_path + ".floor";
    for (auto _ : state) {
        std::FILE* in = std::fopen(map.path.c_str(), "rb");
        std::FILE* out = std::fopen(floor_path.c_str(), "wb");
        if (in == nullptr || out == nullptr) {
            state.SkipWithError("cannot open the files");
            return;
        }
        std::setvbuf(in, nullptr, _IONBF, 0);
        std::uint64_t left = csv_bytes;
        while (std::fread(block.data(), 1, block.size(), in) > 0) {
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            std::fwrite(block.data(), 1, piece, out);
            left -= piece;
        }
        std::fwrite(block.data(), 1, static_cast<std::size_t>(left), out);
        std::fclose(in);
        std::fclose(out);
    }
    std::error_code ignored;
    std::filesystem::remove(floor_path, ignored);
    state.counters["map_MB"] =
        benchmark::Counter(static_cast<double>(map.bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
}

// The straightforward design on the same map, in one layout.
void BM_Straightforward(benchmark::State& state, const BenchMap& map, bool full,
                        bool hex)
{
    for (auto _ : state) {
        if (!facetab_bench::convert_straightforward(map.path, csv_path, full, hex)) {
            state.SkipWithError("conversion failed");
            return;
        }
    }
    state.counters["map_MB"] =
        benchmark::Counter(static_cast<double>(map.bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
}

// The usual console table, then each benchmark's time as a multiple of the
// newline count's (best run of each, so repetitions only help).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::vector<BenchMap>& maps)
        : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular),
          maps_(maps)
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
            runs_[name].push_back(seconds);
            auto found = best_.find(name);
            if (found == best_.end()) {
                order_.push_back(name);
                best_[name] = seconds;
            } else {
                found->second = std::min(found->second, seconds);
            }
        }
    }

    // Each benchmark against its own map's newline count and, per MB,
    // against the same benchmark on the standard map.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const BenchMap* standard = nullptr;
        for (const BenchMap& map : maps_) {
            standard = map.prefix.empty() ? &map : standard;
        }
        for (const BenchMap& map : maps_) {
            const auto floor = best_.find(map.prefix + "newline_count");
            if (floor == best_.end()) {
                continue;
            }
            const bool mod = !map.jobs.empty();
            if (mod) {
                std::printf("\n%s: %zu maps, %.1f MB, best of each run\n",
                            map.prefix.substr(0, map.prefix.size() - 1).c_str(),
                            map.jobs.size(), static_cast<double>(map.bytes) / 1e6);
            } else {
                std::printf("\n%smap: %.1f MB%s, best of each run\n",
                            map.prefix.c_str(), static_cast<double>(map.bytes) / 1e6,
                            map.all ? ", with all" : "");
            }
            const std::string compared =
                "x " + map.compared_with.substr(0, map.compared_with.size() - 1);
            std::printf("%-30s %10s %10s %12s\n", "benchmark", "MB/s", "x newline",
                        mod                         ? "x no_threads"
                        : &map == standard          ? "speed-up"
                        : map.compared_with.empty() ? "x standard"
                                                    : compared.c_str());
            const auto no_threads = best_.find(map.prefix + "no_threads");
            for (const std::string& name : order_) {
                if (map_of(name) != &map) {
                    continue;
                }
                const double seconds = best_[name];
                std::printf("%-30s %10.0f %10.2f", name.c_str(),
                            static_cast<double>(map.bytes) / 1e6 / seconds,
                            seconds / floor->second);
                const auto on_standard =
                    best_.find(map.compared_with + name.substr(map.prefix.size()));
                // On the standard map: how many times faster than the
                // straightforward design in the same layout.
                const auto slash = name.rfind('/');
                const auto straightforward =
                    best_.find("straightforward/" + name.substr(slash + 1));
                if (&map == standard && slash != std::string::npos &&
                    name.rfind("straightforward/", 0) != 0 &&
                    straightforward != best_.end()) {
                    std::printf(" %11.1fx", straightforward->second / seconds);
                }
                if (mod && no_threads != best_.end()) {
                    std::printf(" %12.2f", seconds / no_threads->second);
                }
                if (!mod && standard != nullptr && &map != standard &&
                    on_standard != best_.end()) {
                    const double per_mb = seconds / static_cast<double>(map.bytes);
                    const double standard_per_mb =
                        on_standard->second /
                        static_cast<double>(
                            map.compared_with.empty() ? standard->bytes : map.bytes);
                    std::printf(" %12.2f", per_mb / standard_per_mb);
                }
                std::printf("\n");
            }
        }
        if (standard != nullptr) {
            print_goals(*standard);
        }
        print_checks();
        std::fflush(stdout);
    }

    // The figures the speed work aims at, on the standard map, each the
    // ratio of two medians. With --benchmark_repetitions=N and
    // --benchmark_enable_random_interleaving=true the runs of all the
    // benchmarks are made in one random order, so that neither side of a
    // ratio gets the machine's quiet minutes more than the other.
    void print_goals(const BenchMap& standard) const
    {
        struct Goal {
            const char* what;
            const char* numerator;    // the ratio is its time over
            const char* denominator;  // this one's
            bool at_least;
            double target;
            const char* when;
        };
        const Goal goals[] = {
            {"one processor, short names, x straightforward",
             "straightforward/short_name", "one_thread/short_name", true, 25, ""},
            {"one processor, full hex, x straightforward",
             "straightforward/full_hex", "one_thread/full_hex", true, 15, ""},
            {"one processor, full names / short names", "one_thread/full_name",
             "one_thread/short_name", false, 1.4, ""},
            {"one processor, full hex / short names", "one_thread/full_hex",
             "one_thread/short_name", false, 1.4, ""},
            {"as run, short names, x straightforward", "straightforward/short_name",
             "convert/short_name", true, 25, " (with 2 processors)"},
            {"as run, short names / I/O floor", "convert/short_name", "io_floor",
             false, 1.6, " (with all processors, 128 MB)"},
        };
        const auto median = [](std::vector<double> times) {
            std::sort(times.begin(), times.end());
            const std::size_t n = times.size();
            return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        };
        std::printf(
            "\ngoals: standard map, %.1f MB, %u processors usable, "
            "ratios of median times\n",
            static_cast<double>(standard.bytes) / 1e6, facetab::usable_cpus());
        std::printf("%-48s %8s %6s %16s\n", "figure", "ratio", "runs", "goal");
        for (const Goal& goal : goals) {
            const auto numerator = runs_.find(goal.numerator);
            const auto denominator = runs_.find(goal.denominator);
            if (numerator == runs_.end() || denominator == runs_.end()) {
                continue;
            }
            const double ratio =
                median(numerator->second) / median(denominator->second);
            const std::size_t count =
                std::min(numerator->second.size(), denominator->second.size());
            std::printf("%-48s %8.2f %6zu %3s %-5g%s\n", goal.what, ratio, count,
                        goal.at_least ? ">=" : "<=", goal.target, goal.when);
        }
    }

    // What the checks cost: a check's time over an `all` run of the same
    // maps into one table, as ratios of median times.
    void print_checks() const
    {
        bool header = false;
        for (const char* prefix : {"all_textures/", "mod/"}) {
            const auto check = runs_.find(std::string(prefix) + "check");
            const auto table = runs_.find(std::string(prefix) + "all_table");
            if (check == runs_.end() || table == runs_.end()) {
                continue;
            }
            if (!header) {
                std::printf(
                    "\nchecks: check / all into one table, ratios of median "
                    "times\n%-48s %8s %6s %16s\n",
                    "figure", "ratio", "runs", "goal");
                header = true;
            }
            std::printf(
                "%-48s %8.2f %6zu %3s %-5g\n",
                (std::string(prefix) + "check / " + prefix + "all_table").c_str(),
                median(check->second) / median(table->second),
                std::min(check->second.size(), table->second.size()), "<=", 1.5);
            const auto report = runs_.find(std::string(prefix) + "all_table_report");
            if (report != runs_.end()) {
                std::printf("%-48s %8.2f %6zu %3s %-5g\n",
                            (std::string(prefix) + "all_table_report / " + prefix +
                             "all_table")
                                .c_str(),
                            median(report->second) / median(table->second),
                            std::min(report->second.size(), table->second.size()),
                            "<=", 2.0);
            }
        }
    }

    static double median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    // The map a benchmark ran on, by the prefix of its name.
    const BenchMap* map_of(const std::string& name) const
    {
        const BenchMap* found = nullptr;
        for (const BenchMap& map : maps_) {
            if (name.compare(0, map.prefix.size(), map.prefix) == 0 &&
                (found == nullptr || map.prefix.size() > found->prefix.size())) {
                found = &map;
            }
        }
        return found;
    }

private:
    const std::vector<BenchMap>& maps_;
    std::map<std::string, double> best_;
    std::map<std::string, std::vector<double>> runs_;  // every run's seconds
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
    std::string mod_maps = "300";
    std::string small_maps = "1000";
    std::string kernel_name;
    for (int i = 1; i < argc; ++i) {
        take_flag(argc, argv, i, "map_mb", megabytes) ||
            take_flag(argc, argv, i, "map_seed", seed) ||
            take_flag(argc, argv, i, "map", given_map) ||
            take_flag(argc, argv, i, "mod_maps", mod_maps) ||
            take_flag(argc, argv, i, "small_maps", small_maps) ||
            take_flag(argc, argv, i, "kernel", kernel_name);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    // The kernel is chosen the first time it is asked for: here, before
    // any line is read.
    if (!kernel_name.empty()) {
        ::setenv("FACETAB_KERNEL", kernel_name.c_str(), 1);
    }
    const facetab::WholeLineKernel kernel = facetab::whole_line_kernel();
    if (kernel.request == facetab::WholeLineKernelRequest::unknown ||
        kernel.request == facetab::WholeLineKernelRequest::not_runnable) {
        std::fprintf(stderr, "facetab_bench: kernel %.*s: %s (this build has %.*s)\n",
                     static_cast<int>(kernel.requested.size()),
                     kernel.requested.data(),
                     kernel.request == facetab::WholeLineKernelRequest::unknown
                         ? "no such kernel"
                         : "this processor cannot run it",
                     static_cast<int>(kernel.built.size()), kernel.built.data());
        return 1;
    }
    benchmark::AddCustomContext("face_reader_kernel", std::string(kernel.name));

    const auto temp = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(::getpid());
    csv_path = (temp / ("facetab-bench-" + tag + ".csv")).string();
    std::vector<BenchMap> maps;
    const auto game_dir = temp / ("facetab-bench-" + tag + "-game");
    std::unique_ptr<facetab::TextureSources> textures;
    if (given_map.empty()) {
        const auto bytes =
            static_cast<std::uint64_t>(std::strtod(megabytes.c_str(), nullptr) * 1e6);
        const std::pair<std::string, facetab_bench::MapStyle> styles[] = {
            {"", facetab_bench::MapStyle::standard},
            {"precise", facetab_bench::MapStyle::precise},
            {"valve", facetab_bench::MapStyle::valve},
            {"mixed", facetab_bench::MapStyle::mixed}};
        for (const auto& [name, style] : styles) {
            BenchMap map;
            map.prefix = name.empty() ? name : name + "/";
            map.path = (temp / ("facetab-bench-" + tag +
                                (name.empty() ? "" : "-" + name) + ".map"))
                           .string();
            map.bytes = facetab_bench::generate_map_file(
                map.path, bytes, std::strtoull(seed.c_str(), nullptr, 0), style);
            map.all = !name.empty();
            map.generated = true;
            maps.push_back(map);
        }
        // The standard map with `all`, without texture sources and with
        // them.
        if (generate_game_dir(game_dir)) {
            textures = std::make_unique<facetab::TextureSources>(
                std::vector<std::string>{game_dir.string()});
        }
        for (const char* prefix : {"all/", "all_textures/"}) {
            BenchMap map = maps.front();
            map.prefix = prefix;
            map.all = true;
            map.generated = false;
            if (map.prefix == "all_textures/") {
                map.textures = textures.get();
                map.compared_with = "all/";
                map.bytes = textures != nullptr ? map.bytes : 0;
            }
            maps.push_back(map);
        }
        const std::uint64_t mod_seed = std::strtoull(seed.c_str(), nullptr, 0);
        const auto mod_count = std::strtoull(mod_maps.c_str(), nullptr, 10);
        if (mod_count != 0) {
            maps.push_back(generate_mod("mod/",
                                        temp / ("facetab-bench-" + tag + "-mod"),
                                        mod_count, 500000, 3000000, mod_seed));
        }
        const auto small_count = std::strtoull(small_maps.c_str(), nullptr, 10);
        if (small_count != 0) {
            maps.push_back(generate_mod("small_mod/",
                                        temp / ("facetab-bench-" + tag + "-small-mod"),
                                        small_count, 10000, 10000, mod_seed));
        }
    } else {
        BenchMap map;
        map.path = given_map;
        std::error_code error;
        map.bytes = std::filesystem::file_size(map.path, error);
        if (error) {
            map.bytes = 0;
        }
        maps.push_back(map);
    }
    for (const BenchMap& map : maps) {
        if (map.bytes == 0) {
            std::fprintf(stderr, "facetab_bench: no map at %s\n", map.path.c_str());
            return 1;
        }
    }

    // As the tool runs, then with the whole conversion on one thread: the
    // second shows the work itself, whatever the number of cores.
    facetab::StreamShape one_thread = facetab::default_stream_shape();
    one_thread.workers = 0;
    const std::pair<std::string, facetab::StreamShape> shapes[] = {
        {"convert/", facetab::default_stream_shape()}, {"one_thread/", one_thread}};
    for (const BenchMap& map : maps) {
        benchmark::RegisterBenchmark((map.prefix + "newline_count").c_str(),
                                     BM_NewlineCount, map)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        if (!map.jobs.empty()) {
            benchmark::RegisterBenchmark((map.prefix + "pattern_run").c_str(),
                                         BM_PatternRun, map, facetab::usable_cpus())
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            if (textures != nullptr) {
                for (const bool check : {false, true}) {
                    benchmark::RegisterBenchmark(
                        (map.prefix + (check ? "check" : "all_table")).c_str(),
                        BM_ModTable, map, textures.get(), check, false)
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                }
                benchmark::RegisterBenchmark((map.prefix + "all_table_report").c_str(),
                                             BM_ModTable, map, textures.get(), false,
                                             true)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark((map.prefix + "no_threads").c_str(),
                                         BM_PatternRun, map, 0U)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            continue;
        }
        if (map.prefix.empty()) {
            // The I/O floor and the straightforward design, on the standard
            // map only.
            facetab::convert_map_file(map.path, csv_path, {}, shapes[0].second);
            std::error_code error;
            const std::uint64_t csv_bytes =
                std::filesystem::file_size(csv_path, error);
            benchmark::RegisterBenchmark("io_floor", BM_IoFloor, map,
                                         error ? 0 : csv_bytes)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            for (const auto& layout : facetab::every_layout) {
                benchmark::RegisterBenchmark(
                    ("straightforward/" + std::string(layout.name)).c_str(),
                    BM_Straightforward, map, layout.options.full, layout.options.hex)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
        if (map.prefix == "all_textures/") {
            for (const bool check : {false, true}) {
                benchmark::RegisterBenchmark(
                    (map.prefix + (check ? "check" : "all_table")).c_str(),
                    BM_MapTable, map, check)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
        for (const auto& [shape_name, shape] : shapes) {
            for (const auto& layout : facetab::every_layout) {
                const std::string name =
                    map.prefix + shape_name + std::string(layout.name);
                facetab::ConvertOptions options = layout.options;
                options.all = map.all;
                benchmark::RegisterBenchmark(name.c_str(), BM_Convert, map, options,
                                             shape)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }

    RatioReporter reporter(maps);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::error_code ignored;
    std::filesystem::remove(csv_path, ignored);
    for (const BenchMap& map : maps) {
        if (map.generated) {
            std::filesystem::remove_all(map.path, ignored);
        }
    }
    std::filesystem::remove_all(game_dir, ignored);
    return 0;
}
