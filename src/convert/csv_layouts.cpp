/*
 * Picks the header row for the chosen layout and writes text fields as CSV. Both field writers
 * share one quoting rule: a compile-time table marks the characters that force quotes, one pass
 * looks for them, and a second pass doubles inner quotes only where quoting is needed.
 */
#include "csv_layouts.hpp"

#include "convert.hpp"
#include "row_writer.hpp"

namespace facetab {

std::string_view header_line(bool full, bool hex) noexcept
{
    if (full) {
        return hex ? "classname,brush,texture,h_shift,v_shift,rotate,"
                     "h_stretch,v_stretch,surf_hex,content_hex,value"
                   : "classname,brush,texture,h_shift,v_shift,rotate,"
                     "h_stretch,v_stretch,surf,content,value";
    }
    return hex ? "classname,brush,texture,surf_hex,content_hex"
               : "classname,brush,texture,surf,content";
}

namespace {

// Characters that make a field quoted, as a table: the test runs over
// every classname and texture of every row.
struct QuotingTable {
    bool needs[256] = {};
    constexpr QuotingTable() noexcept
    {
        needs[static_cast<unsigned char>(',')] = true;
        needs[static_cast<unsigned char>('"')] = true;
        needs[static_cast<unsigned char>('\r')] = true;
        needs[static_cast<unsigned char>('\n')] = true;
    }
};
constexpr QuotingTable quoting;

}  // namespace

// The caller provides the room: in the worst case, a field made only of double quotes, n
// characters become 2n + 2. For example, a"b (3 characters) is written as "a""b" (6). Returns the
// position just past the field.
char* write_csv_field(char* out, std::string_view field) noexcept
{
    bool quote = false;
    for (const char c : field) {
        quote |= quoting.needs[static_cast<unsigned char>(c)];
    }
    if (!quote) {
        return write_text(out, field);
    }
    *out++ = '"';
    for (const char c : field) {
        if (c == '"') {
            *out++ = '"';
        }
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

void append_csv_field(std::string& out, std::string_view field)
{
    const std::size_t old_size = out.size();
    // Grows to the upper bound first, since the writer works through a bare pointer, then cuts
    // back to what was written.
    out.resize(old_size + csv_field_bound(field));
    char* const end = write_csv_field(&out[old_size], field);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace facetab
