// The whole-line reader: a face line in the layout editors write, every
// field a separate run of non-space characters ("( 0 0 0 ) ( 64 0 0 )
// ( 0 64 0 ) base/floor 0 0 0 1 1 0 0 0") and every number a plain decimal.
//
// Reading field after field makes each field wait for the previous one to
// find where it starts, and branches on every character. Here the bytes of
// the whole line are sorted into classes first, one bit per byte, and the
// line is checked with a handful of operations on those bit masks: the
// field boundaries, the parentheses, and the form of all seventeen numbers
// at once. Only the numbers that end up in the row are converted. Any
// line that does not fit this layout exactly is left to the field-by-field
// reader, which is the definition of what a face line is.
#include "facetab/parse/whole_line_reader.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "facetab/bits.hpp"
#include "facetab/parse/fast_numbers.hpp"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define FACETAB_SSE2 1
#else
#define FACETAB_SSE2 0
#endif

// With GCC and clang on x86 a second copy of the reader is built for
// processors with AVX2 (and BMI2), chosen at run time: it classifies 32
// bytes per instruction instead of 16.
#if FACETAB_SSE2 && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define FACETAB_AVX2 1
#define FACETAB_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#else
#define FACETAB_AVX2 0
#endif

// And a third for processors with AVX-512 and its byte permutes and
// compress (VBMI and VBMI2): it looks the classes of 64 bytes up in one
// instruction, tests them straight into masks, and lists the field starts
// by compressing a row of byte offsets, in a handful of instructions where
// the table walk takes some 160.
#if FACETAB_AVX2
#define FACETAB_AVX512 1
#define FACETAB_AVX512_TARGET \
    __attribute__(( \
        target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt")))
#else
#define FACETAB_AVX512 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define FACETAB_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define FACETAB_INLINE __forceinline
#else
#define FACETAB_INLINE inline
#endif

namespace facetab {

namespace {

static_assert(whole_line_limit == 128, "the masks below are two words");

// Fields of a face line: 3 x ("(", x, y, z, ")"), the texture, then in the
// standard form 5 floats and 3 integers (none in the form without them);
// in the Valve 220 form 2 x ("[", x, y, z, offset, "]"), 3 floats and 3
// integers or none.
constexpr unsigned texture_field = 15;
constexpr unsigned standard_integers = 21;  // the field of the first integer
constexpr unsigned valve_integers = 31;
constexpr unsigned standard_floats[5] = {16, 17, 18, 19, 20};
constexpr unsigned valve_floats[5] = {20, 26, 28, 29, 30};

// Two-word masks, bit i for byte i of the window.
struct Bits {
    std::uint64_t lo;
    std::uint64_t hi;
};

constexpr Bits operator&(Bits a, Bits b) noexcept
{
    return {a.lo & b.lo, a.hi & b.hi};
}
constexpr Bits operator|(Bits a, Bits b) noexcept
{
    return {a.lo | b.lo, a.hi | b.hi};
}
constexpr Bits operator~(Bits a) noexcept { return {~a.lo, ~a.hi}; }
constexpr bool none(Bits a) noexcept { return (a.lo | a.hi) == 0; }

// Bit i moves to i + 1 (the byte after) or to i - 1 (the byte before).
constexpr Bits to_next(Bits a) noexcept
{
    return {a.lo << 1, a.hi << 1 | a.lo >> 63};
}
constexpr Bits to_previous(Bits a) noexcept
{
    return {a.lo >> 1 | a.hi << 63, a.hi >> 1};
}

constexpr Bits plus(Bits a, Bits b) noexcept
{
    const std::uint64_t lo = a.lo + b.lo;
    return {lo, a.hi + b.hi + (lo < a.lo ? 1u : 0u)};
}

// Bits 0 to `count` - 1 (all of them from 128 on), worked out without a
// branch: where the lines end varies too much to predict.
constexpr Bits compute_below(unsigned count) noexcept
{
    // The low n bits of a word, n from 0 to 64.
    const auto low_part = [](unsigned n) {
        return (std::uint64_t{0} - (n >> 6)) | ((std::uint64_t{1} << (n & 63)) - 1);
    };
    const unsigned high_count = (count > 64 ? count : 64) - 64;
    return {low_part(count < 64 ? count : 64),
            low_part(high_count < 64 ? high_count : 64)};
}

// All ones when `condition` holds, else zero. Selecting with it keeps the
// compiler from turning a choice that depends on the line into a branch.
constexpr std::uint64_t all_if(bool condition) noexcept
{
    return std::uint64_t{0} - static_cast<std::uint64_t>(condition);
}

constexpr unsigned choose(bool condition, unsigned if_true, unsigned if_false) noexcept
{
    const auto mask = static_cast<unsigned>(all_if(condition));
    return (if_true & mask) | (if_false & ~mask);
}

// Only bit `at` modulo 128.
constexpr Bits compute_bit(unsigned at) noexcept
{
    const std::uint64_t one = std::uint64_t{1} << (at & 63);
    const std::uint64_t high = all_if((at & 64) != 0);
    return {one & ~high, one & high};
}

// Both for every offset a byte can hold, looked up: a line needs a dozen,
// and two loads cost less than working out two words.
struct MaskTables {
    Bits below[256];
    Bits bit[256];
    constexpr MaskTables() noexcept : below{}, bit{}
    {
        for (unsigned i = 0; i < 256; ++i) {
            below[i] = compute_below(i);
            bit[i] = compute_bit(i);
        }
    }
};
constexpr MaskTables mask_tables;

// Bits 0 to `count` - 1, for `count` up to 128.
inline Bits below(unsigned count) noexcept { return mask_tables.below[count & 255]; }

// Only bit `at` (below 128).
inline Bits bit(unsigned at) noexcept { return mask_tables.bit[at & 255]; }

// The checks of a face line are some thirty operations on masks of the
// whole line. Two words take two instructions for each; the SSE2 and
// AVX2 builds hold each mask in one 128-bit register instead, where an
// and, an or or an and-not is one instruction and a table mask is an
// operand straight from memory. The reading is written once for both
// kinds of mask: `MaskOps<M>` gives what differs.
template <typename M> struct MaskOps;

template <> struct MaskOps<Bits> {
    static Bits of(Bits words) noexcept { return words; }
    static Bits words(Bits mask) noexcept { return mask; }
    static Bits below_mask(unsigned count) noexcept { return below(count); }
    static Bits bit_mask(unsigned at) noexcept { return bit(at); }
};

#if FACETAB_SSE2
// A mask in one register: bit i for byte i, as in Bits (bits 0 to 63 in
// the low half).
struct VectorBits {
    __m128i v;
};

inline VectorBits operator&(VectorBits a, VectorBits b) noexcept
{
    return {_mm_and_si128(a.v, b.v)};
}
inline VectorBits operator|(VectorBits a, VectorBits b) noexcept
{
    return {_mm_or_si128(a.v, b.v)};
}
inline VectorBits operator~(VectorBits a) noexcept
{
    return {_mm_xor_si128(a.v, _mm_set1_epi32(-1))};
}
// `a` without the bits of `b`, one instruction.
inline VectorBits and_not(VectorBits a, VectorBits b) noexcept
{
    return {_mm_andnot_si128(b.v, a.v)};
}
inline VectorBits to_next(VectorBits a) noexcept
{
    return {_mm_or_si128(_mm_slli_epi64(a.v, 1),
                         _mm_srli_epi64(_mm_slli_si128(a.v, 8), 63))};
}
inline VectorBits to_previous(VectorBits a) noexcept
{
    return {_mm_or_si128(_mm_srli_epi64(a.v, 1),
                         _mm_slli_epi64(_mm_srli_si128(a.v, 8), 63))};
}

template <> struct MaskOps<VectorBits> {
    // Through memory: portable to 32-bit builds, and the compiler keeps
    // it in registers where it can.
    static VectorBits of(Bits words) noexcept
    {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(&words))};
    }
    static Bits words(VectorBits mask) noexcept
    {
        Bits words;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&words), mask.v);
        return words;
    }
    static VectorBits below_mask(unsigned count) noexcept
    {
        return {_mm_loadu_si128(
            reinterpret_cast<const __m128i*>(&mask_tables.below[count & 255]))};
    }
    static VectorBits bit_mask(unsigned at) noexcept
    {
        return {_mm_loadu_si128(
            reinterpret_cast<const __m128i*>(&mask_tables.bit[at & 255]))};
    }
};

