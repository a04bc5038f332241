// Texture pictures: a .wal through the palette or as grey levels, PNG, TGA
// and JPEG through stb_image, the size limits checked from the header
// alone, the reduction to 128 pixels, and the PNG data: URI, read back
// here with stb_image. The tests make their own images with
// stb_image_write.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// stb_image and stb_image_write, compiled here for the tests' own use.
// GCC's bounds check, run after inlining, takes a row filter that is
// never used on the first row for a read before a small image: it is
// silenced for their code alone. stb_image_write's JPEG encoder shifts
// negative values left, which the sanitizer builds (clang) would stop
// at: its functions go without that check.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("shift"))), \
                             apply_to = function)
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "facetab/pictures/palette.hpp"
#include "facetab/pictures/picture.hpp"
#include "facetab/pictures/rgba_image.hpp"
#include "picture_bytes.hpp"

namespace {

using facetab::Palette;
using facetab::Picture;
using facetab::RgbaImage;
using facetab::testing::from_base64;
using facetab::testing::int32_bytes;
using facetab::testing::pcx_bytes;
using facetab::testing::test_palette_rgb;
using facetab::testing::wal_picture_bytes;

constexpr std::string_view uri_prefix = "data:image/png;base64,";

// The PNG in a picture's data: URI, decoded by stb_image; empty when it
// is not one.
RgbaImage decoded(const Picture& picture)
{
    RgbaImage image;
    // An empty or short URI compares unequal here rather than throwing, so a refused picture ends
    // in a plain failure and an empty image.
    if (picture.data_uri.compare(0, uri_prefix.size(), uri_prefix) != 0) {
        ADD_FAILURE() << "not a PNG data: URI: " << picture.data_uri.substr(0, 40);
        return image;
    }
    const std::string png = from_base64(picture.data_uri.substr(uri_prefix.size()));
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    int width = 0;
    int height = 0;
    int channels = 0;
    // The 4 asks for RGBA whatever the PNG stores, which is why four bytes a pixel are copied
    // below; channels receives the file's own count and is not used.
    stbi_uc* pixels = stbi_load_from_memory(
        reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
        &width, &height, &channels, 4);
    if (pixels == nullptr) {
        ADD_FAILURE() << "the PNG does not decode: " << stbi_failure_reason();
        return image;
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // The buffer belongs to stb_image, so the pixels are copied out before it is freed.
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) *
                                             static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

// There is no bounds check: x and y must lie inside the image, and an image that failed to decode
// has no pixels at all. In an image 4 wide, pixel 3, 1 starts at byte (1 * 4 + 3) * 4 = 28. The
// channels are returned as int so that a failed comparison prints numbers.
std::vector<int> pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y)
{
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2],
            image.pixels[at + 3]};
}

Palette test_palette()
{
    Palette palette;
    const std::string rgb = test_palette_rgb();
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // char may be signed; the cast keeps the byte's value, so 0xFF becomes 255.
        palette.rgb[i] = static_cast<unsigned char>(rgb[i]);
    }
    return palette;
}

// FNV-1a of a text, to pin the bytes of a URI in a line.
std::uint64_t fnv1a(std::string_view text)
{
    // The two constants are the offset basis and the prime of the 64-bit hash. The product is
    // meant to wrap, which unsigned arithmetic defines, so the result is the same on every
    // platform.
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    return hash;
}

// --- .wal -----------------------------------------------------------------

TEST(WalPicture, PixelsAreThePalettesColoursOfTheirIndices)
{
    // 4 x 2 with index 255, which the game draws transparent.
    const std::string indices("\x00\x01\x7f\x80\xfe\xff\x10\x20", 8);
    const Palette palette = test_palette();
    const Picture picture =
        facetab::picture_from_wal(wal_picture_bytes(4, 2, indices), &palette);
    ASSERT_TRUE(picture.ok) << picture.reason;
    EXPECT_EQ(picture.width, 4u);
    EXPECT_EQ(picture.height, 2u);
    const RgbaImage image = decoded(picture);
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.height, 2u);
    // Pixels are stored row by row: index 5 is at x = 1, y = 1.
    for (std::uint32_t i = 0; i < 8; ++i) {
        const int p = static_cast<unsigned char>(indices[i]);
        // This repeats the rule behind the test palette. Index 127 gives 127, 128 and 889 % 256 =
        // 121, opaque; index 255 gives 255, 0 and 249 with alpha 0, so a transparent pixel keeps
        // its colour.
        const std::vector<int> expected = {p, 255 - p, (p * 7) % 256,
                                           p == 255 ? 0 : 255};
        EXPECT_EQ(pixel(image, i % 4, i / 4), expected) << "index " << p;
    }
}

