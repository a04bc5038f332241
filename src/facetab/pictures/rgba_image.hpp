// A decoded picture as 8-bit RGBA, and its reduction to a preview's size.
#pragma once

#include <cstdint>
#include <vector>

namespace facetab {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<unsigned char> pixels;  // width * height * 4: R, G, B, A, by rows
};

// The size `width` x `height` takes when it is made to fit `longest` pixels
// on its longer side, the aspect ratio kept (the shorter side rounded, at
// least 1): as it is when it fits already, since nothing is enlarged.
void fitted_size(std::uint32_t width, std::uint32_t height, std::uint32_t longest,
                 std::uint32_t& fitted_width, std::uint32_t& fitted_height) noexcept;

// `image` reduced to fitted_size(..., longest) by averaging the source
// pixels that each target pixel covers (a box filter over whole pixels).
// Colours are averaged weighted by their alpha, so a transparent pixel's
// colour does not bleed into its neighbours; a box that is transparent
// throughout keeps the plain average. Integers only: the same image gives
// the same pixels on every platform. An image that fits is returned as it
// is.
RgbaImage scale_to_fit(const RgbaImage& image, std::uint32_t longest);

}  // namespace facetab
