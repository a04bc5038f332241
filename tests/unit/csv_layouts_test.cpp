/*
 * Checks the fixed text of the CSV output against tables: the header line that header_line builds
 * from each layout's options, and the quoting that append_csv_field gives a single field. The
 * expected headers stand in the order of every_layout, so reordering, renaming or adding a layout
 * fails here.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "facetab/csv/csv_layouts.hpp"

namespace {

TEST(CsvLayouts, HeaderLines)
{
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"short_name", "classname,brush,texture,surf,content"},
        {"full_name",
         "classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
         "v_stretch,surf,content,value"},
        {"short_hex", "classname,brush,texture,surf_hex,content_hex"},
        {"full_hex",
         "classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
         "v_stretch,surf_hex,content_hex,value"},
    };
    // A fatal check, because the loop below indexes every_layout by the size of this table.
    ASSERT_EQ(std::size(expected), facetab::every_layout.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& layout = facetab::every_layout[i];
        EXPECT_EQ(expected[i].first, layout.name);
        EXPECT_EQ(expected[i].second, facetab::header_line(layout.options))
            << layout.name;
    }
}

TEST(CsvLayouts, OnlyFieldsThatNeedItAreQuoted)
{
    // A quote is doubled and the field wrapped: the three characters a"b become six.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},   {"Metal Lite", "Metal Lite"}, {"", ""},
        {"a,b", "\"a,b\""},   {"a\"b", "\"a\"\"b\""},       {"\"", "\"\"\"\""},
        {"cr\r", "\"cr\r\""}, {"lf\n", "\"lf\n\""},
    };
    for (const auto& [field, expected] : cases) {
        std::string out;
        facetab::append_csv_field(out, field);
        EXPECT_EQ(expected, out) << field;
    }
}

}  // namespace
