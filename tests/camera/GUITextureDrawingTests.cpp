// The lines and texture coordinates of a GUI texture draw, the pixel
// snapping they come from, and the values its material's sheet receives for
// the texture and the rounded-rectangle shader, worked by hand.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/GUITextureDrawing.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// A 100 x 50 texture: texel (0.01, 0.02).
class GUITextureDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Texture = CreateObjectFromCode<RenderTexture>(kMemTexture);
        m_Texture->SetWidth(100);
        m_Texture->SetHeight(50);
    }
    void TearDown() override { Object::DestroyObject(m_Texture); }
    RenderTexture* m_Texture = nullptr;
};

// (10.4, 20.6, 100.2, 50.5): x' = floor(10.9) = 10, y' = floor(21.1) = 21,
// x'' = floor(111.1) = 111, y'' = floor(71.6) = 71; the bottom line y''
// takes vMin. Borders left 10, right 20, top 5, bottom 4 at scale 1: xl =
// 20, xr = 91, yb = 67, yt = 26; ul = 0.1, ur = 1 - 0.2 = 0.8, vb = 4 x 0.02
// = 0.08, vt = 1 - 5 x 0.02 = 0.9. A source (0.5, 0, 0.5, 1) maps u onto
// 0.5 .. 1; scale 2 doubles the border texels.
TEST_F(GUITextureDrawingTest, LinesSnapToPixelsAndBordersCutNineCells)
{
    struct Case
    {
        const char* what;
        Rectf source;
        int32_t left, right, top, bottom;
        float scale;
        float xs[4], ys[4], us[4], vs[4];
        bool borders;
    } cases[] = {
        {"plain", {0, 0, 1, 1}, 0, 0, 0, 0, 1, {10, 10, 111, 111}, {71, 71, 21, 21}, {0, 0, 1, 1}, {0, 0, 1, 1}, false},
        {"borders",
         {0, 0, 1, 1},
         10,
         20,
         5,
         4,
         1,
         {10, 20, 91, 111},
         {71, 67, 26, 21},
         {0, 0.1f, 0.8f, 1},
         {0, 0.08f, 0.9f, 1},
         true},
        {"source half, borders at scale 2",
         {0.5f, 0, 0.5f, 1},
         10,
         0,
         0,
         0,
         2,
         {10, 20, 111, 111},
         {71, 71, 21, 21},
         {0.5f, 0.7f, 1, 1},
         {0, 0, 1, 1},
         true},
    };
    for (const Case& c : cases)
    {
        const GUITextureGeometry g = ComputeGUITextureGeometry(Rectf(10.4f, 20.6f, 100.2f, 50.5f), *m_Texture, c.source,
                                                               c.left, c.right, c.top, c.bottom, c.scale);
        EXPECT_EQ(g.borders, c.borders) << c.what;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(g.xs[i], c.xs[i]) << c.what << " x " << i;
            EXPECT_FLOAT_EQ(g.ys[i], c.ys[i]) << c.what << " y " << i;
            EXPECT_NEAR(g.us[i], c.us[i], 1e-6f) << c.what << " u " << i;
            EXPECT_NEAR(g.vs[i], c.vs[i], 1e-6f) << c.what << " v " << i;
        }
    }
}

// Radius 30 on 40 x 20 becomes min(20, 10, 30) = 10; border widths (50, 0,
// 0, 0) are limited to 40 - 10 = 30, the zeros stay zero. No border widths
// mean the whole rectangle: (w, h, w, h). A negative size keeps 0 in "_Rect".
TEST_F(GUITextureDrawingTest, RoundedRectangleValuesAreLimitedByTheRectangle)
{
    const float widths[4] = {50, 0, 0, 0};
    GUIRoundedRectValues v = ComputeGUIRoundedRectValues(Rectf(1, 2, 40, 20), widths, 30);
    EXPECT_EQ(v.cornerRadius, 10.0f);
    EXPECT_EQ(v.borderWidths[0], 30.0f);
    EXPECT_EQ(v.borderWidths[1], 0.0f);
    EXPECT_EQ(v.rect[2], 40.0f);
    const float none[4] = {0, 0, 0, 0};
    v = ComputeGUIRoundedRectValues(Rectf(1, 2, 40, 20), none, 0);
    EXPECT_EQ(v.borderWidths[0], 40.0f);
    EXPECT_EQ(v.borderWidths[1], 20.0f);
    EXPECT_EQ(v.borderWidths[3], 20.0f);
    v = ComputeGUIRoundedRectValues(Rectf(5, 5, -4, 8), none, 3);
    EXPECT_EQ(v.rect[2], 0.0f);
    EXPECT_EQ(v.cornerRadius, 0.0f);
}

