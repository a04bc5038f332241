// A map converted in chunks, on one thread or several, against the same
// map converted whole in memory: however the map is cut and however many
// workers convert it, the rows must come out the same and in order, since
// each chunk starts in the state the lines before it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "convert_text.hpp"
#include "facetab/csv/csv_layouts.hpp"
#include "facetab/parse/map_scanner.hpp"
#include "facetab/run/chunk_pipeline.hpp"
#include "random_map.hpp"
#include "facetab/run/work_pool.hpp"

namespace {

using facetab::ConvertOptions;
using facetab::StreamFailure;
using facetab::StreamShape;

// Reads `map` as a file would be read, and says when its end was reached.
class MemoryMap {
public:
    explicit MemoryMap(std::string map) : map_(std::move(map)) {}

    facetab::ReadBytes reader()
    {
        return [this](char* into, std::size_t size, std::error_code&) {
            const std::size_t count = std::min(size, map_.size() - at_);
            std::memcpy(into, map_.data() + at_, count);
            at_ += count;
            if (count < size) {
                const std::lock_guard<std::mutex> lock(mutex_);
                at_end_ = true;
                reached_end_.notify_all();
            }
            return count;
        };
    }

    // Waits until the whole map was read; false after a minute without.
    bool wait_for_end()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return reached_end_.wait_for(lock, std::chrono::minutes(1),
                                     [&] { return at_end_; });
    }

private:
    std::string map_;
    std::size_t at_ = 0;
    std::mutex mutex_;
    std::condition_variable reached_end_;
    bool at_end_ = false;
};

struct Streamed {
    facetab::StreamResult result;
    std::string rows;
};

Streamed stream(const std::string& map, const ConvertOptions& options,
                const StreamShape& shape)
{
    MemoryMap memory(map);
    Streamed streamed;
    streamed.result = facetab::convert_map_stream(
        memory.reader(),
        [&streamed](std::string_view block, std::error_code&) {
            streamed.rows.append(block);
            return true;
        },
        options, {}, "\n", shape);
    return streamed;
}

std::string rows_in_memory(std::string_view map, const ConvertOptions& options,
                           facetab::FaceCounts* faces = nullptr)
{
    std::string csv;
    const facetab::FaceCounts counted =
        facetab::convert_map_text(map, csv, options, "\n");
    if (faces != nullptr) {
        *faces = counted;
    }
    std::string header;
    facetab::append_header(header, options, "\n");
    return csv.substr(header.size());
}

std::vector<StreamShape> shapes()
{
    return {{1, 0},    {1, 3},
            {7, 1},    {100, 2},
            {4096, 4}, {std::size_t{64} << 10, 4},
            {300, 16}, facetab::default_stream_shape()};
}

