/*
 * Checks which names count as patterns and where their directory part ends: just behind the last
 * separator, which on Windows may also be a backslash or a drive's colon.
 */
#include <gtest/gtest.h>

#include "cli/directory_search.hpp"
#include "cli/map_run.hpp"

namespace {

TEST(PatternRun, OnlyAStarMakesAPattern)
{
    EXPECT_TRUE(facetab::has_wildcard("*"));
    EXPECT_TRUE(facetab::has_wildcard("maps/*.map"));
    EXPECT_TRUE(facetab::has_wildcard("a*b?"));
    EXPECT_FALSE(facetab::has_wildcard("a?.map"));
    EXPECT_FALSE(facetab::has_wildcard("[ab].map"));
    EXPECT_FALSE(facetab::has_wildcard(""));
}

TEST(DirectorySearch, DirectoryPartEndsAtTheLastSeparator)
{
    EXPECT_EQ(0u, facetab::directory_part_length("*.map"));
    EXPECT_EQ(5u, facetab::directory_part_length("maps/*.map"));
    EXPECT_EQ(7u, facetab::directory_part_length("a/maps/*"));
    // The root's slash counts as a directory part, so the length is 1; a 0 would mean that no
    // directory was named.
    EXPECT_EQ(1u, facetab::directory_part_length("/*"));
#ifdef _WIN32
    EXPECT_EQ(5u, facetab::directory_part_length("maps\\*.map"));
    EXPECT_EQ(2u, facetab::directory_part_length("C:*.map"));
#else
    // Ordinary name characters on POSIX.
    EXPECT_EQ(0u, facetab::directory_part_length("maps\\*.map"));
    EXPECT_EQ(0u, facetab::directory_part_length("C:*.map"));
#endif
}

}  // namespace