TEST(WalPicture, WithoutAPaletteIsGreyLevelsOfTheIndices)
{
    const std::string indices("\x00\x40\x80\xff", 4);
    const Picture picture =
        facetab::picture_from_wal(wal_picture_bytes(2, 2, indices), nullptr);
    ASSERT_TRUE(picture.ok) << picture.reason;
    const RgbaImage image = decoded(picture);
    ASSERT_EQ(image.width, 2u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const int p = static_cast<unsigned char>(indices[i]);
        // Without a palette index 255 is not special: it is opaque white.
        EXPECT_EQ(pixel(image, i % 2, i / 2), (std::vector<int>{p, p, p, 255}));
    }
}

TEST(WalPicture, TheMipIsReadAtItsOffset)
{
    // Four bytes of something else between the header and the mip.
    const Picture picture = facetab::picture_from_wal(
        wal_picture_bytes(1, 1, std::string("\xff\xff\xff\xff\x33", 5), 104), nullptr);
    ASSERT_TRUE(picture.ok) << picture.reason;
    // The mip is at 104, four bytes past the 100-byte header. A read at 100 would give 255 and not
    // 0x33.
    EXPECT_EQ(pixel(decoded(picture), 0, 0),
              (std::vector<int>{0x33, 0x33, 0x33, 255}));
}

// A .wal that must be refused. The width and height are those the refused picture still reports:
// what the header declares, or 0 when the file is too short to hold a header.
struct RefusedWal {
    const char* what;
    std::string bytes;
    const char* reason;  // what the reason says, among other words
    std::uint32_t width;
    std::uint32_t height;
};

TEST(WalPicture, ABadHeaderOrATruncatedFileHasNoPreviewAndAReason)
{
    // The order of the checks shows in the rows that break several rules. A picture with a side
    // that is too long or with too many pixels gives that reason although its mip is missing.
    // 16384 x 8192 passes the side limit but takes 512 MB as RGBA. With both sides at 0xFFFFFFFF
    // the byte count would not fit in 64 bits, so the sides must be judged first. An offset of
    // 0xFFFFFFFF plus one byte is 0 in 32-bit arithmetic, which would pass for a mip inside the
    // file.
    const std::vector<RefusedWal> cases = {
        {"no width", wal_picture_bytes(0, 4, std::string(16, 'a')), "empty", 0, 4},
        {"no height", wal_picture_bytes(4, 0, std::string(16, 'a')), "empty", 4, 0},
        {"too wide", wal_picture_bytes(16385, 1, std::string(16, 'a')),
         "16384 on a side", 16385, 1},
        {"too high", wal_picture_bytes(1, 16385, std::string(16, 'a')),
         "16384 on a side", 1, 16385},
        {"huge sides", wal_picture_bytes(0xFFFFFFFF, 0xFFFFFFFF, ""), "on a side",
         0xFFFFFFFFu, 0xFFFFFFFFu},
        {"too many pixels", wal_picture_bytes(16384, 8192, ""), "MB as RGBA", 16384,
         8192},
        {"mip cut short", wal_picture_bytes(4, 4, std::string(15, 'a')), "truncated",
         4, 4},
        {"mip past the end", wal_picture_bytes(1, 1, "a", 0xFFFFFFFF), "truncated",
         1, 1},
        {"header only", wal_picture_bytes(2, 2, ""), "truncated", 2, 2},
        {"short header", wal_picture_bytes(2, 2, "").substr(0, 99), "too short", 0, 0},
        {"nothing", "", "too short", 0, 0},
    };
    for (const RefusedWal& c : cases) {
        // The palette must have no say in whether a file is refused, nor in the reason.
        for (const bool with_palette : {false, true}) {
            const Palette palette = test_palette();
            const Picture picture =
                facetab::picture_from_wal(c.bytes, with_palette ? &palette : nullptr);
            EXPECT_FALSE(picture.ok) << c.what;
            EXPECT_TRUE(picture.data_uri.empty()) << c.what;
            EXPECT_NE(picture.reason.find(c.reason), std::string::npos)
                << c.what << ": " << picture.reason;
            EXPECT_EQ(picture.width, c.width) << c.what;
            EXPECT_EQ(picture.height, c.height) << c.what;
        }
    }
}

