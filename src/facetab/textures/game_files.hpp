// A game directory's files as the game's own file system finds them: the
// pak files pak9.pak down to pak0.pak, the higher number first, then the
// loose files in the directory itself. Pak entries are matched without
// regard to case; a loose file is tried as named, then in lower case.
//
// Each pak is opened once, when the game directory is opened: its
// directory is read then, and every entry after it through the same handle,
// so the entries are read from the very file whose directory was read,
// whatever is renamed over its name meanwhile. After that the object is
// only read from, with positional reads, so any number of threads may
// share it. Every file is reached by its UTF-8 name through file_access.
//
// A name that could lead outside the game directory is never found: one
// with a ".." folder, or an absolute one (see name_stays_inside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/file_access.hpp"

namespace facetab {

// Whether the relative name `name` ('/' or '\\' between folders) stays
// inside the folder it is taken in, on every system: false when a folder
// of it is "..", between separators or at either end, when it starts with
// a separator or a drive ("C:"), and when it holds a NUL, which the
// system's calls would take as its end.
bool name_stays_inside(std::string_view name) noexcept;

// The name of a texture's files in a game directory, without their
// extension: textures/ and the texture as the map writes it, '/' between
// its folders ("e1u1\\clip" gives "textures/e1u1/clip").
std::string texture_file_stem(std::string_view texture);

// A pak that does not read as one, or a file that cannot be read: `file`
// is the pak or loose file, `entry` the name inside the pak (empty for a
// loose file), `reason` what is wrong with it.
struct GameFileProblem {
    std::string file;
    std::string entry;
    std::string reason;
};

// Where a file of the game directory was found.
struct GameFile {
    std::string path;          // the pak, or the loose file
    std::string entry;         // the name inside the pak; empty for a loose file
    std::uint32_t offset = 0;  // in the pak
    std::uint32_t length = 0;  // in the pak
    const ReadableFile* pak = nullptr;  // the pak's own handle; null for a loose file
};

// A found file read from its start, a piece at a time: an entry through its
// pak's handle, a loose file opened for the reader.
class GameFileReader {
public:
    // Up to `size` bytes, those after the ones read before: fewer only at
    // the file's end, 0 there. False, with the reason in `problem`, when
    // it cannot be read, among them an entry that its pak no longer holds
    // whole.
    bool read(char* into, std::size_t size, std::size_t& got,
              GameFileProblem& problem);

private:
    friend class GameFiles;

    GameFile file_;
    ReadableFile loose_;     // a loose file; an entry is read through file_.pak
    std::uint64_t at_ = 0;   // the next byte to read, in the pak or loose file
    std::uint64_t end_ = 0;  // an entry's end in its pak
};

class GameFiles {
public:
    // Opens the game directory `dir` (as given, without a trailing
    // separator or with one) and reads its paks' directories. A pak that
    // does not read as one is added to `problems` and passed over.
    GameFiles(std::string dir, std::vector<GameFileProblem>& problems);

    const std::string& directory() const noexcept { return dir_; }

    // The paks read, in the order they are searched (pak9.pak first).
    std::vector<std::string> pak_paths() const;

    // The file `name`, '/' between folders, relative to the game directory
    // (such as "textures/e1u1/clip.wal"): the first pak that holds it,
    // else the loose file; nothing when neither does, or when the name
    // does not stay inside the directory (name_stays_inside).
    std::optional<GameFile> find(std::string_view name) const;

    // Up to `limit` bytes from the start of a found file. False, with the
    // reason in `problem`, when it cannot be read.
    bool read(const GameFile& file, std::size_t limit, std::string& bytes,
              GameFileProblem& problem) const;

    // A found file to read a piece at a time, as large as it is. False,
    // with the reason in `problem`, when a loose file cannot be opened.
    bool open(const GameFile& file, GameFileReader& reader,
              GameFileProblem& problem) const;

private:
    struct Pak {
        struct Entry {
            std::uint32_t offset;
            std::uint32_t length;
            std::string name;  // as the pak writes it
        };
        std::string path;
        ReadableFile file;  // open from the directory's reading to the end
        std::unordered_map<std::string, Entry> entries;  // by lower-case name
    };

    std::optional<GameFile> find_loose(const std::string& name) const;

    std::string dir_;
    std::string prefix_;     // dir_ ending with a separator, as files follow it
    std::vector<Pak> paks_;  // pak9.pak first
};

// One pak's directory, for a pak file `path`: its entries in the order the
// pak lists them. False, with the reason in `reason`, when the file does
// not read as a pak: no PACK magic, a directory or an entry that reaches
// outside the file, a directory length that is not a multiple of 64.
struct PakEntry {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
bool read_pak_directory(const std::string& path, std::vector<PakEntry>& entries,
                        std::string& reason);
// The same for a pak open as `file`.
bool read_pak_directory(const ReadableFile& file, std::vector<PakEntry>& entries,
                        std::string& reason);

// The game directory a map lies in: the parent of the folder that really
// holds the map (its real path: relative names, "." and "..", links
// followed), when that folder is named maps, in any case. Nothing when it
// is named otherwise or the map's real path cannot be told.
std::optional<std::string> map_game_directory(const std::string& map);

// Whether a game directory named `name` is a base game's own: baseq2
// (Quake II) or main (Kingpin), in any case.
bool is_base_game_name(std::string_view name) noexcept;

// The base game's directory beside the game directory `game_dir`, a real
// path (as map_game_directory gives it): the first of baseq2 and main
// that is a directory of its parent, its name compared without regard to
// case (the one spelled in lower case first where several are). Nothing
// when `game_dir` is itself a base game's, or is a root, or neither is
// there.
std::optional<std::string> base_game_directory(const std::string& game_dir);

// The game directories a map's textures are found in, as the game and
// its compilers find them: its own game directory (map_game_directory),
// then the base game's beside it (base_game_directory). None when no maps
// folder holds the map.
std::vector<std::string> map_texture_directories(const std::string& map);

}  // namespace facetab
