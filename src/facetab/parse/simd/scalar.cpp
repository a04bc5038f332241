// The scalar kernel: the byte classes found one byte at a time, the masks
// two words each. It uses no intrinsics and is built for every target: on
// x86-64 it is the definition the SIMD kernels follow, elsewhere the only
// kernel.
#define FACETAB_KERNEL_FILE 1

#include <cstdint>
#include <cstring>

#include "facetab/bits.hpp"
#include "facetab/parse/fast_numbers.hpp"
#include "facetab/parse/simd/dispatch.hpp"
#include "facetab/parse/whole_line_reader.hpp"

// The build's own instructions: no target region.
#include "facetab/parse/simd/kernel.hpp"

namespace facetab::simd {

namespace {

struct ScalarKernel {
    using Mask = Bits;
    using Decimals = ShiftedDecimals;
    using Starts = ListedStarts;

    static unsigned classify(const char* window, Classes& classes) noexcept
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
};

}  // namespace

WholeLine scalar::read(const char* window, WholeLineRead read, FaceFields& face) noexcept
{
    return read_line<ScalarKernel>(window, read, face);
}

FaceForm scalar::read_copy(const char* window, unsigned length, FaceFields& face) noexcept
{
    return simd::read_copy<ScalarKernel>(window, length, face);
}

}  // namespace facetab::simd