// --- Reduction to 128 pixels ---------------------------------------------

TEST(PictureScale, KeepsTheAspectRatioWithinTheLimitAndNeverEnlarges)
{
    struct Case {
        std::uint32_t width, height, scaled_width, scaled_height;
    };
    // The longer side becomes 128 and the other follows, rounded and at least 1. For 200 x 3 it is
    // 3 * 128 / 200 = 1.92, so 2; for 300 x 1 it is 0.43, which would round to no height at all,
    // so 1; for 1000 x 999 it is 127.87, so 128. Sizes within the limit stay as they are.
    const Case cases[] = {
        {256, 64, 128, 32},    {64, 256, 32, 128},  {128, 128, 128, 128},
        {129, 129, 128, 128},  {200, 3, 128, 2},    {300, 1, 128, 1},
        {1, 1000, 1, 128},     {3, 5, 3, 5},        {1, 1, 1, 1},
        {1000, 999, 128, 128}, {640, 480, 128, 96},
    };
    for (const Case& c : cases) {
        const std::string indices(std::size_t{c.width} * c.height, '\x50');
        const Picture picture = facetab::picture_from_wal(
            wal_picture_bytes(c.width, c.height, indices), nullptr);
        ASSERT_TRUE(picture.ok)
            << c.width << "x" << c.height << ": " << picture.reason;
        // The picture reports the texture's own size; only the PNG inside the URI is reduced.
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        const RgbaImage image = decoded(picture);
        EXPECT_EQ(image.width, c.scaled_width) << c.width << "x" << c.height;
        EXPECT_EQ(image.height, c.scaled_height) << c.width << "x" << c.height;
    }
}

TEST(PictureScale, EachPixelIsTheAverageOfTheBoxItCovers)
{
    // Columns alternating 0 and 200 average to 100 two by two; the right
    // half, 255 throughout, stays 255.
    RgbaImage image;
    image.width = 512;
    image.height = 4;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const unsigned char grey = x >= 256 ? 255 : (x % 2 == 0 ? 0 : 200);
            image.pixels.insert(image.pixels.end(), {grey, grey, grey, 255});
        }
    }
    // From 512 x 4 to 128 x 1, each new pixel covers a box of 4 x 4. On the left it holds eight
    // pixels of 0 and eight of 200, so 1600 / 16 = 100.
    const RgbaImage scaled = facetab::scale_to_fit(image, 128);
    ASSERT_EQ(scaled.width, 128u);
    ASSERT_EQ(scaled.height, 1u);
    EXPECT_EQ(pixel(scaled, 0, 0), (std::vector<int>{100, 100, 100, 255}));
    // Pixel 63 covers columns 252 to 255 and pixel 64 covers 256 to 259, so this pair shows that
    // nothing leaks across the edge between the halves.
    EXPECT_EQ(pixel(scaled, 63, 0), (std::vector<int>{100, 100, 100, 255}));
    EXPECT_EQ(pixel(scaled, 64, 0), (std::vector<int>{255, 255, 255, 255}));
}

TEST(PictureScale, TransparentPixelsLendNoColour)
{
    // Opaque red beside transparent blue: red at half alpha; a box that is
    // transparent throughout keeps its plain average.
    RgbaImage image;
    image.width = 256;
    image.height = 2;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (x >= 128) {
                image.pixels.insert(image.pixels.end(), {0, 0, 100, 0});
            } else if (x % 2 == 0) {
                image.pixels.insert(image.pixels.end(), {255, 0, 0, 255});
            } else {
                image.pixels.insert(image.pixels.end(), {0, 0, 255, 0});
            }
        }
    }
    const RgbaImage scaled = facetab::scale_to_fit(image, 128);
    ASSERT_EQ(scaled.width, 128u);
    // The box holds two opaque red and two transparent blue pixels. Colours are weighted by alpha,
    // so the blue counts for nothing, where a plain average would give purple. The alpha itself is
    // averaged plainly: 510 / 4 = 127.5, rounded to 128.
    EXPECT_EQ(pixel(scaled, 0, 0), (std::vector<int>{255, 0, 0, 128}));
    // Here the alphas add up to 0, so there is no weight to divide by and the plain average of the
    // colours is used.
    EXPECT_EQ(pixel(scaled, 127, 0), (std::vector<int>{0, 0, 100, 0}));
}

