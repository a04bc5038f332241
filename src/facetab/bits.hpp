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
#if defined(_MSC_VER) && !defined(__clang__) && \
    (defined(_M_X64) || defined(_M_ARM64))
    unsigned long index;
    _BitScanForward64(&index, bits);
    return static_cast<unsigned>(index);
#elif defined(_MSC_VER) && !defined(__clang__)
    // 32-bit targets have no 64-bit scan: the low word, else the high one.
    unsigned long index;
    const auto low = static_cast<unsigned long>(bits & 0xffffffffu);
    if (_BitScanForward(&index, low) != 0) {
        return static_cast<unsigned>(index);
    }
    _BitScanForward(&index, static_cast<unsigned long>(bits >> 32));
    return 32 + static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctzll(bits));
#endif
}

}  // namespace facetab::bits
