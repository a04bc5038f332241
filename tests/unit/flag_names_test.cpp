/*
 * Checks the text made of two kinds of flag words, surface and content: the names of the set bits
 * from the lowest up, joined by &, and "0" when no bit is set. A bit without a name appears as a
 * prefix and its value in hex. Two small helpers turn the library's calls, which write into a
 * string, into functions that return one. The table runs the same word through both, and the tests
 * after it take words with all or nearly all bits set.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "facetab/convert.hpp"

namespace {

// Starts from an empty string on each call, so no text of an earlier word can get into the result.
std::string surface(std::int32_t flags)
{
    std::string text;
    facetab::surface_flag_names(flags, text);
    return text;
}

std::string content(std::int32_t flags)
{
    std::string text;
    facetab::content_flag_names(flags, text);
    return text;
}

// One word with its expected text in both readings: 0x80008 has bits 3 and 19, which are Wrap and
// Water for a surface but Lava and current_90 for content.
struct FlagCase {
    std::int32_t flags;
    const char* surface;
    const char* content;
};

// Googletest finds this by argument lookup and shows the word in a failing case, in decimal: 0x20
// appears as 32.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.flags; }

class FlagNames : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagNames, JoinSetBitsInBitOrder)
{
    EXPECT_EQ(GetParam().surface, surface(GetParam().flags));
    EXPECT_EQ(GetParam().content, content(GetParam().flags));
}

// INT32_MIN has only the sign bit set and must still give 0x80000000, without a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Table, FlagNames,
    ::testing::Values(
        FlagCase{0, "0", "0"}, FlagCase{3, "Light&Slick", "Solid&Window"},
        FlagCase{0x80008, "Wrap&Water", "Lava&current_90"},
        FlagCase{0x20, "Trans66", "Water"},
        FlagCase{0x10000, "Surf_0x10000", "Player Clip"},
        FlagCase{0x1000000, "Metal Lite", "origin"},
        FlagCase{0x30000000, "Reflect Fake&Reflect Light", "translucent&Ladder"},
        FlagCase{INT32_MIN, "Surf_0x80000000", "Cont_0x80000000"},
        FlagCase{0x40000100, "Hint&Surf_0x40000000", "Cont_0x100&Cont_0x40000000"}));

TEST(FlagNames, AllBitsSetNameEveryBit)
{
    EXPECT_EQ(
        "Light&Slick&Sky&Wrap&Trans33&Trans66&Flowing&NoDraw&Hint&Skip&"
        "Specular&Diffuse&Alpha&Mirror&Wndw33&Wndw66&Surf_0x10000&"
        "Surf_0x20000&Surf_0x40000&Water&Concrete&Fabric&Gravel&Metal&"
        "Metal Lite&Tin&Tile&Wood&Reflect Fake&Reflect Light&"
        "Surf_0x40000000&Surf_0x80000000",
        surface(-1));
    EXPECT_EQ(
        "Solid&Window&Aux&Lava&Slime&Water&Mist&Fence&Cont_0x100&Cont_0x200&"
        "Cont_0x400&Cont_0x800&Cont_0x1000&Cont_0x2000&Cont_0x4000&"
        "Cont_0x8000&Player Clip&Monster Clip&current_0&current_90&"
        "current_180&current_270&current_up&current_down&origin&monster&"
        "corpse&detail&translucent&Ladder&Cont_0x40000000&Cont_0x80000000",
        content(-1));
    // The lengths include the 31 separators between 32 names.
    EXPECT_EQ(263u, surface(-1).size());
    EXPECT_EQ(310u, content(-1).size());
}

TEST(FlagNames, SaturatedWordHasBitsZeroToThirty)
{
    // INT32_MAX is -1 without bit 31, so its text is the full one cut before the last &, which
    // drops Cont_0x80000000.
    const std::string all = content(-1);
    EXPECT_EQ(all.substr(0, all.rfind('&')), content(INT32_MAX));
}

}  // namespace
