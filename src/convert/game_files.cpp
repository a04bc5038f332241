/*
 * Finds a game directory's files and reads their bytes. The constructor loads the directories of
 * the paks into lower-case lookup tables, highest pak number first, and find() asks these in turn
 * before it tries the disk. The GameFile it returns carries all that read() needs, and an empty
 * entry name tells read() to take the loose file from its start. Failures come back as a reason in
 * words next to a false result. map_game_directory stands apart and works out from a map's path
 * which directory to open.
 */
#include "game_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "file_access.hpp"
#include "real_path.hpp"

namespace facetab {

namespace {

// Four bytes of magic, then the directory's offset and its length, four bytes each.
constexpr std::size_t header_size = 12;
// The name's 56 bytes, then offset and length, four bytes each.
constexpr std::size_t entry_size = 64;
constexpr std::size_t entry_name_size = 56;

struct FileCloser {
    // unique_ptr calls this only for a non-null pointer, so a failed open never reaches fclose.
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::int32_t little_int32(const unsigned char* bytes) noexcept
{
    // Built byte by byte, so neither the host's byte order nor alignment matters. A set top bit
    // gives a negative number, which inside() refuses.
    const std::uint32_t word =
        std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
        (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(word);
}

void lower_ascii(std::string& text) noexcept
{
    for (char& c : text) {
        // Only A to Z change, whatever the locale; the bytes of other UTF-8 characters stay as
        // they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

// `start` and `length` lie inside a file of `size` bytes.
bool inside(std::int32_t start, std::int32_t length, std::uintmax_t size) noexcept
{
    // The signs are checked before the casts, and the sum is taken in the wide type so that two
    // large values cannot wrap. Start 12 with length 64 needs a file of at least 76 bytes.
    return start >= 0 && length >= 0 &&
           static_cast<std::uintmax_t>(start) + static_cast<std::uintmax_t>(length) <=
               size;
}

bool read_at(std::FILE* file, std::uint32_t offset, void* into, std::size_t length)
{
    // Offsets of a pak fit a long on every system: they are below 2^31.
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(into, 1, length, file) == length;
}

std::string cannot_read(int error)
{
    return std::string("cannot be read: ") + std::strerror(error);
}

}  // namespace

bool read_pak_directory(const std::string& path, std::vector<PakEntry>& entries,
                        std::string& reason)
{
    entries.clear();
    std::uintmax_t size = 0;
    // Cleared so that an error left over from an earlier call is not reported as this one's.
    errno = 0;
    File file(open_file(path, "rb"));
    if (!file || !file_size(path, size)) {
        reason = cannot_read(errno);
        return false;
    }
    unsigned char header[header_size];
    // The size is tested first, so `header` is read only from a file that can fill it.
    if (size < header_size || !read_at(file.get(), 0, header, header_size) ||
        std::memcmp(header, "PACK", 4) != 0) {
        reason = "not a pak file (no PACK at its start)";
        return false;
    }
    const std::int32_t directory_offset = little_int32(header + 4);
    const std::int32_t directory_length = little_int32(header + 8);
    if (!inside(directory_offset, directory_length, size)) {
        reason = "its directory reaches outside the file";
        return false;
    }
    // The cast is sound because inside() has already ruled out a negative length. A length of 130
    // leaves 2 and is refused.
    if (static_cast<std::uint32_t>(directory_length) % entry_size != 0) {
        reason = "its directory length, " + std::to_string(directory_length) +
                 ", is not a multiple of 64";
        return false;
    }
    std::vector<unsigned char> directory(static_cast<std::size_t>(directory_length));
    // A pak with an empty directory is valid: nothing is read and the result has no entries.
    if (!directory.empty() &&
        !read_at(file.get(), static_cast<std::uint32_t>(directory_offset),
                 directory.data(), directory.size())) {
        reason = cannot_read(errno);
        return false;
    }
    entries.reserve(directory.size() / entry_size);
    for (std::size_t at = 0; at < directory.size(); at += entry_size) {
        const unsigned char* entry = directory.data() + at;
        const char* name = reinterpret_cast<const char*>(entry);
        const std::int32_t offset = little_int32(entry + entry_name_size);
        const std::int32_t length = little_int32(entry + entry_name_size + 4);
        PakEntry read;
        // A name that fills all 56 bytes has no terminator, so the search stops at the field's
        // end.
        read.name.assign(name, std::find(name, name + entry_name_size, '\0'));
        if (!inside(offset, length, size)) {
            reason = "its entry " + read.name + " reaches outside the file";
            // Drops the entries already taken, so a failed call never leaves a partial list.
            entries.clear();
            return false;
        }
        read.offset = static_cast<std::uint32_t>(offset);
        read.length = static_cast<std::uint32_t>(length);
        entries.push_back(std::move(read));
    }
    return true;
}

// `prefix_` is built from `dir_`, which must therefore stay declared before it. An empty directory
// keeps an empty prefix, so names are then relative to the current directory.
GameFiles::GameFiles(std::string dir, std::vector<GameFileProblem>& problems)
    : dir_(std::move(dir)),
      prefix_(dir_.empty() || is_separator(dir_.back()) ? dir_ : dir_ + path_separator)
{
    std::vector<PakEntry> entries;
    // Counting down puts the paks in search order, since find() stops at the first hit.
    for (int number = 9; number >= 0; --number) {
        std::string path = prefix_ + "pak" + std::to_string(number) + ".pak";
        // A number with no pak is normal and is not reported as a problem.
        if (file_type(path) != FileType::regular) {
            continue;
        }
        std::string reason;
        if (!read_pak_directory(path, entries, reason)) {
            problems.push_back({path, {}, std::move(reason)});
            continue;
        }
        Pak pak;
        pak.path = std::move(path);
        pak.entries.reserve(entries.size());
        for (PakEntry& entry : entries) {
            // The key is a lower-cased copy; the entry keeps the pak's own spelling for reports.
            std::string key = entry.name;
            lower_ascii(key);
            // The game's own search takes the first of two equal names.
            pak.entries.try_emplace(std::move(key),
                                    Pak::Entry{entry.offset, entry.length,
                                               std::move(entry.name)});
        }
        paks_.push_back(std::move(pak));
    }
}

std::optional<GameFile> GameFiles::find(std::string_view name) const
{
    std::string key(name);
    if (!paks_.empty()) {
        std::string lower = key;
        lower_ascii(lower);
        // Paks are searched with the separators as given; only find_loose converts them.
        for (const Pak& pak : paks_) {
            const auto found = pak.entries.find(lower);
            if (found != pak.entries.end()) {
                return GameFile{pak.path, found->second.name, found->second.offset,
                                found->second.length};
            }
        }
    }
    return find_loose(key);
}

std::optional<GameFile> GameFiles::find_loose(const std::string& name) const
{
    std::string path = prefix_;
    // Changes apply from here on, so the game directory keeps its own spelling and case.
    const std::size_t start = path.size();
    path += name;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (is_separator(path[i])) {
            path[i] = path_separator;
        }
    }
    if (file_type(path) == FileType::regular) {
        return GameFile{std::move(path), {}, 0, 0};
    }
    std::string lower = path.substr(start);
    lower_ascii(lower);
    // A name already in lower case is not looked up twice. Textures/Clip.wal is tried first, then
    // textures/clip.wal.
    if (lower != std::string_view(path).substr(start)) {
        path.replace(start, std::string::npos, lower);
        if (file_type(path) == FileType::regular) {
            return GameFile{std::move(path), {}, 0, 0};
        }
    }
    return std::nullopt;
}

// Opens the file anew on each call and keeps no handle or position in the object, which is what
// lets threads share it.
bool GameFiles::read(const GameFile& file, std::size_t limit, std::string& bytes,
                     GameFileProblem& problem) const
{
    bytes.clear();
    problem = {file.path, file.entry, {}};
    errno = 0;
    File opened(open_file(file.path, "rb"));
    if (!opened) {
        problem.reason = cannot_read(errno);
        return false;
    }
    if (!file.entry.empty()) {
        // The entry's length caps the read as well, so bytes of the next entry are never returned.
        bytes.resize(std::min<std::size_t>(limit, file.length));
        if (!bytes.empty() &&
            !read_at(opened.get(), file.offset, bytes.data(), bytes.size())) {
            problem.reason = cannot_read(errno);
            bytes.clear();
            return false;
        }
        return true;
    }
    char chunk[4096];
    // The loose file's size is not asked for; reading goes on until the limit or the end. With a
    // limit of 5000, the chunks are 4096 and 904 bytes. A short chunk means the end unless ferror
    // says otherwise.
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
        const std::size_t got = std::fread(chunk, 1, want, opened.get());
        bytes.append(chunk, got);
        if (got < want) {
            if (std::ferror(opened.get())) {
                problem.reason = cannot_read(errno);
                bytes.clear();
                return false;
            }
            break;
        }
    }
    return true;
}

std::optional<std::string> map_game_directory(const std::string& map)
{
    const std::optional<std::string> real = real_path(map);
    if (!real) {
        return std::nullopt;
    }
    // A real path is absolute, its root first: / on POSIX systems, C:\ or
    // \\server\share on Windows.
    const std::size_t folder_end = real->find_last_of(path_separators);
    // A map directly in the root has no folder name to test, and position 0 would make `folder_end
    // - 1` wrap below.
    if (folder_end == std::string::npos || folder_end == 0) {
        return std::nullopt;
    }
    const std::size_t name_start = real->find_last_of(path_separators, folder_end - 1);
    if (name_start == std::string::npos) {
        return std::nullopt;
    }
    // For /game/maps/a.bsp the separators are at 5 and 10, so the folder is maps and the result is
    // /game.
    std::string folder = real->substr(name_start + 1, folder_end - name_start - 1);
    lower_ascii(folder);
    if (folder != "maps") {
        return std::nullopt;
    }
    // A root keeps its separator: / and C:\ are folders, "" and C: are not.
    const bool root = name_start == 0 ||
                      (paths_have_drive_letters && (*real)[name_start - 1] == ':');
    // /maps/a.bsp gives / and C:\maps\a.bsp gives C:\, each with its separator.
    return real->substr(0, root ? name_start + 1 : name_start);
}

}  // namespace facetab