inline bool none(VectorBits a) noexcept
{
    return none(MaskOps<VectorBits>::words(a));
}
inline VectorBits plus(VectorBits a, VectorBits b) noexcept
{
    using Ops = MaskOps<VectorBits>;
    return Ops::of(plus(Ops::words(a), Ops::words(b)));
}

// The masks the SSE2 and AVX2 builds read with.
using FastMask = VectorBits;
#else
using FastMask = Bits;
#endif

constexpr Bits and_not(Bits a, Bits b) noexcept { return a & ~b; }

// Classes of the bytes of a line, one bit per byte.
struct Classes {
    Bits space;  // white space
    Bits digit;
    Bits dot;
    Bits sign;        // '+' or '-'
    bool quote_free;  // no ',' or '"' in the window
};

// Offset of the first '\n' in the mask, whole_line_limit when there is
// none.
inline unsigned first_newline(std::uint64_t low, std::uint64_t high) noexcept
{
    if (low != 0) {
        return bits::lowest_bit(low);
    }
    return high != 0 ? 64 + bits::lowest_bit(high) : whole_line_limit;
}

#if FACETAB_SSE2
// The class masks of 64 bytes, and the '\n' mask.
struct WordMasks {
    std::uint64_t space;
    std::uint64_t digit;
    std::uint64_t dot;
    std::uint64_t sign;
    std::uint64_t newline;
};

// The classes from the masks of the two halves of the window; returns the
// offset of the first '\n'.
inline unsigned join_halves(const WordMasks& low, const WordMasks& high,
                            bool quote_free, Classes& classes) noexcept
{
    classes.space = {low.space, high.space};
    classes.digit = {low.digit, high.digit};
    classes.dot = {low.dot, high.dot};
    classes.sign = {low.sign, high.sign};
    classes.quote_free = quote_free;
    return first_newline(low.newline, high.newline);
}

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
#endif

#if FACETAB_AVX2
// Lambdas would not take on the target of the function around them, so
// these are spelt out.
FACETAB_AVX2_TARGET inline __m256i bytes_equal(__m256i v, char c) noexcept
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

FACETAB_AVX2_TARGET inline __m256i bytes_in_range(__m256i v, char low, char high) noexcept
{
    const __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(
        _mm256_min_epu8(shifted, _mm256_set1_epi8(static_cast<char>(high - low))),
        shifted);
}

