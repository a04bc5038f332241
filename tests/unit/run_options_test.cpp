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
        bool all;
    };
    const Case cases[] = {
        {{"a.map"}, false, false, false},
        {{"a.map", "full"}, true, false, false},
        {{"a.map", "hex"}, false, true, false},
        {{"a.map", "all"}, false, false, true},
        {{"a.map", "hex", "full"}, true, true, false},
        {{"a.map", "full", "hex"}, true, true, false},
        {{"a.map", "all", "hex", "full"}, true, true, true},
        {{"a.map", "FULL", "All"}, false, false, false},
        {{"a.map", "fullx", "he"}, false, false, false},
        {{"a.map", "hex", "hex"}, false, true, false},
        {{"full", "hex"}, false, true, false},  // the first argument is the file
        {{"all", "full"}, true, false, false},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.args);
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        EXPECT_EQ(c.full, options.convert.full) << words;
        EXPECT_EQ(c.hex, options.convert.hex) << words;
        EXPECT_EQ(c.all, options.convert.all) << words;
    }
}

TEST(RunOptions, IgnoredWordsAreListedInOrder)
{
    const auto options = parse({"a.map", "b.map", "full", "FULL", "b.map"});
    const std::vector<std::string_view> expected = {"b.map", "FULL", "b.map"};
    EXPECT_EQ(expected, options.ignored);
    EXPECT_TRUE(parse({"a.map", "all", "hex"}).ignored.empty());
}

TEST(RunOptions, ArgumentCount)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    const Case cases[] = {
        {{}, false},
        {{"a.map"}, true},
        {{"a.map", "full", "hex"}, true},
        {{"a.map", "junk", "more"}, true},
        // More than three only when every word after the file is an option.
        {{"a.map", "full", "hex", "all"}, true},
        {{"a.map", "all", "all", "full", "hex"}, true},
        {{"a.map", "full", "hex", "more"}, false},
        {{"a.map", "full", "hex", "ALL"}, false},
        {{"full", "hex", "all", "full"}, true},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = c.args;
        argv.insert(argv.begin(), "facetab");
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        EXPECT_EQ(c.ok, facetab::argument_count_ok(static_cast<int>(argv.size()), argv.data()))
            << words;
    }
}

}  // namespace
