// Fuzzes the picture decoders with whatever bytes: the first byte chooses
// the reader (0: a .wal as grey levels, 1: a .wal through a palette, 2: a
// PNG, TGA or JPEG, 3: a PCX's palette), the rest is the file. Nothing may
// crash or run past its buffers (the sanitizers watch), and the limits
// hold: a preview is a PNG data: URI of the source's size reduced to at
// most 128 pixels on a side, its source no larger than 16384 on a side
// nor 256 MB as RGBA, made the same way twice; a picture refused says why
// and carries no URI.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "csv_properties.hpp"
#include "facetab/pictures/image_decoder.hpp"
#include "facetab/pictures/palette.hpp"
#include "facetab/pictures/picture.hpp"
#include "facetab/pictures/rgba_image.hpp"
#include "picture_bytes.hpp"

namespace {

using facetab::fuzz::fail;
using facetab::testing::from_base64;

constexpr std::string_view uri_prefix = "data:image/png;base64,";


void check_picture(const facetab::Picture& picture, std::string_view file)
{
    if (!picture.ok) {
        if (picture.reason.empty() || !picture.data_uri.empty()) {
            fail("a refused picture has no reason, or a URI", file);
        }
        return;
    }
    if (picture.width == 0 || picture.height == 0 ||
        picture.width > facetab::picture_side_limit ||
        picture.height > facetab::picture_side_limit ||
        std::uint64_t{picture.width} * picture.height * 4 >
            facetab::picture_byte_limit) {
        fail("a picture past the limits was decoded", file);
    }
    if (picture.data_uri.compare(0, uri_prefix.size(), uri_prefix) != 0) {
        fail("a preview is not a PNG data: URI", picture.data_uri);
    }
    facetab::RgbaImage preview;
    std::string reason;
    if (!facetab::decode_image(from_base64(picture.data_uri.substr(uri_prefix.size())),
                               preview, reason)) {
        fail("a preview does not decode", reason);
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    facetab::fitted_size(picture.width, picture.height, facetab::preview_side, width,
                         height);
    if (preview.width != width || preview.height != height ||
        width > facetab::preview_side || height > facetab::preview_side) {
        fail("a preview has the wrong size", file);
    }
}

facetab::Palette some_palette()
{
    facetab::Palette palette;
    for (std::size_t i = 0; i < palette.rgb.size(); ++i) {
        palette.rgb[i] = static_cast<unsigned char>(i * 37 % 251);
    }
    return palette;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const unsigned reader = data[0] % 4u;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const facetab::Palette palette = some_palette();

    if (reader == 3) {
        const facetab::PaletteRead read = facetab::palette_from_pcx(file);
        if (read.ok !=
            (file.size() >= facetab::pcx_header_size + facetab::pcx_palette_size &&
             read.reason.empty())) {
            fail("a palette was taken from too short a file, or without a reason",
                 file);
        }
        return 0;
    }
    if (reader == 2) {
        // A small file may declare a large image, which stb_image decodes
        // whole (a TGA cut short too): the time goes in the declared size.
        // Past the limits it must be refused from its header; within them,
        // only images of up to 2^18 pixels are decoded here, so that the
        // fuzzer keeps its pace.
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::string reason;
        if (facetab::image_size(file, width, height, reason)) {
            const bool allowed = width <= facetab::picture_side_limit &&
                                 height <= facetab::picture_side_limit &&
                                 std::uint64_t{width} * height * 4 <=
                                     facetab::picture_byte_limit;
            if (!allowed) {
                const facetab::Picture picture = facetab::picture_from_image(file);
                if (picture.ok || picture.width != width || picture.height != height) {
                    fail("an image past the limits was not refused from its header",
                         file);
                }
                return 0;
            }
            if (std::uint64_t{width} * height > (std::uint64_t{1} << 18)) {
                return 0;
            }
        }
    }
    const auto make = [&] {
        return reader == 2
                   ? facetab::picture_from_image(file)
                   : facetab::picture_from_wal(file, reader == 1 ? &palette : nullptr);
    };
    const facetab::Picture picture = make();
    check_picture(picture, file);
    if (reader != 2 && picture.ok) {
        facetab::WalMip mip;
        std::string reason;
        if (!facetab::read_wal_mip(file, mip, reason) || mip.end() > file.size() ||
            mip.width != picture.width || mip.height != picture.height) {
            fail("a .wal's preview does not match its header", file);
        }
    }
    const facetab::Picture again = make();
    if (again.ok != picture.ok || again.data_uri != picture.data_uri ||
        again.reason != picture.reason) {
        fail("the same file gave two different pictures", file);
    }
    return 0;
}
