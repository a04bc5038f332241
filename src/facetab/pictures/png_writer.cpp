#include "facetab/pictures/png_writer.hpp"

#include <climits>
#include <cstddef>

// stb_image_write, its implementation compiled here alone, without file
// access, its settings private to this file (STB_IMAGE_WRITE_STATIC). It
// is found as a system header (see CMakeLists.txt), which keeps its
// warnings out of the project's.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace facetab {

namespace {

void append_bytes(void* context, void* data, int size)
{
    if (size > 0) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    }
}

}  // namespace

std::string encode_png(const RgbaImage& image)
{
    // The settings are fixed once, before the first image is written, by
    // a static's thread-safe initialisation: every later call only reads
    // them, from any thread.
    static const bool settings_fixed = [] {
        stbi_write_png_compression_level = 8;
        stbi_write_force_png_filter = -1;
        return true;
    }();
    (void)settings_fixed;

    std::string png;
    if (image.width == 0 || image.height == 0 ||
        image.width > static_cast<std::uint32_t>(INT_MAX / 4) ||
        image.height > static_cast<std::uint32_t>(INT_MAX) ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        return png;
    }
    const int width = static_cast<int>(image.width);
    if (stbi_write_png_to_func(append_bytes, &png, width,
                               static_cast<int>(image.height), 4,
                               image.pixels.data(), width * 4) == 0) {
        png.clear();
    }
    return png;
}

}  // namespace facetab