TEST(PictureScale, TheSamePictureGivesTheSameBytesOnEveryPlatform)
{
    // A gradient reduced from 256 x 192, and a small one as it is: their
    // URIs, pinned, are the same on every build (Linux, Windows).
    std::string gradient;
    for (std::uint32_t y = 0; y < 192; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            // Each row starts 3 levels further on than the one above, so rows differ and a mix-up
            // of rows or columns would change the bytes.
            gradient += static_cast<char>((x + 3 * y) % 256);
        }
    }
    const Palette palette = test_palette();
    const Picture large =
        facetab::picture_from_wal(wal_picture_bytes(256, 192, gradient), &palette);
    const Picture small = facetab::picture_from_wal(
        wal_picture_bytes(4, 4, gradient.substr(0, 16)), nullptr);
    ASSERT_TRUE(large.ok && small.ok);
    EXPECT_EQ(decoded(large).width, 128u);
    // A second run in the same process must give the same URI, so nothing may carry over from one
    // picture to the next.
    EXPECT_EQ(
        facetab::picture_from_wal(wal_picture_bytes(256, 192, gradient), &palette).data_uri,
        large.data_uri);
    // The hash covers the whole path: palette, scaling, PNG encoding and base64. A deliberate
    // change to the output of any of these needs new values here.
    EXPECT_EQ(fnv1a(large.data_uri), 17841137457408874783u) << large.data_uri.size();
    EXPECT_EQ(fnv1a(small.data_uri), 722601988759296912u) << small.data_uri;
}

// --- PNG, TGA, JPEG -------------------------------------------------------

void append_bytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

// A picture of `width` x `height` in four colour quarters, with alpha.
std::vector<unsigned char> quarters(int width, int height)
{
    // From the top left, the quarters are 10, 20, 30 and 250, 20, 30; below them 10, 240, 30 and
    // 250, 240, 200. No two are alike, so a picture that is flipped or has its channels swapped is
    // noticed. Every pixel is opaque.
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool lower = y >= height / 2;
            const unsigned char r = right ? 250 : 10;
            const unsigned char g = lower ? 240 : 20;
            const unsigned char b = right && lower ? 200 : 30;
            rgba.insert(rgba.end(), {r, g, b, 255});
        }
    }
    return rgba;
}

TEST(ImagePicture, PngTgaAndJpegDecodeToTheirPixels)
{
    constexpr int width = 16;
    constexpr int height = 8;
    const std::vector<unsigned char> rgba = quarters(width, height);
    struct Case {
        const char* format;
        std::string bytes;
        int tolerance;  // JPEG is lossy
    };
    std::vector<Case> cases = {{"png", {}, 0}, {"tga", {}, 0}, {"jpg", {}, 12}};
    // The writers get the address of a string inside cases, so the vector must not grow while they
    // are at work. The last argument is the length of a row in bytes.
    ASSERT_NE(stbi_write_png_to_func(append_bytes, &cases[0].bytes, width, height, 4,
                                     rgba.data(), width * 4),
              0);
    ASSERT_NE(stbi_write_tga_to_func(append_bytes, &cases[1].bytes, width, height, 4,
                                     rgba.data()),
              0);
    ASSERT_NE(stbi_write_jpg_to_func(append_bytes, &cases[2].bytes, width, height, 4,
                                     rgba.data(), 100),
              0);
    for (const Case& c : cases) {
        const Picture picture = facetab::picture_from_image(c.bytes);
        ASSERT_TRUE(picture.ok) << c.format << ": " << picture.reason;
        EXPECT_EQ(picture.width, static_cast<std::uint32_t>(width)) << c.format;
        EXPECT_EQ(picture.height, static_cast<std::uint32_t>(height)) << c.format;
        const RgbaImage image = decoded(picture);
        ASSERT_EQ(image.width, static_cast<std::uint32_t>(width)) << c.format;
        ASSERT_EQ(image.height, static_cast<std::uint32_t>(height)) << c.format;
        // The middle of each quarter, away from JPEG's blurred edges.
        for (const auto& [x, y] :
             {std::pair{2, 2}, std::pair{13, 2}, std::pair{2, 6}, std::pair{13, 6}}) {
            // The same layout as in pixel, applied to the source, so both sides of the comparison
            // are taken from one place.
            const auto at = static_cast<std::size_t>((y * width + x) * 4);
            const std::vector<int> got = pixel(image, static_cast<std::uint32_t>(x),
                                               static_cast<std::uint32_t>(y));
            for (std::size_t k = 0; k < 4; ++k) {
                // Both values are int in the subtraction, so a difference below zero does not wrap
                // before its absolute value is taken.
                EXPECT_LE(std::abs(got[k] - rgba[at + k]), c.tolerance)
                    << c.format << " at " << x << "," << y << " channel " << k;
            }
        }
    }
}

