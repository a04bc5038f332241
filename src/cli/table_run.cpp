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
#include "facetab/run/map_batch.hpp"
#include "facetab/run/pending_csv.hpp"
#include "platform/usable_cpus.hpp"

namespace facetab {

namespace {

// The table: a pending CSV file, or standard output.
class Table {
public:
    explicit Table(std::string_view name)
    {
        if (name != standard_output_name) {
            file_.emplace(std::string(name));
        }
    }

    bool on_standard_output() const noexcept { return !file_; }

    // Whether a map's rows may go into the table as they are made and be
    // taken back if the map fails: a table file can, standard output and
    // a device or pipe named as the table cannot. Known once it is open.
    bool takes_back() const noexcept { return file_ && !file_->direct(); }

    // Converts the map straight into the table file, its rows written as
    // they are made; those of a map that fails are taken back.
    ConvertResult convert_into(const std::string& map, const ConvertOptions& options,
                               TextureSources* textures,
                               const StreamShape& shape = default_stream_shape())
    {
        TablePart rows(*file_, map);
        return convert_map_into(map, rows, options, textures, shape);
    }

    // How the completion messages name it.
    std::string shown_name() const
    {
        return file_ ? file_->target() : std::string("standard output");
    }

    bool open(std::error_code& error) { return !file_ || file_->open(error); }

    bool write(std::string_view bytes, std::error_code& error)
    {
        if (file_) {
            return file_->write_and_store(bytes, error);
        }
        return write_standard_output(bytes);
    }

    bool commit(std::error_code& error)
    {
        if (file_) {
            return file_->commit(error);
        }
        flush_standard_output();
        return !standard_output_closed();
    }

private:
    std::optional<PendingCsv> file_;
};

void print_table_error(const char* what, const std::error_code& error)
{
    flush_standard_output();
    std::fprintf(stderr, "%s: %s\n", what, error.message().c_str());
}

// True when the table's name names one of the maps, under whatever
// spelling or link: writing it would destroy that map.
bool table_is_a_map(const std::string& table, const std::vector<std::string>& maps)
{
    FileId table_id;
    if (!file_id(table, table_id)) {
        return false;  // nothing there yet, or a device: no map
    }
    return std::any_of(maps.begin(), maps.end(), [&](const std::string& map) {
        FileId map_id;
        return file_id(map, map_id) && map_id == table_id;
    });
}

}  // namespace

TableRun run_table(const std::vector<std::string>& maps, const RunOptions& options,
                   RunTextures& textures)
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
    Table table(*options.output);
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
    const auto take = [&](const std::string& map, const ConvertResult& result) {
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
                take(jobs[job].map, table.convert_into(jobs[job].map, options.convert,
                                                       sources[job], StreamShape{}));
                return;
            }
            take(jobs[job].map, result);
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
