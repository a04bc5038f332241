#pragma once

#include <string>
#include <string_view>

#include "facetab/run/map_file.hpp"
#include "cli/run_options.hpp"

namespace facetab {

// The line that announces a file, on standard output (or where the
// messages go, console.hpp).
void announce_file(const std::string& path);

// The notes on the converted map `map`, one line each, each naming the map
// as its announcement does ("Note: maps/base1.map: ..."), in this order:
// faces passed over (without `all`), faces whose flags are not known and
// the textures not found (with it), patches, and lines inside brushes that
// are no faces. When the map gave no row (`gave_rows` false), the faces
// passed over are a warning instead, that no face was converted. Empty
// when there is nothing to note.
std::string notes_text(std::string_view map, const FaceCounts& faces, bool gave_rows);

// How the conversion of `map` into `csv` went: the completion message and
// the notes (notes_text), or what went wrong on the error stream, and for
// a folder given as the map, a hint to the pattern of its maps; nothing
// once standard output is closed (console/console.hpp). True when the file was
// converted.
bool report_file(const std::string& map, const std::string& csv,
                 const ConvertResult& result);

}  // namespace facetab
