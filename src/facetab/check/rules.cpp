#include "facetab/check/rules.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "facetab/csv/flag_names.hpp"

namespace facetab {

std::string_view rule_name(Rule rule) noexcept
{
    switch (rule) {
    case Rule::flags_differ:
        return "flags-differ";
    case Rule::light_some_faces:
        return "light-some-faces";
    case Rule::missing_texture:
        return "missing-texture";
    case Rule::mixed_contents:
        return "mixed-contents";
    case Rule::trans33_and_trans66:
        return "trans33-and-trans66";
    case Rule::unread_line:
        return "unread-line";
    }
    return {};
}

const std::array<Rule, rule_count> summary_order = {
    Rule::missing_texture,     Rule::flags_differ,     Rule::mixed_contents,
    Rule::trans33_and_trans66, Rule::light_some_faces, Rule::unread_line,
};

namespace {

constexpr std::int32_t light_bit = 0x1;
constexpr std::int32_t trans33_bit = 0x10;
constexpr std::int32_t trans66_bit = 0x20;

// A finding reported at `face`, its count and message to come.
Finding finding_at(Rule rule, const FaceRecord& face)
{
    Finding finding;
    finding.rule = rule;
    finding.line = face.line;
    finding.entity = face.entity;
    finding.brush = face.brush;
    finding.classname = face.classname;
    finding.texture = face.texture;
    return finding;
}

// "1 face" or "N faces".
std::string face_count(std::uint64_t faces)
{
    return std::to_string(faces) + (faces == 1 ? " face" : " faces");
}

// "A", "A and B", "A, B and C".
std::string joined(const std::vector<std::string_view>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// The names of the set bits, the surface flags' first, each lowest bit
// first.
std::vector<std::string_view> flag_names(std::int32_t surface, std::int32_t contents)
{
    std::vector<std::string_view> names;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if ((static_cast<std::uint32_t>(surface) >> bit & 1U) != 0) {
            names.push_back(surface_flag_name(bit));
        }
    }
    for (unsigned bit = 0; bit < 32; ++bit) {
        if ((static_cast<std::uint32_t>(contents) >> bit & 1U) != 0) {
            names.push_back(content_flag_name(bit));
        }
    }
    return names;
}

// A brush, named by its entity and number together, and optionally one of
// its textures, as a key of a table.
std::string brush_key(const FaceRecord& face, bool with_texture)
{
    std::string key(sizeof face.entity + sizeof face.brush, '\0');
    std::memcpy(&key[0], &face.entity, sizeof face.entity);
    std::memcpy(&key[sizeof face.entity], &face.brush, sizeof face.brush);
    if (with_texture) {
        key += face.texture;
    }
    return key;
}

// Findings gathered under a key (a texture, a brush), each kept at the
// place it was first made, so that their order is the faces'.
template <typename State> class Groups {
public:
    // The group of `key`, made at `face` when there is none yet; `made`
    // tells which.
    State& at(const std::string& key, bool& made)
    {
        const auto found = index_.find(key);
        if (found != index_.end()) {
            made = false;
            return groups_[found->second];
        }
        made = true;
        index_.emplace(key, groups_.size());
        return groups_.emplace_back();
    }
    std::vector<State>& all() noexcept { return groups_; }

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<State> groups_;
};

}  // namespace

void find_missing_textures(const MapFaces& faces, std::vector<Finding>& findings)
{
    Groups<Finding> missing;
    std::string key;
    faces.each([&](const FaceRecord& face) {
        if (face.kind != RecordKind::face || !face.textures_searched ||
            face.texture_found) {
            return;
        }
        key.assign(face.texture);
        bool made = false;
        Finding& finding = missing.at(key, made);
        if (made) {
            finding = finding_at(Rule::missing_texture, face);
        }
        ++finding.faces;
    });
    for (Finding& finding : missing.all()) {
        finding.message = finding.texture + " was not found in any texture source; " +
                          face_count(finding.faces) +
                          (finding.faces == 1 ? " uses it" : " use it");
        findings.push_back(std::move(finding));
    }
}

void find_flags_differ(const MapFaces& faces, std::vector<Finding>& findings)
{
    struct Differ {
        Finding finding;
        // What the faces lack and add against the texture, over them all.
        std::int32_t lack_surface = 0;
        std::int32_t lack_contents = 0;
        std::int32_t add_surface = 0;
        std::int32_t add_contents = 0;
    };
    Groups<Differ> groups;
    faces.each([&](const FaceRecord& face) {
        if (face.kind != RecordKind::face || !face.integers_written ||
            !face.texture_stored ||
            (face.contents == face.texture_contents &&
             face.surface == face.texture_surface)) {
            return;
        }
        bool made = false;
        Differ& differ = groups.at(brush_key(face, true), made);
        if (made) {
            differ.finding = finding_at(Rule::flags_differ, face);
        }
        ++differ.finding.faces;
        differ.lack_surface |= face.texture_surface & ~face.surface;
        differ.lack_contents |= face.texture_contents & ~face.contents;
        differ.add_surface |= face.surface & ~face.texture_surface;
        differ.add_contents |= face.contents & ~face.texture_contents;
    });
    for (Differ& differ : groups.all()) {
        Finding& finding = differ.finding;
        const bool one = finding.faces == 1;
        std::string message = face_count(finding.faces) + " of " + finding.texture;
        const std::vector<std::string_view> lacked =
            flag_names(differ.lack_surface, differ.lack_contents);
        const std::vector<std::string_view> added =
            flag_names(differ.add_surface, differ.add_contents);
        if (!lacked.empty()) {
            message += one ? " lacks " : " lack ";
            message += joined(lacked) + ", which the texture has";
        }
        if (!added.empty()) {
            message += lacked.empty() ? "" : ", and";
            message += one ? " adds " : " add ";
            message += joined(added) + (lacked.empty() ? ", which the texture lacks"
                                                       : ", which it lacks");
        }
        finding.message = std::move(message);
        findings.push_back(std::move(finding));
    }
}

void find_mixed_contents(const MapFaces& faces, std::vector<Finding>& findings)
{
    struct Brush {
        std::int32_t first = 0;  // the first face's contents
        std::uint64_t faces = 0;
        std::vector<std::int32_t> words;  // distinct contents, first seen first
        bool differs = false;
        Finding finding;
    };
    Groups<Brush> brushes;
    faces.each([&](const FaceRecord& face) {
        if (face.kind != RecordKind::face || !face.flags_known) {
            return;
        }
        bool made = false;
        Brush& brush = brushes.at(brush_key(face, false), made);
        if (made) {
            brush.first = face.contents;
            brush.words.push_back(face.contents);
        }
        ++brush.faces;
        if (face.contents == brush.first) {
            return;
        }
        if (!brush.differs) {
            brush.differs = true;
            brush.finding = finding_at(Rule::mixed_contents, face);
        }
        ++brush.finding.faces;
        if (std::find(brush.words.begin(), brush.words.end(), face.contents) ==
            brush.words.end()) {
            brush.words.push_back(face.contents);
        }
    });
    for (Brush& brush : brushes.all()) {
        if (!brush.differs) {
            continue;
        }
        std::string message = "mixed face contents: ";
        for (std::size_t i = 0; i < brush.words.size(); ++i) {
            message += i == 0 ? "" : ", ";
            content_flag_names(brush.words[i], message);
        }
        message += "; " + std::to_string(brush.finding.faces) + " of " +
                   face_count(brush.faces) + " differ from the brush's first face";
        brush.finding.message = std::move(message);
        findings.push_back(std::move(brush.finding));
    }
}

void find_trans33_and_trans66(const MapFaces& faces, std::vector<Finding>& findings)
{
    Groups<Finding> groups;
    faces.each([&](const FaceRecord& face) {
        constexpr std::int32_t both = trans33_bit | trans66_bit;
        if (face.kind != RecordKind::face || !face.flags_known ||
            (face.surface & both) != both) {
            return;
        }
        bool made = false;
        Finding& finding = groups.at(brush_key(face, true), made);
        if (made) {
            finding = finding_at(Rule::trans33_and_trans66, face);
        }
        ++finding.faces;
    });
    for (Finding& finding : groups.all()) {
        finding.message = face_count(finding.faces) + " of " + finding.texture +
                          (finding.faces == 1 ? " has" : " have") +
                          " both Trans33 and Trans66";
        findings.push_back(std::move(finding));
    }
}

void find_light_some_faces(const MapFaces& faces, std::vector<Finding>& findings)
{
    struct Texture {
        bool first_light = false;  // the texture's first face has Light
        std::uint64_t faces = 0;
        std::uint64_t lit = 0;
        bool differs = false;
        Finding finding;
    };
    Groups<Texture> textures;
    std::string key;
    faces.each([&](const FaceRecord& face) {
        if (face.kind != RecordKind::face || !face.flags_known) {
            return;
        }
        key.assign(face.texture);
        bool made = false;
        Texture& texture = textures.at(key, made);
        const bool light = (face.surface & light_bit) != 0;
        if (made) {
            texture.first_light = light;
        }
        ++texture.faces;
        texture.lit += light ? 1 : 0;
        if (light != texture.first_light && !texture.differs) {
            texture.differs = true;
            texture.finding = finding_at(Rule::light_some_faces, face);
        }
    });
    for (Texture& texture : textures.all()) {
        if (!texture.differs) {
            continue;
        }
        texture.finding.faces = texture.lit;
        texture.finding.message = "Light on " + std::to_string(texture.lit) +
                                  " of " + face_count(texture.faces) + " of " +
                                  texture.finding.texture;
        findings.push_back(std::move(texture.finding));
    }
}

void find_unread_lines(const MapFaces& faces, std::vector<Finding>& findings)
{
    faces.each([&](const FaceRecord& line) {
        if (line.kind != RecordKind::unread_line) {
            return;
        }
        Finding finding = finding_at(Rule::unread_line, line);
        finding.texture.clear();
        finding.faces = 1;
        finding.message =
            "a line inside a brush starts with '(' but could not be read as a face";
        findings.push_back(std::move(finding));
    });
}

std::vector<Finding> check_map(const MapFaces& faces)
{
    std::vector<Finding> findings;
    find_missing_textures(faces, findings);
    find_flags_differ(faces, findings);
    find_mixed_contents(faces, findings);
    find_trans33_and_trans66(faces, findings);
    find_light_some_faces(faces, findings);
    find_unread_lines(faces, findings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) {
                         return a.line != b.line ? a.line < b.line : a.rule < b.rule;
                     });
    return findings;
}

}  // namespace facetab
