// The lines and texture coordinates of a GUI texture draw, and the values
// its rounded-rectangle shader reads, worked by hand.
#include <gtest/gtest.h>

#include "engine/camera/GUITextureDrawing.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/RenderTexture.h"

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
} // namespace
