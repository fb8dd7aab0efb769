// Root motion of a generic animator: a looping clip that moves its root one
// unit per cycle moves the object by the clip's motion, frame by frame,
// through the wraps without a jump, turned by where the object faces; without
// root motion applied the root's own curves are written instead.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/animator/AnimationMixerPlayables.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/TransformWorldPose.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/animation/skeleton/XformMath.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"
#include "tests/animation/animator/RootMotionReceiver.h"
#include "tests/animation/director/DirectorTestSupport.h"

using namespace animatortest;

ORVEX_DEFINE_OBJECT_CLASS(RootMotionReceiver, "RootMotionReceiver", "", 9471, false, false)

void RegisterRootMotionReceiver()
{
    TypeRegistry::RegisterType({&RootMotionReceiver::s_TypeRecord});
    MessageDispatcher::RegisterMessageCallback(
        &RootMotionReceiver::s_TypeRecord, kAnimatorMoveBuiltin,
        [](void* receiver, int32_t, MessageData& data)
        {
            auto* self = static_cast<RootMotionReceiver*>(receiver);
            if (RootMotionData* motion = data.GetData<RootMotionData*>())
                self->last = *motion;
            ++self->received;
        },
        nullptr, kAnimatorMoveBuiltin.parameterType);
}

namespace
{
float s_Step = 0.25f;

class RootMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
        // The walker's own transform goes from x = 0 to x = 1 in a second, looping.
        walk = CreateObjectFromCode<AnimationClip>();
        Vector3Curve move;
        move.path = "";
        move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
        walk->m_PositionCurves.push_back(move);
        walk->BuildMuscleClipFromCurves(true);
        controller = OneStateController(walk);
        walker = CreateGameObject("Walker", "Transform", nullptr);
        CoreString error;
        animator = static_cast<Animator*>(AddComponent(*walker, &Animator::s_TypeRecord, nullptr, &error));
        ASSERT_NE(animator, nullptr) << error.c_str();
    }
    void TearDown() override
    {
        DestroyImmediateChecked(walker);
        GetPlayableGraphRegistry().ProcessCommands();
        Object::DestroyObject(controller);
        Object::DestroyObject(walk);
        CleanupPlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
    }
    static void Frame()
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    }

    AnimationClip* walk = nullptr;
    AnimatorController* controller = nullptr;
    GameObject* walker = nullptr;
    Animator* animator = nullptr;
};
} // namespace

