#include <gtest/gtest.h>

#include <string>

#include "convert.hpp"
#include "csv_layouts.hpp"

namespace {

TEST(CsvLayouts, HeaderLines)
{
    EXPECT_EQ("classname,brush,texture,surf,content",
              facetab::header_line(false, false));
    EXPECT_EQ("classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
              "v_stretch,surf,content,value",
              facetab::header_line(true, false));
    EXPECT_EQ("classname,brush,texture,surf_hex,content_hex",
              facetab::header_line(false, true));
    EXPECT_EQ("classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
              "v_stretch,surf_hex,content_hex,value",
              facetab::header_line(true, true));
}

TEST(CsvLayouts, OnlyFieldsThatNeedItAreQuoted)
{
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"Metal Lite", "Metal Lite"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"a\"b", "\"a\"\"b\""},
        {"\"", "\"\"\"\""},
        {"cr\r", "\"cr\r\""},
        {"lf\n", "\"lf\n\""},
    };
    for (const auto& [field, expected] : cases) {
        std::string out;
        facetab::append_csv_field(out, field);
        EXPECT_EQ(expected, out) << field;
    }
}

}  // namespace
