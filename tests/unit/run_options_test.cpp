#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_options.hpp"

namespace {

facetab::RunOptions parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "facetab");
    return facetab::parse_run_options(static_cast<int>(args.size()), args.data());
}

TEST(RunOptions, WordsAreExactAndOrderFree)
{
    struct Case {
        std::vector<const char*> args;
        bool full;
        bool hex;
    };
    const Case cases[] = {
        {{"a.map"}, false, false},
        {{"a.map", "full"}, true, false},
        {{"a.map", "hex"}, false, true},
        {{"a.map", "hex", "full"}, true, true},
        {{"a.map", "full", "hex"}, true, true},
        {{"a.map", "FULL"}, false, false},
        {{"a.map", "fullx", "he"}, false, false},
        {{"a.map", "hex", "hex"}, false, true},
        {{"full", "hex"}, false, true},  // the first argument is the file
    };
    for (const auto& c : cases) {
        const auto options = parse(c.args);
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        EXPECT_EQ(c.full, options.convert.full) << words;
        EXPECT_EQ(c.hex, options.convert.hex) << words;
    }
}

TEST(RunOptions, ArgumentCount)
{
    EXPECT_FALSE(facetab::argument_count_ok(1));
    EXPECT_TRUE(facetab::argument_count_ok(2));
    EXPECT_TRUE(facetab::argument_count_ok(4));
    EXPECT_FALSE(facetab::argument_count_ok(5));
}

}  // namespace
