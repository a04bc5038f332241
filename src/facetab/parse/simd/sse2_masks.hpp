// What the x86-64 kernels (SSE2, AVX2 and AVX-512) share: the masks of a
// line held in one 128-bit register each, and the class masks of 64 bytes
// put together into the line's. Part of the kernel template
// (simd/kernel.hpp), included after it, inside a kernel file's target
// region, with <emmintrin.h> or <immintrin.h> included before.
#if !FACETAB_KERNEL_FILE
#error "simd/sse2_masks.hpp is part of the kernels' template: include it from a kernel file, inside its target region"
#endif

namespace facetab::simd {

namespace {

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
    // Through memory; the compiler keeps it in registers where it can.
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

}  // namespace

}  // namespace facetab::simd
