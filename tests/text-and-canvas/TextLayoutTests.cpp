#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/text-and-canvas/TextGenerator.h"
#include "tests/text-and-canvas/FontTestSupport.h"

using namespace TextRendering;

namespace
{
// A static font with round metrics: size 10, ascent 8, descent -2, line
// height 12 (leading 2). Letters a..f advance 10 with quad {1, 7, 8, -9}; the
// space advances 5. Anything else is missing.
struct GridFont
{
    FontImpl font;
    GridFont()
    {
        font.m_FontSize = 10;
        font.m_Ascent = 8.f;
        font.m_Descent = -2.f;
        font.m_LineSpacing = 12.f;
        for (char c = 'a'; c <= 'f'; ++c)
        {
            CharacterInfo info;
            info.index = c;
            info.uv = Rectf(float(c - 'a') / 8.f, 0.5f, 0.125f, -0.25f);
            info.vert = Rectf(1, 7, 8, -9);
            info.advance = 10.f;
            font.m_CharacterRects.push_back(info);
        }
        CharacterInfo space;
        space.index = ' ';
        space.advance = 5.f;
        font.m_CharacterRects.push_back(space);
        font.RebuildCharacterCache();
    }
};

struct Laid
{
    dynamic_array<UIVertex> vertices{kMemFont};
    std::vector<Vector2f> positions;
    std::vector<UILineInfo> lines;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    bool fits = false;
    Rectf bounds;
};

Laid Lay(FontImpl& font, const std::u16string& text, float wrap = 0.f, int32_t alignment = kAlignLeft,
         bool rich = false, float lineSpacing = 1.f, int32_t tabSize = 4, float height = 3.402823466e+38f)
{
    Laid out;
    TextLayoutSettings s;
    s.text = text.data();
    s.length = text.size();
    s.font = &font;
    s.extentsWidth = wrap;
    s.extentsHeight = height;
    s.alignment = alignment;
    s.richText = rich;
    s.lineSpacing = lineSpacing;
    s.tabSize = tabSize;
    TextLayout layout(s, out.vertices);
    layout.Prepare();
    out.fits = layout.Layout();
    out.bounds = layout.Bounds();
    out.vertexCount = layout.GetVertexCount();
    for (size_t i = 0; i < layout.GetCharacterCount(); ++i)
        out.positions.push_back(layout.GetPositions()[i]);
    for (const UILineInfo& l : layout.GetLines())
        out.lines.push_back(l);
    for (int32_t m = 0; m < kMaxTextMaterials; ++m)
        out.indexCount += layout.GetIndices(m).size();
    return out;
}

// Top-left vertex of character n.
Vector3f TopLeft(const Laid& l, size_t n)
{
    return l.vertices[4 * n].position;
}
} // namespace

TEST(TextLayout, OneLineEmptyTextAndVertexCounts)
{
    GridFont g;
    struct Case
    {
        const char16_t* text;
        size_t vertices, indices, lines;
    };
    const Case cases[] = {
        {u"", 4, 0, 1},      {u"a b", 16, 12, 1}, // the space's quad is flat and has no indices
        {u"ab", 12, 12, 1},  {u"a\nb", 16, 12, 2},
        {u"azb", 16, 18, 1}, // a missing character still gets its (empty) quad
    };
    for (const Case& c : cases)
    {
        const Laid l = Lay(g.font, c.text);
        EXPECT_EQ(l.vertexCount, c.vertices);
        EXPECT_EQ(l.indexCount, c.indices);
        EXPECT_EQ(l.lines.size(), c.lines);
        EXPECT_TRUE(l.fits);
    }
    const Laid ab = Lay(g.font, u"ab");
    // First baseline at the ascent (8): 'a' spans x 1..9, y 1..10.
    EXPECT_EQ(TopLeft(ab, 0).x, 1.f);
    EXPECT_EQ(TopLeft(ab, 0).y, 1.f);
    EXPECT_EQ(ab.vertices[2].position.x, 9.f);
    EXPECT_EQ(ab.vertices[2].position.y, 10.f);
    EXPECT_EQ(TopLeft(ab, 1).x, 11.f);
    EXPECT_EQ(ab.bounds, Rectf(0, 0, 20, 10));
    ASSERT_EQ(ab.lines.size(), 1u);
    EXPECT_EQ(ab.lines[0].startCharIdx, 0);
    EXPECT_EQ(ab.lines[0].height, 12);
    EXPECT_EQ(ab.lines[0].topY, 0.f);
    EXPECT_EQ(ab.lines[0].leading, 2.f);
    // The missing 'z' advances nothing: 'b' follows 'a' directly.
    const Laid azb = Lay(g.font, u"azb");
    EXPECT_EQ(TopLeft(azb, 2).x, 11.f);
    EXPECT_EQ(Lay(g.font, u"").positions[0].y, 0.f);
}