TEST_F(RootMotionTest, ALoopingClipMovesTheObjectByItsMotionThroughTheWraps)
{
    // Facing along +x, and turned 90 degrees about y: the clip's x becomes -z.
    const float h = std::sqrt(0.5f);
    struct Row
    {
        const char* what;
        Quaternionf facing;
        Vector3f step;
    };
    const Row rows[] = {
        {"facing x", Quaternionf(0, 0, 0, 1), Vector3f(0.25f, 0, 0)},
        {"turned", Quaternionf(0, h, 0, h), Vector3f(0, 0, -0.25f)},
    };
    for (const Row& r : rows)
    {
        Transform& t = *walker->QueryComponent<Transform>();
        t.SetPosition(Vector3f(0, 0, 0));
        t.SetRotation(r.facing);
        animator->m_ApplyRootMotion = true;
        animator->SetController(controller);
        // Ten frames of a quarter second: 2.5 cycles, a quarter unit each,
        // across the wraps at 1 and 2 seconds.
        for (int i = 1; i <= 10; ++i)
        {
            Frame();
            const Vector3f p = t.GetPosition();
            EXPECT_NEAR(p.x, r.step.x * float(i), 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(p.z, r.step.z * float(i), 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(animator->GetDeltaPosition().x, r.step.x, 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(animator->GetDeltaPosition().z, r.step.z, 1e-4f) << r.what << " frame " << i;
        }
        animator->SetController(nullptr);
    }
}

// The frame's velocities are its motion over its delta time, in world
// space: a quarter unit in a quarter second is one unit a second (turned
// with the object), and a frame of delta 0 has none.
TEST_F(RootMotionTest, TheVelocitiesAreTheFramesMotionOverItsDeltaTime)
{
    const float h = std::sqrt(0.5f);
    Transform& t = *walker->QueryComponent<Transform>();
    t.SetRotation(Quaternionf(0, h, 0, h)); // the clip's +x is the world's -z
    animator->m_ApplyRootMotion = true;
    animator->SetController(controller);
    for (int i = 1; i <= 3; ++i)
    {
        Frame();
        EXPECT_NEAR(animator->GetVelocity().x, 0.0f, 1e-4f) << "frame " << i;
        EXPECT_NEAR(animator->GetVelocity().z, -1.0f, 1e-4f) << "frame " << i;
        EXPECT_NEAR(animator->GetAngularVelocity().y, 0.0f, 1e-6f) << "frame " << i;
    }
    s_Step = 0;
    Frame();
    s_Step = 0.25f;
    EXPECT_EQ(animator->GetVelocity(), Vector3f(0, 0, 0));
    animator->SetController(nullptr);

    // A turn about y to 90 degrees over the second, its quaternion's
    // components running linearly: at time f the yaw is
    // 2 atan2(h f, 1 + (h - 1) f), and a frame's angular velocity is its
    // change of yaw over the quarter second.
    auto yaw = [h](float f) { return 2.0f * std::atan2(h * f, 1.0f + (h - 1.0f) * f); };
    AnimationClip* turn = CreateObjectFromCode<AnimationClip>();
    QuaternionCurve q;
    q.path = "";
    auto key = [](float time, Quaternionf v, Quaternionf slope)
    {
        KeyframeTpl<Quaternionf> k;
        k.time = time;
        k.value = v;
        k.inSlope = k.outSlope = slope;
        return k;
    };
    const Quaternionf slope(0, h, 0, h - 1);
    q.curve.GetKeysForEditing().push_back(key(0, Quaternionf(0, 0, 0, 1), slope));
    q.curve.GetKeysForEditing().push_back(key(1, Quaternionf(0, h, 0, h), slope));
    turn->m_RotationCurves.push_back(q);
    turn->BuildMuscleClipFromCurves(true);
    AnimatorController* turning = OneStateController(turn);
    t.SetRotation(Quaternionf(0, 0, 0, 1));
    animator->SetController(turning);
    for (int i = 1; i <= 4; ++i)
    {
        Frame();
        const float expected = (yaw(0.25f * float(i)) - yaw(0.25f * float(i - 1))) / 0.25f;
        EXPECT_NEAR(animator->GetAngularVelocity().y, expected, 1e-3f) << "frame " << i;
        EXPECT_NEAR(animator->GetAngularVelocity().x, 0.0f, 1e-5f) << "frame " << i;
        EXPECT_NEAR(animator->GetVelocity().x, 0.0f, 1e-5f) << "frame " << i;
    }
    animator->SetController(nullptr);
    Object::DestroyObject(turning);
    Object::DestroyObject(turn);
}

// A state of speed -1 plays the clip from its end back: its time still runs
// on (a quarter of a cycle a frame), and the object moves back a quarter
// unit a frame, through the wraps as forwards.
TEST_F(RootMotionTest, AStateOfNegativeSpeedMovesTheObjectBack)
{
    using namespace controllerdesc;
    Controller d;
    State back;
    back.name = "Back";
    back.speed = -1;
    back.tree.resize(1);
    back.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {back};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* backwards = ControllerOf(d, {walk});
    Transform& t = *walker->QueryComponent<Transform>();
    t.SetPosition(Vector3f(0, 0, 0));
    animator->m_ApplyRootMotion = true;
    animator->SetController(backwards);
    for (int i = 1; i <= 6; ++i)
    {
        Frame();
        EXPECT_NEAR(t.GetPosition().x, -0.25f * float(i), 1e-4f) << "frame " << i;
        EXPECT_NEAR(animator->GetDeltaPosition().x, -0.25f, 1e-4f) << "frame " << i;
    }
    animator->SetController(nullptr);
    Object::DestroyObject(backwards);
}

// The frame's motion is taken in the world from where the walker stands as
// the update starts: its world position, its rotation (a mirroring parent's
// scale signs flip the child's rotation: a quarter turn about y under
// x -> -x is a quarter turn back) and its scale, worked out by hand. As it
// binds and after each update the avatar output's root pose holds it, moved
// by the frame's motion: a quarter unit of the clip's x, times the scale.
TEST_F(RootMotionTest, TheMotionIsTakenInTheWorldFromTheWalkersWorldPose)
{
    const float h = std::sqrt(0.5f);
    struct Row
    {
        const char* what;
        Vector3f parentPosition;
        Quaternionf parentRotation;
        Vector3f parentScale;
        Quaternionf ownRotation;
        Vector3f start;
        Quaternionf rotation;
        Vector3f scale;
        Vector3f step;
    };
    const Row rows[] = {
        {"plain", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1),
         Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), Vector3f(0.25f, 0, 0)},
        {"scaled and turned", Vector3f(1, 0, 0), Quaternionf(0, h, 0, h), Vector3f(2, 2, 2), Quaternionf(0, 0, 0, 1),
         Vector3f(1, 0, 0), Quaternionf(0, h, 0, h), Vector3f(2, 2, 2), Vector3f(0, 0, -0.5f)},
        {"mirrored", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(-1, 1, 1), Quaternionf(0, h, 0, h),
         Vector3f(0, 0, 0), Quaternionf(0, -h, 0, h), Vector3f(-1, 1, 1), Vector3f(0, 0, -0.25f)},
    };
    GameObject* stand = CreateGameObject("Stand", "Transform", nullptr);
    Transform& parent = *stand->QueryComponent<Transform>();
    Transform& t = *walker->QueryComponent<Transform>();
    t.SetParent(&parent, kWorldPositionStays);
    auto expectPose =
        [](const xform& x, const Vector3f& p, const Quaternionf& q, const Vector3f& s, const char* what, int frame)
    {
        EXPECT_NEAR(x.t.x, p.x, 1e-4f) << what << " frame " << frame;
        EXPECT_NEAR(x.t.y, p.y, 1e-4f) << what << " frame " << frame;
        EXPECT_NEAR(x.t.z, p.z, 1e-4f) << what << " frame " << frame;
        // The same rotation either sign.
        const float dot = x.q.x * q.x + x.q.y * q.y + x.q.z * q.z + x.q.w * q.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << what << " frame " << frame;
        EXPECT_NEAR(x.s.x, s.x, 1e-5f) << what << " frame " << frame;
        EXPECT_NEAR(x.s.y, s.y, 1e-5f) << what << " frame " << frame;
        EXPECT_NEAR(x.s.z, s.z, 1e-5f) << what << " frame " << frame;
    };
    for (const Row& r : rows)
    {
        parent.SetLocalPosition(r.parentPosition);
        parent.SetLocalRotation(r.parentRotation);
        parent.SetLocalScale(r.parentScale);
        t.SetLocalPosition(Vector3f(0, 0, 0));
        t.SetLocalRotation(r.ownRotation);
        animator->m_ApplyRootMotion = true;
        animator->SetController(controller);
        animator->Rebind(false);
        ASSERT_TRUE(animator->IsBound()) << r.what;
        ASSERT_NE(animator->GetAvatarFrameOutput(), nullptr) << r.what;
        expectPose(animator->GetAvatarFrameOutput()->rootX, r.start, r.rotation, r.scale, r.what, 0);
        for (int i = 1; i <= 3; ++i)
        {
            Frame();
            const Vector3f at = r.start + r.step * float(i);
            const Vector3f p = t.GetPosition();
            EXPECT_NEAR(p.x, at.x, 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(p.z, at.z, 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(animator->GetDeltaPosition().x, r.step.x, 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(animator->GetDeltaPosition().z, r.step.z, 1e-4f) << r.what << " frame " << i;
            // A frame's move over its quarter second.
            EXPECT_NEAR(animator->GetVelocity().x, r.step.x * 4, 1e-3f) << r.what << " frame " << i;
            EXPECT_NEAR(animator->GetVelocity().z, r.step.z * 4, 1e-3f) << r.what << " frame " << i;
            expectPose(animator->GetAvatarFrameOutput()->rootX, at, r.rotation, r.scale, r.what, i);
        }
        animator->SetController(nullptr);
    }
    t.SetParent(nullptr, kWorldPositionStays);
    DestroyImmediateChecked(stand);
}

// The world pose from the hierarchy's arrays, worked out by hand. A chain of
// a grandparent stretched 2 along x, a parent turned a quarter about y and a
// child stretched 3 along y at (1, 0, 0): the child stands at (0, 0, -1)
// (the turn takes x to -z, which the stretch leaves alone), turned a quarter
// about y, and its scale is the diagonal of yaw(-90) diag(2, 1, 1) yaw(90)
// diag(1, 3, 1) = (1, 3, 2): its z axis lies along the stretched x. A parent
// mirrored in x turns the child's quarter turn back and keeps the mirror in
// the scale.
TEST(TransformWorldPoseTest, TheWorldPoseWalksUpTheParentsArrays)
{
    const float h = std::sqrt(0.5f);
    struct Node
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    };
    struct Case
    {
        const char* what;
        std::vector<Node> chain; // the top first, the transform itself last
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    };
    const Case cases[] = {
        {"alone",
         {{Vector3f(1, 2, 3), Quaternionf(0, h, 0, h), Vector3f(1, 2, 3)}},
         Vector3f(1, 2, 3),
         Quaternionf(0, h, 0, h),
         Vector3f(1, 2, 3)},
        {"stretched and turned",
         {{Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 1, 1)},
          {Vector3f(0, 0, 0), Quaternionf(0, h, 0, h), Vector3f(1, 1, 1)},
          {Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 3, 1)}},
         Vector3f(0, 0, -1),
         Quaternionf(0, h, 0, h),
         Vector3f(1, 3, 2)},
        {"mirrored",
         {{Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(-1, 1, 1)},
          {Vector3f(1, 0, 0), Quaternionf(0, h, 0, h), Vector3f(1, 1, 1)}},
         Vector3f(4, 0, 0),
         Quaternionf(0, -h, 0, h),
         Vector3f(-1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        std::vector<GameObject*> objects;
        Transform* parent = nullptr;
        for (const Node& n : c.chain)
        {
            GameObject* go = CreateGameObject("Node", "Transform", nullptr);
            Transform* t = go->QueryComponent<Transform>();
            if (parent != nullptr)
                t->SetParent(parent, kWorldPositionStays);
            t->SetLocalPosition(n.position);
            t->SetLocalRotation(n.rotation);
            t->SetLocalScale(n.scale);
            objects.push_back(go);
            parent = t;
        }
        const TransformAccess access = parent->GetTransformAccess();
        const TransformWorldPose pose = ComputeTransformWorldPose(*access.hierarchy, access.index);
        EXPECT_NEAR(pose.position.x, c.position.x, 1e-5f) << c.what;
        EXPECT_NEAR(pose.position.y, c.position.y, 1e-5f) << c.what;
        EXPECT_NEAR(pose.position.z, c.position.z, 1e-5f) << c.what;
        const float dot = pose.rotation.x * c.rotation.x + pose.rotation.y * c.rotation.y +
                          pose.rotation.z * c.rotation.z + pose.rotation.w * c.rotation.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << c.what;
        EXPECT_NEAR(pose.scale.x, c.scale.x, 1e-5f) << c.what;
        EXPECT_NEAR(pose.scale.y, c.scale.y, 1e-5f) << c.what;
        EXPECT_NEAR(pose.scale.z, c.scale.z, 1e-5f) << c.what;
        DestroyImmediateChecked(objects.front());
    }
}

TEST_F(RootMotionTest, WithoutRootMotionTheRootsOwnCurveIsWritten)
{
    animator->m_ApplyRootMotion = false;
    animator->SetController(controller);
    Transform& t = *walker->QueryComponent<Transform>();
    // The clip's own x at 0.25, 0.5, 0.75 and back at 0 where it wraps: the
    // state entered at 0 as the controller was set, and each frame moves it.
    // The bindings drive the root, so the frame's root motion is still
    // reported: a quarter unit (carried over the wrap), one unit a second.
    const float expected[] = {0.25f, 0.5f, 0.75f, 0.0f};
    for (float x : expected)
    {
        Frame();
        EXPECT_NEAR(t.GetLocalPosition().x, x, 1e-4f);
        EXPECT_NEAR(animator->GetDeltaPosition().x, 0.25f, 1e-4f);
        EXPECT_NEAR(animator->GetVelocity().x, 1.0f, 1e-3f);
    }
}

// Layers over the walk: an additive layer and a layer whose skeleton mask
// has elements (none can name a root motion node without an avatar) leave
// the motion to the base layer, even at full weight; a plain override layer
// at full weight takes it over.
TEST_F(RootMotionTest, OnlyOverrideLayersWithoutMasksMoveTheRoot)
{
    using namespace controllerdesc;
    AnimationClip* sprint = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = "";
    move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(3, 0, 0)));
    move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(3, 0, 0), Vector3f(3, 0, 0)));
    sprint->m_PositionCurves.push_back(move);
    sprint->BuildMuscleClipFromCurves(true);
    struct Row
    {
        const char* what;
        int32_t blending;
        bool masked;
        float weight, step;
    };
    // Half an override: halfway from the walk's quarter to the sprint's
    // three quarters a frame.
    const Row rows[] = {{"additive", 1, false, 1, 0.25f},
                        {"masked", 0, true, 1, 0.25f},
                        {"override", 0, false, 1, 0.75f},
                        {"half override", 0, false, 0.5f, 0.5f}};
    for (const Row& r : rows)
    {
        Controller d;
        for (int clip = 0; clip < 2; ++clip)
        {
            State s;
            s.name = clip == 0 ? "Walk" : "Sprint";
            s.tree.resize(1);
            s.tree[0].clip = clip;
            StateMachine sm;
            sm.states = {s};
            d.stateMachines.push_back(sm);
        }
        d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Top", 1, r.weight, r.blending}};
        d.layerMasks = {{},
                        r.masked ? std::vector<std::pair<std::string, float>>{{"Arm", 1.0f}}
                                 : std::vector<std::pair<std::string, float>>{}};
        AnimatorController* layered = ControllerOf(d, {walk, sprint});
        Transform& t = *walker->QueryComponent<Transform>();
        t.SetPosition(Vector3f(0, 0, 0));
        t.SetRotation(Quaternionf(0, 0, 0, 1));
        animator->m_ApplyRootMotion = true;
        animator->SetController(layered);
        for (int i = 1; i <= 4; ++i)
        {
            Frame();
            EXPECT_NEAR(t.GetPosition().x, r.step * float(i), 1e-4f) << r.what << " frame " << i;
        }
        animator->SetController(nullptr);
        Object::DestroyObject(layered);
    }
    Object::DestroyObject(sprint);
}