TEST(ImagePicture, ALargeImageIsReducedToTheLimit)
{
    const std::vector<unsigned char> rgba = quarters(400, 100);
    std::string png;
    // A row is 400 * 4 = 1600 bytes.
    ASSERT_NE(
        stbi_write_png_to_func(append_bytes, &png, 400, 100, 4, rgba.data(), 1600), 0);
    const Picture picture = facetab::picture_from_image(png);
    ASSERT_TRUE(picture.ok) << picture.reason;
    EXPECT_EQ(picture.width, 400u);
    const RgbaImage image = decoded(picture);
    EXPECT_EQ(image.width, 128u);
    // The height follows the width: 100 * 128 / 400 = 32.
    EXPECT_EQ(image.height, 32u);
    // The quarters meet at 64, 16 in the reduced image. This pixel lies well inside the lower
    // right one, where the boxes hold a single colour, so the average is exact.
    EXPECT_EQ(pixel(image, 100, 30), (std::vector<int>{250, 240, 200, 255}));
}

// An uncompressed true-colour TGA header declaring `width` x `height`,
// with no pixels after it.
std::string tga_header(std::uint32_t width, std::uint32_t height)
{
    // A TGA header is 18 bytes long, and its sides are 16-bit numbers with the low byte first:
    // 20000, or 0x4E20, is stored as 0x20, 0x4E. A side over 65535 does not fit, so larger ones
    // have to be tried with a PNG.
    std::string header(18, '\0');
    header[2] = 2;  // uncompressed true colour
    header[12] = static_cast<char>(width & 0xFF);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height & 0xFF);
    header[15] = static_cast<char>(height >> 8);
    header[16] = 32;  // bits per pixel
    return header;
}

