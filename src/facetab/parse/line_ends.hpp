// Where the lines of a run of map text end, found 64 bytes at a time: for
// the passes that only need the lines' first bytes, where a search for
// each line's end on its own would cost more than the rest of the pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "facetab/bits.hpp"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define FACETAB_LINE_ENDS_SSE2 1
#else
#define FACETAB_LINE_ENDS_SSE2 0
#endif

namespace facetab {

// Bit i set where byte i of the 64 bytes at `p` is a line feed.
inline std::uint64_t newline_bits(const char* p) noexcept
{
    std::uint64_t bits = 0;
#if FACETAB_LINE_ENDS_SSE2
    const __m128i newline = _mm_set1_epi8('\n');
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i v =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        bits |=
            std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)))}
            << (16 * k);
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        bits |= std::uint64_t{p[i] == '\n'} << i;
    }
#endif
    return bits;
}

// Calls `line_end(offset)` with the offset of each '\n' in `text`, in
// order.
template <typename LineEnd>
void for_each_newline(std::string_view text, const LineEnd& line_end)
{
    const char* const begin = text.data();
    const std::size_t size = text.size();
    std::size_t block = 0;
    for (; block + 64 <= size; block += 64) {
        for (std::uint64_t bits = newline_bits(begin + block); bits != 0;
             bits &= bits - 1) {
            line_end(block + bits::lowest_bit(bits));
        }
    }
    for (std::size_t i = block; i < size; ++i) {
        if (begin[i] == '\n') {
            line_end(i);
        }
    }
}

}  // namespace facetab