FACETAB_AVX2_TARGET inline std::uint64_t mask_of(__m256i bytes_set,
                                                 unsigned chunk) noexcept
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes_set))}
           << (32 * chunk);
}

FACETAB_AVX2_TARGET inline WordMasks classify_word_avx2(const char* bytes,
                                                        __m256i& special) noexcept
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

FACETAB_AVX2_TARGET inline unsigned classify_avx2(const char* window,
                                                  Classes& classes) noexcept
{
    __m256i special = _mm256_setzero_si256();
    const WordMasks low = classify_word_avx2(window, special);
    const WordMasks high = classify_word_avx2(window + 64, special);
    return join_halves(low, high, _mm256_testz_si256(special, special) != 0, classes);
}
#endif

#if FACETAB_AVX512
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

FACETAB_AVX512_TARGET inline std::uint64_t bytes_in_class(__m512i classes,
                                                          ByteClass in) noexcept
{
    return _mm512_test_epi8_mask(classes, _mm512_load_si512(class_rows.row[in]));
}

FACETAB_AVX512_TARGET inline WordMasks
classify_word_avx512(const char* bytes, __m512i low_table, __m512i high_table,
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

FACETAB_AVX512_TARGET inline unsigned classify_avx512(const char* window,
                                                      Classes& classes) noexcept
{
    const __m512i low_table = _mm512_load_si512(byte_classes.of);
    const __m512i high_table = _mm512_load_si512(byte_classes.of + 64);
    std::uint64_t special = 0;
    const WordMasks low = classify_word_avx512(window, low_table, high_table, special);
    const WordMasks high =
        classify_word_avx512(window + 64, low_table, high_table, special);
    return join_halves(low, high, special == 0, classes);
}
#endif

// The classes of the first whole_line_limit bytes of `window`, and the
// offset of the first '\n' among them (whole_line_limit when there is
// none), one byte at a time: the definition the SIMD builds follow.
inline unsigned classify_scalar(const char* window, Classes& classes) noexcept
{
    Bits newline{};
    classes = Classes{};
    classes.quote_free = true;
    for (unsigned i = 0; i < whole_line_limit; ++i) {
        const char c = window[i];
        const Bits here = bit(i);
        const auto put = [&](Bits& target, bool set) {
            if (set) {
                target = target | here;
            }
        };
        put(classes.space, c == ' ' || (c >= '\t' && c <= '\r'));
        put(classes.digit, c >= '0' && c <= '9');
        put(classes.dot, c == '.');
        put(classes.sign, c == '+' || c == '-');
        put(newline, c == '\n');
        classes.quote_free &= c != ',' && c != '"';
    }
    return first_newline(newline.lo, newline.hi);
}

#if FACETAB_SSE2
inline unsigned classify_sse2(const char* window, Classes& classes) noexcept
{
    __m128i special = _mm_setzero_si128();
    const WordMasks low = classify_word(window, special);
    const WordMasks high = classify_word(window + 64, special);
    return join_halves(low, high, _mm_movemask_epi8(special) == 0, classes);
}
#endif

// The build every processor of the target runs.
inline unsigned classify(const char* window, Classes& classes) noexcept
{
#if FACETAB_SSE2
    return classify_sse2(window, classes);
#else
    return classify_scalar(window, classes);
#endif
}

// For each byte value, the offsets of its set bits (lowest first) packed
// into the low bytes of a word.
struct BitOffsets {
    std::uint64_t offsets[256] = {};
    constexpr BitOffsets() noexcept
    {
        for (unsigned value = 0; value < 256; ++value) {
            unsigned count = 0;
            for (unsigned b = 0; b < 8; ++b) {
                if ((value >> b) & 1u) {
                    offsets[value] |= std::uint64_t{b} << (8 * count);
                    ++count;
                }
            }
        }
    }
};
constexpr BitOffsets bit_offsets;

// How many bits are set in each byte of `w`, in that byte.
constexpr std::uint64_t byte_counts(std::uint64_t w) noexcept
{
    w -= (w >> 1) & 0x5555555555555555ULL;
    w = (w & 0x3333333333333333ULL) + ((w >> 2) & 0x3333333333333333ULL);
    return (w + (w >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
}

// Offsets of the set bits of `bits`, lowest first, from a table a byte at a
// time. Where each byte's offsets go comes from the running sums of the
// byte counts, worked out for all bytes at once by one multiplication, so
// no table step waits for another. `out` has room for 128 + 8. Returns
// how many bits are set.
inline unsigned offsets_of(Bits bits, std::uint8_t* out) noexcept
{
    const auto append = [&](std::uint64_t word, unsigned base, unsigned done) {
        const std::uint64_t counts = byte_counts(word);
        const std::uint64_t sums = counts * word::ones;  // byte b: bytes 0 to b
        const std::uint64_t before = sums - counts;
        for (unsigned b = 0; b < 8; ++b) {
            const auto value = static_cast<unsigned>((word >> (8 * b)) & 0xffu);
            const std::uint64_t offsets =
                bit_offsets.offsets[value] + word::ones * (base + 8 * b);
            std::memcpy(out + done + ((before >> (8 * b)) & 0xffu), &offsets,
                        sizeof offsets);
        }
        return done + static_cast<unsigned>(sums >> 56);
    };
    return append(bits.hi, 64, append(bits.lo, 0, 0));
}

// Where the fields of a line start, from the mask of the bytes of its
// fields, all found at once as offsets_of lists them.
struct ListedStarts {
    std::uint8_t offsets[whole_line_limit + 8];
    unsigned count;
    explicit ListedStarts(Bits text) noexcept
        : count(offsets_of(text & ~to_next(text), offsets))
    {
    }
    FACETAB_INLINE unsigned operator()(unsigned field) const noexcept
    {
        return offsets[field];
    }
};

#if FACETAB_AVX512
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
FACETAB_AVX512_TARGET inline unsigned
compress_offsets(std::uint64_t low, std::uint64_t high, std::uint8_t* out) noexcept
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
// by compressing; returns the count of fields. Not inlined: the reader
// that calls it is built without AVX-512.
FACETAB_AVX512_TARGET __attribute__((noinline)) unsigned
compress_fields(Bits text, std::uint8_t* starts, std::uint8_t* lasts) noexcept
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
    // The length of a field there is.
    FACETAB_INLINE unsigned length(unsigned field) const noexcept
    {
        return lasts[field] + 1u - offsets[field];
    }
};
#endif

// The low `n` bytes of a word, for n from 0 to 8.
constexpr std::uint64_t low_bytes[] = {0,
                                       0xff,
                                       0xffff,
                                       0xffffff,
                                       0xffffffff,
                                       0xffffffffff,
                                       0xffffffffffff,
                                       0xffffffffffffff,
                                       ~std::uint64_t{0}};

// A number field already known to be a plain decimal of one to eight
// characters: its digits as one integer, the digits after the point and
// the sign.
struct ShortDecimal {
    std::uint32_t mantissa;
    unsigned fraction_digits;
    bool negative;
};

inline ShortDecimal read_short_decimal(const char* p, unsigned length) noexcept
{
    const std::uint64_t w = word::load(p);
    const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1u : 0u;
    // The point is the one non-digit after the sign, if any.
    const std::uint64_t others = word::non_digits(w) & low_bytes[length] &
                                 ~low_bytes[sign] & word::high_bits;
    const bool has_point = others != 0;
    // Both worked out, then one chosen: a branch here would be a guess.
    const unsigned first_other = word::first_marked(others | std::uint64_t{1} << 63);
    const unsigned point = choose(has_point, first_other, length);
    // The digits closed up over the point, then the sign shifted out.
    const std::uint64_t digits =
        ((w & low_bytes[point]) | ((w >> 8) & ~low_bytes[point])) >> (8 * sign);
    const unsigned count = length - sign - static_cast<unsigned>(has_point);
    return {word::digits_value(digits, count),
            choose(has_point, length - point - 1, 0), p[0] == '-'};
}

// A decimal's value from its parts, and whether it is sure to be exact
// (see exact_decimal_value).
FACETAB_INLINE bool decimal_value(const ShortDecimal& number, float& value) noexcept
{
    value =
        exact_decimal_value(number.mantissa, number.fraction_digits, number.negative);
    return number.mantissa <= (std::uint32_t{1} << 24);
}

// How a build reads the floats of the full layouts: one after another,
// the digits closed up over the point by shifts, as any build can.
struct ShiftedDecimals {
    static FACETAB_INLINE ShortDecimal read(const char* p, unsigned length) noexcept
    {
        return read_short_decimal(p, length);
    }
    // The five floats of a line, each one to eight characters long; false
    // when one is not sure to be exact.
    static FACETAB_INLINE bool read_floats(const char* const (&at)[5],
                                           const unsigned (&lengths)[5],
                                           float (&values)[5]) noexcept
    {
        bool exact = true;
        for (unsigned k = 0; k < 5; ++k) {
            exact &= decimal_value(read(at[k], lengths[k]), values[k]);
        }
        return exact;
    }
};

#if FACETAB_AVX2
// For each mask of the digit bytes among eight (bit i for byte i), the
// byte shuffle (pshufb) that moves those bytes, in order, to the top of
// the eight and clears the bytes below them.
struct DigitShuffles {
    std::uint64_t control[256] = {};
    constexpr DigitShuffles() noexcept
    {
        for (unsigned mask = 0; mask < 256; ++mask) {
            unsigned count = 0;
            for (unsigned i = 0; i < 8; ++i) {
                count += (mask >> i) & 1u;
            }
            std::uint64_t control_word = 0;
            unsigned to = 8 - count;
            for (unsigned to_clear = 0; to_clear < to; ++to_clear) {
                control_word |= std::uint64_t{0x80} << (8 * to_clear);
            }
            for (unsigned i = 0; i < 8; ++i) {
                if ((mask >> i) & 1u) {
                    control_word |= std::uint64_t{i} << (8 * to);
                    ++to;
                }
            }
            control[mask] = control_word;
        }
    }
};
constexpr DigitShuffles digit_shuffles;

// The powers of ten a field of eight characters can divide by, as floats
// for a lane-wise lookup.
alignas(32) constexpr float lane_powers_of_ten[8] = {1e0f, 1e1f, 1e2f, 1e3f,
                                                     1e4f, 1e5f, 1e6f, 1e7f};

// The five floats of a face at once, each a field of one to eight
// characters that passed the checks, as read_short_decimal and
// decimal_value read them one by one. The eight bytes of four of them go
// into the 64-bit lanes of one register and of the fifth into another;
// their digit bytes are moved to the lane's top by one shuffle, then
// joined in pairs, fours and eights by multiply-adds, converted and
// divided as floats. The count of digits after the point, the power of
// ten it picks and the sign are worked out lane by lane as well. Not
// inlined: the reader that calls it is built without AVX2.
FACETAB_AVX2_TARGET __attribute__((noinline)) bool
read_five_decimals(const char* const* at, const unsigned* lengths, float* values) noexcept
{
    const __m256i w = _mm256_set_epi64x(static_cast<long long>(word::load(at[3])),
                                        static_cast<long long>(word::load(at[2])),
                                        static_cast<long long>(word::load(at[1])),
                                        static_cast<long long>(word::load(at[0])));
    const __m256i field =
        _mm256_set_epi64x(static_cast<long long>(low_bytes[lengths[3]]),
                          static_cast<long long>(low_bytes[lengths[2]]),
                          static_cast<long long>(low_bytes[lengths[1]]),
                          static_cast<long long>(low_bytes[lengths[0]]));
    const __m256i values_of_digits = _mm256_sub_epi8(w, _mm256_set1_epi8('0'));
    const __m256i digit_set = _mm256_and_si256(bytes_in_range(w, '0', '9'), field);
    const auto digits = static_cast<std::uint32_t>(mask_of(digit_set, 0));
    // A shuffle moves bytes within a 128-bit half: the second lane of
    // each half takes its bytes from 8 on.
    constexpr std::uint64_t upper_lane = 0x0808080808080808ULL;
    const auto control = [&](unsigned k) {
        return static_cast<long long>(
            digit_shuffles.control[(digits >> (8 * k)) & 0xffu] +
            (k % 2 == 1 ? upper_lane : 0));
    };
    const __m256i digit_bytes = _mm256_shuffle_epi8(
        values_of_digits,
        _mm256_set_epi64x(control(3), control(2), control(1), control(0)));
    // Pairs of digits as 16 bits, fours as 32 bits, then each lane's two
    // fours as one 64-bit value, below 10^8 and so in the lane's low half.
    const __m256i pairs = _mm256_maddubs_epi16(digit_bytes, _mm256_set1_epi16(0x010a));
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i eights =
        _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi64x(10000)),
                         _mm256_srli_epi64(fours, 32));
    bool exact = _mm256_movemask_epi8(_mm256_cmpgt_epi64(
                     eights, _mm256_set1_epi64x(std::int64_t{1} << 24))) == 0;
    // The digits after the point: 0 minus the byte after the point, as a
    // 64-bit number, sets every byte from there on (none without a point,
    // or with the point last); their digit bytes, one each, are summed.
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i point_units =
        _mm256_and_si256(_mm256_and_si256(bytes_equal(w, '.'), field), ones);
    const __m256i after_point =
        _mm256_sub_epi64(_mm256_setzero_si256(), _mm256_slli_epi64(point_units, 8));
    const __m256i fraction_digits = _mm256_sad_epu8(
        _mm256_and_si256(_mm256_and_si256(after_point, digit_set), ones),
        _mm256_setzero_si256());
    // The power of ten each lane divides by, signed with the number: a
    // '-' is only ever the first byte, whose top bit moves to bit 31. A
    // division by -10^n negates the quotient exactly, -0 included.
    const __m256i sign_bits = _mm256_and_si256(
        _mm256_slli_epi64(bytes_equal(w, '-'), 31), _mm256_set1_epi64x(0x80000000LL));
    const __m256 powers = _mm256_xor_ps(
        _mm256_permutevar8x32_ps(_mm256_load_ps(lane_powers_of_ten), fraction_digits),
        _mm256_castsi256_ps(sign_bits));
    // The low 32 bits of each lane, as four numbers.
    const __m256i low_halves = _mm256_set_epi32(7, 7, 7, 7, 6, 4, 2, 0);
    const __m128i mantissas =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(eights, low_halves));
    const __m128 divisors =
        _mm256_castps256_ps128(_mm256_permutevar8x32_ps(powers, low_halves));
    _mm_storeu_ps(values, _mm_div_ps(_mm_cvtepi32_ps(mantissas), divisors));

    // The fifth, the same way in the low lane of a 128-bit register.
    const __m128i w4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at[4]));
    const unsigned field4 = (1u << lengths[4]) - 1;
    const __m128i values_of_digits4 = _mm_sub_epi8(w4, _mm_set1_epi8('0'));
    const unsigned digits4 =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_min_epu8(values_of_digits4, _mm_set1_epi8(9)), values_of_digits4))) &
        field4;
    const unsigned points4 = static_cast<unsigned>(_mm_movemask_epi8(
                                 _mm_cmpeq_epi8(w4, _mm_set1_epi8('.')))) &
                             field4;
    const __m128i digit_bytes4 = _mm_shuffle_epi8(
        values_of_digits4, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                               &digit_shuffles.control[digits4])));
    const __m128i fours4 =
        _mm_madd_epi16(_mm_maddubs_epi16(digit_bytes4, _mm_set1_epi16(0x010a)),
                       _mm_set1_epi32(0x00010064));
    const auto mantissa4 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_add_epi64(
        _mm_mul_epu32(fours4, _mm_set1_epi64x(10000)), _mm_srli_epi64(fours4, 32))));
    // The digits above the point's bit (none without a point).
    const auto fraction4 =
        static_cast<unsigned>(__builtin_popcount(digits4 & ~((points4 << 1) - 1)));
    values[4] = exact_decimal_value(mantissa4, fraction4, at[4][0] == '-');
    exact &= mantissa4 <= (std::uint32_t{1} << 24);
    return exact;
}

