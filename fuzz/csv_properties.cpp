/*
 * Judges CSV text and ends the process at the first broken property: parse_csv returns false with
 * a reason, and check_csv hands that to fail, which does not return. check_csv compares the header
 * and tests each cell by its column's name; the records it returns, header first, are what
 * check_layouts_agree compares across four layouts. That order matters, since the comparison
 * indexes cells without checking a row's length. text_before_nuls stands apart: it rewrites a map
 * instead of judging CSV.
 */
#include "csv_properties.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "facetab/convert.hpp"

namespace facetab::fuzz {

namespace {

// The layout's own columns; check_csv adds those for line and entity.
constexpr std::size_t column_count(bool full) { return full ? 11 : 5; }

// Gives one part more than there are separators: "a,,b" gives three, the middle one empty, and an
// empty text gives one empty part. On the last part `at` is npos, and substr cuts the oversized
// count to what is left.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal int32 as printf's %d writes it: no '+', no leading zeros.
bool is_int32_text(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') {
        digits.remove_prefix(1);
    }
    // text.front() is read only after `digits` proved not empty. The limit of ten digits also
    // keeps strtoll below from overflowing; a ten-digit value such as 2147483648 is left for the
    // range test at the end.
    if (digits.empty() || digits.size() > 10 ||
        (digits.size() > 1 && digits.front() == '0') ||
        (text.front() == '-' && digits == "0")) {
        return false;
    }
    for (const char c : digits) {
        if (!is_digit(c)) {
            return false;
        }
    }
    const long long value = std::strtoll(std::string(text).c_str(), nullptr, 10);
    return value >= INT32_MIN && value <= INT32_MAX;
}

// "%.6f" of a float: digits, a point and six digits; inf, -inf or nan.
bool is_stretch_text(std::string_view text)
{
    if (text == "inf" || text == "-inf" || text == "nan") {
        return true;
    }
    std::string_view number = text;
    if (!number.empty() && number.front() == '-') {
        number.remove_prefix(1);
    }
    const std::size_t point = number.find('.');
    // Seven characters from the point on are the point and six digits. The largest float, about
    // 3.4e38, has 39 digits before the point. A zero may lead only when it stands alone there, as
    // in 0.500000.
    if (point == 0 || point == std::string_view::npos || number.size() - point != 7 ||
        point > 39 || (point > 1 && number.front() == '0')) {
        return false;
    }
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (i != point && !is_digit(number[i])) {
            return false;
        }
    }
    return true;
}

// 0x and lower-case hex digits of a 32-bit word, without leading zeros.
bool is_hex_flag_text(std::string_view text)
{
    // One to eight digits follow 0x, and a zero may lead only in 0x0.
    if (text.size() < 3 || text.size() > 10 || text.substr(0, 2) != "0x" ||
        (text.size() > 3 && text[2] == '0')) {
        return false;
    }
    for (const char c : text.substr(2)) {
        if (!is_digit(c) && !(c >= 'a' && c <= 'f')) {
            return false;
        }
    }
    return true;
}

// `text` must have passed is_hex_flag_text: substr throws on fewer than two characters, and eight
// digits at most fit the 32 bits.
std::uint32_t hex_flag_value(std::string_view text)
{
    return static_cast<std::uint32_t>(
        std::strtoul(std::string(text.substr(2)).c_str(), nullptr, 16));
}

// "0", or names from the table in ascending bit order, joined by '&'.
bool is_flag_names_text(std::string_view text, bool surface)
{
    if (text == "0") {
        return true;
    }
    // -1 has all 32 bits set, so asking for its names gives the whole table in bit order.
    std::string all;
    (surface ? surface_flag_names : content_flag_names)(-1, all);
    const std::vector<std::string> table = split(all, '&');
    // The search only moves forward, so a repeated or misplaced name runs off the end. With a
    // table A, B, C, "A&C" matches at 0 and 2, while in "C&A" the C leaves next_bit at 3 and A is
    // not found.
    std::size_t next_bit = 0;
    for (const auto& name : split(text, '&')) {
        while (next_bit < table.size() && table[next_bit] != name) {
            ++next_bit;
        }
        if (next_bit == table.size()) {
            return false;
        }
        ++next_bit;
    }
    return true;
}

