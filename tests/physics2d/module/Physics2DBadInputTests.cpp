// Values from outside (stored data, scripts) that are out of range or not
// finite are repaired or refused; none of them may crash the world or spread
// a NaN into it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
class Physics2DBadInput : public physics2dtest::SceneFixture
{
protected:
    // Walks the solver's own body list, so it also sees bodies that no test variable names. One
    // NaN or infinity in a position, angle or velocity is enough for false; an empty world gives
    // true.
    bool AllFinite()
    {
        for (const b2Body* b = manager->GetWorld()->GetBodyList(); b; b = b->GetNext())
        {
            if (!std::isfinite(b->GetPosition().x) || !std::isfinite(b->GetPosition().y) ||
                !std::isfinite(b->GetAngle()) || !std::isfinite(b->GetLinearVelocity().x) ||
                !std::isfinite(b->GetLinearVelocity().y) || !std::isfinite(b->GetAngularVelocity()))
                return false;
        }
        return true;
    }
};

TEST_F(Physics2DBadInput, StoredValuesAreRepaired)
{
    GameObject* go = MakeObject("Odd", {0, 2, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    // The first seven values of a row are written and the last seven expected. Numbers clamp to
    // the nearest bound, so gravity -5e9 becomes -1000000, and a NaN lands on the lower bound.
    // Modes out of range fall back to a fixed value instead: body type 7 becomes 0 and sleeping
    // mode 9 becomes 1. The modes in the third row are valid and stay.
    struct BodyCase
    {
        float mass, linearDrag, gravityScale;
        int32_t bodyType, interpolate, sleeping, detection;
        float expectMass, expectDrag, expectGravity;
        int32_t expectType, expectInterpolate, expectSleeping, expectDetection;
    } bodies[] = {
        {0.0f, -1.0f, -5e9f, 7, 3, 9, 2, 0.0001f, 0.0f, -1000000.0f, 0, 0, 1, 0},
        {-3.0f, NAN, 5e9f, -1, -2, -1, -1, 0.0001f, 0.0f, 1000000.0f, 0, 0, 1, 0},
        {NAN, 2e9f, NAN, 1, 2, 2, 1, 0.0001f, 1000000.0f, -1000000.0f, 1, 2, 2, 1},
    };
    for (const BodyCase& c : bodies)
    {
        // The fields are written directly, as stored data would arrive, so no setter can repair
        // them before CheckConsistency does.
        rb->m_Mass = c.mass;
        rb->m_LinearDrag = c.linearDrag;
        rb->m_GravityScale = c.gravityScale;
        rb->m_BodyType = c.bodyType;
        rb->m_Interpolate = c.interpolate;
        rb->m_SleepingMode = c.sleeping;
        rb->m_CollisionDetection = c.detection;
        rb->CheckConsistency();
        // NaN never equals anything, so these exact comparisons also fail if one survives.
        EXPECT_EQ(rb->m_Mass, c.expectMass);
        EXPECT_EQ(rb->m_LinearDrag, c.expectDrag);
        EXPECT_EQ(rb->m_GravityScale, c.expectGravity);
        EXPECT_EQ(rb->m_BodyType, c.expectType);
        EXPECT_EQ(rb->m_Interpolate, c.expectInterpolate);
        EXPECT_EQ(rb->m_SleepingMode, c.expectSleeping);
        EXPECT_EQ(rb->m_CollisionDetection, c.expectDetection);
    }
    // An offset is kept or dropped as a whole: {NAN, 1} becomes {0, 0}, losing its finite y as
    // well, while {0.5, 0.25} passes unchanged. Density and edge radius clamp to 0 and 1000000,
    // with NaN giving 0.
    struct ColliderCase
    {
        float density;
        Vector2f offset;
        float edgeRadius;
        float expectDensity;
        Vector2f expectOffset;
        float expectRadius;
    } colliders[] = {
        {-1.0f, {NAN, 1.0f}, -2.0f, 0.0f, {0.0f, 0.0f}, 0.0f},
        {5e9f, {INFINITY, 0.0f}, NAN, 1000000.0f, {0.0f, 0.0f}, 0.0f},
        {NAN, {0.5f, 0.25f}, 5e9f, 0.0f, {0.5f, 0.25f}, 1000000.0f},
    };
    for (const ColliderCase& c : colliders)
    {
        box->m_Density = c.density;
        box->m_Offset = c.offset;
        box->m_EdgeRadius = c.edgeRadius;
        box->CheckConsistency();
        EXPECT_EQ(box->m_Density, c.expectDensity);
        EXPECT_EQ(box->m_Offset.x, c.expectOffset.x);
        EXPECT_EQ(box->m_Offset.y, c.expectOffset.y);
        EXPECT_EQ(box->m_EdgeRadius, c.expectRadius);
    }
}

TEST_F(Physics2DBadInput, ZeroMassIsClampedAndAutoMassRefusesWrites)
{
    GameObject* go = MakeObject("Light", {0, 2, 0}, true, true);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->SetMass(0.0f);
    EXPECT_EQ(rb->GetMass(), 0.0001f);
    // The clamped mass has to reach the solver's body too, not only the component's value.
    EXPECT_FLOAT_EQ(rb->GetBody()->GetMass(), 0.0001f);
    rb->SetUseAutoMass(true);
    EXPECT_FLOAT_EQ(rb->GetMass(), 1.0f) << "a unit box of density 1";
    // Capture starts just before the refused write, so the single message expected below belongs
    // to that write.
    LogCapture log;
    rb->SetMass(5.0f);
    EXPECT_FLOAT_EQ(rb->GetMass(), 1.0f);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Mass cannot be set on the rigid-body when it is using auto-mass.");
}

TEST_F(Physics2DBadInput, NonFinitePosesNeverReachTheTransforms)
{
    MakeGround();
    GameObject* a = MakeObject("NaNVelocity", {0, 3, 0}, true, true);
    GameObject* b = MakeObject("NaNTransform", {3, 3, 0}, true, true);
    GameObject* c = MakeObject("InfiniteForce", {-3, 3, 0}, true, true);
    // The three objects take bad values by different routes: straight into the solver's body,
    // through the transform, and as a force through the component.
    a->QueryComponent<Rigidbody2D>()->GetBody()->SetLinearVelocity(b2Vec2(NAN, 1.0f));
    b->GetTransformPtr()->SetPosition(Vector3f(NAN, 3.0f, 0.0f));
    c->QueryComponent<Rigidbody2D>()->AddForceToBody(Vector2f(INFINITY, 0.0f), 0);
    // Several steps give a bad value time to spread to other bodies, or to be written back to a
    // transform, before anything is checked.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(manager->Simulate(0.02f));
    EXPECT_TRUE(AllFinite());
    for (GameObject* go : {a, b, c})
    {
        Vector3f p = go->GetTransformPtr()->GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << go->GetName();
    }
}

TEST_F(Physics2DBadInput, DegenerateAndNonConvexOutlinesMakeNoBrokenShapes)
{
    GameObject* go = MakeObject("Flat", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    // A zero scale collapses the box: refused, nothing is made.
    go->GetTransformPtr()->SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    box->Recreate(nullptr);
    EXPECT_TRUE(box->GetFixtures().empty());
    // The collider remembers that it has no shapes, and a later Recreate at a valid scale brings
    // its one fixture back.
    EXPECT_TRUE(box->GetShapesMissing());
    go->GetTransformPtr()->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    box->Recreate(nullptr);
    EXPECT_EQ(box->GetFixtures().size(), 1u);
    // A non-convex point set handed to the solver is wrapped into its hull.
    b2PolygonShape polygon;
    // The point (1, 0.5) lies inside the square formed by the other four, so the hull drops it and
    // 5 points become 4.
    const b2Vec2 dart[5] = {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}};
    polygon.Set(dart, 5);
    EXPECT_EQ(polygon.m_count, 4);
    // Each corner must turn strictly left, which proves the outline convex, counter-clockwise and
    // without collinear points. For the 2 x 2 square each cross product is 2 * 2 = 4. The modulo
    // wraps the last corners round to the first vertices.
    for (int i = 0; i < polygon.m_count; ++i)
    {
        const b2Vec2& p = polygon.m_vertices[i];
        const b2Vec2& q = polygon.m_vertices[(i + 1) % polygon.m_count];
        const b2Vec2& r = polygon.m_vertices[(i + 2) % polygon.m_count];
        EXPECT_GT(b2Cross(q - p, r - q), 0.0f);
    }
}

} // namespace
