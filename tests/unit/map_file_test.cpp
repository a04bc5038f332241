// The file conversion reports what happened and prints nothing: the
// caller decides what to show.
#include <gtest/gtest.h>

#include <string>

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
    const facetab::ConvertResult result = facetab::convert_map_file(
        (dir / "a.map").string(), (dir / "a.csv").string(), {false, true});
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(result);
    EXPECT_EQ(facetab::ConvertFailure::none, result.failure);
    EXPECT_EQ("", result.message());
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
    EXPECT_EQ("", facetab::testing::list_dir(dir.path()));
}

}  // namespace
