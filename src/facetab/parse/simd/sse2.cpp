// The SSE2 kernel: the byte classes found 16 bytes per instruction, the
// masks in one register each. SSE2 is part of x86-64, so this is the
// kernel every x86-64 processor runs, built with the build's own
// instructions.
#define FACETAB_KERNEL_FILE 1

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "facetab/bits.hpp"
#include "facetab/parse/fast_numbers.hpp"
#include "facetab/parse/simd/dispatch.hpp"
#include "facetab/parse/whole_line_reader.hpp"

#if !FACETAB_X86_64
#error "the SIMD kernels are x86-64 only: CMake builds them for x86-64 targets alone"
#endif

// SSE2 is the build's own: no target region.
#include "facetab/parse/simd/kernel.hpp"
#include "facetab/parse/simd/sse2_masks.hpp"

namespace facetab::simd {

namespace {

inline WordMasks classify_word(const char* bytes, __m128i& special) noexcept
{
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i space_span = _mm_set1_epi8('\r' - '\t');
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i digit_span = _mm_set1_epi8(9);
    WordMasks masks{};
    for (unsigned chunk = 0; chunk < 4; ++chunk) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * chunk));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        // Ranges as unsigned compares: '\t' to '\r', '0' to '9'.
        const __m128i from_tab = _mm_sub_epi8(v, tab);
        const __m128i from_zero = _mm_sub_epi8(v, zero);
        const __m128i space = _mm_or_si128(
            _mm_cmpeq_epi8(_mm_min_epu8(from_tab, space_span), from_tab), is(' '));
        const __m128i digit =
            _mm_cmpeq_epi8(_mm_min_epu8(from_zero, digit_span), from_zero);
        special = _mm_or_si128(special, _mm_or_si128(is(','), is('"')));
        const auto put = [&](std::uint64_t& mask, __m128i bytes_set) {
            mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(bytes_set))}
                    << (16 * chunk);
        };
        put(masks.space, space);
        put(masks.digit, digit);
        put(masks.dot, is('.'));
        put(masks.sign, _mm_or_si128(is('+'), is('-')));
        put(masks.newline, is('\n'));
    }
    return masks;
}

struct Sse2Kernel {
    using Mask = VectorBits;
    using Decimals = ShiftedDecimals;
    using Starts = ListedStarts;

    static unsigned classify(const char* window, Classes& classes) noexcept
    {
        __m128i special = _mm_setzero_si128();
        const WordMasks low = classify_word(window, special);
        const WordMasks high = classify_word(window + 64, special);
        return join_halves(low, high, _mm_movemask_epi8(special) == 0, classes);
    }
};

}  // namespace

WholeLine sse2::read(const char* window, WholeLineRead read, FaceFields& face) noexcept
{
    return read_line<Sse2Kernel>(window, read, face);
}

FaceForm sse2::read_copy(const char* window, unsigned length, FaceFields& face) noexcept
{
    return simd::read_copy<Sse2Kernel>(window, length, face);
}

}  // namespace facetab::simd
