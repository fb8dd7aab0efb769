#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text-and-canvas/Font.h"
#include "tests/support/SerializeTestUtil.h"

using namespace TextRendering;

namespace
{
std::vector<std::string> TopFields(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (it.GetNode().depth == 1)
            names.push_back(it.Name());
    }
    return names;
}

CharacterInfo StoredGlyph(int32_t index, float advance)
{
    CharacterInfo c;
    c.index = index;
    c.uv = Rectf(0.25f, 0.5f, 0.125f, -0.25f);
    c.vert = Rectf(1, 7, 8, -9);
    c.advance = advance;
    c.flipped = index == 'b';
    return c;
}
} // namespace

TEST(FontStoredLayout, FieldsInOrder)
{
    ObjectPtr<Font> font = MakeObject<Font>();
    font->Reset();
    EXPECT_EQ(TopFields(BuildTree(*font)),
              (std::vector<std::string>{"m_Name",          "m_LineSpacing",      "m_DefaultMaterial",
                                        "m_FontSize",      "m_Texture",          "m_AsciiStartOffset",
                                        "m_Tracking",      "m_CharacterSpacing", "m_CharacterPadding",
                                        "m_ConvertCase",   "m_CharacterRects",   "m_KerningValues",
                                        "m_PixelScale",    "m_FontData",         "m_Ascent",
                                        "m_Descent",       "m_DefaultStyle",     "m_FontNames",
                                        "m_FallbackFonts", "m_FontRenderingMode"}));
    EXPECT_NE(DescribeTree(BuildTree(*font)).find("m_FontSize float"), std::string::npos);
}

TEST(FontStoredLayout, StaticFontRoundTrips)
{
    ObjectPtr<Font> font = MakeObject<Font>();
    font->Reset();
    FontImpl& impl = font->GetImpl();
    impl.m_FontSize = 14;
    impl.m_LineSpacing = 17.5f;
    impl.m_CharacterRects.push_back(StoredGlyph('a', 9.f));
    impl.m_CharacterRects.push_back(StoredGlyph('b', 11.f));
    impl.m_KerningValues.push_back(KerningPair{'a', 'b', -1.25f});
    impl.m_Ascent = 11.f;
    impl.m_Descent = -3.f;
    impl.m_FontNames.push_back(CoreString("Serif Family", kMemFont));
    impl.m_FontRenderingMode = 2;
    const std::vector<uint8_t> bytes = WriteObject(*font);

    ObjectPtr<Font> loaded = MakeObject<Font>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    const FontImpl& got = loaded->GetImpl();
    EXPECT_EQ(got.m_FontSize, 14);
    EXPECT_EQ(got.m_LineSpacing, 17.5f);
    ASSERT_EQ(got.m_CharacterRects.size(), 2u);
    EXPECT_EQ(got.m_CharacterRects[1].index, 'b');
    EXPECT_EQ(got.m_CharacterRects[1].advance, 11.f);
    EXPECT_TRUE(got.m_CharacterRects[1].flipped);
    EXPECT_EQ(got.m_CharacterRects[0].uv, Rectf(0.25f, 0.5f, 0.125f, -0.25f));
    ASSERT_EQ(got.m_KerningValues.size(), 1u);
    EXPECT_EQ(got.m_KerningValues[0].amount, -1.25f);
    EXPECT_EQ(got.m_Descent, -3.f);
    ASSERT_EQ(got.m_FontNames.size(), 1u);
    EXPECT_STREQ(got.m_FontNames[0].c_str(), "Serif Family");
    EXPECT_EQ(got.m_FontRenderingMode, 2);
}

TEST(FontStoredLayout, DynamicFontsKeepTheirDataButNotTheirPackedGlyphs)
{
    ObjectPtr<Font> font = MakeObject<Font>();
    font->Reset();
    FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = kConvertCaseDynamic;
    impl.m_FontSize = 16;
    impl.m_CharacterRects.push_back(StoredGlyph('a', 9.f));
    const uint8_t data[] = {0, 1, 0, 0, 7, 8, 9};
    impl.m_FontData.assign(data, data + sizeof(data));
    const std::vector<uint8_t> bytes = WriteObject(*font);
    ObjectPtr<Font> loaded = MakeObject<Font>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_TRUE(loaded->GetImpl().m_CharacterRects.empty());
    ASSERT_EQ(loaded->GetImpl().m_FontData.size(), sizeof(data));
    EXPECT_EQ(loaded->GetImpl().m_FontData[4], 7);
    EXPECT_EQ(loaded->GetImpl().m_ConvertCase, kConvertCaseDynamic);
}
