// A human animator's IK passes through the player's frame: a script receives
// "OnAnimatorIK" once per layer whose IK pass is on, with the layer's index,
// after the pose is evaluated and before it is written; a leg goal it sets
// there is solved in the avatar steps and lands in the leg's transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/skeleton/HumanRig.h"
#include "zaltro/register.h"

namespace ApiTests
{
class IKTaker : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(IKTaker)
public:
    void OnAnimatorIK(int32_t layer);
};
} // namespace ApiTests

namespace
{
std::vector<int32_t> s_Layers;
std::function<void(int32_t)> s_OnIK;
} // namespace

void ApiTests::IKTaker::OnAnimatorIK(int32_t layer)
{
    s_Layers.push_back(layer);
    if (s_OnIK)
        s_OnIK(layer);
}

ZALTRO_CLASS_NAMED(ApiTests::IKTaker, "ApiTests", "IKTaker", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    using T = ApiTests::IKTaker;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&T::OnAnimatorIK>("OnAnimatorIK");
}

namespace
{
using namespace animatortest;
using namespace humanrig;

constexpr float kDegrees = 57.2957795f;

// The rig's node names; a node's path is its parents' names and its own
// joined by "/", and its skeleton id the path's hash, as the hierarchy's.
const char* const kNames[kNodeCount] = {"",
                                        "Hips",
                                        "LeftUpperLeg",
                                        "LeftLowerLeg",
                                        "LeftFoot",
                                        "RightUpperLeg",
                                        "RightLowerLeg",
                                        "RightFoot",
                                        "Spine",
                                        "Chest",
                                        "Head",
                                        "LeftUpperArm",
                                        "LeftLowerArm",
                                        "LeftHand",
                                        "RightUpperArm",
                                        "RightLowerArm",
                                        "RightHand",
                                        "LeftIndexProximal",
                                        "LeftIndexDistal"};

float4 AboutX(float degrees)
{
    const float h = degrees / kDegrees / 2;
    return float4{std::sin(h), 0, 0, std::cos(h)};
}

class AnimatorIKScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        GetDirectorHostServices().frameDeltaTime = [] { return 0.25f; };
        s_Layers.clear();
        s_OnIK = nullptr;

        // The knee rests bent 45 degrees about x (its joint frame's
        // pre-rotation), so that zero muscles give a leg with a plane to
        // bend in; every twist stays on its own bone.
        rig.skeleton->m_AxesArray[uint32_t(kLeftLowerLegNode)].m_PreQ = AboutX(45);
        rig.human.upperArmTwist = rig.human.forearmTwist = rig.human.upperLegTwist = rig.human.lowerLegTwist = 1;
        std::vector<std::string> paths(kNodeCount);
        for (int32_t i = 1; i < kNodeCount; ++i)
        {
            const int32_t p = rig.skeleton->m_Node[uint32_t(i)].m_ParentId;
            paths[size_t(i)] = p == 0 ? kNames[i] : paths[size_t(p)] + "/" + kNames[i];
            rig.skeleton->m_ID[uint32_t(i)] = ComputeCrc32(paths[size_t(i)].c_str(), paths[size_t(i)].size());
        }
        rig.skeleton->m_ID[0] = 0;
        constant = CreateAvatarConstant(rig.skeleton, rig.defaults, rig.defaults, &rig.human, nullptr, -1,
                                        XformIdentity(), rig.allocator);

        // Something for the clip to move, beside the body.
        prop = CreateObjectFromCode<AnimationClip>();
        Vector3Curve move;
        move.path = "Prop";
        move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
        prop->m_PositionCurves.push_back(move);
        prop->BuildMuscleClipFromCurves(true);
        // Three layers, the middle one without its IK pass.
        Controller d;
        for (int l = 0; l < 3; ++l)
        {
            State a;
            a.name = "A";
            a.tree.resize(1);
            a.tree[0].clip = 0;
            StateMachine sm;
            sm.states = {a};
            d.stateMachines.push_back(sm);
            Layer layer{"Layer" + std::to_string(l), uint32_t(l), 1, 0};
            layer.ikPass = l != 1;
            d.layers.push_back(layer);
        }
        controller = ControllerOf(d, {prop});

