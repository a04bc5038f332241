#include "face_line.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "convert.hpp"
#include "fast_numbers.hpp"
#include "row_writer.hpp"
#include "scan_rules.hpp"

namespace facetab {

namespace {

// "( %f %f %f )" with white space allowed (and optional) around each part.
// The coordinates are checked but never converted: nothing writes them.
bool scan_point(Cursor& cur) noexcept
{
    skip_space(cur);
    if (cur.at_end() || *cur.pos != '(') {
        return false;
    }
    ++cur.pos;
    if (!skip_float(cur) || !skip_float(cur) || !skip_float(cur)) {
        return false;
    }
    skip_space(cur);
    if (cur.at_end() || *cur.pos != ')') {
        return false;
    }
    ++cur.pos;
    return true;
}

// "00" to "99", for printing two digits at a time.
struct DigitPairs {
    char text[200] = {};
    constexpr DigitPairs() noexcept
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs digit_pairs;

// 0 to 999 as text: the digits in the low bytes, their count in the top
// byte.
struct SmallNumbers {
    std::uint32_t entries[1000] = {};
    constexpr SmallNumbers() noexcept
    {
        for (std::uint32_t n = 0; n < 1000; ++n) {
            const std::uint32_t count = n >= 100 ? 3 : n >= 10 ? 2 : 1;
            std::uint32_t entry = count << 24;
            std::uint32_t rest = n;
            for (std::uint32_t i = count; i-- > 0;) {
                entry |= ('0' + rest % 10) << (8 * i);
                rest /= 10;
            }
            entries[n] = entry;
        }
    }
};
constexpr SmallNumbers small_numbers;

// Brush numbers, shifts and values are mostly small, of either sign and
// any number of digits: they are written without a branch on either, the
// sign by always storing a '-' and stepping over it only when negative,
// the digits by one 4-byte store from the table. Needs 11 characters of
// room.
char* write_int(char* out, std::int32_t number) noexcept
{
    *out = '-';
    out += number < 0 ? 1 : 0;
    const auto bits = static_cast<std::uint32_t>(number);
    const std::uint32_t magnitude = number < 0 ? 0u - bits : bits;
    if (magnitude < 1000) {
        const std::uint32_t entry = small_numbers.entries[magnitude];
        std::memcpy(out, &entry, sizeof entry);
        return out + (entry >> 24);
    }
    return std::to_chars(out, out + 10, magnitude).ptr;
}


// Room a row needs at most besides its two text fields.
constexpr std::size_t fixed_row_bound =
    11 + 3 * 11 + 2 * stretch_bound + 2 * flag_names_bound + 11 + 16;

// "classname,brush,": the part every row of a brush shares.
char* write_row_prefix(char* out, std::string_view classname,
                       std::int32_t brush) noexcept
{
    out = write_csv_field(out, classname);
    *out++ = ',';
    out = write_int(out, brush);
    *out++ = ',';
    return out;
}

// The row from the texture on.
char* write_face_fields(char* out, const FaceFields& face, bool full,
                        bool hex, std::string_view line_end) noexcept
{
    out = face.quote_free ? write_text(out, face.texture)
                          : write_csv_field(out, face.texture);
    *out++ = ',';
    if (full) {
        out = write_int(out, truncate_to_int32(face.h_shift));
        *out++ = ',';
        out = write_int(out, truncate_to_int32(face.v_shift));
        *out++ = ',';
        out = write_int(out, truncate_to_int32(face.rotate));
        *out++ = ',';
        out = write_stretch(out, face.h_stretch);
        *out++ = ',';
        out = write_stretch(out, face.v_stretch);
        *out++ = ',';
    }
    if (hex) {
        out = write_hex(out, face.surface);
        *out++ = ',';
        out = write_hex(out, face.content);
    } else {
        out = write_surface_flag_names(face.surface, out);
        *out++ = ',';
        out = write_content_flag_names(face.content, out);
    }
    if (full) {
        *out++ = ',';
        out = write_int(out, face.value);
    }
    return write_text(out, line_end);
}

// Appends `prefix` (already in CSV form, when not empty) or else the
// classname and brush, then the rest of the row.
void append_row(const FaceFields& face, std::string& row,
                std::string_view prefix, std::string_view classname,
                std::int32_t brush, bool full, bool hex,
                std::string_view line_end)
{
    const std::size_t head_bound =
        prefix.empty() ? csv_field_bound(classname) + 12 : prefix.size();
    const std::size_t bound = head_bound + csv_field_bound(face.texture) +
                              fixed_row_bound + line_end.size();
    const auto write = [&](char* out) {
        out = prefix.empty() ? write_row_prefix(out, classname, brush)
                             : write_text(out, prefix);
        return write_face_fields(out, face, full, hex, line_end);
    };
    // Ordinary rows are built on the stack and appended in one copy; rows
    // with very long names are built in place at the end of `row`.
    constexpr std::size_t stack_size = 2048;
    if (bound <= stack_size) {
        char text[stack_size];
        const char* const end = write(text);
        row.append(text, static_cast<std::size_t>(end - text));
        return;
    }
    const std::size_t old_size = row.size();
    row.resize(old_size + bound);
    char* const end = write(&row[old_size]);
    row.resize(static_cast<std::size_t>(end - row.data()));
}

}  // namespace

// "%.6f" of the float widened to double, as to_chars prints it; NaN
// prints unsigned. The float times 10^6 is exact in a double (24 + 14
// significant bits), so rounding that product to an integer in the
// default round-to-nearest-even mode is exactly the rounding to six
// decimals; values too large for that take the general printer.
char* write_stretch(char* out, float stretch) noexcept
{
    if (std::isnan(stretch)) {
        return write_text(out, "nan");
    }
    const double scaled = static_cast<double>(stretch) * 1e6;
    constexpr double exact_limit = 9007199254740992.0;  // 2^53
    if (!(std::fabs(scaled) < exact_limit)) {
        return std::to_chars(out, out + stretch_bound,
                             static_cast<double>(stretch),
                             std::chars_format::fixed, 6)
            .ptr;
    }
    if (std::signbit(stretch)) {
        *out++ = '-';
    }
    // Rounded to an integer, ties to even, by adding and taking away 2^52
    // (the default rounding mode at work, as nearbyint would use it, but
    // without a call); from 2^52 on every double is an integer already.
    constexpr double integer_limit = 4503599627370496.0;  // 2^52
    double magnitude = std::fabs(scaled);
    if (magnitude < integer_limit) {
        magnitude = (magnitude + integer_limit) - integer_limit;
    }
    const auto millionths = static_cast<std::uint64_t>(magnitude);
    const std::uint64_t whole = millionths / 1000000;
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else {
        out = std::to_chars(out, out + 20, whole).ptr;
    }
    *out++ = '.';
    // Six decimals as three independent pairs of digits.
    const auto fraction = static_cast<std::uint32_t>(millionths % 1000000);
    std::memcpy(out, digit_pairs.text + 2 * (fraction / 10000), 2);
    std::memcpy(out + 2, digit_pairs.text + 2 * (fraction / 100 % 100), 2);
    std::memcpy(out + 4, digit_pairs.text + 2 * (fraction % 100), 2);
    return out + 6;
}

// The eight hex digits are made side by side in one word, each nibble
// moved to a byte of its own and turned into its character, and the
// leading zeros are shifted away: no loop over the digits and no call.
char* write_hex(char* out, std::int32_t flags) noexcept
{
    const auto bits = static_cast<std::uint32_t>(flags);
    std::uint64_t n = bits;
    n = ((n & 0xffff0000u) << 16) | (n & 0xffffu);
    n = ((n & 0x0000ff000000ff00ULL) << 8) | (n & 0x000000ff000000ffULL);
    n = ((n & 0x00f000f000f000f0ULL) << 4) | (n & 0x000f000f000f000fULL);
    // Byte i holds nibble i; 'a' - '0' - 10 more for the nibbles from 10 up.
    const std::uint64_t letters = ((n + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
    std::uint64_t text = n + 0x3030303030303030ULL + letters * ('a' - '0' - 10);
    // The most significant digit first, then without its leading zeros.
    text = word::byte_swapped(text);
    const unsigned digits = bits == 0 ? 1 : (35 - word::leading_zeros(bits)) / 4;
    text >>= 8 * (8 - digits);
    *out++ = '0';
    *out++ = 'x';
    std::memcpy(out, &text, sizeof text);
    return out + digits;
}

bool parse_face_line(std::string_view line, FaceFields& face) noexcept
{
    return parse_plain_face_line(line, face) || parse_face_line_by_fields(line, face);
}

bool parse_face_line_by_fields(std::string_view line, FaceFields& face) noexcept
{
    Cursor cur(line);
    FaceFields parsed;
    const bool matched =
        scan_point(cur) && scan_point(cur) && scan_point(cur) &&
        scan_token_fast(cur, parsed.texture) &&
        scan_float_fast(cur, parsed.h_shift) &&
        scan_float_fast(cur, parsed.v_shift) &&
        scan_float_fast(cur, parsed.rotate) &&
        scan_float_fast(cur, parsed.h_stretch) &&
        scan_float_fast(cur, parsed.v_stretch) &&
        scan_int_fast(cur, parsed.content) &&
        scan_int_fast(cur, parsed.surface) &&
        scan_int_fast(cur, parsed.value);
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
                     bool full, bool hex, std::string_view line_end)
{
    append_row(face, row, {}, classname, brush, full, hex, line_end);
}

void make_row_prefix(std::string_view classname, std::int32_t brush,
                     std::string& prefix)
{
    prefix.resize(csv_field_bound(classname) + 12);
    char* const end = write_row_prefix(&prefix[0], classname, brush);
    prefix.resize(static_cast<std::size_t>(end - prefix.data()));
}

std::size_t face_row_bound(std::size_t prefix_size, const FaceFields& face,
                           std::size_t line_end_size) noexcept
{
    return prefix_size + csv_field_bound(face.texture) + fixed_row_bound + line_end_size;
}

char* write_face_row(char* out, std::string_view prefix, const FaceFields& face,
                     bool full, bool hex, std::string_view line_end) noexcept
{
    return write_face_fields(write_text(out, prefix), face, full, hex, line_end);
}

void append_face_row_after(std::string_view prefix, const FaceFields& face,
                           std::string& row, bool full, bool hex,
                           std::string_view line_end)
{
    append_row(face, row, prefix, {}, 0, full, hex, line_end);
}

bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       bool full, bool hex, std::string_view line_end)
{
    FaceFields face;
    if (!parse_face_line(line, face)) {
        return false;
    }
    append_face_row(face, row, classname, brush, full, hex, line_end);
    return true;
}

bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       bool full, bool hex)
{
    return convert_face_line(line, row, classname, brush, full, hex, {});
}

}  // namespace facetab