TEST(TextLayout, WrappingAlignmentAndLongWords)
{
    GridFont g;
    struct Case
    {
        const char16_t* text;
        float wrap;
        int32_t alignment;
        std::vector<int32_t> lineStarts;
        std::vector<float> firstX; // top-left x of each line's first character
        bool fits;
        Rectf bounds;
    };
    const Case cases[] = {
        // trailing space counted in the widest line (25) but not aligned
        {u"ab cd", 25.f, kAlignLeft, {0, 3}, {1, 1}, true, Rectf(0, 0, 25, 22)},
        {u"ab cd", 25.f, kAlignRight, {0, 3}, {-19, -19}, true, Rectf(-25, 0, 25, 22)},
        {u"ab cd", 25.f, kAlignCenter, {0, 3}, {-9, -9}, true, Rectf(-12.5f, 0, 25, 22)},
        // a word longer than the line breaks before the first character that does not fit
        {u"abcd", 25.f, kAlignLeft, {0, 2}, {1, 1}, false, Rectf(0, 0, 20, 22)},
        {u"abcdef", 25.f, kAlignLeft, {0, 2, 4}, {1, 1, 1}, false, Rectf(0, 0, 20, 34)},
        {u"ab\ncd", 0.f, kAlignLeft, {0, 3}, {1, 1}, true, Rectf(0, 0, 20, 22)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        const Laid l = Lay(g.font, c.text, c.wrap, c.alignment);
        ASSERT_EQ(l.lines.size(), c.lineStarts.size());
        for (size_t i = 0; i < l.lines.size(); ++i)
        {
            EXPECT_EQ(l.lines[i].startCharIdx, c.lineStarts[i]);
            EXPECT_EQ(l.lines[i].topY, 12.f * float(i));
            EXPECT_EQ(TopLeft(l, size_t(c.lineStarts[i])).x, c.firstX[i]);
            EXPECT_EQ(TopLeft(l, size_t(c.lineStarts[i])).y, 12.f * float(i) + 1.f);
        }
        EXPECT_EQ(l.fits, c.fits);
        EXPECT_EQ(l.bounds, c.bounds);
    }
}

TEST(TextLayout, LineSpacingTabsAndBoxHeight)
{
    GridFont g;
    // Later lines are line spacing x (leading + ascent - previous descent) apart.
    const Laid doubled = Lay(g.font, u"a\nb\nc", 0.f, kAlignLeft, false, 2.f);
    ASSERT_EQ(doubled.lines.size(), 3u);
    EXPECT_EQ(doubled.lines[1].topY, 24.f);
    EXPECT_EQ(doubled.lines[2].topY, 48.f);
    const Laid half = Lay(g.font, u"a\nb", 0.f, kAlignLeft, false, 0.5f);
    EXPECT_EQ(half.lines[1].topY, 6.f);
    // Tab stops every tab size x space advance (8 x 5 = 40).
    const Laid tabs = Lay(g.font, u"\tb\t\tc", 0.f, kAlignLeft, false, 1.f, 8);
    EXPECT_EQ(TopLeft(tabs, 1).x, 41.f);
    EXPECT_EQ(TopLeft(tabs, 4).x, 121.f);
    const Laid tab = Lay(g.font, u"a\tb", 0.f, kAlignLeft, false, 1.f, 4);
    EXPECT_EQ(TopLeft(tab, 2).x, 21.f);
    // A box 15 high holds one line (8 + 2) but not the second (20 + 2).
    const Laid cut = Lay(g.font, u"ab\ncd", 0.f, kAlignLeft, false, 1.f, 4, 15.f);
    EXPECT_FALSE(cut.fits);
    EXPECT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.indexCount, 12u);
}

