#include "facetab/textures/texture_defaults.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "facetab/textures/little_endian.hpp"
#include "platform/ascii_case.hpp"
#include "platform/files/file_names.hpp"
#include "platform/files/real_path.hpp"

namespace facetab {

namespace {

using json = nlohmann::json;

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

// A .wal header's fields up to the value.
constexpr std::size_t wal_header_size = 100;

// The most of a file's content that a warning quotes, in bytes.
constexpr std::size_t quote_limit = 80;

// A bit by its name in `names`, or by the decimal value of one bit ("512").
template <std::size_t N>
bool named_bit(std::string_view name, const std::array<BitName, N>& names,
               std::uint32_t& bits) noexcept
{
    for (const BitName& entry : names) {
        if (ascii::equal_ignoring_case(name, entry.name)) {
            bits = std::uint32_t{1} << entry.bit;
            return true;
        }
    }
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
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
        bits = static_cast<std::uint32_t>(number);
        return true;
    }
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

// `text` cut to at most `quote_limit` bytes, between two characters and
// not inside one of nlohmann/json's <U+001B> for a control character, with
// "…" after it when it was cut.
std::string capped(std::string_view text)
{
    if (text.size() <= quote_limit) {
        return std::string(text);
    }
    std::size_t cut = quote_limit;
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    // A UTF-8 character is 4 bytes at most: not more than 3 continue it.
    for (int back = 0; back < 3 && cut > 0 && continues(cut); ++back) {
        --cut;
    }
    const std::size_t escape = text.rfind("<U+", cut);
    if (escape != std::string_view::npos && escape + 8 > cut) {
        cut = escape;
    }
    return std::string(text.substr(0, cut)) + "\xE2\x80\xA6";
}

// A name from a file, as a warning quotes it: capped, and its control
// characters shown as <U+001B>, as nlohmann/json shows them.
std::string quoted_name(std::string_view name)
{
    const std::string cut = capped(name);
    std::string shown;
    for (const char c : cut) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            constexpr char digits[] = "0123456789ABCDEF";
            shown += "<U+00";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xF];
            shown += '>';
        } else {
            shown += c;
        }
    }
    return shown;
}

