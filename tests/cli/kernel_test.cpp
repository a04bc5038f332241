// FACETAB_KERNEL, the developers' setting that picks the face reader's
// kernel: every kernel this processor runs writes the same bytes, and a
// name this build or processor cannot follow ends the run at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_harness.hpp"
#include "facetab/parse/whole_line_reader.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace facetab::testing;

void set_variable(const char* name, const std::optional<std::string>& value)
{
#ifdef _WIN32
    // An empty value removes the variable on Windows.
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

// FACETAB_KERNEL as a test sets it for the runs it starts, then as it was
// (the suite itself may run under it).
class KernelVariable {
public:
    explicit KernelVariable(const std::optional<std::string>& value)
    {
        if (const char* old = std::getenv("FACETAB_KERNEL")) {
            old_ = old;
        }
        set_variable("FACETAB_KERNEL", value);
    }
    ~KernelVariable() { set_variable("FACETAB_KERNEL", old_); }
    KernelVariable(const KernelVariable&) = delete;
    KernelVariable& operator=(const KernelVariable&) = delete;

private:
    std::optional<std::string> old_;
};

const std::vector<std::vector<std::string>> layouts = {
    {}, {"full"}, {"hex"}, {"full", "hex"}, {"all", "full", "hex"}};

// The CSV of the fixture in each layout, as the tool writes it with
// FACETAB_KERNEL at `kernel` (unset when there is none).
std::vector<std::string> converted_with(const std::optional<std::string>& kernel)
{
    const KernelVariable variable(kernel);
    std::vector<std::string> csvs;
    for (const auto& words : layouts) {
        TempDir dir;
        write_file(dir / "m.map",
                   read_file(fs::path(FACETAB_FIXTURES) / "mixed_editors.map"));
        std::vector<std::string> args = {"m.map"};
        args.insert(args.end(), words.begin(), words.end());
        const auto result = facetab_in(dir, args);
        EXPECT_EQ(0, result.status) << command_line(args) << ": " << result.err;
        csvs.push_back(read_file(dir / "m.csv"));
    }
    return csvs;
}

TEST(ForcedKernel, EveryKernelTheProcessorRunsWritesTheSameCsv)
{
    const std::vector<std::string> widest = converted_with(std::nullopt);
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t count = facetab::whole_line_builds(builds);
    for (std::size_t b = 0; b < count; ++b) {
        SCOPED_TRACE(std::string("FACETAB_KERNEL=") + std::string(builds[b].name));
        EXPECT_EQ(widest, converted_with(std::string(builds[b].name)));
    }
    // Set and empty is not set.
    EXPECT_EQ(widest, converted_with(std::string()));
}

// A kernel of this build that the processor lacks, or a name that is none,
// is said on the error stream, and nothing is converted.
TEST(ForcedKernel, AKernelThatCannotRunIsAnErrorAndNothingIsConverted)
{
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t count = facetab::whole_line_builds(builds);
    const std::string built(facetab::whole_line_kernel().built);
    for (const std::string name :
         {"scalar", "sse2", "avx2", "avx512", "avx3", "AVX2"}) {
        SCOPED_TRACE("FACETAB_KERNEL=" + name);
        bool runs = false;
        for (std::size_t b = 0; b < count; ++b) {
            runs |= builds[b].name == name;
        }
        if (runs) {
            continue;
        }
        const bool in_build = (", " + built + ",").find(", " + name + ",") !=
                              std::string::npos;
        const KernelVariable variable(name);
        TempDir dir;
        write_file(dir / "m.map",
                   read_file(fs::path(FACETAB_FIXTURES) / "mixed_editors.map"));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"m.map"},
              std::vector<std::string>{"--version"}}) {
            const auto result = facetab_in(dir, args);
            EXPECT_EQ(1, result.status);
            EXPECT_EQ("", result.out);
            EXPECT_EQ("Error: FACETAB_KERNEL=" + name +
                          (in_build
                               ? ": this processor cannot run that kernel\n"
                               : ": no such kernel; this build has " + built + "\n"),
                      result.err);
        }
        EXPECT_EQ("m.map\n", list_dir(dir.path()));
    }
}

}  // namespace
