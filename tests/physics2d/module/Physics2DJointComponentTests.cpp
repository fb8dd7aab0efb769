// Joint components on game objects: every kind holds its constraint through
// 600 steps of the manager, joints break past their threshold, bad settings
// are clamped or refused with a message, and the stored form reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/joints/Joint2D.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/physics2d/solver/joints/b2Joints.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
using physics2dtest::MessageLog;

// Builds small scenes of boxes and joints, steps the physics manager and compares the result with
// values worked out by hand. A test adds a joint with Add, writes its fields directly and calls
// Recreate so that the solver joint is rebuilt from them; Run or Simulate then advances the world.
// Position, Angle and DistanceTo read the solver body rather than the game object's transform.
// Tests that need a clean world per table row call TearDown and SetUp themselves. The last test
// needs no scene and only writes a joint to bytes and reads it back.
constexpr float kPi = 3.14159265f;

class Physics2DJointComponents : public physics2dtest::SceneFixture
{
public:
    // A 1 x 1 dynamic box (mass 1) at a point.
    GameObject* Body(const char* name, Vector3f at) { return MakeObject(name, at, true, true); }
    // The joint can already have a solver joint, made from its default settings, when this
    // returns. Fields changed afterwards therefore need a Recreate to take effect. The cast relies
    // on T::s_TypeRecord describing T itself.
    template <class T> T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponent(go, &T::s_TypeRecord, nullptr, nullptr));
    }
    // The default of 600 steps at 1/60 s is 10 s of simulated time. The ASSERT leaves only this
    // function on a failed step, so a caller carries on with its own checks.
    void Run(int steps = 600)
    {
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(manager->Simulate(1.0f / 60.0f));
    }
};

// Needs a Rigidbody2D with a live solver body; neither pointer is checked, so do not call it on a
// deactivated object.
b2Vec2 Position(GameObject* go)
{
    return go->QueryComponent<Rigidbody2D>()->GetBody()->GetPosition();
}

// In radians and not wrapped to one turn, which the gear row needs to compare several full turns.
float Angle(GameObject* go)
{
    return go->QueryComponent<Rigidbody2D>()->GetBody()->GetAngle();
}

float DistanceTo(GameObject* go, float x, float y)
{
    b2Vec2 p = Position(go);
    return std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y));
}

