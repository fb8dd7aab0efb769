// Transforms and the solver: edits reach the solver through the transform
// change systems (only past their thresholds), the write-back rules for
// sleeping, static and carried bodies, interpolation at both ends of a step,
// and the collider systems' interest counted per game object.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

namespace
{
class Physics2DTransformSync : public physics2dtest::SceneFixture
{
protected:
    Rigidbody2D* Body(const char* name, Vector3f position, int32_t type)
    {
        GameObject* go = MakeObject(name, position, true, true);
        Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
        rb->SetBodyType(type, false);
        rb->SetGravityScale(0.0f);
        return rb;
    }
};

// Edits at most 1e-4 away in x and y and 1e-4 radians of turn stay out of
// the solver; larger ones move the body.
TEST_F(Physics2DTransformSync, EditsBelowTheThresholdsLeaveTheSolverBodyAlone)
{
    Rigidbody2D* rb = Body("Edited", {1, 1, 0}, Rigidbody2D::kDynamic);
    Transform& t = *rb->GetGameObject().GetTransformPtr();
    const struct
    {
        Vector3f position;
        float angle;
        float bodyX, bodyAngle;
    } edits[] = {
        {{1.00007f, 1.00007f, 0}, 0.0f, 1.0f, 0.0f},   // squared distance 0.98e-8
        {{1.0f, 1.0f, 0}, 0.00009f, 1.0f, 0.0f},       // under 1e-4 radians
        {{1.0002f, 1.0f, 0}, 0.0f, 1.0002f, 0.0f},     // 4e-8: moves
        {{1.0002f, 1.0f, 0}, 0.001f, 1.0002f, 0.001f}, // turns
    };
    for (const auto& e : edits)
    {
        t.SetPositionAndRotation(e.position, Quaternionf(0, 0, std::sin(e.angle / 2), std::cos(e.angle / 2)));
        manager->SyncTransforms();
        EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().x, e.bodyX) << e.position.x << " " << e.angle;
        EXPECT_NEAR(rb->GetBody()->GetAngle(), e.bodyAngle, 1e-6f) << e.position.x << " " << e.angle;
    }
}

// A sleeping body at depth 0 without a parent body is not written back; a
// static body at depth 1 and an awake body are.
TEST_F(Physics2DTransformSync, WriteBackSkipsSleepingRootsButNotStaticChildren)
{
    Rigidbody2D* sleeping = Body("Sleeping", {0, 0, 0}, Rigidbody2D::kDynamic);
    Rigidbody2D* awake = Body("Awake", {5, 0, 0}, Rigidbody2D::kDynamic);
    GameObject* holder = MakeObject("Holder", {0, 0, 0}, false, false);
    Rigidbody2D* pinned = Body("Pinned", {10, 0, 0}, Rigidbody2D::kStatic);
    pinned->GetGameObject().GetTransformPtr()->SetParent(holder->GetTransformPtr());
    manager->SyncTransforms();
    manager->WriteBackPoses(); // the depth lists follow the new parent
    for (Rigidbody2D* rb : {sleeping, awake, pinned})
        rb->GetBody()->SetTransform(b2Vec2(rb->GetBody()->GetPosition().x, 7.0f), 0.0f);
    sleeping->GetBody()->SetAwake(false);
    awake->GetBody()->SetAwake(true);
    ASSERT_FALSE(pinned->GetBody()->IsAwake());
    manager->WriteBackPoses();
    EXPECT_FLOAT_EQ(sleeping->GetGameObject().GetTransformPtr()->GetPosition().y, 0.0f) << "asleep at depth 0";
    EXPECT_FLOAT_EQ(awake->GetGameObject().GetTransformPtr()->GetPosition().y, 7.0f) << "awake";
    EXPECT_FLOAT_EQ(pinned->GetGameObject().GetTransformPtr()->GetPosition().y, 7.0f) << "static at depth 1";
    // The write-back is the engine's own: no edit reaches the solver after it.
    awake->GetBody()->SetTransform(b2Vec2(5.0f, 3.0f), 0.0f);
    manager->SyncTransforms();
    EXPECT_FLOAT_EQ(awake->GetBody()->GetPosition().y, 3.0f);
}

