/*
 * Traces small alpha images into outlines, thins them, and edits the paths of a Polygon2D. Image
 * turns text rows into pixels, TraceAlphaOutlines fills an OutlineBuilder from them, and Area
 * reduces each outline to a signed number that shows both its size and whether it is a hole. The
 * simplification test ends by passing traced outlines on to TriangulateOutlines, which ties
 * tracing and tessellation together through the area they cover.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/geometry/Outline.h"
#include "engine/core/geometry/Polygon2D.h"

namespace
{
// Rows top to bottom as text ('#' solid, '.' clear); stored bottom row first.
std::vector<ColorRGBA32> Image(const std::vector<std::string>& rows)
{
    // Needs at least one row, and every row as long as the first, because the width is taken from
    // rows[0]. Solid alpha 200 and clear alpha 10 lie on either side of the tolerance 128 used by
    // most calls.
    const int h = int(rows.size()), w = int(rows[0].size());
    std::vector<ColorRGBA32> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = ColorRGBA32(255, 255, 255, rows[h - 1 - y][x] == '#' ? 200 : 10);
    return px;
}

// Shoelace formula, with j trailing i by one point and starting at the last to close the path.
// Counter-clockwise paths come out positive: the unit square (0,0), (1,0), (1,1), (0,1) sums to 2
// and gives 1. An empty path gives 0, as the loop never runs.
double Area(const OutlinePath& p)
{
    double a = 0;
    for (size_t i = 0, j = p.points.size() - 1; i < p.points.size(); j = i++)
        a += double(p.points[j].x) * p.points[i].y - double(p.points[i].x) * p.points[j].y;
    return a * 0.5;
}

// A 6 by 6 block (36) with a 2 by 2 hole (4) and a clear border one pixel wide, so 32 pixels are
// solid. The border leaves room to extrude by one pixel within the image.
const std::vector<std::string> kRing = {
    "........", //
    ".######.", //
    ".######.", //
    ".##..##.", //
    ".##..##.", //
    ".######.", //
    ".######.", //
    "........", //
};
} // namespace

TEST(TraceAlphaOutlines, OutlinesHolesAndExtrusion)
{
    const std::vector<ColorRGBA32> ring = Image(kRing);
    struct Case
    {
        const char* name;
        bool holes;
        // Growth in pixels. With 1 the 6 by 6 block becomes 8 by 8, area 64, and the 2-wide hole
        // closes from both sides.
        int extrude;
        float detail;
        std::vector<double> areas; // signed: holes negative
    } cases[] = {
        {"holes kept", true, 0, 0.0f, {36.0, -4.0}},
        {"holes dropped", false, 0, 0.0f, {36.0}},
        // Automatic detail drops holes under a quarter of the image (4 < 16).
        {"automatic detail", true, 0, -1.0f, {36.0}},
        {"extruded fills the hole", true, 1, 0.0f, {64.0}},
    };
    for (const Case& c : cases)
    {
        OutlineBuilder b;
        ASSERT_TRUE(TraceAlphaOutlines(b, ring.data(), 8, 8, 128, c.holes, c.extrude, 0, c.detail, 1.0f));
        // Fatal on mismatch, since the loop indexes the outlines by the expected count. The
        // comparison also relies on the outer outline coming before its hole.
        ASSERT_EQ(b.outlines.size(), c.areas.size()) << c.name;
        for (size_t i = 0; i < c.areas.size(); ++i)
        {
            EXPECT_DOUBLE_EQ(Area(b.outlines[i]), c.areas[i]) << c.name;
            EXPECT_EQ(b.outlines[i].points.size(), 4u) << c.name; // corners only
        }
    }

    // Diagonal neighbours are separate outlines; alpha equal to the tolerance is clear.
    const std::vector<ColorRGBA32> diagonal = Image({"#.", ".#"});
    OutlineBuilder b;
    ASSERT_TRUE(TraceAlphaOutlines(b, diagonal.data(), 2, 2, 128, true, 0, 0, 0.0f, 2.0f));
    ASSERT_EQ(b.outlines.size(), 2u);
    EXPECT_DOUBLE_EQ(Area(b.outlines[0]), 4.0); // scaled by 2
    // The builder still holds two outlines from the previous trace; a new trace replaces them, so
    // the list ends up empty.
    ASSERT_TRUE(TraceAlphaOutlines(b, diagonal.data(), 2, 2, 200, true, 0, 0, 0.0f, 1.0f));
    EXPECT_TRUE(b.outlines.empty());

    Rectf bounds;
    // With no outlines there is nothing to bound, and the call says so by returning false.
    EXPECT_FALSE(GetOutlineBounds(b.outlines, bounds));
    ASSERT_TRUE(TraceAlphaOutlines(b, ring.data(), 8, 8, 128, true, 0, 0, 0.0f, 1.0f));
    ASSERT_TRUE(GetOutlineBounds(b.outlines, bounds));
    // The block spans 1 to 7 on both axes, so the rectangle is position (1, 1) and size 6 by 6,
    // not two corners.
    EXPECT_EQ(bounds, Rectf(1, 1, 6, 6));
    EXPECT_EQ(b.outlines[0].bounds, Rectf(1, 1, 6, 6));
    // At scale 1 a texture coordinate is the position divided by the image size, here 8.
    EXPECT_FLOAT_EQ(b.outlines[0].uvs[0].x, b.outlines[0].points[0].x / 8.0f);

    EXPECT_FALSE(TraceAlphaOutlines(b, nullptr, 8, 8, 0, true, 0, 0, 0.0f, 1.0f));
    EXPECT_FALSE(TraceAlphaOutlines(b, ring.data(), -8, 8, 0, true, 0, 0, 0.0f, 1.0f));
}

TEST(TraceAlphaOutlines, SimplifiesToTheRequestedShare)
{
    // A staircase triangle: many corners.
    std::vector<std::string> rows;
    // Row y has y + 1 solid pixels, so the total is 1 + 2 + ... + 16 = 136, the area expected
    // below.
    for (int y = 0; y < 16; ++y)
        rows.push_back(std::string(size_t(y + 1), '#') + std::string(size_t(15 - y), '.'));
    const std::vector<ColorRGBA32> px = Image(rows);
    OutlineBuilder full;
    ASSERT_TRUE(TraceAlphaOutlines(full, px.data(), 16, 16, 128, true, 0, 0, 0.0f, 1.0f));
    ASSERT_EQ(full.outlines.size(), 1u);
    const size_t n = full.outlines[0].points.size();
    EXPECT_EQ(n, 34u); // two corners per step and the three ends
    EXPECT_DOUBLE_EQ(Area(full.outlines[0]), 136.0);
    struct Case
    {
        // In mode 0 this is the share of points to drop: of 34 points, 0.5 leaves 17, 0.75 leaves
        // 8.5, which comes out as 9, and 0.99 would leave under one but stops at a triangle. In
        // mode 1 it is the number of points to keep, so 5.0 gives 5.
        float detail;
        int mode;
        size_t points;
    } cases[] = {{0.5f, 0, 17}, {0.75f, 0, 9}, {0.99f, 0, 3}, {5.0f, 1, 5}};
    for (const Case& c : cases)
    {
        OutlineBuilder b;
        ASSERT_TRUE(TraceAlphaOutlines(b, px.data(), 16, 16, 128, true, 0, c.mode, c.detail, 1.0f));
        ASSERT_EQ(b.outlines.size(), 1u);
        EXPECT_EQ(b.outlines[0].points.size(), c.points) << c.detail;
        // Dropping the smallest steps first keeps the shape: the area stays near the staircase's.
        EXPECT_NEAR(Area(b.outlines[0]), 136.0, c.points > 5 ? 12.0 : 40.0) << c.detail;
        // Simplifying removes points without moving the others, so the remaining x values are
        // still whole pixel corners.
        for (const Vector2f& p : b.outlines[0].points)
            EXPECT_EQ(p.x, std::floor(p.x));
    }
    // Traced outlines tessellate into exactly the solid pixels' area.
    OutlineBuilder b;
    const std::vector<ColorRGBA32> ring = Image(kRing);
    ASSERT_TRUE(TraceAlphaOutlines(b, ring.data(), 8, 8, 128, true, 0, 0, 0.0f, 1.0f));
    dynamic_array<Vector2f> v;
    dynamic_array<uint16_t> idx;
    ASSERT_TRUE(TriangulateOutlines(b.outlines, v, idx, true));
    float area = 0;
    // Absolute values make the sum independent of triangle winding. The hole must stay open for
    // the total to be 36 - 4 = 32.
    for (size_t t = 0; t < idx.size(); t += 3)
        area += 0.5f * std::fabs(Cross(v[idx[t + 1]] - v[idx[t]], v[idx[t + 2]] - v[idx[t]]));
    EXPECT_FLOAT_EQ(area, 32.0f);
}

TEST(Polygon2D, DefaultSquareAndPathEditing)
{
    Polygon2D p;
    ASSERT_EQ(p.GetPathCount(), 1u);
    const Vector2f square[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    ASSERT_EQ(p.GetPath(0).size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.GetPath(0)[i], square[i]);

    const Vector2f tri[3] = {{0, 0}, {2, 0}, {1, 1}};
    EXPECT_FALSE(p.SetPath(1, tri, 3)); // reports, changes nothing
    EXPECT_EQ(p.GetPathCount(), 1u);
    EXPECT_EQ(p.GetPath(0).size(), 4u);

    // SetPath does not add a path to a polygon that already has some, so the count has to be
    // raised first. The original square survives this: 4 points, plus an empty path 1, plus 3 in
    // path 2 makes 7.
    p.SetPathCount(3);
    EXPECT_TRUE(p.SetPath(2, tri, 3));
    EXPECT_EQ(p.GetTotalPointCount(), 7u);
    EXPECT_EQ(p.GetPath(2).get_memory_label(), kMemPhysics2D);
    const Polygon2D copy = p;
    EXPECT_EQ(copy.GetPath(2)[1], Vector2f(2, 0));

    p.Clear();
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_TRUE(p.SetPath(0, tri, 3)); // index 0 on an empty polygon creates it
    EXPECT_EQ(p.GetPathCount(), 1u);
}