// How the AVX2 build reads the full layouts' floats.
struct VectorDecimals {
    static FACETAB_INLINE bool read_floats(const char* const (&at)[5],
                                           const unsigned (&lengths)[5],
                                           float (&values)[5]) noexcept
    {
        return read_five_decimals(at, lengths, values);
    }
};
#endif

// An integer field that passed the checks, of up to 16 characters.
FACETAB_INLINE std::int32_t read_integer(const char* p, unsigned length) noexcept
{
    return length <= 8 ? short_int_of_digits(p, length) : int_of_digits(p, length);
}

// White space as words for field_length, with ones past the line.
struct SpaceWords {
    std::uint64_t words[4];
    explicit SpaceWords(Bits space) noexcept
        : words{space.lo, space.hi, ~std::uint64_t{0}, ~std::uint64_t{0}}
    {
    }
    // The bits from `at` (up to 128) on, shifted down to bit 0.
    std::uint64_t from(unsigned at) const noexcept
    {
        const unsigned shift = at & 63;
        const unsigned word = at >> 6;
        // Two shifts for the upper word, so that a zero `shift` shifts by 64.
        return words[word] >> shift | (words[word + 1] << 1) << (63 - shift);
    }
};

// Length of the field starting at `at`: the run of bytes up to the next
// white space.
inline unsigned field_length(const SpaceWords& space, unsigned at) noexcept
{
    const std::uint64_t ahead = space.from(at);
    if (ahead == 0) {
        // 64 characters or more: only a texture is that long.
        return 64 + bits::lowest_bit(space.from(at + 64));
    }
    return bits::lowest_bit(ahead);
}

