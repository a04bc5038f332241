/*
 * Checks the scanners for floats, integers and tokens, which read from a Cursor, store what they
 * read through a reference and return whether there was anything to read. A successful scan leaves
 * the cursor just behind the last character it used, so the tests can measure how much was taken
 * and a further call goes on from there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "facetab/parse/scan_rules.hpp"

namespace {

using facetab::Cursor;

struct FloatCase {
    const char* text;
    float value;
    std::size_t consumed;
};

// Comparing bits tells -0.0f from 0.0f, which == calls equal. memcpy reads them without breaking
// the aliasing rules.
std::uint32_t bits_of(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(ScanRules, FloatsReadLikeStrtof)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const FloatCase cases[] = {
        {"0.1", 0.1f, 3},
        {"  -2.5e3x", -2500.0f, 8},
        {"+.5", 0.5f, 3},
        {"7.", 7.0f, 2},
        {"1e", 1.0f, 1},  // a bare exponent mark is not part of the number
        {"1e+", 1.0f, 1},
        {"0x", 0.0f, 1},  // "0x" without hex digits reads the zero only
        {"0x1P-1", 0.5f, 6},
        {"-0x.1p4", -1.0f, 7},
        {"0XAbC", 2748.0f, 5},
        {"0x1p+-4", 1.0f, 3},  // a second sign ends the number before the 'p'
        {"0x1.8P-+2", 1.5f, 5},
        {"0x1p+", 1.0f, 3},
        {"0x1p+4", 16.0f, 6},
        {"0x1p+-999", 1.0f, 3},
        {"3.4028236e38", inf, 12},  // rounds past FLT_MAX
        {"-1e999999999999999999", -inf, 21},
        {"1e-50", 0.0f, 5},
        {"-0.0000000000000000000000000000000000000000000001", -0.0f, 49},
        {"1.4e-45", std::numeric_limits<float>::denorm_min(), 7},
        {"0.000001e44", 1e38f, 11},
        {"0x1p128", inf, 7},
        {"0x1p-151", 0.0f, 8},
        {"infinity", inf, 8},
        {"-InFiNiTy", -inf, 9},
        {"infinit", inf, 3},
        {"16777217", 16777216.0f, 8},
        {"0.99999999", 1.0f, 10},
    };
    for (const auto& c : cases) {
        Cursor cur(c.text);
        // No row expects 99, so a scan that returns true without storing a value fails.
        float value = 99;
        ASSERT_TRUE(facetab::scan_float(cur, value)) << c.text;
        EXPECT_EQ(bits_of(c.value), bits_of(value)) << c.text;
        EXPECT_EQ(c.consumed, static_cast<std::size_t>(cur.pos - c.text)) << c.text;
    }
}

TEST(ScanRules, NanInAnyCaseAndWithPayload)
{
    for (const char* text : {"nan", "NAN", "-nan", "nan(0x7f_a)", "+NaN"}) {
        Cursor cur(text);
        float value = 0;
        ASSERT_TRUE(facetab::scan_float(cur, value)) << text;
        // A NaN is unequal even to itself, so it is tested by kind and not by value.
        EXPECT_TRUE(std::isnan(value)) << text;
        EXPECT_TRUE(cur.at_end()) << text;
    }
}

TEST(ScanRules, NotFloats)
{
    for (const char* text : {"", "   ", "-", "+", "--1", "+-1", "-+1", ".", "e5",
                             "x1", "(", "0x-1", "0xinf", "in", "-na"}) {
        Cursor cur(text);
        float value = 0;
        const bool read = facetab::scan_float(cur, value);
        // rfind at position 0 is a prefix test; it picks out 0x-1 and 0xinf.
        if (std::string_view(text).rfind("0x", 0) == 0) {
            // strtof reads the leading zero and stops at the 'x'.
            EXPECT_TRUE(read) << text;
            EXPECT_EQ(1, cur.pos - text) << text;
        } else {
            EXPECT_FALSE(read) << text;
        }
    }
}

// Values out of range stop at the nearest limit and do not wrap: 4294967295 gives INT32_MAX, not
// -1. Leading zeros do not count towards overflow, and reading ends at the first non-digit, so
// 0x10 gives 0.
TEST(ScanRules, IntegersSaturate)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0},
        {" \t+17", 17},
        {"-17x", -17},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"4294967295", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"000000000000000000000000012", 12},
        {"99999999999999999999999999999", INT32_MAX},
        {"1.5", 1},
        {"0x10", 0},
    };
    for (const auto& [text, expected] : cases) {
        Cursor cur(text);
        std::int32_t value = 5;
        ASSERT_TRUE(facetab::scan_int(cur, value)) << text;
        EXPECT_EQ(expected, value) << text;
    }
    for (const char* text : {"", "-", "+", " x", "--1", ".5"}) {
        Cursor cur(text);
        std::int32_t value = 5;
        EXPECT_FALSE(facetab::scan_int(cur, value)) << text;
    }
}

// Quotes and commas are ordinary token characters. Once only the end of the text is left, the scan
// returns false.
TEST(ScanRules, TokensRunToWhiteSpace)
{
    Cursor cur(" \v tex/a,\"b\"\tnext");
    std::string_view token;
    ASSERT_TRUE(facetab::scan_token(cur, token));
    EXPECT_EQ("tex/a,\"b\"", token);
    ASSERT_TRUE(facetab::scan_token(cur, token));
    EXPECT_EQ("next", token);
    EXPECT_FALSE(facetab::scan_token(cur, token));
}

}  // namespace
