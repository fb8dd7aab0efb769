/*
 * Tests text helpers for paths, HTML colours and 128-bit identifiers, each through literal inputs
 * and exact expected results. The path tables run several functions on the same input, so their
 * answers can be compared across edge cases such as a root slash, a trailing slash or a leading
 * dot. Colour parsing is checked by packing the result into one number. Identifiers are checked
 * for their text form, then for being non-zero and distinct when freshly created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/core/text/Guid.h"
#include "engine/core/text/HtmlColor.h"
#include "engine/core/text/PathText.h"

namespace
{
std::string S(const CoreString& s)
{
    return std::string(s.data(), s.size());
}

TEST(PathText, JoinAndExtensions)
{
    struct Join
    {
        const char* a;
        const char* b;
        const char* expected;
    };
    // Slashes on both sides of the seam collapse into one, so "a//" and "//b" give "a/b". An empty
    // side adds no slash, and a root "/" on the left keeps its own.
    const Join joins[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a//", "//b", "a/b"},
        {"", "b", "b"},    {"a", "", "a"},     {"/", "b", "/b"},   {"", "", ""},
    };
    for (const Join& j : joins)
        EXPECT_EQ(S(JoinPath(j.a, j.b)), j.expected) << j.a << " + " << j.b;

    EXPECT_EQ(S(JoinNonEmpty("a", ", ", "b")), "a, b");
    // The separator appears only between two non-empty parts, so a missing part leaves no stray
    // comma.
    EXPECT_EQ(S(JoinNonEmpty("", ", ", "b")), "b");
    EXPECT_EQ(S(JoinNonEmpty("a", ", ", "")), "a");
    EXPECT_EQ(S(AddPathExtension("dir/file", "assets")), "dir/file.assets");
    EXPECT_EQ(S(AddPathExtension("dir/file", "")), "dir/file");
}

TEST(PathText, Components)
{
    struct Case
    {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
        const char* stripped;
        const char* skipFirst;
    };
    // A dot counts as an extension only after the last slash, so "a.b/c" has none. In ".hidden"
    // the dot comes first, so the whole name is extension and stripping leaves nothing. The parent
    // of "/file.txt" stays "/" instead of becoming empty. Skipping the first component drops
    // everything up to the first slash, so a leading slash counts as an empty component and "file"
    // leaves nothing.
    const Case cases[] = {
        {"Data/level0.assets", "level0.assets", "Data", "assets", "Data/level0", "level0.assets"},
        {"/file.txt", "file.txt", "/", "txt", "/file", "file.txt"},
        {"file", "file", "", "", "file", ""},
        {"a.b/c", "c", "a.b", "", "a.b/c", "c"},
        {"a/b/c.tar.gz", "c.tar.gz", "a/b", "gz", "a/b/c.tar", "b/c.tar.gz"},
        {"dir/", "", "dir", "", "dir/", ""},
        {"/", "", "/", "", "/", ""},
        {"", "", "", "", "", ""},
        {".hidden", ".hidden", "", "hidden", "", ""},
    };
    for (const Case& c : cases)
    {
        const CoreString path(c.path);
        EXPECT_EQ(S(LastPathComponent(path)), c.last) << c.path;
        EXPECT_EQ(S(ParentDirectory(path)), c.parent) << c.path;
        EXPECT_EQ(S(PathExtension(path)), c.extension) << c.path;
        EXPECT_EQ(S(StripPathExtension(path)), c.stripped) << c.path;
        EXPECT_EQ(S(SkipFirstPathComponent(path)), c.skipFirst) << c.path;
    }
}

TEST(PathText, BeginsWithNoCase)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    };
    // A match must end at a component boundary: the prefix ends in a slash, the path ends there,
    // or the path continues with one. An empty prefix matches everything in the table, even an
    // empty path.
    const Case cases[] = {
        {"Assets/Foo", "assets", true},                                    // followed by '/'
        {"Assets", "ASSETS", true},                                        // same length
        {"AssetsBar/x", "assets", false},                                  // not at a boundary
        {"assetsbar", "Assets/", false},  {"Assets/Foo", "assets/", true}, // prefix ends with '/'
        {"As", "assets", false},          {"anything", "", true},          {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathBeginsWithNoCase(c.path, c.prefix), c.expected) << c.path << " / " << c.prefix;
}

TEST(HtmlColor, NamesAndHexForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t rgba;
    };
    // Short forms double each digit, so #F0a8 becomes FF 00 AA 88. Without alpha digits the colour
    // is opaque: #123456 gives 123456FF. Names ignore case but must match completely, so a
    // trailing blank fails, and "grey" is known while "gray" is not.
    const Case cases[] = {
        {"red", true, 0xFF0000FF},
        {"Cyan", true, 0x00FFFFFF},
        {"BLUE", true, 0x0000FFFF},
        {"darkblue", true, 0x0000A0FF},
        {"lightblue", true, 0xADD8E6FF},
        {"purple", true, 0x800080FF},
        {"yellow", true, 0xFFFF00FF},
        {"lime", true, 0x00FF00FF},
        {"fuchsia", true, 0xFF00FFFF},
        {"white", true, 0xFFFFFFFF},
        {"silver", true, 0xC0C0C0FF},
        {"grey", true, 0x808080FF},
        {"black", true, 0x000000FF},
        {"orange", true, 0xFFA500FF},
        {"brown", true, 0xA52A2AFF},
        {"maroon", true, 0x800000FF},
        {"green", true, 0x008000FF},
        {"olive", true, 0x808000FF},
        {"navy", true, 0x000080FF},
        {"teal", true, 0x008080FF},
        {"aqua", true, 0x00FFFFFF},
        {"magenta", true, 0xFF00FFFF},
        {"#f00", true, 0xFF0000FF},
        {"#F0a8", true, 0xFF00AA88},
        {"#123456", true, 0x123456FF},
        {"#12345678", true, 0x12345678},
        {"#aBcDeF", true, 0xABCDEFFF},
        // Failures leave every bit set.
        {"gray", false, 0xFFFFFFFF},
        {"#12", false, 0xFFFFFFFF},
        {"#12345", false, 0xFFFFFFFF},
        {"#1234567", false, 0xFFFFFFFF},
        {"#123456789", false, 0xFFFFFFFF},
        {"#12g456", false, 0xFFFFFFFF},
        {"", false, 0xFFFFFFFF},
        {"#", false, 0xFFFFFFFF},
        {"lightblue1", false, 0xFFFFFFFF},
        {"red ", false, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
    {
        // Starts with values that no case expects, so a failed parse must actually write the
        // colour. Its result equals that of "white", which leaves the return value as the way to
        // tell them apart.
        ColorRGBA32 color{1, 2, 3, 4};
        EXPECT_EQ(ParseHtmlColor(c.text, color), c.ok) << c.text;
        EXPECT_EQ(ColorToHex(color), c.rgba) << c.text;
    }
}

TEST(Guid, TextFormsAndFreshValues)
{
    Guid g;
    // Each word prints as eight hex digits, highest digit first and zero-padded, so the zero in
    // data[2] still takes eight places.
    g.data[0] = 0x01234567;
    g.data[1] = 0x89abcdef;
    g.data[2] = 0x0;
    g.data[3] = 0xfedcba98;
    EXPECT_EQ(S(GuidToString(g)), "0123456789abcdef00000000fedcba98");

    const uint8_t hash[16] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0x10, 0x20, 0x30,
                              0x40, 0x50, 0x60, 0x70, 0x8a, 0x9b, 0xac, 0xbd};
    // Here the input is bytes, printed in memory order with two digits each.
    EXPECT_EQ(S(Hash128ToString(hash)), "00017f80ff102030405060708a9bacbd");

    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        const Guid fresh = CreateGuid();
        EXPECT_FALSE(fresh.IsZero());
        // insert reports false in second when the text is already present, so a repeat among the
        // 64 values fails.
        EXPECT_TRUE(seen.insert(S(GuidToString(fresh))).second);
    }
}
} // namespace
