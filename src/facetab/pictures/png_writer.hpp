// RGBA images written as PNG files in memory by stb_image_write, which
// this layer's own png_writer.cpp alone compiles.
#pragma once

#include <string>

#include "facetab/pictures/rgba_image.hpp"

namespace facetab {

// The PNG file of `image` (8-bit RGBA): compression level 8 and stb's own
// choice of filter per row, both integer code, so the same image gives the
// same bytes on every platform. Empty when the image is empty or too
// large for stb_image_write (a side or a row over INT_MAX).
std::string encode_png(const RgbaImage& image);

}  // namespace facetab
