/*
 * Finds the files of a game directory by name, in its paks or loose on disk, and reads them whole
 * or piece by piece. The GameFiles constructor opens the paks and indexes their entries under
 * lower-case names; find then looks a name up and gives a GameFile, which open turns into a
 * GameFileReader and read drains into a string. A GameFile from a pak points at the handle held in
 * paks_, so it and its reader must not outlive the GameFiles. The last functions work out from a
 * map's real path which directories to open this way.
 */
#include "facetab/textures/game_files.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "facetab/textures/little_endian.hpp"
#include "platform/ascii_case.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/real_path.hpp"

namespace facetab {

namespace {

// The header is the 4-byte magic and two 32-bit numbers. An entry is a 56-byte name field followed
// by its offset and length, 4 bytes each, which makes 64.
constexpr std::size_t header_size = 12;
constexpr std::size_t entry_size = 64;
constexpr std::size_t entry_name_size = 56;

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

// `start` and `length` lie inside a file of `size` bytes.
bool inside(std::int32_t start, std::int32_t length, std::uintmax_t size) noexcept
{
    // The signs are tested before the casts: -1 made unsigned, plus a length of 1, would wrap to 0
    // and pass. Adding in the wide type keeps two large 32-bit values from overflowing. A range
    // that ends exactly at `size` is inside.
    return start >= 0 && length >= 0 &&
           static_cast<std::uintmax_t>(start) + static_cast<std::uintmax_t>(length) <=
               size;
}

std::string cannot_read(const std::error_code& error)
{
    return "cannot be read: " + error.message();
}

// `length` bytes from `offset`, all of them or false with the reason.
bool read_exactly(const ReadableFile& file, std::uint64_t offset, void* into,
                  std::size_t length, std::string& reason)
{
    std::size_t got = 0;
    std::error_code error;
    if (!file.read_at(offset, into, length, got, error)) {
        reason = cannot_read(error);
        return false;
    }
    // A read that ends early is no error to read_at, so the count is checked here. With offset
    // 100, length 64 and 20 bytes got, the reason names byte 120 as the end and 164 as the byte
    // needed.
    if (got < length) {
        reason = "cannot be read: it ends at byte " + std::to_string(offset + got) +
                 ", before byte " + std::to_string(offset + length);
        return false;
    }
    return true;
}

bool is_drive(std::string_view name) noexcept
{
    // Tested on every system, so "c:x" is refused on Linux too. The letters are compared as
    // ranges, which leaves the locale out of it.
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

}  // namespace

std::string texture_file_stem(std::string_view texture)
{
    std::string stem = "textures/";
    stem += texture;
    std::replace(stem.begin(), stem.end(), '\\', '/');
    return stem;
}

bool name_stays_inside(std::string_view name) noexcept
{
    if (name.empty()) {
        return true;
    }
    if (is_separator(name.front()) || is_drive(name) ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    // Compares each whole piece between separators, so "a/../b" fails at its second piece while
    // "a..b" passes. After a separator at the end, `start` equals the size, where substr still
    // gives an empty piece, and the loop ends.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < name.size() && !is_separator(name[end])) {
            ++end;
        }
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        if (end == name.size()) {
            return true;
        }
        start = end + 1;
    }
}

bool read_pak_directory(const std::string& path, std::vector<PakEntry>& entries,
                        std::string& reason)
{
    // Cleared here as well as in the overload below, since a failed open returns before that one
    // runs and would leave the caller's old entries.
    entries.clear();
    ReadableFile file;
    std::error_code error;
    if (!file.open(path, error)) {
        reason = cannot_read(error);
        return false;
    }
    return read_pak_directory(file, entries, reason);
}

bool read_pak_directory(const ReadableFile& file, std::vector<PakEntry>& entries,
                        std::string& reason)
{
    entries.clear();
    std::uint64_t size = 0;
    std::error_code error;
    if (!file.size(size, error)) {
        reason = cannot_read(error);
        return false;
    }
    unsigned char header[header_size];
    std::size_t got = 0;
    if (!file.read_at(0, header, header_size, got, error)) {
        reason = cannot_read(error);
        return false;
    }
    // Both counts are tested because the file may shrink between the size call and the read. They
    // come before memcmp, which would otherwise compare header bytes that were never filled in.
    if (size < header_size || got < header_size ||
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
    if (static_cast<std::uint32_t>(directory_length) % entry_size != 0) {
        reason = "its directory length, " + std::to_string(directory_length) +
                 ", is not a multiple of 64";
        return false;
    }
    // The length is already known to fit inside the file, so a damaged header cannot ask for more
    // memory than the file's own size. A length of 0 is a valid pak without entries, and nothing
    // is read for it.
    std::vector<unsigned char> directory(static_cast<std::size_t>(directory_length));
    if (!directory.empty() &&
        !read_exactly(file, static_cast<std::uint32_t>(directory_offset),
                      directory.data(), directory.size(), reason)) {
        return false;
    }
    entries.reserve(directory.size() / entry_size);
    for (std::size_t at = 0; at < directory.size(); at += entry_size) {
        const unsigned char* entry = directory.data() + at;
        const char* name = reinterpret_cast<const char*>(entry);
        const std::int32_t offset = little_int32(entry + entry_name_size);
        const std::int32_t length = little_int32(entry + entry_name_size + 4);
        PakEntry read;
        // A name that fills all 56 bytes has no NUL; find then returns the field's end and the
        // whole field is taken.
        read.name.assign(name, std::find(name, name + entry_name_size, '\0'));
        if (!inside(offset, length, size)) {
            reason = "its entry " + read.name + " reaches outside the file";
            // One bad entry rejects the whole pak, and the entries gathered before it are dropped
            // so that the caller never sees half a directory.
            entries.clear();
            return false;
        }
        read.offset = static_cast<std::uint32_t>(offset);
        read.length = static_cast<std::uint32_t>(length);
        entries.push_back(std::move(read));
    }
    return true;
}

// prefix_ is built from dir_, so dir_ must stay declared before it in the class. An empty `dir`
// gives an empty prefix, which makes names relative to the current directory.
GameFiles::GameFiles(std::string dir, std::vector<GameFileProblem>& problems)
    : dir_(std::move(dir)),
      prefix_(dir_.empty() || is_separator(dir_.back()) ? dir_ : dir_ + path_separator)
{
    std::vector<PakEntry> entries;
    for (int number = 9; number >= 0; --number) {
        std::string path = prefix_ + "pak" + std::to_string(number) + ".pak";
        // A number without a regular file is skipped without a problem being noted: gaps in the
        // numbering are normal.
        if (file_type(path) != FileType::regular) {
            continue;
        }
        Pak pak;
        std::error_code error;
        std::string reason;
        if (!pak.file.open(path, error)) {
            problems.push_back({path, {}, cannot_read(error)});
            continue;
        }
        if (!read_pak_directory(pak.file, entries, reason)) {
            problems.push_back({path, {}, std::move(reason)});
            continue;
        }
        pak.path = std::move(path);
        pak.entries.reserve(entries.size());
        for (PakEntry& entry : entries) {
            // Copied before entry.name is moved into the map's value. Names that differ only in
            // case, such as "A.wal" and "a.wal", get the same key here, so they count as equal
            // below.
            std::string key = entry.name;
            ascii::lower_in_place(key);
            // The game's own search takes the first of two equal names.
            pak.entries.try_emplace(std::move(key),
                                    Pak::Entry{entry.offset, entry.length,
                                               std::move(entry.name)});
        }
        paks_.push_back(std::move(pak));
    }
}

std::vector<std::string> GameFiles::pak_paths() const
{
    std::vector<std::string> paths;
    for (const Pak& pak : paks_) {
        paths.push_back(pak.path);
    }
    return paths;
}

std::optional<GameFile> GameFiles::find(std::string_view name) const
{
    // Must come before both searches: find_loose joins the name to prefix_ without checking it
    // again.
    if (!name_stays_inside(name)) {
        return std::nullopt;
    }
    std::string key(name);
    if (!paks_.empty()) {
        std::string lower = key;
        ascii::lower_in_place(lower);
        for (const Pak& pak : paks_) {
            const auto found = pak.entries.find(lower);
            if (found != pak.entries.end()) {
                // The address stays good because paks_ does not change after the constructor. The
                // entry's name is given as the pak spells it, not as it was asked for.
                return GameFile{pak.path, found->second.name, found->second.offset,
                                found->second.length, &pak.file};
            }
        }
    }
    return find_loose(key);
}

std::optional<GameFile> GameFiles::find_loose(const std::string& name) const
{
    std::string path = prefix_;
    // Only what follows `start` is rewritten below; the directory keeps the separators and case it
    // was given with.
    const std::size_t start = path.size();
    path += name;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (is_separator(path[i])) {
            path[i] = path_separator;
        }
    }
    if (file_type(path) == FileType::regular) {
        return GameFile{std::move(path), {}, 0, 0, nullptr};
    }
    std::string lower = path.substr(start);
    ascii::lower_in_place(lower);
    // A second lookup is made only if lowering changed something. On a case-sensitive file system
    // "Clip.wal" is thus tried as "Clip.wal" and "clip.wal", but a file named "CLIP.wal" is not
    // found.
    if (lower != std::string_view(path).substr(start)) {
        path.replace(start, std::string::npos, lower);
        if (file_type(path) == FileType::regular) {
            return GameFile{std::move(path), {}, 0, 0, nullptr};
        }
    }
    return std::nullopt;
}

bool GameFiles::open(const GameFile& file, GameFileReader& reader,
                     GameFileProblem& problem) const
{
    reader.file_ = file;
    // Drops the loose file of an earlier use, so one reader can be opened again for another file.
    reader.loose_ = ReadableFile();
    reader.at_ = file.pak != nullptr ? file.offset : 0;
    reader.end_ = std::uint64_t{file.offset} + file.length;
    std::error_code error;
    if (file.pak == nullptr && !reader.loose_.open(file.path, error)) {
        problem = {file.path, file.entry, cannot_read(error)};
        return false;
    }
    return true;
}

bool GameFileReader::read(char* into, std::size_t size, std::size_t& got,
                          GameFileProblem& problem)
{
    got = 0;
    const ReadableFile* const pak = file_.pak;
    if (pak != nullptr) {
        // Keeps a read from running into the pak's next entry. An entry of 300 bytes read 256 at a
        // time gives 256, then 44, then 0. The minimum is taken in 64 bits so that a narrower
        // size_t cannot cut off the remainder.
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_));
    }
    if (size == 0) {
        return true;
    }
    std::error_code error;
    if (!(pak != nullptr ? *pak : loose_).read_at(at_, into, size, got, error)) {
        problem = {file_.path, file_.entry, cannot_read(error)};
        got = 0;
        return false;
    }
    // Advanced before the check for a short read, because the message below gives at_ as the byte
    // where the pak now ends.
    at_ += got;
    if (pak != nullptr && got < size) {
        // The directory was checked against the pak's size as it was
        // read: the pak was cut short since.
        problem = {file_.path, file_.entry,
                   "cannot be read: the pak now ends at byte " + std::to_string(at_) +
                       ", before the end of this entry at byte " +
                       std::to_string(end_)};
        got = 0;
        return false;
    }
    return true;
}

