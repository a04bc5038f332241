// The fields of one brush face line that end up in a CSV row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace facetab {

struct FaceFields {
    std::string_view texture;  // points into the parsed line
    float h_shift = 0;
    float v_shift = 0;
    float rotate = 0;
    float h_stretch = 0;
    float v_stretch = 0;
    std::int32_t content = 0;
    std::int32_t surface = 0;
    std::int32_t value = 0;
    // Set only by the whole-line reader, when the line holds neither ','
    // nor '"': the texture is then written verbatim and the line cannot
    // hold the classname key.
    bool quote_free = false;
};

// Match " ( %f %f %f ) ( %f %f %f ) ( %f %f %f ) %s %f %f %f %f %f %d %d %d"
// under scanf rules. Anything after the face value is ignored.
bool parse_face_line(std::string_view line, FaceFields& face) noexcept;

// The same, field by field: the definition the faster readers follow.
bool parse_face_line_by_fields(std::string_view line, FaceFields& face) noexcept;

// The same for a line in the layout editors write (each field a separate
// run of non-space characters, every number plain), read in one pass over
// the whole line. False means "not decided here", not "no face line":
// the caller then reads the line field by field. Lines longer than
// plain_line_limit are never decided here.
inline constexpr std::size_t plain_line_limit = 128;
bool parse_plain_face_line(std::string_view line, FaceFields& face) noexcept;

// Bytes read_window_line may read from the start of a line, whatever the
// line's length: a few more than it looks at, for 8-byte loads.
inline constexpr std::size_t plain_window = plain_line_limit + 16;

// What read_window_line learnt about the first line of a window.
struct WindowLine {
    // Offset of the first '\n', or plain_line_limit when none of the
    // first plain_line_limit bytes is one.
    unsigned length;
    // Offset of the first character that is not white space (`length`
    // when there is none).
    unsigned text_start;
    // That character is '(': the line is a face line or nothing.
    bool starts_face;
    // The face was read (only when asked for, and the line is shorter
    // than plain_line_limit); false means "not decided here".
    bool face_read;
};

// How much of a face read_window_line reads: nothing, the fields of the
// short layouts (texture, content and surface; the other numbers are
// only checked and left as they are in `face`), or all of them.
enum class WindowRead { length_only, short_fields, all_fields };

// Finds where the line at the start of `window` (plain_window readable
// bytes, the line and whatever follows it) ends and reads it as
// parse_plain_face_line does, in the same pass.
WindowLine read_window_line(const char* window, WindowRead read,
                            FaceFields& face) noexcept;

// The two builds read_window_line chooses between, for the tests: one for
// every processor, and one for processors with AVX2, which only exists
// where window_reader_avx2_available() says so.
WindowLine read_window_line_portable(const char* window, WindowRead read,
                                     FaceFields& face) noexcept;
WindowLine read_window_line_avx2(const char* window, WindowRead read,
                                 FaceFields& face) noexcept;
bool window_reader_avx2_available() noexcept;

// Truncate toward zero; infinities, NaN and values whose truncation leaves
// the int32 range give INT32_MIN.
std::int32_t truncate_to_int32(float value) noexcept;

// Append the row of `face` in the chosen layout, followed by `line_end`.
void append_face_row(const FaceFields& face, std::string& row,
                     std::string_view classname, std::int32_t brush,
                     bool full, bool hex, std::string_view line_end = {});

// The "classname,brush," every row of a brush starts with, in CSV form
// (never empty: it ends with a comma).
void make_row_prefix(std::string_view classname, std::int32_t brush,
                     std::string& prefix);

// Append the row of `face` as append_face_row does, with the classname and
// brush given by a prefix from make_row_prefix.
void append_face_row_after(std::string_view prefix, const FaceFields& face,
                           std::string& row, bool full, bool hex,
                           std::string_view line_end);

// Room the row of `face` after a prefix of `prefix_size` characters and
// followed by `line_end_size` more may need at most.
std::size_t face_row_bound(std::size_t prefix_size, const FaceFields& face,
                           std::size_t line_end_size) noexcept;

// The row of `face` after `prefix`, as append_face_row_after appends it,
// written at `out` (with face_row_bound characters of room). Returns the
// end of the row.
char* write_face_row(char* out, std::string_view prefix, const FaceFields& face,
                     bool full, bool hex, std::string_view line_end) noexcept;

// convert_face_line that also appends `line_end` after a row, in the same
// copy.
bool convert_face_line(std::string_view line, std::string& row,
                       std::string_view classname, std::int32_t brush,
                       bool full, bool hex, std::string_view line_end);

}  // namespace facetab
