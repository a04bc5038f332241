// One table for every map of a run (--output FILE, -o FILE,
// --output=FILE), end to end: its header and rows, the same bytes on any
// processor count, maps that fail, standard output as the table, and a
// table that is complete or not there at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "temp_dir.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#endif

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

std::string face_line(std::string_view texture, int content)
{
    return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + std::string(texture) +
           " 0 0 0 1 1 " + std::to_string(content) + " 4 0\n";
}

// A map of one marked brush of one face, its texture `texture`.
std::string one_face_map(std::string_view texture)
{
    return "// brush 1\n{\n" + face_line(texture, 0) + "}\n";
}

const std::string header = "map,classname,brush,texture,surf,content";

// The row one_face_map gives in the short name layout, for the map `name`
// as a CSV field.
std::string row(std::string_view map_field, std::string_view texture)
{
    return std::string(map_field) + ",worldspawn,1," + std::string(texture) + ",Sky,0";
}

// What a run prints for maps that all convert into the table `table`.
std::string messages(const std::vector<std::string>& maps, std::string_view table,
                     bool pattern)
{
    std::string out;
    for (const auto& map : maps) {
        out += "Processing: " + map +
               "\nFile processing complete. Output saved to: " + std::string(table) +
               "\n";
    }
    return pattern ? out + "All files processed.\n" : out;
}

// Every form of the option, in single-file and pattern runs, with map
// names that need quoting: one header, then each map's rows in the order
// the maps are announced, and no CSV beside any map.
TEST(Table, OneHeaderThenEveryMapsRowsInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string table;     // its file name
        std::string expected;  // its bytes
        std::string out;
    };
    const std::string table_ab = lines({header, row("\"a,b.map\"", "t/ab"),
                                        row("b.map", "t/b"), row("c.map", "t/c")});
    const Case cases[] = {
        {"pattern, -o",
         {"*.map", "-o", "t.csv"},
         "t.csv",
         table_ab,
         messages({"a,b.map", "b.map", "c.map"}, "t.csv", true)},
        {"pattern, --output before an option word",
         {"*.map", "--output", "all.txt", "hex"},
         "all.txt",
         lines({"map,classname,brush,texture,surf_hex,content_hex",
                "\"a,b.map\",worldspawn,1,t/ab,0x4,0x0",
                "b.map,worldspawn,1,t/b,0x4,0x0", "c.map,worldspawn,1,t/c,0x4,0x0"}),
         messages({"a,b.map", "b.map", "c.map"}, "all.txt", true)},
        {"one map, --output=",
         {"a,b.map", "--output=one.csv"},
         "one.csv",
         lines({header, row("\"a,b.map\"", "t/ab")}),
         messages({"a,b.map"}, "one.csv", false)},
        {"one map whose table has its CSV's name",
         {"b.map", "-o", "b.csv"},
         "b.csv",
         lines({header, row("b.map", "t/b")}),
         messages({"b.map"}, "b.csv", false)},
        {"pattern, line",
         {"*.map", "line", "-o", "t.csv"},
         "t.csv",
         lines({"map,line,classname,brush,texture,surf,content",
                "\"a,b.map\",3,worldspawn,1,t/ab,Sky,0",
                "b.map,3,worldspawn,1,t/b,Sky,0", "c.map,3,worldspawn,1,t/c,Sky,0"}),
         messages({"a,b.map", "b.map", "c.map"}, "t.csv", true)},
        {"one map, line and all, no table",
         {"c.map", "all", "line"},
         "c.csv",
         lines({"line,classname,brush,texture,surf,content",
                "3,worldspawn,1,t/c,Sky,0"}),
         messages({"c.map"}, "c.csv", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "a,b.map", one_face_map("t/ab"));
        write_file(dir / "b.map", one_face_map("t/b"));
        write_file(dir / "c.map", one_face_map("t/c"));
        const auto result = facetab_in(dir, c.args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ("", result.err);
        EXPECT_EQ(c.expected, read_file(dir / c.table));
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string file = entry.path().filename().string();
            EXPECT_TRUE(entry.path().extension() == ".map" || file == c.table) << file;
        }
    }
}