// The cells a row may leave empty, each group all together: the flags of
// a face whose texture is not known, and the texture numbers of a brush
// primitive.
bool is_flag_column(std::string_view column)
{
    return column == "surf" || column == "content" || column == "surf_hex" ||
           column == "content_hex" || column == "value";
}
bool is_texture_number_column(std::string_view column)
{
    return column == "h_shift" || column == "v_shift" || column == "rotate" ||
           column == "h_stretch" || column == "v_stretch";
}

// A row's empty cells: none, or whole groups.
void check_empty_cells(const Record& header, const Record& record)
{
    for (const auto in_group : {is_flag_column, is_texture_number_column}) {
        std::size_t empty = 0;
        std::size_t cells = 0;
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (in_group(header[i])) {
                ++cells;
                empty += record[i].empty() ? 1u : 0u;
            }
        }
        // A layout without a group's columns counts zero cells and zero empty ones, and passes.
        if (empty != 0 && empty != cells) {
            fail("a row leaves part of a group of cells empty", record[2]);
        }
    }
}

// Tests one cell against the form its column's name calls for. A name with no branch here is
// itself a failure, so a new column needs one. Empty flag and texture number cells pass, because
// check_empty_cells judges them over the whole row.
void check_field(std::string_view column, std::string_view field)
{
    bool good = true;
    if (field.empty() && (is_flag_column(column) || is_texture_number_column(column))) {
        // checked as a group
    } else if (column == "classname") {
        good = !field.empty() && field.find('\n') == std::string_view::npos;
    } else if (column == "texture") {
        good = !field.empty();
        for (const char c : field) {
            good = good && !is_space(c);
        }
    } else if (column == "line" || column == "entity") {
        // Decimal, without a sign or leading zeros.
        good = !field.empty() && (field == "0" || field.front() != '0');
        for (const char c : field) {
            good = good && c >= '0' && c <= '9';
        }
    } else if (column == "brush" || column == "h_shift" || column == "v_shift" ||
               column == "rotate" || column == "value") {
        good = is_int32_text(field);
    } else if (column == "h_stretch" || column == "v_stretch") {
        good = is_stretch_text(field);
    } else if (column == "surf_hex" || column == "content_hex") {
        good = is_hex_flag_text(field);
    } else if (column == "surf" || column == "content") {
        good = is_flag_names_text(field, column == "surf");
    } else {
        fail("unknown column", column);
    }
    if (!good) {
        fail(std::string("bad field in column ") + std::string(column), field);
    }
}

std::size_t column_index(const Record& header, std::string_view name)
{
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == name) {
            return i;
        }
    }
    fail("column missing", name);
}

void expect_same(const std::string& a, const std::string& b, std::string_view what)
{
    if (a != b) {
        fail(what, a + " | " + b);
    }
}

}  // namespace

void fail(std::string_view what, std::string_view detail)
{
    std::fprintf(stderr,
                 "property broken: %.*s\n  in: ", static_cast<int>(what.size()),
                 what.data());
    for (const char c : detail.substr(0, 2000)) {
        // Where char is signed, a byte such as 0x80 would be negative without the cast and print
        // as \xffffff80.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            std::fputc(byte, stderr);
        } else {
            std::fprintf(stderr, "\\x%02x", byte);
        }
    }
    std::fputc('\n', stderr);
    std::abort();
}

