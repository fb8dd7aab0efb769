// The outline of a box collider following a sliced or tiled sprite: one box
// or one per tile, worked out by hand for a 1 x 1 unit sprite with its pivot
// at the centre.
#include <gtest/gtest.h>

#include "engine/core/jobs/JobSystem.h"
#include "engine/sprites/TiledColliderOutline.h"

namespace
{
SpriteTilingProperty Property(int32_t drawMode, const Vector2f& newSize, const Vector4f& border)
{
    SpriteTilingProperty p;
    p.border = border;
    p.pivot = Vector2f(0.5f, 0.5f);
    p.oldSize = Vector2f(1, 1);
    p.newSize = newSize;
    p.drawMode = drawMode;
    p.adaptiveTilingThreshold = 0.5f;
    return p;
}

Polygon2D Outline(const SpriteTilingProperty& p, Vector2f lo, Vector2f hi)
{
    // The job fills the paths on a worker and this thread frees them: they
    // live in the heap, as a collider's do, not in a thread's scratch memory.
    Polygon2D out(kMemPhysics2D);
    out.Clear();
    JobTicket fence;
    const Vector2f corners[2] = {lo, hi};
    ScheduleTiledColliderOutline(fence, p, corners, out, 0.0025f);
    WaitForJobTicket(fence);
    return out;
}

void ExpectBox(const Polygon2D& out, size_t path, float left, float bottom, float right, float top)
{
    ASSERT_LT(path, out.GetPathCount());
    const Polygon2D::TPath& p = out.GetPath(path);
    ASSERT_EQ(p.size(), 4u) << path;
    const Vector2f expected[4] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-4f) << "path " << path << " point " << i;
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-4f) << "path " << path << " point " << i;
    }
}
} // namespace

TEST(TiledColliderOutline, ACollidingBoxCoveringTheSpriteCoversTheTiledTarget)
{
    // Tiled 3 x 2 from a 1 x 1 sprite: the target runs from (-1.5, -1) to (1.5, 1).
    const Polygon2D out = Outline(Property(kSpriteDrawModeTiled, {3, 2}, {}), {-0.5f, -0.5f}, {0.5f, 0.5f});
    ASSERT_EQ(out.GetPathCount(), 1u);
    ExpectBox(out, 0, -1.5f, -1.0f, 1.5f, 1.0f);
}

TEST(TiledColliderOutline, AnInsetBoxRepeatsInsetInEveryTile)
{
    // Inset by 0.1 inside the sprite: each of the six unit tiles from
    // (-1.5, -1) gets a box 0.1 inside its edges, row by row from the bottom.
    const Polygon2D out = Outline(Property(kSpriteDrawModeTiled, {3, 2}, {}), {-0.4f, -0.4f}, {0.4f, 0.4f});
    ASSERT_EQ(out.GetPathCount(), 6u);
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j)
            ExpectBox(out, size_t(r * 3 + j), -1.4f + float(j), -0.9f + float(r), -0.6f + float(j), -0.1f + float(r));
}

TEST(TiledColliderOutline, SlicedIsOneBoxFromCornerCellToCornerCell)
{
    // Border a quarter unit; sliced to 2 x 1: the corner cells keep their
    // size, so the box covering the sprite becomes the whole target.
    const Polygon2D out =
        Outline(Property(kSpriteDrawModeSliced, {2, 1}, {0.25f, 0.25f, 0.25f, 0.25f}), {-0.5f, -0.5f}, {0.5f, 0.5f});
    ASSERT_EQ(out.GetPathCount(), 1u);
    ExpectBox(out, 0, -1.0f, -0.5f, 1.0f, 0.5f);
}

TEST(TiledColliderOutline, BothCornersBelowTheMiddleBandLeaveTheOutputAsItWas)
{
    // No bottom border: points below the sprite classify into the middle row.
    Polygon2D out(kMemPhysics2D);
    JobTicket fence;
    const Vector2f corners[2] = {{-0.1f, -0.8f}, {0.1f, -0.6f}};
    ScheduleTiledColliderOutline(fence, Property(kSpriteDrawModeTiled, {2, 2}, {0.25f, 0, 0.25f, 0.25f}), corners, out,
                                 0.0025f);
    WaitForJobTicket(fence);
    ASSERT_EQ(out.GetPathCount(), 1u) << "the default square stays";
    EXPECT_EQ(out.GetPath(0).size(), 4u);
    EXPECT_EQ(out.GetPath(0)[0].x, -1.0f);
}

TEST(TiledColliderOutline, GridRegionsAndDistanceOrder)
{
    // Inner rectangle (-0.25, -0.25)..(0.25, 0.25) inside (-0.5, -0.5)..(0.5, 0.5).
    const Vector2f innerMin(-0.25f, -0.25f), innerMax(0.25f, 0.25f), outerMin(-0.5f, -0.5f), outerMax(0.5f, 0.5f);
    const struct
    {
        Vector2f point;
        int32_t region;
    } cases[] = {{{-0.4f, -0.4f}, 0}, {{0, -0.4f}, 1},   {{0.4f, -0.4f}, 2}, {{-0.4f, 0}, 3},
                 {{0, 0}, 4},         {{0.4f, 0}, 5},    {{-0.4f, 0.4f}, 6}, {{0, 0.4f}, 7},
                 {{0.4f, 0.4f}, 8},   {{0.9f, 0.9f}, 8}, {{-0.9f, -0.9f}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyNineSliceRegion(c.point, innerMin, innerMax, outerMin, outerMax), c.region)
            << c.point.x << "," << c.point.y;
    dynamic_array<Vector2f> points(kMemTempAlloc);
    for (float x : {3.0f, -1.0f, 2.0f, 0.5f})
        points.push_back(Vector2f(x, 0));
    SortPointsByDistance(points, Vector2f(0, 0));
    const float expected[4] = {0.5f, -1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(points[size_t(i)].x, expected[i]);
}
