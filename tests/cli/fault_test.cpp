// Faults from outside, end to end: output that cannot be written or only
// partly, input that cannot be read, and inputs no editor would write
// (huge lines, random bytes). Each must end in a clear error or a valid
// CSV, and a failed run must leave no partial CSV and keep an old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "csv_properties.hpp"
#include "cli_harness.hpp"
#include "temp_dir.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

std::string face_line(std::string_view texture, int content, int surface)
{
    return "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) " + std::string(texture) + " 0 0 0 1 1 " +
           std::to_string(content) + " " + std::to_string(surface) + " 0\n";
}

std::string marked_brush(int number, std::string_view face)
{
    return "// brush " + std::to_string(number) + "\n{\n" + std::string(face) + "}\n";
}

// Parses the CSV as RFC 4180 and checks that every record has as many
// fields as the header.
std::vector<facetab::fuzz::Record> csv_records(std::string_view csv)
{
    std::vector<facetab::fuzz::Record> records;
    std::string why;
    EXPECT_TRUE(facetab::fuzz::parse_csv(csv, newline, records, why)) << why;
    EXPECT_FALSE(records.empty());
    for (const auto& record : records) {
        EXPECT_EQ(records.front().size(), record.size());
    }
    return records;
}

#ifndef _WIN32

struct WriteFailureCase {
    const char* name;
    int brushes;           // faces with every flag set: long rows
    long long size_limit;  // RLIMIT_FSIZE for the run; it caps the captured
                           // stdout and stderr files too
    bool old_csv;          // a CSV from an earlier run is in place
};

