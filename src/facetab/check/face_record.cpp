/*
 * Packs a face record into the byte form that read_record takes back: a fixed header, then the
 * text, whose length the header carries. Room for both is taken in one step, so the write position
 * stays valid until keep_until closes the record.
 */
#include "facetab/check/face_record.hpp"

namespace facetab {

void append_record(CharBuffer& out, const FaceRecord& record)
{
    using namespace record_layout;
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
    // Copied bytewise because the text of the record before can leave this position at any
    // alignment.
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    if (!text.empty()) {
        std::memcpy(at, text.data(), text.size());
    }
    out.keep_until(at + text.size());
}

}  // namespace facetab
