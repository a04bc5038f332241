/*
 * Finds a texture's picture or the palette in the game directories and reads the parts of the file
 * that are needed. texture_picture passes the PictureFile from find_picture_file to read_picture,
 * which opens it as a FoundFile and hands it to read_wal or read_image. Those fetch the bytes and
 * leave the decoding to picture_from_wal and picture_from_image. find_palette searches and reads
 * in the same way, ending in palette_from_pcx. FoundFile hides whether the bytes lie in a pak or
 * in a loose file.
 */
#include "facetab/pictures/picture_sources.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/files/file_access.hpp"

namespace facetab {

namespace {

// A .pcx is in the list so that a texture with that file alone counts as found, although
// read_picture gives no preview for it.
constexpr std::array<PictureFormat, 5> picture_order = {
    PictureFormat::wal, PictureFormat::png, PictureFormat::tga, PictureFormat::jpg,
    PictureFormat::pcx};

std::string cannot_read(const std::error_code& error)
{
    return "cannot be read: " + error.message();
}

// A found file read at offsets of its own: a pak entry through its pak's
// handle, within the entry; a loose file opened here.
class FoundFile {
public:
    // Has to succeed before size or read is used. Only the address of `file` is kept, so the
    // GameFile must outlive this object. For a pak entry nothing is opened: its size is the
    // entry's length.
    bool open(const GameFile& file, std::string& reason)
    {
        file_ = &file;
        if (file.pak != nullptr) {
            size_ = file.length;
            return true;
        }
        std::error_code error;
        if (!loose_.open(file.path, error) || !loose_.size(size_, error)) {
            reason = cannot_read(error);
            return false;
        }
        return true;
    }

    std::uint64_t size() const noexcept { return size_; }

    // The bytes [from, from + length) of the file, fewer where it ends.
    bool read(std::uint64_t from, std::size_t length, std::string& bytes,
              std::string& reason) const
    {
        bytes.clear();
        // Starting at or past the end is a success with no bytes, so a short result has to be
        // caught by the length checks of whoever decodes it.
        if (from >= size_) {
            return true;
        }
        // Cutting the length to what is left keeps a read of a pak entry from running into the
        // data after it. The subtraction cannot wrap, as from is below size_ here.
        bytes.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - from)));
        const bool in_pak = file_->pak != nullptr;
        const ReadableFile& source = in_pak ? *file_->pak : loose_;
        // Offsets count from the start of the entry: byte 40 of an entry at 1000 is byte 1040 of
        // the pak.
        const std::uint64_t base = in_pak ? file_->offset : 0;
        std::size_t size = 0;
        // A read may deliver less than was asked for, so each round goes on where the last one
        // stopped.
        while (size < bytes.size()) {
            std::size_t got = 0;
            std::error_code error;
            if (!source.read_at(base + from + size, bytes.data() + size,
                                bytes.size() - size, got, error)) {
                bytes.clear();
                reason = cannot_read(error);
                return false;
            }
            if (got == 0) {
                break;  // the file is shorter now than it was
            }
            size += got;
        }
        // Drops the part that was never filled, so that its zero bytes are not taken for file
        // content.
        bytes.resize(size);
        return true;
    }

private:
    const GameFile* file_ = nullptr;
    ReadableFile loose_;
    std::uint64_t size_ = 0;
};

Picture unread(std::string reason)
{
    Picture picture;
    picture.reason = std::move(reason);
    return picture;
}

Picture read_wal(const FoundFile& found, const Palette* palette)
{
    std::string bytes;
    std::string reason;
    if (!found.read(0, wal_picture_header_size, bytes, reason)) {
        return unread(std::move(reason));
    }
    WalMip mip;
    if (!read_wal_mip(bytes, mip, reason)) {
        return picture_from_wal(bytes, palette);  // the header's own refusal
    }
    // Checked against the real file here, because the joined bytes built below have a different
    // length and offset, and a message made from them would not fit the file.
    if (mip.end() > found.size()) {
        Picture picture;
        picture.width = mip.width;
        picture.height = mip.height;
        picture.reason = "truncated: the first mip ends at byte " +
                         std::to_string(mip.end()) + ", the file at " +
                         std::to_string(found.size());
        return picture;
    }
    // The header and the first mip alone, whatever lies between them: the
    // mip is read at its offset and put after the header, whose offset is
    // made to say so.
    std::string indices;
    // read_wal_mip has capped the picture at 256 MB as RGBA, so there are at most 67108864 indices
    // and the cast loses nothing.
    if (!found.read(mip.offset,
                    static_cast<std::size_t>(std::uint64_t{mip.width} * mip.height),
                    indices, reason)) {
        return unread(std::move(reason));
    }
    // The number 100 as a little-endian word. A 64x64 mip stored at byte 5000 then has offset 100
    // and ends at 4196, exactly where the joined bytes end.
    const char header_end[4] = {static_cast<char>(wal_picture_header_size), 0, 0, 0};
    bytes.replace(wal_first_mip_at, 4, header_end, 4);
    // If the file shrank after its size was taken, fewer indices arrive and picture_from_wal
    // refuses the result as truncated.
    bytes += indices;
    return picture_from_wal(bytes, palette);
}

