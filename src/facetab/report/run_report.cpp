/*
 * Gathers the maps of a run and turns them into the input of the report page. Each add_map call
 * merges a map's classes and textures into run-wide entries, found again by name, and remembers
 * which texture sources it came with. The slow work, reading palettes and making pictures, waits
 * for finish(), so a texture used by many maps is looked up once. The sources are held by plain
 * pointer and must outlive that call.
 */
#include "facetab/report/run_report.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace facetab {

namespace {

// "PAK: ENTRY" for a pak's entry, the path for a loose file.
std::string location_of(const GameFile& file)
{
    return file.entry.empty() ? file.path : file.path + ": " + file.entry;
}

}  // namespace

void RunReport::add_map(std::string name, TextureSources* sources,
                        MapSummary summary, std::vector<Finding> findings)
{
    // Each set of sources is listed once, however many maps share it. Its position matters:
    // finish() uses it to pick the matching palette.
    if (sources != nullptr &&
        std::find(sources_.begin(), sources_.end(), sources) == sources_.end()) {
        sources_.push_back(sources);
    }
    for (const ClassCount& count : summary.classes) {
        // A class not met before starts with zero counts. A map's summary lists each class once,
        // so adding 1 per entry counts maps, not entities.
        ReportClass& entry = classes_[count.classname];
        entry.classname = count.classname;
        entry.entities += count.entities;
        entry.with_brushes += count.with_brushes;
        ++entry.maps;
    }
    for (const TextureCount& count : summary.textures) {
        const auto [at, made] = texture_index_.emplace(count.name, textures_.size());
        if (made) {
            TextureUse use;
            use.texture.name = count.name;
            use.texture.searched = count.searched;
            // Set by the first map that uses the texture and not changed by later ones; null makes
            // finish() skip the lookup.
            use.sources = count.searched ? sources : nullptr;
            textures_.push_back(std::move(use));
        }
        ReportTexture& texture = textures_[at->second].texture;
        texture.faces += count.faces;
        texture.differing += count.differing;
        ++texture.maps;
    }
    ReportMap map;
    map.name = std::move(name);
    map.summary = std::move(summary);
    for (Finding& finding : findings) {
        std::uint64_t& count =
            map.findings_by_rule[static_cast<std::size_t>(finding.rule)];
        // Every finding is counted, but only the first ones are kept: with a limit of 200, the
        // 200th finds a count of 199 and stays, the 201st finds 200 and is dropped.
        if (count++ < findings_shown_per_rule) {
            map.findings.push_back(std::move(finding));
        }
    }
    maps_.push_back(std::move(map));
}

std::uint64_t ReportMap::finding_count() const noexcept
{
    std::uint64_t total = 0;
    for (const std::uint64_t count : findings_by_rule) {
        total += count;
    }
    return total;
}

// The summary and the counts keep their zeros, so the map can be totalled like any other.
void RunReport::add_unread_map(std::string name, std::string error)
{
    ReportMap map;
    map.name = std::move(name);
    map.read = false;
    map.error = std::move(error);
    maps_.push_back(std::move(map));
}

// Moves the maps, textures and classes out of the report, so it is to be called once, after the
// last map.
ReportInput RunReport::finish(std::string version, std::vector<std::string>& warnings)
{
    ReportInput input;
    input.version = std::move(version);
    std::set<std::string> warned;  // the files warned of
    const auto warn = [&](const std::string& file, const std::string& text) {
        // The insertion succeeds only for a file not warned of before, so a second problem with
        // the same file is not reported.
        if (warned.insert(file).second) {
            warnings.push_back(text);
        }
    };
    // Each set of sources with its palette, read once.
    std::vector<GamePalette> palettes;
    for (TextureSources* sources : sources_) {
        ReportSource source;
        for (const GameFiles& dir : sources->directories()) {
            source.directories.push_back(dir.directory());
            for (std::string& pak : dir.pak_paths()) {
                source.paks.push_back(std::move(pak));
            }
        }
        GamePalette palette = find_palette(sources->directories());
        if (palette.found) {
            source.palette = location_of(palette.source);
            if (!palette.read.ok) {
                source.palette_problem = palette.read.reason;
                warn(source.palette,
                     "Warning: " + source.palette +
                         ": not used as the palette: " + palette.read.reason);
            }
        }
        // Added for every set, even when no palette was found, so that palettes and sources_ keep
        // the same indexes.
        palettes.push_back(std::move(palette));
        input.sources.push_back(std::move(source));
    }
    for (TextureUse& use : textures_) {
        ReportTexture& texture = use.texture;
        // With nothing to search, the texture goes on with its counts alone and stays not found.
        if (use.sources == nullptr || use.sources->empty()) {
            input.textures.push_back(std::move(texture));
            continue;
        }
        // The search cannot fail: add_map put every non-null pointer held by a texture into
        // sources_ as well.
        const std::size_t which = static_cast<std::size_t>(
            std::find(sources_.begin(), sources_.end(), use.sources) -
            sources_.begin());
        const GamePalette& palette = palettes[which];
        const Palette* const colours =
            palette.found && palette.read.ok ? &palette.read.palette : nullptr;
        const TextureDefaults defaults = use.sources->defaults(texture.name);
        texture.found = defaults.found;
        texture.stored = defaults.stored;
        texture.surface = defaults.surface;
        texture.contents = defaults.contents;
        texture.value = defaults.value;
        const std::vector<GameFiles>& dirs = use.sources->directories();
        const TexturePicture picture = texture_picture(texture.name, dirs, colours);
        if (picture.found) {
            texture.location = location_of(picture.source.file);
            if (picture.picture.ok) {
                texture.picture = picture.picture.data_uri;
                texture.picture_width = picture.picture.width;
                texture.picture_height = picture.picture.height;
                if (picture.source.format == PictureFormat::wal && colours == nullptr) {
                    texture.picture_note = std::string(palette_file_name) +
                                           " was not found: grey from the indices";
                }
            } else {
                texture.picture_note = "no preview";
                if (picture.source.format != PictureFormat::pcx) {
                    warn(texture.location,
                         "Warning: " + texture.location +
                             ": no preview: " + picture.picture.reason);
                }
            }
        } else if (texture.found) {
            // Found by its metadata alone.
            for (const GameFiles& dir : dirs) {
                if (const auto sidecar =
                        dir.find(texture_file_stem(texture.name) + ".wal_json")) {
                    texture.location = location_of(*sidecar);
                    break;
                }
            }
            texture.picture_note = "no preview";
        }
        input.textures.push_back(std::move(texture));
    }
    // Missing textures lead, then those with the most faces: a missing one with 2 faces comes
    // before a found one with 500. Names are unique here, so the last test settles every tie and
    // the order does not depend on the maps' order.
    std::stable_sort(input.textures.begin(), input.textures.end(),
                     [](const ReportTexture& a, const ReportTexture& b) {
                         if (a.found != b.found) {
                             return !a.found;
                         }
                         if (a.faces != b.faces) {
                             return a.faces > b.faces;
                         }
                         return a.name < b.name;
                     });
    // The map is ordered by its keys, so the classes come out sorted by name.
    for (auto& [name, entry] : classes_) {
        input.classes.push_back(std::move(entry));
    }
    input.maps = std::move(maps_);
    return input;
}

}  // namespace facetab
