// What the tool says about itself: the help text and the version.
#pragma once

#include <string>

namespace facetab {

// What the command line asks for when it is not a conversion: --help or
// -h, or --version, as the only argument. A map of such a name is still
// converted as "./--help", or after "--".
enum class InfoRequest { none, help, version };
InfoRequest info_request(int argc, const char* const* argv) noexcept;

// The help text: usage, option words, patterns, layouts, exit statuses.
std::string help_text();

// "facetab <version>" and a newline; the version is the project's.
std::string version_text();

}  // namespace facetab
