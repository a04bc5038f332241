// PNG, TGA and JPEG files decoded from memory by stb_image, which this
// layer's own image_decoder.cpp alone compiles, with no other format and
// no file access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "facetab/pictures/rgba_image.hpp"

namespace facetab {

// The width and height the image in `bytes` declares, read from its header
// without decoding it. False, with the reason in `reason`, when it is no
// PNG, TGA or JPEG stb_image reads.
bool image_size(std::string_view bytes, std::uint32_t& width, std::uint32_t& height,
                std::string& reason);

// The image in `bytes` decoded to RGBA (a picture without alpha opaque).
// False, with the reason in `reason`, when it does not decode. The caller
// checks image_size first: this decodes whatever size is declared, up to
// stb_image's own limit of 2^24 pixels on a side. stb_image reads a file
// cut short as far as it goes: a PNG or a JPEG fails, a TGA's missing
// pixels are zero bytes.
bool decode_image(std::string_view bytes, RgbaImage& image, std::string& reason);

}  // namespace facetab
