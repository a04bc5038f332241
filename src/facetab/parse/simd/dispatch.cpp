// The dispatcher: what the processor offers, the kernel every line is read
// with (chosen once, FACETAB_KERNEL heeded), and the reader's interface
// (whole_line_reader.hpp) on top of it. Built with the build's own
// instructions: nothing here runs a kernel the processor lacks.
#include "facetab/parse/simd/dispatch.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if FACETAB_SIMD_KERNELS
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace facetab::simd {

#if FACETAB_SIMD_KERNELS
CpuFeatures cpu_features_from_cpuid() noexcept
{
    // The four registers of a CPUID leaf.
    struct Leaf {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    };
    const auto leaf = [](unsigned number, unsigned sub) {
        Leaf out;
#if defined(_MSC_VER)
        int registers[4];
        __cpuidex(registers, static_cast<int>(number), static_cast<int>(sub));
        out = {static_cast<unsigned>(registers[0]),
               static_cast<unsigned>(registers[1]),
               static_cast<unsigned>(registers[2]),
               static_cast<unsigned>(registers[3])};
#else
        __cpuid_count(number, sub, out.eax, out.ebx, out.ecx, out.edx);
#endif
        return out;
    };
    const auto has = [](unsigned word, unsigned bit) {
        return ((word >> bit) & 1u) != 0;
    };
    CpuFeatures cpu;
    const unsigned highest = leaf(0, 0).eax;
    if (highest < 1) {
        return cpu;
    }
    const Leaf basic = leaf(1, 0);
    cpu.popcnt = has(basic.ecx, 23);
    // The registers the operating system saves on a switch (XCR0): the
    // AVX ones (SSE and the upper halves: bits 1 and 2) and the AVX-512
    // ones (the mask registers, the upper halves of the first 16 and the
    // 16 more: bits 5 to 7). Without OSXSAVE there is no XGETBV to ask.
    bool avx_saved = false;
    bool avx512_saved = false;
    if (has(basic.ecx, 27)) {
#if defined(_MSC_VER) && !defined(__clang__)
        const auto xcr0 = static_cast<unsigned>(_xgetbv(0));
#else
        unsigned xcr0 = 0;
        unsigned xcr0_high = 0;
        __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
#endif
        avx_saved = has(basic.ecx, 28) && (xcr0 & 0x6u) == 0x6u;
        avx512_saved = avx_saved && (xcr0 & 0xe0u) == 0xe0u;
    }
    if (highest < 7) {
        return cpu;
    }
    const Leaf extended = leaf(7, 0);
    cpu.bmi = has(extended.ebx, 3);
    cpu.bmi2 = has(extended.ebx, 8);
    cpu.avx2 = avx_saved && has(extended.ebx, 5);
    cpu.avx512f = avx512_saved && has(extended.ebx, 16);
    cpu.avx512bw = avx512_saved && has(extended.ebx, 30);
    cpu.avx512vbmi = avx512_saved && has(extended.ecx, 1);
    cpu.avx512vbmi2 = avx512_saved && has(extended.ecx, 6);
    return cpu;
}
#endif

CpuFeatures cpu_features() noexcept
{
#if FACETAB_SIMD_KERNELS && defined(__GNUC__)
    // Done before main() too, but not before every other file's static
    // initialisers.
    __builtin_cpu_init();
    CpuFeatures cpu;
    cpu.avx2 = __builtin_cpu_supports("avx2");
    cpu.bmi = __builtin_cpu_supports("bmi");
    cpu.bmi2 = __builtin_cpu_supports("bmi2");
    cpu.popcnt = __builtin_cpu_supports("popcnt");
    cpu.avx512f = __builtin_cpu_supports("avx512f");
    cpu.avx512bw = __builtin_cpu_supports("avx512bw");
    cpu.avx512vbmi = __builtin_cpu_supports("avx512vbmi");
    cpu.avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2");
    return cpu;
#elif FACETAB_SIMD_KERNELS
    return cpu_features_from_cpuid();
#else
    return {};
#endif
}

namespace {

bool runs_anywhere(const CpuFeatures& /* cpu */) noexcept { return true; }

#if FACETAB_SIMD_KERNELS
bool runs_avx2(const CpuFeatures& cpu) noexcept
{
    return cpu.avx2 && cpu.bmi && cpu.bmi2 && cpu.popcnt;
}

// The byte classes use VBMI's two-register byte permute and the field
// lists VBMI2's byte compress; virtual machines may offer one without the
// other, so each is asked for.
bool runs_avx512(const CpuFeatures& cpu) noexcept
{
    return runs_avx2(cpu) && cpu.avx512f && cpu.avx512bw && cpu.avx512vbmi &&
           cpu.avx512vbmi2;
}
#endif

constexpr Kernel kernels[] = {
    {"scalar", scalar::read, scalar::read_copy, runs_anywhere},
#if FACETAB_SIMD_KERNELS
    {"sse2", sse2::read, sse2::read_copy, runs_anywhere},
    {"avx2", avx2::read, avx2::read_copy, runs_avx2},
    {"avx512", avx512::read, avx512::read_copy, runs_avx512},
#endif
};
constexpr std::size_t kernel_count = sizeof kernels / sizeof kernels[0];
static_assert(kernel_count <= kernel_limit, "room for every kernel");

#if FACETAB_SIMD_KERNELS
constexpr std::string_view kernel_names = "scalar, sse2, avx2, avx512";
#else
constexpr std::string_view kernel_names = "scalar";
#endif

// The kernel every line is read with, from FACETAB_KERNEL and the
// processor, worked out once, and what the variable said.
struct TheChoice {
    KernelChoice choice;
    std::string_view requested;
};

const TheChoice& the_choice() noexcept
{
    static const TheChoice made = [] {
        const char* const variable = std::getenv("FACETAB_KERNEL");
        const std::string_view requested = variable != nullptr ? variable : "";
        return TheChoice{choose_kernel(requested, cpu_features()), requested};
    }();
    return made;
}

}  // namespace

std::size_t built_kernels(Kernel (&out)[kernel_limit]) noexcept
{
    for (std::size_t k = 0; k < kernel_count; ++k) {
        out[k] = kernels[k];
    }
    return kernel_count;
}

KernelChoice choose_kernel(std::string_view requested, const CpuFeatures& cpu) noexcept
{
    // The widest this processor runs: the kernels are listed narrowest
    // first, and the first (on x86-64 the first two) runs anywhere.
    std::size_t widest = 0;
    for (std::size_t k = 0; k < kernel_count; ++k) {
        if (kernels[k].runs_on(cpu)) {
            widest = k;
        }
    }
    if (requested.empty()) {
        return {kernels[widest], WholeLineKernelRequest::none};
    }
    for (const Kernel& kernel : kernels) {
        if (kernel.name == requested) {
            if (!kernel.runs_on(cpu)) {
                return {kernels[widest], WholeLineKernelRequest::not_runnable};
            }
            return {kernel, WholeLineKernelRequest::followed};
        }
    }
    return {kernels[widest], WholeLineKernelRequest::unknown};
}

}  // namespace facetab::simd

