// The report page a run writes with --report FILE (report/report_page.hpp):
// each map is added as the run reports it, and the page is written once
// the run is over, as a CSV is: complete under its name, or not at all,
// and never over one of the maps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/run_options.hpp"
#include "facetab/report/run_report.hpp"
#include "facetab/run/map_file.hpp"
#include "facetab/run/pending_csv.hpp"

namespace facetab {

class ReportRun {
public:
    explicit ReportRun(const RunOptions& options);

    // Whether the run writes a report.
    bool wanted() const noexcept { return target_ != nullptr; }

    // Refuses a report that is one of the maps, and opens the page where
    // it is to be written, so that a name that cannot be written is
    // told before anything is converted; false then, reported on the
    // error stream, and the run must convert nothing.
    bool open(const std::vector<std::string>& maps);

    // How the map `map` went, its textures taken from `sources`.
    void add(const std::string& map, TextureSources* sources,
             const ConvertResult& result);

    // Writes the page, with the warnings on its pictures on the error
    // stream and "Report saved to: FILE" where the messages go; false,
    // reported, when it cannot be written.
    bool write();

private:
    const std::string_view* target_ = nullptr;
    RunReport report_;
    std::optional<PendingCsv> file_;
};

}  // namespace facetab
