/*
 * Checks a map's face records against six rules and returns the findings in line order. MapChecker
 * hands each record to the rules in turn, and when a record of another brush arrives it first
 * calls brush_end on the three that judge a brush as a whole; the others gather over the map. Each
 * rule keeps its findings until end moves them out and leaves it ready for the next map. Records
 * must come in map order, since a brush is told from the next by comparing neighbours alone.
 */
#include "facetab/check/rules.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "facetab/bits.hpp"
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
    // The texture is copied into the finding, because the record's own points into bytes that the
    // finding can outlive.
    Finding finding;
    finding.rule = rule;
    finding.line = face.line;
    finding.entity = face.entity;
    finding.brush = face.brush;
    finding.classname = face.classname;
    finding.texture = face.texture;
    return finding;
}

// Appends "1 face" or "N faces".
void append_face_count(std::string& text, std::uint64_t faces)
{
    text += std::to_string(faces);
    text += faces == 1 ? " face" : " faces";
}

// Appends the names of the set bits, the surface flags' first, each lowest
// bit first, as "A", "A and B", "A, B and C".
void append_flag_names(std::string& text, std::int32_t surface, std::int32_t contents)
{
    // Both words as one, the surface flags low.
    std::uint64_t set = static_cast<std::uint32_t>(surface) |
                        std::uint64_t{static_cast<std::uint32_t>(contents)} << 32;
    bool first = true;
    while (set != 0) {
        const unsigned bit = bits::lowest_bit(set);
        // Clears the lowest set bit, so that below an empty `set` means this name is the last.
        // Bits 0, 4 and 33 give surface names 0 and 4 and content name 1, joined as "A, B and C".
        set &= set - 1;
        text += first ? "" : set == 0 ? " and " : ", ";
        text += bit < 32 ? surface_flag_name(bit) : content_flag_name(bit - 32);
        first = false;
    }
}

// "N faces of TEXTURE lack A, which the texture has, and add B, which it
// lacks", from what the faces lack and add over them all.
std::string differ_message(const Finding& finding, const std::int32_t (&bits)[4])
{
    // `bits` holds, in order, the surface and contents flags the faces lack, then the surface and
    // contents flags they add. FlagsDiffer makes a group only for a face that differs, so at least
    // one of the two halves is set.
    const bool one = finding.faces == 1;
    const bool lacks = (bits[0] | bits[1]) != 0;
    const bool adds = (bits[2] | bits[3]) != 0;
    std::string message;
    message.reserve(96 + finding.texture.size());
    append_face_count(message, finding.faces);
    message += " of ";
    message += finding.texture;
    if (lacks) {
        message += one ? " lacks " : " lack ";
        append_flag_names(message, bits[0], bits[1]);
        message += ", which the texture has";
    }
    if (adds) {
        message += lacks ? ", and" : "";
        message += one ? " adds " : " add ";
        append_flag_names(message, bits[2], bits[3]);
        message += lacks ? ", which it lacks" : ", which the texture lacks";
    }
    return message;
}

void move_findings(std::vector<Finding>& from, std::vector<Finding>& to)
{
    for (Finding& finding : from) {
        to.push_back(std::move(finding));
    }
    from.clear();
}

}  // namespace

// Finds the texture's group in the current brush or starts one at this face; `rule` matters for a
// new group alone. Entries past `used` are taken over before the list grows, so the finding and
// the bits are both set afresh. Use the reference before the next call, which may move the groups.
BrushTextures::Group& BrushTextures::at(const FaceRecord& face, Rule rule)
{
    for (std::size_t i = 0; i < used; ++i) {
        if (groups[i].finding.texture == face.texture) {
            return groups[i];
        }
    }
    if (used == groups.size()) {
        groups.emplace_back();
    }
    Group& group = groups[used++];
    group.finding = finding_at(rule, face);
    std::fill(std::begin(group.bits), std::end(group.bits), 0);
    return group;
}

