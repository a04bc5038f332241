/*
 * Collects the maps' results into one report page, stored at the end of the run. open takes hold
 * of the target file, add records one map at a time, and write builds the page and commits it.
 * When no report is asked for, target_ stays null and open and add do nothing; write has no such
 * test, so it is called only when a report is wanted.
 */
#include "cli/report_run.hpp"

#include <cstdio>
#include <system_error>

#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"
#include "cli/table_target.hpp"
#include "facetab/report/report_page.hpp"
#include "facetab/run/pending_csv.hpp"

namespace facetab {

ReportRun::ReportRun(const RunOptions& options)
{
    if (options.report) {
        // Points into the caller's options, which must therefore outlive this object.
        target_ = &*options.report;
    }
}

bool ReportRun::open(const std::vector<std::string>& maps)
{
    if (target_ == nullptr) {
        return true;
    }
    const std::string target(*target_);
    // Tested before the file is opened, so that the page cannot replace an input.
    if (table_is_a_map(target, maps)) {
        flush_standard_output();
        print_text(stderr, "Error: the report " + target + " is one of the maps\n");
        return false;
    }
    file_.emplace(target);
    std::error_code error;
    if (!file_->open(error)) {
        flush_standard_output();
        print_text(stderr, "Error opening report file " + target + ": " +
                               error.message() + "\n");
        file_.reset();
        return false;
    }
    return true;
}

void ReportRun::add(const std::string& map, TextureSources* sources,
                    const ConvertResult& result)
{
    if (target_ == nullptr) {
        return;
    }
    // A map that failed still gets its place in the report, with its error message.
    if (!result) {
        report_.add_unread_map(map, result.message());
        return;
    }
    report_.add_map(map, sources, result.summary, result.findings);
}

bool ReportRun::write()
{
    std::vector<std::string> warnings;
    const ReportInput input = report_.finish("facetab " FACETAB_VERSION, warnings);
    flush_standard_output();
    for (const std::string& warning : warnings) {
        print_text(stderr, warning + "\n");
    }
    const std::string page = report_page(input);
    std::error_code error;
    // Each step runs only if the one before succeeded, so a page that was not fully stored is
    // never committed.
    if (!file_ || !file_->write_and_store(page, error) || !file_->commit(error)) {
        flush_standard_output();
        print_text(stderr, "Error writing report file " + std::string(*target_) +
                               ": " + error.message() + "\n");
        return false;
    }
    print_text(message_stream(), "Report saved to: " + file_->target() + "\n");
    send_message_line();
    return true;
}

}  // namespace facetab
