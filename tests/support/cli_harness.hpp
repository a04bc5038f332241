// Shared pieces of the end-to-end tests: the newline the platform's CSV
// files use, and running the facetab executable in a test directory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

// What standard output shows of one map converted: its announcement and
// its completion message.
inline std::string converted(std::string_view map, std::string_view csv)
{
    return "Processing: " + std::string(map) +
           "\nFile processing complete. Output saved to: " + std::string(csv) + "\n";
}

// Whether this build runs under AddressSanitizer, which reserves far more
// address space than the memory-limit tests leave a process.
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

}  // namespace facetab::testing