// Both failure points: a write part way through a CSV larger than the
// write blocks, and the final flush of a CSV that fits in one block.
TEST(Faults, WriteFailureLeavesNoPartialCsvAndKeepsTheOldOne)
{
    const WriteFailureCase cases[] = {
        {"mid-stream, old csv", 20000, 64 * 1024, true},
        {"mid-stream, no csv", 20000, 64 * 1024, false},
        {"final flush, old csv", 3, 256, true},
        {"final flush, no csv", 3, 256, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string map;
        for (int i = 0; i < c.brushes; ++i) {
            map += marked_brush(i, face_line("base/floor", -1, -1));
        }
        TempDir dir;
        write_file(dir / "big.map", map);
        if (c.old_csv) {
            write_file(dir / "big.csv", "keep me\n");
        }
        ProcessLimits limits;
        limits.file_size = c.size_limit;
        const auto result = facetab_in(dir, {"big.map", "full"}, limits);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ("Processing: big.map\n", result.out);
        EXPECT_EQ("Error writing output file: File too large\n", result.err);
        if (c.old_csv) {
            EXPECT_EQ("keep me\n", read_file(dir / "big.csv"));
            EXPECT_EQ("big.csv\nbig.map\n", list_dir(dir.path()));
        } else {
            EXPECT_EQ("big.map\n", list_dir(dir.path()));
        }
    }
}

// Opening succeeds, reading fails: /proc/self/mem has nothing mapped at
// offset 0, so the first read gives EIO, for root too. The link lets the
// CSV land in the scratch directory.
TEST(Faults, InputThatCannotBeReadIsAnErrorAndKeepsTheOldCsv)
{
    TempDir dir;
    fs::create_symlink("/proc/self/mem", dir / "mem.map");
    write_file(dir / "mem.csv", "keep me\n");
    const auto result = facetab_in(dir, {"mem.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: mem.map\n", result.out);
    EXPECT_EQ("Error reading input file: Input/output error\n", result.err);
    EXPECT_EQ("keep me\n", read_file(dir / "mem.csv"));
    EXPECT_EQ("mem.csv\nmem.map\n", list_dir(dir.path()));
}

TEST(Faults, InputWithoutReadPermissionIsAnOpenError)
{
    TempDir dir;
    write_file(dir / "secret.map", marked_brush(1, face_line("a", 0, 0)));
    fs::permissions(dir / "secret.map", fs::perms::none);
    if (::access((dir / "secret.map").c_str(), R_OK) == 0) {
        GTEST_SKIP() << "permission bits do not stop this user (root)";
    }
    const auto result = facetab_in(dir, {"secret.map"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: secret.map\n", result.out);
    EXPECT_EQ("Error opening input file: Permission denied\n", result.err);
    EXPECT_EQ("secret.map\n", list_dir(dir.path()));
}

// /proc takes no new files, whoever asks, so a map there has a CSV
// location that cannot be written even when running as root.
TEST(Faults, OutputLocationThatCannotBeWrittenIsAnError)
{
    TempDir dir;
    const auto result = facetab_in(dir, {"/proc/version"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: /proc/version\n", result.out);
    EXPECT_EQ(0u, result.err.rfind("Error opening output file: ", 0)) << result.err;
    EXPECT_FALSE(fs::exists("/proc/version.csv"));
    EXPECT_EQ("", list_dir(dir.path()));
}

TEST(Faults, ReadOnlyDirectoryIsAnErrorAndKeepsTheOldCsv)
{
    TempDir dir;
    fs::create_directory(dir / "maps");
    write_file(dir / "maps" / "level.map", marked_brush(1, face_line("a", 0, 0)));
    write_file(dir / "maps" / "level.csv", "keep me\n");
    fs::permissions(dir / "maps", fs::perms::owner_read | fs::perms::owner_exec);
    const bool stopped = ::access((dir / "maps").c_str(), W_OK) != 0;
    if (!stopped) {
        fs::permissions(dir / "maps", fs::perms::owner_all);
        GTEST_SKIP() << "permission bits do not stop this user (root); "
                        "OutputLocationThatCannotBeWrittenIsAnError covers it";
    }
    const auto result = facetab_in(dir, {"maps/level.map"});
    fs::permissions(dir / "maps", fs::perms::owner_all);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Processing: maps/level.map\n", result.out);
    EXPECT_EQ("Error opening output file: Permission denied\n", result.err);
    EXPECT_EQ("keep me\n", read_file(dir / "maps" / "level.csv"));
    EXPECT_EQ("level.csv\nlevel.map\n", list_dir(dir / "maps"));
}

// Faces with every flag set, `count` of them, in marked brushes: long rows.
std::string many_faces(int count)
{
    std::string map;
    for (int i = 0; i < count; ++i) {
        map += marked_brush(i, face_line("base/floor", -1, -1));
    }
    return map;
}

// Whatever signal ends a run part way through, nothing is left but the
// map and the old CSV. The map is a FIFO: once the test has written a
// few MB into it, the conversion is under way (the CSV is being written)
// and waits for more, and then it gets the signal.
TEST(Faults, InterruptedRunLeavesNothingBehind)
{
    if (under_thread_sanitizer()) {
        GTEST_SKIP() << signal_held_by_thread_sanitizer;
    }
    const std::string map = many_faces(40000);  // about 3 MB
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE("signal " + std::to_string(signal_number));
        TempDir dir;
        write_file(dir / "big.csv", "keep me\n");
        ASSERT_NO_FATAL_FAILURE(run_interrupted(dir, "big.map", {"big.map", "full"},
                                                map, signal_number));
        EXPECT_EQ("keep me\n", read_file(dir / "big.csv"));
        EXPECT_EQ("big.csv\nbig.map\n", list_dir(dir.path()));
    }
}

// A map that is one endless line, under a memory limit: an error like any
// other, nothing left behind, and a pattern run goes on with the next map.
TEST(Faults, OutOfMemoryIsAReadErrorAndThePatternRunGoesOn)
{
    if (under_address_space_sanitizer()) {
        GTEST_SKIP() << "the sanitizer reserves far more address space than the limit";
    }
    TempDir dir;
    fs::create_symlink("/dev/zero", dir / "b.map");
    write_file(dir / "a.map", marked_brush(1, face_line("a", 0, 0)));
    write_file(dir / "c.map", marked_brush(2, face_line("c", 0, 0)));
    ProcessLimits limits;
    limits.address_space = 512LL << 20;
    // One file after another: side by side, the other maps would share the
    // limit with the endless one.
    limits.cpus = 1;
    const auto result = facetab_in(dir, {"*.map"}, limits);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(
        "Processing: a.map\nFile processing complete. Output saved to: a.csv\n"
        "Processing: b.map\n"
        "Processing: c.map\nFile processing complete. Output saved to: c.csv\n"
        "All files processed.\n",
        result.out);
    EXPECT_EQ("Error reading input file: Cannot allocate memory\n", result.err);
    EXPECT_EQ("a.csv\na.map\nb.map\nc.csv\nc.map\n", list_dir(dir.path()));
}

#if defined(__linux__)
// A map of marked brushes of one face each, of at least `bytes` bytes.
std::string brushes_of(std::size_t bytes)
{
    std::string map;
    for (int brush = 0; map.size() < bytes; ++brush) {
        map += marked_brush(brush, face_line("t", brush % 7, 0));
    }
    return map;
}

// A run under a limit that the shell sets (`ulimit ...`), over maps of
// the given sizes, with all the processors there are and with 4 and 16
// gives what it gives on one processor, which converts every map: no
// error, the same console bytes, the same files.
void expect_all_processors_survive(const std::string& limit,
                                   const std::vector<std::size_t>& sizes)
{
    SCOPED_TRACE(limit);
    std::string reference_out;
    std::string reference_listing;
    std::vector<std::string> maps;
    for (const std::size_t size : sizes) {
        maps.push_back(brushes_of(size));
    }
    for (const int cpus : {1, 0, 4, 16}) {
        SCOPED_TRACE(cpus == 0 ? std::string("all processors")
                               : std::to_string(cpus) + " processors");
        TempDir dir;
        for (std::size_t m = 0; m < maps.size(); ++m) {
            write_file(dir / ("m" + std::to_string(100 + m) + ".map"), maps[m]);
        }
        ProcessLimits limits;
        if (cpus != 0) {
            limits.cpus = cpus;
        }
        const auto result = run_process(
            "/bin/sh", {"-c", limit + " && exec \"$0\" \"$@\"", FACETAB_EXE, "*.map"},
            dir.path(), limits);
        EXPECT_EQ(0, result.status);
        EXPECT_EQ("", result.err);
        std::string listing = list_dir(dir.path());
        for (std::size_t m = 0; m < maps.size(); ++m) {
            const std::string csv = "m" + std::to_string(100 + m) + ".csv";
            listing += csv + ": " +
                       (fs::exists(dir / csv)
                            ? std::to_string(read_file(dir / csv).size())
                            : std::string("none")) +
                       "\n";
        }
        if (cpus == 1) {
            reference_out = result.out;
            reference_listing = listing;
        } else {
            EXPECT_EQ(reference_out, result.out);
            EXPECT_EQ(reference_listing, listing);
        }
    }
}

// So few open files that only two or three maps fit at once.
TEST(Faults, OpenFileLimitThatOneProcessorSurvivesAllSurvive)
{
    const std::vector<std::size_t> small(201, 10000);
    // The sanitizers' runtime opens a pipe of its own to check memory
    // (UndefinedBehaviorSanitizer's type checks): with the few files left
    // under 10 it cannot, and reports the check as failed.
    if (!under_address_sanitizer()) {
        expect_all_processors_survive("ulimit -n 10", small);
    }
    expect_all_processors_survive("ulimit -n 30", small);
}

// So little address space that the threads' stacks and chunks must fit
// beside the conversion: a map of its own threads (run alone), and one
// among others.
TEST(Faults, AddressSpaceLimitThatOneProcessorSurvivesAllSurvive)
{
    if (under_address_space_sanitizer()) {
        GTEST_SKIP() << "the sanitizer reserves the address space this limit would cut";
    }
    const std::vector<std::size_t> with_small{1000000, 10000, 10000,
                                              10000,   10000, 10000};
    expect_all_processors_survive("ulimit -v 40000", {1000000});
    expect_all_processors_survive("ulimit -v 40000", with_small);
    expect_all_processors_survive("ulimit -v 60000", {9000000});
    std::vector<std::size_t> large_with_small = with_small;
    large_with_small.front() = 9000000;
    expect_all_processors_survive("ulimit -v 60000", large_with_small);
}

// The same for a table of the maps, in a file and on standard output: a
// run on several processors holds a large map's rows in memory while the
// maps after it are converted, and its threads' arenas must leave room
// for them. It gives what one processor gives, which writes a table file
// as it goes but holds a map's rows for standard output, where they cannot
// be taken back: under the tightest limit, the large map's rows do not
// fit there even alone.
TEST(Faults, AddressSpaceLimitThatOneProcessorSurvivesTablesSurvive)
{
    if (under_address_space_sanitizer()) {
        GTEST_SKIP() << "the sanitizer reserves the address space this limit would cut";
    }
    struct TableCase {
        const char* limit;
        const char* maps;   // the first word: the pattern, or the large map alone
        const char* table;  // the word after -o
        int status;         // on one processor
    };
    const TableCase cases[] = {
        {"ulimit -v 100000", "*.map", "t.csv", 0},
        {"ulimit -v 100000", "*.map", "-", 1},
        {"ulimit -v 400000", "*.map", "t.csv", 0},
        {"ulimit -v 400000", "*.map", "-", 0},
        {"ulimit -v 700000", "*.map", "t.csv", 0},
        {"ulimit -v 700000", "*.map", "-", 0},
        // Alone, split across threads of its own.
        {"ulimit -v 300000", "m100.map", "-", 0},
    };
    // About 60 MB of rows, and nine maps of 1 MB after it.
    TempDir dir;
    write_file(dir / "m100.map", brushes_of(100000000));
    const std::string small = brushes_of(1000000);
    for (int m = 101; m < 110; ++m) {
        write_file(dir / ("m" + std::to_string(m) + ".map"), small);
    }
    const std::string listing = list_dir(dir.path());
    for (const TableCase& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + ", " + c.maps + " -o " + c.table);
        const bool on_stdout = std::string_view(c.table) == "-";
        ProcessResult reference;
        std::string reference_table;
        for (const int cpus : {1, 0, 4, 16}) {
            SCOPED_TRACE(cpus == 0 ? std::string("all processors")
                                   : std::to_string(cpus) + " processors");
            fs::remove(dir / "t.csv");
            ProcessLimits limits;
            if (cpus != 0) {
                limits.cpus = cpus;
            }
            ProcessResult result =
                run_process("/bin/sh",
                            {"-c", std::string(c.limit) + " && exec \"$0\" \"$@\"",
                             FACETAB_EXE, "*.map", "-o", c.table},
                            dir.path(), limits);
            std::string table;
            if (on_stdout) {
                table = std::move(result.out);
            } else {
                // Complete, and no temporary file beside it.
                table = fs::exists(dir / "t.csv") ? read_file(dir / "t.csv") : "none";
                EXPECT_EQ(listing + "t.csv\n", list_dir(dir.path()));
            }
            if (cpus == 1) {
                EXPECT_EQ(c.status, result.status) << result.err;
                reference = std::move(result);
                reference_table = std::move(table);
                continue;
            }
            EXPECT_EQ(reference.status, result.status);
            EXPECT_EQ(reference.out, result.out);
            EXPECT_EQ(reference.err, result.err);
            // Not EXPECT_EQ: a difference would print both tables whole.
            EXPECT_TRUE(reference_table == table)
                << "tables of " << reference_table.size() << " and " << table.size()
                << " bytes differ";
        }
    }
}
#endif

// What cannot be printed is an error; the CSV is still complete and in
// place.
TEST(Faults, StandardOutputThatCannotBeWrittenIsAnError)
{
    TempDir dir;
    write_file(dir / "a.map", marked_brush(1, face_line("a", 0, 0)));
    ProcessLimits limits;
    limits.stdout_path = "/dev/full";
    const auto result = facetab_in(dir, {"a.map"}, limits);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Error writing standard output: No space left on device\n", result.err);
    EXPECT_EQ(lines({"classname,brush,texture,surf,content", "worldspawn,1,a,0,0"}),
              read_file(dir / "a.csv"));
}

// A CSV that replaces another keeps its permission bits; a new one gets
// what the umask leaves.
TEST(Faults, ReplacedCsvKeepsItsPermissionBits)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const auto mode :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(mode)));
        TempDir dir;
        write_file(dir / "a.map", marked_brush(1, face_line("a", 0, 0)));
        write_file(dir / "a.csv", "old\n");
        fs::permissions(dir / "a.csv", mode);
        EXPECT_EQ(0, facetab_in(dir, {"a.map"}).status);
        EXPECT_EQ(mode, fs::status(dir / "a.csv").permissions() & fs::perms::all);
        EXPECT_NE("old\n", read_file(dir / "a.csv"));
    }
    TempDir dir;
    write_file(dir / "a.map", marked_brush(1, face_line("a", 0, 0)));
    EXPECT_EQ(0, facetab_in(dir, {"a.map"}).status);
    EXPECT_EQ(static_cast<fs::perms>(0666 & ~mask),
              fs::status(dir / "a.csv").permissions() & fs::perms::all);
}

