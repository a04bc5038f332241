#include "cli/run_textures.hpp"

#include <optional>

#include "cli/console.hpp"
#include "cli/console_text.hpp"
#include "platform/file_access.hpp"
#include "facetab/textures/game_files.hpp"

namespace facetab {

const std::string_view textures_without_all_warning =
    "Warning: --textures has no effect without the word all";

bool texture_folders_found(const RunOptions& options)
{
    for (const std::string_view folder : options.textures) {
        if (file_type(std::string(folder)) != FileType::directory) {
            flush_standard_output();
            print_text(stderr, "Error: texture folder not found: " +
                                   std::string(folder) + "\n");
            return false;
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
        std::optional<std::string> own = map_game_directory(map);
        if (!own) {
            return nullptr;
        }
        dirs.push_back(std::move(*own));
    }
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