namespace facetab {

namespace {

using simd::CopyReader;

WholeLine choose_and_read(const char* window, WholeLineRead read,
                          FaceFields& face) noexcept;
FaceForm choose_and_read_copy(const char* window, unsigned length,
                              FaceFields& face) noexcept;

// The kernel's entry points every line is read with: at first ones that
// choose the kernel and put its own here. A plain load and a jump per
// line, where a function-local static would test its guard and save
// registers around the call. Threads that choose at once all store the
// same kernel.
std::atomic<WholeLineReader> chosen_read{choose_and_read};
std::atomic<CopyReader> chosen_read_copy{choose_and_read_copy};

WholeLine choose_and_read(const char* window, WholeLineRead read,
                          FaceFields& face) noexcept
{
    const WholeLineReader kernel = simd::the_choice().choice.kernel.read;
    chosen_read.store(kernel, std::memory_order_relaxed);
    return kernel(window, read, face);
}

FaceForm choose_and_read_copy(const char* window, unsigned length,
                              FaceFields& face) noexcept
{
    const CopyReader kernel = simd::the_choice().choice.kernel.read_copy;
    chosen_read_copy.store(kernel, std::memory_order_relaxed);
    return kernel(window, length, face);
}

// parse_whole_line with the kernel `read_copy`.
FaceForm parse_copy(std::string_view line, FaceFields& face,
                    CopyReader read_copy) noexcept
{
    const std::size_t size = line.size();
    if (size > whole_line_limit) {
        return FaceForm::none;
    }
    // A copy followed by blanks: a line feed inside the line is white
    // space here, not its end.
    char window[whole_line_window];
    std::memset(window, ' ', sizeof window);
    if (size != 0) {
        std::memcpy(window, line.data(), size);
    }
    FaceFields read;
    const FaceForm form = read_copy(window, static_cast<unsigned>(size), read);
    if (form == FaceForm::none) {
        return form;
    }
    read.texture = line.substr(static_cast<std::size_t>(read.texture.data() - window),
                               read.texture.size());
    face = read;
    return form;
}

template <std::size_t kernel>
FaceForm parse_with(std::string_view line, FaceFields& face) noexcept
{
    return parse_copy(line, face, simd::kernels[kernel].read_copy);
}

constexpr WholeLineParser parsers[] = {
    parse_with<0>,
#if FACETAB_SIMD_KERNELS
    parse_with<1>,
    parse_with<2>,
    parse_with<3>,
#endif
};
static_assert(sizeof parsers / sizeof parsers[0] == simd::kernel_count,
              "a parser for each kernel");

}  // namespace

WholeLine read_whole_line(const char* window, WholeLineRead read,
                          FaceFields& face) noexcept
{
    return chosen_read.load(std::memory_order_relaxed)(window, read, face);
}

FaceForm parse_whole_line(std::string_view line, FaceFields& face) noexcept
{
    return parse_copy(line, face, chosen_read_copy.load(std::memory_order_relaxed));
}

std::size_t whole_line_builds(WholeLineBuild (&builds)[whole_line_build_limit]) noexcept
{
    const simd::CpuFeatures cpu = simd::cpu_features();
    std::size_t count = 0;
    for (std::size_t k = 0; k < simd::kernel_count; ++k) {
        const simd::Kernel& kernel = simd::kernels[k];
        if (kernel.runs_on(cpu)) {
            builds[count++] = {kernel.name, kernel.read, parsers[k]};
        }
    }
    return count;
}

WholeLineKernel whole_line_kernel() noexcept
{
    const auto& made = simd::the_choice();
    return {made.choice.kernel.name, made.requested, made.choice.request,
            simd::kernel_names};
}

}  // namespace facetab
