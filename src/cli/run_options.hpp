// The command line: argument count, option words and the usage text.
#pragma once

#include <string_view>

#include "convert_options.hpp"

namespace facetab {

struct RunOptions {
    ConvertOptions convert;  // what the option words ask of each conversion
};

// True when the argument count (program name included) is 2, 3 or 4.
bool argument_count_ok(int argc) noexcept;

// Every argument after the file name is compared whole and case-sensitively
// with "full" and "hex"; other words are ignored.
RunOptions parse_run_options(int argc, const char* const* argv) noexcept;

extern const std::string_view usage_text;

}  // namespace facetab
