#pragma once

#include <string>

#include "facetab/run/map_file.hpp"
#include "cli/run_options.hpp"

namespace facetab {

// The line that announces a file, on standard output (or where the
// messages go, console.hpp).
void announce_file(const std::string& path);

// The notes on a converted map, one line each, in this order: faces
// passed over (without `all`), faces whose flags are not known and the
// textures not found (with it), patches, and lines inside brushes that are
// no faces. Empty when there is nothing to note.
std::string notes_text(const FaceCounts& faces);

// How the conversion into `csv` went: the completion message and the notes
// (notes_text), or what went wrong on the error stream; nothing
// once standard output is closed (console.hpp). True when the file was
// converted.
bool report_file(const std::string& csv, const ConvertResult& result);

}  // namespace facetab
