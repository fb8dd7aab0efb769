#include <gtest/gtest.h>

#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/collision/b2Distance.h"
#include "engine/physics2d/solver/collision/b2TimeOfImpact.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

namespace
{

b2Transform At(float x, float y, float angle = 0.0f)
{
    b2Transform xf;
    xf.Set(b2Vec2(x, y), angle);
    return xf;
}

b2CircleShape Circle(float r)
{
    b2CircleShape c;
    c.m_radius = r;
    return c;
}

b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape p;
    p.SetAsBox(hx, hy);
    return p;
}

b2CapsuleShape Capsule(b2Vec2 a, b2Vec2 b, float r)
{
    b2CapsuleShape c;
    c.m_vertex1 = a;
    c.m_vertex2 = b;
    c.m_radius = r;
    return c;
}

// Capsules collide as two-vertex polygons with their radius.
b2PolygonShape AsSegment(const b2CapsuleShape& c)
{
    b2PolygonShape p;
    p.SetAsSegment(c.m_vertex1, c.m_vertex2);
    p.m_radius = c.m_radius;
    return p;
}

struct ManifoldCase
{
    const char* name;
    int pointCount;
    int type;
    float normalX, normalY; // world normal from A to B, when there are points
    float separation;       // first point's separation
};

void Check(const ManifoldCase& c, const b2Manifold& m, const b2Transform& xfA, float rA, const b2Transform& xfB,
           float rB)
{
    SCOPED_TRACE(c.name);
    ASSERT_EQ(m.pointCount, c.pointCount);
    if (c.pointCount == 0)
        return;
    EXPECT_EQ(m.type, c.type);
    b2WorldManifold wm;
    wm.Initialize(&m, xfA, rA, xfB, rB);
    EXPECT_NEAR(wm.normal.x, c.normalX, 1e-4f);
    EXPECT_NEAR(wm.normal.y, c.normalY, 1e-4f);
    EXPECT_NEAR(wm.separations[0], c.separation, 1e-4f);
}