void MissingTextures::face(const FaceRecord& face)
{
    // Without texture sources no texture can be found, and each would be reported; such maps are
    // passed over.
    if (face.kind != RecordKind::face || !face.textures_searched ||
        face.texture_found) {
        return;
    }
    key_.assign(face.texture);
    // index_ holds positions in missing_, so emplace either adds the next position or gives back
    // the one the name has. Three uses of one name thus count up on a single finding, placed at
    // the first.
    const auto [at, made] = index_.emplace(key_, missing_.size());
    if (made) {
        missing_.push_back(finding_at(Rule::missing_texture, face));
    }
    ++missing_[at->second].faces;
}

void MissingTextures::end(std::vector<Finding>& findings)
{
    for (Finding& finding : missing_) {
        finding.message = finding.texture;
        finding.message += " was not found in any texture source; ";
        append_face_count(finding.message, finding.faces);
        finding.message += finding.faces == 1 ? " uses it" : " use it";
    }
    move_findings(missing_, findings);
    index_.clear();
}

void FlagsDiffer::face(const FaceRecord& face)
{
    if (face.kind != RecordKind::face || !face.integers_written ||
        !face.texture_stored ||
        (face.contents == face.texture_contents &&
         face.surface == face.texture_surface)) {
        return;
    }
    BrushTextures::Group& group = brush_.at(face, Rule::flags_differ);
    ++group.finding.faces;
    // Gathered over the group's faces, so a flag named in the message may differ on just some of
    // them. Texture surface 0x11 against a face's 0x21 lacks 0x10 and adds 0x20.
    group.bits[0] |= face.texture_surface & ~face.surface;
    group.bits[1] |= face.texture_contents & ~face.contents;
    group.bits[2] |= face.surface & ~face.texture_surface;
    group.bits[3] |= face.contents & ~face.texture_contents;
}

void FlagsDiffer::brush_end()
{
    brush_.end([this](BrushTextures::Group& group) {
        group.finding.message = differ_message(group.finding, group.bits);
        findings_.push_back(std::move(group.finding));
    });
}

void FlagsDiffer::end(std::vector<Finding>& findings)
{
    move_findings(findings_, findings);
}

// Measures each face of the brush against its first one. Contents 1, 1, 2, 4, 2 leave faces_ at 5,
// finding_.faces at 3, words_ as 1, 2, 4, and the finding at the third face.
void MixedContents::face(const FaceRecord& face)
{
    if (face.kind != RecordKind::face || !face.flags_known) {
        return;
    }
    ++faces_;
    if (!any_) {
        any_ = true;
        first_ = face.contents;
        return;
    }
    if (face.contents == first_) {
        return;
    }
    if (!differs_) {
        differs_ = true;
        finding_ = finding_at(Rule::mixed_contents, face);
        words_.assign(1, first_);
    }
    ++finding_.faces;
    if (std::find(words_.begin(), words_.end(), face.contents) == words_.end()) {
        words_.push_back(face.contents);
    }
}

void MixedContents::brush_end()
{
    if (differs_) {
        std::string message = "mixed face contents: ";
        for (std::size_t i = 0; i < words_.size(); ++i) {
            message += i == 0 ? "" : ", ";
            content_flag_names(words_[i], message);
        }
        message += "; " + std::to_string(finding_.faces) + " of ";
        append_face_count(message, faces_);
        message += " differ from the brush's first face";
        finding_.message = std::move(message);
        findings_.push_back(std::move(finding_));
    }
    // words_ and finding_ need no reset: the next differing face sets both anew.
    any_ = false;
    differs_ = false;
    faces_ = 0;
}

void MixedContents::end(std::vector<Finding>& findings)
{
    move_findings(findings_, findings);
}

void Trans33AndTrans66::face(const FaceRecord& face)
{
    constexpr std::int32_t both = trans33_bit | trans66_bit;
    // Comparing with `both` asks for the two bits together: surface 0x11 keeps only 0x10 of 0x30
    // and is passed over.
    if (face.kind != RecordKind::face || !face.flags_known ||
        (face.surface & both) != both) {
        return;
    }
    ++brush_.at(face, Rule::trans33_and_trans66).finding.faces;
}

void Trans33AndTrans66::brush_end()
{
    brush_.end([this](BrushTextures::Group& group) {
        Finding& finding = group.finding;
        append_face_count(finding.message, finding.faces);
        finding.message += " of ";
        finding.message += finding.texture;
        finding.message += finding.faces == 1 ? " has" : " have";
        finding.message += " both Trans33 and Trans66";
        findings_.push_back(std::move(finding));
    });
}