// A kinematic body under an awake parent body is carried: the solver follows
// its transform. Under a sleeping parent it writes its own pose.
TEST_F(Physics2DTransformSync, AKinematicChildFollowsItsTransformOnlyUnderAnAwakeParent)
{
    Rigidbody2D* parent = Body("Carrier", {0, 0, 0}, Rigidbody2D::kDynamic);
    Rigidbody2D* child = Body("Rider", {2, 0, 0}, Rigidbody2D::kKinematic);
    child->GetGameObject().GetTransformPtr()->SetParent(parent->GetGameObject().GetTransformPtr());
    manager->SyncTransforms();
    ASSERT_EQ(child->GetParentBody(), parent);
    manager->WriteBackPoses();

    parent->GetBody()->SetAwake(true);
    child->GetBody()->SetTransform(b2Vec2(9.0f, 9.0f), 0.0f);
    manager->WriteBackPoses();
    EXPECT_FLOAT_EQ(child->GetBody()->GetPosition().x, 2.0f) << "carried: the solver takes the transform";
    EXPECT_FLOAT_EQ(child->GetGameObject().GetTransformPtr()->GetPosition().x, 2.0f);
    EXPECT_TRUE(child->GetBody()->IsAwake());

    parent->GetBody()->SetAwake(false);
    child->GetBody()->SetAwake(true);
    child->GetBody()->SetTransform(b2Vec2(9.0f, 9.0f), 0.0f);
    manager->WriteBackPoses();
    EXPECT_FLOAT_EQ(child->GetGameObject().GetTransformPtr()->GetPosition().x, 9.0f) << "its own pose";
    EXPECT_FLOAT_EQ(child->GetGameObject().GetTransformPtr()->GetPosition().y, 9.0f);
}

// A transform edit that moves a body ends a pending move of the same kind:
// a turn ends a pending rotation move (the saved angular velocity and the
// angular drag come back), a shift alone leaves it pending.
TEST_F(Physics2DTransformSync, ATeleportEndsThePendingMoveOfItsKind)
{
    const struct
    {
        Vector3f position;
        float angle;
        bool stillPending;
    } edits[] = {
        {{0.5f, 0, 0}, 0.0f, true},
        {{0, 0, 0}, 0.5f, false},
    };
    for (const auto& e : edits)
    {
        Rigidbody2D* rb = Body("Turning", {0, 0, 0}, Rigidbody2D::kDynamic);
        rb->GetBody()->SetAngularVelocity(0.75f);
        rb->MoveRotation(90.0f);
        ASSERT_TRUE(rb->GetPoseRecord().rotationMovePending);
        ASSERT_EQ(rb->GetBody()->GetAngularDamping(), 0.0f);
        rb->GetGameObject().GetTransformPtr()->SetPositionAndRotation(
            e.position, Quaternionf(0, 0, std::sin(e.angle / 2), std::cos(e.angle / 2)));
        manager->SyncTransforms();
        EXPECT_EQ(rb->GetPoseRecord().rotationMovePending, e.stillPending) << e.angle;
        if (!e.stillPending)
        {
            EXPECT_FLOAT_EQ(rb->GetBody()->GetAngularVelocity(), 0.75f);
            EXPECT_FLOAT_EQ(rb->GetBody()->GetAngularDamping(), rb->m_AngularDrag);
        }
    }
}

// Changing the body type ends a pending rotation move: the angular drag comes
// back, and the saved angular velocity unless the body is now static.
TEST_F(Physics2DTransformSync, ChangingTheBodyTypeEndsAPendingMove)
{
    const struct
    {
        int32_t type;
        float angularVelocity;
    } rows[] = {
        {Rigidbody2D::kKinematic, 0.75f},
        {Rigidbody2D::kStatic, 0.0f},
    };
    for (const auto& r : rows)
    {
        Rigidbody2D* rb = Body("Retyped", {0, 0, 0}, Rigidbody2D::kDynamic);
        rb->GetBody()->SetAngularVelocity(0.75f);
        rb->MoveRotation(90.0f);
        ASSERT_TRUE(rb->GetPoseRecord().rotationMovePending);
        rb->SetBodyType(r.type, false);
        EXPECT_FALSE(rb->GetPoseRecord().rotationMovePending) << r.type;
        EXPECT_FLOAT_EQ(rb->GetBody()->GetAngularDamping(), rb->m_AngularDrag) << r.type;
        EXPECT_FLOAT_EQ(rb->GetBody()->GetAngularVelocity(), r.angularVelocity) << r.type;
    }
}

float s_InverseFrameTime = 50.0f;
float InverseFrameTimeNow()
{
    return s_InverseFrameTime;
}