// Each row builds one kind on a fresh scene with gravity (0, -10), runs 600
// steps of 1/60 s, then checks the constraint with the expected values worked
// out from the row's geometry.
TEST_F(Physics2DJointComponents, EveryKindHoldsItsConstraintThroughTheManager)
{
    using Self = Physics2DJointComponents;
    // The build step appends its objects to the vector and the check step finds them there by
    // index, so the order of push_back matters within a row.
    struct Case
    {
        const char* name;
        std::function<void(Self&, std::vector<GameObject*>&)> build;
        std::function<void(std::vector<GameObject*>&)> check;
    };
    const Case cases[] = {
        {"revolute pendulum",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Bob", {2, 10, 0}));
             auto* j = t.Add<RevoluteJoint2D>(*o[0]);
             // The anchor is local to the body and, with no connected body, the connected anchor
             // is a world point. Here (2, 10) + (-2, 0) = (0, 10), so both ends already meet and
             // the joint starts without a jerk.
             j->m_Anchor = Vector2f(-2, 0);
             j->m_ConnectedAnchor = Vector2f(0, 10);
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             EXPECT_NEAR(DistanceTo(o[0], 0, 10), 2.0f, 0.01f);
             // The distance alone would also hold for a bob that never moved; being below its
             // starting height shows that it swings.
             EXPECT_LT(Position(o[0]).y, 10.0f);
         }},
        {"revolute with equal limits",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Arm", {2, 10, 0}));
             auto* j = t.Add<RevoluteJoint2D>(*o[0]);
             j->m_Anchor = Vector2f(-1, 0);
             j->m_ConnectedAnchor = Vector2f(1, 10);
             j->m_UseLimits = true;
             // Equal limits leave no free angle, so the arm must stay level although its centre is
             // 1 m to the side of the pivot and gravity turns it downwards.
             j->m_LowerAngle = j->m_UpperAngle = 0.0f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             EXPECT_NEAR(Angle(o[0]), 0.0f, 0.02f);
             EXPECT_NEAR(DistanceTo(o[0], 1, 10), 1.0f, 0.01f);
         }},
        {"prismatic at 45 degrees down to its lower limit",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Slider", {0, 10, 0}));
             auto* j = t.Add<PrismaticJoint2D>(*o[0]);
             j->m_ConnectedAnchor = Vector2f(0, 10);
             // Gravity has a component down the 45 degree axis, so the box slides towards negative
             // translation until the lower limit of -2 stops it.
             j->m_Angle = 45.0f;
             j->m_UseLimits = true;
             j->m_LowerTranslation = -2.0f;
             j->m_UpperTranslation = 2.0f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             // -2 along (cos 45, sin 45) from (0, 10).
             EXPECT_NEAR(Position(o[0]).x, -1.4142136f, 0.01f);
             // The offset is 2 x sin 45 = 1.4142136, and 10 - 1.4142136 = 8.5857864.
             EXPECT_NEAR(Position(o[0]).y, 8.5857864f, 0.01f);
             EXPECT_NEAR(Angle(o[0]), 0.0f, 0.01f);
         }},
        {"rigid distance",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Swing", {1, 7, 0}));
             auto* j = t.Add<DistanceJoint2D>(*o[0]);
             j->m_ConnectedAnchor = Vector2f(0, 10);
             // The starting distance from (1, 7) to (0, 10): the square root of 1 + 9. The joint
             // is satisfied from the first step, so the check measures drift and not a correction.
             j->m_Distance = std::sqrt(10.0f);
             j->Recreate();
         },
         [](std::vector<GameObject*>& o) { EXPECT_NEAR(DistanceTo(o[0], 0, 10), 3.1622777f, 0.01f); }},
        {"pulley with ratio 1.5",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Left", {0, 5, 0}));
             o.push_back(t.Body("Right", {4, 5, 0}));
             // The heavier side pulls with 30 N, while balancing the 10 N on the left through the
             // ratio would take only 15 N. The right box therefore sinks, and the left one rises
             // 1.5 m for each metre of that.
             o[1]->QueryComponent<Rigidbody2D>()->SetMass(3.0f);
             auto* j = t.Add<PulleyJoint2D>(*o[1]);
             j->m_ConnectedRigidBody.instanceID = o[0]->QueryComponent<Rigidbody2D>()->GetInstanceID();
             j->m_ConnectedGroundAnchor = Vector2f(0, 10);
             j->m_GroundAnchor = Vector2f(4, 10);
             j->m_Ratio = 1.5f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             // 5 + 1.5 x 5 at the start.
             EXPECT_NEAR(DistanceTo(o[0], 0, 10) + 1.5f * DistanceTo(o[1], 4, 10), 12.5f, 0.05f);
             // The weighted sum is also 12.5 if nothing moves, so this makes sure that the pulley
             // has run.
             EXPECT_GT(std::fabs(Position(o[0]).y - 5.0f), 0.1f);
         }},
        {"mouse",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Dragged", {0, 5, 0}));
             auto* j = t.Add<MouseJoint2D>(*o[0]);
             j->m_Target = Vector2f(1, 8);
             // Far above the box's weight of 10 N, so the pull can lift the box to the target and
             // hold it there with little sag.
             j->m_MaxForce = 1000.0f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             EXPECT_NEAR(Position(o[0]).x, 1.0f, 0.05f);
             EXPECT_NEAR(Position(o[0]).y, 8.0f, 0.05f);
         }},
        {"gear of two revolute wheels, ratio 2",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("WheelA", {0, 10, 0}));
             o.push_back(t.Body("WheelB", {3, 10, 0}));
             auto* a = t.Add<RevoluteJoint2D>(*o[0]);
             // The wheel is pinned at its own centre, so gravity gives no torque about the pivot
             // and only the motor turns it.
             a->m_ConnectedAnchor = Vector2f(0, 10);
             a->m_UseMotor = true;
             a->m_MotorSpeed = 90.0f;
             a->m_MaxMotorTorque = 1000.0f;
             a->Recreate();
             auto* b = t.Add<RevoluteJoint2D>(*o[1]);
             b->m_ConnectedAnchor = Vector2f(3, 10);
             b->Recreate();
             auto* gear = t.Add<GearJoint2D>(*o[0]);
             // The gear finds its two joints by instance id, so both must have been added before
             // this point. Wheel B has no motor of its own; whatever turn it makes comes through
             // the gear.
             gear->m_Joint1.instanceID = a->GetInstanceID();
             gear->m_Joint2.instanceID = b->GetInstanceID();
             gear->m_Ratio = 2.0f;
             gear->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             // The motor turns A at 90 degrees a second for 10 s: 5 pi radians.
             EXPECT_NEAR(Angle(o[0]), 5.0f * kPi, 0.1f);
             // The gear keeps angle A + ratio x angle B constant, and both start at 0. With A at 5
             // pi, B must be at -2.5 pi: 5 pi + 2 x (-2.5 pi) = 0.
             EXPECT_NEAR(Angle(o[0]) + 2.0f * Angle(o[1]), 0.0f, 0.01f);
         }},
        {"wheel on a vertical axis without a spring",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Wheel", {2, 5, 0}));
             auto* j = t.Add<WheelJoint2D>(*o[0]);
             j->m_ConnectedAnchor = Vector2f(2, 5);
             // At 90 degrees the free axis points along y, so the joint resists only sideways
             // movement.
             j->m_Angle = 90.0f;
             j->m_Frequency = 0.0f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             EXPECT_NEAR(Position(o[0]).x, 2.0f, 0.005f);
             // With frequency 0 no spring holds the wheel up. Free fall for 10 s is about 500 m,
             // so any bound well short of that shows the axis is free; x must still stay on the
             // line.
             EXPECT_LT(Position(o[0]).y, -100.0f);
         }},
        {"weld",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Welded", {2, 10, 0}));
             auto* j = t.Add<WeldJoint2D>(*o[0]);
             // The weld point is off centre: 2 - 0.5 = 1.5 matches the connected anchor. The
             // weight then also twists the joint, so the angle check has something to catch.
             j->m_Anchor = Vector2f(-0.5f, 0);
             j->m_ConnectedAnchor = Vector2f(1.5f, 10);
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             EXPECT_NEAR(DistanceTo(o[0], 2, 10), 0.0f, 0.02f);
             EXPECT_NEAR(Angle(o[0]), 0.0f, 0.02f);
         }},
        {"friction holding against gravity",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Rubbed", {0, 10, 0}));
             auto* j = t.Add<FrictionJoint2D>(*o[0]);
             j->m_ConnectedAnchor = Vector2f(0, 10);
             // The joint opposes movement with at most this force. The weight is 10 N, so 1000 N
             // is ample and the box should hardly creep in 10 s.
             j->m_MaxForce = 1000.0f;
             j->m_MaxTorque = 1000.0f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o) { EXPECT_NEAR(Position(o[0]).y, 10.0f, 0.05f); }},
        {"rope",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Hanging", {0, 10, 0}));
             auto* j = t.Add<RopeJoint2D>(*o[0]);
             j->m_ConnectedAnchor = Vector2f(0, 12);
             // The box starts 2 m below the rope's end, so there is 1 m of slack to fall through
             // before the rope goes taut.
             j->m_MaxLength = 3.0f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             EXPECT_LE(DistanceTo(o[0], 0, 12), 3.0f + 0.01f);
             // The rope only sets an upper bound; this lower one shows that the box did fall to
             // the end of it and was not held short.
             EXPECT_GT(DistanceTo(o[0], 0, 12), 3.0f - 0.05f);
         }},
        {"motor",
         [](Self& t, std::vector<GameObject*>& o)
         {
             o.push_back(t.Body("Driven", {0, 10, 0}));
             auto* j = t.Add<MotorJoint2D>(*o[0]);
             // With no connected body the offset acts as a world position, so the box has to move
             // 1 m right and 1 m up against its weight and stay there.
             j->m_LinearOffset = Vector2f(1, 11);
             j->m_MaxForce = 1000.0f;
             j->m_MaxTorque = 1000.0f;
             j->Recreate();
         },
         [](std::vector<GameObject*>& o)
         {
             EXPECT_NEAR(Position(o[0]).x, 1.0f, 0.05f);
             EXPECT_NEAR(Position(o[0]).y, 11.0f, 0.05f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, so that scene must be torn down before a
        // new one is made. The last row's scene is left for the framework's own TearDown.
        TearDown();
        SetUp();
        std::vector<GameObject*> objects;
        c.build(*this, objects);
        for (GameObject* go : objects)
        {
            // Bodies that serve only as the other end, such as the pulley's Left, carry no joint
            // and are passed over.
            if (Joint2D* j = go->QueryComponent<Joint2D>())
            {
                EXPECT_NE(j->GetSolverJoint(), nullptr);
            }
        }
        Run();
        c.check(objects);
    }
}

TEST_F(Physics2DJointComponents, LifeCycleFollowsTheComponentAndItsBodies)
{
    GameObject* go = Body("Bob", {2, 10, 0});
    auto* joint = Add<RevoluteJoint2D>(*go);
    b2World* world = manager->GetWorld();
    ASSERT_NE(joint->GetSolverJoint(), nullptr);
    // Counted with the joint in place and compared by difference, so the test does not depend on
    // what else the world holds.
    const int32 withJoint = world->GetJointCount();
    joint->SetEnabled(false);
    EXPECT_EQ(joint->GetSolverJoint(), nullptr);
    // No step is run in between: disabling must take the joint out of the world at once, and
    // enabling must bring it back just as directly.
    EXPECT_EQ(world->GetJointCount(), withJoint - 1);
    joint->SetEnabled(true);
    EXPECT_NE(joint->GetSolverJoint(), nullptr);
    // The body leaves the world with its joint, and the joint comes back with it.
    go->SetActive(false);
    EXPECT_EQ(joint->GetSolverJoint(), nullptr);
    go->SetActive(true);
    // After reactivation the joint is checked only once a step has run, unlike after SetEnabled
    // above.
    manager->Simulate(0.02f);
    EXPECT_NE(joint->GetSolverJoint(), nullptr);
    // Destroying the rigid body takes the solver joint; the component waits.
    DestroyObjectWithChecks(go->QueryComponent<Rigidbody2D>());
    EXPECT_EQ(joint->GetSolverJoint(), nullptr);
    EXPECT_EQ(world->GetJointCount(), withJoint - 1);
    manager->Simulate(0.02f);
    // The step gives the component a chance to rebuild, but with no rigid body on the object it
    // must stay without a solver joint.
    EXPECT_EQ(joint->GetSolverJoint(), nullptr);
}

TEST_F(Physics2DJointComponents, TheReactionIsReadAtTheStepTimeAndIsNoneForTinyStepsOrWithoutAJoint)
{
    // A 1 kg box pinned where it hangs: each 1/60 s step the joint's impulse
    // holds it against gravity, 10 N x 1/60 s, upwards; read at a step time t
    // the force is that impulse / t.
    GameObject* go = Body("Pinned", {2, 10, 0});
    auto* joint = Add<RevoluteJoint2D>(*go);
    joint->m_ConnectedAnchor = Vector2f(2, 10);
    joint->Recreate();
    // One second of steps lets the joint settle to the steady impulse that the expected values
    // assume.
    Run(60);
    const float impulse = 10.0f / 60.0f;
    struct Case
    {
        // The first two rows sit on either side of the cut-off. At 0.0001 s the force is 0.16667 /
        // 0.0001 = 1666.7 N, while 0.00009 s must give 0 and not the 1851.9 N a plain division
        // would.
        const char* what;
        float stepTime;
        bool disabled;
        float forceY;
    };
    const Case cases[] = {
        {"below 0.0001 s", 0.00009f, false, 0.0f},
        {"0.0001 s", 0.0001f, false, impulse / 0.0001f},
        {"the step", 1.0f / 60.0f, false, 10.0f},
        {"no solver joint", 1.0f / 60.0f, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        joint->SetEnabled(!c.disabled);
        // A step refreshes the impulse of a live joint before it is read. The disabled row skips
        // it, since there is nothing to read.
        if (!c.disabled)
            Run(1);
        ASSERT_EQ(joint->GetSolverJoint() == nullptr, c.disabled) << c.what;
        const Vector2f f = JointReactionForce(*joint, c.stepTime);
        EXPECT_NEAR(f.x, 0.0f, 1e-3f * (1.0f + c.forceY)) << c.what;
        // The tolerance grows with the expected force: 0.01 N around zero, 0.11 N at 10 N and
        // about 17 N at 1666.7 N, where dividing by a tiny time enlarges small errors in the
        // impulse.
        EXPECT_NEAR(f.y, c.forceY, 1e-2f * (1.0f + c.forceY)) << c.what;
        EXPECT_NEAR(JointReactionTorque(*joint, c.stepTime), 0.0f, 1e-3f * (1.0f + c.forceY)) << c.what;
    }
}

// A solver gear joint works from the two joints it was built on, so it must leave the world before
// either of them does. The test removes one of those joints in two ways, by disabling its
// component and by deactivating its game object, and expects the gear to go and return with it.
TEST_F(Physics2DJointComponents, GearGoesBeforeTheJointsItIsBuiltOn)
{
    GameObject* a = Body("A", {0, 10, 0});
    GameObject* b = Body("B", {3, 10, 0});
    auto* ja = Add<RevoluteJoint2D>(*a);
    ja->m_ConnectedAnchor = Vector2f(0, 10);
    ja->Recreate();
    auto* jb = Add<RevoluteJoint2D>(*b);
    jb->m_ConnectedAnchor = Vector2f(3, 10);
    jb->Recreate();
    // The gear sits on B, while the changes below are made to A. Its removal must thus follow from
    // the joint it names, not from its own game object.
    auto* gear = Add<GearJoint2D>(*b);
    gear->m_Joint1.instanceID = ja->GetInstanceID();
    gear->m_Joint2.instanceID = jb->GetInstanceID();
    gear->Recreate();
    ASSERT_NE(gear->GetSolverJoint(), nullptr);
    ja->SetEnabled(false);
    EXPECT_EQ(gear->GetSolverJoint(), nullptr);
    ja->SetEnabled(true);
    // Enabling the one joint is enough to restore the gear as well, with neither a Recreate on the
    // gear nor a step.
    EXPECT_NE(gear->GetSolverJoint(), nullptr);
    // A body of a joint the gear reads leaves: the gear goes too, and comes back.
    a->SetActive(false);
    EXPECT_EQ(gear->GetSolverJoint(), nullptr);
    EXPECT_EQ(ja->GetSolverJoint(), nullptr);
    a->SetActive(true);
    manager->Simulate(0.02f);
    EXPECT_NE(gear->GetSolverJoint(), nullptr);
}

TEST_F(Physics2DJointComponents, JointsBreakPastTheirThresholdWithAMessage)
{
    // A 1 kg box hanging still from a revolute joint pulls with 10 N; the
    // first row breaks at once, the others hold.
    struct Case
    {
        // Infinity means no limit. In the third row the torque limit is a low 0.5, yet a joint
        // that turns freely with the box hanging straight below it carries no torque, so it holds.
        float breakForce, breakTorque;
        bool breaks;
    } cases[] = {
        {5.0f, std::numeric_limits<float>::infinity(), true},
        {15.0f, std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::infinity(), 0.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.breakForce);
        TearDown();
        SetUp();
        GameObject* go = Body("Hanging", {0, 9, 0});
        auto* joint = Add<RevoluteJoint2D>(*go);
        // The anchor is 1 m above the box's centre: 9 + 1 = 10. The box hangs right under its
        // pivot and does not swing, so the load stays at the plain weight.
        joint->m_Anchor = Vector2f(0, 1);
        joint->m_ConnectedAnchor = Vector2f(0, 10);
        joint->m_BreakForce = c.breakForce;
        joint->m_BreakTorque = c.breakTorque;
        joint->Recreate();
        MessageLog* log = AddLog(*go);
        // Read up front because a broken joint is removed from the game object, after which the
        // pointer must not be used.
        const InstanceID id = joint->GetInstanceID();
        for (int i = 0; i < 30; ++i)
            manager->Simulate(1.0f / 60.0f);
        if (c.breaks)
        {
            // Exactly one message in 30 steps: the break is reported once and not on later steps.
            ASSERT_EQ(log->events.size(), 1u);
            EXPECT_EQ(log->events[0], "OnJointBreak2D");
            EXPECT_EQ(log->otherIds[0], id);
            EXPECT_EQ(go->QueryComponent<Joint2D>(), nullptr);
            // The box falls freely for the rest of the 0.5 s, about 0.5 x 10 x 0.25 = 1.25 m from
            // 9, which puts it near 7.75.
            EXPECT_LT(Position(go).y, 8.0f);
        }
        else
        {
            EXPECT_TRUE(log->events.empty());
            EXPECT_NE(go->QueryComponent<Joint2D>(), nullptr);
            EXPECT_NEAR(Position(go).y, 9.0f, 0.01f);
        }
    }
}

TEST_F(Physics2DJointComponents, ABodyThatIsNoLongerFiniteIsResetWithItsJointsMadeAgain)
{
    GameObject* a = Body("A", {0, 5, 0});
    GameObject* b = Body("B", {2, 5, 0});
    auto* joint = Add<DistanceJoint2D>(*b);
    joint->m_ConnectedRigidBody.instanceID = a->QueryComponent<Rigidbody2D>()->GetInstanceID();
    joint->m_Distance = 2.0f;
    joint->Recreate();
    ASSERT_NE(joint->GetSolverJoint(), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Set on the solver body directly, going round the component, to imitate a simulation that has
    // blown up. The joint links both bodies, so the bad value could spread from A to B.
    a->QueryComponent<Rigidbody2D>()->GetBody()->SetTransform(b2Vec2(nan, 5.0f), 0.0f);
    for (int i = 0; i < 10; ++i)
        manager->Simulate(1.0f / 60.0f);
    for (GameObject* go : {a, b})
    {
        EXPECT_TRUE(std::isfinite(Position(go).x) && std::isfinite(Position(go).y));
        // The game object's transform is checked separately, as it is a second copy of the
        // position that a step could have filled with the bad value.
        EXPECT_TRUE(std::isfinite(go->GetTransformPtr()->GetPosition().x));
    }
    ASSERT_NE(joint->GetSolverJoint(), nullptr);
    // The anchor is computed from the body's transform and the joint's local anchor, so a finite
    // result shows that both were restored.
    const b2Vec2 anchor = joint->GetSolverJoint()->GetAnchorA();
    EXPECT_TRUE(std::isfinite(anchor.x) && std::isfinite(anchor.y));
}

// Two boxes pinned together so that they overlap: they touch only when the
// joint lets its bodies collide.
TEST_F(Physics2DJointComponents, EnableCollisionDecidesWhetherTheLinkedBodiesTouch)
{
    for (bool enable : {false, true})
    {
        SCOPED_TRACE(enable);
        TearDown();
        SetUp();
        // Without gravity the weld and a possible contact are the only things that act on the
        // boxes.
        settings->m_Gravity = Vector2f(0.0f, 0.0f);
        manager->SetGravity(Vector2f(0.0f, 0.0f));
        GameObject* a = Body("A", {0, 0, 0});
        GameObject* b = Body("B", {0.5f, 0, 0});
        auto* joint = Add<WeldJoint2D>(*b);
        joint->m_EnableCollision = enable;
        // Both anchors meet at x = 0.25: 0.5 - 0.25 from B and 0 + 0.25 from A. The 1 m boxes have
        // centres 0.5 m apart, so they overlap by half and the weld keeps them that way.
        joint->m_Anchor = Vector2f(-0.25f, 0.0f);
        joint->m_ConnectedAnchor = Vector2f(0.25f, 0.0f);
        // Called last and with no Recreate after it: the row relies on this call to put the fields
        // above into effect.
        joint->SetConnectedBody(a->QueryComponent<Rigidbody2D>());
        manager->Simulate(1.0f / 60.0f);
        const bool touching = manager->FindContactRecord(a->QueryComponent<BoxCollider2D>(),
                                                         b->QueryComponent<BoxCollider2D>()) != nullptr;
        // One step is enough for overlapping boxes to get a contact record, so a null record means
        // that the pair was filtered out.
        EXPECT_EQ(touching, enable);
    }
}

TEST_F(Physics2DJointComponents, BadSettingsAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GameObject* go = Body("Box", {0, 0, 0});
    auto* distance = Add<DistanceJoint2D>(*go);
    auto* revolute = Add<RevoluteJoint2D>(*go);
    auto* pulley = Add<PulleyJoint2D>(*go);
    auto* motor = Add<MotorJoint2D>(*go);
    // The rows share these four joints and nothing is undone between them, so the clamped values
    // pile up and are used together at the end. Both closures hold the joint pointers by
    // reference.
    struct Case
    {
        const char* what;
        std::function<void()> set;
        std::function<void()> check;
    } cases[] = {
        {"negative break force breaks at any load", [&] { distance->m_BreakForce = -3.0f; },
         [&] { EXPECT_EQ(distance->m_BreakForce, 0.0f); }},
        {"break torque that is not a number never breaks", [&] { distance->m_BreakTorque = nan; },
         [&] { EXPECT_EQ(distance->m_BreakTorque, inf); }},
        {"anchors that are not finite", [&] { distance->m_Anchor = Vector2f(nan, 1.0f); },
         [&] { EXPECT_EQ(distance->m_Anchor.x, 0.0f); }},
        {"zero distance", [&] { distance->m_Distance = 0.0f; }, [&] { EXPECT_EQ(distance->m_Distance, 0.005f); }},
        {"negative frequency", [&] { distance->m_Frequency = -2.0f; }, [&] { EXPECT_EQ(distance->m_Frequency, 0.0f); }},
        {"limits in the wrong order",
         [&]
         {
             revolute->m_LowerAngle = 30.0f;
             revolute->m_UpperAngle = -30.0f;
         },
         [&]
         {
             // Limits in the wrong order are swapped, keeping the range of 60 degrees, and not
             // collapsed to one value.
             EXPECT_EQ(revolute->m_LowerAngle, -30.0f);
             EXPECT_EQ(revolute->m_UpperAngle, 30.0f);
         }},
        {"infinite motor speed", [&] { revolute->m_MotorSpeed = inf; },
         [&] { EXPECT_EQ(revolute->m_MotorSpeed, 0.0f); }},
        {"zero pulley ratio", [&] { pulley->m_Ratio = 0.0f; }, [&] { EXPECT_EQ(pulley->m_Ratio, 0.0001f); }},
        {"correction factor above 1", [&] { motor->m_CorrectionFactor = 4.0f; },
         [&] { EXPECT_EQ(motor->m_CorrectionFactor, 1.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        // Fields written directly skip any setter, so the check has to be called by hand. Running
        // it on all four saves each row from saying which joint it touched.
        for (Joint2D* j : {static_cast<Joint2D*>(distance), static_cast<Joint2D*>(revolute),
                           static_cast<Joint2D*>(pulley), static_cast<Joint2D*>(motor)})
            j->CheckConsistency();
        c.check();
    }
    // Whatever was clamped, the world stays finite.
    for (Joint2D* j : {static_cast<Joint2D*>(distance), static_cast<Joint2D*>(revolute), static_cast<Joint2D*>(pulley),
                       static_cast<Joint2D*>(motor)})
        j->Recreate();
    // The Recreate calls above hand the clamped values to the solver; one second of steps then
    // shows that the four joints can pull on the same body without producing a value that is not
    // finite.
    for (int i = 0; i < 60; ++i)
        manager->Simulate(1.0f / 60.0f);
    EXPECT_TRUE(std::isfinite(Position(go).x) && std::isfinite(Position(go).y));
}

TEST_F(Physics2DJointComponents, JointsThatCannotBeMadeAreRefusedWithAMessage)
{
    // Has a collider but no rigid body, so a joint placed on it has nothing to attach to.
    GameObject* lonely = MakeObject("NoBody", {0, 0, 0}, false, true);
    GameObject* body = Body("Body", {3, 0, 0});
    GameObject* other = Body("Other", {6, 0, 0});
    struct Case
    {
        const char* what;
        std::function<Joint2D*()> make;
        const char* message; // part of the one message logged
    } cases[] = {
        {"no rigid body on the game object", [&] { return Add<DistanceJoint2D>(*lonely); },
         "needs a Rigidbody2D on its game object"},
        {"connected to itself",
         [&]
         {
             auto* j = Add<RopeJoint2D>(*body);
             // Add made this rope while it was still unconnected. Recreate must refuse the new
             // setting and also leave no earlier solver joint behind, which the null check below
             // covers.
             j->m_ConnectedRigidBody.instanceID = body->QueryComponent<Rigidbody2D>()->GetInstanceID();
             j->Recreate();
             return j;
         },
         "cannot be connected to itself"},
        {"connected body id names no rigid body",
         [&]
         {
             auto* j = Add<WeldJoint2D>(*body);
             // This is the id of the game object, not of its rigid body: it names a live object of
             // the wrong kind.
             j->m_ConnectedRigidBody.instanceID = other->GetInstanceID();
             j->Recreate();
             return j;
         },
         "connected rigid body is missing"},
        {"gear on a distance joint",
         [&]
         {
             auto* d = Add<DistanceJoint2D>(*other);
             auto* r = Add<RevoluteJoint2D>(*other);
             auto* g = Add<GearJoint2D>(*other);
             // One unsuitable joint is enough to refuse the gear; the revolute joint alone would
             // qualify. The gear is added before either id is set, so that early attempt must not
             // log a different cause, or the count of one would fail.
             g->m_Joint1.instanceID = d->GetInstanceID();
             g->m_Joint2.instanceID = r->GetInstanceID();
             g->Recreate();
             return g;
         },
         "needs two revolute or prismatic joints"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Capturing starts before the joint is made, so messages from Add, Recreate and the later
        // steps are counted together. The scene is not rebuilt between rows: refused joints from
        // earlier rows are still in it and must stay quiet too.
        LogCapture log;
        Joint2D* joint = c.make();
        EXPECT_EQ(joint->GetSolverJoint(), nullptr);
        // Later steps try again but report the same cause only once.
        manager->Simulate(0.02f);
        manager->Simulate(0.02f);
        EXPECT_EQ(joint->GetSolverJoint(), nullptr);
        ASSERT_EQ(log.messages.size(), 1u) << log.Take();
        EXPECT_NE(log.messages[0].find(c.message), std::string::npos) << log.messages[0];
    }
}

// Writes one joint to bytes and reads them into a second object. The values differ from field to
// field, so two fields read in the wrong order would show up.
TEST(Physics2DJointStoredLayout, JointsRoundTripInOrder)
{
    ObjectPtr<RevoluteJoint2D> stored = MakeObject<RevoluteJoint2D>();
    // Fills in the defaults first. The break torque is not set below, so finding infinity after
    // loading shows that the default, too, survives being stored.
    stored->Reset();
    stored->m_EnableCollision = true;
    stored->m_ConnectedRigidBody.instanceID = 0;
    stored->m_BreakForce = 250.0f;
    stored->m_Anchor = Vector2f(0.25f, -1.0f);
    stored->m_ConnectedAnchor = Vector2f(3.0f, 4.0f);
    stored->m_UseLimits = true;
    stored->m_LowerAngle = -45.0f;
    stored->m_UpperAngle = 90.0f;
    stored->m_MotorSpeed = 30.0f;
    std::vector<uint8_t> bytes = WriteObject(*stored);
    ObjectPtr<RevoluteJoint2D> loaded = MakeObject<RevoluteJoint2D>();
    // The reader must use up exactly the bytes written; a field handled on one side only would
    // make the sizes differ.
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_TRUE(loaded->m_EnableCollision);
    EXPECT_EQ(loaded->m_BreakForce, 250.0f);
    EXPECT_EQ(loaded->m_BreakTorque, std::numeric_limits<float>::infinity());
    EXPECT_EQ(loaded->m_Anchor.y, -1.0f);
    EXPECT_EQ(loaded->m_ConnectedAnchor.x, 3.0f);
    EXPECT_TRUE(loaded->m_UseLimits);
    EXPECT_EQ(loaded->m_LowerAngle, -45.0f);
    EXPECT_EQ(loaded->m_UpperAngle, 90.0f);
    EXPECT_EQ(loaded->m_MotorSpeed, 30.0f);
}
} // namespace
