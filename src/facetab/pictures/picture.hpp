// A texture's preview: its picture decoded (a .wal through the game's
// palette; a PNG, TGA or JPEG through stb_image), reduced to at most 128
// pixels on its longer side and written as a PNG in a data: URI, for a
// page to embed. The same bytes give the same URI on every platform.
//
// Nothing here is decoded without its size being checked first: a picture
// of more than 16384 pixels on a side, or whose RGBA pixels would take
// more than 256 MB, is refused from its header alone, with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "facetab/pictures/palette.hpp"
#include "facetab/pictures/rgba_image.hpp"

namespace facetab {

// The largest side a picture may have.
constexpr std::uint32_t picture_side_limit = 16384;
// The most bytes a picture's RGBA pixels may take, and an image file.
constexpr std::uint64_t picture_byte_limit = std::uint64_t{256} << 20;
// The longer side of a preview.
constexpr std::uint32_t preview_side = 128;

// A preview, or why there is none.
struct Picture {
    bool ok = false;
    std::string data_uri;  // "data:image/png;base64,...", when ok
    // The source picture's size, as its header gives it: also when it is
    // refused for that size; 0 when the header does not tell.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string reason;  // why there is no preview, when not ok
};

// The first mip of a .wal: `width` x `height` palette indices at `offset`.
// The 100-byte header holds the name (32 bytes), then the width, the
// height and the four mips' offsets, little-endian 32-bit words.
constexpr std::size_t wal_picture_header_size = 100;
constexpr std::size_t wal_first_mip_at = 40;  // the first mip's offset
struct WalMip {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t offset = 0;
    // Where the mip ends in the file: the bytes a picture needs.
    std::uint64_t end() const noexcept
    {
        return std::uint64_t{offset} + std::uint64_t{width} * height;
    }
};

// The first mip that the .wal header `header` (a file's first bytes, at
// least the 100 of the header) describes. False, with the reason in
// `reason`, when the header is short or the size is 0 or over the
// limits; `mip` holds what was read all the same.
bool read_wal_mip(std::string_view header, WalMip& mip, std::string& reason);

// The preview of the .wal file `bytes` (the file from its start, at least
// to the end of its first mip): its indices in `palette`'s colours, index
// 255 transparent as the game draws it; without a palette, grey levels
// (grey = index), opaque. No preview when the header is refused
// (read_wal_mip) or the mip reaches past the bytes.
Picture picture_from_wal(std::string_view bytes, const Palette* palette);

// The preview of the PNG, TGA or JPEG file `bytes`, which stb_image reads
// only after its header's size has passed the limits. No preview for a
// file over 256 MB, one that is no such image, or one that fails to
// decode.
Picture picture_from_image(std::string_view bytes);

// The preview of a decoded picture: reduced to preview_side (scale_to_fit),
// written as PNG, put in a data: URI. Its size is the image's.
Picture picture_from_rgba(const RgbaImage& image);

// `bytes` in base64 (RFC 4648: A-Z a-z 0-9 + /, padded with =).
std::string base64(std::string_view bytes);

}  // namespace facetab
