/*
 * Converts between UTF-16 and UTF-8 one code point at a time. narrow joins surrogate pairs and
 * hands each code point to append_utf8; widen takes code points from next_code, which moves the
 * index they share, and hands them to append_utf16. A lone surrogate goes through both as an
 * ordinary three-byte code: 0xD800 becomes ED A0 80 and comes back as 0xD800.
 */
#include "platform/wide_text.hpp"

#include <cstdint>

namespace facetab {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high_surrogate(char32_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf8(std::string& out, char32_t code) noexcept
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_utf16(std::wstring& out, char32_t code) noexcept
{
    if (code < 0x10000) {
        out += static_cast<wchar_t>(code);
    } else {
        // 0x1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give 0xD83D and its low ten,
        // 0x200, give 0xDE00.
        code -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (code >> 10));
        out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    }
}

// The code point of the sequence at `at`, which is advanced past it; a
// byte that starts no well-formed sequence is passed over alone and
// gives the replacement character. Encoded surrogates are taken as the
// code units they stand for.
char32_t next_code(std::string_view text, std::size_t& at) noexcept
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        // Continuation bytes, C0 and C1 (which could only start overlong forms), and F5 upward.
        return replacement;
    }
    // `at` is just past the lead, so a failure from here on resumes at the very next byte: E2 82
    // 41 gives U+FFFD twice, then A.
    if (text.size() - at < length) {
        return replacement;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return replacement;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    // Refuses overlong forms such as E0 80 80, and F4 90 80 80, which would be 0x110000.
    if (code < least || code > 0x10FFFF) {
        return replacement;
    }
    at += length;
    return code;
}

}  // namespace

std::string narrow(std::wstring_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        // Through uint16_t, so that a wider or signed wchar_t gives the same unit.
        const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(utf16[at]));
        if (is_high_surrogate(unit) && at + 1 < utf16.size()) {
            const auto low =
                static_cast<char32_t>(static_cast<std::uint16_t>(utf16[at + 1]));
            if (is_low_surrogate(low)) {
                // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++at;
                continue;
            }
        }
        append_utf8(out, unit);
    }
    return out;
}

std::wstring widen(std::string_view utf8)
{
    std::wstring out;
    // Room enough: no sequence gives more code units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        append_utf16(out, next_code(utf8, at));
    }
    return out;
}

}  // namespace facetab
