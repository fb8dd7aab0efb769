// World collisions and triggers in 3D mode, through the 3D physics' particle
// queries: a particle falling on a box bounces off its top face, and a
// trigger box kills the particles that enter it.
#include <gtest/gtest.h>

#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "tests/particles/collision/CollisionTestSupport.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/PhysicsTestCollider.h"

using namespace collision_test;

namespace
{
class World3D : public physicstest::SceneFixture
{
};
} // namespace

TEST_F(World3D, AParticleFallingOnABoxBouncesOffItsTop)
{
    MakeGround(); // top face at y = 0
    Emitter s;
    CollisionModule& c = s.m().collision;
    c.enabled = true;
    c.type = CollisionModule::kWorld;
    c.collisionMode = CollisionModule::kMode3D;
    c.m_Bounce.SetMode(kMinMaxCurveConstant, 0.5f);
    c.m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, 0.25f);
    c.PreparePlanes(s.ps().GetState().context.collisionPlanes);
    // Moved from (0, 0.5) to (0, -0.5) at (0, -10): reflected with half its
    // normal speed, a quarter of its lifetime gone.
    s.Add({0, -0.5f, 0}, {0, -10, 0}, 0.2f);
    s.Add({50, 5, 0}, {0, -10, 0}, 0.2f); // over nothing
    s.ps().GetState().context.collisionQueryBudget = 4;
    const float lanes[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    c.Update(s.ps(), 0, lanes);
    EXPECT_NEAR(s.Velocity(0).y, 5.0f, 1e-3f);
    EXPECT_NEAR(s.Age(0), 25.0f, 1e-4f);
    EXPECT_GT(s.Position(0).y, 0.0f);
    EXPECT_EQ(s.Velocity(1).y, -10.0f);
}

TEST_F(World3D, ATriggerBoxKillsTheParticlesEnteringIt)
{
    GameObject* zone = MakeObject("Zone", Vector3f(0, 0, 0));
    PhysicsTestCollider* box = AddBox(*zone, Vector3f(2, 2, 2), true);
    Emitter s;
    TriggerModule& t = s.m().trigger;
    t.enabled = true;
    t.collisionShapes[0] = box->GetInstanceID();
    s.Add({0, 0, 0}, {20, 0, 0}, 0.2f); // from (-2, 0, 0) into the box
    s.Add({5, 5, 0}, {0, 0, 0}, 0.2f);
    t.Update(s.ps(), 0, 0.1f);
    EXPECT_GT(s.Age(0), 100.0f);
    EXPECT_EQ(s.Age(1), 0.0f);
}

TEST_F(World3D, GravityIsThePhysicsSettingsAndNeedsNoWarning)
{
    manager->m_Gravity = Vector3f(0, -4, 0);
    physicstest::KeptLog log;
    Emitter s;
    s.m().initial.gravityModifier.SetMode(kMinMaxCurveConstant, 1.0f);
    s.Add({0, 0, 0}, {0, 0, 0});
    // Half a second under (0, -4, 0): 2 units a second down, at 9.81 it would be 4.905.
    s.ps().Simulate(0.5f, false, false);
    EXPECT_NEAR(s.Velocity(0).y, -2.0f, 1e-4f);
    EXPECT_EQ(log.Count("the Physics Module is stripped"), 0u);
}

// An emitter carried by a rigid body takes the body's velocity, plus how far
// the emitter moved against the body over the frame; with the setting off
// it takes its transform's own step.
TEST_F(World3D, AnEmitterOnARigidbodyTakesTheBodysVelocity)
{
    ParticleHostServices& host = GetParticleHostServices();
    const ParticleHostServices saved = host;
    host.deltaTime = [] { return 0.1f; };
    host.unscaledDeltaTime = [] { return 0.1f; };
    {
        GameObject* carrier = MakeObject("Carrier", Vector3f(0, 0, 0));
        Rigidbody* body = AddBody(*carrier);
        ASSERT_NE(body, nullptr);
        body->SetVelocity(Vector3f(3, 0, 0));
        Emitter e;
        e.go().GetTransformPtr()->SetParent(carrier->GetTransformPtr());
        e.ps().Play();
        auto frame = [&]
        {
            ParticleSystemsBeginUpdate();
            ParticleSystemsEndUpdate();
            return e.ps().GetState().emitterVelocity.x;
        };
        EXPECT_NEAR(frame(), 3.0f, 1e-4f);
        // 0.5 against the body in a frame of 0.1 s: 5 more.
        e.go().GetTransformPtr()->SetLocalPosition(Vector3f(0.5f, 0, 0));
        EXPECT_NEAR(frame(), 8.0f, 1e-3f);
        EXPECT_NEAR(frame(), 3.0f, 1e-4f);
        e.ps().GetSettings().useRigidbodyForVelocity = false;
        EXPECT_NEAR(frame(), 0.0f, 1e-4f);
        e.go().GetTransformPtr()->SetParent(nullptr);
    }
    host = saved;
}
