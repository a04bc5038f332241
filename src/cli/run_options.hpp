// The command line: argument count, option words and the usage text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert_options.hpp"

namespace facetab {

struct RunOptions {
    ConvertOptions convert;  // what the option words ask of each conversion
    // The words after the file name that are no option word, in order.
    std::vector<std::string_view> ignored;
};

// "full", "hex" or "all", exactly.
bool is_option_word(std::string_view word) noexcept;

// True when the argument count (program name included) is 2, 3 or 4, or
// larger with every argument after the file name an option word.
bool argument_count_ok(int argc, const char* const* argv) noexcept;

// Every argument after the file name is compared whole and case-sensitively
// with the option words; other words are ignored, and listed.
RunOptions parse_run_options(int argc, const char* const* argv);

// The warning for an ignored word, without a newline. When the word names
// a file, most likely a shell expanded an unquoted pattern, and the
// warning says how several maps are converted.
std::string ignored_word_warning(std::string_view word, bool names_a_file);

extern const std::string_view usage_text;

}  // namespace facetab
