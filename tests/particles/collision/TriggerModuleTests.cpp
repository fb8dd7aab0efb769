// The trigger module against 2D trigger boxes: the actions of the four
// conditions, the leaving particles once the shapes are gone, shapes without
// a collider, the radius check and the message with the age clamp after it.
#include <gtest/gtest.h>

#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "tests/particles/collision/CollisionTestSupport.h"

using namespace collision_test;

namespace
{
class Trigger2D : public World2D
{
protected:
    // A 2 x 2 trigger box centred at the origin.
    void SetUp() override
    {
        World2D::SetUp();
        box = Box("Zone", {0, 0, 0}, 2, 2, false, true);
    }
    InstanceID BoxId() { return box->QueryComponent<BoxCollider2D>()->GetInstanceID(); }
    static void Step(Emitter& s, float dt) { s.m().trigger.Update(s.ps(), 0, dt); }

    GameObject* box = nullptr;
};
} // namespace

TEST_F(Trigger2D, TheResetStateKillsParticlesThatEnter)
{
    Emitter s;
    TriggerModule& t = s.m().trigger;
    t.enabled = true;
    t.collisionShapes[0] = BoxId();
    s.Add({0, 0, 0}, {20, 0, 0}, 0.2f);   // came from (-2, 0): crossed into the box this step
    s.Add({5, 5, 0}, {0, 0, 0}, 0.2f);    // far away
    s.Add({0.5f, 0, 0}, {0, 0, 0}, 0.2f); // at rest inside
    s.Add({3, 0, 0}, {30, 0, 0}, 0.2f);   // crossed the whole box: from (0, 0) it started inside
    s.Add({0, 5, 0}, {0, 30, 0}, 0.2f);   // passed through from (0, 2)? from (0, 2) to (0, 5): outside
    Step(s, 0.1f);
    EXPECT_GT(s.Age(0), 100.0f);
    EXPECT_EQ(s.Age(1), 0.0f);
    EXPECT_GT(s.Age(2), 100.0f);
    EXPECT_GT(s.Age(3), 100.0f);
    EXPECT_EQ(s.Age(4), 0.0f);
}

TEST_F(Trigger2D, ActionsOfTheFourConditions)
{
    // Particle 0 enters this step, 1 stays inside, 2 leaves, 3 stays out. The
    // previous step saw 1 and 2 inside.
    struct Row
    {
        int32_t inside, outside, enter, exit;
        std::vector<uint32_t> insideList, outsideList, enterList, exitList;
        std::vector<bool> killed;
    };
    const Row rows[] = {
        {0, 0, 2, 2, {}, {}, {0}, {2}, {false, false, false, false}},
        {2, 2, 0, 0, {0, 1}, {2, 3}, {}, {}, {false, false, false, false}},
        {0, 0, 0, 1, {}, {}, {}, {}, {false, false, true, false}},
        {0, 0, 1, 0, {}, {}, {}, {}, {true, true, false, false}}, // enter = kill kills every particle inside
        {0, 1, 0, 0, {}, {}, {}, {}, {false, false, true, true}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.inside << r.outside << r.enter << r.exit);
        Emitter s;
        TriggerModule& t = s.m().trigger;
        t.enabled = true;
        t.inside = r.inside;
        t.outside = r.outside;
        t.enter = r.enter;
        t.exit = r.exit;
        t.collisionShapes[3] = BoxId();
        s.Add({0, 0, 0}, {20, 0, 0}, 0.2f);
        s.Add({0.5f, 0.5f, 0}, {0, 0, 0}, 0.2f);
        s.Add({5, 0, 0}, {20, 0, 0}, 0.2f); // from (3, 0): outside now
        s.Add({5, 5, 0}, {0, 0, 0}, 0.2f);
        s.p().Enable(kParticleGroupTriggerInside);
        s.p().Get(kParticleTriggerInside)[1] = 1.0f;
        s.p().Get(kParticleTriggerInside)[2] = 1.0f;
        Step(s, 0.1f);
        const ParticleUpdateContext& c = s.ps().GetState().context;
        EXPECT_EQ(c.triggerLists[kTriggerListInside], r.insideList);
        EXPECT_EQ(c.triggerLists[kTriggerListOutside], r.outsideList);
        EXPECT_EQ(c.triggerLists[kTriggerListEnter], r.enterList);
        EXPECT_EQ(c.triggerLists[kTriggerListExit], r.exitList);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(s.Age(i) > 100.0f, r.killed[i]) << i;
    }
}

