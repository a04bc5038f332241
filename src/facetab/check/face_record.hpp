// The faces of a map as the checks read them: with `check`, the scanner
// writes one binary record per face (and per line inside a brush that
// gave no face) instead of a CSV row, through the same readers, rules and
// chunks as the rows, so that the checks see exactly the faces the table
// holds. A record is a fixed header and the texture's bytes; the classname
// is a record of its own, written before the first face that has it in
// each stretch of records a scanner makes.
//
// The records stay in the process: their layout is the machine's own and
// may change at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "facetab/csv/row_writer.hpp"

namespace facetab {

enum class RecordKind : std::uint8_t {
    classname,    // the classname of the faces after it
    face,         // a face that gave a row
    unread_line,  // a line inside a brush, starting with '(', that gave none
    entity,       // an entity that ends here ('}'), its brushes in `place`
};

// What a face record says of its face.
struct FaceRecord {
    RecordKind kind = RecordKind::face;
    std::uint64_t line = 0;    // 1-based
    std::uint64_t entity = 0;  // 0-based, in the map
    std::int32_t brush = 0;    // the brush's number, as the rows give it
    // Brushes opened in the entity so far: with the entity and the
    // number, it tells two brushes apart that share their number.
    std::int32_t place = 0;
    // The flags the game applies: the face's own three integers, or its
    // texture's defaults where it leaves them out (then unknown when the
    // texture is not found).
    std::int32_t contents = 0;
    std::int32_t surface = 0;
    // The texture's stored defaults, when texture_stored.
    std::int32_t texture_contents = 0;
    std::int32_t texture_surface = 0;
    bool integers_written = false;   // the face writes its three integers
    bool flags_known = false;        // contents and surface are the game's
    bool textures_searched = false;  // the map has texture sources
    bool texture_found = false;      // a source holds the texture
    // The texture's defaults come from a .wal or .wal_json (not an image
    // alone).
    bool texture_stored = false;
    std::string_view texture;    // as the map writes it; empty for an unread line
    std::string_view classname;  // for a classname record
};

// Room a record needs beyond its text (the texture or the classname).
inline constexpr std::size_t record_bound = 64;

// Appends `record` to `out`: a classname record holds record.classname
// alone, a face or unread line record everything but the classname.
void append_record(CharBuffer& out, const FaceRecord& record);

namespace record_layout {

// A record's fixed part, copied as it is in memory; the text follows it.
struct RecordHeader {
    std::uint64_t line;
    std::uint64_t entity;
    std::int32_t brush;
    std::int32_t place;
    std::int32_t contents;
    std::int32_t surface;
    std::int32_t texture_contents;
    std::int32_t texture_surface;
    std::uint64_t text_size;
    std::uint8_t kind;
    std::uint8_t bits;
};
static_assert(sizeof(RecordHeader) <= record_bound);

inline constexpr std::uint8_t integers_written_bit = 1;
inline constexpr std::uint8_t flags_known_bit = 2;
inline constexpr std::uint8_t textures_searched_bit = 4;
inline constexpr std::uint8_t texture_found_bit = 8;
inline constexpr std::uint8_t texture_stored_bit = 16;

inline std::uint8_t bit_if(bool set, std::uint8_t bit) noexcept
{
    return set ? bit : std::uint8_t{0};
}

}  // namespace record_layout

// Reads the record at the start of `bytes` into `record` (its texture or
// classname pointing into `bytes`) and returns its size; 0 when `bytes`
// does not hold a whole record. In line: the checks read every face's.
inline std::size_t read_record(std::string_view bytes, FaceRecord& record) noexcept
{
    using namespace record_layout;
    RecordHeader header;
    if (bytes.size() < sizeof header) {
        return 0;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (bytes.size() - sizeof header < header.text_size) {
        return 0;
    }
    const std::string_view text =
        bytes.substr(sizeof header, static_cast<std::size_t>(header.text_size));
    record.kind = static_cast<RecordKind>(header.kind);
    record.line = header.line;
    record.entity = header.entity;
    record.brush = header.brush;
    record.place = header.place;
    record.contents = header.contents;
    record.surface = header.surface;
    record.texture_contents = header.texture_contents;
    record.texture_surface = header.texture_surface;
    record.integers_written = (header.bits & integers_written_bit) != 0;
    record.flags_known = (header.bits & flags_known_bit) != 0;
    record.textures_searched = (header.bits & textures_searched_bit) != 0;
    record.texture_found = (header.bits & texture_found_bit) != 0;
    record.texture_stored = (header.bits & texture_stored_bit) != 0;
    if (record.kind == RecordKind::classname) {
        record.classname = text;
        record.texture = {};
    } else {
        record.texture = text;
    }
    return sizeof header + static_cast<std::size_t>(header.text_size);
}


// Shows `visit` every whole record at the start of `records` but the
// classname records, each with its classname set from the classname
// record before it, which `classname` keeps from call to call (it starts
// as "worldspawn"); returns the bytes taken, the rest being the start of
// a record cut off.
template <typename Visit>
std::size_t take_records(std::string_view records, std::string& classname,
                         Visit&& visit)
{
    std::size_t taken = 0;
    FaceRecord record;
    while (const std::size_t size = read_record(records.substr(taken), record)) {
#if defined(__GNUC__) || defined(__clang__)
        // The records were written by another thread: ask for them ahead.
        __builtin_prefetch(records.data() + taken + 1024);
#endif
        taken += size;
        if (record.kind == RecordKind::classname) {
            classname.assign(record.classname);
            continue;
        }
        record.classname = classname;
        visit(static_cast<const FaceRecord&>(record));
    }
    return taken;
}

// Tells the records of one brush from the next brush's, as they come in
// map order: a brush is its entity, its place in the entity and its
// number together, so that two brushes of an entity that share their
// number stay two.
class BrushTracker {
public:
    // True when `record` is of another brush than the record before it
    // (or is the first).
    bool starts_brush(const FaceRecord& record) noexcept
    {
        if (in_brush_ && record.entity == entity_ && record.place == place_ &&
            record.brush == brush_) {
            return false;
        }
        in_brush_ = true;
        entity_ = record.entity;
        place_ = record.place;
        brush_ = record.brush;
        return true;
    }
    // The next record starts a brush, whatever it is.
    void reset() noexcept { in_brush_ = false; }

private:
    bool in_brush_ = false;
    std::uint64_t entity_ = 0;
    std::int32_t place_ = 0;
    std::int32_t brush_ = 0;
};

}  // namespace facetab