// A looping clip that turns its root a quarter about y in its second turns
// the object: by 45 degrees after half a cycle (the curves' halfway
// rotation), 90 after one and 135 after one and a half, through the wrap.
TEST_F(RootMotionTest, ALoopingTurnTurnsTheObjectThroughTheWrap)
{
    AnimationClip* turn = CreateObjectFromCode<AnimationClip>();
    const float h = std::sqrt(0.5f);
    QuaternionCurve q;
    q.path = "";
    auto key = [](float t, Quaternionf v, Quaternionf slope)
    {
        KeyframeTpl<Quaternionf> k;
        k.time = t;
        k.value = v;
        k.inSlope = k.outSlope = slope;
        return k;
    };
    const Quaternionf slope(0, h, 0, h - 1);
    q.curve.GetKeysForEditing().push_back(key(0, Quaternionf(0, 0, 0, 1), slope));
    q.curve.GetKeysForEditing().push_back(key(1, Quaternionf(0, h, 0, h), slope));
    turn->m_RotationCurves.push_back(q);
    turn->BuildMuscleClipFromCurves(true);
    AnimatorController* turning = OneStateController(turn);
    Transform& t = *walker->QueryComponent<Transform>();
    t.SetPosition(Vector3f(0, 0, 0));
    t.SetRotation(Quaternionf(0, 0, 0, 1));
    animator->m_ApplyRootMotion = true;
    animator->SetController(turning);
    const float degrees[] = {0, 45, 0, 90, 0, 135};
    for (int i = 1; i <= 6; ++i)
    {
        Frame();
        if (degrees[i - 1] == 0)
            continue;
        const Quaternionf r = t.GetRotation();
        const float yaw = 2 * std::atan2(r.y, r.w) * 57.2957795f;
        EXPECT_NEAR(yaw, degrees[i - 1], 1e-3f) << "frame " << i;
        EXPECT_NEAR(r.x, 0, 1e-6f);
        EXPECT_NEAR(t.GetPosition().x, 0, 1e-6f);
    }
    animator->SetController(nullptr);
    Object::DestroyObject(turning);
    Object::DestroyObject(turn);
}

