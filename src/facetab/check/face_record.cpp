#include "facetab/check/face_record.hpp"

#include <cstring>

namespace facetab {

namespace {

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

constexpr std::uint8_t integers_written_bit = 1;
constexpr std::uint8_t flags_known_bit = 2;
constexpr std::uint8_t textures_searched_bit = 4;
constexpr std::uint8_t texture_found_bit = 8;
constexpr std::uint8_t texture_stored_bit = 16;

std::uint8_t bit_if(bool set, std::uint8_t bit) noexcept
{
    return set ? bit : std::uint8_t{0};
}

}  // namespace

void append_record(CharBuffer& out, const FaceRecord& record)
{
    const std::string_view text =
        record.kind == RecordKind::classname ? record.classname : record.texture;
    RecordHeader header{};
    header.line = record.line;
    header.entity = record.entity;
    header.brush = record.brush;
    header.place = record.place;
    header.contents = record.contents;
    header.surface = record.surface;
    header.texture_contents = record.texture_contents;
    header.texture_surface = record.texture_surface;
    header.text_size = text.size();
    header.kind = static_cast<std::uint8_t>(record.kind);
    header.bits = static_cast<std::uint8_t>(
        bit_if(record.integers_written, integers_written_bit) |
        bit_if(record.flags_known, flags_known_bit) |
        bit_if(record.textures_searched, textures_searched_bit) |
        bit_if(record.texture_found, texture_found_bit) |
        bit_if(record.texture_stored, texture_stored_bit));
    char* at = out.room(sizeof header + text.size());
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    if (!text.empty()) {
        std::memcpy(at, text.data(), text.size());
    }
    out.keep_until(at + text.size());
}

std::size_t read_record(std::string_view bytes, FaceRecord& record) noexcept
{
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

}  // namespace facetab
