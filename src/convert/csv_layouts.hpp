// The four CSV layouts and the field quoting they share.
#pragma once

#include <string>
#include <string_view>

namespace facetab {

// Append a field as written: fields that hold a comma, a double quote, a
// CR or an LF are quoted as RFC 4180 does it, everything else is verbatim.
void append_csv_field(std::string& out, std::string_view field);

}  // namespace facetab
