// The AVX-512 kernel: the classes of 64 bytes looked up in one
// instruction (VBMI's two-table byte permute) and tested straight into
// masks, the field starts and ends listed by compressing a row of byte
// offsets (VBMI2), in a handful of instructions where the table walk
// takes some 160, and the floats read as the AVX2 kernel reads them.
// Everything here but the includes is compiled for AVX-512 F, BW, VBMI
// and VBMI2 with AVX2, BMI, BMI2 and POPCNT, and reached only through the
// dispatcher, once it has found that the processor has them.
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

FACETAB_TARGET_REGION("avx512f,avx512bw,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt")

#include "facetab/parse/simd/kernel.hpp"
#include "facetab/parse/simd/sse2_masks.hpp"
#include "facetab/parse/simd/avx2_floats.hpp"

namespace facetab::simd {

namespace {

// The classes of the ASCII bytes, a bit each, looked up for 64 bytes at
// once by one two-table byte permute; bytes from 0x80 on are in none.
enum ByteClass : unsigned {
    space_class,
    digit_class,
    dot_class,
    sign_class,
    newline_class,
    quote_class,  // ',' or '"'
    class_count
};

struct ByteClasses {
    std::uint8_t of[128] = {};
    constexpr void put(unsigned from, unsigned to, ByteClass in) noexcept
    {
        for (unsigned c = from; c <= to; ++c) {
            of[c] = static_cast<std::uint8_t>(of[c] | 1u << in);
        }
    }
    constexpr ByteClasses() noexcept
    {
        put('\t', '\r', space_class);
        put(' ', ' ', space_class);
        put('\n', '\n', newline_class);
        put('0', '9', digit_class);
        put('.', '.', dot_class);
        put('+', '+', sign_class);
        put('-', '-', sign_class);
        put(',', ',', quote_class);
        put('"', '"', quote_class);
    }
};
alignas(64) constexpr ByteClasses byte_classes;

// Each class bit in every byte of a 64-byte row, for the tests below to
// take as operands from memory.
struct ClassRows {
    std::uint8_t row[class_count][64] = {};
    constexpr ClassRows() noexcept
    {
        for (unsigned bit = 0; bit < class_count; ++bit) {
            for (std::uint8_t& byte : row[bit]) {
                byte = static_cast<std::uint8_t>(1u << bit);
            }
        }
    }
};
alignas(64) constexpr ClassRows class_rows;

inline std::uint64_t bytes_in_class(__m512i classes, ByteClass in) noexcept
{
    return _mm512_test_epi8_mask(classes, _mm512_load_si512(class_rows.row[in]));
}

inline WordMasks classify_word_avx512(const char* bytes, __m512i low_table,
                                      __m512i high_table,
                                      std::uint64_t& special) noexcept
{
    const __m512i v = _mm512_loadu_si512(bytes);
    // The low seven bits pick the entry; bytes from 0x80 on (negative as
    // signed) get none.
    const __m512i classes = _mm512_maskz_permutex2var_epi8(
        _mm512_cmpge_epi8_mask(v, _mm512_setzero_si512()), low_table, v, high_table);
    special |= bytes_in_class(classes, quote_class);
    WordMasks masks;
    masks.space = bytes_in_class(classes, space_class);
    masks.digit = bytes_in_class(classes, digit_class);
    masks.dot = bytes_in_class(classes, dot_class);
    masks.sign = bytes_in_class(classes, sign_class);
    masks.newline = bytes_in_class(classes, newline_class);
    return masks;
}

// The offsets 0 to 127, a byte each.
struct ByteOffsets {
    std::uint8_t offsets[whole_line_limit] = {};
    constexpr ByteOffsets() noexcept
    {
        for (unsigned i = 0; i < whole_line_limit; ++i) {
            offsets[i] = static_cast<std::uint8_t>(i);
        }
    }
};
alignas(64) constexpr ByteOffsets byte_offsets;

// Offsets of the set bits of `low` and `high` (bits 64 to 127) into `out`
// (room for 128), lowest first, as offsets_of lists them: each word's
// offsets compressed out of the row of all 64. Returns how many bits are
// set.
inline unsigned compress_offsets(std::uint64_t low, std::uint64_t high,
                                 std::uint8_t* out) noexcept
{
    const auto low_count = static_cast<unsigned>(_mm_popcnt_u64(low));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(
                                 low, _mm512_load_si512(byte_offsets.offsets)));
    _mm512_storeu_si512(out + low_count,
                        _mm512_maskz_compress_epi8(
                            high, _mm512_load_si512(byte_offsets.offsets + 64)));
    return low_count + static_cast<unsigned>(_mm_popcnt_u64(high));
}

// Where each field of a line starts and where its last byte is, listed
// by compressing; returns the count of fields.
inline unsigned compress_fields(Bits text, std::uint8_t* starts,
                                std::uint8_t* lasts) noexcept
{
    const Bits first = text & ~to_next(text);
    const Bits last = text & ~to_previous(text);
    compress_offsets(last.lo, last.hi, lasts);
    return compress_offsets(first.lo, first.hi, starts);
}

// The field starts as ListedStarts holds them, and the fields' lengths,
// compressed.
struct CompressedStarts {
    std::uint8_t offsets[whole_line_limit];
    std::uint8_t lasts[whole_line_limit];
    unsigned count;
    explicit CompressedStarts(Bits text) noexcept
        : count(compress_fields(text, offsets, lasts))
    {
    }
    FACETAB_INLINE unsigned operator()(unsigned field) const noexcept
    {
        return offsets[field];
    }
    // The length of a field there is, whatever the field.
    FACETAB_INLINE unsigned length(unsigned field) const noexcept
    {
        return lasts[field] + 1u - offsets[field];
    }
    FACETAB_INLINE unsigned number_length(unsigned field, const char* /* window */,
                                          const SpaceWords& /* space */) const noexcept
    {
        return length(field);
    }
    FACETAB_INLINE unsigned short_number_length(unsigned field,
                                                const char* /* window */) const noexcept
    {
        return length(field);
    }
    FACETAB_INLINE unsigned text_length(unsigned field,
                                        const SpaceWords& /* space */) const noexcept
    {
        return length(field);
    }
};

struct Avx512Kernel {
    using Mask = VectorBits;
    using Decimals = VectorDecimals;
    using Starts = CompressedStarts;

    static unsigned classify(const char* window, Classes& classes) noexcept
    {
        const __m512i low_table = _mm512_load_si512(byte_classes.of);
        const __m512i high_table = _mm512_load_si512(byte_classes.of + 64);
        std::uint64_t special = 0;
        const WordMasks low =
            classify_word_avx512(window, low_table, high_table, special);
        const WordMasks high =
            classify_word_avx512(window + 64, low_table, high_table, special);
        return join_halves(low, high, special == 0, classes);
    }
};

}  // namespace

WholeLine avx512::read(const char* window, WholeLineRead read, FaceFields& face) noexcept
{
    return read_line<Avx512Kernel>(window, read, face);
}

FaceForm avx512::read_copy(const char* window, unsigned length, FaceFields& face) noexcept
{
    return simd::read_copy<Avx512Kernel>(window, length, face);
}

}  // namespace facetab::simd

FACETAB_TARGET_REGION_END
