/*
 * Runs facetab::read_command_line on small tables of command lines and compares what comes back:
 * the options, the words it ignored, the file name, whether the line can be run and the cause when
 * it cannot. Tests that look at the options alone go through parse, which drops the rest; the
 * others put the program name in front themselves and call the reader directly. The options are
 * filled in even when the line is refused, so a row's expected options say nothing about whether
 * it would run. Rows do not depend on each other.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_options.hpp"

namespace {

// Returns the options and drops ok, input and cause, so a test can look at the options of a line
// that would be refused, such as one with two outputs. args dies on return, but the words it
// points to are string literals, so text views in the returned options still refer to live
// characters.
facetab::RunOptions parse(std::vector<const char*> args)
{
    // argv[0] is the program name, not an argument: without it, a.map would be skipped as the
    // program and full taken for the file. The insert changes only this copy, so the caller's row
    // stays as written.
    args.insert(args.begin(), "facetab");
    return facetab::read_command_line(static_cast<int>(args.size()), args.data()).options;
}

// A word sets its flag only when it matches whole and in lower case, so FULL, fullx and he set
// nothing, and a repeated hex is the same as one. The first argument is used up as the file name
// before words are matched: full hex sets hex alone.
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
        // The rows have no names, so their arguments are joined into the failure message to tell
        // which one failed.
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        // All three flags are checked for each row, so a word that also set another word's flag
        // would fail.
        EXPECT_EQ(c.full, options.convert.full) << words;
        EXPECT_EQ(c.hex, options.convert.hex) << words;
        EXPECT_EQ(c.all, options.convert.all) << words;
    }
}

// The value after the first = runs to the end of the argument, so --output=x=y.csv gives x=y.csv.
// A second output replaces the first in the options, although ArgumentCount expects such a line to
// be refused.
TEST(RunOptions, OutputTakesTheFileNameInEachForm)
{
    struct Case {
        std::vector<const char*> args;
        // nullopt means that no output option was read, which differs from "-", a value passed on
        // as given.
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
        {{"-o", "t.csv", "a.map"}, "t.csv", false},  // before the file name
        {{"a.map", "--OUTPUT", "t.csv"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.args);
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        EXPECT_EQ(c.output, options.output) << words;
        // Guards the row --output full: the word is used up as the name and must not set the flag
        // as well.
        EXPECT_EQ(c.full, options.convert.full) << words;
    }
    EXPECT_TRUE(parse({"a.map", "line"}).convert.line);
    EXPECT_FALSE(parse({"a.map", "Line", "lines"}).convert.line);
    // An option in the wrong case is no option, so it does not take the next word as its name:
    // both --OUTPUT and t.csv end up in ignored.
    const auto options = parse({"a.map", "--OUTPUT", "t.csv"});
    EXPECT_EQ((std::vector<std::string_view>{"--OUTPUT", "t.csv"}), options.ignored);
}

// --textures takes the next word as a folder, whatever it is, and every
// one given is kept in order.
TEST(RunOptions, TexturesTakeTheFolderInEachFormInOrder)
{
    // textures and ignored together show where a word went: in --textures -o x, -o becomes the
    // folder and x, left without an option, is ignored. Whole lists are compared, so order and
    // repeats count.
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
        {{"--textures", "mod", "a.map"}, {"mod"}, {}, false},  // before the file name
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
        // No row expects an output; the one with -o after --textures would set it to x if the
        // folder were read as an option.
        EXPECT_FALSE(options.output) << words;
    }
}

// Repeats are kept: the five arguments leave b.map, FULL, b.map, since a.map is the file and full
// an option word. A second file name gets no special treatment; it is one more unknown word.
TEST(RunOptions, IgnoredWordsAreListedInOrder)
{
    const auto options = parse({"a.map", "b.map", "full", "FULL", "b.map"});
    const std::vector<std::string_view> expected = {"b.map", "FULL", "b.map"};
    EXPECT_EQ(expected, options.ignored);
    EXPECT_TRUE(parse({"a.map", "all", "hex"}).ignored.empty());
}

// Up to three arguments may include unknown words; with four or more, one unknown word after the
// file refuses the line. An option and its separate name count as two, so a.map -o t.csv junk has
// four and fails, while a.map junk more has three and passes. A missing file name, a missing
// option value or a second output refuses the line whatever its length.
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
        {{"-o", "t.csv"}, false},  // an option and its name, but no file name
        {{"-o", "t.csv", "a.map", "full", "hex"}, true},
        {{"--", "a.map", "full", "hex"}, true},  // "--" is not counted
        {{"--", "a.map", "full", "junk"}, true},
        {{"--", "a.map", "full", "hex", "junk"}, false},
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
        // Built here and not through parse, which would drop ok. The copy leaves c.args without
        // the program name for the message.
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

// The file name is the first word that is no output or --textures option
// nor the name after one, or the word after "--"; the options are read on
// both sides of it, and the option words only after it.
TEST(RunOptions, OptionsBeforeAndAfterTheFileName)
{
    // Each row gives the whole outcome, so a word read on the wrong side of the file name shows in
    // several fields: if all a.map took all as an option word, input, ignored and all would each
    // differ.
    struct Case {
        std::vector<const char*> args;
        std::string_view input;
        std::optional<std::string_view> output;
        std::vector<std::string_view> textures;
        std::vector<std::string_view> ignored;
        bool all;
    };
    const Case cases[] = {
        {{"-o", "t.csv", "a.map", "all"}, "a.map", "t.csv", {}, {}, true},
        {{"--output=t.csv", "a.map"}, "a.map", "t.csv", {}, {}, false},
        {{"--output", "-", "a.map"}, "a.map", "-", {}, {}, false},
        {{"--textures", "mod", "--textures=base", "a.map", "all"},
         "a.map",
         std::nullopt,
         {"mod", "base"},
         {},
         true},
        {{"--textures", "mod", "a.map", "-o", "t.csv", "--textures", "base"},
         "a.map",
         "t.csv",
         {"mod", "base"},
         {},
         false},
        {{"--textures", "-o", "a.map"}, "a.map", std::nullopt, {"-o"}, {}, false},
        {{"-o", "all", "a.map"}, "a.map", "all", {}, {}, false},
        // The option words only after the file name: before it, the first
        // is the file name.
        {{"all", "a.map"}, "all", std::nullopt, {}, {"a.map"}, false},
        {{"-o", "t.csv", "all", "all"}, "all", "t.csv", {}, {}, true},
        // A word that is no option is the file name, even with a '-'.
        {{"--help", "hex"}, "--help", std::nullopt, {}, {}, false},
        {{"-x", "a.map"}, "-x", std::nullopt, {}, {"a.map"}, false},
        // "--" ends the options: the next word is the file name, and no
        // later word is an option.
        {{"--", "-o"}, "-o", std::nullopt, {}, {}, false},
        {{"-o", "t.csv", "--", "--textures", "all"}, "--textures", "t.csv", {}, {}, true},
        {{"--", "--", "all"}, "--", std::nullopt, {}, {}, true},
        {{"a.map", "--", "-o", "t.csv"}, "a.map", std::nullopt, {}, {"-o", "t.csv"}, false},
        {{"a.map", "all", "--", "--textures=mod"},
         "a.map",
         std::nullopt,
         {},
         {"--textures=mod"},
         true},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = c.args;
        argv.insert(argv.begin(), "facetab");
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        const auto line =
            facetab::read_command_line(static_cast<int>(argv.size()), argv.data());
        // Every row here can be run, so those with an unknown word stay within three arguments;
        // a.map -- -o t.csv does because -- is not counted.
        EXPECT_TRUE(line.ok) << words;
        EXPECT_EQ("", line.cause) << words;
        EXPECT_EQ(c.input, line.input) << words;
        EXPECT_EQ(c.output, line.options.output) << words;
        EXPECT_EQ(c.textures, line.options.textures) << words;
        EXPECT_EQ(c.ignored, line.options.ignored) << words;
        // Option words still count after --, which ends only the dashed options: in -- -- all, the
        // second -- is the file name and all sets its flag.
        EXPECT_EQ(c.all, line.options.convert.all) << words;
    }
}

// A command line that cannot be run names the first reason on it that
// the usage text does not tell.
TEST(RunOptions, TheFirstCauseIsTold)
{
    // Starts with the quote that closes the offending word, so a row adds only the text up to and
    // including that word. The full message is compared, so this word list has to match the one
    // the reader prints.
    const std::string not_a_word =
        "\" is not an option word (full, hex, all, line, "
        "entity, check), an option or an existing file";
    struct Case {
        std::vector<const char*> args;
        std::string cause;  // empty: none
    };
    // A repeated -o without a value is reported as lacking its name, not as given twice. A missing
    // name is told with the option as typed, -o or --output, while a repeat is told as --output
    // for both spellings.
    const Case cases[] = {
        {{}, ""},  // the usage text says it all
        {{"a.map", "all", "fulll", "hex"}, "Error: \"fulll" + not_a_word},
        {{"a.map", "all", "--texture", "../mymod"}, "Error: \"--texture" + not_a_word},
        {{"-o", "t.csv", "a.map", "ALL"}, "Error: \"ALL" + not_a_word},
        {{"a.map", "-o"}, "Error: -o needs a file name"},
        {{"a.map", "all", "--output"}, "Error: --output needs a file name"},
        {{"--output=", "a.map"}, "Error: --output needs a file name"},
        {{"a.map", "--textures"}, "Error: --textures needs a folder name"},
        {{"a.map", "--textures="}, "Error: --textures needs a folder name"},
        {{"a.map", "-o", "t.csv", "--output=u.csv"}, "Error: --output is given twice"},
        {{"-o", "t.csv", "a.map", "-o", "u.csv"}, "Error: --output is given twice"},
        {{"-o", "t.csv"}, "Error: no file name or pattern is given"},
        {{"--textures", "mod", "--"}, "Error: no file name or pattern is given"},
        {{"-o"}, "Error: -o needs a file name"},
        // The first on the command line wins.
        {{"a.map", "junk", "hex", "-o"}, "Error: \"junk" + not_a_word},
        {{"a.map", "-o", "t.csv", "-o", "u.csv", "junk"},
         "Error: --output is given twice"},
        {{"a.map", "-o", "t.csv", "-o"}, "Error: -o needs a file name"},
        {{"--output=", "-o", "t.csv", "a.map"}, "Error: --output needs a file name"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = c.args;
        argv.insert(argv.begin(), "facetab");
        std::string words;
        for (const char* arg : c.args) {
            words += std::string(" ") + arg;
        }
        const auto line =
            facetab::read_command_line(static_cast<int>(argv.size()), argv.data());
        // An empty cause does not mean success: a line without arguments is refused with none, so
        // a caller has to test ok.
        EXPECT_FALSE(line.ok) << words;
        EXPECT_EQ(c.cause, line.cause) << words;
    }
}

// The word must match whole, in lower case and after the file name, as the other words do. The
// warning spells out the same word list as not_a_word above, so a new option word changes both
// texts.
TEST(RunOptions, EntityIsAnOptionWord)
{
    EXPECT_TRUE(parse({"a.map", "entity"}).convert.entity);
    EXPECT_FALSE(parse({"a.map", "Entity", "entities"}).convert.entity);
    EXPECT_FALSE(parse({"entity", "hex"}).convert.entity);  // the file name
    EXPECT_TRUE(facetab::is_option_word("entity"));
    EXPECT_EQ(
        "Warning: ignoring \"x\": not an option word (full, hex, all, line, entity, check)",
        facetab::ignored_word_warning("x"));
}

}  // namespace
