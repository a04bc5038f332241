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
    return word == "full" || word == "hex" || word == "all" || word == "line" ||
           word == "entity";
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

CommandLine read_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    if (argc < 2) {
        return line;  // no file name
    }
    RunOptions& options = line.options;
    bool named = true;  // every option that takes a name has one
    int tables = 0;
    // argv[1] is the file name or pattern, never an option word.
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if ((is_output_option(word) || word == textures_option) && i + 1 == argc) {
            named = false;  // no file or folder name after it
            options.ignored.push_back(word);
        } else if (is_output_option(word)) {
            options.output = argv[++i];
            ++tables;
        } else if (is_output_with_name(word)) {
            options.output = word.substr(output_prefix.size());
            named = named && !options.output->empty();
            ++tables;
        } else if (word == textures_option) {
            options.textures.push_back(argv[++i]);
        } else if (is_textures_with_folder(word)) {
            options.textures.push_back(word.substr(textures_prefix.size()));
            named = named && !options.textures.back().empty();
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
        } else if (names_a_map(word)) {
            options.maps.push_back(word);
        } else if (names_a_folder(word)) {
            options.folders.push_back(word);
        } else {
            options.ignored.push_back(word);
        }
    }
    if (named && tables > 1) {
        line.cause = "Error: --output is given twice";
        return line;
    }
    // More than the usual three arguments only when each word is known.
    line.ok = named && (argc <= 4 || options.ignored.empty());
    return line;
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