TEST(Physics2DManifolds, EveryShapePair)
{
    b2Manifold m;
    {
        b2CircleShape a = Circle(0.5f), b = Circle(0.5f);
        b2CollideCircles(&m, &a, At(0, 0), &b, At(0.9f, 0));
        Check({"circles touching", 1, b2Manifold::e_circles, 1, 0, -0.1f}, m, At(0, 0), 0.5f, At(0.9f, 0), 0.5f);
        b2CollideCircles(&m, &a, At(0, 0), &b, At(1.1f, 0));
        Check({"circles apart", 0, 0, 0, 0, 0}, m, At(0, 0), 0.5f, At(1.1f, 0), 0.5f);
    }
    {
        // The circle sits exactly at the polygon's corner diagonal: the vertex
        // region gives a normal from the corner to the centre.
        b2PolygonShape box = Box(1, 1);
        b2CircleShape c = Circle(0.5f);
        b2CollidePolygonAndCircle(&m, &box, At(0, 0), &c, At(1.3f, 1.3f));
        const float d = 0.42426407f; // |(0.3, 0.3)|
        Check({"polygon-circle vertex", 1, b2Manifold::e_faceA, 0.70710677f, 0.70710677f, d - 0.5f - 0.01f}, m,
              At(0, 0), box.m_radius, At(1.3f, 1.3f), 0.5f);
        b2CollidePolygonAndCircle(&m, &box, At(0, 0), &c, At(0.0f, 1.4f));
        Check({"polygon-circle face", 1, b2Manifold::e_faceA, 0, 1, 0.4f - 0.5f - 0.01f}, m, At(0, 0), box.m_radius,
              At(0.0f, 1.4f), 0.5f);
    }
    {
        // Two unit boxes face to face: A is the reference face, two points.
        b2PolygonShape a = Box(0.5f, 0.5f), b = Box(0.5f, 0.5f);
        b2CollidePolygons(&m, &a, At(0, 0), &b, At(0, 0.99f));
        Check({"boxes face to face", 2, b2Manifold::e_faceA, 0, 1, -0.01f - 0.02f}, m, At(0, 0), a.m_radius,
              At(0, 0.99f), b.m_radius);
    }
    {
        // Rounded boxes meeting corner to corner fall back to the nearest corners.
        b2PolygonShape a = Box(0.5f, 0.5f), b = Box(0.5f, 0.5f);
        a.m_radius = 0.51f;
        b.m_radius = 0.51f;
        b2CollideRoundedPolygons(&m, &a, At(0, 0), &b, At(1.5f, 1.5f));
        // Corners (0.5, 0.5) and (1, 1): distance 0.7071, rounding 0.5 each.
        Check({"rounded corners", 1, b2Manifold::e_circles, 0.70710677f, 0.70710677f, 0.70710677f - 1.02f}, m, At(0, 0),
              0.51f, At(1.5f, 1.5f), 0.51f);
    }
    {
        b2EdgeShape edge;
        edge.Set(b2Vec2(-2, 0), b2Vec2(2, 0));
        b2CircleShape c = Circle(0.5f);
        b2CollideEdgeAndCircle(&m, &edge, At(0, 0), &c, At(0.5f, 0.4f));
        Check({"edge-circle face", 1, b2Manifold::e_faceA, 0, 1, 0.4f - 0.5f - 0.01f}, m, At(0, 0), edge.m_radius,
              At(0.5f, 0.4f), 0.5f);
        b2CollideEdgeAndCircle(&m, &edge, At(0, 0), &c, At(2.3f, 0.0f));
        Check({"edge-circle end", 1, b2Manifold::e_circles, 1, 0, 0.3f - 0.5f - 0.01f}, m, At(0, 0), edge.m_radius,
              At(2.3f, 0.0f), 0.5f);
    }
    {
        // A chain child edge whose next edge owns the region past its end.
        b2ChainShape chain;
        const b2Vec2 vs[3] = {{-2, 0}, {0, 0}, {2, 0}};
        chain.CreateChain(vs, 3);
        b2EdgeShape edge;
        chain.GetChildEdge(&edge, 0);
        ASSERT_TRUE(edge.m_hasVertex3);
        ASSERT_FALSE(edge.m_hasVertex0);
        b2CircleShape c = Circle(0.5f);
        b2CollideEdgeAndCircle(&m, &edge, At(0, 0), &c, At(0.2f, 0.3f));
        Check({"chain edge beside its end", 0, 0, 0, 0, 0}, m, At(0, 0), 0, At(0, 0), 0);
        chain.GetChildEdge(&edge, 1);
        b2CollideEdgeAndCircle(&m, &edge, At(0, 0), &c, At(0.2f, 0.3f));
        Check({"chain neighbour owns it", 1, b2Manifold::e_faceA, 0, 1, 0.3f - 0.5f - 0.01f}, m, At(0, 0),
              edge.m_radius, At(0.2f, 0.3f), 0.5f);
    }
    {
        // A box on the middle of collinear chain edges: face contacts, nothing sideways.
        b2ChainShape chain;
        const b2Vec2 vs[4] = {{-4, 0}, {-0.2f, 0}, {0.2f, 0}, {4, 0}};
        chain.CreateChain(vs, 4);
        b2PolygonShape box = Box(0.5f, 0.5f);
        for (int child = 0; child < 3; ++child)
        {
            b2EdgeShape edge;
            chain.GetChildEdge(&edge, child);
            b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, At(0, 0.515f));
            if (m.pointCount == 0)
                continue;
            b2WorldManifold wm;
            wm.Initialize(&m, At(0, 0), edge.m_radius, At(0, 0.515f), box.m_radius);
            EXPECT_NEAR(wm.normal.x, 0.0f, 1e-5f) << child;
            EXPECT_NEAR(wm.normal.y, 1.0f, 1e-5f) << child;
        }
    }
    {
        // One-sided edge without neighbours: a box behind it is pushed along the negated normal.
        b2EdgeShape edge;
        edge.Set(b2Vec2(2, 0), b2Vec2(-2, 0)); // normal (0, -1)... points down
        b2PolygonShape box = Box(0.5f, 0.5f);
        b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, At(0, 0.49f));
        ASSERT_EQ(m.pointCount, 2);
        b2WorldManifold wm;
        wm.Initialize(&m, At(0, 0), edge.m_radius, At(0, 0.49f), box.m_radius);
        EXPECT_NEAR(wm.normal.y, 1.0f, 1e-5f);
    }
    {
        // Capsules of radius 0.5 with parallel overlapping axes.
        b2CapsuleShape a = Capsule({-1, 0}, {1, 0}, 0.5f), b = Capsule({-1, 0}, {1, 0}, 0.5f);
        b2PolygonShape pa = AsSegment(a), pb = AsSegment(b);
        b2CollideRoundedPolygons(&m, &pa, At(0, 0), &pb, At(0.5f, 0.9f));
        Check({"capsules 0.9 apart", 2, b2Manifold::e_faceA, 0, 1, -0.1f}, m, At(0, 0), 0.5f, At(0.5f, 0.9f), 0.5f);
        b2CollideRoundedPolygons(&m, &pa, At(0, 0), &pb, At(0.5f, 1.1f));
        EXPECT_EQ(m.pointCount, 0);
        // Crossing at right angles: one contact.
        b2CollideRoundedPolygons(&m, &pa, At(0, 0), &pb, At(0, 0.9f, 1.5707964f));
        EXPECT_GE(m.pointCount, 1);
    }
}

