/*
 * Feeds hand-made contours to TriangulateOutlines and checks what comes out by triangle count,
 * covered area and distinct vertices. Path builds a contour, and Triangulate runs the call, checks
 * the index list and condenses the output into a Result. The tests compare these totals and not
 * the order of indices, so a different but equally valid split into triangles still passes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/geometry/Outline.h"

namespace
{
OutlinePath Path(std::initializer_list<Vector2f> points)
{
    OutlinePath p;
    for (const Vector2f& v : points)
        p.points.push_back(v);
    return p;
}

// Half the absolute cross product of two edges, so winding doesn't matter: (0,0), (4,0), (0,4)
// gives 8 either way round.
float TriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return 0.5f * std::fabs(Cross(b - a, c - a));
}

struct Result
{
    size_t triangles = 0;
    float area = 0.0f;
    std::set<std::pair<float, float>> vertices;
};

Result Triangulate(const OutlineSet& set, bool round)
{
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    vertices.push_back({9, 9}); // outputs are cleared first
    indices.push_back(7);
    EXPECT_TRUE(TriangulateOutlines(set, vertices, indices, round));
    Result r;
    EXPECT_EQ(indices.size() % 3, 0u);
    r.triangles = indices.size() / 3;
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_LT(indices[t + c], vertices.size());
        r.area += TriangleArea2D(vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]);
    }
    for (const Vector2f& v : vertices)
        r.vertices.insert({v.x, v.y});
    // The set merges points with exactly equal coordinates, so a smaller set means that the output
    // repeated a vertex.
    EXPECT_EQ(r.vertices.size(), vertices.size()); // no duplicates
    return r;
}
} // namespace

TEST(TriangulateOutlines, SquareWithHoleAndWindingCases)
{
    const OutlinePath outer = Path({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    // Clockwise, against the outer square, so the winding numbers cancel to zero inside and the
    // area is 16 - 4 = 12. Eight vertices and one hole make 8 + 2 - 2 = 8 triangles.
    const OutlinePath holeCW = Path({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    const OutlinePath holeCCW = Path({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    // Area 2 and one triangle, which with the square's 16 and two triangles gives the 18 and 3 in
    // the table.
    const OutlinePath apart = Path({{10, 0}, {12, 0}, {11, 2}});
    struct Case
    {
        const char* name;
        // Points at the local paths above, which must outlive the table; each case copies them
        // into its own set.
        std::vector<const OutlinePath*> paths;
        size_t triangles;
        float area;
        size_t vertices;
    } cases[] = {
        {"square with a hole", {&outer, &holeCW}, 8, 12.0f, 8},
        // Non-zero winding: an inner contour running the same way cuts no hole
        // (its edges stay as triangle edges: 8 ring triangles and 2 inside).
        {"same-direction inner contour", {&outer, &holeCCW}, 10, 16.0f, 8},
        {"two separate shapes", {&outer, &apart}, 3, 18.0f, 7},
        {"empty", {}, 0, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        OutlineSet set;
        for (const OutlinePath* p : c.paths)
            set.push_back(*p);
        const Result r = Triangulate(set, false);
        EXPECT_EQ(r.triangles, c.triangles) << c.name;
        EXPECT_NEAR(r.area, c.area, 1e-4f) << c.name;
        EXPECT_EQ(r.vertices.size(), c.vertices) << c.name;
    }

    // The holed square: every triangle lies outside the hole.
    OutlineSet set;
    set.push_back(outer);
    set.push_back(holeCW);
    dynamic_array<Vector2f> v;
    dynamic_array<uint16_t> idx;
    ASSERT_TRUE(TriangulateOutlines(set, v, idx, false));
    for (size_t t = 0; t < idx.size(); t += 3)
    {
        // A centroid lies strictly inside its triangle, so one inside the hole would mean that the
        // hole had been filled.
        const Vector2f centroid = (v[idx[t]] + v[idx[t + 1]] + v[idx[t + 2]]) * (1.0f / 3.0f);
        EXPECT_FALSE(centroid.x > 1 && centroid.x < 3 && centroid.y > 1 && centroid.y < 3);
    }
}

TEST(TriangulateOutlines, WeldsNearVerticesAndRounds)
{
    // Two squares sharing an edge whose shared corners differ by less than 1e-5.
    OutlineSet set;
    set.push_back(Path({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // Two of these corners lie within 4e-6 of the first square's right edge corners, so the eight
    // input points weld to six, even though they come from different outlines.
    set.push_back(Path({{1.000004f, 0}, {2, 0}, {2, 1}, {1.000004f, 1.000004f}}));
    Result r = Triangulate(set, false);
    EXPECT_EQ(r.vertices.size(), 6u);
    EXPECT_NEAR(r.area, 2.0f, 1e-4f);

    OutlineSet rough;
    // Each coordinate goes to the nearest whole number: 2.51 becomes 3 but 2.49 becomes 2. A -0.3
    // that rounds to negative zero still matches, as the set compares it equal to 0.
    rough.push_back(Path({{0.4f, -0.3f}, {3.6f, 0.2f}, {3.4f, 2.51f}, {-0.2f, 2.49f}}));
    r = Triangulate(rough, true);
    const std::set<std::pair<float, float>> expected = {{0, 0}, {4, 0}, {3, 3}, {0, 2}};
    EXPECT_EQ(r.vertices, expected);
}