// The map with each LF turned into CR LF.
std::string with_crlf(std::string_view map)
{
    std::string crlf;
    for (const char c : map) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

// Rows with the line column against the same rows without it: each is
// the other with its line's number first, the numbers rise, and each
// names a line of the map that is a face (its first character that is not
// white space a '('; lines end at LF).
void expect_line_numbers(std::string_view map, std::string_view numbered,
                         std::string_view plain)
{
    std::vector<std::size_t> line_starts = {0};
    for (std::size_t at = 0; at < map.size(); ++at) {
        if (map[at] == '\n') {
            line_starts.push_back(at + 1);
        }
    }
    std::string stripped;
    std::uint64_t last = 0;
    for (std::size_t at = 0; at < numbered.size();) {
        const std::size_t comma = numbered.find(',', at);
        ASSERT_NE(comma, std::string_view::npos);
        const std::uint64_t line =
            std::stoull(std::string(numbered.substr(at, comma - at)));
        EXPECT_GT(line, last);
        last = line;
        ASSERT_LE(line, line_starts.size());
        std::size_t text = line_starts[line - 1];
        while (text < map.size() && std::strchr(" \t\v\f\r", map[text]) != nullptr &&
               map[text] != '\0') {
            ++text;
        }
        EXPECT_TRUE(text < map.size() && map[text] == '(') << "line " << line;
        const std::size_t end = numbered.find('\n', comma);
        ASSERT_NE(end, std::string_view::npos);
        stripped += numbered.substr(comma + 1, end + 1 - (comma + 1));
        at = end + 1;
    }
    EXPECT_TRUE(stripped == plain);
}

// Rows with the line and entity columns first: each row's entity is the
// number of '{' lines at depth 0 before its line, less one (worldspawn's
// is 0, and so is that of a line before any brace).
void expect_entity_numbers(std::string_view map, std::string_view numbered)
{
    std::vector<std::uint64_t> entity_of_line = {0};  // 1-based lines
    std::uint64_t opened = 0;
    std::uint64_t depth = 0;
    for (std::size_t at = 0; at <= map.size();) {
        const std::size_t end = std::min(map.find('\n', at), map.size());
        std::size_t first = at;
        while (first < end && std::strchr(" \t\v\f\r", map[first]) != nullptr &&
               map[first] != '\0') {
            ++first;
        }
        if (first < end && map[first] == '{') {
            opened += depth == 0 ? 1 : 0;
            ++depth;
        } else if (first < end && map[first] == '}') {
            depth -= depth != 0 ? 1 : 0;
        }
        entity_of_line.push_back(opened != 0 ? opened - 1 : 0);
        at = end + 1;
    }
    for (std::size_t at = 0; at < numbered.size();) {
        const std::size_t comma = numbered.find(',', at);
        const std::size_t second = numbered.find(',', comma + 1);
        ASSERT_NE(second, std::string_view::npos);
        const std::uint64_t line =
            std::stoull(std::string(numbered.substr(at, comma - at)));
        ASSERT_LT(line, entity_of_line.size());
        EXPECT_EQ(std::to_string(entity_of_line[line]), numbered.substr(comma + 1, second - comma - 1))
            << "line " << line;
        at = numbered.find('\n', second) + 1;
    }
}

TEST(MapStream, EveryChunkingGivesTheRowsOfAWholeConversion)
{
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) ";
    const std::string brush = "// brush 3\n{\n";
    const std::vector<std::string> maps = {
        facetab::testing::random_map(31, 4000),
        "",
        "\n",
        "\"classname\" \"info_null\"",
        // The last line has no newline.
        brush + face + "t 1 2 3 0.5 0.25 8 16 1\n" + face + "u 0 0 0 1 1 0 0 0",
        // Lines far longer than the chunks, a classname one among them.
        "\"classname\" \"" + std::string(9000, 'c') + "\"\n" + brush + face +
            std::string(20000, 'w') + " 1 2 3 0.5 0.25 8 16 1\n" + face +
            "t 0 0 0 1 1 0 0 0\n}\n",
        // CR LF line ends, and a lone CR that ends no line.
        with_crlf(facetab::testing::random_map(32, 2000)),
        with_crlf(brush + face + "t 0 0 0 1 1 0 0 0\n" + face +
                  "u 0 0 0 1 1 0 0 0\r" + face + "v 0 0 0 1 1 0 0 0\n}\n"),
    };
    for (std::size_t m = 0; m < maps.size(); ++m) {
        for (const bool all : {false, true}) {
            for (const auto& layout : facetab::every_layout) {
                for (const auto& [line, entity] : {std::pair{false, false},
                                                   {true, false},
                                                   {false, true},
                                                   {true, true}}) {
                    ConvertOptions options = layout.options;
                    options.all = all;
                    options.line = line;
                    options.entity = entity;
                    facetab::FaceCounts faces;
                    const std::string expected =
                        rows_in_memory(maps[m], options, &faces);
                    if (line) {
                        ConvertOptions plain = options;
                        plain.line = false;
                        SCOPED_TRACE("map " + std::to_string(m) + ", line numbers");
                        expect_line_numbers(maps[m], expected,
                                            rows_in_memory(maps[m], plain));
                    }
                    if (line && entity) {
                        SCOPED_TRACE("map " + std::to_string(m) + ", entity numbers");
                        expect_entity_numbers(maps[m], expected);
                    }
                    for (const StreamShape& shape : shapes()) {
                        SCOPED_TRACE("map " + std::to_string(m) + ", " +
                                     std::string(layout.name) + (all ? " all" : "") +
                                     (line ? " line" : "") +
                                     (entity ? " entity" : "") + ", chunks of " +
                                     std::to_string(shape.chunk_size) + ", " +
                                     std::to_string(shape.workers) + " workers");
                        const Streamed streamed = stream(maps[m], options, shape);
                        EXPECT_EQ(streamed.result.failure, StreamFailure::none);
                        EXPECT_EQ(streamed.rows, expected);
                        EXPECT_TRUE(streamed.result.faces == faces);
                    }
                }
            }
        }
    }
}

