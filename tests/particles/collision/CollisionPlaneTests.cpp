// Plane collisions and the collision response, worked by hand against planes
// whose hits are exact: the plane list, which plane a particle hits, bounce,
// dampen, lifetime loss, kill speeds and the events.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/Quaternion.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/particles/collision/CollisionTestSupport.h"

using namespace collision_test;

namespace
{
GameObject* PlaneObject(const char* name, Vector3f position, Quaternionf rotation = Quaternionf::Identity())
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransformPtr()->SetPosition(position);
    go->GetTransformPtr()->SetRotation(rotation);
    return go;
}

void ExpectVec(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A floor plane at y = 0 and a system colliding with it.
struct FloorCase : Emitter
{
    GameObject* floor = PlaneObject("Floor", {0, 0, 0});
    FloorCase()
    {
        m().collision.enabled = true;
        m().collision.planes[0] = floor->GetTransformPtr()->GetInstanceID();
    }
    ~FloorCase() { DestroyObjectWithChecks(floor); }
    // One collision step over particles that have already moved.
    void Step(float dt)
    {
        m().collision.CheckConsistency();
        m().collision.PreparePlanes(ps().GetState().context.collisionPlanes);
        const float lanes[4] = {dt, dt, dt, dt};
        m().collision.Update(ps(), 0, lanes);
    }
};
} // namespace

TEST(CollisionPlanes, OfSixReferencesTheResolvingOnesInReferenceOrder)
{
    Emitter s;
    GameObject* a = PlaneObject("A", {0, 2, 0});
    // Turned a quarter about z: its up axis (0, 1, 0) becomes (-1, 0, 0).
    GameObject* b = PlaneObject("B", {3, 0, 0}, AxisAngleToQuaternion(Vector3f(0, 0, 1), float(M_PI) / 2.0f));
    GameObject* gone = PlaneObject("Gone", {0, 0, 0});
    CollisionModule& c = s.m().collision;
    c.planes[0] = 0;
    c.planes[1] = a->GetTransformPtr()->GetInstanceID();
    c.planes[2] = gone->GetTransformPtr()->GetInstanceID();
    c.planes[3] = 0;
    c.planes[4] = b->GetTransformPtr()->GetInstanceID();
    c.planes[5] = 0;
    DestroyObjectWithChecks(gone);
    std::vector<ParticleCollisionPlane> planes;
    c.PreparePlanes(planes);
    ASSERT_EQ(planes.size(), 2u);
    // A: n (0, 1, 0), d = -(n . (0, 2, 0)) = -2.
    ExpectVec(planes[0].normal, {0, 1, 0});
    EXPECT_NEAR(planes[0].distance, -2.0f, 1e-5f);
    EXPECT_EQ(planes[0].transform, a->GetTransformPtr()->GetInstanceID());
    // B: n (-1, 0, 0), d = -(n . (3, 0, 0)) = 3.
    ExpectVec(planes[1].normal, {-1, 0, 0});
    EXPECT_NEAR(planes[1].distance, 3.0f, 1e-5f);
    DestroyObjectWithChecks(a);
    DestroyObjectWithChecks(b);
}

TEST(CollisionPlanes, WhichPlaneAParticleHits)
{
    // Planes: the floor y = 0 first, then the wall x = 0 (n (1, 0, 0)). Size 1, radius 0.5.
    const std::vector<ParticleCollisionPlane> planes = {{{0, 1, 0}, 0.0f, 11}, {{1, 0, 0}, 0.0f, 12}};
    struct Row
    {
        const char* what;
        Vector3f position, velocity;
        bool hits;
        int32_t plane;
        Vector3f point;
    };
    const Row rows[] = {
        // Both qualify (w 0.2 <= 0.5 for each): only the floor. t = V.n = -1,
        // point = P + V (-(0.2 - 0.5) / -1) = P - 0.3 V = (0.5, 0.5, 0).
        {"between two planes", {0.2f, 0.2f, 0}, {-1, -1, 0}, true, 11, {0.5f, 0.5f, 0}},
        // Parallel to the floor (t = 0) inside its radius, and in front of the wall.
        {"parallel inside the radius", {3.0f, 0.2f, 0}, {1, 0, 0}, false, 0, {}},
        // Behind the floor moving away: w = -3, t = -1, point = P + V (-(-3.5) / -1) = (5, 0.5, 0).
        {"behind, moving away", {5.0f, -3.0f, 0}, {0, -1, 0}, true, 11, {5.0f, 0.5f, 0}},
        // Far in front of both.
        {"clear of both", {4.0f, 4.0f, 0}, {-1, -1, 0}, false, 0, {}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        Emitter s;
        s.Add(r.position, r.velocity);
        std::vector<ParticleCollisionHit> hits;
        s.m().collision.FindPlaneCollisions(hits, planes, s.p(), 0);
        ASSERT_EQ(hits.size(), r.hits ? 1u : 0u);
        if (!r.hits)
            continue;
        EXPECT_EQ(hits[0].colliderInstanceID, r.plane);
        EXPECT_EQ(hits[0].bodyInstanceID, r.plane);
        ExpectVec(hits[0].point, r.point);
        ExpectVec(hits[0].direction, r.velocity);
    }
}

TEST(CollisionResponse, BounceDampenAndLifetimeLoss)
{
    // Radius 0.1 (size 0.2); the particle moved from (0, 0.5) to (0, -0.5) at
    // (vx, -10). Floor hit: w = -0.5, t = -10, H = P + V (0.6 / -10) =
    // (-0.06 vx, 0.1). O = P - H = (0.06 vx, -0.6): position = H + K (O_t - b O_n),
    // velocity = K (V_t - b V_n).
    struct Row
    {
        float vx, bounce, dampen, loss, startAge;
        Vector3f position, velocity;
        float age;
    };
    const Row rows[] = {
        // b 0.5: (0, 0.1 + 0.3), V (0, 5).
        {0, 0.5f, 0, 0, 0, {0, 0.4f, 0}, {0, 5, 0}, 0},
        // b 1 is a mirror: (0, 0.1 + 0.6) = (0, 0.7), V (0, 10).
        {0, 1.0f, 0, 0, 0, {0, 0.7f, 0}, {0, 10, 0}, 0},
        // b 0 keeps the tangential motion only and lands on the surface.
        {3, 0.0f, 0, 0, 0, {-0.18f + 0.18f, 0.1f, 0}, {3, 0, 0}, 0},
        // Dampen 0.2 keeps 0.8 of everything: H (-0.18, 0.1), O_t (0.18, 0),
        // O_n (0, -0.6): (-0.18 + 0.144, 0.1 + 0.24); V 0.8 (3, 5).
        {3, 0.5f, 0.2f, 0, 0, {-0.036f, 0.34f, 0}, {2.4f, 4, 0}, 0},
        // Loss 0.25 adds 25 to the age percent.
        {0, 0.5f, 0, 0.25f, 10, {0, 0.4f, 0}, {0, 5, 0}, 35},
        // Loss 0.2 from 90 passes 100: killed at the hit (the dead mark).
        {0, 0.5f, 0, 0.2f, 90, {0, 0.4f, 0}, {0, 5, 0}, 100.00001f},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "b " << r.bounce << " dampen " << r.dampen << " loss " << r.loss);
        FloorCase s;
        CollisionModule& c = s.m().collision;
        c.m_Bounce.SetMode(kMinMaxCurveConstant, r.bounce);
        c.m_Dampen.SetMode(kMinMaxCurveConstant, r.dampen);
        c.m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, r.loss);
        s.Add({0, -0.5f, 0}, {r.vx, -10, 0}, 0.2f);
        s.p().Get(kParticleAgePercent)[0] = r.startAge;
        s.Step(0.1f);
        ExpectVec(s.Position(0), r.position);
        ExpectVec(s.Velocity(0), r.velocity);
        EXPECT_NEAR(s.Age(0), r.age, 1e-4f);
    }
}

