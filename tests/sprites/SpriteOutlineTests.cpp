// Outline meshes traced from texture alpha, pixel rectangles, pixel reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/sprites/SpriteOutline.h"
#include "tests/sprites/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

TEST(SpriteOutline, PixelRectangleTable)
{
    struct Case
    {
        Rectf rect;
        bool refused;
        int x0, y0, x1, y1;
    } cases[] = {
        {{0.5f, 0.5f, 10, 10}, false, 0, 0, 11, 11},
        {{0, 0, 64.5f, 10}, false, 0, 0, 64, 10}, // one texel of rounding past the edge: clamped
        {{0, 0, 65.5f, 10}, true, 0, 0, 0, 0},    // two past: refused
        {{-1, 0, 4, 4}, true, 0, 0, 0, 0},
        {{0, 0, 10, 64.2f}, false, 0, 0, 10, 64},
    };
    for (const Case& c : cases)
    {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        EXPECT_EQ(ComputePixelRect(64, 64, c.rect, x0, y0, x1, y1), c.refused) << c.rect.width;
        if (!c.refused)
        {
            EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{c.x0, c.y0, c.x1, c.y1})) << c.rect.width;
        }
    }
}

TEST(SpriteOutline, ExtrudeAndDetailForTheTracer)
{
    EXPECT_EQ(ClampOutlineExtrude(0), 1);
    EXPECT_EQ(ClampOutlineExtrude(5), 5);
    EXPECT_EQ(ClampOutlineExtrude(100), 32);
    EXPECT_FLOAT_EQ(OutlineTracerDetail(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(OutlineTracerDetail(-1), -1.0f);
    EXPECT_FLOAT_EQ(OutlineTracerDetail(2), 0.0f);
}

TEST(SpriteOutline, TightMeshFollowsTheSolidPixels)
{
    // A 40x40 texture, solid in x 10..19, y 5..14; extrusion 0 traces with 1:
    // the outline covers x 9..21, y 4..16.
    auto texture = MakeTexture(40, 40, 10, 5, 20, 15);
    auto sprite = MakeObject<Sprite>();
    sprite->Initialize(texture.get(), Rectf(0, 0, 40, 40), Vector2f(0.5f, 0.5f), 0, 1, Vector4f(), false, 10, -1,
                       nullptr, nullptr);
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_TRUE(rd.settingsRaw & kSpriteSettingMeshTypeTight);
    EXPECT_EQ(rd.textureRect, Rectf(9, 4, 12, 12));
    EXPECT_EQ(rd.textureRectOffset.x, 9.0f);
    const Vector4f pad = sprite->GetPadding();
    EXPECT_EQ((std::vector<float>{pad.x, pad.y, pad.z, pad.w}), (std::vector<float>{9, 4, 19, 24}));
    // Four corners relative to the centre pivot (20, 20), 10 texels per unit.
    std::vector<Vertex> v = Vertices(*rd.GetMeshData());
    ASSERT_EQ(v.size(), 4u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vertex& p : v)
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    EXPECT_FLOAT_EQ(minX, -1.1f);
    EXPECT_FLOAT_EQ(maxX, 0.1f);
    EXPECT_FLOAT_EQ(minY, -1.6f);
    EXPECT_FLOAT_EQ(maxY, -0.4f);
    EXPECT_EQ(Indices(*rd.GetMeshData()).size(), 6u);
    // Triangles face the sprite's front (-z): clockwise seen from +z.
    const std::vector<uint16_t> idx = Indices(*rd.GetMeshData());
    for (size_t t = 0; t < idx.size(); t += 3)
    {
        const Vertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
        EXPECT_LT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f);
    }
    // Texture coordinates land on the traced texels: x -1.1 -> texel 9 of 40.
    sprite->PrepareRenderData(false);
    v = Vertices(*rd.GetMeshData());
    for (const Vertex& p : v)
        EXPECT_NEAR(p.u, (p.x * 10 + 20) / 40, 1e-6f);
}

TEST(SpriteOutline, ATriangleOfPixelsGivesMoreThanItsBox)
{
    // Solid pixels form a staircase triangle: row y holds x 0..(15 - y).
    auto texture = MakeTexture(16, 16);
    std::vector<ColorRGBA32> px(256, ColorRGBA32(0, 0, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 - y; ++x)
            px[y * 16 + x] = ColorRGBA32(1, 1, 1, 200);
    texture->SetPixels32(0, px.data(), 256);
    SpriteOutlinePaths paths(kMemTempAlloc);
    SharedMeshData mesh(kMemTempAlloc);
    Rectf covered;
    // Polygon sprites keep fractional outline vertices (and ignore the size limit).
    GenerateSpriteOutlineMesh(texture.get(), Rectf(0, 0, 16, 16), Vector2f(0, 0), 0, true, 0, true, false, 1, -1,
                              &paths, &mesh, &covered, nullptr);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(covered, Rectf(0, 0, 16, 16));
    // The corner far from the solid part is cut away: relative to the pivot (8, 8)
    // no outline point lies beyond the grown diagonal x + y = 19, that is 3.
    for (const Vector2f& p : paths[0])
        EXPECT_LE(p.x + p.y, 3.0f) << p.x << "," << p.y;
    EXPECT_GT(mesh.GetIndexCount(), 0u);
    for (const Vertex& v : Vertices(mesh))
        EXPECT_EQ(v.x, std::round(v.x)) << "whole texels for non-polygon sprites";
}

TEST(SpriteOutline, TransparentOrUnreadableFallsBackToTheRectangle)
{
    auto clear = MakeTexture(40, 40);
    auto sprite = MakeObject<Sprite>();
    sprite->Initialize(clear.get(), Rectf(0, 0, 40, 40), Vector2f(0.5f, 0.5f), 0, 1, Vector4f(), false, 10, -1, nullptr,
                       nullptr);
    EXPECT_EQ(sprite->GetRenderData().GetMeshData()->GetIndexCount(), 6u);
    EXPECT_EQ(sprite->GetRenderData().GetMeshData()->subMeshes.size(), 1u);
    EXPECT_TRUE(sprite->GetRenderData().settingsRaw & kSpriteSettingMeshTypeTight);
    EXPECT_EQ(sprite->GetRenderData().textureRect, Rectf(0, 0, 40, 40));

    // Given outline paths are used as they are: (0, 0) is the rect's centre.
    SpriteOutlinePaths given(kMemTempAlloc);
    dynamic_array<Vector2f> tri(kMemTempAlloc);
    tri.push_back(Vector2f(0, 0));
    tri.push_back(Vector2f(5, 0));
    tri.push_back(Vector2f(0, 5));
    given.push_back(tri);
    Rectf covered;
    GenerateSpriteOutlineMesh(clear.get(), Rectf(0, 0, 10, 10), Vector2f(0, 0), 0, true, 0, true, true, 1, -1, &given,
                              nullptr, &covered, nullptr);
    EXPECT_EQ(covered, Rectf(5, 5, 5, 5));

    LogCapture log;
    std::vector<ColorRGBA32> small(39 * 40);
    EXPECT_FALSE(GetPixels32(*clear, 0, small.data(), int64_t(small.size())));
    EXPECT_NE(log.Take().find("insufficent pixel buffer size (1560), must be at least 40 x 40"), std::string::npos);
}
