#include "run_options.hpp"

namespace facetab {

const std::string_view usage_text =
    "Facetab v1.0 by TOLVO\n"
    "Convert only brushes of map file to csv\n"
    "Does not work on 220 valve maps. Works best on KpRadiant maps.\n"
    "\n"
    "full: show everything from surface brushes, no coordinates\n"
    "hex:  show hex values instead of flags\n"
    "\n"
    "Usage: facetab <filename or pattern> [full] [hex]\n";

bool is_option_word(std::string_view word) noexcept
{
    return word == "full" || word == "hex" || word == "all";
}

bool argument_count_ok(int argc, const char* const* argv) noexcept
{
    if (argc < 2) {
        return false;
    }
    if (argc <= 4) {
        return true;
    }
    // More words than the usual three only when each is an option word.
    for (int i = 2; i < argc; ++i) {
        if (!is_option_word(argv[i])) {
            return false;
        }
    }
    return true;
}

RunOptions parse_run_options(int argc, const char* const* argv)
{
    RunOptions options;
    // argv[1] is the file name or pattern, never an option word.
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "full") {
            options.convert.full = true;
        } else if (word == "hex") {
            options.convert.hex = true;
        } else if (word == "all") {
            options.convert.all = true;
        } else {
            options.ignored.push_back(word);
        }
    }
    return options;
}

std::string ignored_word_warning(std::string_view word, bool names_a_file)
{
    std::string warning = "Warning: ignoring \"";
    warning += word;
    warning += "\": not an option word (full, hex, all)";
    if (names_a_file) {
        warning += "; to convert several maps, quote a pattern: facetab '*.map'";
    }
    return warning;
}

}  // namespace facetab
