/*
 * Checks the 2D physics module through its settings object, its manager and the engine's
 * frame-step and event tables. The fixture puts a freshly reset Physics2DSettings in the manager
 * table and swaps the shared manager's world for a new one, so bodies from one test do not reach
 * the next. It starts that world with gravity (0, -10) while reset settings hold -9.81, so a
 * gravity assertion shows which of the two a world was built from. Bodies are mostly raw solver
 * bodies without game objects. The polygon cases at the end need none of this state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/colliders/PolygonValidity2D.h"
#include "engine/physics2d/solver/common/b2Settings.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "tests/support/LogCapture.h"

namespace
{
// Settings as a loader leaves them in the manager table.
class Physics2DModule : public testing::Test
{
protected:
    void SetUp() override
    {
        // The record asked for is that of Physics2DSettings, which is what makes the unchecked
        // static_cast below valid.
        Object* o = Object::ProduceFromFactory(&Physics2DSettings::s_TypeRecord, &Physics2DSettings::s_TypeRecord, 0,
                                               kMemPhysics2D, kCreateObjectDefault);
        settings = static_cast<Physics2DSettings*>(o);
        // Reset also writes the solver's global tuning values, so a test starts from known tuning
        // whatever ran before it.
        settings->Reset();
        SetGameManager(kManagerPhysics2DSettings, settings);
        manager = PhysicsManager2D::Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests use manager
        // without checking it again.
        ASSERT_NE(manager, nullptr);
        manager->DestroyWorld();
        manager->CreateWorld(Vector2f(0.0f, -10.0f));
    }
    // The manager, the manager table and the tuning values outlive the fixture, so each is put
    // back here: an empty world without gravity, an empty settings slot and reset globals.
    void TearDown() override
    {
        manager->DestroyWorld();
        manager->CreateWorld(Vector2f(0.0f, 0.0f));
        SetGameManager(kManagerPhysics2DSettings, nullptr);
        b2ResetTuningValues();
    }
    // Half extents of 0.5 give a 1 x 1 box, and density 1 then gives a mass of 1. The world owns
    // the returned body, so the pointer is dead after DestroyWorld.
    b2Body* AddDynamicBox(float x, float y)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        b2Body* body = manager->GetWorld()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        // The fixture keeps its own clone of the shape, so the local box may go out of scope.
        body->CreateFixture(&box, 1.0f);
        return body;
    }
    Physics2DSettings* settings = nullptr;
    PhysicsManager2D* manager = nullptr;
};

TEST_F(Physics2DModule, StartUpPublishesTheManagerWithItsWorldAndSteps)
{
    EXPECT_EQ(static_cast<IPhysics2D*>(manager), GetPhysics2DInterface());
    EXPECT_NE(gFrameSteps.physics2DSimulate, nullptr);
    EXPECT_NE(gFrameSteps.physics2DPostSimulation, nullptr);
    ASSERT_NE(manager->GetGroundBody(), nullptr);
    EXPECT_EQ(manager->GetGroundBody()->GetType(), b2_staticBody);
    EXPECT_FALSE(manager->GetGroundBody()->IsAwake());
    // The ground body does not count as content: the world reads as empty although GetGroundBody
    // returned one.
    EXPECT_TRUE(manager->IsWorldEmpty());
}

TEST_F(Physics2DModule, ResetWritesTheTuningValues)
{
    // Spoiled first, because SetUp has already reset everything; the 0.2 expected below can then
    // come only from this second Reset.
    b2_baumgarte = 0.9f;
    settings->Reset();
    EXPECT_FLOAT_EQ(b2_polygonRadius, 0.01f);
    EXPECT_FLOAT_EQ(b2_velocityThreshold, 1.0f);
    EXPECT_FLOAT_EQ(b2_maxLinearCorrection, 0.2f);
    EXPECT_FLOAT_EQ(b2_maxAngularCorrection, 0.13962634f);
    EXPECT_FLOAT_EQ(b2_maxTranslation, 100.0f);
    // The squared limits are globals of their own, so Reset has to write them together with the
    // plain ones: 100 x 100 = 10000.
    EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 10000.0f);
    EXPECT_FLOAT_EQ(b2_maxRotation, 6.2831855f);
    EXPECT_FLOAT_EQ(b2_maxRotationSquared, 39.47842f);
    EXPECT_FLOAT_EQ(b2_baumgarte, 0.2f);
    EXPECT_FLOAT_EQ(b2_toiBaumgarte, 0.75f);
    EXPECT_FLOAT_EQ(b2_timeToSleep, 0.5f);
    EXPECT_FLOAT_EQ(b2_linearSleepTolerance, 0.01f);
    EXPECT_FLOAT_EQ(b2_angularSleepTolerance, 0.034906585f);
    EXPECT_EQ(settings->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(settings->m_Gravity.y, -9.81f);
}

TEST_F(Physics2DModule, ConsistencyClampsOutOfRangeValues)
{
    settings->m_VelocityIterations = 0;
    settings->m_PositionIterations = -4;
    settings->m_DefaultContactOffset = 5.0f;
    settings->m_TimeToSleep = -1.0f;
    // NaN compares false with everything, so a plain pair of range tests would let it through. It
    // has to come out as the lower bound, 0.0001.
    settings->m_BaumgarteScale = NAN;
    settings->m_MaxRotationSpeed = 5e9f;
    // One component that is not finite discards the whole vector: y is a valid -9.81 here and
    // still becomes 0.
    settings->m_Gravity = Vector2f(INFINITY, -9.81f);
    LogCapture log;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_VelocityIterations, 1);
    EXPECT_EQ(settings->m_PositionIterations, 1);
    EXPECT_EQ(settings->m_DefaultContactOffset, 1.0f);
    EXPECT_EQ(settings->m_TimeToSleep, 0.0001f);
    EXPECT_EQ(settings->m_BaumgarteScale, 0.0001f);
    EXPECT_EQ(settings->m_MaxRotationSpeed, 1000000.0f);
    EXPECT_EQ(settings->m_Gravity.x, 0.0f);
    EXPECT_EQ(settings->m_Gravity.y, 0.0f);
    // Seven fields were out of range, yet a single message is logged.
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST_F(Physics2DModule, IgnoreLayerCollision)
{
    for (int a : {0, 5, 31})
        for (int b : {0, 17, 31})
            EXPECT_FALSE(settings->GetIgnoreLayerCollision(a, b));
    // A set bit means the layers collide, so clearing bit 9 in row 3 makes the pair (3, 9)
    // ignored.
    settings->m_LayerCollisionMatrix[3] &= ~(1u << 9);
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(3, 9));
    LogCapture log;
    // 32 is one past the last layer. The answer falls back to false, with a message.
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(3, 32));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31");
}

TEST_F(Physics2DModule, GravityFromSettingsWakesOnlyWhenNonZero)
{
    b2Body* body = AddDynamicBox(0, 5);
    b2Body* floating = AddDynamicBox(3, 5);
    // Gravity cannot move a body with scale 0, so a change of gravity must leave it asleep.
    floating->SetGravityScale(0.0f);
    body->SetAwake(false);
    floating->SetAwake(false);
    settings->m_Gravity = Vector2f(0.0f, 0.0f);
    settings->AwakeAfterLoad(kAwakeAfterFileLoad);
    EXPECT_FALSE(body->IsAwake());
    settings->m_Gravity = Vector2f(0.0f, -20.0f);
    settings->AwakeAfterLoad(kAwakeAfterFileLoad);
    EXPECT_TRUE(body->IsAwake());
    EXPECT_FALSE(floating->IsAwake());
    EXPECT_EQ(manager->GetWorld()->GetGravity().y, -20.0f);
    // An awake body's sleep countdown starts again as well.
    body->SetSleepTime(0.3f);
    // Gravity is still -20 from the call before; the countdown restarts even though the value did
    // not change.
    settings->AwakeAfterLoad(kAwakeAfterFileLoad);
    EXPECT_EQ(body->GetSleepTime(), 0.0f);
}

TEST_F(Physics2DModule, SimulateRefusesNegativeTimeAndSkipsAnEmptyWorld)
{
    LogCapture log;
    // The check for an empty world comes before the check of the time, so even -1 succeeds here
    // without a message.
    EXPECT_TRUE(manager->Simulate(-1.0f)) << "an empty world returns at once";
    EXPECT_TRUE(log.messages.empty());
    b2Body* body = AddDynamicBox(0, 5);
    EXPECT_FALSE(manager->Simulate(-1.0f));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("was called with a negative time"), std::string::npos);
    EXPECT_EQ(body->GetPosition().y, 5.0f);
    EXPECT_TRUE(manager->Simulate(0.0f));
    // The solver updates velocity before position: 0.02 x -10 gives -0.2, and 0.02 x -0.2 moves
    // the box from 5 to about 4.996.
    EXPECT_TRUE(manager->Simulate(0.02f));
    EXPECT_LT(body->GetPosition().y, 5.0f);
    EXPECT_FLOAT_EQ(manager->GetLastStepTime(), 0.02f);
}

TEST_F(Physics2DModule, SimulateFromACallbackIsRefused)
{
    // Bare solver fixtures have no colliders for the world filter to judge.
    manager->GetWorld()->SetContactFilter(nullptr);
    b2BodyDef groundDef;
    b2Body* ground = manager->GetWorld()->CreateBody(&groundDef);
    b2PolygonShape floor;
    floor.SetAsBox(5.0f, 0.5f, b2Vec2(0, -0.5f), 0.0f);
    ground->CreateFixture(&floor, 0.0f);
    // The floor's top is at y = 0 and the box's bottom at 0.49 - 0.5 = -0.01, so they overlap and
    // the contact begins in the first step.
    AddDynamicBox(0, 0.49f);
    struct Probe
    {
        PhysicsManager2D* manager;
        int refused = 0;
    } probe{manager};
    // The lambda captures nothing, so its state travels through the data pointer. The probe is a
    // local, which is why the observer is removed before the test ends.
    manager->SetContactObserver(
        [](void* data, int event, b2Contact*)
        {
            auto* p = static_cast<Probe*>(data);
            if (event == PhysicsManager2D::kBeginContact && !p->manager->Simulate(0.02f))
                ++p->refused;
        },
        &probe);
    LogCapture log;
    EXPECT_TRUE(manager->Simulate(0.02f));
    manager->SetContactObserver(nullptr, nullptr);
    EXPECT_EQ(probe.refused, 1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("was called from a physics callback"), std::string::npos);
    // The refused inner call must not upset the outer step's flag, which is down again once that
    // step returns.
    EXPECT_FALSE(manager->IsSimulating());
}

TEST_F(Physics2DModule, FixedUpdateFollowsAutoSimulation)
{
    b2Body* body = AddDynamicBox(0, 5);
    settings->m_AutoSimulation = false;
    gFrameSteps.physics2DSimulate();
    EXPECT_EQ(body->GetPosition().y, 5.0f);
    settings->m_AutoSimulation = true;
    gFrameSteps.physics2DSimulate();
    EXPECT_LT(body->GetPosition().y, 5.0f);
}

TEST_F(Physics2DModule, RecreateOnlyAnEmptyWorld)
{
    b2World* before = manager->GetWorld();
    AddDynamicBox(0, 0);
    manager->RecreateWorldIfEmpty();
    EXPECT_EQ(manager->GetWorld(), before);
    // Having no world at all counts as empty too: a new one is made, with the settings' -9.81
    // instead of the fixture's -10.
    manager->DestroyWorld();
    manager->RecreateWorldIfEmpty();
    ASSERT_NE(manager->GetWorld(), nullptr);
    EXPECT_FLOAT_EQ(manager->GetWorld()->GetGravity().y, -9.81f);
}

// Unloading a scene's objects leaves the world with only the ground body; the
// engine's after-unload list rebuilds it with the project's gravity, and a
// world that still holds bodies is kept.
TEST_F(Physics2DModule, UnloadingASceneRebuildsAnEmptyWorldWithTheProjectGravity)
{
    settings->m_Gravity = Vector2f(1.0f, -4.0f);
    b2World* before = manager->GetWorld();
    AddDynamicBox(0, 0);
    GetEngineEventCallbacks().afterSceneObjectsUnloaded().Invoke<>();
    EXPECT_EQ(manager->GetWorld(), before) << "not empty";
    EXPECT_EQ(manager->GetWorld()->GetGravity().y, -10.0f);
    // Stands in for the unloaded scene: the box goes with the old world, and the zero gravity
    // differs from the project's, so a rebuild shows.
    manager->DestroyWorld();
    manager->CreateWorld(Vector2f(0.0f, 0.0f));
    GetEngineEventCallbacks().afterSceneObjectsUnloaded().Invoke<>();
    ASSERT_NE(manager->GetWorld(), nullptr);
    EXPECT_EQ(manager->GetWorld()->GetGravity().x, 1.0f);
    EXPECT_EQ(manager->GetWorld()->GetGravity().y, -4.0f);
}

TEST(Physics2DPolygonValidity, Cases)
{
    // Compared with squared distances: it is 0.0025 squared. The tiny square's sides give 0.001 x
    // 0.001 = 1e-6 and its diagonal 2e-6, both below it, so all four corners merge.
    const float weld = 6.25e-6f;
    // Validity is judged on the hull around the points, not on the outline: in the concave case
    // (1, 0.5) lies inside the hull and the other four corners still form a polygon. Winding does
    // not matter either.
    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        bool valid;
    } cases[] = {
        {"unit square ccw", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"unit square cw", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"tiny square welds to one point", {{0, 0}, {0.001f, 0}, {0.001f, 0.001f}, {0, 0.001f}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"not finite", {{0, 0}, {NAN, 0}, {1, 1}}, false},
        {"concave outline still wraps", {{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPolygon2D(c.points.data(), static_cast<int>(c.points.size()), weld), c.valid) << c.name;
}

} // namespace
