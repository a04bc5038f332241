/*
 * Turns the command line's inputs into conversions and an exit status. find_inputs gathers the
 * whole list first; run_maps then hands it to the check, to the one table or to run_csvs. The same
 * ReportRun and texture sources go down whichever way is taken, and the report page is written
 * after that step returns, since it needs the maps' results. A table that could not be written
 * ends the run before the page.
 */
#include "cli/map_run.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/check_run.hpp"
#include "cli/console/console.hpp"
#include "cli/directory_search.hpp"
#include "cli/file_run.hpp"
#include "cli/output_name.hpp"
#include "cli/report_run.hpp"
#include "cli/table_run.hpp"
#include "facetab/run/map_batch.hpp"

namespace facetab {

bool has_wildcard(std::string_view path) noexcept
{
    return path.find('*') != std::string_view::npos;
}

RunInputs find_inputs(std::string_view first, const RunOptions& options)
{
    RunInputs inputs;
    inputs.several = !options.maps.empty();
    if (has_wildcard(first)) {
        PatternMatches matches = find_matching_files(first);
        inputs.several = true;
        // Matches that are all folders count as entries but give no files: nothing is printed
        // here, and the status is not forced to 1.
        if (!matches.any_entry) {
            std::fputs("No files matching pattern found.\n", message_stream());
            inputs.nothing_matched = true;
        }
        inputs.maps = std::move(matches.files);
    } else {
        inputs.maps.emplace_back(first);
    }
    inputs.maps.insert(inputs.maps.end(), options.maps.begin(), options.maps.end());
    return inputs;
}

namespace {

// Each map into its CSV beside it. True when every map was converted.
bool run_csvs(const std::vector<std::string>& maps, const RunOptions& options,
              RunTextures& textures, ReportRun& report_run)
{
    const std::vector<TextureSources*> sources = textures.for_maps(maps);
    std::vector<MapJob> jobs;
    jobs.reserve(maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) {
        jobs.push_back({maps[i], output_name(maps[i]), sources[i]});
    }
    // A standard output that no one reads any more ends the run: no other
    // map is started, and nothing more is printed.
    bool all_converted = true;
    BatchReport report;
    report.keep_going = [] { return !standard_output_closed(); };
    report.next = [&](std::size_t job) { announce_file(jobs[job].map); };
    report.done = [&](std::size_t job, const ConvertResult& result) {
        // report_file stands to the left of && so that it runs for every finished map; the other
        // way round, one failure would silence the reports on all later maps.
        all_converted = report_file(jobs[job].map, jobs[job].csv, result) &&
                        all_converted;
        report_run.add(jobs[job].map, jobs[job].textures, result);
        textures.print_warnings();
    };
    convert_map_files(jobs, options.convert, report);
    return all_converted;
}

}  // namespace

int run_maps(const RunInputs& inputs, const RunOptions& options, RunTextures& textures)
{
    ReportRun report_run(options);
    // Opened before any conversion, so that a report file that cannot be used stops the run while
    // nothing has been written.
    if (!report_run.open(inputs.maps)) {
        return 1;
    }
    if (options.convert.check) {
        const int status = run_check(inputs, options, textures, report_run);
        // The check's own status stands unless the page fails to be written, which makes it 1.
        if (report_run.wanted() && !standard_output_closed() &&
            (!inputs.nothing_matched || !inputs.maps.empty()) && !report_run.write()) {
            return 1;
        }
        return status;
    }
    if (inputs.nothing_matched && inputs.maps.empty()) {
        return 1;  // a pattern that matched nothing, and no map after it
    }
    // With "none*.map b.map" and no match, b.map is still converted, but the result starts false
    // and the status stays 1.
    bool all_converted = !inputs.nothing_matched;
    if (options.output) {
        const TableRun table = run_table(inputs.maps, options, textures, report_run);
        if (!table.table_written) {
            return 1;
        }
        all_converted = table.all_converted && all_converted;
    } else if (!inputs.maps.empty()) {
        all_converted = run_csvs(inputs.maps, options, textures, report_run) &&
                        all_converted;
        if (standard_output_closed()) {
            return 1;
        }
    }
    // A failed report changes the status only; the closing line is still printed.
    if (report_run.wanted() && !report_run.write()) {
        all_converted = false;
    }
    if (inputs.several) {
        std::fputs("All files processed.\n", message_stream());
    }
    return all_converted ? 0 : 1;
}

}  // namespace facetab
