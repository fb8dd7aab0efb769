/*
 * Checks the rich text parser in two stages: which tags become format change records, and what
 * applying those records does to a stack of text states. The parsing tests go through one helper
 * that turns a string into a record array, then compare positions, flags and parsed values. The
 * last test feeds such an array, in text order, to ApplyFormatChange and watches the top of the
 * stack. Text whose tags do not balance is expected to give no records at all, not a partial list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text-and-canvas/RichText.h"

using namespace TextRendering;

namespace
{
struct Record
{
    int32_t start, length, flags;
};

dynamic_array<RichTextFormatChange> Parse(const std::u16string& text)
{
    dynamic_array<RichTextFormatChange> changes(kMemFont);
    ParseRichText(text.data(), text.size(), changes);
    return changes;
}

struct Case
{
    const char16_t* text;
    std::vector<Record> records; // empty: no markup (unbalanced or no tags)
};
} // namespace

TEST(RichText, RecordsOfTagsAndBalance)
{
    // Start and length count characters of the source text, tags included. In "<b>word</b>" the
    // opening tag is at 0 with length 3, the word fills 3 to 6, and the closing tag is at 7 with
    // length 4. A closing record repeats the flag of its opening tag with 0x8000 added, so 0x1
    // becomes 0x8001.
    const Case cases[] = {
        {u"<b>word</b>", {{0, 3, 0x1}, {7, 4, 0x8001}}},
        {u"<B>x</b>", {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {u"<b><i>x</i></b>", {{0, 3, 0x1}, {3, 3, 0x2}, {7, 4, 0x8002}, {11, 4, 0x8001}}},
        // crossed nesting, unclosed, closing without opening
        {u"<b><i>x</b></i>", {}},
        {u"<b>x", {}},
        {u"x</b>", {}},
        // unknown tags are ordinary characters
        {u"<u>x</u>", {}},
        // attribute names are not tags of their own
        {u"<x=1>a", {}},
        // a quad closes itself; closing it again unbalances
        {u"<quad>a", {{0, 6, 0x20}, {0, 0, 0x8020}}},
        {u"<quad></quad>", {}},
        {u"a<", {}},
        {u"<", {}},
        {u"", {}},
        // a value reaching the end of the text still makes a record
        {u"<size=12", {}},
        {u"<size=12>a</size>", {{0, 9, 0x8}, {10, 7, 0x8008}}},
    };
    for (const Case& c : cases)
    {
        const auto changes = Parse(c.text);
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(changes.size(), c.records.size());
        for (size_t i = 0; i < changes.size(); ++i)
        {
            EXPECT_EQ(changes[i].start, c.records[i].start) << i;
            EXPECT_EQ(changes[i].length, c.records[i].length) << i;
            EXPECT_EQ(changes[i].flags, c.records[i].flags) << i;
        }
    }
}

TEST(RichText, ValuesOfColourSizeAndMaterial)
{
    struct ValueCase
    {
        const char16_t* text;
        uint32_t colour;
        int32_t size;
        int32_t material;
    };
    // Colours compare as RRGGBBAA. Four hex digits are doubled one by one, so #abc8 gives
    // AABBCC88, while five digits or an unknown name leave white. A size is read from its leading
    // digits: 12px gives 12, abc gives 0.
    const ValueCase cases[] = {
        {u"<color=#FF0000>x</color>", 0xFF0000FFu, 0, 0},  {u"<color=red>x</color>", 0xFF0000FFu, 0, 0},
        {u"<color=\"lime\">x</color>", 0x00FF00FFu, 0, 0}, {u"<color=#12345>x</color>", 0xFFFFFFFFu, 0, 0},
        {u"<color=nothing>x</color>", 0xFFFFFFFFu, 0, 0},  {u"<color=#abc8>x</color>", 0xAABBCC88u, 0, 0},
        {u"<size=12px>x</size>", 0xFFFFFFFFu, 12, 0},      {u"<size=abc>x</size>", 0xFFFFFFFFu, 0, 0},
        {u"<size=-3>x</size>", 0xFFFFFFFFu, -3, 0},        {u"<material=2>x</material>", 0xFFFFFFFFu, 0, 2},
    };
    for (const ValueCase& c : cases)
    {
        const auto changes = Parse(c.text);
        // A value that cannot be parsed still yields the opening and closing pair.
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(ColorToHex(changes[0].colour), c.colour);
        EXPECT_EQ(changes[0].size, c.size);
        EXPECT_EQ(changes[0].material, c.material);
    }
}

TEST(RichText, QuadAttributes)
{
    const std::u16string text = u"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5 color=#00FF00>";
    const auto changes = Parse(text);
    ASSERT_EQ(changes.size(), 2u);
    const RichTextFormatChange& q = changes[0];
    EXPECT_EQ(q.flags, kFormatQuad | kFormatMaterial | kFormatSize | kFormatColor);
    EXPECT_EQ(q.material, 1);
    EXPECT_EQ(q.size, 20);
    EXPECT_FLOAT_EQ(q.quadX, 0.5f);
    EXPECT_FLOAT_EQ(q.quadY, 0.f);
    EXPECT_FLOAT_EQ(q.quadWidth, 0.5f);
    EXPECT_FLOAT_EQ(q.quadHeight, 0.5f);
    EXPECT_EQ(ColorToHex(q.colour), 0x00FF00FFu);
    EXPECT_EQ(q.length, int32_t(text.size()));
    // The implied closing record carries all the attribute flags of the quad but covers no
    // characters.
    EXPECT_EQ(changes[1].flags, q.flags | kFormatClosing);
    EXPECT_EQ(changes[1].length, 0);
    // Unparsable numbers keep the defaults.
    const auto bad = Parse(u"<quad width=abc>");
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_FLOAT_EQ(bad[0].quadWidth, 1.f);
}

TEST(RichText, FormatStackFollowsRecords)
{
    const std::u16string text = u"<b><color=blue><size=30>x</size></color></b>";
    const auto changes = Parse(text);
    ASSERT_EQ(changes.size(), 6u);
    dynamic_array<TextFormatState> stack(kMemFont);
    // The base state has style 2, so the bold tag's 1 combines with it to 3 below.
    stack.push_back(TextFormatState{2, {1, 2, 3, 4}, 16, 0});
    ApplyFormatChange(changes[0], stack);
    ApplyFormatChange(changes[1], stack);
    ApplyFormatChange(changes[2], stack);
    // Each opening record pushes one state: 1 + 3 = 4.
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack.back().style, 3);
    EXPECT_EQ(ColorToHex(stack.back().colour), 0x0000FFFFu);
    EXPECT_EQ(stack.back().size, 30);
    ApplyFormatChange(changes[3], stack);
    // Closing the size tag uncovers the state below, which still has the base size.
    EXPECT_EQ(stack.back().size, 16);
    ApplyFormatChange(changes[4], stack);
    ApplyFormatChange(changes[5], stack);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(ColorToHex(stack.back().colour), 0x01020304u);
}