// A JSON string as a value's text in a warning: no more of it than a quote
// can show is written out.
std::string string_text(std::string_view text)
{
    // Cut past the quote's limit, between two characters (a string that
    // nlohmann/json read is UTF-8), it still fills the quote.
    std::size_t cut = std::min(text.size(), quote_limit + 4);
    while (cut < text.size() && cut > 0 &&
           (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return json(std::string(text.substr(0, cut))).dump();
}

// nlohmann/json's message without its "[json.exception...] " tag, the
// token it last read capped, and its line and column `position` (as
// "line 3, column 7") when there is one.
std::string parse_error_reason(const json::exception& error,
                               const std::string& last_token,
                               const std::string& position)
{
    std::string_view text = error.what();
    const std::size_t tag_end = text.find("] ");
    if (!text.empty() && text[0] == '[' && tag_end != std::string_view::npos) {
        text.remove_prefix(tag_end + 2);
    }
    std::string message(text);
    constexpr std::string_view at = "parse error at line ";
    const std::size_t position_end = message.find(": ");
    if (!position.empty() && message.compare(0, at.size(), at) == 0 &&
        position_end != std::string::npos) {
        // "line 1, column 2" follows "parse error at ".
        const std::size_t line = at.size() - 5;
        message.replace(line, position_end - line, position);
    }
    if (last_token.size() > quote_limit) {
        const std::string quoted = "'" + last_token + "'";
        const std::size_t found = message.rfind(quoted);
        if (found != std::string::npos) {
            message.replace(found + 1, last_token.size(), capped(last_token));
        }
    }
    return "not valid JSON: " + message;
}

// A sidecar's text as nlohmann/json reads it, one character at a time:
// each run of white space and comments outside strings given as one blank.
// nlohmann/json keeps every character since the last string, number or
// literal for its message, so a run of any length would be held whole;
// this way the text is read holding little more than its longest token.
// Its messages' lines and columns are those of the text as it is.
class SidecarText {
public:
    // Fills `into` with up to `size` bytes of the text, those after the
    // ones before: 0 at its end; false when they cannot be read, which
    // ends the text there.
    using Fill = std::function<bool(char* into, std::size_t size, std::size_t& got)>;

    explicit SidecarText(std::string_view text)
        : raw_(text.data()), raw_end_(text.data() + text.size())
    {
    }
    explicit SidecarText(Fill fill) : fill_(std::move(fill)), piece_(64 * 1024) {}

    // The iterators nlohmann/json reads through.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        explicit Iterator(SidecarText* text = nullptr) : text_(text) {}
        char operator*() const { return static_cast<char>(text_->peek()); }
        Iterator& operator++()
        {
            text_->next();
            return *this;
        }
        bool operator==(const Iterator& other) const
        {
            return at_end() == other.at_end();
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        bool at_end() const { return text_ == nullptr || text_->peek() < 0; }
        SidecarText* text_;
    };
    Iterator begin() { return Iterator(this); }
    Iterator end() { return Iterator(); }

    // Where nlohmann/json is in the text as it is, as its messages say it
    // ("line 3, column 7"), after reading `read` characters of it as given
    // here; empty when that is no longer known. It counts as it would in
    // the text as it is: a blank is where the first character of its run
    // is, for the lexer stops there when it stops at it, and where the run
    // ends for what is read after it (the text's end, read again and
    // again); a character read and put back moves it back a column, or, for
    // a new line, a line to its column 0.
    std::string position(std::size_t read) const
    {
        Place place;
        if (given_ > 0) {
            const Given& last = given_places_[(given_ - 1) % given_places_.size()];
            if (read == given_) {
                place = last.first;
            } else if (read + 1 == given_) {
                place = last.first;
                if (place.column == 0) {
                    place.line -= place.line > 0 ? 1 : 0;
                } else {
                    --place.column;
                }
            } else if (read > given_) {
                place = last.after;
                place.column += read - given_;
            } else {
                return {};
            }
        } else {
            place.column = read;
        }
        return "line " + std::to_string(place.line + 1) + ", column " +
               std::to_string(place.column);
    }

private:
    // A place in the text: lines before it, characters since the last.
    struct Place {
        std::size_t line = 0;
        std::size_t column = 0;
    };
    // A character given, and the places after the first character of the
    // text it stands for and after all of it.
    struct Given {
        char c = 0;
        Place first;
        Place after;
    };

    int peek()
    {
        if (queued_ == taken_) {
            produce();
        }
        return queued_ == taken_
                   ? -1
                   : static_cast<unsigned char>(queue_[taken_ % queue_.size()].c);
    }

    void next()
    {
        if (queued_ == taken_) {
            produce();
        }
        if (queued_ != taken_) {
            given_places_[given_ % given_places_.size()] =
                queue_[taken_ % queue_.size()];
            ++given_;
            ++taken_;
        }
    }

    void push(char c, Place first, Place after)
    {
        queue_[queued_ % queue_.size()] = {c, first, after};
        ++queued_;
    }
    void push(char c) { push(c, here_, here_); }

    static bool is_blank(int c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    // The next characters nlohmann/json is given, into the queue; none at
    // the text's end.
    void produce()
    {
        if (in_string_) {
            const int c = raw_get();
            if (c < 0) {
                return;
            }
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '"') {
                in_string_ = false;
            }
            push(static_cast<char>(c));
            return;
        }
        bool blank = false;
        Place first;  // after the run's first character
        const auto started = [&] {
            if (!blank) {
                blank = true;
                first = here_;
            }
        };
        for (;;) {
            const int c = raw_peek();
            if (is_blank(c)) {
                raw_get();
                started();
                continue;
            }
            if (c != '/') {
                break;
            }
            const Place before = here_;
            raw_get();
            const Place slash = here_;
            const int kind = raw_peek();
            if (kind == '/') {
                // To the line's end: nlohmann/json ends it at \n or \r,
                // or at the text's end, which it then reads once more.
                int d = raw_get();
                while (d >= 0 && d != '\n' && d != '\r') {
                    d = raw_get();
                }
                if (!blank) {
                    blank = true;
                    first = slash;
                }
                if (d < 0) {
                    push(' ', first, Place{here_.line, here_.column + 1});
                    return;
                }
                continue;
            }
            if (kind == '*') {
                raw_get();
                bool star = false;
                bool closed = false;
                for (int d = raw_get(); d >= 0; d = raw_get()) {
                    if (star && d == '/') {
                        closed = true;
                        break;
                    }
                    star = d == '*';
                }
                if (closed) {
                    if (!blank) {
                        blank = true;
                        first = slash;
                    }
                    continue;
                }
                // Not closed: nlohmann/json says so, at the text's end.
                if (blank) {
                    push(' ', first, before);
                }
                push('/', slash, slash);
                push('*');
                return;
            }
            // A '/' that starts no comment: nlohmann/json says what is wrong.
            if (blank) {
                push(' ', first, before);
            }
            push('/', slash, slash);
            return;
        }
        if (blank) {
            push(' ', first, here_);
            return;
        }
        const int c = raw_get();
        if (c < 0) {
            return;
        }
        in_string_ = c == '"';
        push(static_cast<char>(c));
    }

    int raw_peek()
    {
        if (raw_ == raw_end_ && !refill()) {
            return -1;
        }
        return static_cast<unsigned char>(*raw_);
    }

    int raw_get()
    {
        const int c = raw_peek();
        if (c >= 0) {
            ++raw_;
            if (c == '\n') {
                ++here_.line;
                here_.column = 0;
            } else {
                ++here_.column;
            }
        }
        return c;
    }

    bool refill()
    {
        if (!fill_ || ended_) {
            return false;
        }
        std::size_t got = 0;
        if (!fill_(piece_.data(), piece_.size(), got) || got == 0) {
            ended_ = true;
            return false;
        }
        raw_ = piece_.data();
        raw_end_ = raw_ + got;
        return true;
    }

    Fill fill_;
    std::vector<char> piece_;
    const char* raw_ = nullptr;
    const char* raw_end_ = nullptr;
    bool ended_ = false;
    Place here_;  // after the text read so far
    bool in_string_ = false;
    bool escaped_ = false;
    std::array<Given, 4> queue_{};
    std::size_t queued_ = 0;
    std::size_t taken_ = 0;
    // The characters given last, with their places in the text as it is.
    std::array<Given, 4> given_places_{};
    std::size_t given_ = 0;
};

// A sidecar's keys contents, flags and value, checked as its text is read,
// event by event (nlohmann/json's SAX interface): no document is built, so
// a sidecar of any size is read holding little more than its longest
// string. Each key's value is checked as a parsed document's would be, the
// last of two equal keys winning; the other keys are passed over.
class SidecarReader {
public:
    explicit SidecarReader(const SidecarText& text) : text_(text) {}

    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // The defaults the sidecar gives over `defaults`; false with the
    // reason when it gives none.
    bool result(TextureDefaults& defaults, std::string& reason) const
    {
        if (!parse_reason_.empty()) {
            reason = parse_reason_;
            return false;
        }
        if (!object_) {
            reason = "it holds no JSON object";
            return false;
        }
        for (const KeyState& key : keys_) {
            if (key.present && !key.error.empty()) {
                reason = key.error;
                return false;
            }
        }
        if (keys_[contents].present) {
            defaults.contents = static_cast<std::int32_t>(keys_[contents].bits);
        }
        if (keys_[flags].present) {
            defaults.surface = static_cast<std::int32_t>(keys_[flags].bits);
        }
        if (keys_[value].present) {
            defaults.value = keys_[value].value;
        }
        return true;
    }

    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool item) { return scalar(json(item)); }
    bool number_integer(number_integer_t item) { return scalar(json(item)); }
    bool number_unsigned(number_unsigned_t item) { return scalar(json(item)); }
    bool number_float(number_float_t item, const string_t&)
    {
        return scalar(json(item));
    }
    bool binary(binary_t&) { return true; }  // never in JSON text

    bool string(string_t& text)
    {
        if (quoting_) {
            quote(string_text(text));
            return true;
        }
        KeyState* const key = item_key();
        if (key == nullptr) {
            return true;
        }
        if (key_ == value) {
            key->error =
                "value is not an integer of 32 bits: " + capped(string_text(text));
            return true;
        }
        std::uint32_t bits = 0;
        if (!named(text, bits)) {
            key->error = "unknown name \"" + quoted_name(text) + "\" in " + key_name();
            return true;
        }
        key->bits |= bits;
        return true;
    }

    bool key(string_t& name)
    {
        if (quoting_) {
            quote(string_text(name) + ":");
            after_key_ = true;
            return true;
        }
        if (depth_ != 1 || !object_) {
            return true;
        }
        key_ = name == "contents" ? contents
               : name == "flags"  ? flags
               : name == "value"  ? value
                                  : none;
        if (key_ != none) {
            keys_[key_] = KeyState{};
            keys_[key_].present = true;
        }
        return true;
    }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close('}'); }
    bool end_array() { return close(']'); }

    bool parse_error(std::size_t position, const std::string& last_token,
                     const json::exception& error)
    {
        parse_reason_ =
            parse_error_reason(error, last_token, text_.position(position));
        return false;
    }

private:
    enum Key { contents, flags, value, none };
    struct KeyState {
        bool present = false;
        std::uint32_t bits = 0;  // contents and flags, OR'd
        std::int32_t value = 0;
        std::string error;  // empty while the key's value is good
    };

    std::string key_name() const { return key_ == contents ? "contents" : "flags"; }

    bool named(std::string_view name, std::uint32_t& bits) const noexcept
    {
        return key_ == contents ? named_bit(name, content_bit_names, bits)
                                : named_bit(name, surface_bit_names, bits);
    }

    // The key that an item at this depth is checked for: the value of a
    // key, or an item of an array that is the value of contents or flags;
    // null once that key's value is known to be bad.
    KeyState* item_key()
    {
        if (key_ == none || depth_ == 0) {
            return nullptr;
        }
        const bool whole = depth_ == 1;
        const bool item = depth_ == 2 && in_array_;
        if (!whole && !item) {
            return nullptr;
        }
        KeyState& key = keys_[key_];
        return key.error.empty() ? &key : nullptr;
    }

    bool scalar(const json& item)
    {
        if (quoting_) {
            quote(item.dump());
            return true;
        }
        KeyState* const key = item_key();
        if (key == nullptr) {
            return true;
        }
        if (key_ == value) {
            const bool fits =
                item.is_number_unsigned()
                    ? item.get<std::uint64_t>() <=
                          std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                    : item.is_number_integer() &&
                          item.get<std::int64_t>() >=
                              std::numeric_limits<std::int32_t>::min();
            if (fits) {
                key->value = static_cast<std::int32_t>(item.get<std::int64_t>());
            } else {
                key->error = "value is not an integer of 32 bits: " + item.dump();
            }
            return true;
        }
        std::uint32_t bits = 0;
        if (!integer_bits(item, bits)) {
            key->error = not_integer() + item.dump();
            return true;
        }
        key->bits |= bits;
        return true;
    }

    std::string not_integer() const
    {
        return key_name() +
               " is not an integer of 32 bits, a name or an array of them: ";
    }

    bool open(bool is_object)
    {
        if (quoting_) {
            quote(is_object ? "{" : "[");
            if (!quote_full_) {
                quote_firsts_.push_back(true);
            }
        } else if (depth_ == 0) {
            object_ = is_object;
        } else if (KeyState* const key = item_key()) {
            if (depth_ == 1 && key_ != value && !is_object) {
                in_array_ = true;  // its items are checked one by one
            } else if (depth_ == 2 && !is_object) {
                key->error = key_name() + " holds an array inside an array";
            } else {
                // A composite where a number or a name belongs: quoted
                // in the warning.
                quoting_ = true;
                quote_depth_ = depth_;
                quote_.clear();
                quote_full_ = false;
                after_key_ = false;
                quote_firsts_.clear();
                quote(is_object ? "{" : "[");
                quote_firsts_.push_back(true);
            }
        }
        ++depth_;
        return true;
    }

    bool close(char bracket)
    {
        --depth_;
        if (quoting_) {
            if (!quote_full_) {
                quote_firsts_.pop_back();
            }
            quote(std::string(1, bracket));
            if (depth_ == quote_depth_) {
                quoting_ = false;
                keys_[key_].error =
                    (key_ == value
                         ? std::string("value is not an integer of 32 bits: ")
                         : not_integer()) +
                    capped(quote_);
            }
        } else if (depth_ == 1) {
            in_array_ = false;
        }
        return true;
    }

    // Adds `text` to the composite quoted, with a comma before an item
    // after the first; nothing once the quote is longer than it shows.
    void quote(const std::string& text)
    {
        if (quote_full_) {
            return;
        }
        const bool closing = text == "}" || text == "]";
        if (!closing && !quote_firsts_.empty()) {
            if (after_key_) {
                after_key_ = false;
            } else {
                if (!quote_firsts_.back()) {
                    quote_ += ',';
                }
                quote_firsts_.back() = false;
            }
        }
        quote_ += text;
        quote_full_ = quote_.size() > quote_limit;
    }

    const SidecarText& text_;
    std::string parse_reason_;  // empty while the text parses
    bool object_ = false;       // the document is an object
    std::array<KeyState, 3> keys_;
    std::size_t depth_ = 0;  // the arrays and objects open around the next event
    Key key_ = none;         // the key of the top object being read
    bool in_array_ = false;  // its value is an array, of contents or flags
    // The composite being quoted, at quote_depth_, while quoting_.
    bool quoting_ = false;
    std::size_t quote_depth_ = 0;
    std::string quote_;
    bool quote_full_ = false;
    bool after_key_ = false;          // the next item is an object key's value
    std::vector<bool> quote_firsts_;  // for each level open in the quote
};

