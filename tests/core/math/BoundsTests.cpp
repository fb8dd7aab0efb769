/*
 * Checks boxes, spheres, planes, rays and triangles against results worked out by hand or by a
 * slower direct method. Plane normals point inward, so a positive distance means inside. The
 * culling test feeds the same boxes to the plain and the packed plane tests and expects equal
 * answers, so a change to one has to be matched in the other. Several cases sit exactly on a limit
 * to fix whether touching counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Quaternion.h"

TEST(Bounds, TransformedBoxesContainEveryCorner)
{
    Matrix4x4f m;
    m.MakeTRS({3, -2, 1}, EulerToQuaternion({0.5f, 1.0f, -0.25f}), {2, 0.5f, 1.5f});
    const AABB box({1, 2, 3}, {0.5f, 1.0f, 2.0f});
    const AABB world = TransformAABB(box, m);
    MinMaxBounds mm;
    TransformMinMaxBounds(MinMaxBounds::FromAABB(box), m, mm);

    Vector3f corners[8];
    box.GetCorners(corners);
    // Seeding both limits with a real corner keeps them from including a point, such as the
    // origin, that is not part of the box.
    Vector3f lo = m.MultiplyPoint3(corners[0]), hi = lo;
    for (const Vector3f& c : corners)
    {
        const Vector3f p = m.MultiplyPoint3(c);
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    // Both forms are exactly the tight box of the corners.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(world.GetMin()[i], lo[i], 1e-4f);
        EXPECT_NEAR(world.GetMax()[i], hi[i], 1e-4f);
        EXPECT_NEAR(mm.m_Min[i], lo[i], 1e-4f);
        EXPECT_NEAR(mm.m_Max[i], hi[i], 1e-4f);
    }
    // A default-constructed MinMaxBounds holds no volume and has to report itself as invalid.
    EXPECT_FALSE(MinMaxBounds().IsValid());
}

TEST(Bounds, SphereAndBoxTests)
{
    const AABB box({0, 0, 0}, {1, 1, 1});
    // The squared distance sums the excess per axis. For (-1.5, 0.5, -3) the excesses are 0.5, 0
    // and 2, giving 0.25 + 4 = 4.25; radius 2.1 squares to 4.41, so it hits. For (2, 2, 0) the sum
    // is 2: 1.2 squared is 1.44 and misses, 1.5 squared is 2.25 and hits.
    struct Case
    {
        Vector3f center;
        float radius;
        float sqrDistance;
        bool hits;
    } cases[] = {
        {{0, 0, 0}, 0.1f, 0.0f, true},  {{2, 0, 0}, 1.0f, 1.0f, false}, // touching: strictly below is required
        {{2, 0, 0}, 1.01f, 1.0f, true}, {{2, 2, 0}, 1.2f, 2.0f, false},
        {{2, 2, 0}, 1.5f, 2.0f, true},  {{-1.5f, 0.5f, -3}, 2.1f, 4.25f, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(SqrDistancePointAABB(c.center, box), c.sqrDistance);
        EXPECT_EQ(SphereIntersectsAABB(box, {c.center, c.radius}), c.hits);
    }

    // Oriented: a box stretched 4x along x, rotated 90 degrees about z, lies along y.
    Matrix4x4f m;
    m.MakeTRS({0, 0, 0}, EulerToQuaternion({0, 0, 1.5707964f}), {4, 1, 1});
    const int type = ComputeTransformType(m);
    // The box now reaches 4 along y and 1 along x. The gap at y = 4.5 is 0.5, under the radius
    // 0.6; at x = 4.5 it is 3.5.
    EXPECT_TRUE(SphereIntersectsOrientedBox(box, m, type, {{0, 4.5f, 0}, 0.6f}));
    EXPECT_FALSE(SphereIntersectsOrientedBox(box, m, type, {{4.5f, 0, 0}, 0.6f}));
    // The uniform case: the half size is 2 around x = 10, so the gaps along y are 0.5 and 0.7
    // against the radius 0.6.
    m.MakeTRS({10, 0, 0}, EulerToQuaternion({0, 0, 1.5707964f}), {2, 2, 2});
    EXPECT_TRUE(SphereIntersectsOrientedBox(box, m, ComputeTransformType(m), {{10, 2.5f, 0}, 0.6f}));
    EXPECT_FALSE(SphereIntersectsOrientedBox(box, m, ComputeTransformType(m), {{10, 2.7f, 0}, 0.6f}));

    // The half sizes add up to 2, so centers 1.9 apart overlap, while at exactly 2.0 the boxes
    // only touch and do not count.
    EXPECT_TRUE(AABBOverlap(box, AABB({1.9f, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(AABBOverlap(box, AABB({2.0f, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(AABBOverlap(box, AABB({0, 0, -3}, {1, 1, 1})));
}

TEST(Culling, FrustumPlanesAgreeAcrossTheThreeTests)
{
    Matrix4x4f proj, view, clip;
    proj.MakePerspective(60.0f, 1.0f, 1.0f, 50.0f);
    view.MakeIdentity(); // camera at the origin looking down -z
    MultiplyMatrices4x4(proj, view, clip);
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(clip, planes);
    // With near at 1 and far at 50, a point at depth 2 is 1 inside the near plane and 48 inside
    // the far plane. This also shows that the extracted planes are normalized.
    EXPECT_NEAR(planes[kPlaneFrustumNear].GetDistanceToPoint({0, 0, -2}), 1.0f, 1e-4f);
    EXPECT_NEAR(planes[kPlaneFrustumFar].GetDistanceToPoint({0, 0, -2}), 48.0f, 1e-3f);

    PackedPlanes4 packed[PackedPlaneGroupCount(kPlaneFrustumCount)];
    PreparePackedPlanes(planes, kPlaneFrustumCount, packed);

    struct Case
    {
        AABB box;
        bool visible;
    } cases[] = {
        {{{0, 0, -10}, {1, 1, 1}}, true},    {{{0, 0, 5}, {1, 1, 1}}, false}, // behind the camera
        {{{0, 0, -60}, {1, 1, 1}}, false},                                    // beyond far
        {{{0, 0, -50.5f}, {1, 1, 1}}, true},                                  // straddles far
        {{{20, 0, -10}, {1, 1, 1}}, false},                                   // right of the frustum
        {{{6.5f, 0, -10}, {1, 1, 1}}, true}, // straddles the right plane (edge at x = 5.77)
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AABBInsidePlanes(c.box, planes, kPlaneFrustumCount), c.visible);
        EXPECT_EQ(BoxInsidePackedPlanes(c.box, packed, kPlaneFrustumCount), c.visible);
        // This sphere encloses the box, so a visible box implies a visible sphere. The reverse
        // does not hold, as the sphere can reach into the frustum where the box does not; culled
        // boxes are therefore not checked.
        const Sphere s{c.box.m_Center, Magnitude(c.box.m_Extent)};
        if (c.visible)
        {
            EXPECT_TRUE(SphereInsidePackedPlanes(s, packed, kPlaneFrustumCount));
        }
    }
    // With no planes nothing can cull, so even a box far behind the camera passes.
    EXPECT_TRUE(AABBInsidePlanes({{0, 0, 1000}, {1, 1, 1}}, planes, 0));
    EXPECT_TRUE(BoxInsidePackedPlanes({{0, 0, 1000}, {1, 1, 1}}, packed, 0));
    // Five planes: the padding lane of the second group must not cull.
    EXPECT_TRUE(BoxInsidePackedPlanes({{0, 0, -10}, {1, 1, 1}}, packed, 5));
}

TEST(Culling, DistanceOutsideAndRayExit)
{
    // Unit cube as six inward planes.
    const Plane cube[6] = {{{1, 0, 0}, 1},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 1},
                           {{0, -1, 0}, 1}, {{0, 0, 1}, 1},  {{0, 0, -1}, 1}};
    EXPECT_EQ(DistanceOutsidePlanes({0.5f, 0, 0}, cube, 6), 0.0f);
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes({3, 0, 0}, cube, 6), 2.0f);
    // The point is 2 beyond the x face and 0.5 beyond the y face; the expected result is the
    // smaller excess, not the straight-line distance to the cube.
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes({3, 1.5f, 0}, cube, 6), 0.5f);

    int index = 7;
    EXPECT_FLOAT_EQ(RayNearestPlaneExit({{0, 0, 0}, {1, 0, 0}}, cube, 6, &index), 1.0f);
    EXPECT_EQ(index, 1);
    // The ray reaches y = 1 at 1 / 0.6 = 1.67 and z = -1 at 1 / 0.8 = 1.25. The nearer exit wins,
    // through plane 4, whose inward normal is +z.
    EXPECT_FLOAT_EQ(RayNearestPlaneExit({{0.5f, 0, 0}, {0, 0.6f, -0.8f}}, cube, 6, &index), 1.25f);
    EXPECT_EQ(index, 4);
    // Without planes there is no exit: both the distance and the index become -1, so the index
    // from the previous call does not survive.
    EXPECT_EQ(RayNearestPlaneExit({{0, 0, 0}, {1, 0, 0}}, cube, 0, &index), -1.0f);
    EXPECT_EQ(index, -1);
}

TEST(Intersection, RayPlaneRayTriangleAndArea)
{
    struct Case
    {
        Vector3f origin, direction;
        bool hit;
        float t;
    } cases[] = {
        {{0, 5, 0}, {0, -1, 0}, true, 5.0f},
        {{0, 5, 0}, {0, 1, 0}, false, -5.0f}, // plane behind: t computed, false
        {{0, 5, 0}, {1, 0, 0}, false, 99.0f}, // parallel: t untouched
        {{0, 0, 0}, {0, -1, 0}, false, 0.0f}, // on the plane: t = 0 is not > 0
    };
    for (const Case& c : cases)
    {
        // The preset 99 reveals whether t was written, which is how the parallel case is told from
        // the plane behind the origin.
        float t = 99.0f;
        EXPECT_EQ(IntersectRayPlane(c.origin, c.direction, {0, 1, 0}, 0.0f, t), c.hit);
        EXPECT_FLOAT_EQ(t, c.t);
    }

    const Vector3f a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    float t = 0;
    EXPECT_TRUE(IntersectRayTriangle({0.5f, 0.5f, 3}, {0, 0, -1}, a, b, c, &t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    EXPECT_TRUE(IntersectRayTriangle({0.5f, 0.5f, -3}, {0, 0, 1}, a, b, c)); // two-sided
    // The slanted edge is x + y = 2: the point (0.5, 0.5) sums to 1 and lies inside, (1.5, 1.5)
    // sums to 3 and lies outside.
    EXPECT_FALSE(IntersectRayTriangle({1.5f, 1.5f, 3}, {0, 0, -1}, a, b, c));
    EXPECT_FALSE(IntersectRayTriangle({0.5f, 0.5f, 3}, {0, 0, 1}, a, b, c));
    EXPECT_FLOAT_EQ(TriangleArea(a, b, c), 2.0f);
    EXPECT_FLOAT_EQ(TriangleArea({1, 1, 1}, {1, 4, 1}, {1, 1, 5}), 6.0f);
}
