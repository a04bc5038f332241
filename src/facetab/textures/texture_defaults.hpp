// The defaults a texture gives a face that leaves out its content, surface
// and value: taken from the texture's metadata in the game directories a
// run names, the first directory that holds the texture winning. In one
// game directory the first of these decides:
//   1. NAME.wal_json, the metadata sidecar: its keys contents, flags and
//      value, each optional, over the values of NAME.wal when there is one
//      (0 without it), key by key;
//   2. NAME.wal, the texture header: surface flags, contents and value at
//      bytes 88, 92 and 96;
//   3. an image alone (NAME.png, .tga, .jpg or .pcx): found, defaults 0;
//   4. nothing: the texture is missing there.
// NAME is the texture as the map writes it, '/' or '\' between folders,
// under the directory's textures/ folder (see game_files.hpp). A name with
// a ".." folder, or an absolute one (a leading '/' or '\', a drive such as
// C:), is missing everywhere: no file outside textures/ is opened for it.
//
// A run makes one TextureSources and shares it among its threads: each
// distinct texture is looked up once, and each game directory is opened
// once, when it is made, however many names it is given by (one real path,
// one source): its paks are opened and their directories read then. Each
// thread puts a TextureLookup in front of it, which answers a texture it
// has seen without a lock. What is wrong with a pak or a sidecar is kept
// as warnings, once per file, for the command line to print; nothing here
// prints. A warning quotes at most 80 bytes of what a file holds.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "facetab/textures/game_files.hpp"

namespace facetab {

struct TextureDefaults {
    bool found = false;  // false: the texture is missing, the rest is 0
    std::int32_t contents = 0;
    std::int32_t surface = 0;
    std::int32_t value = 0;
    // The values were read from the texture's .wal header or its
    // .wal_json, not taken as 0 for an image alone (or for a .wal whose
    // header could not be read and no sidecar).
    bool stored = false;

    friend bool operator==(const TextureDefaults& a, const TextureDefaults& b) noexcept
    {
        return a.found == b.found && a.contents == b.contents &&
               a.surface == b.surface && a.value == b.value && a.stored == b.stored;
    }
    friend bool operator!=(const TextureDefaults& a, const TextureDefaults& b) noexcept
    {
        return !(a == b);
    }
};

// A file that was passed over. `file` is the pak or loose file, `entry`
// the name inside the pak (empty for a loose file), `reason` what is wrong.
struct TextureWarning {
    enum class Kind {
        pak,      // not read as a pak; none of its entries is used
        sidecar,  // a .wal_json not used: the .wal alone decides
        wal,      // a .wal whose header cannot be read: its values are 0
    };
    Kind kind = Kind::pak;
    std::string file;
    std::string entry;
    std::string reason;
};

// The surface flags, contents and value of a .wal header, written over
// `defaults`. False, leaving them as they are, when `header` is shorter
// than the 100 bytes that hold them.
bool read_wal_header(std::string_view header, TextureDefaults& defaults) noexcept;

// A .wal_json's text (comments allowed) applied over `defaults`: each of
// contents, flags and value that it holds replaces the value before it;
// other keys are ignored. contents and flags are an integer, a name, the
// decimal value of one bit as a string ("512"), or an array of these,
// OR'd together; value is an integer. False, with `defaults` as it was and
// the reason in `reason`, when the text does not parse, holds an unknown
// name or holds a value of the wrong type. The text may be of any size:
// its keys are checked as it is read, and no document is built. A reason
// quotes at most 80 bytes of the text (a name, a value, the token that
// does not parse), cut between two characters with "…" after it, and
// shows a control character as <U+001B>.
bool apply_sidecar(std::string_view text, TextureDefaults& defaults,
                   std::string& reason);

class TextureSources {
public:
    // The game directories, the first one winning; their paks are opened
    // and their directories read now. A directory whose real path is that
    // of one before it is left out. No directory at all gives sources that
    // find nothing.
    explicit TextureSources(const std::vector<std::string>& game_dirs);
    TextureSources(const TextureSources&) = delete;
    TextureSources& operator=(const TextureSources&) = delete;

    // No game directory: every texture is missing.
    bool empty() const noexcept { return dirs_.empty(); }

    // The game directories, in order, as opened.
    const std::vector<GameFiles>& directories() const noexcept { return dirs_; }

    // The defaults of the texture `name`, as the map writes it. Safe to
    // call from any number of threads; the first call for a name reads its
    // files, and every later one, from any thread, gives the same answer.
    TextureDefaults defaults(std::string_view name);

    // The warnings found since the last call, each file's once per run:
    // the bad paks first, as the directories were opened.
    std::vector<TextureWarning> take_warnings();

private:
    struct Entry {
        std::once_flag once;
        TextureDefaults defaults;
    };

    TextureDefaults look_up(const std::string& name);
    bool look_up_in(const GameFiles& files, const std::string& name,
                    TextureDefaults& defaults);
    void warn(TextureWarning::Kind kind, GameFileProblem problem);

    std::vector<GameFiles> dirs_;
    std::mutex mutex_;                                // guards everything below
    std::unordered_map<std::string, Entry> entries_;  // by name with '/' only
    std::vector<TextureWarning> warnings_;
    std::unordered_set<std::string> warned_;  // file and entry of each warning
};

// One thread's view of a TextureSources: the textures it has asked for
// before are answered from its own table, without a lock.
class TextureLookup {
public:
    explicit TextureLookup(TextureSources& sources) : sources_(&sources) {}

    TextureDefaults defaults(std::string_view name);

private:
    TextureSources* sources_;
    std::unordered_map<std::string, TextureDefaults> seen_;
    std::string key_;       // the last name asked for, reused so as not to allocate
    TextureDefaults last_;  // its answer, when has_last_
    bool has_last_ = false;
};

}  // namespace facetab
