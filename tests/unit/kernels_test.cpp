// The whole-line reader's kernels as the dispatcher chooses them: what the
// processor offers, FACETAB_KERNEL followed or refused, and the kernel the
// lines are read with. That every kernel reads every line alike is in
// fast_paths_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "facetab/parse/simd/dispatch.hpp"
#include "facetab/parse/whole_line_reader.hpp"

namespace {

using facetab::WholeLineKernelRequest;
using facetab::simd::CpuFeatures;

// A processor on which each kernel can run; the tests clear single flags in a copy to see which
// kernel is lost with them.
CpuFeatures all_features()
{
    CpuFeatures cpu;
    cpu.avx2 = cpu.bmi = cpu.bmi2 = cpu.popcnt = true;
    cpu.avx512f = cpu.avx512bw = cpu.avx512vbmi = cpu.avx512vbmi2 = true;
    return cpu;
}

// The order matters beyond this test: kernels go from narrowest to widest, and the tests further
// down take the last runnable one as the default choice.
TEST(Kernels, TheBuildHasTheScalarKernelFirstAndTheSimdOnesOnX8664)
{
    // The caller provides room for kernel_limit entries; only the first count of them are filled
    // and may be read.
    facetab::simd::Kernel kernels[facetab::simd::kernel_limit];
    const std::size_t count = facetab::simd::built_kernels(kernels);
    ASSERT_LE(1u, count);
    EXPECT_EQ("scalar", kernels[0].name);
#if FACETAB_SIMD_KERNELS
    // An assertion that stops the test, because the next lines read entries 1 to 3.
    ASSERT_EQ(4u, count);
    EXPECT_EQ("sse2", kernels[1].name);
    EXPECT_EQ("avx2", kernels[2].name);
    EXPECT_EQ("avx512", kernels[3].name);
    EXPECT_EQ("scalar, sse2, avx2, avx512", facetab::whole_line_kernel().built);
#else
    EXPECT_EQ(1u, count);
    EXPECT_EQ("scalar", facetab::whole_line_kernel().built);
#endif
}

TEST(Kernels, WithoutARequestTheWidestTheProcessorRunsIsChosen)
{
    // No feature is set, yet sse2 is still expected below where the SIMD kernels are built, since
    // every x86-64 processor has SSE2. An empty name counts as no request.
    const CpuFeatures none{};
    EXPECT_EQ(WholeLineKernelRequest::none,
              facetab::simd::choose_kernel("", none).request);
#if FACETAB_SIMD_KERNELS
    EXPECT_EQ("sse2", facetab::simd::choose_kernel("", none).kernel.name);
    EXPECT_EQ("avx512", facetab::simd::choose_kernel("", all_features()).kernel.name);
    // A kernel needs its whole set of features: with one AVX-512 flag missing the choice drops a
    // step to avx2, though the other three are still set.
    CpuFeatures avx2_only = all_features();
    avx2_only.avx512vbmi2 = false;  // as some virtual machines offer it
    EXPECT_EQ("avx2", facetab::simd::choose_kernel("", avx2_only).kernel.name);
    // Without bmi2 the choice falls past avx2 to sse2 even though the AVX-512 flags are all set,
    // so avx512 depends on bmi2 as well.
    CpuFeatures no_bmi2 = all_features();
    no_bmi2.bmi2 = false;
    EXPECT_EQ("sse2", facetab::simd::choose_kernel("", no_bmi2).kernel.name);
#else
    EXPECT_EQ("scalar", facetab::simd::choose_kernel("", none).kernel.name);
    EXPECT_EQ("scalar", facetab::simd::choose_kernel("", all_features()).kernel.name);
#endif
}

TEST(Kernels, ARequestedKernelIsFollowedWhenTheProcessorRunsIt)
{
    // A request wins over width: scalar is taken although this processor could run every kernel.
    const auto scalar = facetab::simd::choose_kernel("scalar", all_features());
    EXPECT_EQ(WholeLineKernelRequest::followed, scalar.request);
    EXPECT_EQ("scalar", scalar.kernel.name);
#if FACETAB_SIMD_KERNELS
    for (const std::string_view name : {"sse2", "avx2", "avx512"}) {
        const auto choice = facetab::simd::choose_kernel(name, all_features());
        EXPECT_EQ(WholeLineKernelRequest::followed, choice.request) << name;
        EXPECT_EQ(name, choice.kernel.name);
    }
    // Naming sse2 needs no feature flag, just as choosing it by default needs none.
    EXPECT_EQ(WholeLineKernelRequest::followed,
              facetab::simd::choose_kernel("sse2", CpuFeatures{}).request);
#endif
}

// A refused request still yields a usable kernel, and the result tells apart a known name the
// processor can't run from a name that isn't known.
TEST(Kernels, AKernelTheProcessorCannotRunOrAnUnknownNameIsRefused)
{
    CpuFeatures avx2_only = all_features();
    avx2_only.avx512vbmi = false;
#if FACETAB_SIMD_KERNELS
    const auto avx512 = facetab::simd::choose_kernel("avx512", avx2_only);
    EXPECT_EQ(WholeLineKernelRequest::not_runnable, avx512.request);
    EXPECT_EQ("avx2", avx512.kernel.name);  // what the lines are read with
    // The fallback is the widest kernel that does run, here sse2, as if nothing had been
    // requested.
    const auto avx2 = facetab::simd::choose_kernel("avx2", CpuFeatures{});
    EXPECT_EQ(WholeLineKernelRequest::not_runnable, avx2.request);
    EXPECT_EQ("sse2", avx2.kernel.name);
#else
    // Off x86-64 the SIMD kernels are not built at all.
    EXPECT_EQ(WholeLineKernelRequest::unknown,
              facetab::simd::choose_kernel("avx2", all_features()).request);
#endif
    // Names must match exactly: another case or a trailing space makes a name unknown, even where
    // avx2 itself would run.
    for (const std::string_view name : {"avx3", "AVX2", "avx2 ", "neon", "-"}) {
        const auto choice = facetab::simd::choose_kernel(name, avx2_only);
        EXPECT_EQ(WholeLineKernelRequest::unknown, choice.request) << name;
    }
}

// Under FACETAB_KERNEL (scripts/test-all.sh runs the suite so once for
// each kernel the processor runs) the lines are read with that kernel.
TEST(Kernels, TheKernelTheEnvironmentNamesReadsTheLines)
{
    const char* const variable = std::getenv("FACETAB_KERNEL");
    // A std::string can't be made from a null pointer, so an unset variable becomes the empty
    // text, the same as one set to nothing.
    const std::string requested = variable != nullptr ? variable : "";
    const facetab::WholeLineKernel kernel = facetab::whole_line_kernel();
    EXPECT_EQ(requested, kernel.requested);
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t count = facetab::whole_line_builds(builds);
    ASSERT_LE(1u, count);
    bool runnable = false;
    // The list holds just the kernels this processor runs, so a name not found here is either
    // unknown or not runnable.
    for (std::size_t b = 0; b < count; ++b) {
        runnable |= builds[b].name == requested;
    }
    if (requested.empty()) {
        EXPECT_EQ(WholeLineKernelRequest::none, kernel.request);
        // Builds are listed from narrowest to widest, so the last one is the default.
        EXPECT_EQ(builds[count - 1].name, kernel.name);
    } else if (runnable) {
        EXPECT_EQ(WholeLineKernelRequest::followed, kernel.request);
        EXPECT_EQ(requested, kernel.name);
    } else {
        // Either kind of refusal will do here, since which one applies depends on the build and
        // the processor; the kernel used is the default in both cases.
        EXPECT_NE(WholeLineKernelRequest::followed, kernel.request);
        EXPECT_EQ(builds[count - 1].name, kernel.name);
    }
}

// The listed builds must be the built kernels filtered by runs_on, in the same order. One index
// walks the built kernels and the other moves only on a runnable one: with four built and avx512
// not runnable, three entries are compared.
TEST(Kernels, EveryKernelThisProcessorRunsIsListedForTheTests)
{
    facetab::WholeLineBuild builds[facetab::whole_line_build_limit];
    const std::size_t count = facetab::whole_line_builds(builds);
    const CpuFeatures cpu = facetab::simd::cpu_features();
    facetab::simd::Kernel kernels[facetab::simd::kernel_limit];
    const std::size_t built = facetab::simd::built_kernels(kernels);
    std::size_t runnable = 0;
    for (std::size_t k = 0; k < built; ++k) {
        if (kernels[k].runs_on(cpu)) {
            // Stops before reading past the filled entries if the list is shorter than expected.
            ASSERT_LT(runnable, count);
            EXPECT_EQ(kernels[k].name, builds[runnable].name);
            // The reading function is compared too, so an entry can't pair the right name with
            // another kernel's code.
            EXPECT_EQ(kernels[k].read, builds[runnable].read);
            ++runnable;
        }
    }
    // Catches entries left over at the end, which the loop never reaches.
    EXPECT_EQ(runnable, count);
}

#if FACETAB_SIMD_KERNELS && defined(__GNUC__)
// What MSVC builds ask the processor (CPUID and XGETBV) says what the
// compiler's own detection says.
TEST(Kernels, CpuidSaysWhatTheCompilersDetectionSays)
{
    // CPUID alone doesn't tell whether the operating system saves the wide registers, hence
    // XGETBV. The flags are compared one by one because a single difference can change the kernel
    // chosen, as bmi2 does above.
    const CpuFeatures cpuid = facetab::simd::cpu_features_from_cpuid();
    const CpuFeatures builtin = facetab::simd::cpu_features();
    EXPECT_EQ(builtin.avx2, cpuid.avx2);
    EXPECT_EQ(builtin.bmi, cpuid.bmi);
    EXPECT_EQ(builtin.bmi2, cpuid.bmi2);
    EXPECT_EQ(builtin.popcnt, cpuid.popcnt);
    EXPECT_EQ(builtin.avx512f, cpuid.avx512f);
    EXPECT_EQ(builtin.avx512bw, cpuid.avx512bw);
    EXPECT_EQ(builtin.avx512vbmi, cpuid.avx512vbmi);
    EXPECT_EQ(builtin.avx512vbmi2, cpuid.avx512vbmi2);
}
#endif

}  // namespace
