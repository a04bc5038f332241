#include "facetab/pictures/image_decoder.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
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
// Its memory comes zeroed: on some corrupt files (a JPEG without a
// quantisation table) it reads tables it never wrote, which then hold 0s
// rather than whatever the heap held, so that the same file always
// decodes to the same pixels.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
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

// Whether every Huffman table of a JPEG's DHT segments holds at most the
// 256 codes there is room for. stb_image 2.27 (Debian 12's) builds a table
// before it counts its codes, and writes past the table, and past its
// decoder, for one that declares more: such a file is refused before
// stb_image sees it, whether it reads the header alone or decodes. Every
// FF C4 in the file is taken for a DHT marker, as stb_image may meet any
// of them (it skips fill bytes before a marker); its segment is read as
// stb_image reads it, bytes past the end taken as 0. A file that is no
// JPEG passes as it is.
bool jpeg_huffman_tables_fit(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    // The start of the image as stb_image finds it: FF, any fill bytes
    // (more FF), then D8.
    std::size_t start = 0;
    while (start < size && static_cast<unsigned char>(bytes[start]) == 0xFF) {
        ++start;
    }
    if (start == 0 || start == size ||
        static_cast<unsigned char>(bytes[start]) != 0xD8) {
        return true;
    }
    const auto byte = [&](std::size_t at) -> unsigned {
        return at < size ? static_cast<unsigned char>(bytes[at]) : 0u;
    };
    for (std::size_t at = start + 1; at + 1 < size; ++at) {
        if (byte(at) != 0xFF || byte(at + 1) != 0xC4) {
            continue;
        }
        std::size_t p = at + 2;
        long left = static_cast<long>(byte(p) << 8 | byte(p + 1)) - 2;
        p += 2;
        // Past the end every byte is 0: empty tables, nothing to check.
        while (left > 0 && p < size) {
            const unsigned q = byte(p++);
            if ((q >> 4) > 1 || (q & 15) > 3) {
                break;  // stb_image refuses the segment itself
            }
            unsigned codes = 0;
            for (int i = 0; i < 16; ++i) {
                codes += byte(p++);
            }
            if (codes > 256) {
                return false;
            }
            p += codes;
            left -= 17 + static_cast<long>(codes);
        }
    }
    return true;
}

// Whether every chunk of a PNG, up to its IEND, lies within the file.
// stb_image sizes its buffer of image data from an IDAT chunk's declared
// length before it reads the chunk: a file of a few bytes that declares a
// chunk of 2 GB would have it allocate as much. A file that is no PNG
// passes as it is; one that ends before its IEND is left to stb_image,
// which refuses it.
bool png_chunks_fit(std::string_view bytes)
{
    constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
    if (bytes.substr(0, signature.size()) != signature) {
        return true;
    }
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    std::size_t at = signature.size();
    while (bytes.size() - at >= 8) {
        const std::uint32_t length = word(at);
        const bool end = bytes.substr(at + 4, 4) == "IEND";
        // The chunk's type, data and check value.
        if (length > bytes.size() - at - 8) {
            return false;
        }
        if (end) {
            return true;
        }
        at += 8 + std::size_t{length};
        at += std::min<std::size_t>(4, bytes.size() - at);
    }
    return true;
}

// What stb_image cannot be given safely, refused with its reason.
bool sound(std::string_view bytes, std::string& reason)
{
    if (!jpeg_huffman_tables_fit(bytes)) {
        reason = "corrupt JPEG: a Huffman table of more than 256 codes";
        return false;
    }
    if (!png_chunks_fit(bytes)) {
        reason = "corrupt PNG: a chunk runs past the end of the file";
        return false;
    }
    return true;
}

}  // namespace

bool image_size(std::string_view bytes, std::uint32_t& width, std::uint32_t& height,
                std::string& reason)
{
    width = 0;
    height = 0;
    if (!fits_int(bytes, reason) || !sound(bytes, reason)) {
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
    if (!fits_int(bytes, reason) || !sound(bytes, reason)) {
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
