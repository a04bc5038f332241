/*
 * Runs the maps through the batch converter in findings mode and sends what it finds either to
 * standard output, one line per finding, or into one CSV table. For each finished map, the batch's
 * done callback feeds the report, prints errors and warnings, passes the findings to the output
 * object and adds them to the tally. The table has to be opened before the batch starts and is
 * committed only after it ends; the summary follows the commit. The exit status combines three
 * things: whether the maps were all read, whether the output succeeded, and whether the tally is
 * zero.
 */
#include "cli/check_run.hpp"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"
#include "cli/table_target.hpp"
#include "facetab/check/finding_text.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "facetab/run/map_batch.hpp"

namespace facetab {

std::string unread_map_error(const std::string& map, const ConvertResult& result)
{
    const char* const what = result.failure == ConvertFailure::opening_input
                                 ? "could not be opened"
                                 : "could not be read";
    return "Error: " + map + ": " + what + ": " + result.error.message() + "\n";
}

namespace {

void print_error(const std::string& text)
{
    flush_standard_output();
    print_text(stderr, text);
}

// Where the findings go: one line each on standard output, or rows of
// the findings table.
class FindingsOut {
public:
    // Without an output option table_ stays empty, and the other methods take that as the sign to
    // use standard output.
    explicit FindingsOut(const RunOptions& options)
    {
        if (options.output) {
            table_.emplace(*options.output);
        }
    }

    // Opens the table and writes its header; false, reported, when that
    // fails.
    bool open()
    {
        if (!table_) {
            return true;
        }
        std::string header(findings_header);
        header += native_newline;
        if (!table_->open(error_)) {
            print_error("Error opening output file: " + error_.message() + "\n");
            return false;
        }
        written_ = table_->write(header, error_);
        return written_;
    }

    void add(const std::string& map, const std::vector<Finding>& findings)
    {
        // The buffer is a member so that its capacity is reused from map to map; a map's findings
        // are gathered here and leave in one write.
        text_.clear();
        for (const Finding& finding : findings) {
            if (table_) {
                append_finding_row(text_, map, finding, native_newline);
            } else {
                text_ += finding_line(map, finding);
            }
        }
        if (text_.empty()) {
            return;
        }
        if (table_) {
            // After one failed write the short circuit skips all later ones, so error_ still holds
            // the first reason when finish() reports it.
            written_ = written_ && table_->write(text_, error_);
        } else {
            print_text(stdout, text_);
            flush_standard_output();
        }
    }

    bool written() const noexcept { return written_; }

    // The table complete where it belongs; false, reported, when it is not.
    bool finish()
    {
        if (!table_) {
            return true;
        }
        // A table with a failed write is never committed.
        if (written_ && !table_->commit(error_)) {
            written_ = false;
        }
        if (!written_ && !table_->on_standard_output()) {
            // A write may have failed without setting a reason; a general I/O error then fills in
            // the message.
            if (!error_) {
                error_ = std::make_error_code(std::errc::io_error);
            }
            print_error("Error writing output file: " + error_.message() + "\n");
        }
        return written_;
    }

    // Where the summary goes: the error stream when the table is
    // standard output.
    std::FILE* summary_stream() const noexcept
    {
        return table_ && table_->on_standard_output() ? stderr : stdout;
    }

private:
    std::optional<TableTarget> table_;
    std::error_code error_;
    // Starts true so that a run without a table counts as written.
    bool written_ = true;
    std::string text_;
};

}  // namespace

int run_check(const RunInputs& inputs, const RunOptions& options,
              RunTextures& textures, ReportRun& report_run)
{
    if (inputs.nothing_matched && inputs.maps.empty()) {
        return check_failed;
    }
    const std::vector<std::string>& maps = inputs.maps;
    // Checked before the table is opened, so that a map given as the output by mistake is refused
    // while still untouched.
    if (options.output && *options.output != standard_output_name &&
        table_is_a_map(std::string(*options.output), maps)) {
        print_error("Error: the table " + std::string(*options.output) +
                    " is one of the maps\n");
        return check_failed;
    }
    FindingsOut out(options);
    if (!out.open()) {
        return check_failed;
    }
    FindingTally tally;
    // Counts the maps given, including any that later fail to be read.
    tally.maps = maps.size();
    bool all_read = !inputs.nothing_matched;
    try {
        const std::vector<TextureSources*> sources = textures.for_maps(maps);
        std::vector<MapJob> jobs;
        jobs.reserve(maps.size());
        for (std::size_t i = 0; i < maps.size(); ++i) {
            // Job i belongs to map i and sources[i]; the done callback relies on this order when
            // it looks up a job by its index.
            jobs.push_back({maps[i], std::string(), sources[i], JobRows::findings});
        }
        BatchReport report;
        // Ends the batch early once a table write has failed or standard output has lost its
        // reader, as further results would have nowhere to go.
        report.keep_going = [&] { return out.written() && !standard_output_closed(); };
        report.next = [](std::size_t) {};
        report.done = [&](std::size_t job, const ConvertResult& result) {
            const std::string& map = jobs[job].map;
            report_run.add(map, jobs[job].textures, result);
            if (!result) {
                print_error(unread_map_error(map, result));
                all_read = false;
                // An unread map adds nothing to the findings or the tally, but the batch goes on
                // with the others.
                return;
            }
            if (!result.faces.textures_searched) {
                print_error("Warning: " + map +
                            ": no texture source; name the game directory with "
                            "--textures DIR\n");
            }
            out.add(map, result.findings);
            tally.add_map(result.findings, result.faces.missing_textures.names());
            textures.print_warnings();
        };
        convert_map_files(jobs, options.convert, report);
    } catch (const std::bad_alloc&) {
        print_error("Error: the run was stopped: " +
                    std::make_error_code(std::errc::not_enough_memory).message() +
                    "\n");
        // Returns without finish(), so the table is not committed.
        return check_failed;
    }
    if (standard_output_closed()) {
        return check_failed;
    }
    if (!out.finish()) {
        return check_failed;
    }
    print_text(out.summary_stream(), summary_text(tally));
    flush_standard_output();
    // An unread map outranks findings: with three maps, one unread and five findings in the
    // others, the summary is printed but the status is 1, not 2.
    if (!all_read) {
        return check_failed;
    }
    return tally.findings() != 0 ? check_found : check_clean;
}

}  // namespace facetab
