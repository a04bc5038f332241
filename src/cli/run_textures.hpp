// The texture sources of a run's maps, used with the word all alone: the
// game directories --textures names, for every map, or else each map's own
// game directory (the parent of the maps folder that holds it). The run
// makes one TextureSources per distinct list of game directories, reading
// their paks once, shares it among the maps that take it and keeps it to
// its end. What is wrong with the game directories' files is printed on
// the error stream, each file's warning once per run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.hpp"
#include "facetab/textures/texture_defaults.hpp"

namespace facetab {

// The warning for --textures without the word all, without a newline.
extern const std::string_view textures_without_all_warning;

// Whether each --textures folder exists and is a directory. When one is
// not, prints "Error: texture folder not found: DIR" for the first such,
// as given, and returns false: the run must then convert nothing.
bool texture_folders_found(const RunOptions& options);

class RunTextures {
public:
    explicit RunTextures(const RunOptions& options) : options_(&options) {}
    RunTextures(const RunTextures&) = delete;
    RunTextures& operator=(const RunTextures&) = delete;

    // The sources of each of `maps`, in order: null where a map has none
    // (without all, or with no --textures and no maps folder holding it).
    // The sources a map is the first to take are opened now, and the
    // warnings for their paks printed.
    std::vector<TextureSources*> for_maps(const std::vector<std::string>& maps);

    // Prints the warnings found since the last call: the metadata and
    // texture headers that the maps converted meanwhile looked up. To be
    // called on the thread that reports the maps, after a map's report.
    // Nothing is printed once standard output is closed (console.hpp).
    void print_warnings();

private:
    TextureSources* for_map(const std::string& map);

    const RunOptions* options_;
    std::map<std::vector<std::string>, std::unique_ptr<TextureSources>> sources_;
};

// One warning's line, without a newline.
std::string texture_warning_text(const TextureWarning& warning);

}  // namespace facetab
