// A run's report as one self-contained HTML5 page: the run, its maps,
// entity classes, textures (each a card with its picture) and findings.
// The page loads nothing (a Content-Security-Policy forbids it), holds no
// script and no time stamp: the same run gives the same bytes. Every text
// from a map or a file is escaped. Scripts read it from its data-
// attributes: data-texture, data-faces, data-maps and data-found on each
// texture card; data-map, data-faces, data-brushes and data-entities on
// each map's row; data-rule, data-map and data-line on each finding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "facetab/report/run_report.hpp"

namespace facetab {

std::string report_page(const ReportInput& input);

// `text` with &, <, >, " and ' as character references, for the text and
// the attribute values of a page.
void append_html(std::string& out, std::string_view text);

}  // namespace facetab
