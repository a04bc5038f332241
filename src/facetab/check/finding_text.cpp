/*
 * Turns findings into text for people and for CSV readers, and adds up a run's findings for its
 * closing summary. The line and row writers each handle one finding on its own; FindingTally
 * gathers counts and missing texture names map by map, and summary_text reads it at the end.
 * add_map does not raise the tally's count of maps, so the caller sets it before the summary is
 * made.
 */
#include "facetab/check/finding_text.hpp"

#include "facetab/csv/csv_layouts.hpp"

namespace facetab {

std::string finding_line(std::string_view map, const Finding& finding)
{
    std::string line(map);
    line += ':';
    line += std::to_string(finding.line);
    line += ": ";
    line += rule_name(finding.rule);
    line += ": ";
    line += finding.message;
    line += " (entity ";
    line += std::to_string(finding.entity);
    line += ' ';
    line += finding.classname;
    line += ", brush ";
    line += std::to_string(finding.brush);
    line += ")\n";
    return line;
}

// The columns stand in the order append_finding_row writes them, so the two change together.
const std::string_view findings_header =
    "map,line,entity,brush,classname,texture,rule,faces,message";

void append_finding_row(std::string& out, std::string_view map,
                        const Finding& finding, std::string_view newline)
{
    // Map, classname, texture and message can hold commas or quotes and go through
    // append_csv_field; the numbers and rule names cannot, and are written as they are.
    append_csv_field(out, map);
    out += ',';
    out += std::to_string(finding.line);
    out += ',';
    out += std::to_string(finding.entity);
    out += ',';
    out += std::to_string(finding.brush);
    out += ',';
    append_csv_field(out, finding.classname);
    out += ',';
    append_csv_field(out, finding.texture);
    out += ',';
    out += rule_name(finding.rule);
    out += ',';
    out += std::to_string(finding.faces);
    out += ',';
    append_csv_field(out, finding.message);
    out += newline;
}

void FindingTally::add_map(const std::vector<Finding>& findings,
                           const std::vector<std::string>& missing)
{
    for (const std::string& name : missing) {
        // The set only tells whether a name is new; the vector keeps the order of first use, which
        // the set would lose.
        if (missing_known_.insert(name).second) {
            missing_textures.push_back(name);
        }
    }
    maps_with_findings += findings.empty() ? 0U : 1U;
    for (const Finding& finding : findings) {
        ++by_rule[static_cast<std::size_t>(finding.rule)];
    }
}

std::uint64_t FindingTally::findings() const noexcept
{
    std::uint64_t total = 0;
    for (const std::uint64_t count : by_rule) {
        total += count;
    }
    return total;
}

std::string summary_text(const FindingTally& tally)
{
    const std::uint64_t total = tally.findings();
    std::string text = std::to_string(total) + (total == 1 ? " finding" : " findings");
    text += " in " + std::to_string(tally.maps_with_findings) + " of " +
            std::to_string(tally.maps) + " maps:";
    // Rules without findings are listed too, with a 0.
    for (std::size_t i = 0; i < summary_order.size(); ++i) {
        const Rule rule = summary_order[i];
        text += i == 0 ? " " : ", ";
        text += rule_name(rule);
        text += ' ';
        text += std::to_string(tally.by_rule[static_cast<std::size_t>(rule)]);
    }
    text += '\n';
    const std::vector<std::string>& missing = tally.missing_textures;
    if (!missing.empty()) {
        text += "Textures not found (" + std::to_string(missing.size()) + "):";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            text += i == 0 ? " " : ", ";
            text += missing[i];
        }
        text += '\n';
    }
    return text;
}

}  // namespace facetab
