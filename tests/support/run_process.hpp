// Runs the facetab executable as a user would and captures what it did.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace facetab::testing {

struct ProcessResult {
    int status = -1;  // exit code; -1 when the process did not exit normally
    int signal = 0;   // POSIX: the signal that ended it, if one did
    std::string out;
    std::string err;
};

struct ProcessLimits {
    // POSIX only (ignored on Windows): RLIMIT_FSIZE in bytes. SIGXFSZ keeps
    // its default action; the tool must ignore it itself.
    std::optional<long long> file_size = std::nullopt;
    // POSIX only: RLIMIT_AS in bytes.
    std::optional<long long> address_space = std::nullopt;
    // Linux only: the process may run on this many processors (the first
    // ones of the test's own).
    std::optional<int> cpus = std::nullopt;
    // POSIX only: standard output goes to this file (say /dev/full)
    // instead of being captured.
    std::optional<std::string> stdout_path = std::nullopt;
    // The error stream goes where standard output goes (`out`), to see the
    // two streams' lines in the order they were written.
    bool one_stream = false;
    // POSIX only: RLIMIT_CORE in bytes (0: a signal that dumps core leaves
    // no core file).
    std::optional<long long> core_size = std::nullopt;
    // Standard output is a pipe that no one reads, its read end closed
    // before the program starts (as `| head -c 0` leaves it), so that every
    // write to it fails: EPIPE, or SIGPIPE, on POSIX systems, ERROR_NO_DATA
    // on Windows.
    bool stdout_unread = false;
    // POSIX only, for a StartedProcess: standard output is a pipe whose
    // read end the test holds (read_line, close_output), to see when each
    // line arrives and to go away as a reader of a pipe does.
    bool stdout_piped = false;
};

// Runs `program` with `args` in `cwd`, with no standard input.
ProcessResult run_process(const std::string& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& cwd,
                          const ProcessLimits& limits = {});

#ifndef _WIN32
// A process started and not yet waited for, to be stopped from outside.
class StartedProcess {
public:
    StartedProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const ProcessLimits& limits = {});
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    ~StartedProcess();

    void send(int signal_number);
    ProcessResult wait();
    // The result once the process has ended, or nothing when it is still
    // running after `bound` (the destructor then kills it).
    std::optional<ProcessResult> wait_for(std::chrono::milliseconds bound);

    // With stdout_piped: the next line of standard output, its "\n" left
    // out, or nothing when the pipe ends or no whole line arrives within
    // `bound`.
    std::optional<std::string> read_line(std::chrono::milliseconds bound);
    // With stdout_piped: closes the read end, as a reader that goes away.
    void close_output();

private:
    int pid_ = -1;
    int out_pipe_ = -1;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};
#endif

}  // namespace facetab::testing