#ifndef _WIN32
// A double quote, a CR and an LF in a map's name: the field is quoted, its
// quote doubled, as any other field's. (Windows names hold none of them.)
TEST(Table, MapNamesWithQuotesAndLineEndsAreQuoted)
{
    TempDir dir;
    write_file(dir / "q\"x.map", one_face_map("t/q"));
    write_file(dir / "r\rs\nt.map", one_face_map("t/r"));
    const auto result = facetab_in(dir, {"*.map", "-o", "t.csv"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(
        lines({header, row("\"q\"\"x.map\"", "t/q"), row("\"r\rs\nt.map\"", "t/r")}),
        read_file(dir / "t.csv"));
}
#endif

// A mod with a map large enough to be split across threads, maps with
// notes, and a map that cannot be opened in the middle: the table and
// what is printed are the same on 1, 4 and 16 processors; the failing map
// adds no row and the run goes on, with status 1.
TEST(Table, SameBytesOnAnyProcessorCount)
{
    const auto fill = [](const TempDir& dir) {
        write_mixed_mod(dir, face_line("t", 1));
        fs::create_directory(dir / "m150.map");  // passed over
#ifndef _WIN32
        fs::create_symlink("nowhere", dir / "m125x.map");  // cannot be opened
#endif
    };
    std::string reference_out;
    std::string reference_table;
    for (const int cpus : {1, 4, 16}) {
        SCOPED_TRACE(std::to_string(cpus) + " processors");
        TempDir dir;
        fill(dir);
        const ProcessLimits limits = on_processors(cpus);
        const auto result =
            facetab_in(dir, {"*.map", "full", "line", "-o", "mod.csv"}, limits);
        const std::string table = read_file(dir / "mod.csv");
        if (cpus == 1) {
            reference_out = result.out;
            reference_table = table;
            EXPECT_NE(std::string::npos, result.out.find("Note: "));
            EXPECT_EQ(0u, table.find("map,line,classname,brush,texture,h_shift"));
            // The last face of the split map: 5 lines a brush after the
            // classname line.
            EXPECT_NE(std::string::npos,
                      table.find(std::string(newline) +
                                 "m120.map,450000,func_wall,89999,t,"));
#ifndef _WIN32
            EXPECT_EQ(1, result.status);
            EXPECT_NE(std::string::npos,
                      result.out.find(
                          "Processing: m125x.map\nError opening input file: "));
            EXPECT_EQ(std::string::npos, table.find("m125x.map"));
            EXPECT_NE(std::string::npos, table.find("m126.map,"));
#endif
        } else {
            EXPECT_EQ(reference_out, result.out);
            EXPECT_TRUE(reference_table == table)
                << table.size() << " bytes against " << reference_table.size();
        }
    }
}

// "-" is standard output: the table goes there, and every message to the
// error stream, the completion message naming standard output.
TEST(Table, StandardOutputCarriesTheTableAndTheErrorStreamTheMessages)
{
    TempDir dir;
    write_file(dir / "a.map", one_face_map("t/a"));
    write_file(dir / "b.map", one_face_map("t/b"));
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"*.map", "-o", "-"}, {"*.map", "--output=-"}}) {
        SCOPED_TRACE(command_line(args));
        const auto result = facetab_in(dir, args);
        EXPECT_EQ(0, result.status);
        // In its LF form, as the harness gives standard output on every
        // platform: a CR LF the table holds on Windows reads as LF, but a
        // newline turned into one more CR LF would show.
        EXPECT_EQ(header + "\n" + row("a.map", "t/a") + "\n" + row("b.map", "t/b") +
                      "\n",
                  result.out);
        EXPECT_EQ(messages({"a.map", "b.map"}, "standard output", true), result.err);
        EXPECT_EQ("a.map\nb.map\n", list_dir(dir.path()));
    }
    const auto none = facetab_in(dir, {"*.txt", "-o", "-"});
    EXPECT_EQ(1, none.status);
    EXPECT_EQ("", none.out);
    EXPECT_EQ("No files matching pattern found.\n", none.err);
}