void Trans33AndTrans66::end(std::vector<Finding>& findings)
{
    move_findings(findings_, findings);
}

void LightSomeFaces::face(const FaceRecord& face)
{
    if (face.kind != RecordKind::face || !face.flags_known) {
        return;
    }
    // A face with the same texture as the one before skips the lookup. last_ is tested first
    // because last_name_ still holds a name from the previous map after end.
    if (last_ == SIZE_MAX || face.texture != last_name_) {
        last_name_.assign(face.texture);
        const auto [at, made] = index_.emplace(last_name_, textures_.size());
        if (made) {
            textures_.emplace_back();
        }
        last_ = at->second;
    }
    Texture& texture = textures_[last_];
    const bool light = (face.surface & light_bit) != 0;
    if (texture.faces == 0) {
        texture.first_light = light;
    }
    ++texture.faces;
    texture.lit += light ? 1U : 0U;
    if (light != texture.first_light && !texture.differs) {
        texture.differs = true;
        texture.finding = finding_at(Rule::light_some_faces, face);
    }
}

void LightSomeFaces::end(std::vector<Finding>& findings)
{
    for (Texture& texture : textures_) {
        if (!texture.differs) {
            continue;
        }
        Finding& finding = texture.finding;
        // Counts the lit faces, not those that depart from the first: lit, lit, unlit gives a
        // finding at the third face that reads "Light on 2 of 3 faces".
        finding.faces = texture.lit;
        finding.message = "Light on " + std::to_string(texture.lit) + " of ";
        append_face_count(finding.message, texture.faces);
        finding.message += " of ";
        finding.message += finding.texture;
        findings.push_back(std::move(finding));
    }
    textures_.clear();
    index_.clear();
    last_ = SIZE_MAX;
}

void UnreadLines::face(const FaceRecord& line)
{
    if (line.kind != RecordKind::unread_line) {
        return;
    }
    Finding finding = finding_at(Rule::unread_line, line);
    finding.texture.clear();
    finding.faces = 1;
    finding.message =
        "a line inside a brush starts with '(' but could not be read as a face";
    findings_.push_back(std::move(finding));
}

void UnreadLines::end(std::vector<Finding>& findings)
{
    move_findings(findings_, findings);
}

void MapChecker::brush_end()
{
    flags_differ_.brush_end();
    mixed_contents_.brush_end();
    trans33_and_trans66_.brush_end();
}

void MapChecker::face(const FaceRecord& face)
{
    // Returned before the tracker sees it, so an entity's end does not close a brush; the next
    // brush's first record or end does.
    if (face.kind == RecordKind::entity) {
        return;
    }
    // The brush before is closed first; otherwise this record would count towards it.
    if (brushes_.starts_brush(face)) {
        brush_end();
    }
    missing_textures_.face(face);
    flags_differ_.face(face);
    mixed_contents_.face(face);
    trans33_and_trans66_.face(face);
    light_some_faces_.face(face);
    unread_lines_.face(face);
}

std::vector<Finding> MapChecker::end()
{
    // No record follows the last brush to close it. The tracker is reset so that a next map
    // starting with the same entity, place and number still opens a new brush.
    brush_end();
    brushes_.reset();
    std::vector<Finding> found;
    missing_textures_.end(found);
    flags_differ_.end(found);
    mixed_contents_.end(found);
    trans33_and_trans66_.end(found);
    light_some_faces_.end(found);
    unread_lines_.end(found);
    // Ordered by their places alone, and then moved once each.
    struct Place {
        std::uint64_t line;
        Rule rule;
        std::size_t index;
    };
    std::vector<Place> places;
    places.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        places.push_back({found[i].line, found[i].rule, i});
    }
    // Findings on one line go by the order of Rule; those that share the rule too keep the order
    // in which it gave them.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.line != b.line ? a.line < b.line : a.rule < b.rule;
    });
    std::vector<Finding> findings;
    findings.reserve(found.size());
    for (const Place& place : places) {
        findings.push_back(std::move(found[place.index]));
    }
    return findings;
}

}  // namespace facetab
