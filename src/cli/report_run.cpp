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
        target_ = &*options.report;
    }
}

bool ReportRun::target_usable(const std::vector<std::string>& maps) const
{
    if (target_ == nullptr || !table_is_a_map(std::string(*target_), maps)) {
        return true;
    }
    flush_standard_output();
    print_text(stderr, "Error: the report " + std::string(*target_) +
                           " is one of the maps\n");
    return false;
}

void ReportRun::add(const std::string& map, TextureSources* sources,
                    const ConvertResult& result)
{
    if (target_ == nullptr) {
        return;
    }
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
    PendingCsv file{std::string(*target_)};
    std::error_code error;
    const char* failed = nullptr;
    if (!file.open(error)) {
        failed = "Error opening report file";
    } else if (!file.write_and_store(page, error) || !file.commit(error)) {
        failed = "Error writing report file";
    }
    if (failed != nullptr) {
        flush_standard_output();
        print_text(stderr, std::string(failed) + " " + std::string(*target_) + ": " +
                               error.message() + "\n");
        return false;
    }
    print_text(message_stream(), "Report saved to: " + file.target() + "\n");
    send_message_line();
    return true;
}

}  // namespace facetab
