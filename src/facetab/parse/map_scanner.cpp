#include "facetab/parse/map_scanner.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "facetab/check/face_record.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "facetab/parse/face_line.hpp"
#include "facetab/parse/line_ends.hpp"
#include "facetab/parse/scan_rules.hpp"
#include "facetab/parse/whole_line_reader.hpp"
#include "platform/ascii_case.hpp"

#if defined(__GNUC__) || defined(__clang__)
#define FACETAB_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define FACETAB_NOINLINE __declspec(noinline)
#else
#define FACETAB_NOINLINE
#endif

namespace facetab {

namespace {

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
        if (ascii::starts_with_ignoring_case(text, form.prefix)) {
            return &form;
        }
    }
    return nullptr;
}

// The number a brush marker gives: taken only when the marker's own word
// matches with its exact case; otherwise the previous number stays.
std::optional<std::int32_t> marker_number(std::string_view text,
                                          const MarkerForm& form) noexcept
{
    for (const std::string_view word : form.words) {
        if (text.substr(form.word_at, word.size()) == word) {
            Cursor cur(text.substr(form.word_at + word.size()));
            std::int32_t number = 0;
            if (scan_int(cur, number)) {
                return number;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The marker lines editors write ahead of nearly every brush, in their
// plainest forms: "// brush " or "// Brush ", "; Brush " or "{ //brush "
// (that one a brace line too), one to nine digits, then the line end (LF,
// or CR LF). Read in one pass over the line, beside the general reading
// above, which takes every other line.
struct PlainMarker {
    std::size_t length = 0;  // the characters before its LF; 0: not such a line
    std::int32_t number = 0;
    bool brace = false;  // the line opens a brace before it marks the brush
};

// Whether the `size` characters at `at` start with `lead` and go on after.
inline bool has_lead(const char* at, std::size_t size, std::string_view lead) noexcept
{
    return size > lead.size() && std::memcmp(at, lead.data(), lead.size()) == 0;
}

// The lead and number of a plain marker among the `size` characters at
// `at`, into `marker`: where its digits end, or null when they are not
// there.
const char* plain_marker_digits(const char* at, std::size_t size,
                                PlainMarker& marker) noexcept
{
    constexpr std::size_t most_digits = 9;  // always within the int32 range
    const char* digits = nullptr;
    if (has_lead(at, size, "// brush ") || has_lead(at, size, "// Brush ")) {
        digits = at + 9;
    } else if (has_lead(at, size, "; Brush ")) {
        digits = at + 8;
    } else if (has_lead(at, size, "{ //brush ")) {
        digits = at + 10;
        marker.brace = true;
    } else {
        return nullptr;
    }
    const char* const end = at + size;
    const char* p = digits;
    std::int32_t number = 0;
    while (p != end && is_digit(*p) &&
           p - digits < static_cast<std::ptrdiff_t>(most_digits)) {
        number = number * 10 + (*p - '0');
        ++p;
    }
    if (p == digits) {
        return nullptr;
    }
    marker.number = number;
    return p;
}

// `at` starts a line, `end` is where its block ends.
PlainMarker plain_marker_line(const char* at, const char* end) noexcept
{
    PlainMarker marker;
    const char* p =
        plain_marker_digits(at, static_cast<std::size_t>(end - at), marker);
    if (p == nullptr || p == end) {
        return {};
    }
    if (*p == '\r' && end - p >= 2 && p[1] == '\n') {
        ++p;
    } else if (*p != '\n') {
        return {};
    }
    marker.length = static_cast<std::size_t>(p - at);
    return marker;
}

// The same for the text of a line, its line end taken off: the digits run
// to the end of the text.
PlainMarker plain_marker_text(std::string_view text) noexcept
{
    PlainMarker marker;
    const char* const p = plain_marker_digits(text.data(), text.size(), marker);
    if (p == nullptr || p != text.data() + text.size()) {
        return {};
    }
    marker.length = text.size();
    return marker;
}

// What a plain marker line does to the state: the brace it may open, then
// the brush it marks.
template <typename Follower>
void follow_plain_marker(const PlainMarker& marker, Follower& follower)
{
    if (marker.brace) {
        follower.brace('{');
    }
    follower.marker(marker.number);
}

// "\"classname\" \"%[^\"]\"": the value runs to its closing quote or to the
// end of the line; an empty value leaves the classname as it is.
std::optional<std::string_view> classname_value(std::string_view text) noexcept
{
    Cursor cur(text);
    if (!scan_literal(cur, "\"classname\"")) {
        return std::nullopt;
    }
    skip_space(cur);
    if (!scan_literal(cur, "\"")) {
        return std::nullopt;
    }
    const std::string_view rest = cur.rest();
    const std::string_view value = rest.substr(0, rest.find('"'));
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// A line's text ends at its first NUL byte, as a C string read from the
// line would: what follows it up to the line end is not read. The line
// end is taken off first, so a carriage return just before a NUL stays
// in the text.
std::string_view text_before_nul(std::string_view line) noexcept
{
    if (line.empty()) {
        return line;
    }
    const void* const nul = std::memchr(line.data(), '\0', line.size());
    return nul == nullptr
               ? line
               : line.substr(0, static_cast<std::size_t>(
                                    static_cast<const char*>(nul) - line.data()));
}

// Whether the line's text (up to its first NUL) holds the classname key
// with its quotes, with a quick look for any double quote first.
bool holds_classname_key(std::string_view text) noexcept
{
    return !text.empty() && std::memchr(text.data(), '"', text.size()) != nullptr &&
           text_before_nul(text).find("\"classname\"") != std::string_view::npos;
}

// The 0-based number of the entity the line at hand belongs to.
std::uint64_t entity_number(const BrushContext& context) noexcept
{
    return context.entities != 0 ? context.entities - 1 : 0;
}

// The prefix made again, with no brush number yet: the row lead (a
// table's map field) and, with the entity column, the entity's number go
// ahead of the classname, so that they cost nothing per row. Kept out of
// line: it runs once per classname or entity, and row_prefix, which runs
// for every row, stays small enough to be inlined.
FACETAB_NOINLINE void make_row_prefix(BrushContext& context, std::string_view lead,
                                      bool entity)
{
    context.row_prefix_stem = make_row_prefix_stem(
        lead,
        entity ? std::optional<std::uint64_t>(entity_number(context)) : std::nullopt,
        *context.classname, context.row_prefix);
    context.row_prefix_size = 0;
}

// Built on the first row after the classname changed or an entity opened,
// and its number written again on the first row after the rows' brush
// number changed; the prefix is never empty once built (it ends with a
// comma).
inline std::string_view row_prefix(BrushContext& context, std::int32_t brush,
                                   std::string_view lead, bool entity)
{
    if (context.row_prefix.empty()) {
        make_row_prefix(context, lead, entity);
    }
    if (context.row_prefix_size == 0 || context.row_prefix_brush != brush) {
        context.row_prefix_size =
            set_row_prefix_brush(context.row_prefix, context.row_prefix_stem, brush);
        context.row_prefix_brush = brush;
    }
    return {context.row_prefix.data(), context.row_prefix_size};
}

// What a '{' or '}' line opens as it moves the depth: a '{' raises it by
// one, a '}' lowers it by one, never below 0; an entity opens at 1, a brush
// at 2.
enum class Opened { nothing, entity, brush };

Opened step_depth(char brace, std::uint64_t& depth) noexcept
{
    if (brace == '}') {
        depth -= depth != 0 ? 1 : 0;
        return Opened::nothing;
    }
    ++depth;
    return depth == 1   ? Opened::entity
           : depth == 2 ? Opened::brush
                        : Opened::nothing;
}

// A '{' that opens depth 3 opens the block the line before named, if any.
constexpr std::uint64_t block_depth = 3;

// Follows a brace line; true when it opened a patch.
bool follow_brace(char brace, BrushContext& context) noexcept
{
    switch (step_depth(brace, context.depth)) {
    case Opened::entity:
        context.entity_brushes = 0;
        ++context.entities;
        context.row_prefix.clear();  // with the entity column, it holds the number
        break;
    case Opened::brush:
        context.entity_brushes += context.entity_brushes != INT32_MAX ? 1 : 0;
        break;
    case Opened::nothing:
        break;
    }
    bool patch = false;
    if (brace == '{' && context.depth == block_depth) {
        context.block = context.next_block;
        patch = context.block == BrushBlock::patch;
    }
    context.next_block = BrushBlock::none;
    return patch;
}

// The block a line names: "brushDef", "patchDef2" or "patchDef3" alone on
// the line (white space around it allowed), or none.
BrushBlock block_named(std::string_view text) noexcept
{
    const std::string_view word = text.substr(0, text.find_first_of(" \t\n\v\f\r"));
    if (!skip_space(text.substr(word.size())).empty()) {
        return BrushBlock::none;
    }
    if (word == "brushDef") {
        return BrushBlock::primitive;
    }
    return word == "patchDef2" || word == "patchDef3" ? BrushBlock::patch
                                                      : BrushBlock::none;
}

// Buffers that grew past this for a long line are let go of afterwards.
constexpr std::size_t kept_capacity = std::size_t{1} << 20;

void release_if_larger(std::string& text) noexcept
{
    if (text.capacity() > kept_capacity) {
        std::string().swap(text);
    }
}

std::string_view without_carriage_return(std::string_view line) noexcept
{
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// The first NUL byte from `at` on, or `end` when there is none.
const char* next_nul(const char* at, const char* end) noexcept
{
    const void* const found =
        at == end ? nullptr
                  : std::memchr(at, '\0', static_cast<std::size_t>(end - at));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

// Lines' texts for the lines of a block, visited in order: the block's next
// NUL byte is looked for once, and again only once a line has passed it,
// so that a line before it costs one comparison.
class NulFinder {
public:
    // `first_nul`: the block's first NUL, `end` its end.
    NulFinder(const char* first_nul, const char* end) noexcept
        : end_(end), next_(first_nul)
    {
    }

    // The next NUL byte from the line at hand on, or the block's end.
    const char* next() const noexcept { return next_; }

    // The text of the line from `line` to `line_end` (its line end taken
    // off).
    std::string_view text(const char* line, const char* line_end) noexcept
    {
        if (next_ < line) {
            // Only if a line holding the NUL had been passed over unread.
            next_ = next_nul(line, end_);
        }
        if (next_ >= line_end) {
            return {line, static_cast<std::size_t>(line_end - line)};
        }
        const char* const nul = next_;
        next_ = next_nul(line_end, end_);
        return {line, static_cast<std::size_t>(nul - line)};
    }

private:
    const char* end_;
    const char* next_;  // the next NUL, or end_ when none is left
};

// In its place for a block without a NUL byte, nearly every block of
// nearly every map: its lines are read as they are.
class NoNul {
public:
    NoNul(const char* /* first_nul */, const char* end) noexcept : end_(end) {}
    const char* next() const noexcept { return end_; }
    static std::string_view text(const char* line, const char* line_end) noexcept
    {
        return {line, static_cast<std::size_t>(line_end - line)};
    }

private:
    const char* end_;
};

// Every line that does not start with '(' once white space is passed
// over, as the events that change the state: comments, brush markers,
// classname lines and braces. Any other such line cannot be a face (a face
// starts with '('), so it changes nothing, inside a brush or outside. The
// state itself and a piece of map's summary of its changes both follow
// lines through here, so that the two cannot drift apart.
//
// Only the classname key and value could read differently past the line's
// first NUL byte: a brace is its first character, and a marker's prefix
// and number end at a NUL as they end at the end of the text. So the text
// is cut at its first NUL here only where it holds a double quote, and the
// lines of a piece of map are followed without a look for NUL bytes.
template <typename Follower>
void follow_line_events(std::string_view text, Follower& follower)
{
    const char first = text.empty() ? '\0' : text.front();
    if (first == '{' || first == '}') {
        follower.brace(first);
        if (text.size() == 1) {
            // A brace alone, as editors write them: no marker, key or
            // block name can follow.
            if (first == '}') {
                follower.close_brush();
            }
            return;
        }
    }
    const bool comment = first == ';' || first == '/';
    const MarkerForm* const marker = marker_form(text);
    if (comment && marker != nullptr) {
        follower.marker(marker_number(text, *marker));
    } else if (comment) {
        // ordinary comment
    } else if (holds_classname_key(text)) {
        if (const auto value = classname_value(text_before_nul(text))) {
            follower.classname(*value);
        }
    } else if (marker != nullptr) {
        follower.marker(marker_number(text, *marker));  // "{ //brush N" lines
    } else if (first == '}') {
        follower.close_brush();
    } else if (first == 'b' || first == 'p') {
        const BrushBlock block = block_named(text_before_nul(text));
        if (block != BrushBlock::none) {
            follower.next_block(block);
        }
    }
}

// Adds the row of a face of the brush numbered `brush`, as the face has
// it. With the line column, the row lead and the line's number come ahead
// of the prefix (which holds the entity's number, with that column).
inline void add_row_as_read(const FaceFields& face, std::int32_t brush,
                            BrushContext& context, ScanOutput& out,
                            const ConvertOptions& options, std::string_view newline)
{
    if (options.line) {
        const std::string_view lead = out.row_lead;
        const std::string_view prefix = row_prefix(context, brush, {}, options.entity);
        char* row = out.rows.room(lead.size() + line_number_bound +
                                  face_row_bound(prefix.size(), face, newline.size()));
        row = write_line_number(write_text(row, lead), context.line);
        out.rows.keep_until(write_face_row(row, prefix, face, options, newline));
        return;
    }
    const std::string_view prefix =
        row_prefix(context, brush, out.row_lead, options.entity);
    char* const row =
        out.rows.room(face_row_bound(prefix.size(), face, newline.size()));
    out.rows.keep_until(write_face_row(row, prefix, face, options, newline));
}

// With `records`, the record of a face, of a line inside a brush that
// gave none, or of an entity as it ends: the classname's record first
// when it changed. `defaults` is what the face's texture gave, when the map's
// textures were looked up.
FACETAB_NOINLINE void add_record(RecordKind kind, const FaceFields& face,
                                 std::int32_t brush, const BrushContext& context,
                                 ScanOutput& out, const TextureDefaults* defaults)
{
    if (out.record_classname != context.classname) {
        FaceRecord named;
        named.kind = RecordKind::classname;
        named.classname = *context.classname;
        append_record(out.records, named);
        out.record_classname = context.classname;
    }
    FaceRecord record;
    record.kind = kind;
    record.line = context.line;
    record.entity = entity_number(context);
    record.brush = brush;
    record.place = context.entity_brushes;
    if (kind == RecordKind::face) {
        record.texture = face.texture;
        record.contents = face.content;
        record.surface = face.surface;
        record.integers_written = !face.integers_left_out;
        record.flags_known = (face.empty_cells & empty_flag_cells) == 0;
    }
    if (defaults != nullptr) {
        record.textures_searched = true;
        record.texture_found = defaults->found;
        record.texture_stored = defaults->stored;
        record.texture_contents = defaults->contents;
        record.texture_surface = defaults->surface;
    }
    append_record(out.records, record);
}

// The row of a face that leaves out its integers, or of any face when the
// textures are looked up: the texture's defaults take the integers' place,
// or, when it is not found or there is nowhere to look, the flag cells are
// empty; a texture not found is noted as such.
// Kept out of line, so that add_row stays small enough to be inlined into
// the scanner's loop for the rows that need no texture.
FACETAB_NOINLINE void add_row_with_texture(const FaceFields& face, std::int32_t brush,
                                           BrushContext& context, ScanOutput& out,
                                           const ConvertOptions& options,
                                           std::string_view newline)
{
    FaceFields filled = face;
    TextureDefaults defaults;
    if (out.textures != nullptr) {
        defaults = out.textures->defaults(face.texture);
        if (!defaults.found) {
            out.faces.missing_textures.add(face.texture);
        }
    }
    if (face.integers_left_out && defaults.found) {
        filled.content = defaults.contents;
        filled.surface = defaults.surface;
        filled.value = defaults.value;
    } else if (face.integers_left_out) {
        filled.empty_cells |= empty_flag_cells;
        ++out.faces.flags_unknown;
    }
    if (options.records) {
        add_record(RecordKind::face, filled, brush, context, out,
                   out.textures != nullptr ? &defaults : nullptr);
    }
    if (!options.check) {
        add_row_as_read(filled, brush, context, out, options, newline);
    }
}

// Adds the row of a face of the brush numbered `brush`. Only the `all`
// rules make rows of faces without integers, and only with them are
// textures looked up (`check` implies them).
inline void add_row(const FaceFields& face, std::int32_t brush,
                    BrushContext& context, ScanOutput& out,
                    const ConvertOptions& options, std::string_view newline)
{
    if (out.textures != nullptr || face.integers_left_out || options.records) {
        add_row_with_texture(face, brush, context, out, options, newline);
        return;
    }
    add_row_as_read(face, brush, context, out, options, newline);
}

// Whether the line at hand lies directly inside a brushDef block, where
// face lines are brush primitives'.
bool in_primitive(const BrushContext& context) noexcept
{
    return context.depth == block_depth && context.block == BrushBlock::primitive;
}

// A face line, once read in the form `form` (`text` is the line from its
// '('): its row, or the count of faces without one. The standard rules
// read the faces of a marked brush in the standard form only. The `all`
// rules read every form but the brush primitive's at depth 2, in a marked
// brush or not, and the brush primitive's form directly inside a brushDef
// block; everywhere else they are the standard rules, so they never lose a
// row. A face line that holds the classname key gives no row under either:
// the classname pattern must match from the line's first character, so it
// fails on the '(' and the line is dropped. The whole-line reader tells
// whether the line holds a quote at all, which spares the look for the key
// on nearly every line.
void take_face(FaceForm form, const FaceFields& face, std::string_view text,
               BrushContext& context, ScanOutput& out, const ConvertOptions& options,
               std::string_view newline)
{
    if (form != FaceForm::none && !face.quote_free && holds_classname_key(text)) {
        form = FaceForm::none;
    }
    // Nearly every face: a standard one in a marked brush, a row under
    // either rules.
    const bool standard_row = context.in_brush && form == FaceForm::standard;
    if (standard_row) {
        add_row(face, context.brush, context, out, options, newline);
        return;
    }
    const bool primitive_place = in_primitive(context);
    const bool all_row = context.depth == 2
                             ? form != FaceForm::none &&
                                   form != FaceForm::brush_primitive
                             : primitive_place && form == FaceForm::brush_primitive;
    if (options.all && all_row) {
        // A brush without a marker is numbered by its place in its entity.
        add_row(face, context.in_brush ? context.brush : context.entity_brushes - 1,
                context, out, options, newline);
        return;
    }
    if (options.all) {
        const bool unread = context.depth == 2 || primitive_place;
        out.faces.unread_lines += unread ? 1 : 0;
        if (unread && options.records) {
            add_record(RecordKind::unread_line, face,
                       context.in_brush ? context.brush : context.entity_brushes - 1,
                       context, out, nullptr);
        }
    } else {
        out.faces.passed_over += all_row ? 1 : 0;
    }
}

// Whether a face line needs reading at all: only a marked brush's lines,
// the lines at depth 2 and those directly inside a brushDef block can give
// a row or be counted.
bool face_may_count(const BrushContext& context) noexcept
{
    return context.in_brush || context.depth == 2 || in_primitive(context);
}

// A face line (`text` from its '(') read field by field; the whole-line
// reader first, unless it has declined the line already. Directly inside
// a brushDef block a line that is no face of another form is read as a
// brush primitive's.
void scan_face_line(std::string_view text, bool whole_line_declined,
                    BrushContext& context, ScanOutput& out,
                    const ConvertOptions& options, std::string_view newline)
{
    FaceFields face;
    FaceForm form = FaceForm::none;
    if (face_may_count(context)) {
        form = whole_line_declined ? FaceForm::none : parse_whole_line(text, face);
        if (form == FaceForm::none) {
            form = parse_face_line_any_form(text, face, options.full);
        }
        if (form == FaceForm::none && in_primitive(context) &&
            parse_brush_primitive_line(text, face)) {
            form = FaceForm::brush_primitive;
        }
    }
    take_face(form, face, text, context, out, options, newline);
}

// The state itself, following lines.
struct ContextFollower {
    BrushContext& context;
    FaceCounts* counts;  // where patches are counted, or null

    void brace(char brace) noexcept
    {
        if (follow_brace(brace, context) && counts != nullptr) {
            ++counts->patches;
        }
    }
    void next_block(BrushBlock block) noexcept { context.next_block = block; }
    void marker(std::optional<std::int32_t> number) noexcept
    {
        context.in_brush = true;
        if (number) {
            context.brush = *number;
        }
    }
    void classname(std::string_view value)
    {
        if (value != *context.classname) {
            context.classname = std::make_shared<const std::string>(value);
            context.row_prefix.clear();
        }
    }
    void close_brush() noexcept { context.in_brush = false; }
};

void follow_map_line(std::string_view text, BrushContext& context,
                     FaceCounts* counts = nullptr)
{
    ContextFollower follower{context, counts};
    follow_line_events(text, follower);
}

// Calls `line` with each line of `lines` that is no face line, its white
// space and line end taken off: the lines that may change the state.
// Returns the number of lines.
template <typename Line>
std::uint64_t for_each_state_line(std::string_view lines, const Line& line)
{
    std::uint64_t count = 0;
    std::size_t start = 0;  // of the line at hand
    const auto visit = [&](std::size_t line_end) {
        ++count;
        // Face lines, nearly all of them, leave the state as it is; most
        // start with their '(' at once, and only the others are looked at
        // further (an empty line's first byte is its '\n').
        if (lines[start] != '(') {
            const std::string_view text = skip_space(
                without_carriage_return(lines.substr(start, line_end - start)));
            if (text.empty() || text.front() != '(') {
                line(text);
            }
        }
        start = line_end + 1;
    };
    for_each_newline(lines, visit);
    if (start < lines.size()) {
        visit(lines.size());  // the last line, without a newline
    }
    return count;
}

// scan_map_line on a line already cut at its first NUL.
void scan_line_text(std::string_view line, BrushContext& context, ScanOutput& out,
                    const ConvertOptions& options, std::string_view newline)
{
    const std::string_view text = skip_space(line);
    if (text.empty() || text.front() != '(') {
        if (options.records && !text.empty() && text.front() == '}' &&
            context.depth == 1) {
            add_record(RecordKind::entity, {}, 0, context, out, nullptr);
        }
        follow_map_line(text, context, &out.faces);
        return;
    }
    // Nearly every line: a face. Such a line is never a marker, nor a
    // classname line that changes anything.
    scan_face_line(text, false, context, out, options, newline);
}

}  // namespace

void NameList::add(std::string_view name)
{
    key_.assign(name.data(), name.size());
    if (known_.find(key_) == known_.end()) {
        known_.insert(key_);
        names_.push_back(key_);
    }
}

void NameList::add(const NameList& other)
{
    for (const std::string& name : other.names_) {
        add(name);
    }
}

const std::shared_ptr<const std::string>& worldspawn() noexcept
{
    static const std::shared_ptr<const std::string> name =
        std::make_shared<const std::string>("worldspawn");
    return name;
}

bool is_brush_marker(std::string_view text) noexcept
{
    return marker_form(skip_space(text)) != nullptr;
}

void scan_map_line(std::string_view line, BrushContext& context, ScanOutput& out,
                   const ConvertOptions& options, std::string_view newline)
{
    scan_line_text(text_before_nul(line), context, out, options, newline);
}

void follow_map_text(std::string_view lines, BrushContext& context)
{
    context.line += for_each_state_line(lines, [&](std::string_view text) {
        follow_map_line(text, context);
    });
}

// The events of the lines, summed up: what is set last wins, the depth is
// a walk with a floor at 0 (composed as max(depth + add, floor)), and the
// count of an entity's brushes is followed for each start depth below
// `tracked_depths` at once.
struct StateChange::Follower {
    StateChange& change;
    std::string_view last_classname;
    bool classname_set = false;

    void brace(char brace) noexcept
    {
        for (Track& track : change.tracks_) {
            if (brace == '{' && track.depth + 1 == block_depth) {
                track.block = change.next_block_.value_or(BrushBlock::none);
                track.block_from_start = !change.next_block_.has_value();
            }
        }
        change.next_block_ = BrushBlock::none;
        if (brace == '{') {
            change.lowest_add_at_open_ =
                std::min(change.lowest_add_at_open_, change.depth_add_);
            ++change.depth_add_;
            ++change.depth_floor_;
        } else {
            --change.depth_add_;
            change.depth_floor_ = std::max<std::int64_t>(change.depth_floor_ - 1, 0);
        }
        for (Track& track : change.tracks_) {
            switch (step_depth(brace, track.depth)) {
            case Opened::entity:
                track.reset = true;
                track.count = 0;
                ++track.entities;
                break;
            case Opened::brush:
                ++track.count;
                break;
            case Opened::nothing:
                break;
            }
        }
    }
    void marker(std::optional<std::int32_t> number) noexcept
    {
        change.in_brush_ = true;
        if (number) {
            change.brush_ = number;
        }
    }
    void classname(std::string_view value) noexcept
    {
        last_classname = value;
        classname_set = true;
    }
    void close_brush() noexcept { change.in_brush_ = false; }
    void next_block(BrushBlock block) noexcept { change.next_block_ = block; }
};

StateChange::StateChange() noexcept
{
    for (unsigned depth = 0; depth < tracked_depths; ++depth) {
        tracks_[depth].depth = depth;
    }
}

void StateChange::follow(std::string_view lines)
{
    Follower follower{*this, {}, false};
    lines_ = for_each_state_line(lines, [&](std::string_view text) {
        // The marker ahead of each brush, in its plainest forms, read in one
        // pass; every other line as the state itself follows it.
        const char first = text.empty() ? '\0' : text.front();
        if (first == '/' || first == ';' || first == '{') {
            const PlainMarker plain = plain_marker_text(text);
            if (plain.length != 0) {
                follow_plain_marker(plain, follower);
                return;
            }
        }
        follow_line_events(text, follower);
    });
    if (follower.classname_set) {
        classname_ = std::make_shared<const std::string>(follower.last_classname);
    }
}

bool StateChange::apply(BrushContext& state) const
{
    const auto depth = static_cast<std::int64_t>(state.depth);
    if (state.depth < tracked_depths) {
        const Track& track = tracks_[state.depth];
        const std::int64_t count =
            (track.reset ? 0 : std::int64_t{state.entity_brushes}) + track.count;
        state.entity_brushes =
            static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
        state.entities += track.entities;
        if (track.block) {
            state.block = track.block_from_start ? state.next_block : *track.block;
        }
    } else if (std::int64_t{tracked_depths} + lowest_add_at_open_ <
               std::int64_t{block_depth}) {
        // From this deep, the braces might come down to a brush's or an
        // entity's: too far to have been followed.
        return false;
    }
    if (next_block_) {
        state.next_block = *next_block_;
    }
    state.depth =
        static_cast<std::uint64_t>(std::max(depth + depth_add_, depth_floor_));
    if (classname_ != nullptr) {
        state.classname = classname_;
    }
    if (brush_) {
        state.brush = *brush_;
    }
    if (in_brush_) {
        state.in_brush = *in_brush_;
    }
    state.row_prefix.clear();
    state.line += lines_;
    return true;
}

MapScanner::MapScanner(const ConvertOptions& options, const MapContext& context,
                       std::string_view newline)
    : options_(options), newline_(newline)
{
    if (options.all && context.textures != nullptr && !context.textures->empty()) {
        textures_ = std::make_unique<TextureLookup>(*context.textures);
        out_.textures = textures_.get();
    }
    out_.row_lead = context.row_lead;
    out_.faces = no_faces();
}

FaceCounts MapScanner::no_faces() const
{
    FaceCounts faces;
    faces.textures_searched = textures_ != nullptr;
    return faces;
}

FaceCounts MapScanner::take_faces()
{
    FaceCounts faces = std::move(out_.faces);
    out_.faces = no_faces();
    return faces;
}

void MapScanner::restart(const BrushContext& context)
{
    context_ = context;
    out_.rows.clear();
    out_.faces = no_faces();
    out_.records.clear();
    out_.record_classname.reset();
    partial_line_.clear();
    // What grew for one long line does not stay that size.
    release_if_larger(context_.row_prefix);
    release_if_larger(partial_line_);
}

void MapScanner::feed(std::string_view block, std::string& csv)
{
    feed(block);
    csv.append(rows());
    out_.rows.clear();
}

void MapScanner::finish(std::string& csv)
{
    finish();
    csv.append(rows());
    out_.rows.clear();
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
        const auto length =
            static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
        partial_line_.append(block.data(), length);
        ++context_.line;
        scan_map_line(without_carriage_return(partial_line_), context_, out_,
                      options_, newline_);
        partial_line_.clear();
        block.remove_prefix(length + 1);
    }
    if (block.empty()) {
        return;
    }
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    const char* const nul = next_nul(begin, end);
    if (nul == end) {
        feed_lines<NoNul>(begin, end, end);
    } else {
        feed_lines<NulFinder>(begin, end, nul);
    }
}

template <typename Nuls>
void MapScanner::feed_lines(const char* at, const char* end, const char* first_nul)
{
    const WholeLineRead read = options_.full ? WholeLineRead::all_fields
                                             : WholeLineRead::short_fields;
    Nuls nuls(first_nul, end);
    // The line from `line` to its '\n' at `line_end`.
    const auto scan_line = [&](const char* line, const char* line_end) {
        const std::string_view text = without_carriage_return(
            {line, static_cast<std::size_t>(line_end - line)});
        scan_line_text(nuls.text(text.data(), text.data() + text.size()), context_,
                       out_, options_, newline_);
    };
    while (at != end) {
        // Face lines, nearly every line of a map, are cut out and read in
        // one pass while the block holds a whole window after them before
        // its next NUL byte. Long lines, and lines near a NUL, go the way
        // below, to be cut there.
        if (nuls.next() - at >= static_cast<std::ptrdiff_t>(whole_line_window) &&
            (*at == '(' || is_space(*at))) {
            FaceFields face;
            const WholeLine line = read_whole_line(
                at, face_may_count(context_) ? read : WholeLineRead::length_only,
                face);
            if (line.length < whole_line_limit) {
                ++context_.line;
                const std::string_view whole(at, line.length);
                const std::string_view text = whole.substr(line.text_start);
                if (!line.starts_face) {
                    scan_line(at, at + line.length);
                } else if (line.face_read && line.form == FaceForm::standard &&
                           context_.in_brush && face.quote_free) {
                    // Nearly every line of a map.
                    add_row(face, context_.brush, context_, out_, options_, newline_);
                } else if (line.face_read) {
                    take_face(line.form, face, text, context_, out_, options_,
                              newline_);
                } else {
                    scan_face_line(without_carriage_return(text), true, context_,
                                   out_, options_, newline_);
                }
                at += line.length + 1;
                continue;
            }
        }
        // The braces around each brush, on lines of their own.
        if ((*at == '{' || *at == '}') && end - at >= 3 &&
            (at[1] == '\n' || (at[1] == '\r' && at[2] == '\n'))) {
            ++context_.line;
            if (*at == '}' && context_.depth == 1 && options_.records) {
                add_record(RecordKind::entity, {}, 0, context_, out_, nullptr);
            }
            out_.faces.patches += follow_brace(*at, context_) ? 1u : 0u;
            if (*at == '}') {
                context_.in_brush = false;
            }
            at += at[1] == '\n' ? 2 : 3;
            continue;
        }
        // The marker ahead of each brush, in its plainest forms, changing
        // the state through the follower the general reading uses.
        if (*at == '/' || *at == ';' || *at == '{') {
            const PlainMarker marker = plain_marker_line(at, end);
            if (marker.length != 0) {
                ++context_.line;
                ContextFollower follower{context_, &out_.faces};
                follow_plain_marker(marker, follower);
                at += marker.length + 1;
                continue;
            }
        }
        const auto rest = static_cast<std::size_t>(end - at);
        const auto* found = static_cast<const char*>(std::memchr(at, '\n', rest));
        if (found == nullptr) {
            partial_line_.assign(at, rest);
            return;
        }
        ++context_.line;
        scan_line(at, found);
        at = found + 1;
    }
}

void MapScanner::finish()
{
    if (!partial_line_.empty()) {
        ++context_.line;
        scan_map_line(partial_line_, context_, out_, options_, newline_);
        partial_line_.clear();
    }
}

}  // namespace facetab
