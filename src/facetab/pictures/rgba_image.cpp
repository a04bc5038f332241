/*
 * Shrinks an RGBA image by averaging: each target pixel is the mean of the block of source pixels
 * it covers. fitted_size chooses the target size, and scale_to_fit maps target pixels to source
 * blocks in integer arithmetic alone, so no floating-point rounding can change the result. Nothing
 * is enlarged, and an image that already fits comes back as a copy. The pixels are expected row by
 * row, four bytes each, width * height * 4 in all.
 */
#include "facetab/pictures/rgba_image.hpp"

#include <cstddef>

namespace facetab {

void fitted_size(std::uint32_t width, std::uint32_t height, std::uint32_t longest,
                 std::uint32_t& fitted_width, std::uint32_t& fitted_height) noexcept
{
    fitted_width = width;
    fitted_height = height;
    // A longest of 0 means no limit.
    if (longest == 0 || (width <= longest && height <= longest)) {
        return;
    }
    // The shorter side is rounded to the nearest pixel, in 64 bits: the
    // product cannot overflow for any 32-bit sides.
    const auto shorter = [longest](std::uint32_t side, std::uint32_t longer) {
        // Adding half the divisor rounds to the nearest: 300x200 fitted to 128 gives (25600 + 150)
        // / 300 = 85 rows.
        const std::uint64_t scaled =
            (std::uint64_t{side} * longest + longer / 2) / longer;
        // A very thin picture keeps at least one pixel: 1000x1 gives (128 + 500) / 1000 = 0,
        // raised to 1.
        return scaled == 0 ? std::uint32_t{1} : static_cast<std::uint32_t>(scaled);
    };
    if (width >= height) {
        fitted_width = longest;
        fitted_height = shorter(height, width);
    } else {
        fitted_height = longest;
        fitted_width = shorter(width, height);
    }
}

RgbaImage scale_to_fit(const RgbaImage& image, std::uint32_t longest)
{
    RgbaImage scaled;
    fitted_size(image.width, image.height, longest, scaled.width, scaled.height);
    if (scaled.width == image.width && scaled.height == image.height) {
        return image;
    }
    scaled.pixels.resize(std::size_t{scaled.width} * scaled.height * 4);
    const std::size_t row_bytes = std::size_t{image.width} * 4;
    unsigned char* out = scaled.pixels.data();
    for (std::uint32_t y = 0; y < scaled.height; ++y) {
        // The source rows [y0, y1) and columns [x0, x1) this pixel covers:
        // never empty, as the target is no larger than the source.
        const auto y0 = static_cast<std::uint32_t>(std::uint64_t{y} * image.height /
                                                   scaled.height);
        // The same formula as the next row's y0, so blocks meet without gap or overlap: 5 rows
        // reduced to 2 give [0, 2) and [2, 5).
        const auto y1 = static_cast<std::uint32_t>(std::uint64_t{y + 1} *
                                                   image.height / scaled.height);
        for (std::uint32_t x = 0; x < scaled.width; ++x) {
            const auto x0 = static_cast<std::uint32_t>(std::uint64_t{x} *
                                                       image.width / scaled.width);
            const auto x1 = static_cast<std::uint32_t>(std::uint64_t{x + 1} *
                                                       image.width / scaled.width);
            // Colours are summed twice: weighted by alpha, so that the hidden colour of
            // transparent pixels does not bleed into the edges, and plain, for blocks that are
            // wholly transparent.
            std::uint64_t weighted[3] = {0, 0, 0};
            std::uint64_t plain[3] = {0, 0, 0};
            std::uint64_t alpha = 0;
            for (std::uint32_t sy = y0; sy < y1; ++sy) {
                const unsigned char* p =
                    image.pixels.data() + sy * row_bytes + std::size_t{x0} * 4;
                for (std::uint32_t sx = x0; sx < x1; ++sx, p += 4) {
                    for (std::size_t c = 0; c < 3; ++c) {
                        weighted[c] += std::uint64_t{p[c]} * p[3];
                        plain[c] += p[c];
                    }
                    alpha += p[3];
                }
            }
            const std::uint64_t count = std::uint64_t{x1 - x0} * (y1 - y0);
            // An opaque 200 beside a transparent 0 gives (51000 + 127) / 255 = 200, not 100, with
            // alpha (255 + 1) / 2 = 128. An alpha sum of 0 cannot be a divisor, so the plain mean
            // is used then.
            for (std::size_t c = 0; c < 3; ++c) {
                out[c] = static_cast<unsigned char>(
                    alpha != 0 ? (weighted[c] + alpha / 2) / alpha
                               : (plain[c] + count / 2) / count);
            }
            out[3] = static_cast<unsigned char>((alpha + count / 2) / count);
            out += 4;
        }
    }
    return scaled;
}

}  // namespace facetab