// Length of a number field at `p` from its own eight bytes: 1 to 8, or 9
// for "longer than eight". A number field that passes the checks holds
// only digits, points and signs, and ends at white space or at the end of
// the line, where the window holds the line's '\n' (or, for a line held
// on its own, a blank): so it ends at its first byte at or below ' '. For
// a field that fails the checks the length does not matter.
inline unsigned number_length(const char* p) noexcept
{
    const std::uint64_t ends = word::space_or_control(word::load(p));
    if (ends != 0) {
        return word::first_marked(ends);
    }
    return static_cast<unsigned char>(p[8]) > ' ' ? 9u : 8u;
}

// The lengths of the fields of a line, for each way of listing their
// starts: `number_field_length` for a number that passed the checks (up
// to 16 characters are told exactly), `short_number_length` the same when
// only lengths of 1 to 8 are told apart from longer ones, and
// `text_field_length` for any field.
inline unsigned number_field_length(const ListedStarts& start, unsigned field,
                                    const char* window, const SpaceWords& space) noexcept
{
    const unsigned at = start(field);
    const unsigned length = number_length(window + at);
    return length > 8 ? field_length(space, at) : length;
}
inline unsigned short_number_length(const ListedStarts& start, unsigned field,
                                    const char* window) noexcept
{
    return number_length(window + start(field));
}
inline unsigned text_field_length(const ListedStarts& start, unsigned field,
                                  const SpaceWords& space) noexcept
{
    return field_length(space, start(field));
}

