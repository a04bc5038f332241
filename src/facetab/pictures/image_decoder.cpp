#include "facetab/pictures/image_decoder.hpp"

#include <climits>
#include <cstddef>
#include <cstring>

// stb_image, its implementation compiled here alone: only the formats a
// texture comes in, no file access, and the scalar code alone (no SSE2 or
// NEON IDCT), so that a JPEG decodes to the same pixels on every
// processor. It is found as a system header (see CMakeLists.txt), which
// keeps its warnings out of the project's.
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_SIMD
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace facetab {

namespace {

// stb_image's reason for the last failure on this thread (its strings are
// thread-local), with a fallback.
std::string failure_reason()
{
    const char* reason = stbi_failure_reason();
    return reason != nullptr && *reason != '\0' ? std::string(reason)
                                                : std::string("unknown error");
}

bool fits_int(std::string_view bytes, std::string& reason)
{
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        reason = "too large to decode (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    return true;
}

const stbi_uc* data_of(std::string_view bytes)
{
    return reinterpret_cast<const stbi_uc*>(bytes.data());
}

}  // namespace

bool image_size(std::string_view bytes, std::uint32_t& width, std::uint32_t& height,
                std::string& reason)
{
    width = 0;
    height = 0;
    if (!fits_int(bytes, reason)) {
        return false;
    }
    int x = 0;
    int y = 0;
    int channels = 0;
    if (stbi_info_from_memory(data_of(bytes), static_cast<int>(bytes.size()), &x, &y,
                              &channels) == 0 ||
        x <= 0 || y <= 0) {
        reason = "not a PNG, TGA or JPEG image (" + failure_reason() + ")";
        return false;
    }
    width = static_cast<std::uint32_t>(x);
    height = static_cast<std::uint32_t>(y);
    return true;
}

bool decode_image(std::string_view bytes, RgbaImage& image, std::string& reason)
{
    image = RgbaImage{};
    if (!fits_int(bytes, reason)) {
        return false;
    }
    int x = 0;
    int y = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(
        data_of(bytes), static_cast<int>(bytes.size()), &x, &y, &channels, 4);
    if (pixels == nullptr || x <= 0 || y <= 0) {
        stbi_image_free(pixels);
        reason = "does not decode (" + failure_reason() + ")";
        return false;
    }
    image.width = static_cast<std::uint32_t>(x);
    image.height = static_cast<std::uint32_t>(y);
    const std::size_t size = std::size_t{image.width} * image.height * 4;
    image.pixels.assign(pixels, pixels + size);
    stbi_image_free(pixels);
    return true;
}

}  // namespace facetab
