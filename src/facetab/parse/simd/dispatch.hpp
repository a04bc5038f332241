// The kernels of the whole-line reader, as the dispatcher (dispatch.cpp)
// knows them: each kernel file's two entry points, what the processor
// offers, and the choice of the kernel every line is read with.
#pragma once

#include <cstddef>
#include <string_view>

#include "facetab/csv/face_fields.hpp"
#include "facetab/parse/whole_line_reader.hpp"

// The SIMD kernels are x86-64 only: CMake builds them, and defines
// FACETAB_SIMD_KERNELS, where the compiler targets x86-64; elsewhere the
// scalar kernel alone is built. (MSVC's ARM64EC defines _M_X64 too.)
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(_M_ARM64EC)
#define FACETAB_X86_64 1
#else
#define FACETAB_X86_64 0
#endif
#ifndef FACETAB_SIMD_KERNELS
#define FACETAB_SIMD_KERNELS 0
#endif
#if FACETAB_SIMD_KERNELS && !FACETAB_X86_64
#error "the SIMD kernels are x86-64 only, and this compiler does not target x86-64: configure the build anew, and CMake builds the scalar kernel alone"
#endif

namespace facetab::simd {

// A kernel's read of a line held on its own: the `length` bytes (up to
// whole_line_limit) at the start of `window`, a copy followed by blanks
// to whole_line_window, read for all fields; a line feed inside the line
// is white space. FaceForm::none means "not decided here".
using CopyReader = FaceForm (*)(const char* window, unsigned length,
                                FaceFields& face) noexcept;

// Each kernel file defines its two entry points, the only functions it
// gives the rest of the program: `read` is read_whole_line.
namespace scalar {
WholeLine read(const char* window, WholeLineRead read, FaceFields& face) noexcept;
FaceForm read_copy(const char* window, unsigned length, FaceFields& face) noexcept;
}  // namespace scalar
#if FACETAB_SIMD_KERNELS
namespace sse2 {
WholeLine read(const char* window, WholeLineRead read, FaceFields& face) noexcept;
FaceForm read_copy(const char* window, unsigned length, FaceFields& face) noexcept;
}  // namespace sse2
namespace avx2 {
WholeLine read(const char* window, WholeLineRead read, FaceFields& face) noexcept;
FaceForm read_copy(const char* window, unsigned length, FaceFields& face) noexcept;
}  // namespace avx2
namespace avx512 {
WholeLine read(const char* window, WholeLineRead read, FaceFields& face) noexcept;
FaceForm read_copy(const char* window, unsigned length, FaceFields& face) noexcept;
}  // namespace avx512
#endif

// The instruction set extensions the kernels need beyond x86-64's own
// SSE2, each only when the operating system saves the registers it uses.
struct CpuFeatures {
    bool avx2 = false;
    bool bmi = false;
    bool bmi2 = false;
    bool popcnt = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512vbmi = false;
    bool avx512vbmi2 = false;
};

// What this processor offers: __builtin_cpu_supports where the compiler
// has it (GCC, clang; not clang-cl, whose runtime may lack it), else
// cpu_features_from_cpuid. None of it off x86-64.
CpuFeatures cpu_features() noexcept;
#if FACETAB_SIMD_KERNELS
// The same from the processor's CPUID leaves and the XGETBV register, as
// MSVC builds ask (__cpuidex, _xgetbv): the tests hold it against
// __builtin_cpu_supports.
CpuFeatures cpu_features_from_cpuid() noexcept;
#endif

// The kernels of this build, narrowest first, and what each needs.
struct Kernel {
    std::string_view name;
    WholeLineReader read;
    CopyReader read_copy;
    bool (*runs_on)(const CpuFeatures& cpu) noexcept;
};
inline constexpr std::size_t kernel_limit = whole_line_build_limit;
// The kernels built, into `kernels`; returns how many.
std::size_t built_kernels(Kernel (&kernels)[kernel_limit]) noexcept;

// The kernel to read with when FACETAB_KERNEL is `requested` (empty when
// it is not set) on a processor that offers `cpu`: the one asked for, if
// this build has it and the processor runs it, else the widest it runs,
// with why the request was not followed.
struct KernelChoice {
    Kernel kernel;
    WholeLineKernelRequest request;
};
KernelChoice choose_kernel(std::string_view requested, const CpuFeatures& cpu) noexcept;

}  // namespace facetab::simd