// Temporary names do not grow with the CSV's name: a CSV name of the
// longest length a directory entry may have still works.
TEST(Faults, LongestCsvNameStillWorks)
{
    TempDir dir;
    const std::string stem(251, 'n');
    write_file(dir / (stem + ".map"), marked_brush(1, face_line("a", 0, 0)));
    const auto result = facetab_in(dir, {stem + ".map"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_TRUE(fs::exists(dir / (stem + ".csv")));
    EXPECT_EQ(stem + ".csv\n" + stem + ".map\n", list_dir(dir.path()));
}

#endif  // !_WIN32

// A mod of many small maps (about 10 KB each), as a pattern run meets
// them: enough maps for a run to be in the middle of one when a signal or
// a closed standard output ends it.
constexpr int mod_maps = 600;
constexpr int mod_brushes = 125;

std::string mod_map_name(int index)
{
    std::string digits = std::to_string(index);
    return "m" + std::string(3 - std::min<std::size_t>(3, digits.size()), '0') +
           digits + ".map";
}

std::string mod_map()
{
    std::string map;
    for (int i = 0; i < mod_brushes; ++i) {
        map += marked_brush(i, face_line("base/floor", 0, 4));
    }
    return map;
}

// What converting a map of the mod gives, with or without `all`.
std::string mod_csv()
{
    std::string csv = "classname,brush,texture,surf,content" + std::string(newline);
    for (int i = 0; i < mod_brushes; ++i) {
        csv += "worldspawn," + std::to_string(i) + ",base/floor,Sky,0" +
               std::string(newline);
    }
    return csv;
}

const std::string old_csv = "old\n";

void write_mod(const fs::path& dir)
{
    const std::string map = mod_map();
    for (int i = 0; i < mod_maps; ++i) {
        write_file(dir / mod_map_name(i), map);
    }
}

// Puts the CSVs back as they were before a run: an old one beside every
// map, or none, and no temporary file.
void reset_csvs(const fs::path& dir, bool old_csvs)
{
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".map") {
            fs::remove(entry.path());
        }
    }
    for (int i = 0; old_csvs && i < mod_maps; ++i) {
        write_file((dir / mod_map_name(i)).replace_extension(".csv"), old_csv);
    }
}