// Appends to `records` without clearing it; after a failure it holds the records finished before
// the bad one. An empty line is a record with one empty field.
bool parse_csv(std::string_view csv, std::string_view newline,
               std::vector<Record>& records, std::string& why)
{
    std::size_t pos = 0;
    const auto at_newline = [&] { return csv.substr(pos, newline.size()) == newline; };
    while (pos < csv.size()) {
        Record record;
        for (;;) {
            std::string field;
            if (csv[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= csv.size()) {
                        why = "unterminated quoted field";
                        return false;
                    }
                    if (csv[pos] == '"') {
                        // Two quotes in a row stand for one, so "a""b" reads as a"b. Commas and
                        // line ends inside the quotes are kept as text.
                        if (pos + 1 < csv.size() && csv[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    field += csv[pos++];
                }
                if (pos < csv.size() && csv[pos] != ',' && !at_newline()) {
                    why = "text after a closing quote";
                    return false;
                }
            } else {
                // The newline is tested before single characters, so with CR LF as `newline` the
                // pair ends the field, while a lone CR or LF is an error.
                while (pos < csv.size() && csv[pos] != ',' && !at_newline()) {
                    const char c = csv[pos];
                    if (c == '\r' || c == '\n' || c == '"') {
                        why = "unquoted CR, LF or double quote in a field";
                        return false;
                    }
                    field += c;
                    ++pos;
                }
            }
            record.push_back(std::move(field));
            if (pos >= csv.size()) {
                why = "last record has no newline";
                return false;
            }
            if (csv[pos] == ',') {
                ++pos;
                continue;
            }
            // Both branches above stop only at a comma, a newline or the end of the text, so what
            // is left here is the newline.
            pos += newline.size();
            break;
        }
        records.push_back(std::move(record));
    }
    return true;
}

std::vector<Record> check_csv(std::string_view csv, const ConvertOptions& options)
{
    std::vector<Record> records;
    std::string why;
    if (!parse_csv(csv, native_newline, records, why)) {
        fail(why, csv);
    }
    if (records.empty()) {
        fail("no header line", csv);
    }
    std::string header_text;
    append_header(header_text, options, "");
    const Record header = split(header_text, ',');
    const std::size_t lead_columns =
        (options.line ? 1u : 0u) + (options.entity ? 1u : 0u);
    // The expected header comes from append_header itself, so the count of 5 or 11 columns is
    // tested apart from it.
    if (records.front() != header ||
        header.size() != lead_columns + column_count(options.full)) {
        fail("wrong header line", csv);
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        const Record& record = records[r];
        // The checks below index the record by the header's columns, so the count has to match
        // first.
        if (record.size() != header.size()) {
            fail("row with a wrong number of fields", csv);
        }
        for (std::size_t i = 0; i < header.size(); ++i) {
            check_field(header[i], record[i]);
        }
        check_empty_cells(header, record);
    }
    return records;
}

void check_layouts_agree(const std::vector<Record> (&layouts)[4])
{
    // Cells are read by fixed index below, so the layouts must come in this order and without the
    // line and entity columns.
    const auto& short_names = layouts[0];
    const auto& full_names = layouts[1];
    const auto& short_hex = layouts[2];
    const auto& full_hex = layouts[3];
    for (const auto* other : {&short_hex, &full_names, &full_hex}) {
        if (other->size() != short_names.size()) {
            fail("layouts give different row counts",
                 std::to_string(short_names.size()) + " and " +
                     std::to_string(other->size()));
        }
    }
    for (std::size_t r = 1; r < short_names.size(); ++r) {
        for (std::size_t i = 0; i < 3; ++i) {  // classname, brush, texture
            expect_same(short_names[r][i], short_hex[r][i], "shared column differs");
            expect_same(short_names[r][i], full_names[r][i], "shared column differs");
            expect_same(short_names[r][i], full_hex[r][i], "shared column differs");
        }
        // In a full layout 3 to 7 are the texture numbers and 10 is the value; 8 and 9 hold the
        // flags, which differ in form and are compared below.
        for (const std::size_t i : {3u, 4u, 5u, 6u, 7u, 10u}) {  // numbers
            expect_same(full_names[r][i], full_hex[r][i], "full column differs");
        }
        for (const auto& [names, hex] : {std::pair{&short_names, &short_hex},
                                         std::pair{&full_names, &full_hex}}) {
            const Record& header = names->front();
            const Record& hex_header = hex->front();
            for (const bool surface : {true, false}) {
                const std::string word = (*hex)[r][column_index(
                    hex_header, surface ? "surf_hex" : "content_hex")];
                std::string expected;
                // An empty word leaves `expected` empty, so the names cell has to be empty too.
                if (!word.empty()) {
                    (surface ? surface_flag_names : content_flag_names)(
                        static_cast<std::int32_t>(hex_flag_value(word)), expected);
                }
                expect_same(
                    (*names)[r][column_index(header, surface ? "surf" : "content")],
                    expected, "flag names are not the hex word's names");
            }
        }
    }
}

std::string text_before_nuls(std::string_view map)
{
    std::string text;
    while (!map.empty()) {
        const std::size_t newline = map.find('\n');
        const bool ended = newline != std::string_view::npos;
        std::string_view line = map.substr(0, newline);
        // A CR counts as part of the line end only before an LF; on a last line without one it
        // stays in the text.
        if (ended && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The cut comes after the line end is off, so a CR before the NUL is kept: a line of a,
        // CR, NUL, b, LF becomes a, CR and then CR LF. Without a NUL, find gives npos and the
        // whole line is taken.
        text.append(line.substr(0, line.find('\0')));
        if (ended) {
            text += "\r\n";
        }
        map.remove_prefix(ended ? newline + 1 : map.size());
    }
    return text;
}


}  // namespace facetab::fuzz
