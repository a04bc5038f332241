#include "cli/table_run.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "platform/files/file_access.hpp"
#include "cli/file_run.hpp"
#include "cli/table_target.hpp"
#include "facetab/run/map_batch.hpp"
#include "facetab/run/pending_csv.hpp"
#include "platform/usable_cpus.hpp"

namespace facetab {

namespace {

void print_table_error(const char* what, const std::error_code& error)
{
    flush_standard_output();
    std::fprintf(stderr, "%s: %s\n", what, error.message().c_str());
}

}  // namespace

TableRun run_table(const std::vector<std::string>& maps, const RunOptions& options,
                   RunTextures& textures, ReportRun& report_run)
{
    TableRun run;
    if (*options.output != standard_output_name &&
        table_is_a_map(std::string(*options.output), maps)) {
        flush_standard_output();
        print_text(stderr, "Error: the table " + std::string(*options.output) +
                               " is one of the maps\n");
        run.table_written = false;
        return run;
    }
    TableTarget table(*options.output);
    std::error_code error;
    std::string header;
    append_table_header(header, options.convert, native_newline);
    if (!table.open(error)) {
        print_table_error("Error opening output file", error);
        run.table_written = false;
        return run;
    }
    if (!table.write(header, error)) {
        run.table_written = false;
    }
    const std::string shown = table.shown_name();
    // How a map's conversion went, once its turn has come: its rows are
    // added to the table (a map converted straight into a table file has
    // them there already), and then it is reported. A failed write is the
    // table's: the run ends.
    const auto take = [&](const std::string& map, TextureSources* map_textures,
                          const ConvertResult& result) {
        if (result.failure == ConvertFailure::writing_output) {
            error = result.error;
            run.table_written = false;
            return;
        }
        if (result && !table.write(result.rows, error)) {
            run.table_written = false;
        }
        if (!run.table_written) {
            return;
        }
        run.all_converted = report_file(map, shown, result) && run.all_converted;
        textures.print_warnings();
        report_run.add(map, map_textures, result);
    };
    const auto keep_going = [&] {
        return run.table_written && !standard_output_closed();
    };

    // A map that runs short of memory fails as a map (map_batch.hpp); what
    // the run holds besides, the maps' names and its messages, ends it
    // when it cannot be had: the table cannot be completed.
    try {
        const std::vector<TextureSources*> sources = textures.for_maps(maps);
        std::vector<MapJob> jobs;
        jobs.reserve(maps.size());
        for (std::size_t i = 0; i < maps.size(); ++i) {
            jobs.push_back({maps[i], std::string(), sources[i], JobRows::table});
        }
        // Maps converted beside others hold their rows in memory until
        // their turn. One after another, each goes straight into a table
        // file as its rows are made; standard output, a device or a pipe
        // cannot take rows back, so there a map's rows are held until the
        // map is converted.
        std::vector<bool> streamed(jobs.size(), false);
        BatchReport report;
        report.keep_going = keep_going;
        report.next = [&](std::size_t job) { announce_file(jobs[job].map); };
        report.convert_in_turn = [&](std::size_t job, std::string room) {
            if (table.takes_back()) {
                streamed[job] = true;
                return table.convert_into(jobs[job].map, options.convert,
                                          sources[job]);
            }
            MemoryRows rows(jobs[job].map, std::move(room));
            ConvertResult result =
                convert_map_into(jobs[job].map, rows, options.convert, sources[job]);
            if (result) {
                result.rows = rows.take_rows();
            }
            return result;
        };
        report.done = [&](std::size_t job, const ConvertResult& result) {
            // Rows that did not fit in memory with no other map in flight
            // go straight into a table file instead, one chunk at a time
            // on this thread, as on one processor, which holds none.
            if (!streamed[job] && table.takes_back() &&
                result.error == std::errc::not_enough_memory) {
                take(jobs[job].map, sources[job],
                     table.convert_into(jobs[job].map, options.convert, sources[job],
                                        StreamShape{}));
                return;
            }
            take(jobs[job].map, sources[job], result);
        };
        convert_map_files(jobs, options.convert, report);
    } catch (const std::bad_alloc&) {
        error = std::make_error_code(std::errc::not_enough_memory);
        run.table_written = false;
        if (table.on_standard_output()) {
            print_table_error("Error writing standard output", error);
        }
    }
    if (standard_output_closed()) {
        run.table_written = false;
        return run;
    }
    if (run.table_written && !table.commit(error)) {
        run.table_written = false;
    }
    // A failed standard output is reported as the run ends (main.cpp).
    if (!run.table_written && !table.on_standard_output()) {
        if (!error) {
            error = std::make_error_code(std::errc::io_error);
        }
        print_table_error("Error writing output file", error);
    }
    return run;
}

}  // namespace facetab