// The sidecar's keys over `defaults`, as apply_sidecar.
bool apply_sidecar_text(SidecarText& text, TextureDefaults& defaults,
                        std::string& reason)
{
    SidecarReader reader(text);
    json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json,
                    /*strict=*/true, /*ignore_comments=*/true);
    TextureDefaults result = defaults;
    if (!reader.result(result, reason)) {
        return false;
    }
    defaults = result;
    return true;
}

}  // namespace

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
    SidecarText sidecar(text);
    return apply_sidecar_text(sidecar, defaults, reason);
}

TextureSources::TextureSources(const std::vector<std::string>& game_dirs)
{
    dirs_.reserve(game_dirs.size());
    std::vector<GameFileProblem> problems;
    // One game directory by several names is one source, read once: the
    // first name stands for it.
    std::unordered_set<std::string> opened;
    for (const std::string& dir : game_dirs) {
        const std::optional<std::string> real = real_path(dir);
        if (opened.insert(file_name_key(real ? *real : dir)).second) {
            dirs_.emplace_back(dir, problems);
        }
    }
    for (GameFileProblem& problem : problems) {
        warn(TextureWarning::Kind::pak, std::move(problem));
    }
}

TextureDefaults TextureSources::defaults(std::string_view name)
{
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
    std::call_once(entry->once, [&] { entry->defaults = look_up(key); });
    return entry->defaults;
}

