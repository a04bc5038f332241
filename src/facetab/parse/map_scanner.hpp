// Scanning a map line by line: the kinds of line (brush markers, classname
// lines, braces, faces), the state they change, and the streaming scanner
// that cuts lines out of blocks of any size without copying (a line that
// straddles two blocks is carried over once) and turns faces into rows.
// Every reader of a line sees its text only up to its first NUL byte.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "facetab/convert_options.hpp"
#include "facetab/csv/row_writer.hpp"
#include "facetab/textures/texture_defaults.hpp"

namespace facetab {

// The classname a map starts with, shared by every context that has it.
const std::shared_ptr<const std::string>& worldspawn() noexcept;

// The blocks a brush may hold instead of face lines: a line naming the
// block's kind at depth 2, then the block's own '{' and '}' lines.
enum class BrushBlock : std::uint8_t {
    none,
    primitive,  // "brushDef": a brush primitive, its faces in the block
    patch,      // "patchDef2" or "patchDef3": a patch, without faces
};

// Per-file scanner state. It is copied for every chunk of a map, so the
// classname, which may be as long as a line, is shared, not copied.
struct BrushContext {
    std::shared_ptr<const std::string> classname = worldspawn();
    std::int32_t brush = -1;  // the number of the last brush marker
    bool in_brush = false;    // between a brush marker and a '}' line
    // Brace depth: a '{' line raises it after the line, a '}' line lowers
    // it, never below 0. An entity opens at 1 and a brush at 2.
    std::uint64_t depth = 0;
    // Brushes opened in the current entity so far, marked or not: the one
    // open at depth 2 is number entity_brushes - 1 among them.
    std::int32_t entity_brushes = 0;
    // Entities opened so far (a '{' at depth 0), whether or not their
    // brushes give rows: the one at hand is number entities - 1 among
    // them, and a line before the first belongs to the first, worldspawn.
    std::uint64_t entities = 0;
    // The block the next '{' opens, as the last line naming one set it
    // (any brace line clears it), and the block open at depth 3, as the
    // '{' that opened it found it.
    BrushBlock next_block = BrushBlock::none;
    BrushBlock block = BrushBlock::none;
    // The row lead, the entity's number with the entity column, and
    // "classname,brush," in CSV form, shared by the rows of one brush: its
    // first row_prefix_size characters, the number starting at
    // row_prefix_stem, and the brush number it was made with. Cleared by
    // the scanner whenever it changes the classname or opens an entity,
    // and built again for the next row; only the number is written again
    // for a brush of another number.
    std::string row_prefix;
    std::size_t row_prefix_stem = 0;
    std::size_t row_prefix_size = 0;
    std::int32_t row_prefix_brush = 0;
    // Lines begun so far: while a line is scanned, its 1-based number.
    // Lines end at LF (a CR LF is one line end).
    std::uint64_t line = 0;
};

// Distinct names in the order they were first added; adding another list
// keeps its order after the names before it.
class NameList {
public:
    void add(std::string_view name);
    void add(const NameList& other);
    const std::vector<std::string>& names() const noexcept { return names_; }

    friend bool operator==(const NameList& a, const NameList& b) noexcept
    {
        return a.names_ == b.names_;
    }

private:
    std::vector<std::string> names_;
    std::unordered_set<std::string> known_;
    std::string key_;  // the name looked for, reused so that a name seen
                       // before costs no allocation
};

// What the notes on a converted map tell: faces without a row, by reason,
// and faces whose flags are not known.
struct FaceCounts {
    // Faces the `all` rules would convert and the standard ones do not
    // (counted only when the standard rules are used).
    std::uint64_t passed_over = 0;
    // Patches (patchDef2 and patchDef3 blocks), which have no faces.
    std::uint64_t patches = 0;
    // With `all`: lines starting with '(' at depth 2 or directly inside a
    // brushDef block that gave no row.
    std::uint64_t unread_lines = 0;
    // With `all`: faces without the three integers whose texture was not
    // found, or that had no texture sources to look in; their flag cells
    // are empty.
    std::uint64_t flags_unknown = 0;
    // With `all` and texture sources: the textures of the rows that were
    // not found, in the order the map first uses them.
    NameList missing_textures;
    // The map was converted with `all` and texture sources (at least one
    // game directory).
    bool textures_searched = false;