// A PNG of 1 x 1 whose IHDR is made to declare `width` x `height`.
std::string png_declaring(std::uint32_t width, std::uint32_t height)
{
    const std::vector<unsigned char> one = {1, 2, 3, 255};
    std::string png;
    stbi_write_png_to_func(append_bytes, &png, 1, 1, 4, one.data(), 4);
    // PNG stores its numbers with the high byte first: 100000 becomes 00 01 86 A0.
    const auto big_endian = [](std::uint32_t v) {
        std::string b(4, '\0');
        for (std::size_t i = 0; i < 4; ++i) {
            b[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        }
        return b;
    };
    // The width is at byte 16, after the 8-byte signature and the length and type of the IHDR
    // chunk; the height follows at 20. The chunk's CRC is left as it was and no longer matches,
    // which stb_image does not check.
    png.replace(16, 4, big_endian(width));
    png.replace(20, 4, big_endian(height));
    return png;
}

TEST(ImagePicture, AnImageOverTheLimitsIsRefusedFromItsHeader)
{
    // None of these holds the pixels it declares: refused before decoding.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The rows keep the two limits apart. 20000 x 2 is only 160000 bytes as RGBA and fails by its
    // side alone, while 9000 x 9000 has sides within the limit and fails by its 324000000 bytes.
    const std::vector<Case> cases = {
        {"wide tga", tga_header(20000, 2), "16384 on a side", 20000, 2},
        {"high tga", tga_header(2, 16385), "16384 on a side", 2, 16385},
        {"many pixels tga", tga_header(9000, 9000), "MB as RGBA", 9000, 9000},
        {"wide png", png_declaring(100000, 1), "16384 on a side", 100000, 1},
        {"many pixels png", png_declaring(16384, 16384), "MB as RGBA", 16384, 16384},
    };
    for (const Case& c : cases) {
        const Picture picture = facetab::picture_from_image(c.bytes);
        EXPECT_FALSE(picture.ok) << c.what;
        EXPECT_NE(picture.reason.find(c.reason), std::string::npos)
            << c.what << ": " << picture.reason;
        // The declared size is reported even though the picture is refused.
        EXPECT_EQ(picture.width, c.width) << c.what;
        EXPECT_EQ(picture.height, c.height) << c.what;
    }
}

TEST(ImagePicture, WhatIsNoImageOrIsCutShortHasNoPreview)
{
    const std::vector<unsigned char> rgba = quarters(32, 32);
    std::string png;
    ASSERT_NE(stbi_write_png_to_func(append_bytes, &png, 32, 32, 4, rgba.data(), 128),
              0);
    std::string jpg;
    ASSERT_NE(stbi_write_jpg_to_func(append_bytes, &jpg, 32, 32, 4, rgba.data(), 90),
              0);
    // The first 33 bytes of a PNG are its signature and a whole IHDR chunk, so there the size can
    // be read and only the pixels are missing. TGA has no signature at its start, so the .wal and
    // the PCX also check that other files are not taken for one.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text", "not an image at all"},
        {"a .wal", wal_picture_bytes(1, 1, "a")},
        {"a pcx", pcx_bytes(test_palette_rgb())},
        {"png header", png.substr(0, 33)},
        {"png half", png.substr(0, png.size() / 2)},
        {"jpg header", jpg.substr(0, 20)},
    };
    for (const auto& [what, bytes] : cases) {
        const Picture picture = facetab::picture_from_image(bytes);
        EXPECT_FALSE(picture.ok) << what;
        EXPECT_FALSE(picture.reason.empty()) << what;
        // A file cut in half may still hold some rows; no partial preview is made of them.
        EXPECT_TRUE(picture.data_uri.empty()) << what;
    }
}

TEST(ImagePicture, AJpegHuffmanTableOfMoreThan256CodesIsRefused)
{
    // A DHT segment after the start of the image whose 16 counts add up
    // to 16 * 255 codes, where a table has room for 256.
    const std::vector<unsigned char> rgba = quarters(16, 16);
    std::string jpg;
    ASSERT_NE(stbi_write_jpg_to_func(append_bytes, &jpg, 16, 16, 4, rgba.data(), 90),
              0);
    // The same file is accepted before the table goes in, so the refusals below are down to the
    // table.
    ASSERT_TRUE(facetab::picture_from_image(jpg).ok);
    // The segment's length, 0x0013 = 19, counts its own 2 bytes, 1 for the table's class and
    // number, and the 16 counts. The string's length is given because it contains zero bytes.
    const std::string table =
        std::string("\xff\xc4\x00\x13\x00", 5) + std::string(16, '\xff');
    // Fill bytes before the start of the image, which stb_image passes
    // over, make no difference.
    for (const std::string& bytes :
         {jpg.substr(0, 2) + table + jpg.substr(2),
          jpg.substr(0, jpg.size() - 2) + table,
          "\xff\xff\xff" + jpg.substr(0, 2) + table + jpg.substr(2)}) {
        // The table comes right after the 2-byte start marker, then in place of the 2-byte end
        // marker, then after the start marker again with fill bytes in front. In the second file
        // the pixels come before it, so the whole file has to be looked through and not just its
        // beginning.
        const Picture picture = facetab::picture_from_image(bytes);
        EXPECT_FALSE(picture.ok);
        EXPECT_NE(picture.reason.find("Huffman table"), std::string::npos)
            << picture.reason;
    }
}