TEST(CollisionResponse, KillSpeedsAreExclusiveBounds)
{
    // The particle hits at speed 10.
    struct Row
    {
        float minKill, maxKill;
        bool dies;
    };
    const Row rows[] = {
        {0, 10000, false},  // the defaults: nothing slow dies, fast only above 10000
        {11, 10000, true},  // below the minimum
        {10, 10000, false}, // exactly the minimum survives
        {0, 9, true},       // above the maximum
        {0, 10, false},     // exactly the maximum survives
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.minKill << " " << r.maxKill);
        FloorCase s;
        s.m().collision.minKillSpeed = r.minKill;
        s.m().collision.maxKillSpeed = r.maxKill;
        s.Add({0, -0.5f, 0}, {0, -10, 0}, 0.2f);
        s.Step(0.1f);
        EXPECT_EQ(s.Age(0) > 100.0f, r.dies);
    }
}

TEST(CollisionResponse, EventsCarryTheVelocityBeforeTheBounce)
{
    FloorCase s;
    s.m().collision.m_Bounce.SetMode(kMinMaxCurveConstant, 0.5f);
    s.Add({0, -0.5f, 0}, {0, -10, 0}, 0.2f);
    s.Add({5, 5, 0}, {0, -1, 0}, 0.2f); // clear of the floor
    s.m().collision.collisionMessages = false;
    s.Step(0.1f);
    EXPECT_TRUE(s.ps().GetState().context.collisionEvents.empty());

    FloorCase t;
    t.m().collision.m_Bounce.SetMode(kMinMaxCurveConstant, 0.5f);
    t.m().collision.collisionMessages = true;
    t.Add({0, -0.5f, 0}, {0, -10, 0}, 0.2f);
    t.Step(0.1f);
    const std::vector<ParticleCollisionEvent>& events = t.ps().GetState().context.collisionEvents;
    ASSERT_EQ(events.size(), 1u);
    ExpectVec(events[0].velocity, {0, -10, 0});
    ExpectVec(events[0].normal, {0, 1, 0});
    ExpectVec(events[0].point, {0, 0.1f, 0});
    EXPECT_EQ(events[0].colliderInstanceID, t.floor->GetTransformPtr()->GetInstanceID());
}

TEST(CollisionResponse, ALocalSystemCollidesWithPlanesInItsOwnSpace)
{
    // The system sits at (0, 5): in its space the world floor y = 0 is y = -5.
    FloorCase s;
    s.ps().GetSettings().moveWithTransform = kParticleSpaceLocal;
    s.go().GetTransformPtr()->SetPosition({0, 5, 0});
    s.ps().UpdateEmitterTransform();
    s.m().collision.m_Bounce.SetMode(kMinMaxCurveConstant, 1.0f);
    s.Add({0, -5.5f, 0}, {0, -10, 0}, 0.2f);
    s.m().collision.PreparePlanes(s.ps().GetState().context.collisionPlanes);
    s.m().collision.TransformPlanesToLocal(s.ps().GetState().context.collisionPlanes,
                                           s.ps().GetState().emitterInverseMatrix);
    const float lanes[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    s.m().collision.Update(s.ps(), 0, lanes);
    // Mirror about the hit at y -4.9: -4.9 + 0.6.
    ExpectVec(s.Position(0), {0, -4.3f, 0});
    ExpectVec(s.Velocity(0), {0, 10, 0});
}