bool GameFiles::read(const GameFile& file, std::size_t limit, std::string& bytes,
                     GameFileProblem& problem) const
{
    bytes.clear();
    // Filled in before anything can fail, so after success too `problem` names the file, with an
    // empty reason.
    problem = {file.path, file.entry, {}};
    GameFileReader reader;
    if (!open(file, reader, problem)) {
        return false;
    }
    if (file.pak != nullptr) {
        // An entry's length is known, so its buffer is sized once, up to the limit. The loop may
        // still grow it for one last read, which gets 0 bytes and ends the loop.
        bytes.resize(std::min<std::size_t>(limit, file.length));
    }
    std::size_t size = 0;
    for (;;) {
        // A loose file grows its buffer as it is read: it may be of any size.
        if (size == bytes.size()) {
            if (size == limit) {
                break;
            }
            // Doubles from 4096 and stops at the limit: with a limit of 10000 the sizes are 4096,
            // 8192 and 10000.
            bytes.resize(std::min(limit, std::max<std::size_t>(4096, 2 * size)));
        }
        std::size_t got = 0;
        if (!reader.read(bytes.data() + size, bytes.size() - size, got, problem)) {
            bytes.clear();
            return false;
        }
        size += got;
        if (got == 0) {
            break;
        }
    }
    // Cuts off the part of the buffer that was grown but not filled.
    bytes.resize(size);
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
    // A separator at 0 means the map lies in the root itself, with no named folder around it.
    // Returning here also keeps `folder_end - 1` below from wrapping.
    if (folder_end == std::string::npos || folder_end == 0) {
        return std::nullopt;
    }
    const std::size_t name_start = real->find_last_of(path_separators, folder_end - 1);
    if (name_start == std::string::npos) {
        return std::nullopt;
    }
    std::string folder = real->substr(name_start + 1, folder_end - name_start - 1);
    ascii::lower_in_place(folder);
    if (folder != "maps") {
        return std::nullopt;
    }
    // A root keeps its separator: / and C:\ are folders, "" and C: are not.
    const bool root = name_start == 0 ||
                      (paths_have_drive_letters && (*real)[name_start - 1] == ':');
    // "/q2/maps/a.bsp" gives "/q2", while "/maps/a.bsp" gives "/".
    return real->substr(0, root ? name_start + 1 : name_start);
}

