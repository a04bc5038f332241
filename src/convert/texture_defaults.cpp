/*
 * Works out the surface flags, contents and value that a texture gives a face which names none, by
 * searching the game directories for the texture's files. A name goes from TextureLookup, a cache
 * without locks, to TextureSources, a cache shared between threads, which looks each name up once.
 * The lookup reads the .wal header first and lays the .wal_json sidecar over it. Files that cannot
 * be used do not stop it: they become warnings, one for each file and entry, kept until
 * take_warnings hands them out. One mutex guards the shared table and the warnings, but is not
 * held while files are read.
 */
#include "texture_defaults.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "file_names.hpp"

namespace facetab {

namespace {

using json = nlohmann::json;

// `bit` is a position, not a mask: named_bit shifts 1 by it, so SKY with 2 gives 4.
struct BitName {
    std::string_view name;
    unsigned bit;
};

// The engine's own names of the bits a sidecar may name.
constexpr std::array<BitName, 10> surface_bit_names = {{
    {"LIGHT", 0},
    {"SLICK", 1},
    {"SKY", 2},
    {"WARP", 3},
    {"TRANS33", 4},
    {"TRANS66", 5},
    {"FLOWING", 6},
    {"NODRAW", 7},
    {"HINT", 8},
    {"ALPHATEST", 25},
}};

// Positions 7 to 14 have no name here; a sidecar can still set them by number, as "128" for bit 7.
constexpr std::array<BitName, 22> content_bit_names = {{
    {"SOLID", 0},         {"WINDOW", 1},       {"AUX", 2},
    {"LAVA", 3},          {"SLIME", 4},        {"WATER", 5},
    {"MIST", 6},          {"AREAPORTAL", 15},  {"PLAYERCLIP", 16},
    {"MONSTERCLIP", 17},  {"CURRENT_0", 18},   {"CURRENT_90", 19},
    {"CURRENT_180", 20},  {"CURRENT_270", 21}, {"CURRENT_UP", 22},
    {"CURRENT_DOWN", 23}, {"ORIGIN", 24},      {"MONSTER", 25},
    {"DEADMONSTER", 26},  {"DETAIL", 27},      {"TRANSLUCENT", 28},
    {"LADDER", 29},
}};

// The extensions of images whose textures have no metadata of their own,
// in the order they are tried.
constexpr std::array<std::string_view, 4> image_extensions = {".png", ".tga", ".jpg",
                                                              ".pcx"};

// A .wal header's fields up to the value; a sidecar larger than this many
// bytes is not read past it (and so does not parse).
constexpr std::size_t wal_header_size = 100;
constexpr std::size_t sidecar_limit = std::size_t{16} << 20;

// Folds only the ASCII letters, so the answer does not depend on the locale.
bool equal_ignoring_case(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Puts the bytes together lowest first, whatever the machine's own order: 00 02 00 00 gives 512.
// Going through unsigned char keeps a byte of 0x80 or more from spreading its sign over the higher
// bits.
std::int32_t little_int32(const char* bytes) noexcept
{
    const auto byte = [bytes](int i) {
        return std::uint32_t{static_cast<unsigned char>(bytes[i])};
    };
    return static_cast<std::int32_t>(byte(0) | (byte(1) << 8) | (byte(2) << 16) |
                                     (byte(3) << 24));
}

// A bit by its name in `names`, or by the decimal value of one bit ("512").
template <std::size_t N>
bool named_bit(std::string_view name, const std::array<BitName, N>& names,
               std::uint32_t& bits) noexcept
{
    for (const BitName& entry : names) {
        if (equal_ignoring_case(name, entry.name)) {
            bits = std::uint32_t{1} << entry.bit;
            return true;
        }
    }
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum below. Refusing a
    // leading zero also refuses "0", which the test for a single bit would let through.
    if (name.empty() || name.size() > 10 || name[0] == '0') {
        return false;
    }
    std::uint64_t number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // A number with one bit set shares no bit with the number below it: 512 & 511 is 0, while 513
    // & 512 is 512 and is refused.
    if (number > std::numeric_limits<std::uint32_t>::max() ||
        (number & (number - 1)) != 0) {
        return false;
    }
    bits = static_cast<std::uint32_t>(number);
    return true;
}

// A JSON integer that fits 32 bits, signed or not, as its bits.
bool integer_bits(const json& value, std::uint32_t& bits) noexcept
{
    // Must come first, as is_number_integer is true for unsigned numbers too. The parser stores an
    // integer without a minus sign as unsigned, so 4294967295 is taken here as all 32 bits.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        bits = static_cast<std::uint32_t>(number);
        return true;
    }
    // What the parser leaves for this branch was written with a minus sign, so only the lower
    // limit needs a test. The cast keeps the two's complement bits: -1 becomes 0xFFFFFFFF.
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min()) {
            return false;
        }
        bits = static_cast<std::uint32_t>(number);
        return true;
    }
    return false;
}