// A stored clip whose root slot points past its curves moves nothing (and
// reads nothing outside its sampled values).
TEST_F(RootMotionTest, ARootSlotPastTheClipsCurvesGivesNoMotion)
{
    walk->GetMuscleClip()->m_IndexArray[7] = 1000;
    Transform& t = *walker->QueryComponent<Transform>();
    t.SetPosition(Vector3f(0, 0, 0));
    animator->m_ApplyRootMotion = true;
    animator->SetController(controller);
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(t.GetPosition().x, 0.0f);
    EXPECT_EQ(animator->GetDeltaPosition().x, 0.0f);
    animator->SetController(nullptr);
}

// A target for matching: each clip reports its motion at the target's
// normalized time, whole loops counted, relative to its motion now (the walk
// at 0.25 s: x = 0.25). At 0.5 the root stands at 0.5, a quarter ahead; at
// 1.75 a loop and three quarters on, 1.5 ahead; at -1.5, half way through
// the cycle before the first: -1 + 0.5 - 0.25 = -0.75. The body and goal kinds
// are the motion itself without a human. Without a target, targetX stays at
// rest.
TEST_F(RootMotionTest, AMatchingTargetIsTheClipsMotionThereRelativeToItsMotionNow)
{
    animatortest::HostedControllerPlayable playableHost;
    AnimatorControllerPlayable& playable = *playableHost;
    playable.SetController(controller);
    ASSERT_TRUE(playable.IsReady());
    NoMessages sender;
    playable.UpdateStateMachines(0, 1.0f, &sender);
    playable.UpdateStateMachines(0.25f, 1.0f, &sender);
    const struct Row
    {
        int32_t kind;
        float time, x;
    } rows[] = {{-1, 0.5f, 0}, {0, 0.5f, 0.25f}, {0, 1.75f, 1.5f}, {0, -1.5f, -0.75f}, {3, 0.5f, 0.25f}};
    for (const Row& r : rows)
    {
        MotionRecord motion;
        ASSERT_TRUE(playable.ComputeRootMotion(motion, false, r.kind, r.time));
        EXPECT_NEAR(motion.motionX.t.x, 0.25f, 1e-5f) << r.kind << " at " << r.time;
        EXPECT_NEAR(motion.targetX.t.x, r.x, 1e-5f) << r.kind << " at " << r.time;
        EXPECT_NEAR(motion.targetX.q.w, 1.0f, 1e-6f) << r.kind << " at " << r.time;
        // The walk's own motion is as without a target: a quarter unit.
        EXPECT_NEAR(motion.velocity.x, 0.25f, 1e-5f) << r.kind << " at " << r.time;
    }
}

namespace
{
// A clip of 1 s whose root runs along x at `speed` units a second, looping.
AnimationClip* RootRun(float speed)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = "";
    move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(speed, 0, 0)));
    move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(speed, 0, 0), Vector3f(speed, 0, 0)));
    clip->m_PositionCurves.push_back(move);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