// Each value goes to floor(v + 0.5): (10.4, 20.6) to (10, 21), the far
// corner (110.6, 71.1) to (111, 71), so the size becomes 101 x 50; halves
// go up, also below zero (-0.5 to 0, -1.5 to -1).
TEST_F(GUITextureDrawingTest, PixelSnappingRoundsEachLineToTheNearestPixel)
{
    const struct
    {
        Rectf rect;
        Rectf snapped;
    } rects[] = {
        {{10.4f, 20.6f, 100.2f, 50.5f}, {10, 21, 101, 50}},
        {{-0.5f, -1.5f, 2.0f, 0.4f}, {0, -1, 2, 0}},
        {{3, 4, 5, 6}, {3, 4, 5, 6}},
    };
    for (const auto& c : rects)
    {
        const Rectf r = PixelSnapRect(c.rect);
        EXPECT_EQ(r.x, c.snapped.x) << c.rect.x;
        EXPECT_EQ(r.y, c.snapped.y) << c.rect.y;
        EXPECT_EQ(r.width, c.snapped.width) << c.rect.width;
        EXPECT_EQ(r.height, c.snapped.height) << c.rect.height;
    }
    const struct
    {
        Vector2f point, snapped;
    } points[] = {{{20.4f, 66.6f}, {20, 67}}, {{90.5f, 25.49f}, {91, 25}}, {{-2.5f, -0.6f}, {-2, -1}}};
    for (const auto& c : points)
    {
        const Vector2f p = PixelSnapPoint(c.point);
        EXPECT_EQ(p.x, c.snapped.x) << c.point.x;
        EXPECT_EQ(p.y, c.snapped.y) << c.point.y;
    }
}

// "_MainTex_ST" of a GUI texture's sheet. On a device without
// non-power-of-two textures a 100 x 50 image lies in a 128 x 64 device
// texture: scale (100 / 128, 50 / 64) = (0.78125, 0.78125). With mips, at
// texture quality 2, the sizes are taken >> 2: (25 / 32, 12 / 16) =
// (0.78125, 0.75). Without mips the quality is not applied. A 64 x 32
// image, or a usage mode of 6, keeps (1, 1, 0, 0). The texture property
// is in the sheet in every case.
TEST_F(GUITextureDrawingTest, TheMainTextureScaleCoversTheImageOfAPaddedTexture)
{
    GraphicsCaps& caps = GetGfxCaps();
    const int32_t savedNpot = caps.npotTextureSupport;
    const int32_t savedQuality = Texture::GetTextureQuality();
    caps.npotTextureSupport = 0;
    const struct
    {
        const char* what;
        int32_t width, height;
        bool mips;
        int32_t quality, usage;
        float st[4];
    } cases[] = {
        {"padded", 100, 50, false, 0, 0, {0.78125f, 0.78125f, 0, 0}},
        {"padded, no mips, quality 2", 100, 50, false, 2, 0, {0.78125f, 0.78125f, 0, 0}},
        {"padded, mips, quality 2", 100, 50, true, 2, 0, {0.78125f, 0.75f, 0, 0}},
        {"powers of two", 64, 32, false, 0, 0, {1, 1, 0, 0}},
        {"usage mode 6", 100, 50, false, 0, 6, {1, 1, 0, 0}},
    };
    const FastPropertyName mainTex("_MainTex"), st("_MainTex_ST");
    for (const auto& c : cases)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, kTexFormatRGBA32,
                                         c.mips ? uint32_t(kTextureInitMipmap) : 0u, 1, c.mips ? -1 : 1))
            << c.what;
        texture->SetUsageMode(c.usage);
        gTextureQuality = c.quality;
        ShaderPropertySheet sheet;
        SetGUITextureMainTexture(sheet, *texture);
        EXPECT_GE(sheet.FindTextureProperty(mainTex), 0) << c.what;
        int32_t count = 0;
        const float* values = sheet.GetValues(st, ShaderPropertySheet::kVector, &count);
        ASSERT_NE(values, nullptr) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(values[i], c.st[i]) << c.what << " " << i;
        Object::DestroyObject(texture);
    }
    gTextureQuality = savedQuality;
    caps.npotTextureSupport = savedNpot;
}

// The rounded-rectangle values go into the sheet as the shader reads them:
// "_Rect" and "_BorderWidths" as arrays of four floats, "_CornerRadius" as
// a float. (1, 2, 40, 20) with radius 30 and widths (50, 0, 0, 0): radius
// 10, widths (30, 0, 0, 0).
TEST_F(GUITextureDrawingTest, RoundedRectanglePropertiesAreFourFloatArraysAndARadius)
{
    ShaderPropertySheet sheet;
    const float widths[4] = {50, 0, 0, 0};
    SetGUIRoundedRectProperties(sheet, Rectf(1, 2, 40, 20), widths, 30);
    const struct
    {
        const char* name;
        float values[4];
    } arrays[] = {{"_Rect", {1, 2, 40, 20}}, {"_BorderWidths", {30, 0, 0, 0}}};
    for (const auto& a : arrays)
    {
        const int32_t index = sheet.FindPropertyIndex(FastPropertyName(a.name), ShaderPropertySheet::kFloat);
        ASSERT_GE(index, 0) << a.name;
        EXPECT_EQ(sheet.GetArraySizeAt(index), 4) << a.name;
        int32_t count = 0;
        const float* values = sheet.GetValues(FastPropertyName(a.name), ShaderPropertySheet::kFloat, &count);
        ASSERT_NE(values, nullptr) << a.name;
        EXPECT_EQ(count, 4) << a.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], a.values[i]) << a.name << " " << i;
        EXPECT_LT(sheet.FindPropertyIndex(FastPropertyName(a.name), ShaderPropertySheet::kVector), 0) << a.name;
    }
    const int32_t radius = sheet.FindPropertyIndex(FastPropertyName("_CornerRadius"), ShaderPropertySheet::kFloat);
    ASSERT_GE(radius, 0);
    EXPECT_EQ(sheet.GetFloatAt(radius), 10.0f);
}
} // namespace
