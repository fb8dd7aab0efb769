// World collisions in 2D mode: particles against box colliders through the 2D
// physics' particle query, the query window of the budgeted qualities, the
// messages to both sides and the pushes on dynamic bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/registration/IParticlePhysics2D.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleManager.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "tests/particles/collision/CollisionTestSupport.h"

using namespace collision_test;

namespace
{
class CollisionWorld : public World2D
{
protected:
    static void World(Emitter& s, int quality = 0)
    {
        CollisionModule& c = s.m().collision;
        c.enabled = true;
        c.type = CollisionModule::kWorld;
        c.collisionMode = CollisionModule::kMode2D;
        c.quality = quality;
        c.CheckConsistency();
        s.m().collision.PreparePlanes(s.ps().GetState().context.collisionPlanes);
    }
    static void Step(Emitter& s, float dt)
    {
        const float lanes[4] = {dt, dt, dt, dt};
        ParticleUpdateContext& context = s.ps().GetState().context;
        if (s.m().collision.quality == 0)
            context.collisionQueryBudget = int32_t(RoundUpTo4(s.p().Count()));
        s.m().collision.Update(s.ps(), 0, lanes);
    }
};
} // namespace

TEST_F(CollisionWorld, AParticleFallingOnABoxBouncesWithTheFrictionAndLosesItsLifetimeShare)
{
    // The floor's top edge is y = 0. Radius 0.1; the particle moved from
    // (0, 0.5) to (0, -0.5) at (3, -10) in 0.1 s. The swept circle touches the
    // top at about y = 0.1 (the solver stops a little short: its skin), so with
    // bounce 0.5 and dampen 0.2: position = H + 0.8 (O_t - 0.5 O_n) with
    // O = P - H, velocity = 0.8 ((3, 0) + 0.5 (0, 10)) = (2.4, 4).
    Box("Floor", {0, -0.5f, 0}, 20, 1);
    Emitter s;
    World(s);
    CollisionModule& c = s.m().collision;
    c.m_Bounce.SetMode(kMinMaxCurveConstant, 0.5f);
    c.m_Dampen.SetMode(kMinMaxCurveConstant, 0.2f);
    c.m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, 0.3f);
    c.collisionMessages = true;
    s.Add({0, -0.5f, 0}, {3, -10, 0}, 0.2f);
    s.Add({50, 5, 0}, {0, -10, 0}, 0.2f); // over empty space
    Step(s, 0.1f);
    EXPECT_NEAR(s.Velocity(0).x, 2.4f, 1e-4f);
    EXPECT_NEAR(s.Velocity(0).y, 4.0f, 1e-4f);
    EXPECT_NEAR(s.Age(0), 30.0f, 1e-4f);
    // H ~ (-0.18, 0.1): O_n = -0.6 gives y = 0.1 + 0.8 * 0.3 = 0.34; x = -0.18 + 0.8 * 0.18.
    EXPECT_NEAR(s.Position(0).y, 0.34f, 0.02f);
    EXPECT_NEAR(s.Position(0).x, -0.036f, 0.02f);
    EXPECT_GT(s.Position(0).y, 0.0f); // never below the top edge
    EXPECT_EQ(s.Velocity(1).y, -10.0f);
    EXPECT_EQ(s.Age(1), 0.0f);
    const std::vector<ParticleCollisionEvent>& events = s.ps().GetState().context.collisionEvents;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(events[0].velocity.y, -10.0f);

    // A loss past 100 % kills at the hit.
    Emitter k;
    World(k);
    k.m().collision.m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, 0.5f);
    k.Add({0, -0.5f, 0}, {0, -10, 0}, 0.2f);
    k.p().Get(kParticleAgePercent)[0] = 60.0f;
    Step(k, 0.1f);
    EXPECT_GT(k.Age(0), 100.0f);
}

TEST_F(CollisionWorld, NoShapesMeansNoWorldHits)
{
    Box("Floor", {0, -0.5f, 0}, 20, 1);
    Emitter s;
    World(s);
    s.m().collision.maxCollisionShapes = 0;
    s.Add({0, -0.5f, 0}, {0, -10, 0}, 0.2f);
    Step(s, 0.1f);
    EXPECT_EQ(s.Velocity(0).y, -10.0f);
}