// A runs its root at 1 unit a second, B at 2, C at 4; updates of 0.25 s,
// so a clip moves 0.25, 0.5 or 1 in one. A goes to B on "b" over 1 s, cut
// in at half-way by A's earlier transition to C on "c" (0.5 s, fixed). The
// frozen side moves on as the layer moved in the update before the cut-in:
//   update 1 ("b"): starts at 0:        0.25
//   update 2: 0.25 of the way:          0.75 * 0.25 + 0.25 * 0.5 = 0.3125
//   update 3: half-way:                 0.5 * 0.25 + 0.5 * 0.5 = 0.375
//   update 4 ("c"): frozen at 1:        0.375
//   update 5: 0.25 s of 0.5 s:          0.5 * 0.375 + 0.5 * 1 = 0.6875
//   update 6: complete:                 1
TEST_F(RootMotionTest, AnInterruptedTransitionsFrozenSideMovesOnAsTheLayerMovedBefore)
{
    using namespace controllerdesc;
    AnimationClip* runs[] = {RootRun(1), RootRun(2), RootRun(4)};
    Controller d;
    d.parameters = {{"b", kValueBool}, {"c", kValueBool}};
    auto state = [](const char* name, int clip)
    {
        State s;
        s.name = name;
        s.tree.resize(1);
        s.tree[0].clip = clip;
        return s;
    };
    State a = state("A", 0);
    Transition toB, toC;
    toB.destination = 1;
    toB.duration = 1.0f;
    toB.conditions = {{kConditionIf, "b"}};
    toB.interruptionSource = kInterruptionSource;
    toC.destination = 2;
    toC.duration = 0.5f;
    toC.fixedDuration = true;
    toC.conditions = {{kConditionIf, "c"}};
    a.transitions = {toC, toB};
    StateMachine sm;
    sm.states = {a, state("B", 1), state("C", 2)};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* cutIn = ControllerOf(d, {runs[0], runs[1], runs[2]});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(cutIn);
        ASSERT_TRUE(playable.IsReady());
        NoMessages sender;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        const struct Step
        {
            const char* set;
            float x;
        } steps[] = {{"b", 0.25f},  {nullptr, 0.3125f}, {nullptr, 0.375f},
                     {"c", 0.375f}, {nullptr, 0.6875f}, {nullptr, 1}};
        for (size_t u = 0; u < std::size(steps); ++u)
        {
            if (steps[u].set != nullptr)
                playable.SetBool(Id(steps[u].set), true);
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            MotionRecord motion;
            ASSERT_TRUE(playable.ComputeRootMotion(motion)) << u + 1;
            EXPECT_NEAR(motion.velocity.x, steps[u].x, 1e-5f) << "update " << u + 1;
        }
    }
    Object::DestroyObject(cutIn);
    for (AnimationClip* clip : runs)
        Object::DestroyObject(clip);
}

// The base layer weighs fully whatever share its state machine gives its
// motion set. A runs its root at 1 unit a second; "Go" starts a transition
// of 1 s into B, which plays no motion. While it runs only A's side plays,
// so the motion set's share is 1 - t (below 1), yet the base layer moves by
// A's whole motion: 0.25 in an update of 0.25 s (not 0.25 (1 - t)).
TEST_F(RootMotionTest, TheBaseLayerMovesFullyWhileItsStateFadesIntoNoMotion)
{
    using namespace controllerdesc;
    AnimationClip* run = RootRun(1);
    Controller d;
    d.parameters = {{"Go", kValueBool}};
    State a, b;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    b.name = "B";
    Transition toB;
    toB.destination = 1;
    toB.duration = 1.0f;
    toB.fixedDuration = true;
    toB.conditions = {{kConditionIf, "Go"}};
    a.transitions = {toB};
    StateMachine sm;
    sm.states = {a, b};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 0.25f, 0}};
    AnimatorController* fading = ControllerOf(d, {run});
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(fading);
        ASSERT_TRUE(playable.IsReady());
        NoMessages sender;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        playable.SetBool(Id("Go"), true);
        // The first update starts the transition; the next two run it.
        playable.UpdateStateMachines(0.25f, 1.0f, &sender);
        for (int u = 2; u <= 3; ++u)
        {
            playable.UpdateStateMachines(0.25f, 1.0f, &sender);
            ASSERT_TRUE(playable.IsLayerInTransition(0)) << u;
            const float share = playable.GetLayerStateMachineMemory(0)->m_MotionSetAutoWeightArray[0];
            ASSERT_GT(share, 0.0f) << u;
            ASSERT_LT(share, 1.0f) << u;
            MotionRecord motion;
            ASSERT_TRUE(playable.ComputeRootMotion(motion)) << u;
            EXPECT_NEAR(motion.velocity.x, 0.25f, 1e-5f) << "update " << u;
        }
    }
    Object::DestroyObject(fading);
    Object::DestroyObject(run);
}

