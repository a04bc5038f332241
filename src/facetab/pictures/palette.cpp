/*
 * Takes the last 768 bytes of a PCX file as a palette, once the file's length and then three of
 * its header bytes have passed. The length has to be tested first, because the header bytes are
 * indexed without a bounds check. A refusal leaves ok false with a reason, while a missing marker
 * only sets unmarked and the palette is still returned.
 */
#include "facetab/pictures/palette.hpp"

#include <algorithm>

namespace facetab {

namespace {

// The PCX header's bytes this reads.
constexpr std::size_t manufacturer_at = 0;
constexpr std::size_t bits_per_pixel_at = 3;
constexpr std::size_t planes_at = 65;
constexpr unsigned char pcx_manufacturer = 0x0A;
constexpr unsigned char palette_marker = 0x0C;

unsigned char byte_at(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

PaletteRead palette_from_pcx(std::string_view bytes)
{
    PaletteRead read;
    if (bytes.size() < pcx_header_size + pcx_palette_size) {
        read.reason = "too short to hold a PCX header and a palette (" +
                      std::to_string(bytes.size()) + " bytes)";
        return read;
    }
    if (byte_at(bytes, manufacturer_at) != pcx_manufacturer) {
        read.reason = "not a PCX file";
        return read;
    }
    if (byte_at(bytes, bits_per_pixel_at) != 8 || byte_at(bytes, planes_at) != 1) {
        read.reason = "not a 256-colour PCX (" +
                      std::to_string(byte_at(bytes, bits_per_pixel_at)) +
                      " bits per pixel, " + std::to_string(byte_at(bytes, planes_at)) +
                      " planes): it holds no palette";
        return read;
    }
    // The length check puts start at 128 or more. A file of exactly 896 bytes gives 128, where the
    // byte before is still header, so it counts as unmarked.
    const std::size_t start = bytes.size() - pcx_palette_size;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
              read.palette.rgb.begin());
    // The marker byte lies before the palette, after the header.
    read.unmarked = start <= pcx_header_size ||
                    byte_at(bytes, start - 1) != palette_marker;
    read.ok = true;
    return read;
}

}  // namespace facetab
