// The texture sources of a run's maps, used with the word all alone (which
// --textures implies): the game directories --textures names, for every
// map, and nothing else; or else each map's own game directory (the parent
// of the maps folder that holds it) and the base game's beside it. The run
// makes one TextureSources per distinct list of game directories, reading
// their paks once, shares it among the maps that take it and keeps it to
// its end. What is wrong with the game directories' files is printed on
// the error stream, each file's warning once per run.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.hpp"
#include "facetab/textures/texture_defaults.hpp"
#include "platform/files/file_access.hpp"

namespace facetab {

// Checks each --textures folder, in order, before anything is converted.
// A folder named textures (any case) is taken as the game directory that
// holds it: it is replaced in `options`, with a warning on the error
// stream. When one is no directory, prints "Error: texture folder not
// found: DIR", as given, for the first such (saying why where it can
// tell), and returns false: the run must then convert nothing.
bool texture_folders_found(RunOptions& options);

// The error's line for the --textures folder `folder` that is no
// directory, of type `type`, without a newline.
std::string texture_folder_error(std::string_view folder, FileType type);

// The game directory that holds the textures folder `folder`, as written:
// the name without its last folder and the separators before it; "." when
// it has no other folder. Nothing when `folder` is not named textures.
std::optional<std::string_view> game_directory_above_textures(std::string_view folder);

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
    // Nothing is printed once standard output is closed (console/console.hpp).
    void print_warnings();

private:
    TextureSources* for_map(const std::string& map);

    const RunOptions* options_;
    std::map<std::vector<std::string>, std::unique_ptr<TextureSources>> sources_;
};

// One warning's line, without a newline.
std::string texture_warning_text(const TextureWarning& warning);

}  // namespace facetab