bool is_temporary_name(const fs::path& path)
{
    return path.filename().string().rfind(".facetab-", 0) == 0;
}

// After a run that was ended part way: every CSV is the old one or a
// complete conversion, and nothing else is there but the maps and the
// temporary names, which it returns.
std::vector<fs::path> check_after_ended_run(const fs::path& dir, bool old_csvs)
{
    const std::string complete = mod_csv();
    std::vector<fs::path> temporary;
    int maps = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path& path = entry.path();
        if (is_temporary_name(path)) {
            temporary.push_back(path);
        } else if (path.extension() == ".map") {
            ++maps;
        } else if (path.extension() == ".csv") {
            const std::string csv = read_file(path);
            EXPECT_TRUE(csv == complete || (old_csvs && csv == old_csv))
                << path.filename() << " holds " << csv.size() << " bytes";
        } else {
            ADD_FAILURE() << "left behind: " << path.filename();
        }
    }
    EXPECT_EQ(mod_maps, maps);
    return temporary;
}

struct SignalCase {
    const char* name;
    bool old_csvs;  // an old CSV beside every map, to be replaced
};

void PrintTo(const SignalCase& signal_case, std::ostream* out)
{
    *out << signal_case.name
         << (signal_case.old_csvs ? ", old CSVs" : ", no old CSVs");
}

