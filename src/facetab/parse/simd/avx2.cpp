// The AVX2 kernel: the byte classes found 32 bytes per instruction, and
// the full layouts' five floats read side by side (simd/avx2_floats.hpp).
// Everything here but the includes is compiled for AVX2, BMI, BMI2 and
// POPCNT, and reached only through the dispatcher, once it has found that
// the processor has them.
#define FACETAB_KERNEL_FILE 1

#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "facetab/bits.hpp"
#include "facetab/parse/fast_numbers.hpp"
#include "facetab/parse/simd/dispatch.hpp"
#include "facetab/parse/simd/target.hpp"
#include "facetab/parse/whole_line_reader.hpp"

#if !FACETAB_X86_64
#error "the SIMD kernels are x86-64 only: CMake builds them for x86-64 targets alone"
#endif

FACETAB_TARGET_REGION("avx2,bmi,bmi2,popcnt")

#include "facetab/parse/simd/kernel.hpp"
#include "facetab/parse/simd/sse2_masks.hpp"
#include "facetab/parse/simd/avx2_floats.hpp"

namespace facetab::simd {

namespace {

inline WordMasks classify_word_avx2(const char* bytes, __m256i& special) noexcept
{
    WordMasks masks{};
    for (unsigned chunk = 0; chunk < 2; ++chunk) {
        const __m256i v =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * chunk));
        special = _mm256_or_si256(special, _mm256_or_si256(bytes_equal(v, ','),
                                                           bytes_equal(v, '"')));
        masks.space |= mask_of(_mm256_or_si256(bytes_in_range(v, '\t', '\r'),
                                               bytes_equal(v, ' ')),
                               chunk);
        masks.digit |= mask_of(bytes_in_range(v, '0', '9'), chunk);
        masks.dot |= mask_of(bytes_equal(v, '.'), chunk);
        masks.sign |=
            mask_of(_mm256_or_si256(bytes_equal(v, '+'), bytes_equal(v, '-')), chunk);
        masks.newline |= mask_of(bytes_equal(v, '\n'), chunk);
    }
    return masks;
}

struct Avx2Kernel {
    using Mask = VectorBits;
    using Decimals = VectorDecimals;
    using Starts = ListedStarts;

    static unsigned classify(const char* window, Classes& classes) noexcept
    {
        __m256i special = _mm256_setzero_si256();
        const WordMasks low = classify_word_avx2(window, special);
        const WordMasks high = classify_word_avx2(window + 64, special);
        return join_halves(low, high, _mm256_testz_si256(special, special) != 0,
                           classes);
    }
};

}  // namespace

WholeLine avx2::read(const char* window, WholeLineRead read, FaceFields& face) noexcept
{
    return read_line<Avx2Kernel>(window, read, face);
}

FaceForm avx2::read_copy(const char* window, unsigned length, FaceFields& face) noexcept
{
    return simd::read_copy<Avx2Kernel>(window, length, face);
}

}  // namespace facetab::simd

FACETAB_TARGET_REGION_END