// Maps converted at once on one shared pool, each from a job of that
// pool, as a pattern run converts them: with more maps than threads, every
// thread may be reading a map and waiting for room, and the chunks still
// get converted. Each map's rows are its own, whole and in order.
TEST(MapStream, MapsSharingOnePoolEachGiveTheirOwnRows)
{
    constexpr std::size_t map_count = 6;
    std::vector<std::string> maps;
    std::vector<std::string> expected;
    for (std::size_t m = 0; m < map_count; ++m) {
        maps.push_back(facetab::testing::random_map(100 + m, 2000));
        expected.push_back(rows_in_memory(maps.back(), {}));
    }
    for (const unsigned threads : {1U, 2U, 5U}) {
        for (const unsigned workers : {1U, 4U}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " +
                         std::to_string(workers) + " workers");
            std::vector<Streamed> streamed(map_count);
            {
                // The pool goes first, its jobs done, before what they use.
                StreamShape shape{std::size_t{1} << 10, workers, nullptr};
                facetab::WorkPool pool(threads);
                shape.pool = &pool;
                for (std::size_t m = 0; m < map_count; ++m) {
                    pool.post_job([&, m] { streamed[m] = stream(maps[m], {}, shape); });
                }
            }
            for (std::size_t m = 0; m < map_count; ++m) {
                EXPECT_EQ(streamed[m].result.failure, StreamFailure::none)
                    << "map " << m;
                EXPECT_EQ(streamed[m].rows, expected[m]) << "map " << m;
            }
        }
    }
}

TEST(MapStream, AReadErrorEndsTheConversion)
{
    for (const StreamShape& shape : {StreamShape{100, 0}, StreamShape{100, 3}}) {
        std::size_t reads = 0;
        bool wrote = false;
        const facetab::StreamResult result = facetab::convert_map_stream(
            [&reads](char* into, std::size_t size, std::error_code& read_error) {
                if (++reads == 3) {
                    read_error = std::make_error_code(std::errc::io_error);
                    return std::size_t{0};
                }
                std::memset(into, '\n', size);
                return size;
            },
            [&wrote](std::string_view, std::error_code&) {
                wrote = true;
                return true;
            },
            {}, {}, "\n", shape);
        EXPECT_EQ(result.failure, StreamFailure::reading)
            << shape.workers << " workers";
        EXPECT_EQ(result.error, std::errc::io_error) << shape.workers << " workers";
        EXPECT_EQ(reads, 3u) << shape.workers << " workers";
    }
}

// The rows written before a failed write are the map's first rows, and
// after it nothing more is written. The failing write waits until the
// whole map is read, so that the chunks after it are all on their way to
// the writer when it fails: passing them over is then the pipeline's
// doing, not the timing's. A write that runs short of memory (rows kept
// in memory, for a table) fails as the conversion's own memory does, on
// whichever thread writes.
TEST(MapStream, AfterAFailedWriteNothingMoreIsWritten)
{
    struct FailedWrite {
        const char* name;
        bool out_of_memory;  // throws std::bad_alloc, instead of returning false
        StreamFailure failure;
        std::errc error;
    };
    const FailedWrite cases[] = {
        {"no space", false, StreamFailure::writing, std::errc::no_space_on_device},
        {"out of memory", true, StreamFailure::reading, std::errc::not_enough_memory},
    };
    const std::string map = facetab::testing::random_map(5, 300);
    constexpr ConvertOptions full_names{true, false};
    const std::string expected = rows_in_memory(map, full_names);
    // Six chunks or so: the map fits the ring of chunks behind the failing
    // one (two per worker and two more), or the reading would wait for the
    // writer forever.
    const std::size_t chunk_size = map.size() / 5 + 1;
    for (const FailedWrite& c : cases) {
        for (const StreamShape& shape :
             {StreamShape{chunk_size, 0}, StreamShape{chunk_size, 3}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(shape.workers) +
                         " workers");
            MemoryMap memory(map);
            std::string rows;
            int blocks_with_rows = 0;
            bool failed = false;
            int writes_after_failure = 0;
            const facetab::StreamResult result = facetab::convert_map_stream(
                memory.reader(),
                [&](std::string_view block, std::error_code& write_error) {
                    if (failed) {
                        ++writes_after_failure;
                    }
                    // The second block that holds rows does not fit.
                    if (!block.empty() && ++blocks_with_rows == 2) {
                        if (shape.workers != 0) {
                            EXPECT_TRUE(memory.wait_for_end());
                        }
                        failed = true;
                        if (c.out_of_memory) {
                            throw std::bad_alloc();
                        }
                        write_error = std::make_error_code(c.error);
                        return false;
                    }
                    rows.append(block);
                    return true;
                },
                full_names, {}, "\n", shape);
            EXPECT_EQ(result.failure, c.failure);
            EXPECT_EQ(result.error, c.error);
            EXPECT_EQ(writes_after_failure, 0);
            EXPECT_FALSE(rows.empty());
            EXPECT_EQ(rows, expected.substr(0, rows.size()));
        }
    }
}

