// A map file converted in chunks, on one thread or several, against the
// same map converted whole in memory: however the map is cut and however
// many workers convert it, the rows must come out the same and in order,
// since each chunk starts in the state the lines before it left.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "convert.hpp"
#include "map_scanner.hpp"
#include "map_stream.hpp"
#include "random_map.hpp"
#include "temp_dir.hpp"

namespace {

using facetab::StreamFailure;
using facetab::StreamShape;

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

struct Streamed {
    StreamFailure failure = StreamFailure::none;
    std::error_code error;
    std::string rows;
};

Streamed stream_file(const std::filesystem::path& path, bool full, bool hex,
                     const StreamShape& shape, const facetab::WriteRows& write)
{
    const std::unique_ptr<std::FILE, FileCloser> in(
        std::fopen(path.string().c_str(), "rb"));
    EXPECT_NE(in, nullptr);
    Streamed streamed;
    if (in) {
        streamed.failure = facetab::convert_map_stream(in.get(), write, full, hex,
                                                       "\n", shape, streamed.error);
    }
    return streamed;
}

Streamed stream_file(const std::filesystem::path& path, bool full, bool hex,
                     const StreamShape& shape)
{
    std::string rows;
    Streamed streamed = stream_file(path, full, hex, shape,
                                    [&rows](std::string_view block, std::error_code&) {
                                        rows.append(block);
                                        return true;
                                    });
    streamed.rows = rows;
    return streamed;
}

std::string rows_in_memory(std::string_view map, bool full, bool hex)
{
    std::string csv;
    facetab::convert_map_text(map, csv, full, hex, "\n");
    std::string header;
    facetab::append_header(header, full, hex, "\n");
    return csv.substr(header.size());
}

std::vector<StreamShape> shapes()
{
    return {{1, 0},    {1, 3},         {7, 1},
            {100, 2},  {4096, 4},      {std::size_t{64} << 10, 4},
            {300, 16}, facetab::default_stream_shape()};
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
    };
    const facetab::testing::TempDir dir;
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const auto path = dir / ("map" + std::to_string(m) + ".map");
        facetab::testing::write_file(path, maps[m]);
        for (int layout = 0; layout < 4; ++layout) {
            const bool full = (layout & 1) != 0;
            const bool hex = (layout & 2) != 0;
            const std::string expected = rows_in_memory(maps[m], full, hex);
            for (const StreamShape& shape : shapes()) {
                const Streamed streamed = stream_file(path, full, hex, shape);
                EXPECT_EQ(streamed.failure, StreamFailure::none);
                EXPECT_EQ(streamed.rows, expected)
                    << "map " << m << ", layout " << layout << ", chunks of "
                    << shape.chunk_size << ", " << shape.workers << " workers";
            }
        }
    }
}

// The rows written before a failed write are the map's first rows, and
// after it nothing more is written.
TEST(MapStream, AfterAFailedWriteNothingMoreIsWritten)
{
    const std::string map = facetab::testing::random_map(5, 3000);
    const std::string expected = rows_in_memory(map, true, false);
    const facetab::testing::TempDir dir;
    const auto path = dir / "map.map";
    facetab::testing::write_file(path, map);
    for (const StreamShape& shape : {StreamShape{200, 0}, StreamShape{200, 3}}) {
        std::string rows;
        int rows_written = 0;
        bool failed = false;
        int writes_after_failure = 0;
        const Streamed streamed = stream_file(
            path, true, false, shape,
            [&](std::string_view block, std::error_code& error) {
                if (failed) {
                    ++writes_after_failure;
                }
                // The fifth block that holds rows does not fit.
                if (!block.empty() && ++rows_written == 5) {
                    failed = true;
                    error = std::make_error_code(std::errc::no_space_on_device);
                    return false;
                }
                rows.append(block);
                return true;
            });
        EXPECT_EQ(streamed.failure, StreamFailure::writing);
        EXPECT_EQ(streamed.error, std::errc::no_space_on_device);
        EXPECT_EQ(writes_after_failure, 0) << shape.workers << " workers";
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(rows, expected.substr(0, rows.size()));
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
    std::string ignored;
    while (at < map.size()) {
        const std::size_t end = map.find('\n', at);
        const std::string_view line(map.data() + at, end - at + 1);
        facetab::follow_map_text(line, followed);
        std::string_view text = line.substr(0, line.size() - 1);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        facetab::scan_map_line(text, scanned, ignored, false, false, "\n");
        ASSERT_EQ(followed.classname, scanned.classname) << line;
        ASSERT_EQ(followed.brush, scanned.brush) << line;
        ASSERT_EQ(followed.in_brush, scanned.in_brush) << line;
        at = end + 1;
    }
}

}  // namespace