    FaceCounts& operator+=(const FaceCounts& other)
    {
        passed_over += other.passed_over;
        patches += other.patches;
        unread_lines += other.unread_lines;
        flags_unknown += other.flags_unknown;
        missing_textures.add(other.missing_textures);
        textures_searched |= other.textures_searched;
        return *this;
    }
    friend bool operator==(const FaceCounts& a, const FaceCounts& b) noexcept
    {
        return a.passed_over == b.passed_over && a.patches == b.patches &&
               a.unread_lines == b.unread_lines &&
               a.flags_unknown == b.flags_unknown &&
               a.missing_textures == b.missing_textures &&
               a.textures_searched == b.textures_searched;
    }
    friend bool operator!=(const FaceCounts& a, const FaceCounts& b) noexcept
    {
        return !(a == b);
    }
};

// What scanning makes: the rows, and the counts of faces without one.
struct ScanOutput {
    CharBuffer rows;
    FaceCounts faces;
    // Where faces look up their texture's defaults: set with `all` and
    // texture sources, null otherwise.
    TextureLookup* textures = nullptr;
    // What every row starts with before its classname (MapContext).
    std::string_view row_lead = {};
    // With `records`: the faces' records, and the classname the last
    // classname record among them gave, kept alive so that no other name
    // can take its place.
    CharBuffer records;
    std::shared_ptr<const std::string> record_classname;
};

// True when `text`, after leading white space, starts with one of the
// brush marker comments editors write ahead of each brush.
bool is_brush_marker(std::string_view text) noexcept;

// Classify one map line (without its line terminator; its text ends at
// its first NUL byte), update `context` and add the face's row plus
// `newline` to `out` when the line yields one, or count the face when it
// does not.
void scan_map_line(std::string_view line, BrushContext& context, ScanOutput& out,
                   const ConvertOptions& options, std::string_view newline);

// Brings `context` to the state the scanner is in after `lines` (whole
// lines, the last one may lack its newline), without making any rows: the
// state a piece of map after those lines starts in, its line count too.
void follow_map_text(std::string_view lines, BrushContext& context);

// How a piece of map (whole lines) changes the scanner's state, worked out
// without knowing the state the piece starts in: what its lines set last,
// and how its braces move the depth. Pieces can so be followed side by
// side, and the state at the start of each found by applying the changes
// in order.
class StateChange {
public:
    StateChange() noexcept;

    // Follows `lines`; called once per piece.
    void follow(std::string_view lines);

    // Brings `state`, the state the piece starts in, to the one it ends in.
    // False, with `state` as it was, in the one case a change cannot tell:
    // a piece that starts 8 or more braces deep and opens a brace after its
    // braces came down by 6 or more; such a piece is followed from the
    // state itself.
    bool apply(BrushContext& state) const;

private:
    struct Follower;
    static constexpr unsigned tracked_depths = 8;
    // The count of the entity's brushes, for a piece starting at this depth.
    // And the block open at depth 3, when a '{' opened one.
    struct Track {
        std::uint64_t depth = 0;
        bool reset = false;  // an entity opened: the count starts from 0
        std::int64_t count = 0;
        std::uint64_t entities = 0;       // entities opened
        std::optional<BrushBlock> block;  // null: as it was
        // The block was opened before any brace line set the next block:
        // it is the one the state started with.
        bool block_from_start = false;
    };

    std::shared_ptr<const std::string> classname_;  // null: as it was
    std::uint64_t lines_ = 0;                       // lines of the piece
    std::optional<std::int32_t> brush_;
    std::optional<bool> in_brush_;
    std::optional<BrushBlock> next_block_;  // null: as it was
    std::int64_t depth_add_ = 0;
    std::int64_t depth_floor_ = INT64_MIN / 4;  // no floor yet
    std::int64_t lowest_add_at_open_ = 0;
    Track tracks_[tracked_depths];
};

class MapScanner {
public:
    MapScanner(const ConvertOptions& options, const MapContext& context,
               std::string_view newline);

    // Starts again, with no rows and no line begun, at a line whose
    // earlier lines left the state `context`.
    void restart(const BrushContext& context);

    // Scan every line completed by `block`, keeping the rows in rows().
    void feed(std::string_view block);
    // Scan the last line when the map does not end with a newline.
    void finish();
    std::string_view rows() const noexcept { return out_.rows.text(); }
    // The buffer behind rows(), for a caller that takes it over whole.
    CharBuffer& row_buffer() noexcept { return out_.rows; }
    // With `records`, the records of the faces and entities since the
    // start or the last restart, and the buffer behind them.
    std::string_view records() const noexcept { return out_.records.text(); }
    CharBuffer& record_buffer() noexcept { return out_.records; }
    // The faces without a row since the start or the last restart.
    const FaceCounts& faces() const noexcept { return out_.faces; }
    // The same, counted from zero again.
    FaceCounts take_faces();

    // The same, moving the rows to the end of `csv` as they are made.
    void feed(std::string_view block, std::string& csv);
    void finish(std::string& csv);

private:
    // The lines from `at` on in a block that ends at `end`, its first NUL
    // byte at `first_nul` (`end` when it holds none), read with `Nuls` to
    // cut each line there.
    template <typename Nuls>
    void feed_lines(const char* at, const char* end, const char* first_nul);
    // Counts of nothing yet, telling whether this scanner's textures are
    // looked up.
    FaceCounts no_faces() const;

    BrushContext context_;
    ScanOutput out_;
    std::string partial_line_;
    ConvertOptions options_;
    std::string_view newline_;
    // With `all` and texture sources: this scanner's view of them.
    std::unique_ptr<TextureLookup> textures_;
};

}  // namespace facetab