// The state a chunk starts in comes from following the lines before it
// without converting them: the same state the scanner reaches.
TEST(MapStream, FollowingLinesReachesTheScannersState)
{
    const std::string map = facetab::testing::random_map(8, 3000);
    facetab::BrushContext followed;
    facetab::BrushContext scanned;
    std::size_t at = 0;
    facetab::ScanOutput ignored;
    while (at < map.size()) {
        const std::size_t end = map.find('\n', at);
        const std::string_view line(map.data() + at, end - at + 1);
        facetab::follow_map_text(line, followed);
        std::string_view text = line.substr(0, line.size() - 1);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        facetab::scan_map_line(text, scanned, ignored, {}, "\n");
        ASSERT_EQ(*followed.classname, *scanned.classname) << line;
        ASSERT_EQ(followed.brush, scanned.brush) << line;
        ASSERT_EQ(followed.in_brush, scanned.in_brush) << line;
        ASSERT_EQ(followed.depth, scanned.depth) << line;
        ASSERT_EQ(followed.entity_brushes, scanned.entity_brushes) << line;
        ASSERT_EQ(followed.entities, scanned.entities) << line;
        ASSERT_EQ(followed.next_block, scanned.next_block) << line;
        ASSERT_EQ(followed.block, scanned.block) << line;
        at = end + 1;
    }
}

}  // namespace

namespace {

// A piece's change, applied to the state it starts in, gives the state
// that following the piece from there gives: for pieces of every size of
// random maps, from the state the map itself reaches and from made-up
// states of every depth.
TEST(MapStream, StateChangesComposeAsFollowingDoes)
{
    facetab::testing::Random random(77);
    std::size_t undecided = 0;
    for (const std::uint64_t seed : {3u, 4u, 5u}) {
        const std::string map = facetab::testing::random_map(seed, 3000);
        facetab::BrushContext reached;
        std::size_t at = 0;
        while (at < map.size()) {
            // A piece of 1 to 60 whole lines.
            std::size_t end = at;
            for (std::size_t lines = 1 + random.below(60);
                 lines > 0 && end < map.size(); --lines) {
                end = map.find('\n', end);
                end = end == std::string::npos ? map.size() : end + 1;
            }
            const std::string_view piece(map.data() + at, end - at);
            facetab::StateChange change;
            change.follow(piece);
            facetab::BrushContext made_up;
            made_up.depth = random.below(12);
            made_up.entity_brushes = static_cast<std::int32_t>(random.below(5));
            made_up.entities = random.below(5);
            made_up.in_brush = random.below(2) == 0;
            made_up.brush = 42;
            const facetab::BrushBlock blocks[] = {facetab::BrushBlock::none,
                                                  facetab::BrushBlock::primitive,
                                                  facetab::BrushBlock::patch};
            made_up.next_block = blocks[random.below(3)];
            made_up.block = blocks[random.below(3)];
            for (facetab::BrushContext start : {reached, made_up}) {
                facetab::BrushContext followed = start;
                facetab::follow_map_text(piece, followed);
                facetab::BrushContext applied = start;
                if (!change.apply(applied)) {
                    ++undecided;
                    EXPECT_GE(start.depth, 8u);
                    continue;
                }
                ASSERT_EQ(*followed.classname, *applied.classname) << piece;
                ASSERT_EQ(followed.brush, applied.brush) << piece;
                ASSERT_EQ(followed.in_brush, applied.in_brush) << piece;
                ASSERT_EQ(followed.depth, applied.depth) << piece;
                ASSERT_EQ(followed.entity_brushes, applied.entity_brushes) << piece;
                ASSERT_EQ(followed.entities, applied.entities) << piece;
                ASSERT_EQ(followed.next_block, applied.next_block) << piece;
                ASSERT_EQ(followed.block, applied.block) << piece;
            }
            facetab::follow_map_text(piece, reached);
            at = end;
        }
    }
    // The maps' own states never need following a piece again.
    EXPECT_LT(undecided, 200u);
}

}  // namespace
