#include "cli/pattern_run.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/console.hpp"
#include "cli/directory_search.hpp"
#include "cli/file_run.hpp"
#include "facetab/run/map_batch.hpp"
#include "cli/output_name.hpp"
#include "cli/table_run.hpp"
#include "platform/usable_cpus.hpp"

namespace facetab {

bool has_wildcard(std::string_view path) noexcept
{
    return path.find('*') != std::string_view::npos;
}

int run_pattern(std::string_view pattern, const RunOptions& options,
                RunTextures& textures)
{
    PatternMatches matches = find_matching_files(pattern);
    if (!matches.any_entry) {
        std::fputs("No files matching pattern found.\n", message_stream());
        if (!options.maps.empty()) {
            run_maps({}, options, textures);
        }
        return 1;
    }
    return run_maps(std::move(matches.files), options, textures);
}

int run_maps(std::vector<std::string> first, const RunOptions& options,
             RunTextures& textures)
{
    std::vector<std::string> maps = std::move(first);
    maps.insert(maps.end(), options.maps.begin(), options.maps.end());
    if (options.output) {
        const TableRun table = run_table(maps, options, textures);
        if (!table.table_written) {
            return 1;
        }
        std::fputs("All files processed.\n", message_stream());
        return table.all_converted ? 0 : 1;
    }
    const std::vector<TextureSources*> sources = textures.for_maps(maps);
    std::vector<MapJob> jobs;
    jobs.reserve(maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        jobs.push_back({maps[i], output_name(maps[i]), sources[i]});
    }
    // One thread per processor, but no more than there are maps. With one
    // processor or one map, the maps are run one after another as single
    // files are, each split across threads of its own where that pays.
    const auto threads =
        static_cast<unsigned>(std::min<std::size_t>(usable_cpus(), jobs.size()));
    // A standard output that no one reads any more ends the run: no other
    // map is started, and nothing more is printed.
    bool all_converted = true;
    if (threads < 2) {
        RunOptions each = options;
        for (std::size_t i = 0; i < maps.size(); ++i) {
            if (standard_output_closed()) {
                break;
            }
            each.convert.textures = sources[i];
            all_converted = run_file(maps[i], each) && all_converted;
            textures.print_warnings();
        }
    } else {
        BatchReport report;
        report.keep_going = [] { return !standard_output_closed(); };
        report.next = [&](std::size_t job) { announce_file(jobs[job].map); };
        report.done = [&](std::size_t job, const ConvertResult& result) {
            all_converted = report_file(jobs[job].csv, result) && all_converted;
            textures.print_warnings();
        };
        convert_map_files(jobs, options.convert, threads, report);
    }
    if (standard_output_closed()) {
        return 1;
    }
    std::puts("All files processed.");
    return all_converted ? 0 : 1;
}

}  // namespace facetab