// Root motion: a kinematic body jumps by the move and takes the message's
// angle; a dynamic one gets the move as a velocity over the frame (50 frames
// a second), keeps part of its own vertical velocity by the gravity weight and
// starts a rotation move; a static body and a handled message are left alone.
TEST_F(Physics2DTransformSync, RootMotionMovesKinematicBodiesAndDrivesDynamicOnes)
{
    PhysicsManager2D::TimeSource source;
    source.inverseFrameTime = &InverseFrameTimeNow;
    manager->SetTimeSource(source);
    const float half = 0.5f * 1.5707964f; // a quarter turn about z
    const Quaternionf quarter(0, 0, std::sin(half), std::cos(half));

    Rigidbody2D* kinematic = Body("Walker", {1, 2, 0}, Rigidbody2D::kKinematic);
    RootMotionData walk{Vector3f(0.5f, -0.25f, 0.0f), quarter, 0.0f, 0};
    MessageData walkData(&kTypeRecordRootMotionData, &walk);
    kinematic->GetGameObject().SendNativeMessage(kAnimatorMoveBuiltin, walkData);
    EXPECT_FLOAT_EQ(kinematic->GetBody()->GetPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(kinematic->GetBody()->GetPosition().y, 1.75f);
    EXPECT_NEAR(kinematic->GetBody()->GetAngle(), 1.5707964f, 1e-6f);
    EXPECT_EQ(walk.handled, 1);

    // Unrotated transform, gravity weight 0.25: the new vertical velocity is
    // 0.25 x 4 (its own) + 0.75 x (0.1 x 50) = 4.75; horizontal 0.2 x 50 = 10.
    Rigidbody2D* dynamic = Body("Runner", {0, 0, 0}, Rigidbody2D::kDynamic);
    dynamic->GetBody()->SetLinearVelocity(b2Vec2(-3.0f, 4.0f));
    RootMotionData run{Vector3f(0.2f, 0.1f, 0.0f), quarter, 0.25f, 0};
    MessageData runData(&kTypeRecordRootMotionData, &run);
    dynamic->GetGameObject().SendNativeMessage(kAnimatorMoveBuiltin, runData);
    EXPECT_FLOAT_EQ(dynamic->GetBody()->GetLinearVelocity().x, 10.0f);
    EXPECT_FLOAT_EQ(dynamic->GetBody()->GetLinearVelocity().y, 4.75f);
    EXPECT_TRUE(dynamic->GetPoseRecord().rotationMovePending);
    EXPECT_EQ(run.handled, 1);
    EXPECT_EQ(dynamic->GetBody()->GetForce().y, 0.0f) << "no gravity to take away at scale 0";

    // With gravity scale 2 and mass 3, weight 0.25 takes 0.75 of gravity away:
    // force y = 0.75 x 9.81 x 2 x 3 = 44.145.
    Rigidbody2D* heavy = Body("Heavy", {5, 0, 0}, Rigidbody2D::kDynamic);
    heavy->SetGravityScale(2.0f);
    heavy->SetMass(3.0f);
    RootMotionData fall{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0, 0, 0, 1), 0.25f, 0};
    MessageData fallData(&kTypeRecordRootMotionData, &fall);
    heavy->GetGameObject().SendNativeMessage(kAnimatorMoveBuiltin, fallData);
    EXPECT_NEAR(heavy->GetBody()->GetForce().y, 44.145f, 1e-3f);

    Rigidbody2D* pinned = Body("Pinned", {0, 0, 0}, Rigidbody2D::kStatic);
    RootMotionData still{Vector3f(1.0f, 1.0f, 0.0f), quarter, 0.0f, 0};
    MessageData stillData(&kTypeRecordRootMotionData, &still);
    pinned->GetGameObject().SendNativeMessage(kAnimatorMoveBuiltin, stillData);
    EXPECT_EQ(pinned->GetBody()->GetPosition().x, 0.0f);
    EXPECT_EQ(still.handled, 0);
    manager->SetTimeSource(PhysicsManager2D::TimeSource());
}

// A kinematic body carried by an awake parent body starts its sleep
// countdown again at each write-back, so it never falls asleep while carried.
TEST_F(Physics2DTransformSync, ACarriedKinematicBodyRestartsItsSleepCountdown)
{
    Rigidbody2D* parent = Body("Carrier", {0, 0, 0}, Rigidbody2D::kDynamic);
    Rigidbody2D* child = Body("Rider", {2, 0, 0}, Rigidbody2D::kKinematic);
    child->GetGameObject().GetTransformPtr()->SetParent(parent->GetGameObject().GetTransformPtr());
    manager->SyncTransforms();
    manager->WriteBackPoses();
    parent->GetBody()->SetAwake(true);
    child->GetBody()->SetAwake(true);
    child->GetBody()->SetSleepTime(0.4f);
    manager->WriteBackPoses();
    EXPECT_EQ(child->GetBody()->GetSleepTime(), 0.0f);
}

