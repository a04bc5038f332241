// The checks `check` runs over each map's faces (face_record.hpp), and the
// findings they make. Each rule is one function over the faces of one map
// that adds its findings; check_map runs them all. Flags are the ones the
// game applies; a face whose flags are not known (it leaves out its
// integers and its texture was not found) takes part in no rule on flags.
//
// To add a rule: a name in Rule (the enum keeps the names' alphabetical
// order, which orders the findings of a line), its text in rule_name, its
// place in summary_order, and its function in check_map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "facetab/check/face_record.hpp"

namespace facetab {

enum class Rule : std::uint8_t {
    flags_differ,
    light_some_faces,
    missing_texture,
    mixed_contents,
    trans33_and_trans66,
    unread_line,
};

inline constexpr std::size_t rule_count = 6;

// "flags-differ", "light-some-faces", ...
std::string_view rule_name(Rule rule) noexcept;

// The rules in the order the summary lists them.
extern const std::array<Rule, rule_count> summary_order;

struct Finding {
    Rule rule = Rule::unread_line;
    // The face (or line) the finding is reported at.
    std::uint64_t line = 0;
    std::uint64_t entity = 0;
    std::int32_t brush = 0;
    std::string classname;
    std::string texture;      // empty for an unread line
    std::uint64_t faces = 0;  // the faces the finding is about
    std::string message;      // what differs, as one line without a newline
};

// A texture a face uses that no source holds: once per map and name, at
// its first face; `faces`, the map's faces that use it.
void find_missing_textures(const MapFaces& faces, std::vector<Finding>& findings);

// Faces that write their integers while their texture has stored defaults
// (a .wal or a .wal_json), with a surface or content word other than the
// texture's: once per brush and texture, at the first such face.
void find_flags_differ(const MapFaces& faces, std::vector<Finding>& findings);

// A brush whose faces' content words are not all the same: once per
// brush, at the first face whose contents differ from the brush's first
// face's; `faces`, the faces that differ from the first.
void find_mixed_contents(const MapFaces& faces, std::vector<Finding>& findings);

// Faces with both Trans33 and Trans66: once per brush and texture.
void find_trans33_and_trans66(const MapFaces& faces, std::vector<Finding>& findings);

// A texture with Light on some of its faces in the map and not on others:
// once per texture, at the first face whose Light differs from the
// texture's first face's; `faces`, the faces with Light.
void find_light_some_faces(const MapFaces& faces, std::vector<Finding>& findings);

// Each line inside a brush that starts with '(' and gave no face.
void find_unread_lines(const MapFaces& faces, std::vector<Finding>& findings);

// Every rule's findings on one map, by line, then by rule name.
std::vector<Finding> check_map(const MapFaces& faces);

}  // namespace facetab
