/*
 * Tests FontImpl in both of its forms. Static fonts answer from a character table filled by hand,
 * including the scaling of old grid fonts. Dynamic fonts are made by MakeDynamicFont, given
 * characters through CacheCharacters and then checked by ExpectTextureMatchesPacking, which
 * renders each glyph again and compares it with the texture. Frame counter and callback lists are
 * shared by the process, so tests that touch them restore them at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/text-and-canvas/FontImpl.h"
#include "tests/text-and-canvas/FontTestSupport.h"

using namespace TextRendering;

namespace
{
// The u coordinate follows the code modulo 8, so neighbouring codes get different rectangles: 'A'
// (65) gives 0.1. A size of 0 leaves the glyph without a size of its own.
CharacterInfo Glyph(int32_t index, float advance, int32_t size = 0)
{
    CharacterInfo c;
    c.index = index;
    c.uv = Rectf(0.1f * float(index % 8), 0.f, 0.1f, 0.1f);
    c.vert = Rectf(0, 0, 8, -10);
    c.advance = advance;
    c.size = size;
    return c;
}

// Texel box of a packed glyph: left, top, width, height.
struct Box
{
    int32_t x, y, w, h;
};

// The uv height is negative, so y plus height is the lower edge in v and becomes the first texel
// row. For uv (0.25, 0.5, 0.125, -0.25) on 256 by 256 the box is x 64, y 64, 32 wide and 64 high.
// Rounding, not truncation, absorbs the small errors of the stored fractions.
Box TexelBox(const CharacterInfo& c, int32_t width, int32_t height)
{
    return Box{int32_t(std::lround(c.uv.x * width)), int32_t(std::lround((c.uv.y + c.uv.height) * height)),
               int32_t(std::lround(c.uv.width * width)), int32_t(std::lround(-c.uv.height * height))};
}

// Every inked texel lies in some glyph box, the boxes do not overlap, and a
// glyph's box holds exactly the pixels FreeType renders for it (transposed
// for flipped glyphs), inside its padding.
void ExpectTextureMatchesPacking(FontImpl& font, const FontTextureImage& texture)
{
    const int32_t W = texture.GetWidth(), H = texture.GetHeight();
    // One byte per texel, set for each texel inside a glyph box. It serves twice: a texel already
    // set means two boxes overlap, and ink on an unset texel at the end means a stray pixel.
    std::vector<uint8_t> covered(size_t(W) * size_t(H), 0);
    const int32_t pad = font.m_CharacterPadding;
    for (const CharacterInfo& c : font.GetCharacterCache())
    {
        const Box b = TexelBox(c, W, H);
        // The bounds are checked before the box is used to index covered. A failed ASSERT leaves
        // this function alone; the calling test goes on.
        ASSERT_GE(b.x, 0);
        ASSERT_GE(b.y, 0);
        ASSERT_LE(b.x + b.w, W);
        ASSERT_LE(b.y + b.h, H);
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            for (int32_t x = b.x; x < b.x + b.w; ++x)
            {
                ASSERT_EQ(covered[size_t(y) * W + x], 0) << "boxes overlap at " << x << "," << y;
                covered[size_t(y) * W + x] = 1;
            }
        RenderedGlyph g;
        FT_Face face = font.FindOSFontFace(c.style, uint32_t(c.index + font.m_AsciiStartOffset));
        ASSERT_NE(face, nullptr);
        ASSERT_TRUE(RenderFaceGlyph(face, uint32_t(c.index), c.size, c.style, c.scale, 0, g));
        // A flipped glyph is stored with its sides swapped, so width and height are exchanged
        // before they are compared with the box less its padding.
        const int32_t gw = c.flipped ? g.rows : g.width;
        const int32_t gh = c.flipped ? g.width : g.rows;
        ASSERT_EQ(b.w, gw + 2 * pad);
        ASSERT_EQ(b.h, gh + 2 * pad);
        for (int32_t r = 0; r < gh; ++r)
            for (int32_t col = 0; col < gw; ++col)
            {
                // Flipping mirrors across the anti-diagonal. For a glyph 3 wide and 2 high, stored
                // as 2 by 3, the stored texel at row 0, column 0 comes from source row 1, column
                // 2, and the one at row 2, column 1 from source row 0, column 0.
                const uint8_t expected = c.flipped ? g.bitmap[(g.rows - 1 - col) * g.pitch + (g.width - 1 - r)]
                                                   : g.bitmap[r * g.pitch + col];
                ASSERT_EQ(texture.At(b.x + pad + col, b.y + pad + r), expected) << "glyph " << c.index;
            }
    }
    // The loop above proves that the glyphs are where they should be; this one proves that nothing
    // else is, such as ink left over from before a rebuild.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
        {
            if (texture.At(x, y) != 0)
            {
                ASSERT_EQ(covered[size_t(y) * W + x], 1) << "ink outside every glyph at " << x << "," << y;
            }
        }
}

// Requests text without markup and at scale 1, the case that most of these tests need.
bool Cache(FontImpl& font, const std::u16string& text, int32_t size, int32_t style = 0)
{
    return font.CacheCharacters(text.data(), text.size(), size, style, nullptr, 1.f);
}
} // namespace

TEST(StaticFont, LookupsAnswerTheFontsOwnSizeAndStyleWithErrorBits)
{
    FontImpl font;
    font.m_FontSize = 16;
    font.m_CharacterRects.push_back(Glyph('A', 9.f));
    font.m_CharacterRects.push_back(Glyph('B', 10.f, 16));
    font.m_Tracking = 2.f;
    // The table was filled directly, so the lookup cache has to be rebuilt before the first query.
    font.RebuildCharacterCache();
    struct Case
    {
        int32_t code, size, style, errors;
        float advance;
    };
    // A static font has one size and style, so other requests still get its glyph but set an error
    // bit: 1 for the size, 2 for the style, 3 for both. Size 0 means the font's own. Advances are
    // multiplied by the tracking of 2, so 9 becomes 18. The absent 'C' gives advance 0 and no
    // error bit.
    const Case cases[] = {
        {'A', 16, 0, 0, 18.f}, {'A', 0, 0, 0, 18.f},   {'A', 20, 0, 1, 18.f},
        {'B', 16, 1, 2, 20.f}, {'B', 600, 3, 3, 20.f}, {'C', 16, 0, 0, 0.f},
    };
    for (const Case& c : cases)
    {
        int32_t errors = 0;
        EXPECT_FLOAT_EQ(font.GetCharacterAdvance(c.code, c.size, c.style, 1.f, errors), c.advance) << char(c.code);
        EXPECT_EQ(errors, c.errors) << char(c.code);
    }
    Rectf uv, vert;
    // Starts as true so that the false expected below must have been written by the lookup.
    bool flipped = true;
    int32_t errors = 0;
    EXPECT_TRUE(font.LookupCharacter('A', 16, 0, 1.f, errors, uv, vert, flipped));
    EXPECT_EQ(vert, Rectf(0, 0, 8, -10));
    EXPECT_FALSE(flipped);
    EXPECT_FALSE(font.LookupCharacter('Z', 16, 0, 1.f, errors, uv, vert, flipped));
    // A failed lookup clears the rectangle; without that, uv would still hold the one found for
    // 'A'.
    EXPECT_EQ(uv, Rectf());
    EXPECT_TRUE(font.HasCharacter('B'));
    EXPECT_FALSE(font.HasCharacter('Z'));
}

TEST(StaticFont, TablePositionsCaseConversionAndKerning)
{
    FontImpl font;
    font.m_FontSize = 12;
    font.m_AsciiStartOffset = 32;
    // The entries carry index -1, so they can be found by position alone, and each advance equals
    // its position, which tells the test which entry answered.
    for (int i = 0; i < 60; ++i)
        font.m_CharacterRects.push_back(Glyph(-1, float(i)));
    font.RebuildCharacterCache();
    int32_t errors = 0;
    // 'Q' (81) sits at table position 81 - 32 = 49.
    EXPECT_FLOAT_EQ(font.GetCharacterAdvance('Q', 12, 0, 1.f, errors), 49.f);
    font.m_ConvertCase = 1;
    // The result is a table position, not a character code: 'q' becomes 'Q' (81), less the offset
    // of 32, which is 49. Digits have no case, so '7' (55) just becomes 23.
    EXPECT_EQ(font.ConvertCharacter('q'), 'Q' - 32);
    EXPECT_EQ(font.ConvertCharacter('Q'), 'Q' - 32);
    EXPECT_EQ(font.ConvertCharacter('7'), '7' - 32);
    font.m_ConvertCase = 2;
    EXPECT_EQ(font.ConvertCharacter('Q'), 'q' - 32);
    // Only the low byte, as a signed byte, takes part in conversion.
    EXPECT_EQ(font.ConvertCharacter(0x151), 'q' - 32);
    // Found by fuzzing: a stored offset far from the codes wraps, 65 minus
    // -2147483583 being 2^31, which as a 32-bit index is -2^31.
    font.m_AsciiStartOffset = -2147483583;
    // Conversion is switched off so that 65 reaches the subtraction unchanged and the wrapped
    // result depends on the offset alone.
    font.m_ConvertCase = 0;
    EXPECT_EQ(font.ConvertCharacter(65), INT32_MIN);
    EXPECT_FALSE(font.HasCharacter(65));
    font.m_AsciiStartOffset = 32;
    font.m_ConvertCase = 2;
    font.m_KerningValues.push_back(KerningPair{'A', 'V', -2.f});
    font.m_KerningValues.push_back(KerningPair{'V', 'A', -1.5f});
    float amount = 0.f;
    // Pairs are ordered: V before A gives -1.5, not the -2 stored for A before V. An unlisted pair
    // and a negative code both report that there is no kerning.
    EXPECT_TRUE(font.GetKerning('V', 'A', amount));
    EXPECT_FLOAT_EQ(amount, -1.5f);
    EXPECT_FALSE(font.GetKerning('A', 'A', amount));
    EXPECT_FALSE(font.GetKerning(-1, 'A', amount));
}

TEST(StaticFont, ALegacyGridFontTakesItsScaleFromItsTexture)
{
    struct Case
    {
        int32_t textureWidth; // 0: no texture
        float scale, quad, advance, lineSpacing;
    };
    // 16 columns on a 256-texel texture: scale 1/16, cells 16 x 16.
    const Case cases[] = {{256, 1.f / 16.f, 16.f, 16.f, 32.f}, {0, 1.f, 1.f, 1.f, 2.f}};
    for (const Case& c : cases)
    {
        FontImpl font;
        FontTextureImage texture;
        if (c.textureWidth > 0)
        {
            // The texture needs its size before AwakeFromLoad, since the cell size is worked out
            // from its width there.
            ASSERT_TRUE(texture.Reinitialise(c.textureWidth, c.textureWidth));
            font.m_Texture = &texture;
        }
        // A negative scale marks a grid font that is still to be scaled; its magnitude is the
        // number of columns.
        font.m_PixelScale = -16.f;
        font.m_LineSpacing = 2.f;
        for (int32_t i = 0; i < 4; ++i)
        {
            CharacterInfo info;
            info.index = i;
            info.vert = Rectf(0, 0, 1, -1);
            info.advance = 1.f;
            font.m_CharacterRects.push_back(info);
        }
        font.AwakeFromLoad(false);
        EXPECT_FLOAT_EQ(font.m_PixelScale, c.scale);
        // The awake rewrites the table in place, so the entries are read directly and not through
        // a lookup.
        EXPECT_EQ(font.m_CharacterRects[3].vert, Rectf(0, 0, c.quad, -c.quad));
        EXPECT_FLOAT_EQ(font.m_CharacterRects[3].advance, c.advance);
        EXPECT_FLOAT_EQ(font.m_LineSpacing, c.lineSpacing);
    }
}

TEST(DynamicFont, LoadsNamesAndMetricsFromItsData)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 20));
    ASSERT_FALSE(font.m_FontNames.empty());
    EXPECT_STREQ(font.m_FontNames[0].c_str(), "DejaVu Sans");
    // DejaVu Sans: ascender 1901, height 2384 of 2048 units.
    EXPECT_NEAR(font.m_Ascent, 20.f * 1901.f / 2048.f, 1e-3f);
    EXPECT_NEAR(font.m_LineSpacing, 20.f * 2384.f / 2048.f, 1e-3f);
    // The first reset widens the block to the power of two at or above 8 x 20.
    EXPECT_EQ(font.GetBlockSize(), 256);
    EXPECT_EQ(texture.GetHeight(), 256);
}

TEST(DynamicFont, RequestedCharactersArePackedWhereTheirUVsSay)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 24));
    // The bold request that follows repeats letters of this text. Glyphs are kept per style, so
    // 'o', 'l' and 'd' are stored a second time and do not reuse the plain ones.
    ASSERT_TRUE(Cache(font, u"Hello, packed world! -_=", 24));
    ASSERT_TRUE(Cache(font, u"Bold", 24, kStyleBold));
    // 17 distinct characters (the space among them) plus 4 bold ones.
    EXPECT_EQ(font.GetCharacterCache().size(), 21u);
    ExpectTextureMatchesPacking(font, texture);
    // Wide glyphs are stored across the anti-diagonal, tall ones are not.
    bool sawDash = false;
    // sawDash guards the check itself: if none of the three wide characters were in the cache, the
    // loop would pass without testing anything.
    for (const CharacterInfo& c : font.GetCharacterCache())
    {
        if (c.index == '-' || c.index == '_' || c.index == '=')
        {
            EXPECT_TRUE(c.flipped) << char(c.index);
            sawDash = true;
        }
        if (c.index == 'l' || c.index == 'H')
        {
            EXPECT_FALSE(c.flipped);
        }
    }
    EXPECT_TRUE(sawDash);
    // The quad is widened by the padding (1 texel).
    Rectf uv, vert;
    bool flipped;
    int32_t errors = 0;
    ASSERT_TRUE(font.LookupCharacter('l', 24, 0, 1.f, errors, uv, vert, flipped));
    RenderedGlyph g;
    // Rendered straight from the face, so this quad has no padding and serves as the reference for
    // the cached one.
    ASSERT_TRUE(RenderFaceGlyph(font.GetFaces().Find(CoreString("DejaVu Sans", kMemFont), 0), 'l', 24, 0, 1.f, 0, g));
    EXPECT_FLOAT_EQ(vert.x, g.quad.x - 1.f);
    // y points up and the height is negative, so padding of one texel raises the top by 1 and
    // makes the height 2 more negative.
    EXPECT_FLOAT_EQ(vert.y, g.quad.y + 1.f);
    EXPECT_FLOAT_EQ(vert.width, g.quad.width + 2.f);
    EXPECT_FLOAT_EQ(vert.height, g.quad.height - 2.f);
}

TEST(DynamicFont, RepeatedAndControlCharactersLeaveTheTextureAlone)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    ASSERT_TRUE(Cache(font, u"abc", 16));
    // ApplyCount is taken after the first request, so any further upload to the texture shows as a
    // difference.
    const int32_t applies = texture.ApplyCount();
    const size_t glyphs = font.GetCharacterCache().size();
    ASSERT_TRUE(Cache(font, u"cab", 16));
    // Control characters and an empty text count as successful requests, but they add no glyph and
    // cause no upload.
    ASSERT_TRUE(Cache(font, u"\t\n\r\x01", 16));
    ASSERT_TRUE(Cache(font, u"", 16));
    EXPECT_EQ(texture.ApplyCount(), applies);
    EXPECT_EQ(font.GetCharacterCache().size(), glyphs);
}

TEST(DynamicFont, MissingCharactersUseFallbackNamesThenTheEmptyGlyph)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    // U+2620 is not in DejaVu Sans Mono's Latin set but is in DejaVu Sans.
    FontImpl mono;
    FontTextureImage monoTexture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(mono, monoTexture, 16, "DejaVuSansMono.ttf"));
    FT_Face own = mono.GetFaces().Find(CoreString("DejaVu Sans Mono", kMemFont), 0);
    ASSERT_NE(own, nullptr);
    const char16_t missing = u'\u0F00'; // Tibetan: none of the packaged faces has it
    const char16_t fallbackOnly = u'\u2654';
    // Checked first because the fallback can be seen only if the monospaced face itself lacks the
    // character; if it has it, the font's own face would be the right answer.
    if (!FaceHasCharacter(own, fallbackOnly))
    {
        FT_Face face = mono.FindOSFontFace(0, fallbackOnly);
        ASSERT_NE(face, nullptr);
        EXPECT_NE(face, own);
    }
    // The font's own face has priority whenever it contains the character.
    EXPECT_EQ(mono.FindOSFontFace(0, 'A'), own);
    // A character no face has is packed as an empty glyph: advance 0, no ink.
    const std::u16string text(1, missing);
    // The request succeeds even though no face can draw the character, so one unsupported
    // character does not fail a whole text.
    ASSERT_TRUE(mono.CacheCharacters(text.data(), 1, 16, 0, nullptr, 1.f));
    int32_t errors = 0;
    EXPECT_FLOAT_EQ(mono.GetCharacterAdvance(missing, 16, 0, 1.f, errors), 0.f);
    // No other character was requested from this font, so the entire texture can be required to be
    // blank.
    for (int32_t i = 0; i < monoTexture.GetWidth() * monoTexture.GetHeight(); ++i)
        ASSERT_EQ(monoTexture.Pixels()[i], 0);
}

TEST(DynamicFont, GrowthSequenceAndTheLargestTexture)
{
    FontImpl font;
    font.m_ConvertCase = kConvertCaseDynamic;
    // Each step doubles one side, height before width, so the texture is square again after every
    // second growth.
    const std::pair<int32_t, int32_t> sizes[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}};
    for (const auto& s : sizes)
    {
        font.GrowDynamicTexture(10);
        EXPECT_EQ(font.GetTextureWidth(), s.first);
        EXPECT_EQ(font.GetTextureHeight(), s.second);
    }
    // Block size: the power of two at or above 4 x 100, capped by the width.
    font.GrowDynamicTexture(100);
    EXPECT_EQ(font.GetBlockSize(), 512);
    FontTextureImage texture;
    font.m_Texture = &texture;
    // Beyond the largest texture: the reset reports failure, and the recorded size is brought back
    // to 4096 by 4096.
    font.SetTextureSize(4096, 8192);
    EXPECT_FALSE(font.ResetDynamicTexture());
    EXPECT_EQ(font.GetTextureWidth(), 4096);
    EXPECT_EQ(font.GetTextureHeight(), 4096);
}

namespace
{
// Counters at namespace scope, because the callbacks are plain functions that receive just the
// font.
int g_Refreshes = 0;
int g_Rebuilt = 0;
void CountRefresh(FontImpl*)
{
    ++g_Refreshes;
}
void CountRebuilt(FontImpl*)
{
    ++g_Rebuilt;
}
} // namespace

TEST(DynamicFont, AFullTextureGrowsRebuildsAndKeepsGlyphsInUse)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 72));
    FontImpl::RefreshTextsCallbacks().Register(&CountRefresh);
    FontImpl::TextureRebuiltCallbacks().Register(&CountRebuilt);
    // Cleared after the font was made, so that resets during loading are not counted.
    g_Refreshes = g_Rebuilt = 0;
    // Differs from the frame in which the font was loaded, and stays the same for both requests
    // below, which is what makes '#' a glyph in use when the second request runs out of room.
    fonttest::g_Frame = 7;
    // Used this frame by another text: must survive the rebuild.
    ASSERT_TRUE(Cache(font, u"#", 72));
    std::u16string many;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        many += c;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        many += c;
    ASSERT_TRUE(Cache(font, many, 72));
    // The product is taken in 64 bits. More than 256 x 256 texels proves that the request outgrew
    // the first texture, without fixing the size it ended at.
    EXPECT_GT(int64_t(texture.GetWidth()) * texture.GetHeight(), 256 * 256);
    EXPECT_EQ(font.GetTextureWidth(), texture.GetWidth());
    // One refresh and one rebuild notice for the whole request, however many characters it held.
    EXPECT_EQ(g_Refreshes, 1);
    EXPECT_EQ(g_Rebuilt, 1);
    int32_t errors = 0;
    EXPECT_GT(font.GetCharacterAdvance('#', 72, 0, 1.f, errors), 0.f);
    for (char16_t c : many)
        EXPECT_GT(font.GetCharacterAdvance(c, 72, 0, 1.f, errors), 0.f) << char(c);
    ExpectTextureMatchesPacking(font, texture);
    // The callback lists are static, so a function left registered would still be called by later
    // tests.
    FontImpl::RefreshTextsCallbacks().Unregister(&CountRefresh);
    FontImpl::TextureRebuiltCallbacks().Unregister(&CountRebuilt);
    fonttest::g_Frame = 1;
}

// Spaces used earlier in the frame at sizes up to 500 raise the largest size
// of a request that overflows: every growth of that request, the first and
// the later ones, takes its block size from 500 (the power of two at or above
// 4 x 500 is 2048, capped by the width). The spaces' large sizes make the
// first estimate small, so the request fails more than once before its
// 120-pixel glyphs fit.
TEST(DynamicFont, EveryGrowthOfARequestUsesTheSizeRaisedByGlyphsInUse)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 8));
    fonttest::g_Frame = 9;
    // Spaces have no bitmap and so add size without ink, which raises the largest size while
    // hardly filling the texture.
    for (int32_t size : {300, 350, 400, 450, 500})
        ASSERT_TRUE(Cache(font, u" ", size));
    std::u16string many;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        many += c;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        many += c;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        many += c;
    // Together with the digits and letters above this makes 10 + 26 + 26 + 64 = 126 characters,
    // enough at 120 pixels to overflow repeatedly.
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        many += c;
    ASSERT_TRUE(Cache(font, many, 120));
    ASSERT_GE(font.GetTextureWidth(), 1024);
    // Had a later growth gone back to the requested size, the block would come from 4 x 120 = 480,
    // that is 512, which is smaller than any width allowed by the line above.
    EXPECT_EQ(font.GetBlockSize(), std::min(font.GetTextureWidth(), 2048));
    ExpectTextureMatchesPacking(font, texture);
    fonttest::g_Frame = 1;
}

TEST(DynamicFont, MarkupChangesSizeAndStyleOfCachedCharactersAndSkipsTags)
{
    FontImpl font;
    FontTextureImage texture;
    ASSERT_TRUE(fonttest::MakeDynamicFont(font, texture, 16));
    const std::u16string text = u"a<b>c</b><size=30>d</size>";
    dynamic_array<RichTextFormatChange> changes(kMemFont);
    ParseRichText(text.data(), text.size(), changes);
    // One change for each opening and closing tag: two for b and two for size.
    ASSERT_EQ(changes.size(), 4u);
    ASSERT_TRUE(font.CacheCharacters(text.data(), text.size(), 16, 0, &changes, 1.f));
    std::vector<std::tuple<int32_t, int32_t, int32_t>> keys;
    for (const CharacterInfo& c : font.GetCharacterCache())
        keys.emplace_back(c.index, c.size, c.style);
    // The order is part of the check: the cache is expected to list the glyphs as a, c, d. The tag
    // characters are absent, 'c' has the bold style 1, and 'd' has size 30 with the plain style,
    // so both tags ended where they were closed.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> expected = {{'a', 16, 0}, {'c', 16, 1}, {'d', 30, 0}};
    EXPECT_EQ(keys, expected);
}