// contents or flags: an integer, a name, or an array of them, OR'd.
template <std::size_t N>
bool flag_bits(const json& value, std::string_view key,
               const std::array<BitName, N>& names, std::uint32_t& bits,
               std::string& reason)
{
    const auto one = [&](const json& item, std::uint32_t& item_bits) {
        if (item.is_string()) {
            const auto& name = item.get_ref<const std::string&>();
            if (named_bit(name, names, item_bits)) {
                return true;
            }
            reason = "unknown name \"" + name + "\" in " + std::string(key);
            return false;
        }
        if (integer_bits(item, item_bits)) {
            return true;
        }
        reason = std::string(key) +
                 " is not an integer of 32 bits, a name or an array of them: " +
                 item.dump();
        return false;
    };
    // An empty array is accepted and leaves 0, which clears the bits the .wal header gave. With
    // names, ["SOLID", "WINDOW"] gives 1 | 2 = 3.
    bits = 0;
    if (!value.is_array()) {
        return one(value, bits);
    }
    for (const json& item : value) {
        std::uint32_t item_bits = 0;
        // An array inside is caught before `one` sees it, to give it a reason of its own; for
        // other items `one` has set the reason already.
        if (item.is_array() || !one(item, item_bits)) {
            if (item.is_array()) {
                reason = std::string(key) + " holds an array inside an array";
            }
            return false;
        }
        bits |= item_bits;
    }
    return true;
}

// nlohmann/json's message without its "[json.exception...] " tag.
std::string parse_error_reason(const json::exception& error)
{
    std::string_view text = error.what();
    const std::size_t tag_end = text.find("] ");
    if (!text.empty() && text[0] == '[' && tag_end != std::string_view::npos) {
        text.remove_prefix(tag_end + 2);
    }
    return "not valid JSON: " + std::string(text);
}

}  // namespace

// The three fields lie side by side at the end of the 100 bytes, the last at 96 to 99, so the one
// size test covers them all. A header that is too short leaves `defaults` as it was.
bool read_wal_header(std::string_view header, TextureDefaults& defaults) noexcept
{
    if (header.size() < wal_header_size) {
        return false;
    }
    defaults.surface = little_int32(header.data() + 88);
    defaults.contents = little_int32(header.data() + 92);
    defaults.value = little_int32(header.data() + 96);
    return true;
}

bool apply_sidecar(std::string_view text, TextureDefaults& defaults,
                   std::string& reason)
{
    json document;
    try {
        document = json::parse(text.begin(), text.end(), nullptr,
                               /*allow_exceptions=*/true,
                               /*ignore_comments=*/true);
    } catch (const json::exception& error) {
        reason = parse_error_reason(error);
        return false;
    }
    if (!document.is_object()) {
        reason = "it holds no JSON object";
        return false;
    }
    // Changes go to a copy, so a bad key found after a good one leaves `defaults` untouched. A key
    // that is absent keeps the value already there, and other keys are ignored.
    TextureDefaults result = defaults;
    std::uint32_t bits = 0;
    if (const auto found = document.find("contents"); found != document.end()) {
        if (!flag_bits(*found, "contents", content_bit_names, bits, reason)) {
            return false;
        }
        result.contents = static_cast<std::int32_t>(bits);
    }
    if (const auto found = document.find("flags"); found != document.end()) {
        if (!flag_bits(*found, "flags", surface_bit_names, bits, reason)) {
            return false;
        }
        result.surface = static_cast<std::int32_t>(bits);
    }
    if (const auto found = document.find("value"); found != document.end()) {
        // Narrower than for contents and flags: 2147483648 is refused here, though it passes there
        // as a bit pattern. The unsigned case is compared as 64-bit unsigned first, since a number
        // beyond int64 would change its value in get<std::int64_t>. A number written 1.0 is a
        // float to the parser and is refused too.
        if (!found->is_number_integer() ||
            (found->is_number_unsigned() &&
             found->get<std::uint64_t>() >
                 std::uint64_t{std::numeric_limits<std::int32_t>::max()}) ||
            (!found->is_number_unsigned() &&
             (found->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
              found->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()))) {
            reason = "value is not an integer of 32 bits: " + found->dump();
            return false;
        }
        result.value = static_cast<std::int32_t>(found->get<std::int64_t>());
    }
    defaults = result;
    return true;
}