#if FACETAB_AVX512
FACETAB_INLINE unsigned number_field_length(const CompressedStarts& start,
                                            unsigned field, const char* /* window */,
                                            const SpaceWords& /* space */) noexcept
{
    return start.length(field);
}
FACETAB_INLINE unsigned short_number_length(const CompressedStarts& start,
                                            unsigned field,
                                            const char* /* window */) noexcept
{
    return start.length(field);
}
FACETAB_INLINE unsigned text_field_length(const CompressedStarts& start,
                                          unsigned field,
                                          const SpaceWords& /* space */) noexcept
{
    return start.length(field);
}
#endif

// Whether the first `length` bytes of `window`, classified in `classes`,
// are a face line in the plain layout, and in which form; if so, its
// fields go to `face`. Without `all_numbers` only the texture, content and
// surface are read: the other numbers are checked, which is all the short
// layouts need. FaceForm::none means "not decided here".
template <bool all_numbers, bool valve, typename M, typename Decimals, typename Starts>
FACETAB_INLINE FaceForm read_classified_form(const char* window,
                                             const Classes& classes, unsigned length,
                                             const Starts& start,
                                             FaceFields& face) noexcept;

// `Starts` lists where the fields start: ListedStarts, or CompressedStarts
// in the AVX-512 build.
template <bool all_numbers, typename M, typename Decimals, typename Starts>
FACETAB_INLINE FaceForm read_classified(const char* window, const Classes& classes,
                                        unsigned length, FaceFields& face) noexcept
{
    const Bits text = ~(classes.space | ~below(length));
    const Starts start(text);
    if (start.count < standard_integers) {
        return FaceForm::none;
    }
    // The form: a '[' after the texture starts the Valve 220 axes. Each
    // form is read by a build of its own, its field numbers fixed.
    if (window[start(texture_field + 1)] == '[') {
        return read_classified_form<all_numbers, true, M, Decimals>(
            window, classes, length, start, face);
    }
    return read_classified_form<all_numbers, false, M, Decimals>(window, classes,
                                                                 length, start, face);
}

