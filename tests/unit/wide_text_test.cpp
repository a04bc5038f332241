// UTF-8 and UTF-16 names, both ways: what the Windows build's command
// line, directory search and file calls go through.
#include <gtest/gtest.h>

#include <string>

#include "platform/wide_text.hpp"

namespace {

using facetab::narrow;
using facetab::widen;

// The same name in both encodings, each being the expected result of converting the other; utf16
// holds one 16-bit unit per element, even where wchar_t is wider.
struct TextCase {
    const char* what;
    std::string utf8;
    std::wstring utf16;
};

TEST(WideText, ConvertsEveryPlaneBothWays)
{
    // The emoji is U+1F600: less 0x10000 it leaves 0xF600, whose upper ten bits 0x3D give 0xD83D
    // and lower ten 0x200 give 0xDE00. A lone 0xD83D takes the plain three-byte form ED A0 BD.
    const TextCase cases[] = {
        {"empty", "", L""},
        {"ascii", "maps\\base1.map", L"maps\\base1.map"},
        {"latin-1 and cyrillic",
         "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0_\xC3\xBC",
         {0x43A, 0x430, 0x440, 0x442, 0x430, L'_', 0xFC}},
        {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", {0x65E5, 0x672C}},
        {"last of the basic plane", "\xEF\xBF\xBF", {0xFFFF}},
        {"emoji, a surrogate pair",
         "\xF0\x9F\x98\x80.map",
         {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'.', L'm',
          L'a', L'p'}},
        {"last code point",
         "\xF4\x8F\xBF\xBF",
         {static_cast<wchar_t>(0xDBFF), static_cast<wchar_t>(0xDFFF)}},
        // Windows names may hold lone surrogates; they come back as they were.
        {"lone high surrogate", "a\xED\xA0\xBD", {L'a', static_cast<wchar_t>(0xD83D)}},
        {"lone low surrogate", "\xED\xB8\x80z", {static_cast<wchar_t>(0xDE00), L'z'}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since EXPECT_EQ lets the loop go on.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.utf16, widen(c.utf8));
        EXPECT_EQ(c.utf8, narrow(c.utf16));
    }
}

TEST(WideText, BytesOfNoWellFormedSequenceBecomeReplacementCharacters)
{
    // C0 AF would decode to 0x2F, which fits one byte; F4 90 80 80 would give 0x110000, one past
    // the limit.
    const std::pair<const char*, std::string> cases[] = {
        {"stray continuation byte", "a\x80z"},
        {"cut short", "a\xE6\x97"},
        {"overlong slash", "\xC0\xAF"},
        {"past the last code point", "\xF4\x90\x80\x80"},
        {"lead byte without continuation", "\xE6z"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const std::wstring wide = widen(bytes);
        // One replacement is enough; how many a bad sequence yields is left open.
        EXPECT_NE(std::wstring::npos, wide.find(static_cast<wchar_t>(0xFFFD)));
        // What is well-formed around the fault is kept.
        if (bytes.front() == 'a') {
            EXPECT_EQ(L'a', wide.front());
        }
        // E6 calls for two continuation bytes, but a 'z' after it must not be swallowed as one.
        if (bytes.back() == 'z') {
            EXPECT_EQ(L'z', wide.back());
        }
    }
}

}  // namespace