namespace
{
// The walk with an animator float "GravityWeight" going straight from 0 at
// 0 s to 1 at 1 s.
AnimationClip* WalkWithGravityCurve()
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = "";
    move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
    clip->m_PositionCurves.push_back(move);
    FloatCurve gravity;
    for (float t : {0.0f, 1.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = t;
        k.inSlope = k.outSlope = 1;
        gravity.curve.GetKeysForEditing().push_back(k);
    }
    gravity.attribute = CoreString("GravityWeight");
    gravity.classID = kClassID_Animator;
    clip->m_FloatCurves.push_back(gravity);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

// A clip's "GravityWeight" curve is its motion's gravity weight where the
// root-motion pass evaluates float values (the animator's root mask then
// selects that float): after an update of 0.25 s the curve stands at 0.25.
// A pass without float values, or a clip set without the curve, weighs
// gravity fully. The pass also gives the float itself, marked written.
TEST_F(RootMotionTest, AClipsGravityWeightCurveWeighsGravityInItsMotion)
{
    AnimationClip* withCurve = WalkWithGravityCurve();
    AnimatorController* curved = OneStateController(withCurve);
    const struct Row
    {
        const char* what;
        AnimatorController* controller;
        bool values;
        int32_t slot;
        float gravity;
    } rows[] = {
        {"curve, float values evaluated", curved, true, 0, 0.25f},
        {"curve, no float values", curved, false, 0, 1.0f},
        {"no curve", controller, true, -1, 1.0f},
    };
    for (const Row& r : rows)
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(r.controller);
        ASSERT_TRUE(playable.IsReady()) << r.what;
        ASSERT_NE(playable.GetBindingSet(), nullptr) << r.what;
        ASSERT_EQ(playable.GetBindingSet()->maps->gravityWeightIndex, r.slot) << r.what;
        NoMessages sender;
        playable.UpdateStateMachines(0, 1.0f, &sender);
        playable.UpdateStateMachines(0.25f, 1.0f, &sender);

        MotionRecord motion;
        ASSERT_TRUE(playable.ComputeRootMotion(motion, false, -1, 1, r.values)) << r.what;
        EXPECT_NEAR(motion.gravityWeight, r.gravity, 1e-5f) << r.what;
        EXPECT_NEAR(motion.velocity.x, 0.25f, 1e-5f) << r.what;

        // Through the playable's root-motion operation, as the pass runs it.
        AnimatorEvaluationBlock state;
        state.genericRootMotion = true;
        AnimatorValueMask mask;
        mask.floats.assign(r.slot >= 0 ? 1 : 0, 1);
        EvaluationPassContext context;
        context.mask = &mask;
        context.values = r.values;
        AnimatorPassOutput output;
        playable.EvaluateRootMotion(state, context, output);
        ASSERT_TRUE(output.hasMotion) << r.what;
        EXPECT_NEAR(output.motion.gravityWeight, r.gravity, 1e-5f) << r.what;
        if (r.values && r.slot >= 0)
        {
            ASSERT_EQ(output.pose.floats.size(), 1u) << r.what;
            EXPECT_NEAR(output.pose.floats[0], 0.25f, 1e-5f) << r.what;
            EXPECT_EQ(output.pose.floatSet[0], 1) << r.what;
        }
    }
    Object::DestroyObject(curved);
    Object::DestroyObject(withCurve);
}

// Through the animator: its root mask takes the "GravityWeight" float when
// its clip set has one, so the built-in move is handed the clip's value of
// each frame (0.25, 0.5, 0.75 after the starting frame, frames of 0.25 s);
// without the curve gravity weighs fully.
TEST_F(RootMotionTest, TheBuiltInMoveIsHandedTheClipsGravityWeight)
{
    AnimationClip* withCurve = WalkWithGravityCurve();
    AnimatorController* curved = OneStateController(withCurve);
    const struct Row
    {
        const char* what;
        AnimatorController* controller;
        float gravity[3];
    } rows[] = {
        {"curve", curved, {0.25f, 0.5f, 0.75f}},
        {"no curve", controller, {1, 1, 1}},
    };
    CoreString error;
    auto* receiver =
        static_cast<RootMotionReceiver*>(AddComponent(*walker, &RootMotionReceiver::s_TypeRecord, nullptr, &error));
    ASSERT_NE(receiver, nullptr) << error.c_str();
    animator->m_ApplyRootMotion = true;
    for (const Row& r : rows)
    {
        animator->SetController(r.controller);
        for (int i = 0; i < 3; ++i)
        {
            receiver->received = 0;
            Frame();
            ASSERT_EQ(receiver->received, 1) << r.what << " frame " << i + 1;
            EXPECT_NEAR(receiver->last.gravityWeight, r.gravity[i], 1e-5f) << r.what << " frame " << i + 1;
            EXPECT_NEAR(receiver->last.deltaPosition.x, 0.25f, 1e-4f) << r.what << " frame " << i + 1;
        }
        animator->SetController(nullptr);
    }
    Object::DestroyObject(curved);
    Object::DestroyObject(withCurve);
}

// A clip playable's root-motion pass gives its clip's motion from the
// playable's previous time to its current one, as the span's delta: the
// walker's clip moves a quarter unit in a quarter second.
TEST_F(RootMotionTest, AClipPlayableGivesTheMotionOfTheTimeItCovered)
{
    animator->m_ApplyRootMotion = true;
    animator->SetController(controller);
    Frame();
    const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
    ASSERT_NE(set, nullptr);
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    auto* clip = AddPlayable<AnimationClipPlayable>(graph);
    clip->SetClip(walk);
    clip->SetDuration(10);
    clip->SetTime(0.25);
    clip->UpdateTime(0);    // the set time holds once
    clip->UpdateTime(0.25); // 0.25 -> 0.5
    AnimatorEvaluationBlock state;
    state.bindingSet = set;
    state.genericRootMotion = true;
    AnimatorPassOutput out;
    EvaluationPassContext context;
    RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, out, kRootMotionPass);
    EXPECT_TRUE(out.hasMotion);
    EXPECT_NEAR(out.motion.deltaTime, 0.25f, 1e-5f);
    EXPECT_NEAR(out.motion.velocity.x, 0.25f, 1e-4f);
    EXPECT_NEAR(out.motion.velocity.z, 0.0f, 1e-5f);
    // Without root motion the pass gives none.
    state.genericRootMotion = false;
    AnimatorPassOutput none;
    RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, none, kRootMotionPass);
    EXPECT_FALSE(none.hasMotion);

    // A clip that moves only a child has no motion to give.
    AnimationClip* limb = CreateObjectFromCode<AnimationClip>();
    Vector3Curve arm;
    arm.path = "Arm";
    arm.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    arm.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
    limb->m_PositionCurves.push_back(arm);
    limb->BuildMuscleClipFromCurves(true);
    AnimatorController* limbController = OneStateController(limb);
    graph->DestroyPlayable(clip->GetHandle());
    animator->SetController(limbController);
    Frame();
    graph = animator->GetGraphHandle().Resolve();
    auto* still = AddPlayable<AnimationClipPlayable>(graph);
    still->SetClip(limb);
    still->SetDuration(10);
    still->SetTime(0.25);
    still->UpdateTime(0);
    still->UpdateTime(0.25);
    AnimatorEvaluationBlock limbState;
    limbState.bindingSet = animator->GetControllerPlayable()->GetBindingSet();
    limbState.genericRootMotion = true;
    AnimatorPassOutput unmoved;
    RunEvaluationPass(still->GetHandle(), 1.0f, limbState, context, unmoved, kRootMotionPass);
    EXPECT_FALSE(unmoved.hasMotion);
    graph->DestroyPlayable(still->GetHandle());
    animator->SetController(nullptr);
    Object::DestroyObject(limbController);
    Object::DestroyObject(limb);
}

