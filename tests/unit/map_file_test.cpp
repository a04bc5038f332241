// The file conversion reports what happened and prints nothing: the
// caller decides what to show.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "facetab/csv/csv_layouts.hpp"
#include "facetab/run/map_file.hpp"
#include "temp_dir.hpp"

namespace {

using facetab::testing::TempDir;

TEST(MapFile, SuccessIsReportedAndNothingIsPrinted)
{
    TempDir dir;
    facetab::testing::write_file(dir / "a.map",
                                 "// brush 2\n{\n"
                                 "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 1 4 0\n"
                                 "}\n");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The map gives no classname, so the row falls back to worldspawn, and `// brush 2` supplies
    // the 2. Of the face's last three numbers, 1 4 0, the first is the content and the second the
    // surface, while the CSV puts the surface first: 0x4,0x1. The second option asks for the hex
    // columns.
    const facetab::ConvertResult result = facetab::convert_map_file(
        (dir / "a.map").string(), (dir / "a.csv").string(), {false, true});
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(result);
    EXPECT_EQ(facetab::ConvertFailure::none, result.failure);
    EXPECT_EQ("", result.message());
    // The file holds the platform's own newline, so the expected text is built with it rather than
    // with a fixed LF.
    const std::string newline(facetab::native_newline);
    EXPECT_EQ("classname,brush,texture,surf_hex,content_hex" + newline +
                  "worldspawn,2,t,0x4,0x1" + newline,
              facetab::testing::read_file(dir / "a.csv"));
}

TEST(MapFile, FailureCarriesTheWholeMessageAndNothingIsPrinted)
{
    TempDir dir;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const facetab::ConvertResult result = facetab::convert_map_file(
        (dir / "missing.map").string(), (dir / "missing.csv").string(), {});
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_FALSE(result);
    EXPECT_EQ(facetab::ConvertFailure::opening_input, result.failure);
    EXPECT_EQ("Error opening input file: No such file or directory", result.message());
    // An input that cannot be opened must leave the directory empty: no CSV, not even a partial or
    // temporary one.
    EXPECT_EQ("", facetab::testing::list_dir(dir.path()));
}

// Rows into memory that run short of memory the first time they are
// written: what a map split across threads meets where each thread's
// chunks and allocator arena leave no room for its rows.
class ShortOnceRows final : public facetab::RowSink {
public:
    int begun = 0;
    std::string rows;

    facetab::ConvertFailure begin(std::error_code&) override
    {
        ++begun;
        rows.clear();
        return facetab::ConvertFailure::none;
    }
    bool write(std::string_view more, std::error_code&) override
    {
        if (begun == 1) {
            throw std::bad_alloc();
        }
        rows.append(more);
        return true;
    }
    bool abort(std::error_code&) override
    {
        rows.clear();
        return true;
    }
    bool commit(std::error_code&) override { return true; }
};

// A map spread over threads that runs short of memory is converted once
// more on the calling thread alone, one chunk at a time, as one processor
// converts it, and gives the same rows; alone from the start it fails.
TEST(MapFile, MapShortOfMemoryOverThreadsIsConvertedAgainAlone)
{
    TempDir dir;
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 1 4 0\n";
    std::string map;
    for (int brush = 0; brush < 200; ++brush) {
        map += "// brush " + std::to_string(brush) + "\n{\n" + face + "}\n";
    }
    const std::string path = (dir / "a.map").string();
    facetab::testing::write_file(path, map);
    std::string expected;
    for (int brush = 0; brush < 200; ++brush) {
        expected += "worldspawn," + std::to_string(brush) + ",t,0x4,0x1" +
                    std::string(facetab::native_newline);
    }
    for (const unsigned workers : {2u, 0u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        facetab::StreamShape shape;
        shape.chunk_size = 256;
        shape.workers = workers;
        ShortOnceRows rows;
        const facetab::ConvertResult result =
            facetab::convert_map_into(path, rows, {false, true}, nullptr, shape);
        if (workers != 0) {
            EXPECT_TRUE(result) << result.message();
            EXPECT_EQ(2, rows.begun);
            EXPECT_EQ(expected, rows.rows);
        } else {
            EXPECT_EQ("Error reading input file: Cannot allocate memory",
                      result.message());
            EXPECT_EQ(1, rows.begun);
            EXPECT_EQ("", rows.rows);
        }
    }
}

}  // namespace