TEST(TextLayout, RichTextTagsAreInvisibleAndChangeTheFormat)
{
    GridFont g;
    struct Case
    {
        const char16_t* text;
        size_t indices;     // visible quads x 6
        float secondGlyphX; // top-left x of the last glyph
        uint32_t firstColour;
    };
    const Case cases[] = {
        {u"<color=red>a</color>b", 12, 11, 0xFF0000FFu},
        {u"<color=#00ff00><color=blue>a</color></color>b", 12, 11, 0x0000FFFFu},
        // unclosed, stray attribute and unknown tags are drawn as characters
        // (none of their characters is in the font: zero width)
        {u"<i>ab", 6 * 5, 11, 0xFFFFFFFFu},
        {u"<x=1>ab", 6 * 7, 11, 0xFFFFFFFFu},
        {u"<u>ab</u>", 6 * 9, 11, 0xFFFFFFFFu},
        // names ignore case, so these balance and draw only the letters
        {u"<COLOR=lime>a</color>b", 12, 11, 0x00FF00FFu},
        {u"<B><i>a</I></b>b", 12, 11, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        const std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const Laid l = Lay(g.font, text, 0.f, kAlignLeft, true);
        EXPECT_EQ(l.indexCount, c.indices);
        const size_t a = text.rfind(u'a');
        const size_t b = text.rfind(u'b');
        EXPECT_EQ(ColorToHex(l.vertices[4 * a].color), c.firstColour);
        EXPECT_EQ(ColorToHex(l.vertices[4 * b].color), 0xFFFFFFFFu);
        EXPECT_EQ(TopLeft(l, b).x, c.secondGlyphX);
        EXPECT_EQ(l.vertexCount, 4 * (text.size() + 1));
    }
    // A size tag raises the line: its metrics at 20 are ascent 16, descent -4.
    const Laid big = Lay(g.font, u"<size=20>a</size>b", 0.f, kAlignLeft, true);
    EXPECT_EQ(big.lines[0].topY, 0.f);
    EXPECT_EQ(TopLeft(big, 17).y, 16.f - 7.f);
    EXPECT_EQ(big.bounds.height, 20.f);
}

TEST(TextLayout, QuadTagsDrawImagesInline)
{
    GridFont g;
    const std::u16string text = u"a<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>b";
    const Laid l = Lay(g.font, text, 0.f, kAlignLeft, true);
    const size_t q = 1;
    // A 20 x 20 image standing on the baseline (16 at size 20) after 'a'.
    EXPECT_EQ(l.vertices[4 * q].position.x, 10.f);
    EXPECT_EQ(l.vertices[4 * q + 2].position.x, 30.f);
    EXPECT_EQ(l.vertices[4 * q + 2].position.y - l.vertices[4 * q].position.y, 20.f);
    EXPECT_EQ(l.vertices[4 * q].uv0.x, 0.5f);
    EXPECT_EQ(l.vertices[4 * q].uv0.y, 0.5f);
    EXPECT_EQ(l.vertices[4 * q + 2].uv0.x, 1.f);
    EXPECT_EQ(l.vertices[4 * q + 2].uv0.y, 0.f);
    EXPECT_EQ(TopLeft(l, text.size() - 1).x, 31.f);
    EXPECT_EQ(l.indexCount, 18u);
}

TEST(TextLayout, CharacterIndexAtAWidth)
{
    GridFont g;
    struct Case
    {
        const char16_t* text;
        float width;
        int32_t index;
    };
    const Case cases[] = {
        {u"abc", 25.f, 2}, {u"abc", 30.f, 3},   {u"abc", 5.f, 0}, {u"a b", 14.f, 1},
        {u"a b", 15.f, 2}, {u"azb", 100.f, -1}, {u"", 10.f, 0},
    };
    for (const Case& c : cases)
    {
        const std::u16string text(c.text);
        EXPECT_EQ(GetCharacterIndexAtWidth(g.font, text.data(), text.size(), 10, 0, c.width), c.index)
            << std::string(text.begin(), text.end()) << " " << c.width;
    }
}

namespace
{
TextGenerationSettings GridSettings(FontImpl& font)
{
    TextGenerationSettings s;
    s.font = &font;
    s.extents = Vector2f(100.f, 50.f);
    s.pivot = Vector2f(0.f, 1.f);
    return s;
}
} // namespace

TEST(TextGenerator, AnchorsPivotAndErrors)
{
    GridFont g;
    NativeTextGenerator gen;
    int32_t errors = 0;
    TextGenerationSettings s = GridSettings(g.font);
    s.anchor = 2; // upper right
    Populate(gen, "ab", 2, s, errors);
    ASSERT_TRUE(gen.success);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(gen.vertexCount, 12u);
    EXPECT_EQ(gen.vertices[0].position.x, 81.f);
    EXPECT_EQ(gen.vertices[0].position.y, -1.f);
    EXPECT_EQ(gen.vertices[6].position.x, 99.f);
    EXPECT_EQ(gen.vertices[6].position.y, -10.f);
    ASSERT_EQ(gen.characters.size(), 3u);
    EXPECT_EQ(gen.characters[1].cursorPos.x, 90.f);
    EXPECT_EQ(gen.characters[1].charWidth, 10.f);
    // Lower left with the pivot at the centre: text bottom at -height/2.
    s.anchor = 6;
    s.pivot = Vector2f(0.5f, 0.5f);
    Populate(gen, "ab", 2, s, errors);
    EXPECT_EQ(gen.vertices[2].position.x, 9.f - 50.f);
    EXPECT_EQ(gen.vertices[2].position.y, -25.f);
    ASSERT_EQ(gen.lines.size(), 1u);
    EXPECT_EQ(gen.lines[0].topY, -15.f);
    // A static font asked for another size answers error bit 1; no font, bit 4.
    s.fontSize = 12;
    Populate(gen, "a", 1, s, errors);
    EXPECT_EQ(errors, 1);
    s.font = nullptr;
    Populate(gen, "a", 1, s, errors);
    EXPECT_EQ(errors, 4);
    EXPECT_FALSE(gen.success);
}

TEST(TextGenerator, OverflowingTextKeepsItsRectangleForAlignmentAndExtents)
{
    GridFont g;
    NativeTextGenerator gen;
    int32_t errors = 0;
    TextGenerationSettings s = GridSettings(g.font);
    s.horizontalOverflow = 1;
    s.verticalOverflow = 1;
    s.anchor = 2; // upper right, pivot at the upper left
    // 14 glyphs of 10: one line of 140 in a rectangle 100 wide.
    Populate(gen, "abcdefabcdefab", 14, s, errors);
    ASSERT_TRUE(gen.success);
    ASSERT_EQ(gen.lines.size(), 1u) << "overflow never wraps";
    EXPECT_EQ(gen.rectSize.x, 100.f + 0.0001f) << "the rectangle, not the unbounded layout limit";
    EXPECT_EQ(gen.rectSize.y, 50.f + 0.0001f);
    // Right-aligned at x 100: the line starts at 100 - 140, its first quad 1 further.
    EXPECT_EQ(gen.vertices[0].position.x, -39.f);
    EXPECT_EQ(gen.vertices[0].position.y, -1.f);
    EXPECT_EQ(gen.characters[13].cursorPos.x, 90.f);
    // Bounds asked for: the rectangle is the text's own.
    s.updateBounds = true;
    Populate(gen, "abcdefabcdefab", 14, s, errors);
    EXPECT_EQ(gen.rectSize.x, 140.f);
}

TEST(TextGenerator, BestFitFindsTheLargestSizeThatFits)
{
    GridFont g;
    NativeTextGenerator gen;
    int32_t errors = 0;
    TextGenerationSettings s = GridSettings(g.font);
    s.fontSize = 40;
    s.bestFit = true;
    s.minSize = 10;
    s.maxSize = 40;
    // One line needs round(0.8 s) + round(0.2 s): 22 at 22, 23 at 23.
    s.extents = Vector2f(1000.f, 22.f);
    Populate(gen, "ab", 2, s, errors);
    EXPECT_EQ(gen.fontSizeUsed, 22);
    s.extents = Vector2f(1000.f, 5.f);
    Populate(gen, "ab", 2, s, errors);
    EXPECT_EQ(gen.fontSizeUsed, 10);
    // Both overflow modes switch best fit off.
    s.verticalOverflow = 1;
    s.horizontalOverflow = 1;
    Populate(gen, "ab", 2, s, errors);
    EXPECT_EQ(gen.fontSizeUsed, 40);
}

namespace
{
struct RefreshingText
{
    FontImpl* font = nullptr;
    NativeTextGenerator gen;
    std::string text;
    int32_t populates = 0;
    void Run()
    {
        TextGenerationSettings s;
        s.font = font;
        s.fontSize = 64;
        s.extents = Vector2f(2000.f, 2000.f);
        s.pivot = Vector2f(0.f, 1.f);
        int32_t errors = 0;
        Populate(gen, text.data(), text.size(), s, errors);
        ++populates;
    }
};
RefreshingText* g_Text = nullptr;
void Refresh(FontImpl*)
{
    if (g_Text != nullptr)
        g_Text->Run();
}
} // namespace

TEST(TextGenerator, TextsAreRegeneratedAfterTheFontTextureIsRebuilt)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 64));
    RefreshingText shown;
    shown.font = &font;
    shown.text = "Quiz";
    g_Text = &shown;
    FontImpl::RefreshTextsCallbacks().Register(&Refresh);
    fonttest::g_Frame = 3;
    shown.Run();
    const Vector2f before = shown.gen.vertices[0].uv0;
    // Another text in the same frame overflows the 256 x 256 texture.
    RefreshingText other;
    other.font = &font;
    for (char c = 'A'; c <= 'Z'; ++c)
        other.text += c;
    for (char c = 'a'; c <= 'z'; ++c)
        other.text += c;
    for (char c = '0'; c <= '9'; ++c)
        other.text += c;
    other.Run();
    FontImpl::RefreshTextsCallbacks().Unregister(&Refresh);
    g_Text = nullptr;
    fonttest::g_Frame = 1;
    EXPECT_GT(texture.GetHeight(), 256);
    EXPECT_EQ(shown.populates, 2);
    // Every glyph of the regenerated text samples where the font now has it.
    for (size_t i = 0; i < shown.text.size(); ++i)
    {
        Rectf uv, vert;
        bool flipped = false;
        int32_t errors = 0;
        ASSERT_TRUE(font.LookupCharacter(shown.text[i], 64, 0, 1.f, errors, uv, vert, flipped));
        const Vector2f expectedTopLeft = flipped ? Vector2f(uv.x + uv.width, uv.y) : Vector2f(uv.x, uv.y + uv.height);
        EXPECT_FLOAT_EQ(shown.gen.vertices[4 * i].uv0.x, expectedTopLeft.x) << i;
        EXPECT_FLOAT_EQ(shown.gen.vertices[4 * i].uv0.y, expectedTopLeft.y) << i;
    }
    EXPECT_FALSE(before.x == shown.gen.vertices[0].uv0.x && before.y == shown.gen.vertices[0].uv0.y);
}