// The order of `game_dirs` is the order of search, so a texture in an earlier directory hides the
// same name in a later one.
TextureSources::TextureSources(const std::vector<std::string>& game_dirs)
{
    dirs_.reserve(game_dirs.size());
    std::vector<GameFileProblem> problems;
    for (const std::string& dir : game_dirs) {
        dirs_.emplace_back(dir, problems);
    }
    for (GameFileProblem& problem : problems) {
        warn(TextureWarning::Kind::pak, std::move(problem));
    }
}

TextureDefaults TextureSources::defaults(std::string_view name)
{
    // Both spellings of a path, e1\wall and e1/wall, share one entry and so one lookup. Case is
    // left as it is.
    std::string key(name);
    for (char& c : key) {
        if (c == '\\') {
            c = '/';
        }
    }
    Entry* entry = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The table's elements stay where they are as it grows.
        entry = &entries_[key];
    }
    // Runs outside the lock because look_up may call warn, which takes the same mutex and would
    // deadlock. Threads asking for the same name wait here for the first one, while other names go
    // on in parallel. If look_up throws, the flag stays unset and the next caller tries again.
    // Once set, the entry is not written again, so it is read without the lock.
    std::call_once(entry->once, [&] { entry->defaults = look_up(key); });
    return entry->defaults;
}

std::vector<TextureWarning> TextureSources::take_warnings()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Empties the list but not warned_, so a problem handed out once is not reported again later.
    return std::exchange(warnings_, {});
}

TextureDefaults TextureSources::look_up(const std::string& name)
{
    const std::string base = "textures/" + name;
    TextureDefaults defaults;
    for (const GameFiles& files : dirs_) {
        // The first directory that holds one of the texture's files ends the search, even when
        // that file could not be read.
        if (look_up_in(files, base, defaults)) {
            defaults.found = true;
            return defaults;
        }
    }
    return TextureDefaults{};
}

bool TextureSources::look_up_in(const GameFiles& files, const std::string& base,
                                TextureDefaults& defaults)
{
    defaults = TextureDefaults{};
    const auto sidecar = files.find(base + ".wal_json");
    const auto wal = files.find(base + ".wal");
    if (!sidecar && !wal) {
        // An image only shows that the texture exists; its contents are not read and the defaults
        // stay as they were reset above.
        for (const std::string_view extension : image_extensions) {
            if (files.find(base + std::string(extension))) {
                return true;
            }
        }
        return false;
    }
    std::string bytes;
    GameFileProblem problem;
    // The header has to come before the sidecar, which overrides just the keys it names. When
    // either fails, what the other gave still stands.
    if (wal) {
        if (!files.read(*wal, wal_header_size, bytes, problem)) {
            warn(TextureWarning::Kind::wal, std::move(problem));
        } else if (!read_wal_header(bytes, defaults)) {
            problem.reason = "too short to hold a texture header (" +
                             std::to_string(bytes.size()) + " bytes)";
            warn(TextureWarning::Kind::wal, std::move(problem));
        }
    }
    if (sidecar) {
        if (!files.read(*sidecar, sidecar_limit, bytes, problem)) {
            warn(TextureWarning::Kind::sidecar, std::move(problem));
        } else if (!apply_sidecar(bytes, defaults, problem.reason)) {
            warn(TextureWarning::Kind::sidecar, std::move(problem));
        }
    }
    return true;
}

void TextureSources::warn(TextureWarning::Kind kind, GameFileProblem problem)
{
    // A file reached by two names that differ in case, as Windows allows,
    // is still one file.
    std::string key = file_name_key(problem.file);
    // The zero character keeps the two parts apart: file "ab" with entry "c" must not make the
    // same key as file "a" with entry "bc".
    key += '\0';
    key += problem.entry;
    const std::lock_guard<std::mutex> lock(mutex_);
    // The first problem with a file and entry is kept; later ones are dropped, even if their kind
    // or reason differs.
    if (warned_.insert(std::move(key)).second) {
        warnings_.push_back({kind, std::move(problem.file), std::move(problem.entry),
                             std::move(problem.reason)});
    }
}

// Answers from the last name, then from this object's own table, and only then asks the shared
// sources. No lock guards these members, so one object must not be used by two threads at once.
// Names are kept as given; slashes are made alike only in TextureSources.
TextureDefaults TextureLookup::defaults(std::string_view name)
{
    // The faces of a brush often share their texture.
    if (has_last_ && name == std::string_view(key_)) {
        return last_;
    }
    key_.assign(name.data(), name.size());
    // From here until last_ is filled, key_ and last_ belong to different names. Should the lookup
    // throw, the next call with this name must not be answered with the old last_.
    has_last_ = false;
    const auto seen = seen_.find(key_);
    if (seen != seen_.end()) {
        last_ = seen->second;
    } else {
        last_ = sources_->defaults(name);
        seen_.emplace(key_, last_);
    }
    has_last_ = true;
    return last_;
}

}  // namespace facetab