// A clip playable's motion weighs gravity by the clip's "GravityWeight"
// value of now (the curve is the time itself: 0.5 at 0.5 s) when the pass
// evaluates every value; otherwise a body (a human avatar or a root motion
// node) falls only where its clip keeps its height (loop blend of y), and
// anything else falls fully.
TEST_F(RootMotionTest, AClipPlayablesGravityWeightComesFromItsClip)
{
    AnimationClip* withCurve = WalkWithGravityCurve();
    AnimatorController* curved = OneStateController(withCurve);
    animator->m_ApplyRootMotion = true;
    const struct Row
    {
        const char* what;
        AnimationClip* clip;
        AnimatorController* controller;
        bool values, rootNode, keepsHeight;
        float gravity;
    } rows[] = {
        {"curve, all values", withCurve, curved, true, false, false, 0.5f},
        {"curve, root values only", withCurve, curved, false, false, false, 1},
        {"curve, all values, root node", withCurve, curved, true, true, false, 0.5f},
        {"no curve", walk, controller, true, false, false, 1},
        {"no curve, root node, height free", walk, controller, true, true, false, 0},
        {"no curve, root node, height kept", walk, controller, true, true, true, 1},
    };
    for (const Row& r : rows)
    {
        animator->SetController(r.controller);
        Frame();
        const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
        ASSERT_NE(set, nullptr) << r.what;
        PlayableGraph* graph = animator->GetGraphHandle().Resolve();
        auto* clip = AddPlayable<AnimationClipPlayable>(graph);
        clip->SetClip(r.clip);
        clip->SetDuration(10);
        clip->SetTime(0.25);
        clip->UpdateTime(0);
        clip->UpdateTime(0.25); // 0.25 -> 0.5
        const bool keptHeight = r.clip->GetMuscleClip()->m_LoopBlendPositionY;
        r.clip->GetMuscleClip()->m_LoopBlendPositionY = r.keepsHeight;
        AnimatorEvaluationBlock state;
        state.bindingSet = set;
        state.genericRootMotion = true;
        state.hasRootMotionNode = r.rootNode;
        AnimatorPassOutput out;
        EvaluationPassContext context;
        context.values = r.values;
        RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, out, kRootMotionPass);
        ASSERT_TRUE(out.hasMotion) << r.what;
        EXPECT_NEAR(out.motion.gravityWeight, r.gravity, 1e-5f) << r.what;
        r.clip->GetMuscleClip()->m_LoopBlendPositionY = keptHeight;
        graph->DestroyPlayable(clip->GetHandle());
        animator->SetController(nullptr);
    }
    Object::DestroyObject(curved);
    Object::DestroyObject(withCurve);
}

// A clip playable gives a human animator its clip's pose at its time: the
// clip's "Spine Front-Back" muscle is the time itself, so 0.5 at 0.5 s, in
// both poses (one when the animator asks for a single pose); the pose is
// marked only for a clip with human curves, and only a human animator gets
// one.
TEST_F(RootMotionTest, AClipPlayableGivesAHumanAnimatorItsClipsPose)
{
    AnimationClip* bending = CreateObjectFromCode<AnimationClip>();
    FloatCurve spine;
    for (float t : {0.0f, 1.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = t;
        k.inSlope = k.outSlope = 1;
        spine.curve.GetKeysForEditing().push_back(k);
    }
    spine.attribute = CoreString("Spine Front-Back");
    spine.classID = kClassID_Animator;
    bending->m_FloatCurves.push_back(spine);
    bending->BuildMuscleClipFromCurves(true);
    AnimatorController* bendingController = OneStateController(bending);
    const struct Row
    {
        const char* what;
        AnimationClip* clip;
        AnimatorController* controller;
        bool human, single;
        int32_t poses;
        bool marked;
        float spine;
    } rows[] = {
        {"human, two poses", bending, bendingController, true, false, 2, true, 0.5f},
        {"human, one pose", bending, bendingController, true, true, 1, true, 0.5f},
        {"a clip without human curves", walk, controller, true, false, 2, false, 0.0f},
        {"not human", bending, bendingController, false, false, 0, false, 0.0f},
    };
    for (const Row& r : rows)
    {
        animator->SetController(r.controller);
        Frame();
        const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
        ASSERT_NE(set, nullptr) << r.what;
        PlayableGraph* graph = animator->GetGraphHandle().Resolve();
        auto* clip = AddPlayable<AnimationClipPlayable>(graph);
        clip->SetClip(r.clip);
        clip->SetDuration(10);
        clip->SetTime(0.25);
        clip->UpdateTime(0);
        clip->UpdateTime(0.25); // 0.25 -> 0.5
        AnimatorEvaluationBlock state;
        state.bindingSet = set;
        state.human = r.human;
        state.singleHumanPose = r.single;
        EvaluationPassContext context;
        AnimatorPassOutput motion;
        RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, motion, kRootMotionPass);
        AnimatorPassOutput out;
        RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, out, kAnimationPass);
        EXPECT_EQ(out.hasHumanPose, r.marked) << r.what;
        // A clip playable asks for IK on the feet (its default) of a human.
        EXPECT_EQ(out.ikOnFeet, r.human) << r.what;
        if (r.human)
        {
            EXPECT_EQ(out.humanPoseCount, r.poses) << r.what;
            for (int32_t p = 0; p < r.poses; ++p)
                EXPECT_NEAR(out.humanPoses[p].m_DoFArray[0], r.spine, 1e-5f) << r.what << " pose " << p;
        }
        graph->DestroyPlayable(clip->GetHandle());
        animator->SetController(nullptr);
    }
    // A mixer asks for IK on the feet when one of its inputs does.
    animator->SetController(bendingController);
    Frame();
    {
        PlayableGraph* graph = animator->GetGraphHandle().Resolve();
        auto* a = AddPlayable<AnimationClipPlayable>(graph);
        auto* b = AddPlayable<AnimationClipPlayable>(graph);
        auto* mixer = AddPlayable<AnimationMixerPlayable>(graph);
        a->SetClip(bending);
        b->SetClip(bending);
        mixer->SetInputCount(2);
        ASSERT_TRUE(Connect(a, -1, mixer, 0));
        ASSERT_TRUE(Connect(b, -1, mixer, 1));
        mixer->SetInputWeight(0, 0.5f);
        mixer->SetInputWeight(1, 0.5f);
        AnimatorEvaluationBlock state;
        state.bindingSet = animator->GetControllerPlayable()->GetBindingSet();
        state.human = true;
        for (bool second : {true, false})
        {
            a->SetIKOnFeet(false);
            b->SetIKOnFeet(second);
            EvaluationPassContext context;
            AnimatorPassOutput out;
            RunEvaluationPass(mixer->GetHandle(), 1.0f, state, context, out, kAnimationPass);
            EXPECT_EQ(out.ikOnFeet, second);
        }
        graph->DestroyPlayable(mixer->GetHandle());
    }
    animator->SetController(nullptr);
    Object::DestroyObject(bendingController);
    Object::DestroyObject(bending);
}