template <bool all_numbers, bool valve, typename M, typename Decimals, typename Starts>
FACETAB_INLINE FaceForm read_classified_form(const char* window,
                                             const Classes& classes, unsigned length,
                                             const Starts& start,
                                             FaceFields& face) noexcept
{
    using Ops = MaskOps<M>;
    const auto below = [](unsigned count) { return Ops::below_mask(count); };
    const auto bit = [](unsigned at) { return Ops::bit_mask(at); };
    const M line = below(length);
    const M space = Ops::of(classes.space) | ~line;
    const M text = ~space;
    const M digit = Ops::of(classes.digit) & line;
    const M dot = Ops::of(classes.dot) & line;
    const M sign = Ops::of(classes.sign) & line;
    const M first = and_not(text, to_next(text));
    const M last = and_not(text, to_previous(text));
    const SpaceWords space_words(Ops::words(space));
    const unsigned fields = start.count;
    // The integers are there, and then anything may follow them, or they
    // are not, and then nothing follows the last float.
    constexpr unsigned integers = valve ? valve_integers : standard_integers;
    const bool has_integers = fields >= integers + 3;
    if (!has_integers && fields != integers) {
        return FaceForm::none;
    }
    constexpr const unsigned* float_fields = valve ? valve_floats : standard_floats;
    // The parentheses: fields 0, 4, 5, 9, 10 and 14, each a field of its
    // own, and so the brackets of the Valve form. Any other field among the
    // points and axes is a number (checked below), so no parenthesis or
    // bracket hides there.
    // The starts the checks use, each read once.
    const unsigned paren_starts[6] = {start(0), start(4),  start(5),
                                      start(9), start(10), start(14)};
    M parens = bit(paren_starts[0]);
    bool ok = window[paren_starts[0]] == '(';
    for (unsigned k = 1; k < 6; ++k) {
        parens = parens | bit(paren_starts[k]);
        ok &= window[paren_starts[k]] == (k % 2 == 0 ? '(' : ')');
    }
    const unsigned after_texture = start(texture_field + 1);
    M brackets = Ops::of(Bits{});
    if constexpr (valve) {
        const unsigned bracket_starts[3] = {start(21), start(22), start(27)};
        brackets = bit(after_texture) | bit(bracket_starts[0]) |
                   bit(bracket_starts[1]) | bit(bracket_starts[2]);
        ok &= window[bracket_starts[0]] == ']';
        ok &= window[bracket_starts[1]] == '[';
        ok &= window[bracket_starts[2]] == ']';
    }
    // Every check gathers the bytes it finds wrong; none may be left.
    M wrong = and_not(parens | brackets, last);

    // The numbers, checked all at once: the nine coordinates and the
    // fields after the texture, up to the field after the integers or the
    // end.
    const unsigned texture = start(texture_field);
    // The integers' starts, of no use where the line has no integers.
    unsigned integer_starts[3] = {start(integers), start(integers + 1), 0};
    if constexpr (all_numbers) {
        integer_starts[2] = start(integers + 2);
    }
    const unsigned numbers_end =
        choose(fields > integers + 3, start(integers + 3), length);
    const M numbers =
        and_not(below(texture), parens) |
        and_not(and_not(below(numbers_end), below(after_texture)), brackets);
    // Only digits, points and signs, and a sign only in front.
    wrong = wrong | and_not(text & numbers, digit | dot | sign);
    wrong = wrong | and_not(sign & numbers, first);
    // After a point nothing but digits to the end of the field: one added
    // just after each point carries through the digits that follow and
    // lands on the first byte that is not a digit, which must be white
    // space. That also rules out a second point.
    const M landings = and_not(plus(digit, to_next(dot & numbers)), digit);
    wrong = wrong | (landings & text);
    // At least one digit: first, second, or third after a sign and a point.
    const M near_digit = digit | to_previous(digit) |
                         (to_previous(to_previous(digit)) & to_previous(text));
    wrong = wrong | and_not(first & numbers, near_digit);
    // The three integers have no point.
    wrong = wrong | and_not(dot & numbers,
                            below(choose(has_integers, integer_starts[0], length)));
    ok &= none(wrong);

    // Integers of up to 16 characters are read here, saturating; longer
    // ones, and floats past 8 characters, are left to the exact reader.
    unsigned integer_lengths[3] = {};
    if (has_integers) {
        // The value only where the row shows it.
        for (unsigned k = 0; k < (all_numbers ? 3u : 2u); ++k) {
            integer_lengths[k] =
                number_field_length(start, integers + k, window, space_words);
            ok &= integer_lengths[k] <= 16;
        }
    }
    float floats[5] = {};
    if (all_numbers) {
        unsigned float_lengths[5];
        const char* float_starts[5];
        for (unsigned k = 0; k < 5; ++k) {
            float_starts[k] = window + start(float_fields[k]);
            float_lengths[k] = short_number_length(start, float_fields[k], window);
            ok &= float_lengths[k] <= 8;
        }
        if (!ok) {
            return FaceForm::none;
        }
        ok &= Decimals::read_floats(float_starts, float_lengths, floats);
    }
    if (!ok) {
        return FaceForm::none;
    }
    face.texture = {window + texture,
                    text_field_length(start, texture_field, space_words)};
    face.h_shift = floats[0];
    face.v_shift = floats[1];
    face.rotate = floats[2];
    face.h_stretch = floats[3];
    face.v_stretch = floats[4];
    face.content = 0;
    face.surface = 0;
    face.value = 0;
    face.integers_left_out = !has_integers;
    if (has_integers) {
        face.content = read_integer(window + integer_starts[0], integer_lengths[0]);
        face.surface = read_integer(window + integer_starts[1], integer_lengths[1]);
        if (all_numbers) {
            face.value = read_integer(window + integer_starts[2], integer_lengths[2]);
        }
    }
    face.quote_free = classes.quote_free;
    return valve          ? FaceForm::valve
           : has_integers ? FaceForm::standard
                          : FaceForm::no_integers;
}

