/*
 * Turns the bytes of a texture file into a preview. The .wal and the image path both check the
 * declared size before they make room for pixels, then meet in picture_from_rgba, which scales the
 * picture, encodes it as PNG and wraps it in base64. A refusal comes back as a Picture with ok
 * false, the reason and the size as far as it was read. No state is kept between calls.
 */
#include "facetab/pictures/picture.hpp"

#include <utility>

#include "facetab/pictures/image_decoder.hpp"
#include "facetab/pictures/png_writer.hpp"
#include "facetab/textures/little_endian.hpp"

namespace facetab {

namespace {

// The .wal header's words.
constexpr std::size_t wal_width_at = 32;
constexpr std::size_t wal_height_at = 36;

// The game draws palette index 255 as transparent.
constexpr unsigned char transparent_index = 255;

// The cast keeps the bits, so a word with its top bit set becomes a large unsigned number, which
// the later size and end checks compare correctly. The caller makes sure that four bytes lie at
// `at`.
std::uint32_t little_uint32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(little_int32(bytes.data() + at));
}

// Whether a picture of `width` x `height` passes the limits; the reason
// when not.
bool size_allowed(std::uint32_t width, std::uint32_t height, std::string& reason)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0) {
        reason = "empty picture (" + size + ")";
        return false;
    }
    if (width > picture_side_limit || height > picture_side_limit) {
        reason = "too large: " + size + " pixels, more than " +
                 std::to_string(picture_side_limit) + " on a side";
        return false;
    }
    // The side limit alone is not enough: 16384x16384 would take 1 GB. 8192x8192 takes exactly 256
    // MB and passes. The product is formed in 64 bits, so it cannot wrap.
    if (std::uint64_t{width} * height * 4 > picture_byte_limit) {
        reason = "too large: " + size + " pixels, more than " +
                 std::to_string(picture_byte_limit >> 20) + " MB as RGBA";
        return false;
    }
    return true;
}

Picture refused(std::uint32_t width, std::uint32_t height, std::string reason)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.reason = std::move(reason);
    return picture;
}

}  // namespace

bool read_wal_mip(std::string_view header, WalMip& mip, std::string& reason)
{
    // Cleared first, so that a short header leaves a size of 0x0 and nothing from an earlier call.
    mip = WalMip{};
    if (header.size() < wal_picture_header_size) {
        reason = "too short to hold a texture header (" +
                 std::to_string(header.size()) + " bytes)";
        return false;
    }
    mip.width = little_uint32(header, wal_width_at);
    mip.height = little_uint32(header, wal_height_at);
    mip.offset = little_uint32(header, wal_first_mip_at);
    // The offset is not judged here: callers compare end() with the length of the file.
    return size_allowed(mip.width, mip.height, reason);
}

Picture picture_from_wal(std::string_view bytes, const Palette* palette)
{
    WalMip mip;
    std::string reason;
    if (!read_wal_mip(bytes, mip, reason)) {
        return refused(mip.width, mip.height, std::move(reason));
    }
    // end() adds in 64 bits, so a huge offset cannot wrap to a small one and pass. This check is
    // what keeps index[i] below inside `bytes`.
    if (mip.end() > bytes.size()) {
        return refused(mip.width, mip.height,
                       "truncated: the first mip ends at byte " +
                           std::to_string(mip.end()) + ", the file at " +
                           std::to_string(bytes.size()));
    }
    RgbaImage image;
    image.width = mip.width;
    image.height = mip.height;
    const std::size_t count = std::size_t{mip.width} * mip.height;
    image.pixels.resize(count * 4);
    const auto* index =
        reinterpret_cast<const unsigned char*>(bytes.data()) + mip.offset;
    unsigned char* out = image.pixels.data();
    for (std::size_t i = 0; i < count; ++i, out += 4) {
        const unsigned char p = index[i];
        if (palette != nullptr) {
            // Three bytes per colour: index 10 starts at byte 30, and index 255 at 765, the last
            // start that fits in 768.
            const unsigned char* rgb = palette->rgb.data() + std::size_t{p} * 3;
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            // The index decides, not the colour: another index with the same RGB stays opaque.
            out[3] = p == transparent_index ? 0 : 255;
        } else {
            out[0] = p;
            out[1] = p;
            out[2] = p;
            out[3] = 255;
        }
    }
    return picture_from_rgba(image);
}

Picture picture_from_image(std::string_view bytes)
{
    // The header has not been read at this point, so the size is reported as 0x0.
    if (bytes.size() > picture_byte_limit) {
        return refused(0, 0,
                       "too large: " + std::to_string(bytes.size()) +
                           " bytes, more than " +
                           std::to_string(picture_byte_limit >> 20) + " MB");
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string reason;
    // size_allowed runs only when image_size has succeeded, so it judges a size that was really
    // read and the reason kept is that of the first failure.
    if (!image_size(bytes, width, height, reason) ||
        !size_allowed(width, height, reason)) {
        return refused(width, height, std::move(reason));
    }
    RgbaImage image;
    if (!decode_image(bytes, image, reason)) {
        return refused(width, height, std::move(reason));
    }
    // The header and the decoded pixels agree; the size reported is the
    // header's whatever the decoder made.
    Picture picture = picture_from_rgba(image);
    picture.width = width;
    picture.height = height;
    return picture;
}

Picture picture_from_rgba(const RgbaImage& image)
{
    Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    const std::string png = encode_png(scale_to_fit(image, preview_side));
    if (png.empty()) {
        picture.reason = "cannot be written as PNG (" + std::to_string(image.width) +
                         "x" + std::to_string(image.height) + ")";
        return picture;
    }
    picture.data_uri = "data:image/png;base64," + base64(png);
    picture.ok = true;
    return picture;
}

std::string base64(std::string_view bytes)
{
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Four digits for each group of three bytes, a partial group counting as whole: 4 bytes give
    // (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    // Goes through unsigned char so that a byte from 0x80 up is not extended as a negative number
    // into the higher bits of the word.
    const auto byte = [&](std::size_t i) {
        return std::uint32_t{static_cast<unsigned char>(bytes[i])};
    };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four digits of 6 bits: "Man" (0x4D616E) gives 19, 22,
        // 5 and 46, written "TWFu".
        const std::uint32_t word = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        text += digits[word >> 18];
        text += digits[(word >> 12) & 63];
        text += digits[(word >> 6) & 63];
        text += digits[word & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // The missing bytes count as zero bits, and '=' stands for each digit they leave without
        // data: "M" gives "TQ==", "Ma" gives "TWE=".
        const std::uint32_t word = byte(i) << 16 | (left == 2 ? byte(i + 1) << 8 : 0);
        text += digits[word >> 18];
        text += digits[(word >> 12) & 63];
        text += left == 2 ? digits[(word >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

}  // namespace facetab
