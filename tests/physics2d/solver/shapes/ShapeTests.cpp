/*
 * Checks collision shapes against results that can be worked out by hand: ray casts, mass, bounds,
 * point tests and the clean-up of polygon points. Most tests set up a shape at the origin and
 * query it through the identity transform, so local and world coordinates agree. Ray fractions run
 * from the first point of the ray to the second. The last test covers the block allocator instead,
 * and how it reuses memory between sizes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics2d/solver/common/b2BlockAllocator.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

namespace
{

b2Transform Identity()
{
    b2Transform xf;
    xf.SetIdentity();
    return xf;
}

TEST(Physics2DShapes, CapsuleRayCastsHitSideAndEndDiscs)
{
    // The capsule is a segment from x = -1 to 1 thickened by 0.5, so its flat sides lie at y =
    // -0.5 and 0.5 and its tips at x = -1.5 and 1.5.
    b2CapsuleShape capsule;
    capsule.m_vertex1.Set(-1.0f, 0.0f);
    capsule.m_vertex2.Set(1.0f, 0.0f);
    capsule.m_radius = 0.5f;
    struct Case
    {
        b2Vec2 p1, p2;
        bool hit;
        float fraction;
        b2Vec2 normal;
    } cases[] = {
        // Side: the ray enters the top... here the bottom side at y = -0.5: (2 - 0.5) / 4.
        {{0.0f, -2.0f}, {0.0f, 2.0f}, true, 0.375f, {0.0f, -1.0f}},
        // On the axis line: no side test, the left disc at x = -1.5.
        {{-3.0f, 0.0f}, {3.0f, 0.0f}, true, 0.25f, {-1.0f, 0.0f}},
        // Starting inside reports nothing.
        {{0.0f, 0.25f}, {0.0f, 3.0f}, false, 0.0f, {0.0f, 0.0f}},
        // Passing beside.
        {{-3.0f, 1.0f}, {3.0f, 1.0f}, false, 0.0f, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        b2RayCastInput input{c.p1, c.p2, 1.0f};
        b2RayCastOutput output;
        bool hit = capsule.RayCast(&output, input, Identity(), 0);
        ASSERT_EQ(hit, c.hit) << c.p1.x << "," << c.p1.y;
        // Fraction and normal are looked at only after a hit; the expected values in the missing
        // rows are placeholders.
        if (hit)
        {
            EXPECT_NEAR(output.fraction, c.fraction, 1e-5f);
            EXPECT_NEAR(output.normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(output.normal.y, c.normal.y, 1e-5f);
        }
    }
}

TEST(Physics2DShapes, CapsuleMassAndDegenerateCircle)
{
    b2CapsuleShape capsule;
    capsule.m_vertex1.Set(-1.0f, 0.0f);
    capsule.m_vertex2.Set(1.0f, 0.0f);
    capsule.m_radius = 0.5f;
    b2MassData md;
    capsule.ComputeMass(&md, 1.0f);
    // The middle is a 2 by 1 rectangle and the two half discs make one disc of radius 0.5, giving
    // 2 + pi / 4, about 2.785. With density 1 the mass is the same number.
    const float area = 2.0f + 3.14159265f / 4.0f;
    EXPECT_NEAR(md.area, area, 1e-5f);
    EXPECT_NEAR(md.mass, area, 1e-5f);

    // Equal vertices: a circle of the radius.
    b2CapsuleShape dot;
    dot.m_vertex1.Set(2.0f, 0.0f);
    dot.m_vertex2.Set(2.0f, 0.0f);
    dot.m_radius = 0.5f;
    b2CircleShape circle;
    circle.m_p.Set(2.0f, 0.0f);
    circle.m_radius = 0.5f;
    b2MassData a, b;
    dot.ComputeMass(&a, 2.0f);
    circle.ComputeMass(&b, 2.0f);
    EXPECT_NEAR(a.mass, b.mass, 1e-5f);
    // The inertia is about the origin, not the centre: about 1.571 * (0.125 + 4) = 6.48. The
    // larger value gets a wider tolerance than the mass.
    EXPECT_NEAR(a.I, b.I, 1e-4f);
    // The distances from the centre are 0.4, 0.6 and about 0.447, so the points fall inside,
    // outside and inside the radius of 0.5.
    for (b2Vec2 p : {b2Vec2(2.4f, 0.0f), b2Vec2(2.0f, 0.6f), b2Vec2(1.6f, 0.2f)})
        EXPECT_EQ(dot.TestPoint(Identity(), p), circle.TestPoint(Identity(), p));
    b2AABB boxA, boxB;
    dot.ComputeAABB(&boxA, Identity(), 0, true);
    circle.ComputeAABB(&boxB, Identity(), 0, true);
    EXPECT_EQ(boxA.lowerBound, boxB.lowerBound);
    EXPECT_EQ(boxA.upperBound, boxB.upperBound);
    // The circle's near side is at x = 1.5, so both casts should report 2.5 / 4 = 0.625.
    b2RayCastInput input{{-1.0f, 0.0f}, {3.0f, 0.0f}, 1.0f};
    b2RayCastOutput outA, outB;
    ASSERT_TRUE(dot.RayCast(&outA, input, Identity(), 0));
    ASSERT_TRUE(circle.RayCast(&outB, input, Identity(), 0));
    EXPECT_NEAR(outA.fraction, outB.fraction, 1e-5f);
}

TEST(Physics2DShapes, PolygonSetWeldsAndFallsBackToTheBox)
{
    b2PolygonShape polygon;
    // Even the diagonal, about 0.0014, is below the welding distance, so one point remains. That
    // is too few for a polygon and the shape becomes a box from -1 to 1.
    const b2Vec2 tiny[4] = {{0, 0}, {0.001f, 0}, {0.001f, 0.001f}, {0, 0.001f}};
    polygon.Set(tiny, 4);
    ASSERT_EQ(polygon.m_count, 4);
    EXPECT_EQ(polygon.m_vertices[0], b2Vec2(-1.0f, -1.0f));
    EXPECT_EQ(polygon.m_vertices[2], b2Vec2(1.0f, 1.0f));

    const b2Vec2 two[2] = {{0, 0}, {1, 1}};
    polygon.Set(two, 2);
    EXPECT_EQ(polygon.m_count, 4);
    EXPECT_EQ(polygon.m_vertices[1], b2Vec2(1.0f, -1.0f));

    // Points closer than 0.0025 keep only the first; clockwise input comes out counter-clockwise.
    const b2Vec2 square[5] = {{0, 0}, {0, 1}, {0.001f, 1.0f}, {1, 1}, {1, 0}};
    polygon.Set(square, 5);
    ASSERT_EQ(polygon.m_count, 4);
    for (int i = 0; i < 4; ++i)
    {
        const b2Vec2& a = polygon.m_vertices[i];
        const b2Vec2& b = polygon.m_vertices[(i + 1) % 4];
        const b2Vec2& c = polygon.m_vertices[(i + 2) % 4];
        // A positive cross product at each corner means a left turn, so the outline is convex and
        // counter-clockwise whichever corner it starts from.
        EXPECT_GT(b2Cross(b - a, c - b), 0.0f);
    }
    EXPECT_NEAR(polygon.m_centroid.x, 0.5f, 1e-6f);
    EXPECT_NEAR(polygon.m_centroid.y, 0.5f, 1e-6f);
}

TEST(Physics2DShapes, RoundedPolygonPointTestAndBounds)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // The sums below rest on this default radius, so a different value ends the test here.
    ASSERT_FLOAT_EQ(box.m_radius, 0.01f);
    EXPECT_FALSE(box.TestPoint(Identity(), b2Vec2(1.3f, 0.0f)));
    b2AABB aabb;
    box.ComputeAABB(&aabb, Identity(), 0, true);
    EXPECT_FLOAT_EQ(aabb.upperBound.x, 1.01f);
    // The radius is now 0.51. The points at x = 1.3 and 1.49 are 0.3 and 0.49 from the side and
    // count as inside. The point (1.4, 1.4) is about 0.57 from the corner and does not, because
    // corners are round.
    box.m_radius += 0.5f;
    EXPECT_TRUE(box.TestPoint(Identity(), b2Vec2(1.3f, 0.0f)));
    EXPECT_TRUE(box.TestPoint(Identity(), b2Vec2(1.49f, 0.0f)));
    EXPECT_FALSE(box.TestPoint(Identity(), b2Vec2(1.4f, 1.4f)));
    box.ComputeAABB(&aabb, Identity(), 0, true);
    // The expected bound is 1.0 plus the added 0.5, without the default 0.01 that the unchanged
    // box showed above.
    EXPECT_FLOAT_EQ(aabb.upperBound.x, 1.5f);
}

TEST(Physics2DShapes, RayCastsOfCircleEdgeAndPolygon)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2RayCastOutput out;
    b2RayCastInput inside{{0.0f, 0.0f}, {3.0f, 0.0f}, 1.0f};
    // A ray that starts inside the circle reports no hit, even though it leaves through the far
    // side.
    EXPECT_FALSE(circle.RayCast(&out, inside, Identity(), 0));
    b2RayCastInput outside{{-3.0f, 0.0f}, {3.0f, 0.0f}, 1.0f};
    ASSERT_TRUE(circle.RayCast(&out, outside, Identity(), 0));
    EXPECT_NEAR(out.fraction, 2.0f / 6.0f, 1e-6f);

    b2EdgeShape edge;
    edge.Set(b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    b2Transform xf;
    // The transform lifts the edge to y = 1, so a ray from y = 3 to -1 meets it after 2 of 4
    // units.
    xf.Set(b2Vec2(0.0f, 1.0f), 0.0f);
    b2RayCastInput fromAbove{{0.0f, 3.0f}, {0.0f, -1.0f}, 1.0f};
    ASSERT_TRUE(edge.RayCast(&out, fromAbove, xf, 0));
    EXPECT_NEAR(out.fraction, 0.5f, 1e-6f);
    EXPECT_NEAR(out.normal.y, 1.0f, 1e-6f);
    // The hit at 0.5 now lies beyond the allowed part of the ray.
    fromAbove.maxFraction = 0.4f;
    EXPECT_FALSE(edge.RayCast(&out, fromAbove, xf, 0));
    b2RayCastInput fromBelow{{0.0f, -1.0f}, {0.0f, 3.0f}, 1.0f};
    ASSERT_TRUE(edge.RayCast(&out, fromBelow, xf, 0));
    // The edge can be hit from both sides, and the normal points back towards the start of the
    // ray.
    EXPECT_NEAR(out.normal.y, -1.0f, 1e-6f);

    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2RayCastInput ray{{-3.0f, 0.5f}, {3.0f, 0.5f}, 1.0f};
    ASSERT_TRUE(box.RayCast(&out, ray, Identity(), 0));
    // The hit is on the plain side at x = -1. Counting the 0.01 radius would give 1.99 / 6, which
    // is outside the tolerance.
    EXPECT_NEAR(out.fraction, 2.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(out.normal.x, -1.0f, 1e-6f);
    b2RayCastInput start{{0.0f, 0.0f}, {3.0f, 0.0f}, 1.0f};
    EXPECT_FALSE(box.RayCast(&out, start, Identity(), 0));
}

TEST(Physics2DShapes, PolygonMassAboutOrigin)
{
    b2PolygonShape box;
    // The box is centred at (2, 0), so inertia about the origin, 2.5 + 24 = 26.5, clearly differs
    // from inertia about its own centre.
    box.SetAsBox(1.0f, 0.5f, b2Vec2(2.0f, 0.0f), 0.0f);
    b2MassData md;
    box.ComputeMass(&md, 3.0f);
    EXPECT_NEAR(md.area, 2.0f, 1e-5f);
    EXPECT_NEAR(md.mass, 6.0f, 1e-5f);
    EXPECT_NEAR(md.center.x, 2.0f, 1e-5f);
    // m (w^2 + h^2) / 12 + m d^2 with w = 2, h = 1, d = 2.
    EXPECT_NEAR(md.I, 6.0f * 5.0f / 12.0f + 6.0f * 4.0f, 1e-4f);
}

TEST(Physics2DAllocators, BlockClassesAndReuse)
{
    b2BlockAllocator allocator;
    void* a = allocator.Allocate(640);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    allocator.Free(a, 640);
    // 600 bytes are served from the same size class as 640, so the block just freed comes straight
    // back. Free must be given the size that was requested, since the size selects the class.
    void* b = allocator.Allocate(600);
    EXPECT_EQ(a, b);
    allocator.Free(b, 600);
    // One byte above the largest class bypasses the chunks, so the chunk count stays at 1.
    void* big = allocator.Allocate(641);
    EXPECT_EQ(allocator.GetChunkCount(), 1);
    allocator.Free(big, 641);
    EXPECT_EQ(allocator.Allocate(0), nullptr);
}

} // namespace
