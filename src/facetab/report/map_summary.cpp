/*
 * Keeps running totals while a map's records stream by, so that no record need be stored. Entity
 * records feed the class and entity counts, face records the brush and texture counts. Two hash
 * maps turn a class or texture name into its index in the summary's vectors, which keep first-seen
 * order.
 */
#include "facetab/report/map_summary.hpp"

#include <algorithm>

namespace facetab {

std::uint64_t MapSummary::missing_textures() const noexcept
{
    return static_cast<std::uint64_t>(std::count_if(
        textures.begin(), textures.end(), [](const TextureCount& texture) {
            return texture.searched && !texture.found;
        }));
}

void MapSummarizer::record(const FaceRecord& record)
{
    if (record.kind == RecordKind::entity) {
        key_.assign(record.classname);
        const auto [at, made] = classes_.emplace(key_, summary_.classes.size());
        if (made) {
            summary_.classes.push_back({key_, 0, 0});
        }
        ClassCount& count = summary_.classes[at->second];
        const bool with_brushes = record.place > 0;
        ++count.entities;
        count.with_brushes += with_brushes ? 1U : 0U;
        ++summary_.entities;
        summary_.entities_with_brushes += with_brushes ? 1U : 0U;
        return;
    }
    if (record.kind != RecordKind::face) {
        return;
    }
    // Entity numbers start at 0, so a face of entity 4 proves five entities; end() compares this
    // with the entity records that came.
    seen_entities_ = std::max(seen_entities_, record.entity + 1);
    ++summary_.faces;
    if (brushes_.starts_brush(record)) {
        ++(record.classname == "worldspawn" ? summary_.world_brushes
                                            : summary_.other_brushes);
    }
    // The SIZE_MAX test must come first: before the first face there is no texture to index.
    if (last_texture_ == SIZE_MAX ||
        summary_.textures[last_texture_].name != record.texture) {
        key_.assign(record.texture);
        const auto [at, made] = textures_.emplace(key_, summary_.textures.size());
        if (made) {
            TextureCount texture;
            texture.name = key_;
            texture.found = record.texture_found;
            texture.searched = record.textures_searched;
            summary_.textures.push_back(std::move(texture));
        }
        last_texture_ = at->second;
    }
    TextureCount& texture = summary_.textures[last_texture_];
    ++texture.faces;
    // Only a face with written integers can differ, and only from stored defaults.
    texture.differing += record.integers_written && record.texture_stored &&
                                 (record.contents != record.texture_contents ||
                                  record.surface != record.texture_surface)
                             ? 1U
                             : 0U;
}

MapSummary MapSummarizer::end()
{
    // An entity the map does not close still counts, with its faces.
    if (seen_entities_ > summary_.entities) {
        summary_.entities_with_brushes += seen_entities_ - summary_.entities;
        summary_.entities = seen_entities_;
    }
    // Moved out before the reset, which also drops the name indexes and last_texture_; kept, they
    // would point into an empty vector.
    MapSummary summary = std::move(summary_);
    *this = MapSummarizer();
    return summary;
}

}  // namespace facetab
