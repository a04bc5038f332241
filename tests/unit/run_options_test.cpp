#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.hpp"

namespace {

facetab::RunOptions parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "facetab");
    return facetab::read_command_line(static_cast<int>(args.size()), args.data()).options;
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

TEST(RunOptions, OutputTakesTheFileNameInEachForm)
{
    struct Case {
        std::vector<const char*> args;
        std::optional<std::string_view> output;
        bool full;
    };
    const Case cases[] = {
        {{"a.map"}, std::nullopt, false},
        {{"a.map", "-o", "t.csv"}, "t.csv", false},
        {{"a.map", "--output", "full"}, "full", false},  // a name, not a word
        {{"a.map", "full", "--output=x=y.csv"}, "x=y.csv", true},
        {{"a.map", "--output", "-"}, "-", false},
        {{"a.map", "-o", "t.csv", "--output=u.csv"}, "u.csv", false},  // the last
        {{"-o", "t.csv"}, std::nullopt, false},
        {{"a.map", "--OUTPUT", "t.csv"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.args);
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        EXPECT_EQ(c.output, options.output) << words;
        EXPECT_EQ(c.full, options.convert.full) << words;
    }
    EXPECT_TRUE(parse({"a.map", "line"}).convert.line);
    EXPECT_FALSE(parse({"a.map", "Line", "lines"}).convert.line);
    const auto options = parse({"a.map", "--OUTPUT", "t.csv"});
    EXPECT_EQ((std::vector<std::string_view>{"--OUTPUT", "t.csv"}), options.ignored);
}

// --textures takes the next word as a folder, whatever it is, and every
// one given is kept in order.
TEST(RunOptions, TexturesTakeTheFolderInEachFormInOrder)
{
    struct Case {
        std::vector<const char*> args;
        std::vector<std::string_view> textures;
        std::vector<std::string_view> ignored;
        bool all;
    };
    const Case cases[] = {
        {{"a.map"}, {}, {}, false},
        {{"a.map", "all", "--textures", "mod"}, {"mod"}, {}, true},
        {{"a.map", "--textures=mod", "all"}, {"mod"}, {}, true},
        {{"a.map", "--textures", "mod", "all", "--textures=baseq2"},
         {"mod", "baseq2"},
         {},
         true},
        {{"a.map", "--textures", "all"}, {"all"}, {}, false},  // a name, not a word
        {{"a.map", "--textures", "-o", "x"}, {"-o"}, {"x"}, false},
        {{"a.map", "--textures=C:\\Quake2\\baseq2"}, {"C:\\Quake2\\baseq2"}, {}, false},
        {{"a.map", "--textures==x"}, {"=x"}, {}, false},
        {{"--textures", "mod"}, {}, {"mod"}, false},  // the first argument is the file
        {{"a.map", "--TEXTURES", "mod", "--texture=mod"},
         {},
         {"--TEXTURES", "mod", "--texture=mod"},
         false},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.args);
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        EXPECT_EQ(c.textures, options.textures) << words;
        EXPECT_EQ(c.ignored, options.ignored) << words;
        EXPECT_EQ(c.all, options.convert.all) << words;
        EXPECT_FALSE(options.output) << words;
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
        {{"a.map", "full", "hex", "all", "line"}, true},
        {{"a.map", "full", "hex", "LINE"}, false},
        {{"a.map", "full", "hex", "more"}, false},
        {{"a.map", "full", "hex", "ALL"}, false},
        {{"full", "hex", "all", "full"}, true},
        // An output option takes the next argument as its file name.
        {{"a.map", "-o", "t.csv"}, true},
        {{"a.map", "full", "hex", "all", "--output", "t.csv"}, true},
        {{"a.map", "-o", "full", "hex", "all"}, true},
        {{"a.map", "--output=t.csv", "full", "hex", "all"}, true},
        {{"a.map", "-o", "t.csv", "junk"}, false},
        {{"a.map", "--output=t.csv", "junk", "hex"}, false},
        // One table at most.
        {{"a.map", "-o", "t.csv", "-o", "u.csv"}, false},
        {{"a.map", "--output=t.csv", "-o", "t.csv"}, false},
        // One without a file name is a usage error, however few words.
        {{"a.map", "-o"}, false},
        {{"a.map", "full", "--output"}, false},
        {{"a.map", "--output="}, false},
        {{"-o", "t.csv"}, true},  // the first argument is the file
        // --textures counts as an output option does, with its folder.
        {{"a.map", "all", "--textures", "mod", "--textures", "baseq2"}, true},
        {{"a.map", "all", "--textures=mod", "--textures=baseq2", "hex"}, true},
        {{"a.map", "--textures", "mod", "-o", "t.csv", "full"}, true},
        {{"a.map", "--textures", "mod", "junk", "hex"}, false},
        {{"a.map", "--textures"}, false},
        {{"a.map", "all", "--textures=mod", "--textures"}, false},
        {{"a.map", "--textures="}, false},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = c.args;
        argv.insert(argv.begin(), "facetab");
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        EXPECT_EQ(
            c.ok,
            facetab::read_command_line(static_cast<int>(argv.size()), argv.data()).ok)
            << words;
    }
}

}  // namespace