TEST(TextLayout, HighMaterialsFallBackToTheFirstAndLongTextsAreCut)
{
    GridFont g;
    struct Case
    {
        const char16_t* text;
        int32_t materials;
        size_t firstMaterialIndices;
    };
    const Case cases[] = {
        {u"a<material=2>b</material>", 3, 6},
        // only eight materials: index 9 draws with the first
        {u"a<material=9>b</material>", 1, 12},
        {u"ab", 1, 12},
    };
    for (const Case& c : cases)
    {
        const std::u16string text(c.text);
        dynamic_array<UIVertex> vertices(kMemFont);
        TextLayoutSettings s;
        s.text = text.data();
        s.length = text.size();
        s.font = &g.font;
        s.richText = true;
        TextLayout layout(s, vertices);
        layout.Prepare();
        layout.Layout();
        EXPECT_EQ(layout.GetMaterialCount(), c.materials) << std::string(text.begin(), text.end());
        EXPECT_EQ(layout.GetIndices(0).size(), c.firstMaterialIndices) << std::string(text.begin(), text.end());
    }
    // Four vertices per character must stay within 16-bit indices: 16382
    // characters and the closing line feed are laid out, the rest dropped.
    const Laid cut = Lay(g.font, std::u16string(16390, u'a'));
    EXPECT_EQ(cut.vertexCount, 4u * 16383u);
    EXPECT_EQ(cut.positions.size(), 16383u);
    EXPECT_EQ(cut.positions[16381].x, 16381.f * 10.f);
}
