// Bit helpers on machine words, with the compiler's built-ins or MSVC's
// intrinsics.
#pragma once

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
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

}  // namespace facetab::bits
