// The findings as `check` writes them: one line each in the form
// compilers print theirs, which editors and IDEs read
// ("MAP:LINE: RULE: MESSAGE (entity E CLASSNAME, brush B)"), or one CSV
// table of them; and the summary of a run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "facetab/check/rules.hpp"

namespace facetab {

// The finding's line, with a newline, `map` as the run names the map.
std::string finding_line(std::string_view map, const Finding& finding);

// The findings table's header, without a line end.
extern const std::string_view findings_header;

// Appends the finding's row of the findings table, RFC 4180 quoted, and
// `newline`.
void append_finding_row(std::string& out, std::string_view map,
                        const Finding& finding, std::string_view newline);

// What a run's findings add up to.
struct FindingTally {
    std::array<std::uint64_t, rule_count> by_rule = {};  // by Rule
    std::uint64_t maps = 0;  // the maps of the run, read or not
    std::uint64_t maps_with_findings = 0;
    // The textures not found, run-wide, each once in order of first use.
    std::vector<std::string> missing_textures;

    // Counts the findings of one map, and adds the textures it did not
    // find (in the order it first used them) after those before.
    void add_map(const std::vector<Finding>& findings,
                 const std::vector<std::string>& missing);
    std::uint64_t findings() const noexcept;

private:
    std::unordered_set<std::string> missing_known_;
};

// The summary line, and the line of textures not found when there are
// any, each with a newline.
std::string summary_text(const FindingTally& tally);

}  // namespace facetab
