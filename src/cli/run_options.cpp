#include "cli/run_options.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/files/file_access.hpp"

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

// Printed through data() with %s, so it must stay a view of a whole, null-terminated literal.
const std::string_view usage_hint =
    "Run facetab --help for every option, including all (Valve 220 maps and every "
    "face).";

bool is_option_word(std::string_view word) noexcept
{
    return word == "full" || word == "hex" || word == "all" || word == "line" ||
           word == "entity" || word == "check";
}

namespace {

constexpr std::string_view output_prefix = "--output=";
constexpr std::string_view report_option = "--report";
constexpr std::string_view report_prefix = "--report=";
constexpr std::string_view textures_option = "--textures";
constexpr std::string_view textures_prefix = "--textures=";

// "--output" or "-o", which take the next argument as the table's name.
bool is_output_option(std::string_view word) noexcept
{
    return word == "--output" || word == "-o";
}

// substr stops at the end of a shorter word, which then compares unequal. A bare "--output="
// matches too; argument_count_ok refuses its empty name.
bool is_output_with_name(std::string_view word) noexcept
{
    return word.substr(0, output_prefix.size()) == output_prefix;
}

bool is_textures_with_folder(std::string_view word) noexcept
{
    return word.substr(0, textures_prefix.size()) == textures_prefix;
}

}  // namespace

// Asks the file system, so the answer for a relative name depends on the current directory.
bool names_a_map(std::string_view word) noexcept
{
    try {
        const FileType type = file_type(std::string(word));
        return type != FileType::none && type != FileType::directory;
    } catch (...) {
        return false;  // no memory for the name: not taken as a map
    }
}

bool names_a_folder(std::string_view word) noexcept
{
    try {
        return file_type(std::string(word)) == FileType::directory;
    } catch (...) {
        return false;
    }
}

namespace {

// The line for an output or --textures option without its name: the
// option as typed, without a '=' and what follows it.
std::string missing_name_cause(std::string_view option)
{
    const bool folder = option.substr(0, textures_option.size()) == textures_option;
    if (const auto equals = option.find('='); equals != std::string_view::npos) {
        option = option.substr(0, equals);
    }
    std::string cause = "Error: ";
    cause += option;
    cause += folder ? " needs a folder name" : " needs a file name";
    return cause;
}

std::string unknown_word_cause(std::string_view word)
{
    std::string cause = "Error: \"";
    cause += word;
    cause +=
        "\" is not an option word (full, hex, all, line, entity, check), an option "
        "or an existing file";
    return cause;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    RunOptions& options = line.options;
    bool has_input = false;
    bool options_ended = false;  // after "--", no word is an option
    int tables = 0;
    int reports = 0;
    // The arguments the rule of three counts: all but the "--" that ends
    // the options.
    int counted = argc - 1;
    // The place of the first ignored word, and of the cause found so far:
    // the first of them on the command line is the one told.
    int first_ignored = argc;
    int cause_at = argc + 1;
    const auto found = [&](int at, std::string cause) {
        if (at < cause_at) {
            cause_at = at;
            line.cause = std::move(cause);
        }
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!options_ended && word == "--") {
            options_ended = true;
            --counted;
            continue;
        }
        if (!options_ended) {
            // The output options and --textures, anywhere: the next
            // argument is their name, whatever it is.
            const bool takes_next = is_output_option(word) ||
                                    word == textures_option || word == report_option;
            if (takes_next && i + 1 == argc) {
                found(i, missing_name_cause(word));
                continue;
            }
            if (is_output_option(word) || is_output_with_name(word)) {
                options.output = is_output_option(word)
                                     ? std::string_view(argv[++i])
                                     : word.substr(output_prefix.size());
                // An empty name after -o is a name that opens nothing.
                if (is_output_with_name(word) && options.output->empty()) {
                    found(i, missing_name_cause(word));
                } else if (++tables == 2) {
                    found(i, "Error: --output is given twice");
                }
                continue;
            }
            if (word == report_option ||
                word.substr(0, report_prefix.size()) == report_prefix) {
                options.report = word == report_option
                                     ? std::string_view(argv[++i])
                                     : word.substr(report_prefix.size());
                if (word != report_option && options.report->empty()) {
                    found(i, missing_name_cause(word));
                } else if (++reports == 2) {
                    found(i, "Error: --report is given twice");
                }
                continue;
            }
            if (word == textures_option || is_textures_with_folder(word)) {
                options.textures.push_back(word == textures_option
                                               ? std::string_view(argv[++i])
                                               : word.substr(textures_prefix.size()));
                if (word != textures_option && options.textures.back().empty()) {
                    found(i, missing_name_cause(word));
                }
                continue;
            }
        }
        // The first other word is the file name or pattern, never an
        // option word; the option words, maps and folders come after it.
        if (!has_input) {
            line.input = word;
            has_input = true;
        } else if (word == "full") {
            options.convert.full = true;
        } else if (word == "hex") {
            options.convert.hex = true;
        } else if (word == "all") {
            options.convert.all = true;
        } else if (word == "line") {
            options.convert.line = true;
        } else if (word == "entity") {
            options.convert.entity = true;
        } else if (word == "check") {
            options.convert.check = true;
        } else if (names_a_map(word)) {
            options.maps.push_back(word);
        } else if (names_a_folder(word)) {
            options.folders.push_back(word);
        } else {
            first_ignored = std::min(first_ignored, i);
            options.ignored.push_back(word);
        }
    }
    // More than the usual three arguments only when each word is known.
    if (counted > 3 && !options.ignored.empty()) {
        found(first_ignored, unknown_word_cause(argv[first_ignored]));
    }
    if (!has_input && argc > 1) {
        found(argc, "Error: no file name or pattern is given");
    }
    line.ok = has_input && line.cause.empty();
    return line;
}

std::string ignored_word_warning(std::string_view word)
{
    std::string warning = "Warning: ignoring \"";
    warning += word;
    warning += "\": not an option word (full, hex, all, line, entity, check)";
    return warning;
}

std::string ignored_folder_warning(std::string_view word)
{
    std::string warning = "Warning: ignoring \"";
    warning += word;
    warning += "\": a folder, not a map";
    return warning;
}

}  // namespace facetab
