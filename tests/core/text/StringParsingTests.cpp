/*
 * Tests the parsers for numbers, hex, separated lists and engine versions, together with the
 * string comparisons and lower-casing. The parsers differ in how they treat bad input: number
 * parsing keeps the valid start or returns 0, while hex and version parsing report failure.
 * Versions are parsed first and then ordered, so the ordering test relies on Parse succeeding.
 */
#include "engine/core/text/StringParsing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/text/EngineVersion.h"
#include "engine/core/text/StringCompare.h"

namespace
{
std::string S(const CoreString& s)
{
    return std::string(s.data(), s.size());
}

TEST(StringParsing, Integers)
{
    struct Case
    {
        const char* text;
        long asLong;
        uint64_t asUInt64;
    };
    // Parsing stops at the first character that does not fit, so "123abc" gives 123. Out-of-range
    // values clamp to the limit of the type instead of wrapping: 18446744073709551615 is the
    // largest uint64_t but already too big for long.
    const Case cases[] = {
        {"42", 42, 42},
        {"  -17x", -17, 0}, // the unsigned form takes no blanks or sign
        {"+8", 8, 0},
        {"123abc", 123, 123},
        {"", 0, 0},
        {"abc", 0, 0},
        {"18446744073709551615", LONG_MAX, UINT64_MAX},
        {"99999999999999999999999", LONG_MAX, UINT64_MAX}, // saturates
        {"-99999999999999999999999", LONG_MIN, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToLong(c.text), c.asLong) << c.text;
        EXPECT_EQ(StringToUInt64(c.text), c.asUInt64) << c.text;
    }
}

TEST(StringParsing, FloatSimple)
{
    struct Case
    {
        const char* text;
        float value;
    };
    // Exponents are not read, so "1e5" yields 1. A second dot ends the number, and a leading blank
    // stops parsing at once and gives 0, unlike the signed integer parser above.
    const Case cases[] = {
        {"1.5", 1.5f},      {"-0.25", -0.25f}, {"+3", 3.0f}, {".5", 0.5f},  {"2.", 2.0f},    {"1e5", 1.0f},
        {"7.25abc", 7.25f}, {"", 0.0f},        {"-", 0.0f},  {"abc", 0.0f}, {"1.2.3", 1.2f}, {" 1", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StringToFloatSimple(c.text), c.value) << c.text;
    // The length bounds the read.
    EXPECT_FLOAT_EQ(StringToFloatSimple("12345", 2), 12.0f);
}

TEST(StringParsing, HexRoundTripAndRejects)
{
    const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff, 0x10};
    EXPECT_EQ(S(BytesToHex(bytes, sizeof(bytes))), "000fa5ff10");

    struct Case
    {
        const char* hex;
        size_t count;
        bool ok;
        std::vector<uint8_t> expected;
    };
    // count is the number of output bytes, so twice as many digits are needed: "abc" with 2 bytes
    // would need four and fails. Zero bytes succeed even with empty text.
    const Case cases[] = {
        {"000fa5ff10", 5, true, {0x00, 0x0f, 0xa5, 0xff, 0x10}},
        {"ABcdEF", 3, true, {0xab, 0xcd, 0xef}},
        {"abcd", 1, true, {0xab}}, // only the digits asked for are read
        {"abc", 2, false, {}},     // too short
        {"0g", 1, false, {}},      // 'g' is not a hex digit
        {"zz", 1, false, {}},
        {"", 0, true, {}},
    };
    for (const Case& c : cases)
    {
        uint8_t out[8] = {};
        EXPECT_EQ(HexToBytes(c.hex, strlen(c.hex), out, c.count), c.ok) << c.hex;
        // On failure the contents of out are left unchecked, so callers should rely on the result
        // alone.
        if (c.ok)
        {
            EXPECT_EQ(std::vector<uint8_t>(out, out + c.count), c.expected) << c.hex;
        }
    }
}

TEST(StringParsing, Split)
{
    struct Case
    {
        const char* text;
        char separator;
        size_t maxCount;
        std::vector<std::string> pieces;
    };
    // Empty pieces are dropped, so ",,," yields none. A maxCount of 0 means no limit. When the
    // limit is reached the rest is discarded, not joined to the last piece: "22.3.6" is missing
    // from the first case.
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", ' ', 4, {"OpenGL", "ES", "3.2", "Mesa"}},
        {"a,,b,", ',', 0, {"a", "b"}},
        {",,,", ',', 0, {}},
        {"", ',', 0, {}},
        {"single", ',', 0, {"single"}},
        {"  x  y ", ' ', 1, {"x"}},
    };
    for (const Case& c : cases)
    {
        const dynamic_array<CoreString> pieces = SplitString(CoreString(c.text), c.separator, c.maxCount);
        std::vector<std::string> got;
        for (const CoreString& p : pieces)
            got.push_back(S(p));
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

TEST(StringCompare, Table)
{
    struct Case
    {
        const char* a;
        const char* b;
        int exact;  // sign
        int noCase; // sign
    };
    const Case cases[] = {
        {"abc", "abc", 0, 0},  {"ABC", "abc", -1, 0}, {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1}, {"b", "A", 1, 1},      {"\xc3\xa9", "\xc3\x89", 1, 1}, // bytes beyond ASCII do not fold
        {"[", "a", -1, -1},    {"[", "A", 1, -1}, // letters fold to lower case: '[' sorts before 'a'
    };
    // Reduces a result to -1, 0 or 1, since the tests fix the sign of a comparison but not its
    // size.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases)
    {
        EXPECT_EQ(sign(CompareStrings(c.a, c.b)), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(sign(CompareStringsNoCase(c.a, c.b)), c.noCase) << c.a << " " << c.b;
    }
    // The strings differ first at the sixth character, so a limit of 5 finds them equal and 6 does
    // not.
    EXPECT_EQ(CompareStringsNoCaseN("HelloX", "helloY", 5), 0);
    EXPECT_NE(CompareStringsNoCaseN("HelloX", "helloY", 6), 0);
    EXPECT_TRUE(BeginsWith("Assets/x", "Assets/"));
    EXPECT_FALSE(BeginsWith("Ass", "Assets/"));
    EXPECT_TRUE(EndsWithNoCase("shader.METAL", ".metal"));
    // The text is shorter than the suffix, so the length must be checked before stepping back from
    // the end.
    EXPECT_FALSE(EndsWithNoCase("l", ".metal"));
    CoreString mixed("MiXeD \xc3\x89 Path/ABC.Txt");
    // The copy is tested while mixed still has its capitals. The bytes C3 89 stay as they are,
    // because folding covers ASCII letters alone.
    EXPECT_EQ(S(ToLowerCopy(mixed)), "mixed \xc3\x89 path/abc.txt");
    ToLowerInPlace(mixed);
    EXPECT_EQ(S(mixed), "mixed \xc3\x89 path/abc.txt");
}

TEST(EngineVersion, ParseAndOrder)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t major, minor, fix;
        char type;
        int32_t number;
    };
    // Text after a blank is ignored, but text directly after the number is rejected, as in
    // "7.3.0f1junk". The five parts are required, and the type must be a known letter: x is
    // accepted, q is not.
    const Case cases[] = {
        {"7.3.0f1", true, 7, 3, 0, 'f', 1},
        {"2017.4.10p2 (abc123)", true, 2017, 4, 10, 'p', 2},
        {"5.0.0b12", true, 5, 0, 0, 'b', 12},
        {"1.2.3x4", true, 1, 2, 3, 'x', 4},
        {"7.3.0", false, 0, 0, 0, 0, 0},
        {"7.3.0q1", false, 0, 0, 0, 0, 0},
        {"7.3f1", false, 0, 0, 0, 0, 0},
        {"7..0f1", false, 0, 0, 0, 0, 0},
        {"7.3.0f", false, 0, 0, 0, 0, 0},
        {"7.3.0f1junk", false, 0, 0, 0, 0, 0},
        {"9999999999.0.0f1", false, 0, 0, 0, 0, 0}, // too many digits
        {"", false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EngineVersion v;
        // A stale value that a failed Parse has to clear, as those cases expect major to be 0.
        v.major = 99;
        EXPECT_EQ(v.Parse(c.text), c.ok) << c.text;
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.fix, c.fix) << c.text;
        EXPECT_EQ(v.type, c.type) << c.text;
        EXPECT_EQ(v.number, c.number) << c.text;
    }
    EngineVersion engine;
    ASSERT_TRUE(engine.Parse(kEngineVersionText));
    EXPECT_EQ(S(engine.ToString()), "7.3.0f1");

    // Each pair: first < second, in order of the five parts.
    const char* ordered[][2] = {
        {"7.3.0f1", "8.0.0a1"}, {"7.3.0f1", "7.4.0a1"}, {"7.3.0f9", "7.3.1a1"},
        {"7.3.0b9", "7.3.0f1"}, {"7.3.0f1", "7.3.0f2"}, {"7.3.0f10", "7.3.0p1"},
    };
    for (auto& pair : ordered)
    {
        EngineVersion a, b;
        ASSERT_TRUE(a.Parse(pair[0]));
        ASSERT_TRUE(b.Parse(pair[1]));
        EXPECT_TRUE(a < b) << pair[0] << " < " << pair[1];
        // Testing the reverse as well catches an ordering that answers true both ways, which would
        // break sorting.
        EXPECT_FALSE(b < a) << pair[1] << " < " << pair[0];
    }
}
} // namespace