class InterruptedPatternRun : public ::testing::TestWithParam<SignalCase> {};

// A signal at any moment of a pattern run, sent three times, leaves no
// temporary name: the signals the tool catches remove what it has named,
// and a new CSV is named only when complete, by its own name. Only
// SIGKILL, while old CSVs are replaced, can leave a temporary name: at
// most one per map in flight, each a complete CSV. Each case is tried at
// several moments of the run.
TEST_P(InterruptedPatternRun, LeavesNoTemporaryName)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals; Windows ends a run by console events";
#else
    const SignalCase& signal_case = GetParam();
    const std::string name = signal_case.name;
    const int signal_number = name == "SIGINT"    ? SIGINT
                              : name == "SIGTERM" ? SIGTERM
                              : name == "SIGHUP"  ? SIGHUP
                              : name == "SIGQUIT" ? SIGQUIT
                                                  : SIGKILL;
    TempDir dir;
    write_mod(dir.path());
    ProcessLimits limits;
    limits.core_size = 0;  // SIGQUIT would leave a core file
    int ended_by_signal = 0;
    for (const int delay_ms : {2, 5, 10, 20, 30, 45, 60, 80}) {
        SCOPED_TRACE("signal after " + std::to_string(delay_ms) + " ms");
        reset_csvs(dir.path(), signal_case.old_csvs);
        StartedProcess process(FACETAB_EXE, {"*.map"}, dir.path(), limits);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        // Again and again, as an impatient user or a supervisor may send
        // it: the repeats must not cut the first one's cleanup short.
        for (int repeat = 0; repeat < 3; ++repeat) {
            process.send(signal_number);
        }
        const ProcessResult result = process.wait();
        if (result.signal == signal_number) {
            ++ended_by_signal;
        } else {
            EXPECT_EQ(0, result.status) << result.err;  // done before the signal
        }
        const auto temporary = check_after_ended_run(dir.path(), signal_case.old_csvs);
        if (signal_number == SIGKILL && signal_case.old_csvs) {
            EXPECT_LE(temporary.size(),
                      std::max(1u, std::thread::hardware_concurrency()));
            for (const auto& path : temporary) {
                EXPECT_EQ(mod_csv(), read_file(path)) << path.filename();
            }
        } else {
            EXPECT_TRUE(temporary.empty())
                << temporary.size() << " temporary names, such as "
                << temporary.front().filename();
        }
    }
    EXPECT_GT(ended_by_signal, 0) << "every run was over before its signal";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedPatternRun,
    ::testing::Values(SignalCase{"SIGINT", true}, SignalCase{"SIGINT", false},
                      SignalCase{"SIGTERM", true}, SignalCase{"SIGTERM", false},
                      SignalCase{"SIGHUP", true}, SignalCase{"SIGHUP", false},
                      SignalCase{"SIGQUIT", true}, SignalCase{"SIGQUIT", false},
                      SignalCase{"SIGKILL", true}, SignalCase{"SIGKILL", false}),
    [](const ::testing::TestParamInfo<SignalCase>& param_info) {
        return std::string(param_info.param.name) +
               (param_info.param.old_csvs ? "_ReplacingOldCsvs" : "_NoOldCsvs");
    });

