/*
 * Runs the converter on one map at a time and checks what a user sees of it: the exit status, both
 * output streams, the bytes of the CSV and the names left in the directory. Apart from the usage
 * test, each test fills a temporary directory of its own, starts the program there through
 * facetab_in and then reads the files back, so no test depends on another. The failing runs also
 * check that an older CSV keeps its contents or that no new file appears.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

// Reads the file anew on each call. Tests write the text into their own directory and convert that
// copy, because the CSV lands beside its input and would otherwise end up among the fixtures.
// FACETAB_FIXTURES has to be defined by the build.
std::string fixture(std::string_view name)
{
    return read_file(fs::path(FACETAB_FIXTURES) / name);
}

// No argument at all, and a fourth one that is unknown. Among three arguments such a word is
// merely ignored with a warning, as "junk" is in the layout cases below.
TEST(SingleFile, WrongArgumentCountPrintsUsage)
{
    expect_usage({}, fixture("two_entities.map"));
    expect_usage(
        {"a.map", "full", "hex", "more"}, fixture("two_entities.map"),
        "Error: \"more\" is not an option word (full, hex, all, line, entity, check), "
        "an option or an existing file");
}

// The options follow the map's name on the command line. Since err defaults to empty, a case that
// leaves it out demands a silent error stream.
struct LayoutCase {
    std::vector<std::string> options;
    std::string csv;
    std::string err = "";  // the warnings for ignored words
};

TEST(SingleFile, WritesTheLayoutTheOptionsChoose)
{
    // "full" adds the shift, rotation, stretch and value columns, and "hex" swaps the flag names
    // for numbers: Sky becomes 0x4 and Solid 0x1. The two combine in either order with the same
    // result. Option words are matched by case, so "FULL" gets a warning and the default layout.
    const LayoutCase cases[] = {
        {{},
         lines({"classname,brush,texture,surf,content",
                "worldspawn,0,base/floor,0,0", "func_wall,3,sky1,Sky,Solid"})},
        {{"FULL"},
         lines({"classname,brush,texture,surf,content",
                "worldspawn,0,base/floor,0,0", "func_wall,3,sky1,Sky,Solid"}),
         "Warning: ignoring \"FULL\": not an option word (full, hex, all, line, entity, check)\n"},
        {{"full"},
         lines({"classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
                "v_stretch,surf,content,value",
                "worldspawn,0,base/floor,0,0,0,1.000000,1.000000,0,0,0",
                "func_wall,3,sky1,-7,16,90,0.500000,2.000000,Sky,Solid,10"})},
        {{"hex"},
         lines({"classname,brush,texture,surf_hex,content_hex",
                "worldspawn,0,base/floor,0x0,0x0", "func_wall,3,sky1,0x4,0x1"})},
        {{"hex", "junk"},
         lines({"classname,brush,texture,surf_hex,content_hex",
                "worldspawn,0,base/floor,0x0,0x0", "func_wall,3,sky1,0x4,0x1"}),
         "Warning: ignoring \"junk\": not an option word (full, hex, all, line, entity, check)\n"},
        {{"hex", "full"},
         lines({"classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
                "v_stretch,surf_hex,content_hex,value",
                "worldspawn,0,base/floor,0,0,0,1.000000,1.000000,0x0,0x0,0",
                "func_wall,3,sky1,-7,16,90,0.500000,2.000000,0x4,0x1,10"})},
        {{"full", "hex"},
         lines({"classname,brush,texture,h_shift,v_shift,rotate,h_stretch,"
                "v_stretch,surf_hex,content_hex,value",
                "worldspawn,0,base/floor,0,0,0,1.000000,1.000000,0x0,0x0,0",
                "func_wall,3,sky1,-7,16,90,0.500000,2.000000,0x4,0x1,10"})},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "level.map", fixture("two_entities.map"));
        // The map's name counts as an argument: with two options there are three, the most at
        // which an unknown word still passes with a warning. A case with a third option could not
        // expect status 0 for "junk".
        std::vector<std::string> args{"level.map"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(command_line(args));
        const auto result = facetab_in(dir, args);
        EXPECT_EQ(0, result.status);
        EXPECT_EQ(
            "Processing: level.map\n"
            "File processing complete. Output saved to: level.csv\n",
            result.out);
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ(c.csv, read_file(dir / "level.csv"));
        // Just the map and its CSV: a temporary file left over from the writing would show up
        // here.
        EXPECT_EQ("level.csv\nlevel.map\n", list_dir(dir.path()));
    }
}

TEST(SingleFile, FirstArgumentIsAlwaysTheFileName)
{
    TempDir dir;
    write_file(dir / "full", fixture("two_entities.map"));
    // Were the first word taken as an option too, the table would have the shift and stretch
    // columns. The expected header has only the hex ones, so "full" serves as the file name and
    // nothing else.
    const auto result = facetab_in(dir, {"full", "hex"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(lines({"classname,brush,texture,surf_hex,content_hex",
                     "worldspawn,0,base/floor,0x0,0x0", "func_wall,3,sky1,0x4,0x1"}),
              read_file(dir / "full.csv"));
}

TEST(SingleFile, CsvLandsBesideTheInput)
{
    // Only a lower-case ".map" at the very end is replaced; any other name has ".csv" added whole.
    // So level.map gives level.csv, but level.MAP gives level.MAP.csv and level.map.bak gives
    // level.map.bak.csv.
    const std::pair<const char*, const char*> cases[] = {
        {"maps/level.map", "maps/level.csv"},
        {"maps/level.MAP", "maps/level.MAP.csv"},
        {"maps/level", "maps/level.csv"},
        {"maps/level.map.bak", "maps/level.map.bak.csv"},
#ifdef _WIN32
        // '?' is not allowed in Windows file names; '\\' separates.
        {"maps\\level.map", "maps\\level.csv"},
        {"maps\\odd name!.map", "maps\\odd name!.csv"},
#else
        {"maps/odd name?.map", "maps/odd name?.csv"},
#endif
    };
    for (const auto& [input, output] : cases) {
        SCOPED_TRACE(input);
        TempDir dir;
        fs::create_directory(dir / "maps");
        write_file(dir / input, fixture("two_entities.map"));
        const auto result = facetab_in(dir, {input});
        EXPECT_EQ(0, result.status) << input;
        // No "All files processed." line is expected, not even for the name with a '?': a file of
        // exactly that name exists, and it is converted as a single file rather than as a pattern.
        EXPECT_EQ(std::string("Processing: ") + input +
                      "\nFile processing complete. Output saved to: " + output + "\n",
                  result.out);
        EXPECT_TRUE(fs::exists(dir / output)) << output;
        EXPECT_EQ(2, std::distance(fs::directory_iterator(dir / "maps"),
                                   fs::directory_iterator()));
    }
}

TEST(SingleFile, ConvertingAgainReplacesTheCsv)
{
    TempDir dir;
    write_file(dir / "level.map", fixture("two_entities.map"));
    // Longer than the table that replaces it, so writing over the old bytes without cutting the
    // file would leave a tail behind. The hex table of the first run is longer than the plain one
    // of the second as well.
    write_file(dir / "level.csv",
               "old contents, longer than the new ones will be "
               "................................................"
               "................................................");
    ASSERT_EQ(0, facetab_in(dir, {"level.map", "hex"}).status);
    ASSERT_EQ(0, facetab_in(dir, {"level.map"}).status);
    EXPECT_EQ(lines({"classname,brush,texture,surf,content",
                     "worldspawn,0,base/floor,0,0", "func_wall,3,sky1,Sky,Solid"}),
              read_file(dir / "level.csv"));
    EXPECT_EQ("level.csv\nlevel.map\n", list_dir(dir.path()));
}

TEST(SingleFile, CrLfMapGivesTheSameCsvAsLfMap)
{
    std::string crlf;
    // Both runs use "full" so that the last number of a face line is compared too: it stands right
    // before the line end, where a carriage return taken as part of the field would show.
    for (const char c : fixture("two_entities.map")) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    TempDir dir;
    write_file(dir / "lf.map", fixture("two_entities.map"));
    write_file(dir / "crlf.map", crlf);
    ASSERT_EQ(0, facetab_in(dir, {"lf.map", "full"}).status);
    ASSERT_EQ(0, facetab_in(dir, {"crlf.map", "full"}).status);
    EXPECT_EQ(read_file(dir / "lf.csv"), read_file(dir / "crlf.csv"));
}

TEST(SingleFile, MissingInputLeavesNothingBehindAndFails)
{
    TempDir dir;
    // An earlier CSV under the name the output would get: a run that cannot open its input must
    // not empty or remove it.
    write_file(dir / "gone.csv", "keep me\n");
    const auto result = facetab_in(dir, {"gone.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: gone.map\n", result.out);
    EXPECT_EQ("Error opening input file: No such file or directory\n", result.err);
    EXPECT_EQ("gone.csv\n", list_dir(dir.path()));
    EXPECT_EQ("keep me\n", read_file(dir / "gone.csv"));

    // The same without an earlier CSV: the failed run must not create one, not even an empty file.
    TempDir empty;
    EXPECT_EQ(1, facetab_in(empty, {"gone.map"}).status);
    EXPECT_EQ("", list_dir(empty.path()));
}

TEST(SingleFile, TargetThatIsADirectoryIsAnErrorAndLeavesNoTemporary)
{
    TempDir dir;
    write_file(dir / "level.map", fixture("two_entities.map"));
    // The directory takes the name the CSV needs. The listing below still shows level.csv, which
    // is this directory, and nothing else beside the map.
    fs::create_directory(dir / "level.csv");
    const auto result = facetab_in(dir, {"level.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: level.map\n", result.out);
    EXPECT_EQ("Error opening output file: Is a directory\n", result.err);
    EXPECT_EQ("level.csv\nlevel.map\n", list_dir(dir.path()));
}

TEST(SingleFile, TemporaryNameNeverOverwritesAnExistingFile)
{
    TempDir dir;
    write_file(dir / "level.map", fixture("two_entities.map"));
    // A name the program might pick for its temporary file, already taken by somebody else. The
    // run must succeed all the same, leave these contents alone and add nothing but level.csv.
    write_file(dir / "level.csv.tmp", "someone's file\n");
    ASSERT_EQ(0, facetab_in(dir, {"level.map"}).status);
    EXPECT_EQ("someone's file\n", read_file(dir / "level.csv.tmp"));
    EXPECT_EQ("level.csv\nlevel.csv.tmp\nlevel.map\n", list_dir(dir.path()));
}

TEST(SingleFile, EmptyAndMarkerlessMapsGiveTheHeaderAlone)
{
    using namespace std::string_view_literals;
    // string_view literals: a char pointer would cut the binary map at its NUL.
    for (const auto map :
         {""sv, "{\n\"classname\" \"worldspawn\"\n}\n"sv, "\0\1\2\xff"sv}) {
        // The trace gives the size because the last map is not text: it is 4 bytes long, the NUL
        // included. The second map has a classname but no brush marker, so it yields no row
        // either.
        SCOPED_TRACE("map of " + std::to_string(map.size()) + " bytes");
        TempDir dir;
        write_file(dir / "a.map", map);
        const auto result = facetab_in(dir, {"a.map"});
        EXPECT_EQ(0, result.status);
        EXPECT_EQ(lines({"classname,brush,texture,surf,content"}),
                  read_file(dir / "a.csv"));
    }
}

// POSIX opens a directory and fails on the first read; the Windows C
// runtime refuses to open it at all.
TEST(SingleFile, DirectoryAsInputIsAnError)
{
    TempDir dir;
    // The folder's name ends in ".map", so its CSV would be maps.csv, which is why an older file
    // of that name is put there and must survive.
    fs::create_directory(dir / "maps.map");
    write_file(dir / "maps.csv", "keep me\n");
    const auto result = facetab_in(dir, {"maps.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: maps.map\n", result.out);
#ifdef _WIN32
    EXPECT_EQ(
        "Error opening input file: Permission denied\n"
        "Hint: to convert every map in a folder, run facetab \"maps.map\\*.map\"\n",
        result.err);
#else
    // The hint quotes the pattern for the platform's shell: single quotes keep a POSIX shell from
    // expanding the '*', so that the program receives the pattern itself.
    EXPECT_EQ(
        "Error reading input file: Is a directory\n"
        "Hint: to convert every map in a folder, run facetab 'maps.map/*.map'\n",
        result.err);
#endif
    EXPECT_EQ("keep me\n", read_file(dir / "maps.csv"));
    EXPECT_EQ("maps.csv\nmaps.map\n", list_dir(dir.path()));
}

// Quoted fields stay valid CSV with either newline: a carriage return
// inside a field is quoted, and only the row ends get the platform's
// newline.
TEST(SingleFile, QuotedFieldsWithTheNativeNewline)
{
    TempDir dir;
    // The double quote in the texture is doubled inside a quoted field, so q"x becomes "q""x". The
    // second half uses CR LF: the carriage return within x and y belongs to the name and is kept,
    // while the ones before a line feed end the line and must not reach the last field.
    write_file(dir / "q.map",
               "\"classname\" \"a,b\"\n// brush 1\n"
               "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) q\"x 0 0 0 1 1 0 0 0\n"
               "\"classname\" \"x\ry\"\r\n// brush 2\r\n"
               "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0\r\n");
    ASSERT_EQ(0, facetab_in(dir, {"q.map"}).status);
    EXPECT_EQ(lines({"classname,brush,texture,surf,content",
                     "\"a,b\",1,\"q\"\"x\",0,0", "\"x\ry\",2,t,0,0"}),
              read_file(dir / "q.csv"));
}

// Needs a file size limit, which only POSIX sets per process.
#ifndef _WIN32
TEST(SingleFile, WriteFailurePartWayKeepsTheOldCsv)
{
    std::string map = "// brush 1\n";
    // Each row is longer than 20 bytes, so 20000 of them make over 400000 bytes, far beyond the
    // 65536 allowed below. The limit is thus hit in the middle of the table and not at its end.
    for (int i = 0; i < 20000; ++i) {
        map += "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) base/floor 0 0 0 1 1 -1 -1 0\n";
    }
    TempDir dir;
    write_file(dir / "big.map", map);
    write_file(dir / "big.csv", "keep me\n");
    facetab::testing::ProcessLimits limits;
    // The limit is handed to the program's run. The map, itself over a megabyte, is written by the
    // test beforehand.
    limits.file_size = 64 * 1024;
    const auto result = facetab_in(dir, {"big.map"}, limits);
    // On POSIX, writing past the limit raises SIGXFSZ, which by default kills the process. Status
    // 1 with a message therefore needs the write to fail as an ordinary error.
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: big.map\n", result.out);
    EXPECT_EQ("Error writing output file: File too large\n", result.err);
    EXPECT_EQ("keep me\n", read_file(dir / "big.csv"));
    // The part written before the failure must be gone as well, whatever name it had.
    EXPECT_EQ("big.csv\nbig.map\n", list_dir(dir.path()));
}
#endif

}  // namespace
