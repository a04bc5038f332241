#include "face_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "convert.hpp"
#include "csv_layouts.hpp"
#include "scan_rules.hpp"

namespace facetab {

namespace {

// "( %f %f %f )" with white space allowed (and optional) around each part.
bool scan_point(Cursor& cur) noexcept
{
    float ignored = 0;
    skip_space(cur);
    if (!scan_literal(cur, "(")) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!scan_float(cur, ignored)) {
            return false;
        }
    }
    skip_space(cur);
    return scan_literal(cur, ")");
}

template <typename Number>
void append_number(std::string& out, Number number)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, number);
    out.append(text, result.ptr);
}

void append_hex(std::string& out, std::int32_t flags)
{
    char text[8];
    const auto result = std::to_chars(
        text, text + sizeof text, static_cast<std::uint32_t>(flags), 16);
    out += "0x";
    out.append(text, result.ptr);
}

// "%.6f" of the value widened to double; NaN prints unsigned.
void append_stretch(std::string& out, float stretch)
{
    if (std::isnan(stretch)) {
        out += "nan";
        return;
    }
    // Largest float in fixed notation: 39 digits, sign, point and 6 decimals.
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(stretch),
                      std::chars_format::fixed, 6);
    out.append(text, result.ptr);
}

}  // namespace

bool parse_face_line(std::string_view line, FaceFields& face) noexcept
{
    Cursor cur(line);
    FaceFields parsed;
    const bool matched =
        scan_point(cur) && scan_point(cur) && scan_point(cur) &&
        scan_token(cur, parsed.texture) && scan_float(cur, parsed.h_shift) &&
        scan_float(cur, parsed.v_shift) && scan_float(cur, parsed.rotate) &&
        scan_float(cur, parsed.h_stretch) &&
        scan_float(cur, parsed.v_stretch) && scan_int(cur, parsed.content) &&
        scan_int(cur, parsed.surface) && scan_int(cur, parsed.value);
    if (matched) {
        face = parsed;
    }
    return matched;
}

std::int32_t truncate_to_int32(float value) noexcept
{
    // 2^31 is exact in float; the negated test also catches NaN.
    constexpr float limit = 2147483648.0f;
    if (!(value >= -limit && value < limit)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

void append_face_row(const FaceFields& face, std::string& row,
                     std::string_view classname, std::int32_t brush,
                     bool full, bool hex)
{
    append_csv_field(row, classname);
    row += ',';
    append_number(row, brush);
    row += ',';
    append_csv_field(row, face.texture);
    row += ',';
    if (full) {
        append_number(row, truncate_to_int32(face.h_shift));
        row += ',';
        append_number(row, truncate_to_int32(face.v_shift));
        row += ',';
        append_number(row, truncate_to_int32(face.rotate));
        row += ',';
        append_stretch(row, face.h_stretch);
        row += ',';
        append_stretch(row, face.v_stretch);
        row += ',';
    }
    if (hex) {
        append_hex(row, face.surface);
        row += ',';
        append_hex(row, face.content);
    } else {
        surface_flag_names(face.surface, row);
        row += ',';
        content_flag_names(face.content, row);
    }
    if (full) {
        row += ',';
        append_number(row, face.value);
    }
}

bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       bool full, bool hex)
{
    FaceFields face;
    if (!parse_face_line(line, face)) {
        return false;
    }
    append_face_row(face, row, classname, brush, full, hex);
    return true;
}

}  // namespace facetab
