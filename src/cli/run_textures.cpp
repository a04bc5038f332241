/*
 * Settles which game directories a run takes textures from, gives each map its texture sources,
 * and prints what was wrong with their files. texture_folders_found rewrites options.textures in
 * place, so it has to run before for_map reads that list. Sources are keyed by the whole list of
 * directories: maps with equal lists share one TextureSources, which sources_ owns. Standard
 * output is flushed before each message, so that the messages keep their place among the run's
 * other output.
 */
#include "cli/run_textures.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "cli/console/console.hpp"
#include "cli/console/console_text.hpp"
#include "platform/files/file_access.hpp"
#include "facetab/textures/game_files.hpp"
#include "platform/ascii_case.hpp"

namespace facetab {

namespace {

bool is_separator(char c) noexcept
{
    return std::string_view(path_separators).find(c) != std::string_view::npos;
}

}  // namespace

// The result is a view into `folder`, or the literal ".", so it needs the characters of `folder`
// to outlive it. For "/games/q2/textures/", end drops the last slash, start stops after the one
// before the name, and "/games/q2" is returned.
std::optional<std::string_view> game_directory_above_textures(std::string_view folder)
{
    std::size_t end = folder.size();
    while (end > 0 && is_separator(folder[end - 1])) {
        --end;
    }
    std::size_t start = end;
    // A drive's colon ends the name as a separator does: in C:textures start stops at 2, and
    // "textures" is compared.
    while (start > 0 && !is_separator(folder[start - 1]) &&
           !(paths_have_drive_letters && start == 2 && folder[1] == ':')) {
        --start;
    }
    if (!ascii::equal_ignoring_case(folder.substr(start, end - start), "textures")) {
        return std::nullopt;
    }
    if (start == 0) {
        return std::string_view(".");
    }
    // The separators before it go, but a root's own (/, C:\) stays, and a
    // drive alone (C:) is kept as it is.
    std::size_t parent_end = start;
    // "/textures" stops at 1 and gives "/". C:\textures stops at 3, as C: alone would mean the
    // drive's current directory.
    while (parent_end > 1 && is_separator(folder[parent_end - 1]) &&
           !(paths_have_drive_letters && parent_end == 3 && folder[1] == ':')) {
        --parent_end;
    }
    return folder.substr(0, parent_end);
}

std::string texture_folder_error(std::string_view folder, FileType type)
{
    std::string text = "Error: texture folder not found: " + std::string(folder);
    if (type != FileType::none) {
        text += ": it is a file; name the folder that holds it";
    } else if (!folder.empty() && folder.front() == '~') {
        // --textures=~/q2 and the like reach the tool with the ~ unexpanded.
        text += " (the shell expands ~ only at the start of a word: write --textures " +
                std::string(folder) + ")";
    }
    return text;
}

// Stops at the first folder that is no directory; those before it may already have been replaced
// in `options`.
bool texture_folders_found(RunOptions& options)
{
    for (std::string_view& folder : options.textures) {
        const FileType type = file_type(std::string(folder));
        if (type != FileType::directory) {
            flush_standard_output();
            print_text(stderr, texture_folder_error(folder, type) + "\n");
            return false;
        }
        if (const auto above = game_directory_above_textures(folder)) {
            flush_standard_output();
            print_text(stderr,
                       "Warning: --textures names a textures folder; using the game "
                       "directory above it: " +
                           std::string(*above) + "\n");
            folder = *above;
        }
    }
    return true;
}

std::string texture_warning_text(const TextureWarning& warning)
{
    std::string text;
    switch (warning.kind) {
    case TextureWarning::Kind::pak:
        text = "Warning: pak file not read: ";
        break;
    case TextureWarning::Kind::sidecar:
        text = "Warning: texture metadata not used: ";
        break;
    case TextureWarning::Kind::wal:
        text = "Warning: texture header not read: ";
        break;
    }
    text += warning.file;
    if (!warning.entry.empty()) {
        text += " (" + warning.entry + ")";
    }
    text += ": ";
    text += warning.reason;
    return text;
}

// Nulls are kept, so that each result has the same index as its map; run_table pairs the two by
// index.
std::vector<TextureSources*> RunTextures::for_maps(const std::vector<std::string>& maps)
{
    std::vector<TextureSources*> sources;
    sources.reserve(maps.size());
    for (const std::string& map : maps) {
        sources.push_back(for_map(map));
    }
    return sources;
}

TextureSources* RunTextures::for_map(const std::string& map)
{
    if (!options_->convert.all) {
        return nullptr;
    }
    std::vector<std::string> dirs(options_->textures.begin(),
                                  options_->textures.end());
    if (dirs.empty()) {
        dirs = map_texture_directories(map);
        if (dirs.empty()) {
            return nullptr;
        }
    }
    // A new list of directories gets a null entry here, which must be filled before print_warnings
    // goes through the map and dereferences each one.
    auto& sources = sources_[dirs];
    if (!sources) {
        sources = std::make_unique<TextureSources>(dirs);
        print_warnings();  // its bad paks, as it was opened
    }
    return sources.get();
}

void RunTextures::print_warnings()
{
    for (const auto& entry : sources_) {
        // Taken even when standard output is closed; those warnings are then dropped.
        const std::vector<TextureWarning> warnings = entry.second->take_warnings();
        if (warnings.empty() || standard_output_closed()) {
            continue;
        }
        flush_standard_output();
        for (const TextureWarning& warning : warnings) {
            print_text(stderr, texture_warning_text(warning) + "\n");
        }
    }
}

}  // namespace facetab
