// What a report page shows of a run (report_page.hpp), gathered map by map
// as the run reports them: the maps and their findings, the entity classes
// and the textures of the whole run, and the texture sources the maps
// took. At its end every used texture is looked up once, in the sources
// of the first map that used it: where its files are, its stored
// defaults, and its picture.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "facetab/check/rules.hpp"
#include "facetab/pictures/picture_sources.hpp"
#include "facetab/report/map_summary.hpp"
#include "facetab/textures/texture_defaults.hpp"

namespace facetab {

// One set of texture sources, as the run section lists it.
struct ReportSource {
    std::vector<std::string> directories;  // the game directories, in order
    std::vector<std::string> paks;         // the paks read, in the order searched
    // Where pics/colormap.pcx came from ("DIR/pak0.pak: pics/colormap.pcx"),
    // or empty when no directory holds it; why it is no palette, if not.
    std::string palette;
    std::string palette_problem;
};

struct ReportMap {
    std::string name;   // as the run names it
    bool read = true;   // false: the map could not be read
    std::string error;  // why, when not read
    MapSummary summary;
    // The findings the page shows: of each rule, the first
    // findings_shown_per_rule; and how many of each rule there are.
    std::vector<Finding> findings;
    std::array<std::uint64_t, rule_count> findings_by_rule = {};
    std::uint64_t finding_count() const noexcept;
};

// Findings of one rule a map's part of the page shows at most; the page
// says how many more there are.
inline constexpr std::size_t findings_shown_per_rule = 200;

struct ReportClass {
    std::string classname;
    std::uint64_t entities = 0;
    std::uint64_t with_brushes = 0;
    std::uint64_t maps = 0;
};

struct ReportTexture {
    std::string name;
    std::uint64_t faces = 0;
    std::uint64_t maps = 0;
    std::uint64_t differing = 0;  // faces whose written flags differ from the defaults
    bool searched = false;        // the maps that use it have texture sources
    bool found = false;
    // Where its file is: "DIR/pak0.pak: textures/e1u1/clip.wal", or a
    // loose file's path; empty when not found.
    std::string location;
    bool stored = false;  // defaults from a .wal or .wal_json
    std::int32_t surface = 0;
    std::int32_t contents = 0;
    std::int32_t value = 0;
    std::string picture;  // a data: URI, or empty for no preview
    std::uint32_t picture_width = 0;
    std::uint32_t picture_height = 0;
    std::string picture_note;  // why there is no preview, or what it lacks
};

struct ReportInput {
    std::string version;
    std::vector<ReportSource> sources;
    std::vector<ReportMap> maps;
    std::vector<ReportClass> classes;  // by name
    std::vector<ReportTexture> textures;  // not found first, then by faces, then by name
};

class RunReport {
public:
    // A map read, with its summary and findings, its textures looked up in
    // `sources` (null: none).
    void add_map(std::string name, TextureSources* sources, MapSummary summary,
                 std::vector<Finding> findings);
    // A map that could not be read, and why.
    void add_unread_map(std::string name, std::string error);

    // Everything gathered, with each used texture looked up and its
    // picture made. What could not be used (a picture that does not
    // decode or is too large, a palette that is none) is added to
    // `warnings`, one line each without a newline, once per file.
    ReportInput finish(std::string version, std::vector<std::string>& warnings);

private:
    struct TextureUse {
        ReportTexture texture;
        TextureSources* sources = nullptr;  // of the first map that used it
    };
    // The palette of one set of sources, read once.
    struct SourcesSeen {
        std::size_t index = 0;  // in sources_
        GamePalette palette;
    };

    std::vector<ReportMap> maps_;
    std::map<std::string, ReportClass> classes_;
    std::vector<TextureUse> textures_;
    std::unordered_map<std::string, std::size_t> texture_index_;
    std::vector<TextureSources*> sources_;  // in the order first taken
};

}  // namespace facetab
