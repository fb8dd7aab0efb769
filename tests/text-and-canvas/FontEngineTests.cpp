/*
 * Exercises the font engine's functions on real DejaVu faces: opening and closing, glyph
 * rendering, synthetic styles, load flags and the lookup of system families. Each test runs in a
 * fixture that starts the engine, reads a font file into memory and opens a face on those bytes,
 * then closes the face and shuts the engine down. The expected sizes and advances are those of
 * DejaVu Sans, so another font in its place would fail them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/text-and-canvas/FontEngine.h"

using namespace TextRendering;

namespace
{
// ORVEX_FONT_DIR overrides the usual Linux folder, for machines that keep the fonts elsewhere.
std::string FontDir()
{
    const char* dir = std::getenv("ORVEX_FONT_DIR");
    return dir != nullptr ? dir : "/usr/share/fonts/truetype/dejavu";
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers test
// empty() instead of handling an error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

struct FontEngineFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(InitializeFontEngine());
        data = ReadFile(FontDir() + "/DejaVuSans.ttf");
        ASSERT_FALSE(data.empty());
        face = OpenFaceFromMemory(data.data(), data.size(), 0);
        ASSERT_NE(face, nullptr);
    }
    void TearDown() override
    {
        // The face goes before the engine that it was opened with. It is null here if the test
        // closed it itself, or if SetUp stopped early, because GoogleTest runs TearDown after a
        // failed SetUp too.
        CloseFace(face);
        CleanupFontEngine();
    }
    // A member, not a local of SetUp, so that the bytes stay in place while the face is open:
    // FreeType reads a memory font from the buffer it was given.
    std::vector<uint8_t> data;
    FT_Face face = nullptr;
};

// Measures the span from the first to the last inked column, gaps included: ink in columns 2 and 6
// gives 5. The glyph must have ink, since without it minX stays at the width and maxX at -1,
// giving minus the width.
int32_t InkColumns(const RenderedGlyph& g)
{
    int32_t minX = g.width, maxX = -1;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.width; ++c)
            if (g.bitmap[r * g.pitch + c] != 0)
            {
                minX = std::min(minX, c);
                maxX = std::max(maxX, c);
            }
    return maxX - minX + 1;
}
} // namespace

TEST_F(FontEngineFixture, LibraryMemoryComesFromTheManagerAndIsReturned)
{
    EXPECT_GT(GetFontEngineLiveBlocks(), 0);
    CloseFace(face);
    face = nullptr;
    // Shut down inside the test so that the block count can be compared with 0. The engine is
    // started again at the end because TearDown will shut it down once more.
    CleanupFontEngine();
    EXPECT_EQ(GetFontEngineLiveBlocks(), 0);
    ASSERT_TRUE(InitializeFontEngine());
}

TEST_F(FontEngineFixture, RendersAGlyphWithInkAndMetrics)
{
    RenderedGlyph g;
    ASSERT_TRUE(RenderFaceGlyph(face, 'H', 32, 0, 1.f, 0, g));
    ASSERT_NE(g.bitmap, nullptr);
    // A capital at 32 px: roughly 23 rows tall (cap height 0.73 em), sits on the baseline.
    EXPECT_NEAR(g.rows, 23, 2);
    EXPECT_NEAR(g.quad.y, 23.f, 2.f);
    // The quad starts at its top edge and its height is negative, so it extends downwards: a top
    // near 23 and a height of about -23 put the bottom on the baseline at 0.
    EXPECT_FLOAT_EQ(g.quad.height, -float(g.rows));
    EXPECT_FLOAT_EQ(g.quad.width, float(g.width));
    // DejaVu Sans 'H' advances 1548 of 2048 units: 24.19 px, rounded.
    EXPECT_FLOAT_EQ(g.advance, 24.f);
    int32_t ink = 0;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.width; ++c)
            ink += g.bitmap[r * g.pitch + c] != 0;
    EXPECT_GT(ink, g.width * g.rows / 4);
    // A space renders but has no bitmap; a code the face lacks fails.
    ASSERT_TRUE(RenderFaceGlyph(face, ' ', 32, 0, 1.f, 0, g));
    EXPECT_EQ(g.bitmap, nullptr);
    EXPECT_GT(g.advance, 0.f);
    EXPECT_FALSE(RenderFaceGlyph(face, 0xE000, 32, 0, 1.f, 0, g));
}

TEST_F(FontEngineFixture, SyntheticBoldWidensAndMonochromeIsTwoLevel)
{
    RenderedGlyph g;
    ASSERT_TRUE(RenderFaceGlyph(face, 'l', 64, 0, 1.f, 0, g));
    const int32_t plainInk = InkColumns(g);
    const float plainAdvance = g.advance;
    // Same letter, size and scale as the plain render above, so any difference in ink comes from
    // the style alone. g is overwritten by each call, which is why the plain figures were copied
    // out first.
    ASSERT_TRUE(RenderFaceGlyph(face, 'l', 64, kStyleBold, 1.f, 0, g));
    EXPECT_NEAR(float(InkColumns(g)), plainInk * 1.25f, 2.f);
    EXPECT_EQ(g.advance, plainAdvance); // the advance is not widened
    ASSERT_TRUE(RenderFaceGlyph(face, 'l', 64, kStyleItalic, 1.f, 0, g));
    EXPECT_GT(InkColumns(g), plainInk + 8); // sheared by a quarter of its height
    // Rendering mode 2 is the two-level one here. The bitmap still has one byte per pixel, holding
    // 0 or 255 and nothing between.
    ASSERT_TRUE(RenderFaceGlyph(face, 'A', 24, 0, 1.f, 2, g));
    ASSERT_NE(g.bitmap, nullptr);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.width; ++c)
        {
            const uint8_t v = g.bitmap[r * g.pitch + c];
            ASSERT_TRUE(v == 0 || v == 255) << int(v);
        }
}

TEST_F(FontEngineFixture, LoadFlagsOfRenderingModes)
{
    // Mode 0 is the reference: mode 3 shares its flags, 1 and 2 differ from it, and the
    // out-of-range 9 falls back to it.
    const int32_t smooth = GetFontRenderingLoadFlags(0);
    EXPECT_EQ(GetFontRenderingLoadFlags(3), smooth);
    EXPECT_NE(GetFontRenderingLoadFlags(1), smooth);
    EXPECT_NE(GetFontRenderingLoadFlags(2), smooth);
    EXPECT_EQ(GetFontRenderingLoadFlags(9), smooth);
}

TEST_F(FontEngineFixture, SystemFamiliesAreFoundAndMissingOnesAskedOnce)
{
    // The registry is shared by the process, so it is reset before and after: earlier lookups
    // cannot answer for this test, and its own do not reach later ones.
    ResetOSFontRegistry();
    FontFaceMap faces;
    FT_Face regular = FindSystemFace(faces, CoreString("DejaVu Sans", kMemFont), 0);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(GetFaceStyleBits(regular), 0);
    FT_Face bold = FindSystemFace(faces, CoreString("DejaVu Sans", kMemFont), kStyleBold);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(GetFaceStyleBits(bold), kStyleBold);
    // Regular and bold are separate entries under the same family name, so the key is name plus
    // style.
    EXPECT_EQ(faces.Size(), 2u);
    EXPECT_EQ(faces.Find(CoreString("DejaVu Sans", kMemFont), kStyleBold), bold);

    // Compared as a difference because the counter may already be above 0. Two requests for the
    // missing family raise it by 1, which shows that the failure is remembered.
    const int32_t before = GetOSFontLookupCount();
    const CoreString missing("No Such Family Zq", kMemFont);
    EXPECT_EQ(FindSystemFace(faces, missing, 0), nullptr);
    EXPECT_EQ(FindSystemFace(faces, missing, 0), nullptr);
    EXPECT_EQ(GetOSFontLookupCount(), before + 1);
    faces.Clear();
    ResetOSFontRegistry();
}

// Bytes that are no font, the first 100 bytes of a real font, and a path that does not exist each
// give a null face, not a partly opened one.
TEST_F(FontEngineFixture, GarbageIsRefused)
{
    const uint8_t junk[64] = {0, 1, 0, 0, 0, 9};
    EXPECT_EQ(OpenFaceFromMemory(junk, sizeof(junk), 0), nullptr);
    EXPECT_EQ(OpenFaceFromMemory(data.data(), 100, 0), nullptr);
    EXPECT_EQ(OpenFaceFromFile("/nonexistent/font.ttf", 0), nullptr);
}