// A standard output that no one reads (`facetab '*.map' all | head -c 0`)
// ends the run: status 1, nothing on the error stream, no temporary file,
// and every CSV there is complete, whether it replaced an old one or not.
TEST(Faults, ClosedStandardOutputEndsTheRunQuietly)
{
    struct ClosedOutputCase {
        const char* name;
        std::vector<std::string> args;
        bool old_csvs;
    };
    TempDir dir;
    write_mod(dir.path());
    ProcessLimits limits;
    limits.stdout_unread = true;
    for (const auto& closed_case :
         {ClosedOutputCase{"pattern run replacing old CSVs", {"*.map", "all"}, true},
          ClosedOutputCase{"pattern run without old CSVs", {"*.map", "all"}, false},
          ClosedOutputCase{"one map", {"m000.map", "all"}, false}}) {
        SCOPED_TRACE(closed_case.name);
        reset_csvs(dir.path(), closed_case.old_csvs);
        const auto result = facetab_in(dir, closed_case.args, limits);
        EXPECT_EQ(0, result.signal);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ("", result.err);
        EXPECT_TRUE(check_after_ended_run(dir.path(), closed_case.old_csvs).empty());
    }
    EXPECT_EQ(mod_csv(), read_file(dir / "m000.csv"));
}

#ifndef _WIN32
// Opens the FIFO at `path` for writing once the run has opened it for
// reading: the map is then in flight, and stays so while the descriptor is
// open. -1 when the run has not opened it within `bound`.
int open_fifo_writer(const fs::path& path, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0 || std::chrono::steady_clock::now() >= deadline) {
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
#endif

// Each message line reaches standard output when it is printed, whatever
// standard output is (here a pipe): the lines before a map in flight are
// there while it still is. The last map, z.map, is a FIFO that the run
// reads until the test closes it; it is then an empty map.
TEST(Faults, MessagesReachAPipeAsTheyArePrinted)
{
#ifdef _WIN32
    GTEST_SKIP() << "a FIFO keeps the run waiting here; Windows has none";
#else
    struct MessageCase {
        const char* name;
        std::vector<std::string> args;
        int cpus;                         // 0: every processor
        std::vector<std::string> before;  // the lines while z.map is read
        std::vector<std::string> after;   // the lines once it has ended
    };
    const std::string a_done = "File processing complete. Output saved to: a.csv";
    const std::string z_done = "File processing complete. Output saved to: z.csv";
    const std::string t_done = "File processing complete. Output saved to: t.csv";
    const MessageCase cases[] = {
        {"one map", {"z.map"}, 0, {"Processing: z.map"}, {z_done}},
        {"pattern run",
         {"*.map"},
         0,
         {"Processing: a.map", a_done, "Processing: z.map"},
         {z_done, "All files processed."}},
        {"pattern run on one processor",
         {"*.map"},
         1,
         {"Processing: a.map", a_done, "Processing: z.map"},
         {z_done, "All files processed."}},
        {"table file",
         {"*.map", "-o", "t.csv"},
         0,
         {"Processing: a.map", t_done, "Processing: z.map"},
         {t_done, "All files processed."}},
    };
    constexpr auto bound = std::chrono::seconds(30);
    for (const auto& message_case : cases) {
        SCOPED_TRACE(message_case.name);
        TempDir dir;
        write_file(dir / "a.map", marked_brush(1, face_line("a", 0, 0)));
        ASSERT_EQ(0, ::mkfifo((dir / "z.map").c_str(), 0600));
        ProcessLimits limits;
        limits.stdout_piped = true;
        if (message_case.cpus != 0) {
            limits.cpus = message_case.cpus;
        }
        StartedProcess process(FACETAB_EXE, message_case.args, dir.path(), limits);
        const int fifo = open_fifo_writer(dir / "z.map", bound);
        ASSERT_LE(0, fifo) << "z.map was never opened";
        for (const auto& expected : message_case.before) {
            const auto line = process.read_line(bound);
            if (!line) {
                ADD_FAILURE()
                    << "not on standard output while z.map is read: " << expected;
                break;
            }
            EXPECT_EQ(expected, *line);
        }
        ::close(fifo);
        std::vector<std::string> rest;
        for (auto line = process.read_line(bound); line;
             line = process.read_line(bound)) {
            rest.push_back(*line);
        }
        const auto result = process.wait_for(bound);
        ASSERT_TRUE(result) << "the run did not end once z.map had";
        EXPECT_EQ(0, result->status) << result->err;
        if (!HasFailure()) {
            EXPECT_EQ(message_case.after, rest);
        }
    }
#endif
}

// A table on standard output has nothing to commit: once the pipe's reader
// goes, the run ends at once, status 1, with no message, though a map is
// still being read (the FIFO z.map, which the test holds open and never
// ends). Messages before then are the announcements and completions.
TEST(Faults, ClosedTablePipeEndsTheRunWhileAMapIsInFlight)
{
#ifdef _WIN32
    GTEST_SKIP() << "a FIFO keeps the run waiting here; Windows has none";
#else
    struct InFlightCase {
        const char* name;
        std::vector<std::string> args;
        std::string messages;  // what the error stream may show, in order
    };
    const std::string a_done =
        "Processing: a.map\nFile processing complete. Output saved to: standard "
        "output\n";
    const InFlightCase cases[] = {
        {"one map", {"z.map", "-o", "-"}, "Processing: z.map\n"},
        {"several maps", {"*.map", "all", "-o", "-"}, a_done + "Processing: z.map\n"},
    };
    constexpr auto bound = std::chrono::seconds(30);
    for (const auto& in_flight : cases) {
        SCOPED_TRACE(in_flight.name);
        TempDir dir;
        write_file(dir / "a.map", marked_brush(1, face_line("a", 0, 0)));
        ASSERT_EQ(0, ::mkfifo((dir / "z.map").c_str(), 0600));
        ProcessLimits limits;
        limits.stdout_piped = true;
        StartedProcess process(FACETAB_EXE, in_flight.args, dir.path(), limits);
        const int fifo = open_fifo_writer(dir / "z.map", bound);
        ASSERT_LE(0, fifo) << "z.map was never opened";
        process.close_output();
        const auto result = process.wait_for(bound);
        ::close(fifo);
        ASSERT_TRUE(result) << "the run went on waiting for z.map";
        EXPECT_EQ(0, result->signal);
        EXPECT_EQ(1, result->status);
        EXPECT_EQ(0u, in_flight.messages.rfind(result->err, 0))
            << "error stream: " << result->err;
        EXPECT_EQ("a.map\nz.map\n", list_dir(dir.path()));
    }
#endif
}

// A 100 MB line, as a face with a huge texture name inside a marked brush
// and as plain junk with no newline at the end: read whole, no hang.
TEST(Faults, HundredMegabyteLine)
{
    const std::string texture(100u << 20, 't');
    const std::string header = "classname,brush,texture,surf,content";

    TempDir dir;
    write_file(dir / "face.map", marked_brush(7, face_line(texture, 1, 4)));
    write_file(dir / "junk.map", "// brush 8\n{\n" + std::string(100u << 20, '('));

    const auto face = facetab_in(dir, {"face.map"});
    EXPECT_EQ(0, face.status);
    EXPECT_EQ("", face.err);
    const std::string expected = header + std::string(newline) + "worldspawn,7," +
                                 texture + ",Sky,Solid" + std::string(newline);
    EXPECT_TRUE(read_file(dir / "face.csv") == expected);

    const auto junk = facetab_in(dir, {"junk.map"});
    EXPECT_EQ(0, junk.status);
    EXPECT_EQ("", junk.err);
    EXPECT_EQ(header + std::string(newline), read_file(dir / "junk.csv"));
}

// Random bytes (a fixed seed, so a failure replays) between marked
// brushes: every layout gives valid CSV holding exactly the real faces.
TEST(Faults, RandomBinaryBytesGiveValidCsv)
{
    std::mt19937 random(20240601u);
    std::string map;
    constexpr int brushes = 64;
    for (int i = 0; i < brushes; ++i) {
        for (int j = 0; j < 16 * 1024; ++j) {
            map += static_cast<char>(random() & 0xffu);
        }
        map += "\n" + marked_brush(i, face_line("base/floor", 1, 4));
    }
    TempDir dir;
    write_file(dir / "noise.map", map);
    for (const auto& options : std::vector<std::vector<std::string>>{
             {}, {"full"}, {"hex"}, {"full", "hex"}}) {
        std::vector<std::string> args{"noise.map"};
        args.insert(args.end(), options.begin(), options.end());
        SCOPED_TRACE(command_line(args));
        const auto result = facetab_in(dir, args);
        EXPECT_EQ(0, result.status);
        EXPECT_EQ("", result.err);
        const auto records = csv_records(read_file(dir / "noise.csv"));
        ASSERT_EQ(brushes + 1u, records.size());
        for (std::size_t i = 1; i < records.size(); ++i) {
            EXPECT_EQ(std::to_string(i - 1), records[i].at(1));
            EXPECT_EQ("base/floor", records[i].at(2));
        }
    }
}

}  // namespace