        go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Body"));
        go->AddComponent<ApiTests::IKTaker>();
        GameObject* native = static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(go.get()));
        Transform* root = native->QueryComponent<Transform>();
        nodes[0] = root;
        for (int32_t i = 1; i < kNodeCount; ++i)
        {
            nodes[i] = CreateGameObject(kNames[i], "Transform", nullptr)->QueryComponent<Transform>();
            nodes[i]->SetParent(nodes[rig.skeleton->m_Node[uint32_t(i)].m_ParentId]);
        }
        propTransform = CreateGameObject("Prop", "Transform", nullptr)->QueryComponent<Transform>();
        propTransform->SetParent(root);
        CoreString error;
        animator = static_cast<::Animator*>(AddComponent(*native, &::Animator::s_TypeRecord, nullptr, &error));
        ASSERT_NE(animator, nullptr) << error.c_str();
        ASSERT_TRUE(animator->SetAvatarConstant(constant));
        animator->SetController(controller);
    }
    void TearDown() override
    {
        s_OnIK = nullptr;
        OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
        GetPlayableGraphRegistry().ProcessCommands();
        Object::DestroyObject(controller);
        Object::DestroyObject(prop);
        DestroyAvatarConstant(constant, rig.allocator);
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

    Rig rig;
    AvatarConstant* constant = nullptr;
    AnimationClip* prop = nullptr;
    AnimatorController* controller = nullptr;
    Ref<OrvexEngine::GameObject> go;
    ::Animator* animator = nullptr;
    Transform* nodes[kNodeCount] = {};
    Transform* propTransform = nullptr;
};
} // namespace

TEST_F(AnimatorIKScript, TheIKPassesCallTheScriptWithTheirLayers)
{
    ASSERT_TRUE(animator->IsHumanAvatar());
    Frame();
    EXPECT_EQ(s_Layers, (std::vector<int32_t>{0, 2}));
    // The callbacks come between the evaluation and the write-back: the prop
    // its clip moves (1 along x a second) still stands where the last frame
    // put it.
    float propInCallback = -1;
    const float propBefore = propTransform->GetLocalPosition().x;
    s_OnIK = [&](int32_t layer)
    {
        if (layer == 0)
            propInCallback = propTransform->GetLocalPosition().x;
    };
    Frame();
    EXPECT_EQ(s_Layers, (std::vector<int32_t>{0, 2, 0, 2}));
    EXPECT_EQ(propInCallback, propBefore);
    EXPECT_NEAR(propTransform->GetLocalPosition().x, propBefore + 0.25f, 1e-4f);
    s_OnIK = nullptr;
    // The avatar skeleton's pose reaches the transforms: the knee rests at
    // its joint frame's 45 degrees.
    const Quaternionf knee = nodes[kLeftLowerLegNode]->GetLocalRotation();
    EXPECT_NEAR(2 * std::atan2(knee.x, knee.w) * kDegrees, 45, 0.01f);

    // The avatar stays while the callbacks run: taking it away there is
    // refused.
    bool refused = false;
    s_OnIK = [&](int32_t) { refused = refused || !animator->SetAvatarConstant(nullptr); };
    Frame();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(animator->IsHumanAvatar());
    EXPECT_EQ(s_Layers.size(), 6u);
    s_OnIK = nullptr;
    // Without the avatar the animator is a plain one: no IK callbacks.
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    Frame();
    EXPECT_EQ(s_Layers.size(), 6u);
    EXPECT_EQ(animator->GetIKPose(), nullptr);
}

// The leg's triangle of the IK suite: the goal 0.6 below the hip, thigh and
// shin 0.45 each, the knee bent 45 degrees at rest. Solved: the knee's
// interior angle acos(1/9) = 83.62 degrees, a bend of 96.38 about its x; the
// foot on the goal. Set in layer 2's callback only, it is solved once.
TEST_F(AnimatorIKScript, AGoalSetInTheCallbackIsSolvedIntoTheLeg)
{
    Frame();
    const Vector3f hip = nodes[kLeftUpperLegNode]->GetPosition();
    const Vector3f goal(hip.x, hip.y - 0.6f, hip.z);
    s_OnIK = [&](int32_t layer)
    {
        if (layer != 2)
            return;
        HumanPose* pose = animator->GetIKPose();
        ASSERT_NE(pose, nullptr);
        pose->m_GoalArray[0].m_X.t = float3{goal.x, goal.y, goal.z, 0};
        pose->m_GoalArray[0].m_WeightT = 1;
    };
    Frame();
    const Vector3f foot = nodes[kLeftFootNode]->GetPosition();
    EXPECT_NEAR(foot.x, goal.x, 1e-3f);
    EXPECT_NEAR(foot.y, goal.y, 1e-3f);
    EXPECT_NEAR(foot.z, goal.z, 1e-3f);
    const Quaternionf knee = nodes[kLeftLowerLegNode]->GetLocalRotation();
    EXPECT_NEAR(2 * std::atan2(knee.x, knee.w) * kDegrees, 96.38f, 0.05f);
    // The hip stays where it was.
    EXPECT_NEAR(nodes[kLeftUpperLegNode]->GetPosition().y, hip.y, 1e-4f);
    // The weights were consumed by the solve: the next frame's pose asks
    // nothing until a callback sets a goal again.
    s_OnIK = nullptr;
    Frame();
    const Quaternionf rest = nodes[kLeftLowerLegNode]->GetLocalRotation();
    EXPECT_NEAR(2 * std::atan2(rest.x, rest.w) * kDegrees, 45, 0.01f);
}
