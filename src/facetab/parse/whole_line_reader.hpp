// The whole-line reader: a face line in the layout editors write (each
// field a separate run of non-space characters, every number plain), in
// the standard form, without the three integers or in the Valve 220 form,
// read in one pass over the whole line with its bytes sorted into classes
// as bit masks. It decides only such lines; for any other it says "not
// decided here" and the caller reads the line field by field.
#pragma once

#include <cstddef>
#include <string_view>

#include "facetab/csv/face_fields.hpp"

namespace facetab {

// Lines longer than this are never decided here.
inline constexpr std::size_t whole_line_limit = 128;

// Bytes read_whole_line may read from the start of a line, whatever the
// line's length: a few more than it looks at, for 8-byte loads.
inline constexpr std::size_t whole_line_window = whole_line_limit + 16;

// What read_whole_line learnt about the first line of a window.
struct WholeLine {
    // Offset of the first '\n', or whole_line_limit when none of the
    // first whole_line_limit bytes is one.
    unsigned length;
    // Offset of the first character that is not white space (`length`
    // when there is none).
    unsigned text_start;
    // That character is '(': the line is a face line or nothing.
    bool starts_face;
    // The face was read (only when asked for, and the line is shorter
    // than whole_line_limit); false means "not decided here".
    bool face_read;
    // Its form, when it was read; FaceForm::none otherwise.
    FaceForm form;
};

// How much of a face read_whole_line reads: nothing, the fields of the
// short layouts (texture, content and surface; the other numbers are
// only checked and left as they are in `face`), or all of them.
enum class WholeLineRead { length_only, short_fields, all_fields };

// Finds where the line at the start of `window` (whole_line_window
// readable bytes: the line and whatever follows it) ends and reads it as
// a face, in the same pass. Uses the kernel whole_line_kernel() names.
WholeLine read_whole_line(const char* window, WholeLineRead read,
                          FaceFields& face) noexcept;

// The whole-line reader on a line held on its own (`line` need not be
// followed by anything): a line feed inside it is white space here.
// FaceForm::none means "not decided here".
FaceForm parse_whole_line(std::string_view line, FaceFields& face) noexcept;

// The kernels read_whole_line chooses between, for the tests: the byte
// classes found one byte at a time, 16 at a time with SSE2, 32 at a time
// with AVX2 (which also reads the full layouts' five floats side by side)
// and 64 at a time with AVX-512 (which also lists the field starts by
// compressing their offsets); each a file of parse/simd/. Each entry is
// one this processor can run: `read` reads as read_whole_line does,
// `parse` as parse_whole_line does.
using WholeLineReader = WholeLine (*)(const char* window, WholeLineRead read,
                                      FaceFields& face) noexcept;
using WholeLineParser = FaceForm (*)(std::string_view line, FaceFields& face) noexcept;
struct WholeLineBuild {
    std::string_view name;
    WholeLineReader read;
    WholeLineParser parse;
};
inline constexpr std::size_t whole_line_build_limit = 4;
// The scalar kernel first; it is built everywhere, and it is the only one
// off x86-64. The SIMD kernels are x86-64 only.
std::size_t whole_line_builds(WholeLineBuild (&builds)[whole_line_build_limit]) noexcept;

// The kernel read_whole_line and parse_whole_line read with: the widest
// the processor runs, or the one the environment variable FACETAB_KERNEL
// names (scalar, sse2, avx2 or avx512), for the tests and the benchmark
// to run each kernel. The variable is read once, the first time a line is
// read or this is asked.
enum class WholeLineKernelRequest {
    none,          // FACETAB_KERNEL is not set, or empty
    followed,      // the kernel it names reads the lines
    unknown,       // it names no kernel of this build
    not_runnable,  // it names a kernel this processor cannot run
};
struct WholeLineKernel {
    // The kernel the lines are read with: when the request is not
    // followed, the widest this processor runs (the tool refuses to run
    // then; see src/cli/main.cpp).
    std::string_view name;
    std::string_view requested;  // FACETAB_KERNEL's value
    WholeLineKernelRequest request;
    std::string_view built;  // the kernels of this build, "scalar, sse2, ..."
};
WholeLineKernel whole_line_kernel() noexcept;

}  // namespace facetab
