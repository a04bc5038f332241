// The checks `check` runs over each map's faces (face_record.hpp), and the
// findings they make. Each rule is one small class that is shown every
// face and unread line of a map in order (face) and then adds its findings
// (end): the faces stream through once, as the map is read, and nothing is
// kept of them but what a rule needs. Flags are the ones the game applies;
// a face whose flags are not known (it leaves out its integers and its
// texture was not found) takes part in no rule on flags. A brush is one
// brush block of its entity: two that share their number are two brushes.
//
// To add a rule: a name in Rule (the enum keeps the names' alphabetical
// order, which orders the findings of a line), its text in rule_name, its
// place in summary_order, and its class as a member of MapChecker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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

// What a rule per brush and texture keeps of the brush at hand: a group
// per texture, in the order the brush first has them. Its memory is kept
// from brush to brush.
struct BrushTextures {
    struct Group {
        Finding finding;
        std::int32_t bits[4] = {};  // what a rule gathers over the faces
    };
    // The group of the face's texture, made at the face when new.
    Group& at(const FaceRecord& face, Rule rule);
    // Ends the brush, handing its groups to `done`.
    template <typename Done> void end(Done&& done)
    {
        for (std::size_t i = 0; i < used; ++i) {
            done(groups[i]);
        }
        used = 0;
    }

    std::vector<Group> groups;
    std::size_t used = 0;
};

// A texture a face uses that no source holds: once per map and name, at
// its first face; `faces`, the map's faces that use it.
class MissingTextures {
public:
    void face(const FaceRecord& face);
    void end(std::vector<Finding>& findings);

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Finding> missing_;
    std::string key_;
};

// Faces that write their integers while their texture has stored defaults
// (a .wal or a .wal_json), with a surface or content word other than the
// texture's: once per brush and texture, at the first such face, naming
// what the faces lack and add.
class FlagsDiffer {
public:
    void face(const FaceRecord& face);
    void brush_end();
    void end(std::vector<Finding>& findings);

private:
    BrushTextures brush_;
    std::vector<Finding> findings_;
};

// A brush whose faces' content words are not all the same: once per
// brush, at the first face whose contents differ from the brush's first
// face's; `faces`, the faces that differ from the first.
class MixedContents {
public:
    void face(const FaceRecord& face);
    void brush_end();
    void end(std::vector<Finding>& findings);

private:
    bool any_ = false;  // the brush has a face of known flags
    std::int32_t first_ = 0;
    std::uint64_t faces_ = 0;
    std::vector<std::int32_t> words_;  // distinct contents, first seen first
    bool differs_ = false;
    Finding finding_;
    std::vector<Finding> findings_;
};

// Faces with both Trans33 and Trans66: once per brush and texture.
class Trans33AndTrans66 {
public:
    void face(const FaceRecord& face);
    void brush_end();
    void end(std::vector<Finding>& findings);

private:
    BrushTextures brush_;
    std::vector<Finding> findings_;
};

// A texture with Light on some of its faces in the map and not on others:
// once per texture, at the first face whose Light differs from the
// texture's first face's; `faces`, the faces with Light.
class LightSomeFaces {
public:
    void face(const FaceRecord& face);
    void end(std::vector<Finding>& findings);

private:
    struct Texture {
        bool first_light = false;  // the texture's first face has Light
        std::uint64_t faces = 0;
        std::uint64_t lit = 0;
        bool differs = false;
        Finding finding;
    };
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Texture> textures_;
    // The texture of the face before, which the next face most often has.
    std::string last_name_;
    std::size_t last_ = SIZE_MAX;
};

// Each line inside a brush that starts with '(' and gave no face.
class UnreadLines {
public:
    void face(const FaceRecord& line);
    void end(std::vector<Finding>& findings);

private:
    std::vector<Finding> findings_;
};

// Every rule over one map's faces, shown in map order.
class MapChecker {
public:
    void face(const FaceRecord& face);
    // The findings of every rule, by line, then by rule name; the checker
    // starts again after it.
    std::vector<Finding> end();

private:
    // The brush the faces before were in: entity, place and number.
    BrushTracker brushes_;
    void brush_end();

    MissingTextures missing_textures_;
    FlagsDiffer flags_differ_;
    MixedContents mixed_contents_;
    Trans33AndTrans66 trans33_and_trans66_;
    LightSomeFaces light_some_faces_;
    UnreadLines unread_lines_;
};

}  // namespace facetab
