// Runs the facetab executable as a user would and captures what it did.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace facetab::testing {

struct ProcessResult {
    int status = -1;  // exit code; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

struct ProcessLimits {
    // POSIX only (ignored on Windows): RLIMIT_FSIZE in bytes, with SIGXFSZ ignored so that a
    // write past it fails with EFBIG instead of killing the process.
    std::optional<long long> file_size = std::nullopt;
    // The error stream goes where standard output goes (`out`), to see the
    // two streams' lines in the order they were written.
    bool one_stream = false;
};

// Runs `program` with `args` in `cwd`, with no standard input.
ProcessResult run_process(const std::string& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& cwd,
                          const ProcessLimits& limits = {});

}  // namespace facetab::testing
