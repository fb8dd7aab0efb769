/*
 * Exercises conversion between UTF-8 and UTF-16 in both directions, the string type built on it,
 * and a resizable bitset. Malformed input does not stop a conversion: it becomes U+FFFD, and the
 * UTF-8 reader also reports it through its return value. The UTF-16 cases go through two writers,
 * one filling a caller's buffer and one filling a CoreString, which must agree.
 */
#include "engine/core/strings/UnicodeConversion.h"
#include "engine/core/strings/Utf16String.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/containers/dynamic_bitset.h"

TEST(Unicode, Utf8ToUtf16WithReplacementOfMalformedInput)
{
    struct Case
    {
        const char* utf8;
        std::u16string utf16;
        bool clean;
    };
    // The number of replacements depends on where decoding fails. C0 is never a valid lead, so C0
    // AF gives two, while E0 80 AF has the shape of a three-byte sequence and gives one for the
    // whole. The literal with the stray continuation is split because "\x80b" would read b as
    // another hex digit.
    const Case cases[] = {
        {"", u"", true},
        {"plain", u"plain", true},
        {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9", true},
        {"\xe2\x82\xac", u"\u20ac", true},
        {"\xf0\x9f\x98\x80", u"\U0001F600", true}, // surrogate pair
        {"a\x80"
         "b",
         u"a\uFFFDb", false},                   // stray continuation
        {"\xc3", u"\uFFFD", false},             // truncated at the end
        {"\xe2\x82z", u"\uFFFDz", false},       // truncated before ASCII
        {"\xc0\xaf", u"\uFFFD\uFFFD", false},   // overlong lead
        {"\xe0\x80\xaf", u"\uFFFD", false},     // overlong 3-byte
        {"\xed\xa0\x80", u"\uFFFD", false},     // encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD", false}, // above U+10FFFF
        {"\xff\xfe", u"\uFFFD\uFFFD", false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<char16_t> out;
        EXPECT_EQ(ConvertUtf8ToUtf16(c.utf8, std::strlen(c.utf8), out), c.clean) << c.utf8;
        EXPECT_EQ(std::u16string(out.begin(), out.end()), c.utf16) << c.utf8;
    }
}

TEST(Unicode, Utf16ToUtf8LengthAndUnpairedSurrogates)
{
    struct Case
    {
        std::u16string units;
        const char* utf8;
    };
    // In D83D D83D DE00 the first high surrogate has no partner and is replaced, but the second
    // must still pair with DE00 to give U+1F600. Skipping two units after the failure would lose
    // that pair.
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {u"\U0001F600!", "\xf0\x9f\x98\x80!"},
        {std::u16string(1, char16_t(0xD83D)), "\xef\xbf\xbd"},     // high surrogate at the end
        {std::u16string{char16_t(0xDE00), u'x'}, "\xef\xbf\xbdx"}, // lone low surrogate
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {std::u16string(5, char16_t(0x20AC)), "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
    };
    for (const Case& c : cases)
    {
        // The caller's buffer has exactly 4 bytes per unit (at least one).
        std::vector<char> buffer(c.units.size() * 4 + (c.units.empty() ? 1 : 0), '#');
        int written = -1;
        // A lone unit such as U+20AC needs 3 bytes plus the terminator, which exactly fills its
        // 4-byte buffer. The '#' filling makes a missing terminator visible in the comparison
        // below.
        Utf16ToUtf8Length(c.units.data(), static_cast<int>(c.units.size()), buffer.data(), &written);
        EXPECT_EQ(written, static_cast<int>(std::strlen(c.utf8)));
        EXPECT_STREQ(buffer.data(), c.utf8);

        CoreString back;
        ConvertUtf16ToUtf8(c.units.data(), c.units.size(), back);
        EXPECT_STREQ(back.c_str(), c.utf8);
    }
    int written = -1;
    char buffer[4];
    // A negative length counts as empty input, and written is still set, replacing the -1.
    Utf16ToUtf8Length(u"ab", -3, buffer, &written);
    EXPECT_EQ(written, 0);
}

TEST(Unicode, Utf16StringFromEachSource)
{
    CoreString utf8("caf\xc3\xa9 \xf0\x9f\x98\x80");
    Utf16String fromCore(utf8);
    Utf16String fromC("caf\xc3\xa9 \xf0\x9f\x98\x80");
    const char16_t managed[] = u"caf\u00e9 \U0001F600";
    // Seven units: four letters, a blank and the two surrogates of the emoji. The terminator is
    // not counted.
    Utf16String fromUnits(managed, 7);
    EXPECT_EQ(fromCore.length(), 7u);
    EXPECT_TRUE(fromCore == fromC);
    EXPECT_TRUE(fromCore == fromUnits);
    EXPECT_EQ(fromCore.text()[7], u'\0');
    EXPECT_EQ(fromCore.get_memory_label(), kMemUTF16String);
    EXPECT_TRUE(fromUnits.ToUtf8() == utf8);
    Utf16String copy(fromCore);
    EXPECT_TRUE(copy == fromCore);
    EXPECT_TRUE(Utf16String("").empty());
    EXPECT_EQ(Utf16String(nullptr).text()[0], u'\0');
}

TEST(DynamicBitset, ResizeFillsOnlyNewBits)
{
    dynamic_bitset keys;
    keys.resize(670, false);
    // 670 bits need 21 blocks of 32, as 20 blocks hold 640.
    EXPECT_EQ(keys.num_blocks(), 21u);
    keys.set(669);
    keys.set(33);
    EXPECT_TRUE(keys.test(669));
    EXPECT_EQ(keys.blocks()[33 / 32], 1u << (33 % 32));
    keys.set(670); // outside: ignored
    EXPECT_EQ(keys.count(), 2u);

    struct Case
    {
        size_t from, to;
        bool fill;
        size_t setBits;
    };
    const Case cases[] = {
        {0, 40, true, 40}, {10, 40, true, 30}, {40, 10, true, 0}, {33, 64, false, 0}, {5, 70, true, 65}};
    // Growing from 10 to 40 with fill sets bits 10 to 39 and leaves the old ones clear, giving 30.
    // Growing from 5 to 70 also starts inside one block and ends two blocks later.
    for (const Case& c : cases)
    {
        dynamic_bitset b(c.from, false);
        b.resize(c.to, c.fill);
        EXPECT_EQ(b.count(), c.setBits) << c.from << "->" << c.to;
        EXPECT_EQ(b.size(), c.to);
        for (size_t i = 0; i < c.to; ++i)
            EXPECT_EQ(b.test(i), c.fill && i >= c.from) << i;
    }
}