// A few bytes whose IDAT chunk declares more data than the file holds,
// up to 2 GB: refused before any of it is asked for, whether the chunk is
// the last or more follow it, its header alone or all of the image read.
TEST(ImagePicture, APngChunkLongerThanTheFileIsRefused)
{
    const std::vector<unsigned char> rgba = quarters(8, 8);
    std::string png;
    ASSERT_NE(stbi_write_png_to_func(append_bytes, &png, 8, 8, 4, rgba.data(), 32), 0);
    ASSERT_TRUE(facetab::picture_from_image(png).ok);
    // A chunk begins with its 4-byte length, followed by its type, so the length is 4 bytes before
    // the name.
    const std::size_t idat = png.find("IDAT") - 4;
    // These are 2147483647, the longest a PNG chunk may be, and 3557700: both far more than the
    // file of an 8 x 8 image holds.
    for (const std::uint32_t length : {0x7fffffffU, 0x00364944U}) {
        std::string bytes = png;
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[idat + i] = static_cast<char>(length >> (24 - 8 * i) & 0xFF);
        }
        // The first file keeps the chunks after the IDAT; the second ends at most 40 bytes from
        // the start of that chunk.
        for (const std::string& file : {bytes, bytes.substr(0, idat + 40)}) {
            const Picture picture = facetab::picture_from_image(file);
            EXPECT_FALSE(picture.ok);
            // A damaged PNG could also fail in the decoder, so the reason is what shows that the
            // chunk's length was checked.
            EXPECT_NE(picture.reason.find("chunk runs past the end"), std::string::npos)
                << picture.reason;
        }
    }
}

// --- Palette ----------------------------------------------------------------

TEST(PcxPalette, IsTheFilesLast768Bytes)
{
    const std::string rgb = test_palette_rgb();
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        bool unmarked;
        const char* reason;
    };
    // Each of these breaks one header field and leaves the palette whole: byte 0 is the mark of a
    // PCX, byte 65 the number of colour planes and byte 3 the bits per pixel in each plane.
    std::string not_pcx = pcx_bytes(rgb);
    not_pcx[0] = 'P';
    std::string true_colour = pcx_bytes(rgb);
    true_colour[65] = 3;
    std::string four_bits = pcx_bytes(rgb);
    four_bits[3] = 4;
    // The least that is accepted is the 128-byte header and 768 bytes of palette, 896 in all. The
    // row one byte short has lost its first byte, so it is no longer marked as a PCX either, but
    // the length is what it is refused for.
    const std::vector<Case> cases = {
        {"marked", pcx_bytes(rgb), true, false, ""},
        {"unmarked, accepted", pcx_bytes(rgb, false) + std::string(), true, true, ""},
        {"header and palette alone",
         std::string(pcx_bytes(rgb).substr(0, 128)) + rgb, true, true, ""},
        {"one byte short", (std::string(pcx_bytes(rgb).substr(0, 128)) + rgb).substr(1),
         false, false, "too short"},
        {"empty", "", false, false, "too short"},
        {"not a pcx", not_pcx, false, false, "not a PCX"},
        {"24-bit", true_colour, false, false, "256-colour"},
        {"16 colours", four_bits, false, false, "256-colour"},
    };
    for (const Case& c : cases) {
        const facetab::PaletteRead read = facetab::palette_from_pcx(c.bytes);
        EXPECT_EQ(read.ok, c.ok) << c.what << ": " << read.reason;
        // For the accepted rows the expected reason is empty, which is found in any text, so this
        // checks only the refused ones.
        EXPECT_NE(read.reason.find(c.reason), std::string::npos)
            << c.what << ": " << read.reason;
        if (c.ok) {
            EXPECT_EQ(read.unmarked, c.unmarked) << c.what;
            EXPECT_EQ(std::string(read.palette.rgb.begin(), read.palette.rgb.end()), rgb)
                << c.what;
        }
    }
}

TEST(Base64, EncodesAsRfc4648Does)
{
    // The lengths run through the three cases of padding: two signs, one and none. The last row
    // gives both / and +, which differ in the URL form of base64, and starts with a zero byte,
    // which must not end the input.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(facetab::base64(bytes), text);
        // The tests' own decoder is checked too, since decoded relies on it to get at the PNG in a
        // URI.
        EXPECT_EQ(from_base64(text), bytes);
    }
}

}  // namespace