TEST_F(Trigger2D, AnExitCallbackReportsEachLeavingParticleOnceAlsoWhenTheShapesAreGone)
{
    Emitter s;
    TriggerModule& t = s.m().trigger;
    t.enabled = true;
    t.inside = TriggerModule::kIgnore;
    t.exit = TriggerModule::kCallback;
    t.collisionShapes[0] = BoxId();
    s.Add({0, 0, 0}, {0, 0, 0}, 0.2f);
    s.Add({9, 9, 0}, {0, 0, 0}, 0.2f);
    ParticleUpdateContext& c = s.ps().GetState().context;
    Step(s, 0.1f);
    EXPECT_TRUE(c.triggerLists[kTriggerListExit].empty());
    // All shapes removed: the one that was inside leaves, once.
    t.collisionShapes[0] = 0;
    Step(s, 0.1f);
    EXPECT_EQ(c.triggerLists[kTriggerListExit], std::vector<uint32_t>{0});
    c.triggerLists[kTriggerListExit].clear();
    Step(s, 0.1f);
    EXPECT_TRUE(c.triggerLists[kTriggerListExit].empty());

    // With the shape in place, a particle moving out is reported on the step it leaves.
    t.collisionShapes[0] = BoxId();
    Step(s, 0.1f);
    s.p().Get(kParticlePositionX)[0] = 4.0f;
    s.p().Get(kParticleVelocityX)[0] = 10.0f; // from (3, 0)
    Step(s, 0.1f);
    EXPECT_EQ(c.triggerLists[kTriggerListExit], std::vector<uint32_t>{0});
}

TEST_F(Trigger2D, AShapeWithoutAColliderIsIgnored)
{
    GameObject* bare = Plain("Bare", {0, 0, 0});
    Emitter s;
    s.m().trigger.enabled = true;
    s.m().trigger.collisionShapes[0] = bare->GetTransformPtr()->GetInstanceID();
    s.Add({0, 0, 0}, {0, 0, 0}, 0.2f);
    Step(s, 0.1f);
    EXPECT_EQ(s.Age(0), 0.0f);
}

TEST_F(Trigger2D, RadiusScaleZeroIsRaisedByTheCheck)
{
    TriggerModule t;
    t.radiusScale = 0.0f;
    t.CheckConsistency();
    EXPECT_EQ(t.radiusScale, 0.01f);
}

TEST_F(Trigger2D, OnParticleTriggerIsSentAndAgesAreClampedAfterIt)
{
    Emitter s;
    auto* log =
        static_cast<ParticleMessageLog*>(AddComponent(s.go(), &ParticleMessageLog::s_TypeRecord, nullptr, nullptr));
    log->ageOnTrigger = true; // the script sets every age to 150
    TriggerModule& t = s.m().trigger;
    t.enabled = true;
    t.inside = TriggerModule::kCallback;
    t.collisionShapes[0] = BoxId();
    s.Add({0, 0, 0}, {0, 0, 0}, 0.2f);
    s.Add({9, 9, 0}, {0, 0, 0}, 0.2f);
    s.ps().Simulate(0.02f, false, false);
    EXPECT_EQ(log->events, std::vector<std::string>{"OnParticleTrigger"});
    ASSERT_EQ(s.p().Count(), 2u);
    EXPECT_EQ(s.Age(0), 100.00001f);
    EXPECT_EQ(s.Age(1), 100.00001f);
    // The lists were handed over and emptied.
    EXPECT_TRUE(s.ps().GetState().context.triggerLists[kTriggerListInside].empty());
}