std::vector<TextureWarning> TextureSources::take_warnings()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(warnings_, {});
}

TextureDefaults TextureSources::look_up(const std::string& name)
{
    // No file outside a directory's textures folder is a texture.
    if (!name_stays_inside(name)) {
        return TextureDefaults{};
    }
    const std::string base = texture_file_stem(name);
    TextureDefaults defaults;
    for (const GameFiles& files : dirs_) {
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
        for (const std::string_view extension : image_extensions) {
            if (files.find(base + std::string(extension))) {
                return true;
            }
        }
        return false;
    }
    std::string bytes;
    GameFileProblem problem;
    if (wal) {
        if (!files.read(*wal, wal_header_size, bytes, problem)) {
            warn(TextureWarning::Kind::wal, std::move(problem));
        } else if (!read_wal_header(bytes, defaults)) {
            problem.reason = "too short to hold a texture header (" +
                             std::to_string(bytes.size()) + " bytes)";
            warn(TextureWarning::Kind::wal, std::move(problem));
        } else {
            defaults.stored = true;
        }
    }
    if (sidecar) {
        // Read whole, whatever its size, a piece at a time.
        GameFileReader reader;
        if (!files.open(*sidecar, reader, problem)) {
            warn(TextureWarning::Kind::sidecar, std::move(problem));
            return true;
        }
        bool read = true;
        GameFileProblem read_problem;
        SidecarText text([&](char* into, std::size_t size, std::size_t& got) {
            read = reader.read(into, size, got, read_problem);
            return read;
        });
        problem = {sidecar->path, sidecar->entry, {}};
        TextureDefaults merged = defaults;
        const bool applied = apply_sidecar_text(text, merged, problem.reason);
        // A sidecar not read to its end is not used, whatever its start held.
        if (!read) {
            warn(TextureWarning::Kind::sidecar, std::move(read_problem));
        } else if (!applied) {
            warn(TextureWarning::Kind::sidecar, std::move(problem));
        } else {
            defaults = merged;
            defaults.stored = true;
        }
    }
    return true;
}

void TextureSources::warn(TextureWarning::Kind kind, GameFileProblem problem)
{
    // A file reached by two names that differ in case, as Windows allows,
    // is still one file.
    std::string key = file_name_key(problem.file);
    key += '\0';
    key += problem.entry;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (warned_.insert(std::move(key)).second) {
        warnings_.push_back({kind, std::move(problem.file), std::move(problem.entry),
                             std::move(problem.reason)});
    }
}

TextureDefaults TextureLookup::defaults(std::string_view name)
{
    // The faces of a brush often share their texture.
    if (has_last_ && name == std::string_view(key_)) {
        return last_;
    }
    key_.assign(name.data(), name.size());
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
