#include "cli/run_options.hpp"

#include <string>

#include "platform/file_access.hpp"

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

const std::string_view usage_hint =
    "Run facetab --help for every option, including all (Valve 220 maps and every "
    "face).";

bool is_option_word(std::string_view word) noexcept
{
    return word == "full" || word == "hex" || word == "all" || word == "line";
}

namespace {

constexpr std::string_view output_prefix = "--output=";
constexpr std::string_view textures_option = "--textures";
constexpr std::string_view textures_prefix = "--textures=";

// "--output" or "-o", which take the next argument as the table's name.
bool is_output_option(std::string_view word) noexcept
{
    return word == "--output" || word == "-o";
}

bool is_output_with_name(std::string_view word) noexcept
{
    return word.substr(0, output_prefix.size()) == output_prefix;
}

bool is_textures_with_folder(std::string_view word) noexcept
{
    return word.substr(0, textures_prefix.size()) == textures_prefix;
}

}  // namespace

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

bool argument_count_ok(int argc, const char* const* argv,
                       std::string_view* cause) noexcept
{
    if (argc < 2) {
        return false;
    }
    bool all_known = true;
    int tables = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (is_output_option(word) || word == textures_option) {
            if (i + 1 == argc) {
                return false;  // no file or folder name after it
            }
            tables += word == textures_option ? 0 : 1;
            ++i;
        } else if (is_output_with_name(word)) {
            if (word.size() == output_prefix.size()) {
                return false;
            }
            ++tables;
        } else if (is_textures_with_folder(word)) {
            if (word.size() == textures_prefix.size()) {
                return false;
            }
        } else if (!is_option_word(word) && !names_a_map(word) &&
                   !names_a_folder(word)) {
            all_known = false;
        }
    }
    if (tables > 1) {
        if (cause != nullptr) {
            *cause = "Error: --output is given twice";
        }
        return false;
    }
    // More than the usual three arguments only when each word is known.
    return argc <= 4 || all_known;
}

RunOptions parse_run_options(int argc, const char* const* argv)
{
    RunOptions options;
    // argv[1] is the file name or pattern, never an option word.
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (is_output_option(word) && i + 1 < argc) {
            options.output = argv[++i];
        } else if (is_output_with_name(word)) {
            options.output = word.substr(output_prefix.size());
        } else if (word == textures_option && i + 1 < argc) {
            options.textures.push_back(argv[++i]);
        } else if (is_textures_with_folder(word)) {
            options.textures.push_back(word.substr(textures_prefix.size()));
        } else if (word == "full") {
            options.convert.full = true;
        } else if (word == "hex") {
            options.convert.hex = true;
        } else if (word == "all") {
            options.convert.all = true;
        } else if (word == "line") {
            options.convert.line = true;
        } else if (names_a_map(word)) {
            options.maps.push_back(word);
        } else if (names_a_folder(word)) {
            options.folders.push_back(word);
        } else {
            options.ignored.push_back(word);
        }
    }
    return options;
}

std::string ignored_word_warning(std::string_view word)
{
    std::string warning = "Warning: ignoring \"";
    warning += word;
    warning += "\": not an option word (full, hex, all, line)";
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