// What read_whole_line does once the window is classified, with masks of
// kind M.
template <typename M, typename Decimals, typename Starts = ListedStarts>
FACETAB_INLINE WholeLine read_classified_line(const char* window,
                                              const Classes& classes,
                                              unsigned length, WholeLineRead read,
                                              FaceFields& face) noexcept
{
    WholeLine result{};
    result.length = length;
    const Bits text = ~classes.space & below(length);
    result.text_start = text.lo != 0   ? bits::lowest_bit(text.lo)
                        : text.hi != 0 ? 64 + bits::lowest_bit(text.hi)
                                       : length;
    result.starts_face = result.text_start < length &&
                         window[result.text_start] == '(';
    if (read != WholeLineRead::length_only && result.starts_face &&
        length < whole_line_limit) {
        result.form =
            read == WholeLineRead::all_fields
                ? read_classified<true, M, Decimals, Starts>(window, classes, length,
                                                             face)
                : read_classified<false, M, Decimals, Starts>(window, classes,
                                                              length, face);
        result.face_read = result.form != FaceForm::none;
    }
    return result;
}

#if FACETAB_AVX2
bool has_avx2() noexcept
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
#endif

#if FACETAB_AVX512
// The byte classes use VBMI's two-register byte permute and the field
// lists VBMI2's byte compress; virtual machines may offer one without the
// other, so each is asked for.
bool has_avx512() noexcept
{
    return has_avx2() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2");
}
#endif

WholeLine read_whole_line_scalar(const char* window, WholeLineRead read,
                                 FaceFields& face) noexcept
{
    Classes classes;
    const unsigned length = classify_scalar(window, classes);
    return read_classified_line<Bits, ShiftedDecimals>(window, classes, length, read,
                                                       face);
}

#if FACETAB_SSE2
WholeLine read_whole_line_sse2(const char* window, WholeLineRead read,
                               FaceFields& face) noexcept
{
    Classes classes;
    const unsigned length = classify_sse2(window, classes);
    return read_classified_line<FastMask, ShiftedDecimals>(window, classes, length,
                                                           read, face);
}
#endif

#if FACETAB_AVX2
FACETAB_AVX2_TARGET WholeLine read_whole_line_avx2(const char* window,
                                                   WholeLineRead read,
                                                   FaceFields& face) noexcept
{
    Classes classes;
    const unsigned length = classify_avx2(window, classes);
    return read_classified_line<FastMask, VectorDecimals>(window, classes, length,
                                                          read, face);
}
#endif

#if FACETAB_AVX512
FACETAB_AVX512_TARGET WholeLine read_whole_line_avx512(const char* window,
                                                       WholeLineRead read,
                                                       FaceFields& face) noexcept
{
    Classes classes;
    const unsigned length = classify_avx512(window, classes);
    return read_classified_line<FastMask, VectorDecimals, CompressedStarts>(
        window, classes, length, read, face);
}
#endif


// The fastest build, chosen once.
WholeLineReader fastest_build() noexcept
{
#if FACETAB_AVX512
    if (has_avx512()) {
        return read_whole_line_avx512;
    }
#endif
#if FACETAB_AVX2
    if (has_avx2()) {
        return read_whole_line_avx2;
    }
#endif
#if FACETAB_SSE2
    return read_whole_line_sse2;
#else
    return read_whole_line_scalar;
#endif
}

}  // namespace

std::size_t whole_line_builds(WholeLineBuild (&builds)[whole_line_build_limit]) noexcept
{
    std::size_t count = 0;
    builds[count++] = {"scalar", read_whole_line_scalar};
#if FACETAB_SSE2
    builds[count++] = {"sse2", read_whole_line_sse2};
#endif
#if FACETAB_AVX2
    if (has_avx2()) {
        builds[count++] = {"avx2", read_whole_line_avx2};
    }
#endif
#if FACETAB_AVX512
    if (has_avx512()) {
        builds[count++] = {"avx512", read_whole_line_avx512};
    }
#endif
    return count;
}

namespace {

WholeLine choose_and_read(const char* window, WholeLineRead read,
                          FaceFields& face) noexcept;

// The build every line is read with: at first one that chooses the
// fastest and puts it here. A plain load and a jump per line, where a
// function-local static would test its guard and save registers around
// the call. Threads that choose at once all store the same build.
std::atomic<WholeLineReader> chosen_build{choose_and_read};

WholeLine choose_and_read(const char* window, WholeLineRead read,
                          FaceFields& face) noexcept
{
    const WholeLineReader fastest = fastest_build();
    chosen_build.store(fastest, std::memory_order_relaxed);
    return fastest(window, read, face);
}

}  // namespace

WholeLine read_whole_line(const char* window, WholeLineRead read,
                          FaceFields& face) noexcept
{
    return chosen_build.load(std::memory_order_relaxed)(window, read, face);
}

FaceForm parse_whole_line(std::string_view line, FaceFields& face) noexcept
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
    Classes classes;
    classify(window, classes);
    FaceFields read;
    const FaceForm form =
        read_classified<true, FastMask, ShiftedDecimals, ListedStarts>(
            window, classes, static_cast<unsigned>(size), read);
    if (form == FaceForm::none) {
        return form;
    }
    read.texture = line.substr(static_cast<std::size_t>(read.texture.data() - window),
                               read.texture.size());
    face = read;
    return form;
}

}  // namespace facetab