// With a generic avatar whose motion bone is "Body", a clip playable's
// animation pass keeps the bone where the clip puts it in the world while the
// root stands at the motion: the walker's root is at x = 0.5 at 0.5 s and the
// clip holds "Body" at x = 3, so "Body" is written at 3 - 0.5 = 2.5 under the
// root; without root motion, or without a motion bone, it stays at 3.
TEST_F(RootMotionTest, AClipPlayableMovesTheMotionBoneUnderTheMotion)
{
    AnimationClip* carrying = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = "";
    move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
    carrying->m_PositionCurves.push_back(move);
    Vector3Curve hold;
    hold.path = "Body";
    hold.curve.GetKeysForEditing().push_back(Key(0, Vector3f(3, 0, 0), Vector3f(0, 0, 0)));
    hold.curve.GetKeysForEditing().push_back(Key(1, Vector3f(3, 0, 0), Vector3f(0, 0, 0)));
    carrying->m_PositionCurves.push_back(hold);
    carrying->BuildMuscleClipFromCurves(true);
    AnimatorController* carrier = OneStateController(carrying);

    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[2] = {-1, 0};
    const uint32_t ids[2] = {0, ComputeCrc32("Body", 4)};
    Skeleton* skeleton = CreateSkeleton(2, parents, ids, allocator);
    SkeletonPose* pose = CreateSkeletonPose(2, allocator);
    const struct Row
    {
        const char* what;
        int32_t motionBone;
        bool rootMotion;
        float x;
    } rows[] = {
        {"motion bone, root motion", 1, true, 2.5f},
        {"motion bone, no root motion", 1, false, 3.0f},
        {"no motion bone", -1, true, 3.0f},
    };
    for (const Row& r : rows)
    {
        AvatarConstant* constant =
            CreateAvatarConstant(skeleton, pose, pose, nullptr, r.motionBone >= 0 ? skeleton : nullptr, r.motionBone,
                                 XformIdentity(), allocator);
        ASSERT_TRUE(animator->SetAvatarConstant(constant)) << r.what;
        animator->SetController(carrier);
        Frame();
        const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
        ASSERT_NE(set, nullptr) << r.what;
        int32_t body = -1, at = 0;
        for (int64_t i = 0; i < set->transformBindingCount; ++i)
            if (set->transformBindings[i].attribute == kBindTransformPosition)
            {
                if (set->transformBindings[i].path == ids[1])
                    body = at;
                ++at;
            }
        ASSERT_GE(body, 0) << r.what;
        PlayableGraph* graph = animator->GetGraphHandle().Resolve();
        auto* clip = AddPlayable<AnimationClipPlayable>(graph);
        clip->SetClip(carrying);
        clip->SetDuration(10);
        clip->SetTime(0.25);
        clip->UpdateTime(0);
        clip->UpdateTime(0.25); // 0.25 -> 0.5
        AnimatorEvaluationBlock state = animator->GetEvaluationBlock();
        state.genericRootMotion = r.rootMotion;
        EvaluationPassContext context;
        AnimatorPassOutput motion;
        RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, motion, kRootMotionPass);
        AnimatorPassOutput out;
        RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, out, kAnimationPass);
        ASSERT_GT(out.pose.positions.size(), size_t(body)) << r.what;
        EXPECT_NEAR(out.pose.positions[size_t(body)].x, r.x, 1e-4f) << r.what;
        graph->DestroyPlayable(clip->GetHandle());
        animator->SetController(nullptr);
        ASSERT_TRUE(animator->SetAvatarConstant(nullptr)) << r.what;
        DestroyAvatarConstant(constant, allocator);
    }
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
    Object::DestroyObject(carrier);
    Object::DestroyObject(carrying);
}

// A clip playable's motion carries the animator's matching target: the
// clip's motion at the target's normalized time, whole loops counted,
// relative to its motion now (the walk at 0.5 s: x = 0.5), so 1 is half a
// unit ahead and 1.75 one and a quarter; without a target it stays at rest.
TEST_F(RootMotionTest, AClipPlayablesTargetIsItsMotionThereRelativeToItsMotionNow)
{
    animator->m_ApplyRootMotion = true;
    animator->SetController(controller);
    Frame();
    const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
    ASSERT_NE(set, nullptr);
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    auto* clip = AddPlayable<AnimationClipPlayable>(graph);
    clip->SetClip(walk);
    clip->SetDuration(10);
    const struct Row
    {
        int32_t kind;
        float time, x;
    } rows[] = {{-1, 1.0f, 0}, {0, 1.0f, 0.5f}, {0, 1.75f, 1.25f}, {0, 0.5f, 0}};
    for (const Row& r : rows)
    {
        clip->SetTime(0.25);
        clip->UpdateTime(0);
        clip->UpdateTime(0.25); // 0.25 -> 0.5
        AnimatorEvaluationBlock state;
        state.bindingSet = set;
        state.genericRootMotion = true;
        state.targetKind = r.kind;
        state.targetTime = r.time;
        AnimatorPassOutput out;
        EvaluationPassContext context;
        RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, out, kRootMotionPass);
        ASSERT_TRUE(out.hasMotion) << r.kind << " at " << r.time;
        EXPECT_NEAR(out.motion.motionX.t.x, 0.5f, 1e-4f) << r.kind << " at " << r.time;
        EXPECT_NEAR(out.motion.targetX.t.x, r.x, 1e-4f) << r.kind << " at " << r.time;
        EXPECT_NEAR(out.motion.targetX.q.w, 1.0f, 1e-6f) << r.kind << " at " << r.time;
        // The clip's own motion is as without a target: a quarter unit.
        EXPECT_NEAR(out.motion.velocity.x, 0.25f, 1e-4f) << r.kind << " at " << r.time;
    }
    graph->DestroyPlayable(clip->GetHandle());
}