TEST_F(CollisionWorld, ABudgetOfEightOverTwentyParticlesQueriesThemEightAtATime)
{
    // Each particle over its own cell of the cache (x 2 apart, voxel 0.5), all
    // falling onto one long floor: each queried particle adds its cell.
    Box("Floor", {20, -0.5f, 0}, 60, 1);
    Emitter s;
    World(s, 1);
    for (int i = 0; i < 20; ++i)
        s.Add({float(i) * 2.0f, -0.05f, 0}, {0, -1, 0}, 0.2f);
    ParticleUpdateContext& context = s.ps().GetState().context;
    context.collisionQueryCursor = 0;
    struct Frame
    {
        size_t cached;  // cells in the cache after the frame: the particles queried so far
        int32_t cursor; // the window's next start
        int32_t budget; // what is left of the budget: (8 - n + 3) & ~3 when the window was short
    };
    const Frame frames[] = {{8, 8, 0}, {16, 16, 0}, {20, 24, 4}, {20, 8, 0}};
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.cursor);
        // Keep the particles where they were: each frame is the same step again.
        for (int i = 0; i < 20; ++i)
        {
            s.p().Get(kParticlePositionY)[size_t(i)] = -0.05f;
            s.p().Get(kParticleVelocityY)[size_t(i)] = -1.0f;
        }
        context.collisionQueryBudget = 8;
        std::vector<ParticleCollisionHit> hits;
        s.m().collision.FindWorldCollisions(s.ps(), 0, 0.1f, hits);
        ASSERT_NE(s.m().collision.GetCache(), nullptr);
        EXPECT_EQ(s.m().collision.GetCache()->Size(), f.cached);
        EXPECT_EQ(context.collisionQueryCursor, f.cursor);
        EXPECT_EQ(context.collisionQueryBudget, f.budget);
        // Queried and cached particles both hit.
        EXPECT_EQ(hits.size(), f.cached);
    }
}

TEST_F(CollisionWorld, ACachedSurfaceBeyondThisStepsMovementIsIgnored)
{
    Box("Floor", {0, -0.5f, 0}, 20, 1);
    Emitter s;
    World(s, 1);
    s.Add({0, 0.05f, 0}, {0, -1, 0}, 0.2f); // from 0.15 to 0.05: the look-ahead reaches the floor
    s.ps().GetState().context.collisionQueryBudget = 4;
    s.ps().GetState().context.collisionQueryCursor = 0;
    s.m().collision.m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, 0.5f);
    Step(s, 0.1f);
    // The cached hit point (about y 0.1) lies past the step's own path from
    // 0.15 to 0.05? It lies on it: the hit counts.
    EXPECT_NEAR(s.Age(0), 50.0f, 1e-4f);
    Emitter t;
    World(t, 1);
    t.Add({0, 1.05f, 0}, {0, -1, 0}, 0.2f); // from 1.15 to 1.05: the floor is 1 unit below
    t.ps().GetState().context.collisionQueryBudget = 4;
    t.ps().GetState().context.collisionQueryCursor = 0;
    t.m().collision.m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, 0.5f);
    Step(t, 0.1f);
    EXPECT_EQ(t.Age(0), 0.0f);
    EXPECT_EQ(t.Velocity(0).y, -1.0f);
}

