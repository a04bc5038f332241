// Bit helpers on machine words: the lowest set bit, leading zeros and byte
// order, with the compiler's built-ins or MSVC's intrinsics.
#pragma once

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#include <stdlib.h>  // _byteswap_uint64
#endif

namespace facetab::bits {

// Index of the lowest set bit of a non-zero word.
inline unsigned lowest_bit(std::uint64_t bits) noexcept
{
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward64(&index, bits);
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctzll(bits));
#endif
}

// Leading zero bits of a non-zero 32-bit word.
inline unsigned leading_zeros(std::uint32_t bits) noexcept
{
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanReverse(&index, bits);
    return 31 - static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_clz(bits));
#endif
}

// The bytes of a word in the opposite order.
inline std::uint64_t byte_swapped(std::uint64_t w) noexcept
{
#if defined(_MSC_VER) && !defined(__clang__)
    return _byteswap_uint64(w);
#else
    return __builtin_bswap64(w);
#endif
}

}  // namespace facetab::bits
