#include "map_scanner.hpp"

#include <array>
#include <cstring>

#include "csv_layouts.hpp"
#include "face_line.hpp"
#include "scan_rules.hpp"
#include "whole_line_reader.hpp"

namespace facetab {

namespace {

constexpr char to_lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_ignoring_case(std::string_view text,
                               std::string_view prefix) noexcept
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (to_lower(text[i]) != to_lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// The three brush markers: the prefix that makes a line one (compared
// ignoring case), and where the marker's own word sits. The number after
// the word counts only when the word matches with its exact case (either
// of two spellings); white space may come before the number.
struct MarkerForm {
    std::string_view prefix;
    std::size_t word_at;
    std::array<std::string_view, 2> words;
};

constexpr std::array<MarkerForm, 3> marker_forms = {{
    {"// brush", 3, {"brush", "Brush"}},
    {"{ //brush", 2, {"//brush", "//brush"}},
    {"; Brush", 2, {"Brush", "Brush"}},
}};

// The marker `text` starts with, or null.
const MarkerForm* marker_form(std::string_view text) noexcept
{
    for (const MarkerForm& form : marker_forms) {
        if (starts_with_ignoring_case(text, form.prefix)) {
            return &form;
        }
    }
    return nullptr;
}

// Opens the brush; its number is taken only when the marker's own word
// matches with its exact case, otherwise the previous number stays.
void read_brush_marker(std::string_view text, const MarkerForm& form,
                       BrushContext& context) noexcept
{
    context.in_brush = true;
    std::int32_t number = 0;
    bool found = false;
    for (const std::string_view word : form.words) {
        if (text.substr(form.word_at, word.size()) == word) {
            Cursor cur(text.substr(form.word_at + word.size()));
            found = scan_int(cur, number);
            break;
        }
    }
    if (found && number != context.brush) {
        context.brush = number;
        context.row_prefix.clear();
    }
}

// "\"classname\" \"%[^\"]\"": the value runs to its closing quote or to the
// end of the line; an empty value leaves the classname as it is.
void read_classname(std::string_view text, BrushContext& context)
{
    Cursor cur(text);
    if (!scan_literal(cur, "\"classname\"")) {
        return;
    }
    skip_space(cur);
    if (!scan_literal(cur, "\"")) {
        return;
    }
    const std::string_view rest = cur.rest();
    const std::string_view value = rest.substr(0, rest.find('"'));
    if (!value.empty() && value != context.classname) {
        context.classname.assign(value);
        context.row_prefix.clear();
    }
}

// Whether the line holds the classname key with its quotes, with a quick
// look for any double quote first.
bool holds_classname_key(std::string_view text) noexcept
{
    return !text.empty() &&
           std::memchr(text.data(), '"', text.size()) != nullptr &&
           text.find("\"classname\"") != std::string_view::npos;
}

// Built on the first row after the classname or brush number changed;
// the prefix is never empty once built (it ends with a comma).
std::string_view row_prefix(BrushContext& context)
{
    if (context.row_prefix.empty()) {
        make_row_prefix(context.classname, context.brush, context.row_prefix);
    }
    return context.row_prefix;
}

std::string_view without_carriage_return(std::string_view line) noexcept
{
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// Adds the row of a face read from the face line `text`. A face line that
// holds the classname key gives no row: the classname pattern must match
// from the line's first character, so it fails on the '(' and the line
// is dropped. The whole-line reader tells whether the line holds a quote
// at all, which spares the look for the key on nearly every line.
void add_face_row(const FaceFields& face, std::string_view text,
                  BrushContext& context, RowBuffer& rows,
                  const ConvertOptions& options, std::string_view newline)
{
    if (!face.quote_free && holds_classname_key(text)) {
        return;
    }
    const std::string_view prefix = row_prefix(context);
    char* const out = rows.room(face_row_bound(prefix.size(), face, newline.size()));
    rows.keep_until(write_face_row(out, prefix, face, options, newline));
}

// Every line that does not start with '(' once white space is passed
// over: comments, brush markers, classname lines and braces change the
// state. Any other such line cannot be a face (a face starts with '('),
// so it changes nothing, inside a brush or outside.
void follow_map_line(std::string_view text, BrushContext& context)
{
    const char first = text.empty() ? '\0' : text.front();
    const bool comment = first == ';' || first == '/';
    const MarkerForm* const marker = marker_form(text);
    if (comment && marker != nullptr) {
        read_brush_marker(text, *marker, context);
    } else if (comment) {
        // ordinary comment
    } else if (holds_classname_key(text)) {
        read_classname(text, context);
    } else if (marker != nullptr) {
        read_brush_marker(text, *marker, context);  // "{ //brush N" lines
    } else if (context.in_brush && first == '}') {
        context.in_brush = false;
    }
}

}  // namespace

bool is_brush_marker(std::string_view text) noexcept
{
    return marker_form(skip_space(text)) != nullptr;
}

void scan_map_line(std::string_view line, BrushContext& context,
                   RowBuffer& rows, const ConvertOptions& options,
                   std::string_view newline)
{
    const std::string_view text = skip_space(line);
    if (text.empty() || text.front() != '(') {
        follow_map_line(text, context);
        return;
    }
    // Nearly every line: a face. Such a line is never a marker, nor a
    // classname line that changes anything.
    FaceFields face;
    if (context.in_brush && parse_face_line(text, face)) {
        add_face_row(face, text, context, rows, options, newline);
    }
}

void follow_map_text(std::string_view lines, BrushContext& context)
{
    const char* at = lines.data();
    const char* const end = at + lines.size();
    while (at != end) {
        const auto* found = static_cast<const char*>(
            std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const char* const line_end = found != nullptr ? found : end;
        const std::string_view text = skip_space(without_carriage_return(
            {at, static_cast<std::size_t>(line_end - at)}));
        // Face lines, nearly all of them, leave the state as it is.
        if (text.empty() || text.front() != '(') {
            follow_map_line(text, context);
        }
        at = found != nullptr ? found + 1 : end;
    }
}

void MapScanner::feed(std::string_view block, std::string& csv)
{
    feed(block);
    csv.append(rows());
    rows_.clear();
}

void MapScanner::finish(std::string& csv)
{
    finish();
    csv.append(rows());
    rows_.clear();
}

void MapScanner::feed(std::string_view block)
{
    if (!partial_line_.empty()) {
        // The line an earlier block began.
        const void* found = std::memchr(block.data(), '\n', block.size());
        if (found == nullptr) {
            partial_line_.append(block);
            return;
        }
        const auto length = static_cast<std::size_t>(
            static_cast<const char*>(found) - block.data());
        partial_line_.append(block.data(), length);
        scan_map_line(without_carriage_return(partial_line_), context_, rows_,
                      options_, newline_);
        partial_line_.clear();
        block.remove_prefix(length + 1);
    }
    const char* at = block.data();
    const char* const end = at + block.size();
    const WholeLineRead read =
        options_.full ? WholeLineRead::all_fields : WholeLineRead::short_fields;
    const auto scan_line = [this](std::string_view line) {
        scan_map_line(without_carriage_return(line), context_, rows_, options_, newline_);
    };
    while (at != end) {
        // The braces around each brush, on lines of their own: "{" changes
        // nothing, "}" closes the brush.
        if ((*at == '{' || *at == '}') && end - at >= 3 &&
            (at[1] == '\n' || (at[1] == '\r' && at[2] == '\n'))) {
            if (*at == '}') {
                context_.in_brush = false;
            }
            at += at[1] == '\n' ? 2 : 3;
            continue;
        }
        // Face lines, nearly every line of a map, are cut out and read in
        // one pass while the block holds a whole window after them.
        if (static_cast<std::size_t>(end - at) >= whole_line_window &&
            (*at == '(' || is_space(*at))) {
            FaceFields face;
            const WholeLine line = read_whole_line(
                at, context_.in_brush ? read : WholeLineRead::length_only, face);
            if (line.length < whole_line_limit) {
                const std::string_view whole(at, line.length);
                if (!line.starts_face) {
                    scan_line(whole);
                } else if (line.face_read) {
                    add_face_row(face, whole.substr(line.text_start), context_, rows_,
                                 options_, newline_);
                } else if (context_.in_brush) {
                    scan_line(whole);
                }
                at += line.length + 1;
                continue;
            }
        }
        const auto rest = static_cast<std::size_t>(end - at);
        const auto* found = static_cast<const char*>(std::memchr(at, '\n', rest));
        if (found == nullptr) {
            partial_line_.assign(at, rest);
            return;
        }
        scan_line({at, static_cast<std::size_t>(found - at)});
        at = found + 1;
    }
}

void MapScanner::finish()
{
    if (!partial_line_.empty()) {
        scan_map_line(partial_line_, context_, rows_, options_, newline_);
        partial_line_.clear();
    }
}

void convert_map_text(std::string_view map, std::string& csv,
                      const ConvertOptions& options, std::string_view newline)
{
    append_header(csv, options, newline);
    MapScanner scanner(options, newline);
    // In slices, so that the rows of one slice at a time are held twice.
    constexpr std::size_t slice = std::size_t{64} << 10;
    for (std::size_t at = 0; at < map.size(); at += slice) {
        scanner.feed(map.substr(at, slice), csv);
    }
    scanner.finish(csv);
}

}  // namespace facetab
