/*
 * Checks how a Font is stored and read back: the order of its fields, a write and read of static
 * and dynamic fonts, and the conversion of older grid fonts into character tables. The round trips
 * go through WriteObject and ReadObject, while the old layouts are built by LegacyGridFont, which
 * supplies both bytes and type tree, and are read through ConvertRead. Checks on the result look
 * straight into FontImpl, before or after the awake step as the case requires.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text-and-canvas/Font.h"
#include "tests/support/LegacyGridFont.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace TextRendering;

namespace
{
// Collects the nodes at depth 1, the direct children of the root, in stored order. Deeper nodes,
// such as the parts of a rectangle or the elements of an array, are left out.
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

// The fractions are exact in binary, so the tests can compare them with == after a round trip.
// Flipped is true for 'b' alone, which makes both values of the flag pass through the stored form.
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
    // Both names and order are compared, so inserting, renaming or moving a stored field fails
    // here even if a write followed by a read would still agree with itself.
    EXPECT_EQ(TopFields(BuildTree(*font)),
              (std::vector<std::string>{"m_Name",          "m_LineSpacing",      "m_DefaultMaterial",
                                        "m_FontSize",      "m_Texture",          "m_AsciiStartOffset",
                                        "m_Tracking",      "m_CharacterSpacing", "m_CharacterPadding",
                                        "m_ConvertCase",   "m_CharacterRects",   "m_KerningValues",
                                        "m_PixelScale",    "m_FontData",         "m_Ascent",
                                        "m_Descent",       "m_DefaultStyle",     "m_FontNames",
                                        "m_FallbackFonts", "m_FontRenderingMode"}));
    // Checked apart from the names because the stored type differs from the one in memory, where
    // the size is a whole number.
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
    // The number of bytes read must equal the number written; a field skipped or read at the wrong
    // width would show here even if the values checked below happened to match.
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
    // This setting is what makes the font dynamic. The glyph added below is then expected to be
    // gone after loading, while the font bytes, from which glyphs can be rendered again, come back
    // whole.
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

// A grid font of the third version: 4 columns by 2 rows, codes from 32. Its
// cells become characters 0 to 7, row 0 at the top of the texture; a cell's
// advance is the last stored one of its code (33 is given twice), codes
// outside the grid are ignored, and the pixel scale waits at minus the
// column count until the awake finds no texture and makes it 1.
TEST(FontStoredLayout, GridFontsOfTheThirdVersionBecomeCharacterTables)
{
    // Columns, rows and first code come from the helper's defaults; just the advances are added
    // here. A code's cell is the code minus 32, so 33 is cell 1 and 38 is cell 6, and the later
    // 0.75 for code 33 replaces the earlier 0.5.
    LegacyGridFont old;
    old.advances.push_back(LegacyGridAdvance{33, 0.5f});
    old.advances.push_back(LegacyGridAdvance{40, 2.f}); // cell 8: past the grid
    old.advances.push_back(LegacyGridAdvance{33, 0.75f});
    old.advances.push_back(LegacyGridAdvance{31, 9.f}); // cell -1
    old.advances.push_back(LegacyGridAdvance{38, 3.f}); // cell 6
    ObjectPtr<Font> font = MakeObject<Font>();
    font->Reset();
    const std::vector<uint8_t> bytes = old.Bytes();
    // The old type tree goes with the bytes, since the layout differs from the one that the
    // current Font would write.
    ConvertRead(*font, old.Tree(), bytes);
    const FontImpl& impl = font->GetImpl();
    EXPECT_EQ(impl.m_PixelScale, -4.f);
    EXPECT_EQ(impl.m_FontSize, 16);
    // A descent of -3, with 12 being the line spacing that is checked after the awake.
    EXPECT_EQ(impl.m_Descent, 9.f - 12.f);
    ASSERT_EQ(impl.m_CharacterRects.size(), 8u);
    // Cell i has u = (i % 4) / 4 and is 0.25 wide and 0.5 high. Row 0 has v = 0.5 because v grows
    // upwards and the row is at the top: cell 6 is column 2 of row 1, which gives (0.5, 0). Cells
    // without a usable stored advance keep 1.
    const struct
    {
        int32_t index;
        Rectf uv;
        float advance;
    } cells[] = {
        {0, Rectf(0.f, 0.5f, 0.25f, 0.5f), 1.f},   {1, Rectf(0.25f, 0.5f, 0.25f, 0.5f), 0.75f},
        {3, Rectf(0.75f, 0.5f, 0.25f, 0.5f), 1.f}, {4, Rectf(0.f, 0.f, 0.25f, 0.5f), 1.f},
        {6, Rectf(0.5f, 0.f, 0.25f, 0.5f), 3.f},   {7, Rectf(0.75f, 0.f, 0.25f, 0.5f), 1.f},
    };
    for (const auto& cell : cells)
    {
        const CharacterInfo& c = impl.m_CharacterRects[size_t(cell.index)];
        EXPECT_EQ(c.index, cell.index);
        EXPECT_EQ(c.uv, cell.uv) << cell.index;
        // Still a quad of one unit; scaling it to pixels is left to the awake step, which knows
        // the texture.
        EXPECT_EQ(c.vert, Rectf(0.f, 0.f, 1.f, -1.f)) << cell.index;
        EXPECT_EQ(c.advance, cell.advance) << cell.index;
        EXPECT_EQ(c.scale, 1.f);
    }

    // impl refers to the font's own data, so the checks below see what the awake changed. With a
    // scale of 1, the advance of 0.75 and the line spacing stay as they were read.
    font->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(impl.m_PixelScale, 1.f);
    EXPECT_EQ(impl.m_CharacterRects[1].advance, 0.75f);
    EXPECT_EQ(impl.m_LineSpacing, 12.f);
    // '!' is code 33, cell 1 of the table at the font's own size.
    EXPECT_TRUE(font->GetImpl().HasCharacter('!'));
}

// Only a third-version (or older) font that says it is a grid is one; grid
// counts that address no cell, or more cells than a font has characters,
// give no characters and a report.
TEST(FontStoredLayout, GridFontsOfOtherVersionsOrDamagedCountsGiveNoGrid)
{
    struct Case
    {
        const char* what;
        int32_t version;
        bool grid;
        int32_t columns, rows;
        bool reported;
    };
    // The first two cases are fonts that are simply not grids and must stay silent. The other
    // three claim to be grids with unusable counts and must be reported: 300 by 300, for example,
    // would make 90000 cells.
    const Case cases[] = {
        {"fourth version", 4, true, 4, 2, false},    {"not a grid", 3, false, 4, 2, false},
        {"no columns", 3, true, 0, 2, true},         {"negative rows", 2, true, 4, -1, true},
        {"too many cells", 3, true, 300, 300, true},
    };
    for (const Case& c : cases)
    {
        LegacyGridFont old;
        old.version = c.version;
        old.gridFont = c.grid;
        old.columns = c.columns;
        old.rows = c.rows;
        ObjectPtr<Font> font = MakeObject<Font>();
        font->Reset();
        // Created just before the read, so messages from making and resetting the font are not
        // taken for the report.
        LogCapture log;
        const std::vector<uint8_t> bytes = old.Bytes();
        ConvertRead(*font, old.Tree(), bytes);
        EXPECT_TRUE(font->GetImpl().m_CharacterRects.empty()) << c.what;
        // A converted grid would have left minus its column count here, such as -4 for four
        // columns; 0.1 shows that none was taken.
        EXPECT_EQ(font->GetImpl().m_PixelScale, 0.1f) << c.what;
        EXPECT_EQ(log.Take().find("grid font") != std::string::npos, c.reported) << c.what << log.Take();
    }
}

// Found by fuzzing: the size is stored as a float and held as a whole number;
// one no 32-bit number holds is clamped, NaN is 0, others are truncated.
TEST(FontStoredLayout, StoredSizesBecomeWholeNumbersInRange)
{
    // Truncation goes towards zero, so -3.5 becomes -3 and not -4. 3e9 is above 2147483647 and is
    // clamped; converting such a float or NaN directly to an integer is undefined in C++, so these
    // inputs need handling of their own.
    const struct
    {
        float stored;
        int32_t held;
    } sizes[] = {{16.75f, 16}, {-3.5f, -3}, {-1.47934e+29f, INT32_MIN}, {3e9f, INT32_MAX}, {__builtin_nanf(""), 0}};
    for (const auto& size : sizes)
    {
        LegacyGridFont old;
        old.fontSize = size.stored;
        ObjectPtr<Font> font = MakeObject<Font>();
        font->Reset();
        ConvertRead(*font, old.Tree(), old.Bytes());
        EXPECT_EQ(font->GetImpl().m_FontSize, size.held) << size.stored;
    }
}
