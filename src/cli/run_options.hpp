// The command line: argument count, option words and the usage text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facetab/convert_options.hpp"

namespace facetab {

struct RunOptions {
    ConvertOptions convert;  // what the option words ask of each conversion
    // The one table every map of the run goes into, from --output FILE,
    // -o FILE or --output=FILE (the last one given); "-" for standard
    // output. Without it, each map's CSV is written beside it.
    std::optional<std::string_view> output;
    // The report page of --report FILE or --report=FILE: every map's
    // entities, textures with their pictures, and findings.
    std::optional<std::string_view> report;
    // The game directories of --textures DIR or --textures=DIR, in the
    // order given: where the faces' textures are looked up with `all`, the
    // first one holding a texture winning.
    std::vector<std::string_view> textures;
    // The words after the file name that name an existing file (not a
    // directory): maps to convert after the file name's, in order.
    std::vector<std::string_view> maps;
    // The words after the file name that name an existing directory (a
    // folder that an unquoted *.map also matched), passed over, in order.
    std::vector<std::string_view> folders;
    // The other words after the file name that are no option word, in
    // order.
    std::vector<std::string_view> ignored;
};

// The table's name that stands for standard output.
inline constexpr std::string_view standard_output_name = "-";

// "full", "hex", "all", "line", "entity" or "check", exactly.
bool is_option_word(std::string_view word) noexcept;

// True when `word` names an existing file that is not a directory: a map
// named after the first argument (what a shell's expansion of an unquoted
// *.map gives, or files dropped on the program).
bool names_a_map(std::string_view word) noexcept;

// True when `word` names an existing directory.
bool names_a_folder(std::string_view word) noexcept;

// The command line read once: the file name, the options it asks for,
// and whether it can be run.
struct CommandLine {
    // The file name or pattern: the first argument that is no output
    // option, --textures or the name after one, or the argument after the
    // "--" that ends the options (even one starting with '-'). Empty when
    // there is none.
    std::string_view input;
    // The output options and --textures, read anywhere before a "--",
    // and every argument after the file name compared whole and
    // case-sensitively with the option words; of the other words after
    // the file name, those that name a map are listed as maps, those that
    // name a folder as folders, the rest as ignored.
    RunOptions options;
    // True when it can be run: there is a file name, every --output or -o
    // has a file name after it and every --textures a folder, at most one
    // table is named, and there are at most three arguments (a "--" not
    // counted), or more with every one after the file name an option word,
    // an output or --textures option with its name, a map or a folder.
    bool ok = false;
    // When it cannot be run for a reason the usage text does not tell, the
    // line that says it, without a newline: the first such reason on the
    // command line. Empty without arguments.
    std::string cause;
};

CommandLine read_command_line(int argc, const char* const* argv);

// The line printed on the error stream after the usage text, without a
// newline: where every option is told.
extern const std::string_view usage_hint;

// The warning for an ignored word, without a newline.
std::string ignored_word_warning(std::string_view word);

// The warning for a folder among the maps, without a newline.
std::string ignored_folder_warning(std::string_view word);

extern const std::string_view usage_text;

}  // namespace facetab
