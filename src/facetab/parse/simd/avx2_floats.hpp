// The AVX2 part of the kernel template, for the AVX2 and AVX-512 kernels:
// byte tests on 32 bytes, and the full layouts' five floats read side by
// side. Included after simd/kernel.hpp and simd/sse2_masks.hpp, inside a
// kernel file's target region that takes in AVX2, with <immintrin.h>
// included before.
#if !FACETAB_KERNEL_FILE
#error "simd/avx2_floats.hpp is part of the kernels' template: include it from a kernel file, inside its target region"
#endif

namespace facetab::simd {

namespace {

// Byte tests on 32 bytes: each byte of the result all ones where the
// test holds.
inline __m256i bytes_equal(__m256i v, char c) noexcept
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

inline __m256i bytes_in_range(__m256i v, char low, char high) noexcept
{
    const __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(
        _mm256_min_epu8(shifted, _mm256_set1_epi8(static_cast<char>(high - low))),
        shifted);
}

inline std::uint64_t mask_of(__m256i bytes_set, unsigned chunk) noexcept
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes_set))}
           << (32 * chunk);
}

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
// ten it picks and the sign are worked out lane by lane as well.
inline bool read_five_decimals(const char* const* at, const unsigned* lengths,
                               float* values) noexcept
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
        static_cast<unsigned>(_mm_popcnt_u32(digits4 & ~((points4 << 1) - 1)));
    values[4] = exact_decimal_value(mantissa4, fraction4, at[4][0] == '-');
    exact &= mantissa4 <= (std::uint32_t{1} << 24);
    return exact;
}

// How the AVX2 and AVX-512 kernels read the full layouts' floats.
struct VectorDecimals {
    static FACETAB_INLINE bool read_floats(const char* const (&at)[5],
                                           const unsigned (&lengths)[5],
                                           float (&values)[5]) noexcept
    {
        return read_five_decimals(at, lengths, values);
    }
};

}  // namespace

}  // namespace facetab::simd