Picture read_image(const FoundFile& found)
{
    // Tested before the read, which makes room for the whole file at once. The same test in
    // picture_from_image comes when the bytes are already in memory.
    if (found.size() > picture_byte_limit) {
        return unread("too large: " + std::to_string(found.size()) +
                      " bytes, more than " +
                      std::to_string(picture_byte_limit >> 20) + " MB");
    }
    std::string bytes;
    std::string reason;
    if (!found.read(0, static_cast<std::size_t>(found.size()), bytes, reason)) {
        return unread(std::move(reason));
    }
    return picture_from_image(bytes);
}

}  // namespace

std::string_view picture_extension(PictureFormat format) noexcept
{
    switch (format) {
    case PictureFormat::wal:
        return ".wal";
    case PictureFormat::png:
        return ".png";
    case PictureFormat::tga:
        return ".tga";
    case PictureFormat::jpg:
        return ".jpg";
    case PictureFormat::pcx:
        return ".pcx";
    }
    // Reached only by a value outside the enum. As the switch has no default, a compiler can warn
    // when a new format is not handled.
    return {};
}

std::optional<PictureFile> find_picture_file(std::string_view texture,
                                             const std::vector<GameFiles>& dirs)
{
    std::string base = texture_file_stem(texture);
    // No file outside a directory's textures folder is a texture's.
    if (texture.empty() || !name_stays_inside(texture) || !name_stays_inside(base)) {
        return std::nullopt;
    }
    const std::size_t stem = base.size();
    // Directories are the outer loop, so a .pcx in the first one wins over a .wal in the second.
    for (const GameFiles& files : dirs) {
        for (const PictureFormat format : picture_order) {
            // Cuts off the extension of the previous try, so that ".png" replaces ".wal" instead
            // of following it.
            base.resize(stem);
            base += picture_extension(format);
            if (std::optional<GameFile> file = files.find(base)) {
                return PictureFile{files.directory(), std::move(*file), format};
            }
        }
    }
    return std::nullopt;
}

Picture read_picture(const PictureFile& file, const Palette* palette)
{
    // Refused before the file is opened, so a .pcx that cannot be read gets this reason too.
    if (file.format == PictureFormat::pcx) {
        return unread("no preview for .pcx textures");
    }
    FoundFile found;
    std::string reason;
    if (!found.open(file.file, reason)) {
        return unread(std::move(reason));
    }
    // read_image is not told the format: the bytes alone decide how a .png, .tga or .jpg is
    // decoded.
    return file.format == PictureFormat::wal ? read_wal(found, palette)
                                             : read_image(found);
}

TexturePicture texture_picture(std::string_view texture,
                               const std::vector<GameFiles>& dirs,
                               const Palette* palette)
{
    TexturePicture result;
    std::optional<PictureFile> file = find_picture_file(texture, dirs);
    if (!file) {
        result.picture = unread("no picture file found");
        return result;
    }
    result.found = true;
    // From here on the file is used through result.source, since `file` has been moved from.
    result.source = std::move(*file);
    result.picture = read_picture(result.source, palette);
    return result;
}

GamePalette find_palette(const std::vector<GameFiles>& dirs)
{
    GamePalette result;
    for (const GameFiles& files : dirs) {
        std::optional<GameFile> file = files.find(palette_file_name);
        if (!file) {
            continue;
        }
        // Set before the file is opened, so that a palette which is found but cannot be read still
        // tells where it lies.
        result.found = true;
        result.directory = files.directory();
        result.source = std::move(*file);
        FoundFile found;
        std::string reason;
        if (!found.open(result.source, reason)) {
            result.read.reason = std::move(reason);
            return result;
        }
        // The header, and the palette with the marker byte before it: the
        // two joined end as the file does. A file no longer than both is
        // read whole.
        constexpr std::uint64_t tail_size = pcx_palette_size + 1;
        std::string bytes;
        std::string tail;
        // Up to 128 + 769 = 897 bytes, one read takes the whole file. A file of 10000 bytes gives
        // bytes 0 to 127 and 9231 to 9999, again 897 when joined, so palette_from_pcx finds the
        // marker at 128 and the palette from 129.
        const bool read =
            found.size() <= pcx_header_size + tail_size
                ? found.read(0, static_cast<std::size_t>(found.size()), bytes, reason)
                : found.read(0, pcx_header_size, bytes, reason) &&
                      found.read(found.size() - tail_size, tail_size, tail, reason);
        if (!read) {
            result.read.reason = std::move(reason);
            return result;
        }
        bytes += tail;
        result.read = palette_from_pcx(bytes);
        return result;
    }
    result.read.reason = "no " + std::string(palette_file_name) + " found";
    return result;
}

}  // namespace facetab
