/*
 * Pins how an output name is made from an input name: a final lower-case .map gives way to .csv,
 * and a name with another ending, or none, has .csv added.
 */
#include <gtest/gtest.h>

#include "cli/output_name.hpp"

namespace {

TEST(OutputName, ReplacesOnlyAnExactMapEnding)
{
    const std::pair<const char*, const char*> cases[] = {
        {"level.map", "level.csv"},
        {"level.MAP", "level.MAP.csv"},
        {"level", "level.csv"},
        {"level.map.bak", "level.map.bak.csv"},
        {"maps.v2/level", "maps.v2/level.csv"},
        {"maps/level.map", "maps/level.csv"},
        {".map", ".csv"},
        {"a.csv", "a.csv.csv"},
        {"notes.txt", "notes.txt.csv"},
        {"dir.map/x", "dir.map/x.csv"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(expected, facetab::output_name(input)) << input;
    }
}

TEST(OutputName, LongNamesAreNotCut)
{
    // The result is 3004 characters, so a smaller fixed buffer would cut it.
    const std::string name(3000, 'n');
    EXPECT_EQ(name + ".csv", facetab::output_name(name + ".map"));
}

}  // namespace