// A wrong command line with the output option: the usage text, the hint
// and status 1, with nothing written.
TEST(Table, OutputWithoutAFileNameIsAUsageError)
{
    const std::pair<std::vector<std::string>, std::string_view> cases[] = {
        {{"a.map", "-o"}, "Error: -o needs a file name"},
        {{"a.map", "full", "--output"}, "Error: --output needs a file name"},
        {{"a.map", "--output="}, "Error: --output needs a file name"},
        {{"--output=", "a.map"}, "Error: --output needs a file name"},
        {{"a.map", "-o", "t.csv", "junk"},
         "Error: \"junk\" is not an option word (full, hex, all, line, entity, check), an "
         "option or an existing file"},
    };
    for (const auto& [args, cause] : cases) {
        expect_usage(args, one_face_map("t/a"), cause);
    }
}

// A table that cannot be made where it is asked for: an error before any
// map is started, and status 1.
TEST(Table, TableThatCannotBeOpenedEndsTheRun)
{
    TempDir dir;
    write_file(dir / "a.map", one_face_map("t/a"));
    const auto result = facetab_in(dir, {"*.map", "-o", "no/such/dir/t.csv"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(0u, result.err.find("Error opening output file: ")) << result.err;
    EXPECT_EQ("a.map\n", list_dir(dir.path()));
}

// A reader that closes the pipe: the run ends at once, with no message,
// status 1 and nothing left behind. Where the run learns of it before its
// first map (a POSIX pipe is watched), nothing at all is printed; else the
// error stream holds the maps' announcements and completions up to where
// it ended, and nothing else.
TEST(Table, ClosedStandardOutputEndsTheRunQuietly)
{
    TempDir dir;
    for (int i = 0; i < 30; ++i) {
        write_file(dir / ("m" + std::to_string(10 + i) + ".map"), one_face_map("t/m"));
    }
    ProcessLimits limits;
    limits.stdout_unread = true;
    const auto result = facetab_in(dir, {"*.map", "-o", "-"}, limits);
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(1, result.status);
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_TRUE(line.rfind("Processing: m", 0) == 0 || line == "File processing complete. Output saved to: standard output")
            << line;
    }
    EXPECT_EQ(30u, static_cast<std::size_t>(std::distance(
                       fs::directory_iterator(dir.path()), fs::directory_iterator())));
}

#ifndef _WIN32
// A replaced table keeps the old file's permission bits.
TEST(Table, ReplacedTableKeepsItsPermissionBits)
{
    TempDir dir;
    write_file(dir / "a.map", one_face_map("t/a"));
    write_file(dir / "t.csv", "old\n");
    ASSERT_EQ(0, ::chmod((dir / "t.csv").c_str(), 0604));
    const auto result = facetab_in(dir, {"a.map", "-o", "t.csv"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(lines({header, row("a.map", "t/a")}), read_file(dir / "t.csv"));
    struct stat info {};
    ASSERT_EQ(0, ::stat((dir / "t.csv").c_str(), &info));
    EXPECT_EQ(0604u, info.st_mode & 07777);
}

// A table that cannot be written whole (past the file size limit, part
// way through a map): an error, the run ends, status 1, and the old table
// stays as it was with nothing beside it.
TEST(Table, WriteFailureLeavesNoTableAndKeepsTheOldOne)
{
    TempDir dir;
    std::string map;
    for (int brush = 0; brush < 400; ++brush) {
        map += "// brush " + std::to_string(brush) + "\n{\n" + face_line("t", 1) +
               "}\n";
    }
    std::string listing;
    for (int i = 0; i < 20; ++i) {  // 20 maps of 400 rows: far more than the limit
        const std::string name = "m" + std::to_string(10 + i) + ".map";
        write_file(dir / name, map);
        listing += name + "\n";
    }
    write_file(dir / "t.csv", "keep me\n");
    ProcessLimits limits;
    limits.file_size = 64 << 10;
    const auto result = facetab_in(dir, {"*.map", "-o", "t.csv"}, limits);
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("Error writing output file: "))
        << result.err;
    EXPECT_EQ(std::string::npos, result.out.find("All files processed."));
    EXPECT_EQ(std::string::npos, result.out.find("Processing: m29.map"));
    EXPECT_EQ("keep me\n", read_file(dir / "t.csv"));
    EXPECT_EQ(listing + "t.csv\n", list_dir(dir.path()));
}

// A map that fails part way, after many of its rows went into the table
// (one processor: each map's rows go straight into the table file), adds
// no row: they are taken back, and the maps after it follow the ones
// before. The map is a FIFO of 4 MB of faces and then one endless line,
// which runs out of the memory the limit leaves.
TEST(Table, MapThatFailsPartWayAddsNoRow)
{
    if (under_address_space_sanitizer()) {
        GTEST_SKIP() << "the sanitizer reserves far more address space than the limit";
    }
    std::string faces;
    for (int brush = 0; faces.size() < (std::size_t{4} << 20); ++brush) {
        faces += "// brush " + std::to_string(brush) + "\n{\n" + face_line("t", 1) +
                 "}\n";
    }
    TempDir dir;
    write_file(dir / "a.map", one_face_map("t/a"));
    write_file(dir / "c.map", one_face_map("t/c"));
    ASSERT_EQ(0, ::mkfifo((dir / "b.map").c_str(), 0600));
    ProcessLimits limits;
    limits.address_space = 512LL << 20;
    limits.cpus = 1;
    StartedProcess process(FACETAB_EXE, {"*.map", "-o", "t.csv"}, dir.path(), limits);
    {
        // The reader goes away with the memory: the writes then fail.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        std::ofstream fifo(dir / "b.map", std::ios::binary);
        fifo.write(faces.data(), static_cast<std::streamsize>(faces.size()));
        const std::string endless(std::size_t{1} << 20, 'x');
        for (int megabytes = 0; megabytes < 4096 && fifo.good(); ++megabytes) {
            fifo.write(endless.data(), static_cast<std::streamsize>(endless.size()));
            fifo.flush();
        }
        std::signal(SIGPIPE, previous);
    }
    const ProcessResult result = process.wait();
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(messages({"a.map"}, "t.csv", false) + "Processing: b.map\n" +
                  messages({"c.map"}, "t.csv", true),
              result.out);
    EXPECT_EQ("Error reading input file: Cannot allocate memory\n", result.err);
    EXPECT_EQ(lines({header, row("a.map", "t/a"), row("c.map", "t/c")}),
              read_file(dir / "t.csv"));
}

// A signal while the table is being written leaves the old table as it
// was and nothing else. The last map is a FIFO: once the test has written
// a few MB into it, the run is under way, and it gets the signal.
TEST(Table, InterruptedTableRunLeavesNothingBehind)
{
    if (under_thread_sanitizer()) {
        GTEST_SKIP() << signal_held_by_thread_sanitizer;
    }
    std::string map;
    for (int brush = 0; map.size() < (std::size_t{3} << 20); ++brush) {
        map += "// brush " + std::to_string(brush) + "\n{\n" + face_line("t", 1) +
               "}\n";
    }
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        TempDir dir;
        write_file(dir / "a.map", one_face_map("t/a"));
        write_file(dir / "t.csv", "keep me\n");
        ASSERT_NO_FATAL_FAILURE(run_interrupted(
            dir, "z.map", {"*.map", "-o", "t.csv"}, map, signal_number));
        EXPECT_EQ("keep me\n", read_file(dir / "t.csv"));
        EXPECT_EQ("a.map\nt.csv\nz.map\n", list_dir(dir.path()));
    }
}
#endif

}  // namespace
