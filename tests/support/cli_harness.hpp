// Shared pieces of the end-to-end tests: the newline the platform's CSV
// files use, running the facetab executable in a test directory, the maps
// of a mod that several tests convert, and interrupting a run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>

#include <fstream>
#endif

#include "run_process.hpp"
#include "temp_dir.hpp"

namespace facetab::testing {

#ifdef _WIN32
inline constexpr std::string_view newline = "\r\n";
#else
inline constexpr std::string_view newline = "\n";
#endif

// The usage text a wrong argument count prints.
inline constexpr std::string_view usage_text =
    "Facetab v1.0 by TOLVO\n"
    "Convert only brushes of map file to csv\n"
    "Does not work on 220 valve maps. Works best on KpRadiant maps.\n"
    "\n"
    "full: show everything from surface brushes, no coordinates\n"
    "hex:  show hex values instead of flags\n"
    "\n"
    "Usage: facetab <filename or pattern> [full] [hex]\n";

// The line a wrong command line adds on the error stream.
inline constexpr std::string_view usage_hint =
    "Run facetab --help for every option, including all (Valve 220 maps and every "
    "face).\n";

// What a wrong command line prints on the error stream: the line that
// names its cause, then the hint.
inline std::string usage_error(std::string_view cause)
{
    return std::string(cause) + "\n" + std::string(usage_hint);
}

// Lines joined with the platform's newline, as the tool writes its CSV.
inline std::string lines(std::initializer_list<std::string_view> texts)
{
    std::string joined;
    for (const auto text : texts) {
        joined += text;
        joined += newline;
    }
    return joined;
}

// The command as a user would type it, for naming a case in a failure.
inline std::string command_line(const std::vector<std::string>& args)
{
    std::string line = "facetab";
    for (const auto& arg : args) {
        line += ' ';
        line += arg;
    }
    return line;
}

inline ProcessResult facetab_in(const std::filesystem::path& dir,
                                const std::vector<std::string>& args,
                                const ProcessLimits& limits = {})
{
    return run_process(FACETAB_EXE, args, dir, limits);
}

inline ProcessResult facetab_in(const TempDir& dir,
                                const std::vector<std::string>& args,
                                const ProcessLimits& limits = {})
{
    return facetab_in(dir.path(), args, limits);
}

// Limits for a run on `cpus` processors with the error stream's lines in
// `out` among standard output's, in the order they were written: for
// comparing the console bytes of runs on different processor counts.
inline ProcessLimits on_processors(int cpus)
{
    ProcessLimits limits;
    limits.cpus = cpus;
    limits.one_stream = true;
    return limits;
}

// A command line the tool answers with its usage, run in a directory
// holding only the map a.map (of `map`): status 1, the usage text, the
// line naming `cause` (none when empty) and the hint, and nothing written.
inline void expect_usage(const std::vector<std::string>& args, std::string_view map,
                         std::string_view cause = {})
{
    SCOPED_TRACE(command_line(args));
    TempDir dir;
    write_file(dir / "a.map", map);
    const auto result = facetab_in(dir, args);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(usage_text, result.out);
    EXPECT_EQ(cause.empty() ? std::string(usage_hint) : usage_error(cause),
              result.err);
    EXPECT_EQ("a.map\n", list_dir(dir.path()));
}

// What standard output shows of one map converted: its announcement and
// its completion message.
inline std::string converted(std::string_view map, std::string_view csv)
{
    return "Processing: " + std::string(map) +
           "\nFile processing complete. Output saved to: " + std::string(csv) + "\n";
}

// Whether this build runs under AddressSanitizer.
inline bool under_address_sanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Whether this build runs under ThreadSanitizer.
inline bool under_thread_sanitizer()
{
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Whether this build runs under a sanitizer whose shadow memory takes far
// more address space than the memory-limit tests leave a process:
// AddressSanitizer, or ThreadSanitizer, which cannot even start there.
inline bool under_address_space_sanitizer()
{
    return under_address_sanitizer() || under_thread_sanitizer();
}

// Why run_interrupted's tests do not run under ThreadSanitizer: it holds
// a signal back until the thread the signal reached calls a function the
// sanitizer intercepts, and the tool's threads, waiting here on the FIFO
// (a read inside fread) or for work, call none; the signal never arrives
// and the run never ends (google/sanitizers#838, llvm-project#83561).
inline constexpr const char* signal_held_by_thread_sanitizer =
    "ThreadSanitizer holds the signal back while the tool waits on the FIFO";

// The console output of a pattern run with the report of each file (its
// "Processing:" line and the completion line after it) in byte order of
// the names, and every other line after them: for comparing runs where
// the order of the reports is the file system's, as on Windows.
inline std::string sorted_reports(const std::string& out)
{
    std::vector<std::string> reports;
    std::string rest;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        line += '\n';
        if (line.rfind("Processing: ", 0) == 0) {
            reports.push_back(line);
        } else if (!reports.empty() && line.rfind("File processing", 0) == 0) {
            reports.back() += line;
        } else {
            rest += line;
        }
    }
    std::sort(reports.begin(), reports.end());
    std::string sorted;
    for (const auto& report : reports) {
        sorted += report;
    }
    return sorted + rest;
}

// A mod's maps for comparing runs on different processor counts: 40 maps
// m100.map to m139.map, every third the mixed_editors fixture (brushes
// with and without markers, notes) and the others one marked brush of
// `face`, and among them m120.map, about 9 MB of func_wall brushes of two
// faces each, large enough to be split into chunks across threads.
inline void write_mixed_mod(const TempDir& dir, std::string_view face)
{
    const std::string mixed =
        read_file(std::filesystem::path(FACETAB_FIXTURES) / "mixed_editors.map");
    std::string large = "\"classname\" \"func_wall\"\n";
    for (int brush = 0; brush < 90000; ++brush) {
        large += "// brush " + std::to_string(brush) + "\n{\n";
        large += face;
        large += face;
        large += "}\n";
    }
    for (int i = 0; i < 40; ++i) {
        const std::string name = "m" + std::to_string(100 + i) + ".map";
        write_file(dir / name, i % 3 == 0 ? mixed
                                          : "// brush " + std::to_string(i) +
                                                "\n{\n" + std::string(face) + "}\n");
    }
    write_file(dir / "m120.map", large);
}

#ifndef _WIN32
// Runs facetab with `args` in `dir` on a map that is the FIFO `fifo_name`
// and writes `bytes` into it: once they are in, the run is under way (its
// output is being written) and waits for more. Then sends
// `signal_number`, and expects that signal to end the run.
inline void run_interrupted(const TempDir& dir, std::string_view fifo_name,
                            const std::vector<std::string>& args,
                            std::string_view bytes, int signal_number)
{
    const std::filesystem::path fifo_path = dir / fifo_name;
    ASSERT_EQ(0, ::mkfifo(fifo_path.c_str(), 0600));
    StartedProcess process(FACETAB_EXE, args, dir.path());
    std::ofstream fifo(fifo_path, std::ios::binary);  // waits for the reader
    fifo.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fifo.flush();
    ASSERT_TRUE(fifo.good());
    process.send(signal_number);
    const ProcessResult result = process.wait();
    EXPECT_EQ(signal_number, result.signal);
}
#endif

}  // namespace facetab::testing