// At the time of the last step the interpolated pose is the previous one
// (t = 0); a whole step or more later it is the next one (t = 1).
TEST_F(Physics2DTransformSync, InterpolationAtBothEndsOfAStep)
{
    Rigidbody2D* rb = Body("Smooth", {0, 0, 0}, Rigidbody2D::kDynamic);
    rb->GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    rb->GetBody()->SetLinearDamping(0.0f);
    rb->SetInterpolate(1);
    static double s_Now = 0.0;
    manager->SetFrameClock({[] { return s_Now; }});
    manager->Simulate(0.02f);
    manager->Simulate(0.02f);
    const float previous = rb->GetPoseRecord().previousPosition.x;
    const float next = rb->GetPoseRecord().currentPosition.x;
    ASSERT_NEAR(next - previous, 0.2f, 1e-4f);
    Transform& t = *rb->GetGameObject().GetTransformPtr();
    const struct
    {
        double after;
        float x;
    } times[] = {{0.0, previous}, {0.02, next}, {0.5, next}, {0.005, previous + 0.25f * (next - previous)}};
    for (const auto& c : times)
    {
        s_Now = manager->GetLastSimulationTime() + c.after;
        manager->Interpolate();
        EXPECT_NEAR(t.GetPosition().x, c.x, 1e-5f) << c.after;
    }
    // The interpolated pose is the engine's own: it does not teleport the body.
    manager->SyncTransforms();
    EXPECT_NEAR(rb->GetBody()->GetPosition().x, next, 1e-5f);
    EXPECT_TRUE(rb->GetPoseRecord().recorded);
    manager->SetFrameClock({});
}

// Colliders are watched per game object, however many it has; a collider
// moved by less than the shape tolerance keeps its fixtures' shape.
TEST_F(Physics2DTransformSync, ColliderInterestIsCountedPerGameObject)
{
    GameObject* go = MakeObject("Boxes", {0, 0, 0}, false, true);
    BoxCollider2D* first = go->QueryComponent<BoxCollider2D>();
    AddBox(*go);
    EXPECT_EQ(manager->GetColliderInterestCount(go->GetInstanceID()), 2);
    first->SetEnabled(false);
    EXPECT_EQ(manager->GetColliderInterestCount(go->GetInstanceID()), 1);

    BoxCollider2D* second = nullptr;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (auto* box = dynamic_object_cast<BoxCollider2D>(go->GetComponentAtIndex(i)); box && box != first)
            second = box;
    ASSERT_NE(second, nullptr);
    const ShapeMatrix2D before = second->GetShapeMatrix();
    go->GetTransformPtr()->SetPosition(Vector3f(0.000001f, 0, 0));
    manager->SyncTransforms();
    EXPECT_EQ(second->GetShapeMatrix().tx, before.tx) << "below the tolerance";
    go->GetTransformPtr()->SetPosition(Vector3f(0.5f, 0, 0));
    manager->SyncTransforms();
    EXPECT_FLOAT_EQ(second->GetShapeMatrix().tx, 0.5f) << "rebuilt";

    second->SetEnabled(false);
    EXPECT_EQ(manager->GetColliderInterestCount(go->GetInstanceID()), 0);
}
} // namespace

namespace
{
bool s_PlayMode = true;
bool PlayModeNow()
{
    return s_PlayMode;
}

// A simulation step always takes the transform edits made since the last
// one, even where queries are told not to sync them.
TEST_F(Physics2DTransformSync, ASimulationStepTakesTransformEditsEvenWithoutAutoSync)
{
    settings->m_AutoSyncTransforms = false;
    Rigidbody2D* rb = Body("Edited", {0, 0, 0}, Rigidbody2D::kDynamic);
    rb->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(2.0f, 3.0f, 0.0f));
    ASSERT_TRUE(manager->Simulate(0.0f));
    EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().y, 3.0f);
    EXPECT_FLOAT_EQ(rb->GetGameObject().GetTransformPtr()->GetPosition().x, 2.0f) << "not written back over";
}

// Outside play mode the fixed step only syncs transforms, and a step run by
// hand sends no contact messages; in play mode the fixed step simulates and
// the messages go out.
TEST_F(Physics2DTransformSync, OutsidePlayModeTheFixedStepOnlySyncsAndNoMessagesAreSent)
{
    PhysicsManager2D::TimeSource source;
    source.isInPlayMode = &PlayModeNow;
    manager->SetTimeSource(source);
    MakeGround();
    GameObject* go = MakeObject("Crate", {0, 3, 0}, true, true);
    physics2dtest::MessageLog* log = AddLog(*go);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    go->GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.45f, 0.0f)); // overlaps the ground

    s_PlayMode = false;
    gFrameSteps.physics2DSimulate();
    EXPECT_EQ(rb->GetBody()->GetPosition().y, 0.45f) << "synced, not stepped";
    ASSERT_TRUE(manager->Simulate(0.02f));
    EXPECT_NE(manager->GetContactRecordCount(), 0u) << "the contact is still recorded";
    EXPECT_TRUE(log->events.empty());

    s_PlayMode = true;
    gFrameSteps.physics2DSimulate();
    EXPECT_NE(rb->GetBody()->GetPosition().y, 0.45f);
    EXPECT_FALSE(log->events.empty());
    manager->SetTimeSource(PhysicsManager2D::TimeSource());
}
} // namespace