bool is_base_game_name(std::string_view name) noexcept
{
    return ascii::equal_ignoring_case(name, "baseq2") ||
           ascii::equal_ignoring_case(name, "main");
}

std::optional<std::string> base_game_directory(const std::string& game_dir)
{
    // The game directory's own name, after any separator that ends it.
    std::size_t end = game_dir.size();
    // For "/games/mod/" this leaves `end` just after "mod"; the search below then finds the
    // separator before it, and the parent becomes "/games/".
    while (end > 0 && std::string_view(path_separators).find(game_dir[end - 1]) !=
                          std::string_view::npos) {
        --end;
    }
    if (end == 0) {
        return std::nullopt;  // a root
    }
    const std::size_t slash = game_dir.find_last_of(path_separators, end - 1);
    if (slash == std::string::npos ||
        is_base_game_name(
            std::string_view(game_dir).substr(slash + 1, end - slash - 1))) {
        return std::nullopt;  // a root (C:), or the base game itself
    }
    // The parent keeps its separator: every name is joined to it as it is.
    const std::string parent = game_dir.substr(0, slash + 1);
    std::vector<std::string> names = directory_names(parent);
    // Makes the choice the same whatever order the system lists the names in.
    std::sort(names.begin(), names.end());
    for (const std::string_view base : {"baseq2", "main"}) {
        std::optional<std::string> found;
        for (const std::string& entry : names) {
            if (!ascii::equal_ignoring_case(entry, base) ||
                file_type(parent + entry) != FileType::directory) {
                continue;
            }
            // The first match in sorted order stands unless the exact lower-case name turns up: of
            // "BASEQ2", "BaseQ2" and "baseq2", the last wins. Without it, "BASEQ2" would be kept.
            if (!found || entry == base) {
                found = parent + entry;
            }
        }
        if (found) {
            return found;
        }
    }
    return std::nullopt;
}

std::vector<std::string> map_texture_directories(const std::string& map)
{
    std::vector<std::string> dirs;
    std::optional<std::string> own = map_game_directory(map);
    if (!own) {
        return dirs;
    }
    // Worked out before `own` is moved from. The order of the result matters: the map's own
    // directory comes ahead of the base game's.
    std::optional<std::string> base = base_game_directory(*own);
    dirs.push_back(std::move(*own));
    if (base) {
        dirs.push_back(std::move(*base));
    }
    return dirs;
}

}  // namespace facetab