TEST_F(CollisionWorld, MessagesReachBothSidesOncePerColliderInColliderOrder)
{
    GameObject* a = Box("A", {-5, -0.5f, 0}, 4, 1);
    GameObject* b = Box("B", {5, -0.5f, 0}, 4, 1);
    auto* logA =
        static_cast<ParticleMessageLog*>(AddComponent(*a, &ParticleMessageLog::s_TypeRecord, nullptr, nullptr));
    auto* logB =
        static_cast<ParticleMessageLog*>(AddComponent(*b, &ParticleMessageLog::s_TypeRecord, nullptr, nullptr));
    Emitter s("Sparks");
    auto* own =
        static_cast<ParticleMessageLog*>(AddComponent(s.go(), &ParticleMessageLog::s_TypeRecord, nullptr, nullptr));
    World(s);
    s.m().collision.collisionMessages = true;
    // Two particles land on B, one on A, in that storage order.
    s.Add({5, 0.05f, 0}, {0, -1, 0}, 0.2f);
    s.Add({-5, 0.05f, 0}, {0, -1, 0}, 0.2f);
    s.Add({6, 0.05f, 0}, {0, -1, 0}, 0.2f);
    s.ps().Simulate(0.1f, false, false);
    EXPECT_EQ(logA->events, std::vector<std::string>{"OnParticleCollision:Sparks"});
    EXPECT_EQ(logB->events, std::vector<std::string>{"OnParticleCollision:Sparks"});
    // Events are ordered by collider id.
    const bool aFirst =
        a->QueryComponent<BoxCollider2D>()->GetInstanceID() < b->QueryComponent<BoxCollider2D>()->GetInstanceID();
    const std::vector<std::string> expected =
        aFirst ? std::vector<std::string>{"OnParticleCollision:A", "OnParticleCollision:B"}
               : std::vector<std::string>{"OnParticleCollision:B", "OnParticleCollision:A"};
    EXPECT_EQ(own->events, expected);
}

TEST_F(CollisionWorld, ColliderForcesPushADynamicBody)
{
    GameObject* crate = Box("Crate", {0, -0.5f, 0}, 2, 1, true);
    Rigidbody2D* body = crate->QueryComponent<Rigidbody2D>();
    Emitter s;
    World(s);
    s.m().collision.colliderForce = 10.0f;
    s.Add({0, 0.05f, 0}, {0, -1, 0}, 0.2f);
    s.ps().Simulate(0.1f, false, false);
    // The push is handed to the body after the update; one world step moves it down.
    PhysicsManager2D::Get()->Simulate(0.02f);
    const b2Vec2 v = body->GetBody()->GetLinearVelocity();
    EXPECT_LT(v.y, 0.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);

    // Without a collider force the body stays at rest.
    GameObject* other = Box("Other", {10, -0.5f, 0}, 2, 1, true);
    Emitter t;
    World(t);
    t.Add({10, 0.05f, 0}, {0, -1, 0}, 0.2f);
    t.ps().Simulate(0.1f, false, false);
    PhysicsManager2D::Get()->Simulate(0.02f);
    EXPECT_EQ(other->QueryComponent<Rigidbody2D>()->GetBody()->GetLinearVelocity().y, 0.0f);
}

// Without a 3D body, an emitter carried by a 2D body takes that body's
// velocity in its plane (z 0), and its transform's own step with the setting off.
TEST_F(CollisionWorld, AnEmitterOnA2DBodyTakesTheBodysVelocity)
{
    ParticleHostServices& host = GetParticleHostServices();
    const ParticleHostServices saved = host;
    host.deltaTime = [] { return 0.1f; };
    host.unscaledDeltaTime = [] { return 0.1f; };
    {
        GameObject* crate = Box("Crate", {0, 0, 0}, 1, 1, true);
        Rigidbody2D* body = crate->QueryComponent<Rigidbody2D>();
        ASSERT_TRUE(body && body->GetBody());
        body->GetBody()->SetLinearVelocity(b2Vec2(2.0f, -1.0f));
        Emitter e;
        e.go().GetTransformPtr()->SetParent(crate->GetTransformPtr());
        e.ps().Play();
        auto frame = [&]
        {
            ParticleSystemsBeginUpdate();
            ParticleSystemsEndUpdate();
            return e.ps().GetState().emitterVelocity;
        };
        const Vector3f carried = frame();
        EXPECT_NEAR(carried.x, 2.0f, 1e-4f);
        EXPECT_NEAR(carried.y, -1.0f, 1e-4f);
        EXPECT_NEAR(carried.z, 0.0f, 1e-6f);
        e.ps().GetSettings().useRigidbodyForVelocity = false;
        const Vector3f own = frame();
        EXPECT_NEAR(own.x, 0.0f, 1e-4f);
        EXPECT_NEAR(own.y, 0.0f, 1e-4f);
        e.go().GetTransformPtr()->SetParent(nullptr);
    }
    host = saved;
}