// A short edge under a large box tilted by 5 degrees: the box's bottom face is
// the reference (its corner dips 0.17 below the edge, the face only 0.02), and
// the edge's two end points, both inside the face, keep ids of their own so
// that the next step's warm start tells them apart.
TEST(Physics2DManifolds, ThePolygonFaceReferenceKeepsTheEdgesTwoEndsApart)
{
    b2EdgeShape edge;
    edge.Set(b2Vec2(0.1f, 0), b2Vec2(-0.1f, 0)); // normal (0, 1)
    b2PolygonShape box = Box(2, 2);
    b2Manifold m;
    b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, At(0, 1.995f, 0.08726646f));
    ASSERT_EQ(m.pointCount, 2);
    EXPECT_EQ(m.type, b2Manifold::e_faceB);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m.points[i].id.cf.typeA, b2ContactFeature::e_face) << i;
        EXPECT_EQ(m.points[i].id.cf.indexA, 0) << i; // the box's bottom face
        EXPECT_EQ(m.points[i].id.cf.typeB, b2ContactFeature::e_vertex) << i;
    }
    // vertex1 is edge end 0, vertex2 edge end 1.
    EXPECT_EQ(m.points[0].id.cf.indexB, 0);
    EXPECT_EQ(m.points[1].id.cf.indexB, 1);
    EXPECT_NE(m.points[0].id.key, m.points[1].id.key);
}

TEST(Physics2DManifolds, ClipKeepsIdsAndInterpolates)
{
    b2ClipVertex in[2];
    in[0].v.Set(-1, 0);
    in[0].id.key = 0;
    in[0].id.cf.indexB = 3;
    in[1].v.Set(1, 0);
    in[1].id.key = 0;
    b2ClipVertex out[2];
    int n = b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 0.5f, 7);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].v, b2Vec2(-1, 0));
    EXPECT_NEAR(out[1].v.x, 0.5f, 1e-6f);
    EXPECT_EQ(out[1].id.cf.indexA, 7);
    EXPECT_EQ(out[1].id.cf.indexB, 3);
    EXPECT_EQ(out[1].id.cf.typeA, b2ContactFeature::e_vertex);
    EXPECT_EQ(out[1].id.cf.typeB, b2ContactFeature::e_face);
}

