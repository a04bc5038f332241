// What a report tells of one map, summed up from its records
// (check/face_record.hpp) as they stream by: its entities by class, its
// brushes and faces, and each texture its faces use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "facetab/check/face_record.hpp"

namespace facetab {

struct TextureCount {
    std::string name;  // as the map writes it
    std::uint64_t faces = 0;
    // Faces that write their integers while the texture has stored
    // defaults (a .wal or .wal_json) with another surface or content word.
    std::uint64_t differing = 0;
    bool found = false;     // a source of the map holds it
    bool searched = false;  // the map has texture sources
};

struct ClassCount {
    std::string classname;
    std::uint64_t entities = 0;
    std::uint64_t with_brushes = 0;  // of those, entities with brushes
};

struct MapSummary {
    std::uint64_t entities = 0;
    std::uint64_t entities_with_brushes = 0;
    std::uint64_t world_brushes = 0;  // brushes of worldspawn that have faces
    std::uint64_t other_brushes = 0;  // those of the other entities
    std::uint64_t faces = 0;
    std::vector<TextureCount> textures;  // in the order of first use
    std::vector<ClassCount> classes;     // in the order the first of each ends

    std::uint64_t point_entities() const noexcept
    {
        return entities - entities_with_brushes;
    }
    std::uint64_t missing_textures() const noexcept;
};

// Sums a map's records up: shown each in map order, then asked for the
// summary.
class MapSummarizer {
public:
    void record(const FaceRecord& record);
    // The summary; the summarizer starts again after it.
    MapSummary end();

private:
    MapSummary summary_;
    std::unordered_map<std::string, std::size_t> textures_;
    std::unordered_map<std::string, std::size_t> classes_;
    std::string key_;
    std::size_t last_texture_ = SIZE_MAX;  // the face before's, most often the next's
    // The brush of the face before: entity, place and number.
    BrushTracker brushes_;
    std::uint64_t seen_entities_ = 0;  // the highest entity number of a face, plus 1
};

}  // namespace facetab
