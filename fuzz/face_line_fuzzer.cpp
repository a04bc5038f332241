// Fuzzes convert_face_line: any bytes as a face line, with a classname and
// brush number taken from the input too, in all four layouts. Besides
// surviving, every row must be one valid CSV record that fits its layout,
// the layouts must agree with each other, a rejected line must leave the
// buffer alone, a brush primitive's face must read as that form alone, and the
// number readers must match strtof and strtol.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "facetab/convert.hpp"
#include "convert_text.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "csv_properties.hpp"
#include "facetab/parse/face_line.hpp"
#include "facetab/parse/scan_rules.hpp"
#include "facetab/parse/whole_line_reader.hpp"

namespace {

using facetab::fuzz::fail;
using facetab::fuzz::Record;

constexpr std::string_view prefix = "kept,";

// %f and %d against the C library, from the first character of `line`.
void check_number_readers(std::string_view line)
{
    const std::string text(line);  // NUL-terminated for the C functions

    facetab::Cursor cur(line);
    float ours = 0;
    const bool read_float = facetab::scan_float(cur, ours);
    char* end = nullptr;
    const float theirs = std::strtof(text.c_str(), &end);
    const auto their_length = static_cast<std::size_t>(end - text.c_str());
    if (read_float != (their_length > 0)) {
        fail("scan_float and strtof disagree on whether a number is there", line);
    }
    if (read_float) {
        if (static_cast<std::size_t>(cur.pos - line.data()) != their_length) {
            fail("scan_float and strtof read different lengths", line);
        }
        const bool same = std::isnan(ours)
                              ? std::isnan(theirs)
                              : std::memcmp(&ours, &theirs, sizeof ours) == 0;
        if (!same) {
            fail("scan_float and strtof read different values", line);
        }
    }

    facetab::Cursor int_cur(line);
    std::int32_t ours_int = 0;
    const bool read_int = facetab::scan_int(int_cur, ours_int);
    errno = 0;
    const long long their_int = std::strtoll(text.c_str(), &end, 10);
    const auto their_int_length = static_cast<std::size_t>(end - text.c_str());
    if (read_int != (their_int_length > 0)) {
        fail("scan_int and strtoll disagree on whether a number is there", line);
    }
    if (read_int) {
        const long long clamped =
            their_int < INT32_MIN ? INT32_MIN
                                  : (their_int > INT32_MAX ? INT32_MAX : their_int);
        if (static_cast<std::size_t>(int_cur.pos - line.data()) != their_int_length ||
            ours_int != clamped) {
            fail("scan_int and strtoll differ", line);
        }
    }
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The faster readers against the field-by-field one: whatever they accept
// must be a face line in the same form, read to the same fields.
void check_fast_readers(std::string_view line)
{
    facetab::FaceFields exact;
    const facetab::FaceForm form = facetab::parse_face_line_any_form(line, exact);
    const bool is_face = form != facetab::FaceForm::none;
    const auto same_as_exact = [&](const facetab::FaceFields& face,
                                   std::size_t texture_at, bool all_fields) {
        const bool same =
            texture_at ==
                static_cast<std::size_t>(exact.texture.data() - line.data()) &&
            face.texture.size() == exact.texture.size() &&
            face.content == exact.content && face.surface == exact.surface &&
            (!all_fields || (same_bits(face.h_shift, exact.h_shift) &&
                             same_bits(face.v_shift, exact.v_shift) &&
                             same_bits(face.rotate, exact.rotate) &&
                             same_bits(face.h_stretch, exact.h_stretch) &&
                             same_bits(face.v_stretch, exact.v_stretch) &&
                             face.value == exact.value));
        if (!same) {
            fail("a fast face reader and the field-by-field reader differ", line);
        }
    };
    facetab::FaceFields plain;
    const facetab::FaceForm plain_form = facetab::parse_whole_line(line, plain);
    if (plain_form != facetab::FaceForm::none) {
        if (plain_form != form) {
            fail("the whole-line reader took the line for another form", line);
        }
        same_as_exact(plain,
                      static_cast<std::size_t>(plain.texture.data() - line.data()),
                      true);
    }
    // Every kernel the processor runs reads the copy as the chosen one.
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t build_count = facetab::whole_line_builds(builds);
    for (std::size_t b = 0; b < build_count; ++b) {
        facetab::FaceFields copy;
        if (builds[b].parse(line, copy) != plain_form) {
            fail("the kernels of the whole-line reader decided the copy otherwise",
                 line);
        }
        if (plain_form != facetab::FaceForm::none) {
            same_as_exact(copy,
                          static_cast<std::size_t>(copy.texture.data() - line.data()),
                          true);
        }
    }
    // In place: the line inside a block, followed by its line feed and
    // bytes that are not spaces.
    if (line.find('\n') != std::string_view::npos) {
        return;
    }
    std::string block(line);
    block += '\n';
    block.resize(line.size() + facetab::whole_line_window, '"');
    // Every build decides the same lines as the first, for each read.
    bool first_build_read[2] = {};
    for (std::size_t b = 0; b < build_count; ++b) {
        for (const auto read : {facetab::WholeLineRead::short_fields,
                                facetab::WholeLineRead::all_fields}) {
            facetab::FaceFields face;
            const facetab::WholeLine found = builds[b].read(block.data(), read, face);
            bool& first_read =
                first_build_read[read == facetab::WholeLineRead::all_fields ? 1 : 0];
            if (b == 0) {
                first_read = found.face_read;
            } else if (found.face_read != first_read) {
                fail("the kernels of the whole-line reader decided the line otherwise",
                     line);
            }
            const std::size_t expected_length = line.size() < facetab::whole_line_limit
                                                    ? line.size()
                                                    : facetab::whole_line_limit;
            if (found.length != expected_length) {
                fail("the line in place has the wrong length", line);
            }
            if (found.face_read) {
                if (!is_face || found.form != form) {
                    fail("the in-place reader took the line for another form", line);
                }
                same_as_exact(
                    face, static_cast<std::size_t>(face.texture.data() - block.data()),
                    read == facetab::WholeLineRead::all_fields);
            }
        }
    }
}

// The row of `face` is a well-formed CSV row in every layout.
void check_row_in_every_layout(const facetab::FaceFields& face,
                               std::string_view classname, std::int32_t brush)
{
    for (const auto& layout : facetab::every_layout) {
        facetab::ConvertOptions options = layout.options;
        options.all = true;
        std::string csv(facetab::header_line(options));
        csv += facetab::native_newline;
        facetab::append_face_row(csv, classname, brush, face, options,
                                 facetab::native_newline);
        facetab::fuzz::check_csv(csv, options);
    }
}

// The other forms `all` reads: the standard form is theirs too and the
// standard readers take nothing else, and every face in any form makes a
// row that fits its layout, its texture taken from the line.
void check_other_forms(std::string_view line, std::string_view classname,
                       std::int32_t brush)
{
    facetab::FaceFields face;
    const facetab::FaceForm form = facetab::parse_face_line_any_form(line, face);
    facetab::FaceFields standard;
    if ((form == facetab::FaceForm::standard) !=
        facetab::parse_face_line(line, standard)) {
        fail("the standard readers and the reader of every form disagree", line);
    }
    facetab::FaceFields checked;
    if (facetab::parse_face_line_any_form(line, checked, false) != form ||
        (form != facetab::FaceForm::none &&
         (checked.texture.data() != face.texture.data() ||
          checked.texture.size() != face.texture.size() ||
          checked.content != face.content || checked.surface != face.surface ||
          checked.value != face.value))) {
        fail("checking the texture numbers reads another face than converting them",
             line);
    }
    if (form == facetab::FaceForm::none) {
        return;
    }
    if (face.texture.data() < line.data() ||
        face.texture.data() + face.texture.size() > line.data() + line.size()) {
        fail("the texture is not taken from the line", line);
    }
    check_row_in_every_layout(face, classname, brush);
}

// A brush primitive's face line: read only as that form, it leaves the
// texture numbers empty and, without the integers, says so, and its row
// fits every layout.
void check_brush_primitive(std::string_view line, std::string_view classname,
                           std::int32_t brush)
{
    facetab::FaceFields face;
    if (!facetab::parse_brush_primitive_line(line, face)) {
        return;
    }
    facetab::FaceFields other;
    if (facetab::parse_face_line_any_form(line, other) != facetab::FaceForm::none) {
        fail("a line reads as a brush primitive's and as a face of another form",
             line);
    }
    if (face.empty_cells != facetab::empty_texture_numbers ||
        face.texture.data() < line.data() ||
        face.texture.data() + face.texture.size() > line.data() + line.size() ||
        (face.integers_left_out &&
         (face.content != 0 || face.surface != 0 || face.value != 0))) {
        fail("a brush primitive's face reads wrong", line);
    }
    check_row_in_every_layout(face, classname, brush);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);

    // Bytes 0-3: the brush number. Then an optional classname ended by a
    // NUL byte; the rest is the line.
    std::int32_t brush = -1;
    if (input.size() >= 4) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, input.data(), 4);
        brush = static_cast<std::int32_t>(bits);
        input.remove_prefix(4);
    }
    std::string_view classname = "worldspawn";
    const std::size_t nul = input.find('\0');
    if (nul != std::string_view::npos && nul > 0 &&
        input.substr(0, nul).find('\n') == std::string_view::npos) {
        classname = input.substr(0, nul);
        input.remove_prefix(nul + 1);
    }
    const std::string_view line = input;

    check_number_readers(line);
    check_fast_readers(line);
    check_other_forms(line, classname, brush);
    check_brush_primitive(line, classname, brush);

    std::vector<Record> layouts[4];
    bool any_row = false;
    for (std::size_t layout = 0; layout < facetab::every_layout.size(); ++layout) {
        const facetab::ConvertOptions& options = facetab::every_layout[layout].options;
        std::string row(prefix);
        const bool made =
            facetab::convert_face_line(line, row, classname, brush, options);
        std::string again(prefix);
        const bool made_again =
            facetab::convert_face_line(line, again, classname, brush, options);
        if (made != made_again || row != again) {
            fail("the same face line gave two different results", line);
        }
        if (layout != 0 && made != any_row) {
            fail("one layout accepts the line and another rejects it", line);
        }
        any_row = made;
        if (!made) {
            if (row != prefix) {
                fail("a rejected line changed the row buffer", row);
            }
            continue;
        }
        if (row.compare(0, prefix.size(), prefix) != 0) {
            fail("the row did not keep what the buffer held", row);
        }
        std::string csv(facetab::header_line(options));
        csv += facetab::native_newline;
        csv.append(row, prefix.size());
        csv += facetab::native_newline;
        layouts[layout] = facetab::fuzz::check_csv(csv, options);
        const Record& fields = layouts[layout].at(1);
        if (fields[0] != classname) {
            fail("the classname field is not the classname", fields[0]);
        }
        if (fields[1] != std::to_string(brush)) {
            fail("the brush field is not the brush number", fields[1]);
        }
        if (line.find(fields[2]) == std::string_view::npos) {
            fail("the texture is not taken from the line", fields[2]);
        }
    }
    if (any_row) {
        facetab::fuzz::check_layouts_agree(layouts);
    }
    return 0;
}