TEST(Physics2DDistance, CirclesTouchingAndApart)
{
    b2CircleShape a = Circle(1.0f), b = Circle(1.0f);
    EXPECT_TRUE(b2TestOverlap(&a, 0, &b, 0, At(0, 0), At(2.0f, 0)));
    EXPECT_FALSE(b2TestOverlap(&a, 0, &b, 0, At(0, 0), At(2.001f, 0)));
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = At(0, 0);
    input.transformB = At(2.0f, 0);
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &input);
    EXPECT_EQ(out.distance, 0.0f);
    EXPECT_NEAR(out.pointA.x, 1.0f, 1e-6f);
    EXPECT_EQ(out.pointA, out.pointB);
}

TEST(Physics2DDistance, PolygonDistanceAndCacheReuse)
{
    b2PolygonShape a = Box(1, 1), b = Box(1, 1);
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = At(0, 0);
    input.transformB = At(5.0f, 0.5f, 0.3f);
    input.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput first, second;
    b2Distance(&first, &cache, &input);
    ASSERT_GT(cache.count, 0);
    b2Distance(&second, &cache, &input);
    EXPECT_NEAR(first.distance, second.distance, 1e-5f);
    EXPECT_LE(second.iterations, first.iterations);
    // The rotated box's nearest corner lies at x = 5 - (cos 0.3 + sin 0.3) at most.
    EXPECT_GT(first.distance, 2.0f);
    EXPECT_LT(first.distance, 3.0f);
}

b2Sweep Sweep(b2Vec2 from, b2Vec2 to)
{
    b2Sweep s;
    s.localCenter.SetZero();
    s.c0 = from;
    s.c = to;
    s.a0 = 0.0f;
    s.a = 0.0f;
    s.alpha0 = 0.0f;
    return s;
}

TEST(Physics2DTimeOfImpact, HeadOnTouchingOverlappedAndTiny)
{
    b2CircleShape a = Circle(0.5f), b = Circle(0.5f);
    b2TOIInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.sweepA = Sweep({-5, 0}, {5, 0});
    input.sweepB = Sweep({5, 0}, {-5, 0});
    input.tMax = 1.0f;
    b2TOIOutput out;
    b2TimeOfImpact(&out, &input);
    ASSERT_EQ(out.state, b2TOIOutput::e_touching);
    // Centres 1 - 0.015 apart, within the tolerance of 0.00125: |10 - 20 t| = 0.985.
    float gap = 10.0f - 20.0f * out.t;
    EXPECT_NEAR(gap, 0.985f, 0.0013f);

    // Cores that overlap at the start; cores merely within the radii touch at t = 0.
    input.sweepA = Sweep({0, 0}, {0, 0});
    input.sweepB = Sweep({0, 0}, {1, 0});
    b2TimeOfImpact(&out, &input);
    EXPECT_EQ(out.state, b2TOIOutput::e_overlapped);
    EXPECT_EQ(out.t, 0.0f);
    input.sweepB = Sweep({0.5f, 0}, {0.5f, 0});
    b2TimeOfImpact(&out, &input);
    EXPECT_EQ(out.state, b2TOIOutput::e_touching);
    EXPECT_EQ(out.t, 0.0f);

    b2CircleShape ta = Circle(0.005f), tb = Circle(0.005f);
    input.proxyA.Set(&ta, 0);
    input.proxyB.Set(&tb, 0);
    input.sweepA = Sweep({-1, 0}, {-1, 0});
    input.sweepB = Sweep({1, 0}, {-1, 0});
    b2TimeOfImpact(&out, &input);
    ASSERT_EQ(out.state, b2TOIOutput::e_touching);
    EXPECT_NEAR(2.0f - 2.0f * out.t, 0.005f, 0.0013f);

    input.sweepB = Sweep({1, 5}, {-1, 5});
    b2TimeOfImpact(&out, &input);
    EXPECT_EQ(out.state, b2TOIOutput::e_separated);
    EXPECT_EQ(out.t, 1.0f);
}

} // namespace