// In a frame the pushes are handed over by the begin step, which finishes the
// world-collision jobs: the body has them before script LateUpdate, and
// nothing is left pending for the end step.
TEST_F(CollisionWorld, TheBeginStepHandsThePushesToTheBodies)
{
    ParticleHostServices& host = GetParticleHostServices();
    const ParticleHostServices saved = host;
    host.deltaTime = [] { return 0.1f; };
    host.unscaledDeltaTime = [] { return 0.1f; };
    GameObject* crate = Box("Crate", {0, -0.5f, 0}, 2, 1, true);
    Rigidbody2D* body = crate->QueryComponent<Rigidbody2D>();
    Emitter s;
    World(s);
    s.m().collision.colliderForce = 10.0f;
    s.ps().Play();
    s.Add({0, 0.05f, 0}, {0, -1, 0}, 0.2f);
    ParticleSystemsBeginUpdate();
    EXPECT_TRUE(s.ps().GetState().context.colliderForces2D.empty());
    EXPECT_TRUE(s.ps().GetState().context.colliderForces.empty());
    PhysicsManager2D::Get()->Simulate(0.02f);
    EXPECT_LT(body->GetBody()->GetLinearVelocity().y, 0.0f);
    ParticleSystemsEndUpdate();
    host = saved;
}

TEST_F(CollisionWorld, AParticleLeavingASurfaceItTouchesIsNotTurnedBack)
{
    // Just bounced: touching the floor's top (radius 0.1; the solver counts a
    // centre 0.095 above as touching), moving up. The query reports the touch
    // at t = 0; the response leaves the particle alone.
    Box("Floor", {0, -0.5f, 0}, 20, 1);
    Emitter s;
    World(s);
    s.m().collision.collisionMessages = true;
    s.Add({0, 0.195f, 0}, {0, 1, 0}, 0.2f); // from y 0.095 to 0.195
    std::vector<ParticleCollisionHit> touch;
    s.ps().GetState().context.collisionQueryBudget = 4;
    s.m().collision.FindWorldCollisions(s.ps(), 0, 0.1f, touch);
    ASSERT_EQ(touch.size(), 1u);
    Step(s, 0.1f);
    EXPECT_EQ(s.Velocity(0).y, 1.0f);
    EXPECT_EQ(s.Position(0).y, 0.195f);
    EXPECT_TRUE(s.ps().GetState().context.collisionEvents.empty());
}

TEST_F(CollisionWorld, TheRaycastBudgetIsSharedAndQualityTwoTakesPartEveryFifthFrame)
{
    // A budget of 10 over quality-1 systems of 2, 50 and 50 particles: an
    // even share of 3 each, capped by the count (2, 3, 3), then the 2 left
    // go to the first that can take them (the second): 2, 5 and 3.
    ParticleHostServices& host = GetParticleHostServices();
    const ParticleHostServices saved = host;
    host.particleRaycastBudget = [] { return int32_t(10); };
    Emitter a("A"), b("B"), c("C");
    const int counts[3] = {2, 50, 50};
    Emitter* emitters[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k)
    {
        World(*emitters[k], 1);
        for (int i = 0; i < counts[k]; ++i)
            emitters[k]->Add({float(i), 1, 0}, {0, -1, 0}, 0.2f);
        emitters[k]->ps().AddToUpdateList();
    }
    AssignRaycastBudgets(GetParticleManager());
    EXPECT_EQ(a.ps().GetState().raycastBudget, 2);
    EXPECT_EQ(b.ps().GetState().raycastBudget, 5);
    EXPECT_EQ(c.ps().GetState().raycastBudget, 3);

    // Quality 2 sets its countdown to 4 when it is chosen and takes part when
    // it reaches 0, then reloads it: frames 4, 9 and 14 of fifteen.
    for (Emitter* e : emitters)
        e->m().collision.enabled = false;
    Emitter d("D");
    World(d, 2);
    for (int i = 0; i < 4; ++i)
        d.Add({float(i), 1, 0}, {0, -1, 0}, 0.2f);
    d.ps().AddToUpdateList();
    std::vector<int> taking;
    for (int frame = 0; frame < 15; ++frame)
    {
        AssignRaycastBudgets(GetParticleManager());
        if (d.ps().GetState().raycastBudget > 0)
            taking.push_back(frame);
        EXPECT_EQ(a.ps().GetState().raycastBudget, 0);
    }
    EXPECT_EQ(taking, (std::vector<int>{4, 9, 14}));
    host = saved;
}
