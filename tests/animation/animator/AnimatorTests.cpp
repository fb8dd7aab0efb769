#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/AnimatedSkinning.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/animator/AnimationMixerPlayables.h"
#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorFrameUpdate.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/animation/skeleton/HumanBody.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/animation/skeleton/XformMath.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"
#include "engine/meshes/renderers/SkinningCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"
#include "tests/animation/director/DirectorTestSupport.h"
#include "tests/animation/skeleton/HumanRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
float s_Delta = 0.1f;

// The float slot a binding set gives an attribute, or its float count when it
// has none.
size_t FloatSlotOf(const ClipBindingSet& set, const char* name)
{
    size_t s = 0;
    while (s < size_t(set.floatBindingCount) && set.floatBindings[s].attribute != Id(name))
        ++s;
    return s;
}

class AnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        GetDirectorHostServices().frameDeltaTime = [] { return s_Delta; };

        // Walk: "Body" moves along x at 2 units a second for a second, looping.
        walk = CreateObjectFromCode<AnimationClip>();
        Vector3Curve move;
        move.path = "Body";
        move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(2, 0, 0)));
        move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(2, 0, 0), Vector3f(2, 0, 0)));
        walk->m_PositionCurves.push_back(move);
        walk->BuildMuscleClipFromCurves(true);
        // Idle: "Body" held at (5, 0, 0).
        idle = CreateObjectFromCode<AnimationClip>();
        Vector3Curve hold;
        hold.path = "Body";
        hold.curve.GetKeysForEditing().push_back(Key(0, Vector3f(5, 0, 0), Vector3f(0, 0, 0)));
        hold.curve.GetKeysForEditing().push_back(Key(1, Vector3f(5, 0, 0), Vector3f(0, 0, 0)));
        idle->m_PositionCurves.push_back(hold);
        idle->BuildMuscleClipFromCurves(true);

        controller = BoolSwitchedController("walk", "Idle", "Walk", 0, idle, walk);

        hero = CreateGameObject("Hero", "Transform", nullptr);
        GameObject* bodyObject = CreateGameObject("Body", "Transform", nullptr);
        body = bodyObject->QueryComponent<Transform>();
        body->SetParent(hero->QueryComponent<Transform>());
        CoreString error;
        animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
        ASSERT_NE(animator, nullptr) << error.c_str();
        animator->SetController(controller);
    }
    void TearDown() override
    {
        DestroyImmediateChecked(hero); // the game object with its components and children
        GetPlayableGraphRegistry().ProcessCommands();
        EXPECT_EQ(GetPlayableGraphRegistry().CountGraphs(true) + GetPlayableGraphRegistry().CountGraphs(false), 0);
        Object::DestroyObject(controller);
        Object::DestroyObject(walk);
        Object::DestroyObject(idle);
        CleanupPlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
    }
    void Frame()
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    }
    // A clip playable of a graph that holds its clip at one time (speed 0).
    static AnimationClipPlayable* HeldClip(PlayableGraph* graph, AnimationClip* clip, double time)
    {
        AnimationClipPlayable* held = AddPlayable<AnimationClipPlayable>(graph);
        held->SetClip(clip);
        held->SetTime(time);
        held->SetSpeed(0);
        return held;
    }

    AnimationClip* walk = nullptr;
    AnimationClip* idle = nullptr;
    AnimatorController* controller = nullptr;
    GameObject* hero = nullptr;
    Transform* body = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TheAnimatedTransformFollowsTheStateAndItsClip)
{
    ASSERT_TRUE(animator->GetGraphHandle().IsValid());
    EXPECT_TRUE(animator->HasBoundPlayables());
    Frame(); // first frame: the graph starts; Idle plays
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Idle"));

    EXPECT_EQ(animator->SetBoolById(Id("walk"), true), kParameterWritten);
    Frame(); // the transition (duration 0) completes in this update
    EXPECT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Walk"));
    const float x0 = body->GetLocalPosition().x;
    EXPECT_LT(x0, 1.0f);
    Frame();
    Frame();
    // Two frames of 0.1 s later the body moved 2 units/s x 0.2 s along x.
    EXPECT_NEAR(body->GetLocalPosition().x - x0, 0.4f, 1e-4f);
    // A paused graph keeps its time and leaves the transform where it was.
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    graph->Stop();
    const float held = body->GetLocalPosition().x;
    Frame();
    Frame();
    EXPECT_EQ(body->GetLocalPosition().x, held);

    graph->Play();
    EXPECT_EQ(animator->SetBoolById(Id("walk"), false), kParameterWritten);
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
}

// Through the animator: a clip's Animator curve "lean" (1 + 2 t over its
// second) drives the controller's float "lean", so the script API's set call
// on it answers 16; the state entered at 0 as the controller was set, so the
// frames of 0.1 s give it 1 + 2 x 0.1 = 1.2 and then 1 + 2 x 0.2 = 1.4.
// A clip playable of another graph whose clip animates what the animator's
// controller does not: the animator binds over the clips of every bound
// source, so the other output, at weight 0.5 over the controller's pose,
// moves "Prop" half of its clip's way as well as pulling "Body" half-way
// from the controller's 5 to its rest at 0; a change of that clip unbinds
// the animator; bound again after the other output left, the controller
// plays over its own clips alone.
TEST_F(AnimatorTest, AnotherOutputsClipThatTheControllerLacksIsBoundBesideTheControllersClips)
{
    GameObject* propObject = CreateGameObject("Prop", "Transform", nullptr);
    Transform* prop = propObject->QueryComponent<Transform>();
    prop->SetParent(hero->QueryComponent<Transform>());
    // "Prop" slides along y from 0 to 4 over a second.
    AnimationClip* slide = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = "Prop";
    move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(0, 4, 0)));
    move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(0, 4, 0), Vector3f(0, 4, 0)));
    slide->m_PositionCurves.push_back(move);
    slide->BuildMuscleClipFromCurves(true);

    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    AnimationClipPlayable* held = HeldClip(other, slide, 0.25);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Slide");
    output->SetTarget(animator);
    output->SetSourcePlayable(held);
    output->SetWeight(0.5f);
    other->Play();
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 2.5f, 1e-5f);
    EXPECT_NEAR(prop->GetLocalPosition().y, 0.5f, 1e-5f); // 4 x 0.25, half-way
    held->SetTime(0.5);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 2.5f, 1e-5f);
    EXPECT_NEAR(prop->GetLocalPosition().y, 1.0f, 1e-5f);
    // The other clip changing reaches the animator, which binds again,
    // taking the values the transforms stand at as their rest: "Prop" is
    // now half-way from 1 to the clip's 2.
    ASSERT_TRUE(animator->IsBound());
    slide->SetName("Slide2");
    EXPECT_FALSE(animator->IsBound());
    Frame();
    EXPECT_TRUE(animator->IsBound());
    EXPECT_NEAR(prop->GetLocalPosition().y, 1.5f, 1e-5f);

    // The output leaving keeps the bindings: the controller alone plays
    // over them, "Prop" back at its rest of 1.
    output->SetTarget(nullptr);
    body->SetLocalPosition(Vector3f(0, 0, 0));
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(prop->GetLocalPosition().y, 1.0f, 1e-5f);
    // Bound anew, over the controller's own clips: "Prop" is left alone.
    animator->Rebind(false);
    prop->SetLocalPosition(Vector3f(0, 0, 0));
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(prop->GetLocalPosition().y, 0.0f, 1e-6f);

    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(slide);
}

// Writes one muscle of every human pose of the animation pass and raises
// (or not) the request for IK on the feet.
class HumanMusclePlayable : public AnimationPlayable
{
public:
    HumanMusclePlayable() : AnimationPlayable(nullptr) {}
    void BindToAnimator(const AnimatorEvaluationBlock&) override { SetAnimationFlag(kBound, true); }
    void ReleaseBindings() override { SetAnimationFlag(kBound, false); }
    void EvaluateAnimation(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                           AnimatorPassOutput& out) override
    {
        for (int i = 0; i < out.humanPoseCount; ++i)
            out.humanPoses[i].m_DoFArray[muscle] = value;
        out.hasHumanPose = true;
        out.ikOnFeet = out.ikOnFeet || ikOnFeet;
    }
    void EvaluateRootMotion(const AnimatorEvaluationBlock&, const EvaluationPassContext&, AnimatorPassOutput&) override
    {
    }
    int32_t muscle = 0;
    float value = 0;
    bool ikOnFeet = false;
};

// Writes the root of the animation pass's human poses at height `first`
// in the first pose and `second` in the second.
class TwoPoseRootPlayable : public AnimationPlayable
{
public:
    TwoPoseRootPlayable() : AnimationPlayable(nullptr) {}
    void BindToAnimator(const AnimatorEvaluationBlock&) override { SetAnimationFlag(kBound, true); }
    void ReleaseBindings() override { SetAnimationFlag(kBound, false); }
    void EvaluateAnimation(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                           AnimatorPassOutput& out) override
    {
        for (int i = 0; i < out.humanPoseCount; ++i)
            out.humanPoses[i].m_RootX.t = float3{0, i == 0 ? first : second, 0, 0};
        out.hasHumanPose = true;
    }
    void EvaluateRootMotion(const AnimatorEvaluationBlock&, const EvaluationPassContext&, AnimatorPassOutput&) override
    {
    }
    float first = 0, second = 0;
};

// A human avatar over the small rig (avatar node i + 1 is rig node i) takes
// the human pose the graph's animation pass wrote, and the IK-on-feet
// request of the playables that wrote one, into its frame: the head follows
// the graph's head muscle, from another output's playable or from its
// controller's clip.
TEST_F(AnimatorTest, AHumanAvatarTakesTheGraphsHumanPoseAndItsRequestForIKOnTheFeet)
{
    using namespace humanrig;
    Rig rig;
    int32_t parents[kNodeCount + 1];
    uint32_t ids[kNodeCount + 1];
    parents[0] = -1;
    ids[0] = 1000;
    for (int32_t i = 0; i < kNodeCount; ++i)
    {
        const int32_t p = rig.skeleton->m_Node[uint32_t(i)].m_ParentId;
        parents[i + 1] = p < 0 ? 0 : p + 1;
        ids[i + 1] = uint32_t(i);
    }
    Skeleton* skeleton = CreateSkeleton(kNodeCount + 1, parents, ids, rig.allocator);
    SkeletonPose* pose = CreateSkeletonPose(kNodeCount + 1, rig.allocator);
    for (uint32_t i = 0; i < kNodeCount; ++i)
        pose->m_X[i + 1] = rig.defaults->m_X[i];
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, &rig.human, nullptr, -1, XformIdentity(), rig.allocator);
    // "Idle" leaves the feet alone, "Walk" asks for IK on them; its clips
    // have no muscle curves, so its layer makes no human pose and passes the
    // request on to nothing.
    Controller d;
    d.parameters = {{"walk", kValueBool}};
    StateMachine sm;
    State still, walking;
    still.name = "Idle";
    still.tree = {BlendNode{}};
    still.tree[0].clip = 0;
    still.ikOnFeet = false;
    walking.name = "Walk";
    walking.tree = {BlendNode{}};
    walking.tree[0].clip = 1;
    Transition toWalk, toIdle;
    toWalk.destination = 1;
    toWalk.conditions = {{kConditionIf, "walk"}};
    toIdle.destination = 0;
    toIdle.conditions = {{kConditionIfNot, "walk"}};
    still.transitions = {toWalk};
    walking.transitions = {toIdle};
    sm.states = {still, walking};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    AnimatorController* feet = ControllerOf(d, {idle, walk});
    animator->SetController(feet);
    ASSERT_TRUE(animator->SetAvatarConstant(constant));

    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    HumanMusclePlayable* source = AddPlayable<HumanMusclePlayable>(other);
    source->muscle = 12; // "Head Nod Down-Up"
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Muscles");
    output->SetTarget(animator);
    output->SetSourcePlayable(source);
    other->Play();
    Frame();
    ASSERT_TRUE(animator->IsHumanAvatar());

    const uint32_t head = kHeadNode + 1;
    struct Case
    {
        float value;
        bool playableAsks, walking; // the graph's source asks; the controller's state does
        bool ikOnFeet;
    };
    const Case cases[] = {
        {0.0f, false, false, false}, {0.5f, true, false, true}, {-0.5f, false, false, false},
        {0.0f, false, true, false},  {0.0f, true, true, true},
    };
    float4 turned[5];
    for (int c = 0; c < 5; ++c)
    {
        source->value = cases[c].value;
        source->ikOnFeet = cases[c].playableAsks;
        animator->SetBoolById(Id("walk"), cases[c].walking);
        Frame();
        Frame();
        EXPECT_EQ(animator->GetAvatarFrameInput()->ikOnFeet, cases[c].ikOnFeet) << c;
        const SkeletonPose* local = animator->GetAvatarSkeletonPose();
        ASSERT_NE(local, nullptr);
        turned[c] = local->m_X[head].q;
    }
    // No muscle: the head at rest; a nod either way turns it, the two ways
    // by opposite rotations of one axis.
    EXPECT_NEAR(std::fabs(turned[0].w), 1.0f, 1e-5f);
    EXPECT_LT(std::fabs(turned[1].w), 0.9999f);
    const float sign = turned[1].w * turned[2].w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(turned[1].w, sign * turned[2].w, 1e-4f);
    EXPECT_NEAR(turned[1].x, -sign * turned[2].x, 1e-4f);
    EXPECT_NEAR(turned[1].y, -sign * turned[2].y, 1e-4f);
    EXPECT_NEAR(turned[1].z, -sign * turned[2].z, 1e-4f);

    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    GetPlayableGraphRegistry().ProcessCommands();

    // A controller whose one state plays a clip of the head's muscle held
    // at 0.5 and nothing else: its layer makes the human pose, the same nod
    // as the source playable's above, and passes the state's IK-on-feet
    // request on; the human avatar's pose is evaluated though no transform
    // or field is bound.
    AnimationClip* nod = CreateObjectFromCode<AnimationClip>();
    FloatCurve curve;
    for (float t : {0.0f, 1.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = 0.5f;
        curve.curve.GetKeysForEditing().push_back(k);
    }
    curve.attribute = CoreString("Head Nod Down-Up");
    curve.classID = kClassID_Animator;
    nod->m_FloatCurves.push_back(curve);
    nod->BuildMuscleClipFromCurves(true);
    // "Hold" plays no motion and writes no defaults: the layer holds the
    // nod it showed.
    Controller nodDesc;
    nodDesc.parameters = {{"hold", kValueBool}};
    State nodState, holdState;
    nodState.name = "Nod";
    nodState.tree = {BlendNode{}};
    nodState.tree[0].clip = 0;
    holdState.name = "Hold";
    holdState.writeDefaults = false;
    Transition toHold;
    toHold.destination = 1;
    toHold.duration = 0;
    toHold.conditions = {{kConditionIf, "hold"}};
    nodState.transitions = {toHold};
    StateMachine nodMachine;
    nodMachine.states = {nodState, holdState};
    nodDesc.stateMachines.push_back(nodMachine);
    Layer body{"Base", 0, 1, 0};
    body.bodyMask = FullHumanPoseMask(); // every part of the human pose
    nodDesc.layers.push_back(body);
    AnimatorController* nodding = ControllerOf(nodDesc, {nod});
    animator->SetController(nodding);
    Frame();
    Frame();
    const float4 q = animator->GetAvatarSkeletonPose()->m_X[head].q;
    const float s = q.w * turned[1].w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x, s * turned[1].x, 1e-4f);
    EXPECT_NEAR(q.y, s * turned[1].y, 1e-4f);
    EXPECT_NEAR(q.z, s * turned[1].z, 1e-4f);
    EXPECT_NEAR(q.w, s * turned[1].w, 1e-4f);
    EXPECT_TRUE(animator->GetAvatarFrameInput()->ikOnFeet);
    animator->SetBoolById(Id("hold"), true);
    Frame();
    Frame();
    ASSERT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Hold"));
    const float4 held = animator->GetAvatarSkeletonPose()->m_X[head].q;
    const float hs = held.w * turned[1].w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(held.x, hs * turned[1].x, 1e-4f);
    EXPECT_NEAR(held.y, hs * turned[1].y, 1e-4f);
    EXPECT_NEAR(held.z, hs * turned[1].z, 1e-4f);
    EXPECT_NEAR(held.w, hs * turned[1].w, 1e-4f);
    // A held pose asks for no IK on the feet.
    EXPECT_FALSE(animator->GetAvatarFrameInput()->ikOnFeet);

    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    animator->SetController(controller);
    Object::DestroyObject(nodding);
    Object::DestroyObject(nod);
    Object::DestroyObject(feet);
    DestroyAvatarConstant(constant, rig.allocator);
    DestroySkeletonPose(pose, rig.allocator);
    DestroySkeleton(skeleton, rig.allocator);
}

// The frozen human pose of an interrupted transition: clips that hold the
// head's nod muscle at 0.05 (the Idle's), 0.1 (Held) and 1 (Far) give the
// graph's human pose the same blend as the values' walk through a cut-in
// (one layer over every part of the body): 0.05 at the start, then 0.055,
// 0.06, 0.065 of the way to Held; cut in by Far, the frozen 0.065; half-way,
// 0.5 * 0.065 + 0.5 * 1 = 0.5325; then Far's 1.
TEST_F(AnimatorTest, AnInterruptedTransitionBlendsItsHumanPoseOnFromTheFrozenOne)
{
    using namespace humanrig;
    Rig rig;
    int32_t parents[kNodeCount + 1];
    uint32_t ids[kNodeCount + 1];
    parents[0] = -1;
    ids[0] = 1000;
    for (int32_t i = 0; i < kNodeCount; ++i)
    {
        const int32_t p = rig.skeleton->m_Node[uint32_t(i)].m_ParentId;
        parents[i + 1] = p < 0 ? 0 : p + 1;
        ids[i + 1] = uint32_t(i);
    }
    Skeleton* skeleton = CreateSkeleton(kNodeCount + 1, parents, ids, rig.allocator);
    SkeletonPose* pose = CreateSkeletonPose(kNodeCount + 1, rig.allocator);
    for (uint32_t i = 0; i < kNodeCount; ++i)
        pose->m_X[i + 1] = rig.defaults->m_X[i];
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, &rig.human, nullptr, -1, XformIdentity(), rig.allocator);

    auto nodding = [](float value)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        FloatCurve curve;
        for (float t : {0.0f, 1.0f})
        {
            Keyframe k;
            k.time = t;
            k.value = value;
            curve.curve.GetKeysForEditing().push_back(k);
        }
        curve.attribute = CoreString("Head Nod Down-Up");
        curve.classID = kClassID_Animator;
        clip->m_FloatCurves.push_back(curve);
        clip->BuildMuscleClipFromCurves(true);
        return clip;
    };
    AnimationClip* rest = nodding(0.05f);
    AnimationClip* held = nodding(0.1f);
    AnimationClip* far = nodding(1.0f);
    auto state = [](const char* name, int clip)
    {
        State st;
        st.name = name;
        st.tree.resize(1);
        st.tree[0].clip = clip;
        return st;
    };
    Controller d;
    d.parameters = {{"b", kValueBool}, {"c", kValueBool}};
    StateMachine sm;
    State idleState = state("Idle", 0);
    Transition toHeld, toFar;
    toHeld.destination = 1;
    toHeld.duration = 1.0f;
    toHeld.conditions = {{kConditionIf, "b"}};
    toHeld.interruptionSource = kInterruptionSource;
    toFar.destination = 2;
    toFar.duration = 0.2f;
    toFar.fixedDuration = true;
    toFar.conditions = {{kConditionIf, "c"}};
    idleState.transitions = {toFar, toHeld};
    sm.states = {idleState, state("Held", 1), state("Far", 2)};
    d.stateMachines = {sm};
    Layer base{"Base", 0, 1, 0};
    base.bodyMask = FullHumanPoseMask();
    d.layers = {base};
    AnimatorController* cutIn = ControllerOf(d, {rest, held, far});
    animator->SetController(cutIn);
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    Frame();
    Frame();
    ASSERT_NE(animator->GetIKPose(), nullptr);
    EXPECT_NEAR(animator->GetIKPose()->m_DoFArray[12], 0.05f, 1e-5f);
    struct Step
    {
        const char* set;
        float nod;
    };
    const Step steps[] = {{"b", 0.05f},  {nullptr, 0.055f},  {nullptr, 0.06f}, {nullptr, 0.065f},
                          {"c", 0.065f}, {nullptr, 0.5325f}, {nullptr, 1.0f},  {nullptr, 1.0f}};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        if (steps[i].set != nullptr)
        {
            EXPECT_EQ(animator->SetBoolById(Id(steps[i].set), true), kParameterWritten) << i;
        }
        Frame();
        EXPECT_NEAR(animator->GetIKPose()->m_DoFArray[12], steps[i].nod, 1e-4f) << "frame " << i + 1;
    }
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    animator->SetController(controller);
    Object::DestroyObject(cutIn);
    Object::DestroyObject(rest);
    Object::DestroyObject(held);
    Object::DestroyObject(far);
    DestroyAvatarConstant(constant, rig.allocator);
    DestroySkeletonPose(pose, rig.allocator);
    DestroySkeleton(skeleton, rig.allocator);
}

bool s_PlayModeFlag = true;

TEST_F(AnimatorTest, OutsidePlayModeTheOutputAsksForTheLateFramePhasesAndPlayingAgainMovesItBack)
{
    GetDirectorHostServices().isInPlayModeThisFrame = [] { return s_PlayModeFlag; };
    s_PlayModeFlag = true;
    auto* output = static_cast<AnimationPlayableOutput*>(animator->GetGraphHandle().Resolve()->GetOutput(0));
    ASSERT_NE(output, nullptr);
    struct Case
    {
        int32_t updateMode;
        bool playing;
        int updatePhase, evaluatePhase;
    };
    const Case cases[] = {
        {kAnimatorUpdateNormal, true, 3, 4},   {kAnimatorUpdatePhysics, true, 0, 1},
        {kAnimatorUpdateUnscaled, true, 3, 4}, {kAnimatorUpdateNormal, false, 2, 5},
        {kAnimatorUpdatePhysics, false, 2, 5},
    };
    for (const Case& c : cases)
    {
        animator->SetUpdateMode(c.updateMode);
        s_PlayModeFlag = c.playing;
        dynamic_array<PlayableOutputPhaseRequest> requests(kMemTempAlloc);
        output->GetPhaseCallbacks(requests);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].phase, c.updatePhase) << c.updateMode << " " << c.playing;
        EXPECT_EQ(requests[1].phase, c.evaluatePhase) << c.updateMode << " " << c.playing;
    }
    animator->SetUpdateMode(kAnimatorUpdateNormal);
    s_PlayModeFlag = true;
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    // A frame outside play mode runs no phase; the graph started again then
    // has the lists built for 2 and 5 at its end.
    s_PlayModeFlag = false;
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    graph->Stop();
    graph->Play();
    body->SetLocalPosition(Vector3f(0, 0, 0));
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 0.0f, 1e-6f);
    // Playing again, the output is back in phases 3 and 4: the pose is
    // written before LateUpdate's phase.
    s_PlayModeFlag = true;
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}

TEST_F(AnimatorTest, AClipsAnimatorCurveDrivesItsParameterFrameByFrame)
{
    AnimationClip* leaning = CreateObjectFromCode<AnimationClip>();
    FloatCurve lean;
    for (float t : {0.0f, 1.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = 1 + 2 * t;
        k.inSlope = k.outSlope = 2;
        lean.curve.GetKeysForEditing().push_back(k);
    }
    lean.attribute = CoreString("lean");
    lean.classID = kClassID_Animator;
    leaning->m_FloatCurves.push_back(lean);
    leaning->m_PositionCurves = walk->m_PositionCurves;
    leaning->BuildMuscleClipFromCurves(true);
    Controller d;
    d.parameters = {{"lean", kValueFloat, 0.5f}};
    State a;
    a.name = "Lean";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {a};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* leaningController = ControllerOf(d, {leaning});
    animator->SetController(leaningController);
    float value = 0;
    Frame();
    ASSERT_EQ(animator->GetControllerPlayable()->GetFloat(Id("lean"), value), kParameterWritten);
    EXPECT_NEAR(value, 1.2f, 1e-5f);
    EXPECT_EQ(animator->SetFloatById(Id("lean"), 9.0f), kParameterDrivenByCurve);
    Frame();
    ASSERT_EQ(animator->GetControllerPlayable()->GetFloat(Id("lean"), value), kParameterWritten);
    EXPECT_NEAR(value, 1.4f, 1e-5f);
    EXPECT_NEAR(body->GetLocalPosition().x, 0.4f, 1e-5f); // the clip's walk goes on beside it
    animator->SetController(nullptr);
    Object::DestroyObject(leaningController);
    Object::DestroyObject(leaning);
}

// "OnDidModifyOverrideClip" has the animator's controller playable take the
// controller's clip list anew where it stands: Idle's clip, swapped for one
// holding "Body" at (7, 0, 0), is played from the next frame on, the same
// playable still in Idle; until the message comes the old clip plays on.
TEST_F(AnimatorTest, AnOverrideClipMessageHasTheStatesPlayTheNewClips)
{
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    AnimationClip* hold7 = CreateObjectFromCode<AnimationClip>();
    Vector3Curve hold;
    hold.path = "Body";
    hold.curve.GetKeysForEditing().push_back(Key(0, Vector3f(7, 0, 0), Vector3f(0, 0, 0)));
    hold.curve.GetKeysForEditing().push_back(Key(1, Vector3f(7, 0, 0), Vector3f(0, 0, 0)));
    hold7->m_PositionCurves.push_back(hold);
    hold7->BuildMuscleClipFromCurves(true);
    AnimatorControllerPlayable* playable = animator->GetControllerPlayable();
    controller->m_AnimationClips[0] = PPtr<AnimationClip>(hold7);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    MessageData none;
    hero->SendNativeMessage(kDidModifyOverrideClip, none);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 7.0f, 1e-5f);
    EXPECT_EQ(animator->GetControllerPlayable(), playable);
    EXPECT_EQ(playable->GetCurrentStateNameID(0), Id("Idle"));
    // Back to the fixture's own clip before this one goes.
    controller->m_AnimationClips[0] = PPtr<AnimationClip>(idle);
    hero->SendNativeMessage(kDidModifyOverrideClip, none);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    Object::DestroyObject(hold7);
}

// A deleted clip reaches, through its controller's clip links, every
// animator playing that controller: both unbind and drop their controller
// playables, and the next frame plays the controller again with new ones.
TEST_F(AnimatorTest, ADeletedClipReachesEveryAnimatorOfItsController)
{
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    CoreString error;
    auto* second = static_cast<Animator*>(AddComponent(*other, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(second, nullptr) << error.c_str();
    second->SetController(controller);
    Frame();
    ASSERT_TRUE(animator->IsBound());
    ASSERT_TRUE(second->IsBound());
    // As its data's awakening does: one link per clip.
    controller->RebuildClipLinks();
    EXPECT_EQ(walk->GetDependencies().Size(), 1);
    SendMessageToDependents(walk->GetDependencies(), kDidDeleteMotion);
    EXPECT_FALSE(animator->IsBound());
    EXPECT_FALSE(second->IsBound());
    Frame();
    EXPECT_TRUE(animator->IsBound());
    EXPECT_TRUE(second->IsBound());
    // With a new controller playable: idle holds "Body" at x = 5 again.
    body->SetLocalPosition(Vector3f(0, 0, 0));
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    DestroyImmediateChecked(other);
}

// A changed or deleted clip tells what depends on the animator
// "OnDidDeleteMotion": here a second animator linked both ways, which
// unbinds too and whose own telling does not come back round. A changed
// avatar tells nobody, and a dependent that goes leaves no link behind.
TEST_F(AnimatorTest, AChangedClipReachesWhatDependsOnTheAnimator)
{
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    CoreString error;
    auto* second = static_cast<Animator*>(AddComponent(*other, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(second, nullptr) << error.c_str();
    second->SetController(controller);
    AddLink(animator->GetAnimatorDependents(), second->GetAnimatorDependents());
    for (const MessageDescriptor* message : {&kDidModifyMotion, &kDidDeleteMotion})
    {
        Frame();
        ASSERT_TRUE(animator->IsBound()) << message->name;
        ASSERT_TRUE(second->IsBound()) << message->name;
        MessageData none;
        hero->SendNativeMessage(*message, none);
        EXPECT_FALSE(animator->IsBound()) << message->name;
        EXPECT_FALSE(second->IsBound()) << message->name;
    }
    Frame();
    ASSERT_TRUE(animator->IsBound());
    ASSERT_TRUE(second->IsBound());
    MessageData none;
    hero->SendNativeMessage(kDidModifyAvatar, none);
    EXPECT_FALSE(animator->IsBound());
    EXPECT_TRUE(second->IsBound());
    EXPECT_EQ(animator->GetAnimatorDependents().Size(), 1);
    DestroyImmediateChecked(other);
    EXPECT_EQ(animator->GetAnimatorDependents().Size(), 0);
}

// A changed or deleted clip and a changed avatar each unbind the animator;
// the next frame binds it again and the pose goes on.
TEST_F(AnimatorTest, ClipAndAvatarChangesUnbindUntilTheNextFrame)
{
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    for (const MessageDescriptor* message : {&kDidModifyMotion, &kDidDeleteMotion, &kDidModifyAvatar})
    {
        ASSERT_TRUE(animator->IsBound()) << message->name;
        MessageData none;
        hero->SendNativeMessage(*message, none);
        EXPECT_FALSE(animator->IsBound()) << message->name;
        body->SetLocalPosition(Vector3f(0, 0, 0));
        Frame();
        EXPECT_TRUE(animator->IsBound()) << message->name;
        EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f) << message->name;
    }
}

// With an avatar skeleton the clips' paths start at the transform below the
// animator that matches the skeleton best: "Body" under "Rig" is animated as
// "Body" once the skeleton names it, and not before.
TEST_F(AnimatorTest, TheAvatarSkeletonChoosesTheTransformThePathsStartFrom)
{
    Transform* rig = CreateGameObject("Rig", "Transform", nullptr)->QueryComponent<Transform>();
    rig->SetParent(hero->QueryComponent<Transform>());
    body->SetParent(rig);
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 0.0f, 1e-5f); // "Rig/Body" is not animated

    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[2] = {-1, 0};
    const uint32_t ids[2] = {0, ComputeCrc32("Body", 4)};
    Skeleton* skeleton = CreateSkeleton(2, parents, ids, allocator);
    SkeletonPose* pose = CreateSkeletonPose(2, allocator);
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, XformIdentity(), allocator);
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f); // Idle holds Body at x = 5
    // Without a motion bone the avatar has no root motion node.
    EXPECT_FALSE(animator->GetEvaluationBlock().hasRootMotionNode);
    // The culling still watches the renderers of the whole game object,
    // above the bindings' root too.
    CoreString error;
    MeshRenderer* own = static_cast<MeshRenderer*>(AddComponent(*hero, &MeshRenderer::s_TypeRecord, nullptr, &error));
    ASSERT_NE(own, nullptr) << error.c_str();
    animator->SetCullingMode(1);
    EXPECT_FALSE(animator->IsVisible());
    own->SetVisible();
    EXPECT_TRUE(animator->IsVisible());
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    DestroyAvatarConstant(constant, allocator);

    // An avatar whose motion bone is "Body" (node 1) names that node's path
    // to the playables as its root motion node.
    constant = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, 1, XformIdentity(), allocator);
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    Frame();
    EXPECT_TRUE(animator->GetEvaluationBlock().hasRootMotionNode);
    EXPECT_EQ(animator->GetEvaluationBlock().rootMotionPathHash, ComputeCrc32("Body", 4));
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    Frame();
    EXPECT_FALSE(animator->GetEvaluationBlock().hasRootMotionNode);
    DestroyAvatarConstant(constant, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
}

// A reset rebind puts back the values the binding found (Body at x = 0) and
// starts the state machines over with a new playable; a plain one keeps the
// playable and the scene, and takes the scene's values as the new defaults.
TEST_F(AnimatorTest, ARebindWithResetPutsTheFoundValuesBack)
{
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    animator->Rebind(true);
    EXPECT_TRUE(animator->IsBound());
    EXPECT_NEAR(body->GetLocalPosition().x, 0.0f, 1e-5f);
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    EXPECT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Idle"));
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);

    AnimatorControllerPlayable* playing = animator->GetControllerPlayable();
    animator->Rebind(false);
    EXPECT_TRUE(animator->IsBound());
    EXPECT_EQ(animator->GetControllerPlayable(), playing);
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    animator->Rebind(true);
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
}

// Unbinding tells the listeners on the animator's own event list with code 3.
TEST_F(AnimatorTest, UnbindingTellsTheAnimatorsListeners)
{
    Frame();
    ASSERT_TRUE(animator->IsBound());
    std::vector<int32_t> codes;
    ObjectEventCallback listen = [](void* user, Object*, int32_t code)
    { static_cast<std::vector<int32_t>*>(user)->push_back(code); };
    animator->AddEvent(listen, &codes);
    MessageData none;
    hero->SendNativeMessage(kDidModifyAvatar, none);
    EXPECT_EQ(codes, std::vector<int32_t>{3});
    animator->RemoveEvent(listen, &codes);
}

// Without an avatar the bound animator makes its own default constant: no
// skeleton, no human, no motion bone (-1) at the identity, no index maps,
// and the frame records with it (the frame output bound to the evaluation's
// layout). A constant set from outside takes its place; setting none again
// brings the default back at the next binding; an animator without a
// transform hierarchy makes none.
// A skinned mesh's bones map onto the avatar skeleton by their name hashes,
// only for an animator whose bones are not real transforms.
TEST_F(AnimatorTest, SkinnedBonesMapOntoTheAvatarSkeletonByTheirHashes)
{
    AnivexAnimation animation;
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[3] = {-1, 0, 1};
    const uint32_t ids[3] = {11, 22, 33};
    Skeleton* skeleton = CreateSkeleton(3, parents, ids, allocator);
    SkeletonPose* pose = CreateSkeletonPose(3, allocator);
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, XformIdentity(), allocator);
    const char* kMismatch = "The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if the "
                            "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                            "SkinnedMeshRenderer.";
    const int16_t kUntouched = 77;
    struct Case
    {
        const char* what;
        bool hierarchy, avatar;
        std::vector<int32_t> hashes;
        bool result;
        std::vector<int16_t> indices; // kUntouched where nothing is written
        bool reported;
    };
    const Case cases[] = {
        {"bones that are transforms", true, true, {11}, false, {kUntouched}, false},
        {"no avatar skeleton", false, false, {11}, false, {kUntouched}, false},
        {"no bones", false, true, {}, true, {}, false},
        {"all found", false, true, {33, 11, 22}, true, {2, 0, 1}, false},
        {"one not found", false, true, {22, 99, 11}, false, {1, -1, kUntouched}, true},
    };
    for (const Case& c : cases)
    {
        animator->m_HasTransformHierarchy = c.hierarchy;
        ASSERT_TRUE(animator->SetAvatarConstant(c.avatar ? constant : nullptr)) << c.what;
        std::vector<int16_t> indices(c.hashes.size(), kUntouched);
        LogCapture log;
        EXPECT_EQ(animation.MapBonesToSkeleton(*animator, c.hashes.data(), int32_t(c.hashes.size()), indices.data()),
                  c.result)
            << c.what;
        EXPECT_EQ(indices, c.indices) << c.what;
        EXPECT_EQ(log.messages, c.reported ? std::vector<std::string>{kMismatch} : std::vector<std::string>{})
            << c.what;
    }
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    DestroyAvatarConstant(constant, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
}

// A skinned mesh on an animator without transforms takes its bone matrices
// from the avatar skeleton's pose in world space; without a pose every bone
// is the identity and the failure is reported.
TEST_F(AnimatorTest, AnimatedSkinningGivesTheAvatarNodesInWorldSpace)
{
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[2] = {-1, 0};
    const uint32_t ids[2] = {11, 22};
    Skeleton* skeleton = CreateSkeleton(2, parents, ids, allocator);
    SkeletonPose* pose = CreateSkeletonPose(2, allocator);
    Human human;
    human.skeleton.Set(skeleton);
    human.skeletonPose.Set(pose);
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, &human, nullptr, -1, XformIdentity(), allocator);
    animator->m_HasTransformHierarchy = false;
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    hero->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 5));
    // Node 0 at (1, 0, 0) turned a quarter about z; node 1 at (0, 2, 0) below
    // it: turned, (0, 2) becomes (-2, 0), so node 1 is at (-1, 0, 0) with
    // node 0's axes (x to +y, y to -x). The hero adds (0, 0, 5).
    auto* local = const_cast<SkeletonPose*>(animator->GetAvatarSkeletonPose());
    ASSERT_NE(local, nullptr);
    const float h = 0.70710678f;
    local->m_X.Get()[0] = xform{float3{1, 0, 0, 0}, float4{0, 0, h, h}, float3{1, 1, 1, 0}};
    local->m_X.Get()[1] = xform{float3{0, 2, 0, 0}, float4{0, 0, 0, 1}, float3{1, 1, 1, 0}};

    struct Expected
    {
        float x[3], y[3], t[3];
    };
    const Expected expected[3] = {
        {{0, 1, 0}, {-1, 0, 0}, {-1, 0, 5}}, // bone 0 on node 1
        {{0, 1, 0}, {-1, 0, 0}, {1, 0, 5}},  // bone 1 on node 0
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 5}},   // bone 2 on no node: the hero
    };
    const int16_t bones[3] = {1, 0, 9};
    Matrix4x4f out[3];
    auto run = [&](int32_t count)
    {
        auto* job = NewWithLabel(AnimatedSkinningJobData, kMemTempJobAlloc);
        job->animator = animator;
        job->boneIndices = bones;
        job->rootBoneIndex = 0;
        job->boneCount = count;
        job->output = out;
        ComputeAnimatedSkinningMatrices(job);
    };
    {
        LogCapture log;
        run(3);
        EXPECT_TRUE(log.messages.empty());
        for (int b = 0; b < 3; ++b)
            for (int r = 0; r < 3; ++r)
            {
                EXPECT_NEAR(out[b].Get(r, 0), expected[b].x[r], 1e-5f) << "bone " << b << " row " << r;
                EXPECT_NEAR(out[b].Get(r, 1), expected[b].y[r], 1e-5f) << "bone " << b << " row " << r;
                EXPECT_NEAR(out[b].Get(r, 2), r == 2 ? 1.0f : 0.0f, 1e-5f) << "bone " << b << " row " << r;
                EXPECT_NEAR(out[b].Get(r, 3), expected[b].t[r], 1e-5f) << "bone " << b << " row " << r;
            }
        for (int b = 0; b < 3; ++b)
            EXPECT_FLOAT_EQ(out[b].Get(3, 3), 1.0f) << "bone " << b;
    }
    // No bones: nothing written.
    out[0].Get(0, 3) = 42.0f;
    run(0);
    EXPECT_FLOAT_EQ(out[0].Get(0, 3), 42.0f);

    // Without an avatar skeleton there is no pose.
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    {
        LogCapture log;
        run(2);
        EXPECT_EQ(log.messages, std::vector<std::string>{"no animated pose. thread failure."});
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 16; ++i)
                EXPECT_FLOAT_EQ(out[b].m_Data[i], (i % 5) == 0 ? 1.0f : 0.0f) << "bone " << b << " entry " << i;
    }
    DestroyAvatarConstant(constant, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
}

// A skinned mesh below an animator without transforms takes its bones from
// the avatar skeleton, matched by the mesh's bone name hashes, through the
// animation module's skinning entry. With transforms, or a bone the skeleton
// lacks, the mesh has no bone matrices and stays in its own frame.
TEST_F(AnimatorTest, ASkinnedMeshUnderAnAnimatorWithoutTransformsIsPosedByTheAvatarSkeleton)
{
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[2] = {-1, 0};
    const uint32_t ids[2] = {11, 22};
    Skeleton* skeleton = CreateSkeleton(2, parents, ids, allocator);
    SkeletonPose* pose = CreateSkeletonPose(2, allocator);
    Human human;
    human.skeleton.Set(skeleton);
    human.skeletonPose.Set(pose);
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, &human, nullptr, -1, XformIdentity(), allocator);
    animator->m_HasTransformHierarchy = false;
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    hero->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 5));
    // Node 0 at (1, 0, 0) turned a quarter about z, node 1 at (0, 2, 0) below
    // it: in the world node 0 is at (1, 0, 5) and node 1 at (-1, 0, 5), both
    // turning x to +y.
    auto* local = const_cast<SkeletonPose*>(animator->GetAvatarSkeletonPose());
    ASSERT_NE(local, nullptr);
    const float h = 0.70710678f;
    local->m_X.Get()[0] = xform{float3{1, 0, 0, 0}, float4{0, 0, h, h}, float3{1, 1, 1, 0}};
    local->m_X.Get()[1] = xform{float3{0, 2, 0, 0}, float4{0, 0, 0, 1}, float3{1, 1, 1, 0}};

    // Vertex 0 on bone 0 (hash 22, node 1), vertex 1 on bone 1 (hash 11, node 0).
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f bind[2] = {{1, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(mesh->SetVertices(bind, 2));
    BoneWeights4 w[2];
    w[0].weight[0] = 1.0f;
    w[1].weight[0] = 1.0f;
    w[1].boneIndex[0] = 1;
    mesh->SetBoneWeights(w, 2);
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindPoses(poses, 2);
    mesh->SetRootBoneNameHash(11);
    // The skin hangs below the hero at (0, 0, 1).
    GameObject* skin = CreateGameObject("Skin", "Transform", "SkinnedMeshRenderer", nullptr);
    skin->GetTransformPtr()->SetParent(hero->GetTransformPtr());
    skin->GetTransformPtr()->SetLocalPosition(Vector3f(0, 0, 1));
    auto* skinned = skin->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skinned, nullptr);
    skinned->SetMeshInstanceID(mesh->GetInstanceID());
    EXPECT_EQ(skinned->FindAnimator(), animator);

    AnivexAnimation animation;
    IAnimation* published = GetAnimationInterface();
    SetAnimationInterface(&animation);
    const SkinningCallback installed = GetSkinningCallback(kSkinningCallbackAnimated);
    SetSkinningCallback(kSkinningCallbackAnimated, &ComputeAnimatedSkinningMatrices);

    struct Case
    {
        const char* what;
        bool hierarchy;
        uint32_t hashes[2];
        Vector3f posed[2];
        size_t errors;
    };
    const Case cases[] = {
        // (1, 0, 0) turned is (0, 1, 0), at node 1: (-1, 1, 5); (0, 0, 1) at node 0: (1, 0, 6).
        {"on the skeleton", false, {22, 11}, {{-1, 1, 5}, {1, 0, 6}}, 0},
        // In the skin's own frame: the hero's (0, 0, 5) and the skin's (0, 0, 1).
        {"bones are transforms", true, {22, 11}, {{1, 0, 6}, {0, 0, 7}}, 0},
        {"a bone the skeleton lacks", false, {22, 99}, {{1, 0, 6}, {0, 0, 7}}, 1},
    };
    for (const Case& c : cases)
    {
        animator->m_HasTransformHierarchy = c.hierarchy;
        mesh->SetBoneNameHashes(c.hashes, 2);
        LogCapture log;
        SkinningData* data = skinned->PrepareSkinningData(Matrix4x4f::identity);
        ASSERT_NE(data, nullptr) << c.what;
        EXPECT_EQ(log.messages.size(), c.errors) << c.what;
        for (uint32_t v = 0; v < 2; ++v)
        {
            Vector3f p = bind[v], n(0, 0, 1);
            data->PoseVertex(v, p, n);
            EXPECT_NEAR(p.x, c.posed[v].x, 1e-5f) << c.what << " vertex " << v;
            EXPECT_NEAR(p.y, c.posed[v].y, 1e-5f) << c.what << " vertex " << v;
            EXPECT_NEAR(p.z, c.posed[v].z, 1e-5f) << c.what << " vertex " << v;
        }
        SkinningData::Release(data);
    }

    SetSkinningCallback(kSkinningCallbackAnimated, installed);
    SetAnimationInterface(published);
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    Object::DestroyObject(mesh);
    DestroyAvatarConstant(constant, allocator);
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
}

TEST_F(AnimatorTest, WithoutAnAvatarTheAnimatorOwnsADefaultConstant)
{
    Frame();
    ASSERT_TRUE(animator->IsBound());
    const AvatarConstant* c = animator->GetAvatarConstant();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(animator->OwnsAvatarConstant());
    EXPECT_TRUE(c->m_AvatarSkeleton.IsNull());
    EXPECT_TRUE(c->m_AvatarSkeletonPose.IsNull());
    EXPECT_TRUE(c->m_AvatarDefaultPose.IsNull());
    EXPECT_TRUE(c->m_AvatarHuman.IsNull());
    EXPECT_TRUE(c->m_MotionSkeleton.IsNull());
    EXPECT_EQ(c->m_MotionBoneIndex, -1);
    EXPECT_EQ(c->m_MotionBoneX.t.x, 0.0f);
    EXPECT_EQ(c->m_MotionBoneX.q.w, 1.0f);
    EXPECT_EQ(c->m_MotionBoneX.s.y, 1.0f);
    EXPECT_EQ(c->m_HumanToAvatarCount + c->m_AvatarToHumanCount + c->m_MotionToAvatarCount + c->m_BoneIdCount, 0u);
    EXPECT_TRUE(c->m_HumanToAvatarIndices.IsNull());
    EXPECT_TRUE(c->m_AvatarToHumanIndices.IsNull());
    EXPECT_TRUE(c->m_MotionToAvatarIndices.IsNull());
    EXPECT_FALSE(animator->IsHumanAvatar());
    EXPECT_EQ(animator->GetAvatarSkeletonPose(), nullptr);
    // Handed back, the default stays.
    EXPECT_TRUE(animator->SetAvatarConstant(c));
    EXPECT_EQ(animator->GetAvatarConstant(), c);
    EXPECT_TRUE(animator->IsBound());
    // The generic road runs as before: Idle holds Body at x = 5.
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);

    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    AvatarConstant* outside =
        CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(), allocator);
    ASSERT_TRUE(animator->SetAvatarConstant(outside));
    EXPECT_EQ(animator->GetAvatarConstant(), outside);
    EXPECT_FALSE(animator->OwnsAvatarConstant());
    Frame();
    EXPECT_EQ(animator->GetAvatarConstant(), outside);
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    EXPECT_EQ(animator->GetAvatarConstant(), nullptr);
    DestroyAvatarConstant(outside, allocator);
    Frame();
    ASSERT_TRUE(animator->IsBound());
    EXPECT_TRUE(animator->OwnsAvatarConstant());
    EXPECT_NE(animator->GetAvatarConstant(), nullptr);

    // Without a transform hierarchy: bound again, no constant at all.
    animator->m_HasTransformHierarchy = false;
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr)); // lets the default go and unbinds
    EXPECT_EQ(animator->GetAvatarConstant(), nullptr);
    Frame();
    ASSERT_TRUE(animator->IsBound());
    EXPECT_EQ(animator->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(animator->OwnsAvatarConstant());
}

// A controller of other clips, set between frames, gives the pose the slots
// of its own clips: Body's scale, which the first controller's clips leave
// alone, follows the new clip from the next frame on, with its position.
TEST_F(AnimatorTest, ANewControllerBringsTheSlotsOfItsClips)
{
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_EQ(body->GetLocalScale().y, 1.0f);
    AnimationClip* grow = CreateObjectFromCode<AnimationClip>();
    Vector3Curve at, size;
    at.path = size.path = "Body";
    at.curve.GetKeysForEditing().push_back(Key(0, Vector3f(1, 2, 3), Vector3f(0, 0, 0)));
    at.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 2, 3), Vector3f(0, 0, 0)));
    size.curve.GetKeysForEditing().push_back(Key(0, Vector3f(2, 4, 8), Vector3f(0, 0, 0)));
    size.curve.GetKeysForEditing().push_back(Key(1, Vector3f(2, 4, 8), Vector3f(0, 0, 0)));
    grow->m_PositionCurves.push_back(at);
    grow->m_ScaleCurves.push_back(size);
    grow->BuildMuscleClipFromCurves(true);
    AnimatorController* growing = OneStateController(grow);
    animator->SetController(growing);
    for (int f = 0; f < 3; ++f)
    {
        Frame();
        EXPECT_EQ(body->GetLocalPosition(), Vector3f(1, 2, 3)) << f;
        EXPECT_EQ(body->GetLocalScale(), Vector3f(2, 4, 8)) << f;
    }
    animator->SetController(controller);
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    Object::DestroyObject(growing);
    Object::DestroyObject(grow);
}

TEST_F(AnimatorTest, ASecondLayerOverridesByItsWeight)
{
    // "Upper" holds the body at (10, 0, 0) and plays over the base layer at weight 0.5.
    AnimationClip* wave = CreateObjectFromCode<AnimationClip>();
    Vector3Curve hold;
    hold.path = "Body";
    hold.curve.GetKeysForEditing().push_back(Key(0, Vector3f(10, 0, 0), Vector3f(0, 0, 0)));
    hold.curve.GetKeysForEditing().push_back(Key(1, Vector3f(10, 0, 0), Vector3f(0, 0, 0)));
    wave->m_PositionCurves.push_back(hold);
    wave->BuildMuscleClipFromCurves(true);

    Controller d;
    d.parameters = {{"walk", kValueBool}};
    StateMachine base, upper;
    State idleState;
    idleState.name = "Idle";
    idleState.tree.resize(1);
    idleState.tree[0].clip = 0;
    base.states = {idleState};
    State waveState;
    waveState.name = "Wave";
    waveState.tree.resize(1);
    waveState.tree[0].clip = 2;
    upper.states = {waveState};
    d.stateMachines = {base, upper};
    d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Upper", 1, 0.5f, 0}};
    AnimatorController* twoLayers = CreateObjectFromCode<AnimatorController>();
    twoLayers->SetControllerConstant(BuildControllerConstant(d, twoLayers->GetAllocator()), 1024);
    twoLayers->m_AnimationClips.push_back(PPtr<AnimationClip>(idle));
    twoLayers->m_AnimationClips.push_back(PPtr<AnimationClip>(walk));
    twoLayers->m_AnimationClips.push_back(PPtr<AnimationClip>(wave));
    animator->SetController(twoLayers);
    Frame();
    Frame();
    // Base 5, upper 10 at weight 0.5: 7.5.
    EXPECT_NEAR(body->GetLocalPosition().x, 7.5f, 1e-5f);
    EXPECT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(1), Id("Wave"));
    animator->SetController(controller);
    Object::DestroyObject(twoLayers);
    Object::DestroyObject(wave);
}

// Through the animator's frames (0.1 s each): Idle (Body at x = 5) goes to
// Walk-like states of its own on "b", here Held (x = 10) over 1 s, which its
// earlier transition to Far (x = 100, 0.2 s fixed) may cut in on "c".
//   "b": the transition starts at 0:        5
//   then 0.1, 0.2, 0.3 of the way:          5.5, 6, 6.5
//   "c": cut in at 0, the frozen 6.5:       6.5
//   0.1 s of 0.2 s:                         0.5 * 6.5 + 0.5 * 100 = 53.25
//   complete, then Far alone:               100, 100
TEST_F(AnimatorTest, AnInterruptedTransitionBlendsOnFromThePoseItShowed)
{
    auto holding = [](float x)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        Vector3Curve hold;
        hold.path = "Body";
        hold.curve.GetKeysForEditing().push_back(Key(0, Vector3f(x, 0, 0), Vector3f(0, 0, 0)));
        hold.curve.GetKeysForEditing().push_back(Key(1, Vector3f(x, 0, 0), Vector3f(0, 0, 0)));
        clip->m_PositionCurves.push_back(hold);
        clip->BuildMuscleClipFromCurves(true);
        return clip;
    };
    AnimationClip* held = holding(10);
    AnimationClip* far = holding(100);
    auto state = [](const char* name, int clip)
    {
        State s;
        s.name = name;
        s.tree.resize(1);
        s.tree[0].clip = clip;
        return s;
    };
    Controller d;
    d.parameters = {{"b", kValueBool}, {"c", kValueBool}};
    StateMachine sm;
    State idleState = state("Idle", 0);
    Transition toHeld, toFar;
    toHeld.destination = 1;
    toHeld.duration = 1.0f;
    toHeld.conditions = {{kConditionIf, "b"}};
    toHeld.interruptionSource = kInterruptionSource;
    toFar.destination = 2;
    toFar.duration = 0.2f;
    toFar.fixedDuration = true;
    toFar.conditions = {{kConditionIf, "c"}};
    idleState.transitions = {toFar, toHeld};
    sm.states = {idleState, state("Held", 1), state("Far", 2)};
    d.stateMachines = {sm};
    d.layers = {Layer{"Base", 0, 1, 0}};
    AnimatorController* cutIn = ControllerOf(d, {idle, held, far});
    animator->SetController(cutIn);
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-4f);
    struct Step
    {
        const char* set;
        float x;
    };
    const Step steps[] = {{"b", 5},    {nullptr, 5.5f},   {nullptr, 6},   {nullptr, 6.5f},
                          {"c", 6.5f}, {nullptr, 53.25f}, {nullptr, 100}, {nullptr, 100}};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        if (steps[i].set != nullptr)
        {
            EXPECT_EQ(animator->SetBoolById(Id(steps[i].set), true), kParameterWritten) << i;
        }
        Frame();
        EXPECT_NEAR(body->GetLocalPosition().x, steps[i].x, 1e-3f) << "frame " << i + 1;
    }
    animator->SetController(controller);
    Object::DestroyObject(cutIn);
    Object::DestroyObject(held);
    Object::DestroyObject(far);
}

// An override layer at 0.5 that animates what the layer below leaves alone
// lays itself over the animator's own value there: Body's scale, 1 in the
// scene and 3 in the upper clip, becomes 1 + 0.5 * (3 - 1) = 2. The position
// the base layer holds at 5 stays 5 under an upper state that leaves the
// defaults alone; one that writes them gives its clip's missing position the
// scene's 0, which the layer lays over the 5: 5 + 0.5 * (0 - 5) = 2.5.
TEST_F(AnimatorTest, AnOverrideLayerOverAValueNoLowerLayerWroteBlendsFromTheScene)
{
    AnimationClip* grow = CreateObjectFromCode<AnimationClip>();
    Vector3Curve size;
    size.path = "Body";
    size.curve.GetKeysForEditing().push_back(Key(0, Vector3f(3, 3, 3), Vector3f(0, 0, 0)));
    size.curve.GetKeysForEditing().push_back(Key(1, Vector3f(3, 3, 3), Vector3f(0, 0, 0)));
    grow->m_ScaleCurves.push_back(size);
    grow->BuildMuscleClipFromCurves(true);
    const struct Case
    {
        bool writeDefaults;
        float x;
    } cases[] = {{false, 5.0f}, {true, 2.5f}};
    for (const Case& c : cases)
    {
        Controller d;
        d.parameters = {{"walk", kValueBool}};
        StateMachine base, upper;
        State idleState;
        idleState.name = "Idle";
        idleState.tree.resize(1);
        idleState.tree[0].clip = 0;
        base.states = {idleState};
        State growState;
        growState.name = "Grow";
        growState.writeDefaults = c.writeDefaults;
        growState.tree.resize(1);
        growState.tree[0].clip = 1;
        upper.states = {growState};
        d.stateMachines = {base, upper};
        d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Upper", 1, 0.5f, 0}};
        AnimatorController* twoLayers = CreateObjectFromCode<AnimatorController>();
        twoLayers->SetControllerConstant(BuildControllerConstant(d, twoLayers->GetAllocator()), 1024);
        twoLayers->m_AnimationClips.push_back(PPtr<AnimationClip>(idle));
        twoLayers->m_AnimationClips.push_back(PPtr<AnimationClip>(grow));
        body->SetLocalPosition(Vector3f(0, 0, 0));
        body->SetLocalScale(Vector3f(1, 1, 1));
        animator->SetController(twoLayers);
        Frame();
        Frame();
        EXPECT_NEAR(body->GetLocalPosition().x, c.x, 1e-5f) << c.writeDefaults;
        EXPECT_NEAR(body->GetLocalScale().x, 2.0f, 1e-5f) << c.writeDefaults;
        EXPECT_NEAR(body->GetLocalScale().z, 2.0f, 1e-5f) << c.writeDefaults;
        animator->SetController(controller);
        Object::DestroyObject(twoLayers);
    }
    Object::DestroyObject(grow);
}

namespace
{
// A clip holding the transform at `path` at `x` along x, or running it from
// 0 to `x` over a second when `ramp` is set.
AnimationClip* XClip(const char* path, float x, bool ramp = false)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    Vector3Curve curve;
    curve.path = path;
    const Vector3f slope(ramp ? x : 0, 0, 0);
    curve.curve.GetKeysForEditing().push_back(Key(0, Vector3f(ramp ? 0 : x, 0, 0), slope));
    curve.curve.GetKeysForEditing().push_back(Key(1, Vector3f(x, 0, 0), slope));
    clip->m_PositionCurves.push_back(curve);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

// Through the animator to the transforms: Body stands at x = 1 in the scene
// and Arm at 0. Idle holds Body at 5, Reach holds Arm at 3; a fade of 0.5 s
// from Idle to Reach in frames of 0.1 s stands at t = 0 in the frame that
// starts it, then 0.2, 0.4 ... Each state writes the defaults of what its
// clip leaves out (the scene's values), so Body = 5 (1 - t) + 1 t and Arm =
// 0 (1 - t) + 3 t; once Reach plays alone Body is back at the scene's 1.
TEST_F(AnimatorTest, AFadeTakesTheScenesValuesForWhatEachClipLeavesOut)
{
    Transform* arm = CreateGameObject("Arm", "Transform", nullptr)->QueryComponent<Transform>();
    arm->SetParent(hero->QueryComponent<Transform>());
    AnimationClip* reach = XClip("Arm", 3);
    AnimatorController* fading = BoolSwitchedController("reach", "Idle", "Reach", 0.5f, idle, reach);
    body->SetLocalPosition(Vector3f(1, 0, 0));
    animator->SetController(fading);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 0.0f, 1e-5f);
    animator->SetBoolById(Id("reach"), true);
    const float t[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (float at : t)
    {
        Frame();
        EXPECT_NEAR(body->GetLocalPosition().x, 5 * (1 - at) + 1 * at, 1e-5f) << at;
        EXPECT_NEAR(arm->GetLocalPosition().x, 3 * at, 1e-5f) << at;
    }
    animator->SetController(controller);
    Object::DestroyObject(fading);
    Object::DestroyObject(reach);
    DestroyImmediateChecked(&arm->GetGameObject());
}

// A layer over the base layer (Idle: Body at 5), after five frames of 0.1 s,
// with Body at 1 and Arm at 0 in the scene:
// - an override layer at 1 whose state writes defaults and plays Arm at 3
//   gives Body the scene's 1 (its default) and Arm 3;
// - the same layer masked to Arm keeps Body out: Body stays at the base's 5;
// - the same layer unmasked whose state leaves the defaults alone leaves Body
//   to the base: 5;
// - an additive layer at 0.5 whose clip runs Body from 0 to 4 over a second
//   adds half its difference from its start at 0.5 s, 0.5 * (2 - 0): Body =
//   6, and Arm keeps its default 0.
TEST_F(AnimatorTest, UpperLayersReachTheTransformsThroughTheirDefaultsMasksAndDifferences)
{
    Transform* arm = CreateGameObject("Arm", "Transform", nullptr)->QueryComponent<Transform>();
    arm->SetParent(hero->QueryComponent<Transform>());
    AnimationClip* reach = XClip("Arm", 3);
    AnimationClip* ramp = XClip("Body", 4, true);
    const struct Row
    {
        const char* what;
        AnimationClip* upper;
        float weight;
        int32_t blending;
        bool masked, writeDefaults;
        float body, arm;
    } rows[] = {
        {"override", reach, 1, 0, false, true, 1, 3},
        {"masked override", reach, 1, 0, true, true, 5, 3},
        {"override leaving defaults", reach, 1, 0, false, false, 5, 3},
        {"additive", ramp, 0.5f, 1, false, true, 6, 0},
    };
    for (const Row& r : rows)
    {
        Controller d;
        for (int clip = 0; clip < 2; ++clip)
        {
            State s;
            s.name = clip == 0 ? "Idle" : "Upper";
            s.writeDefaults = clip == 0 || r.writeDefaults;
            s.tree.resize(1);
            s.tree[0].clip = clip;
            StateMachine sm;
            sm.states = {s};
            d.stateMachines.push_back(sm);
        }
        d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Upper", 1, r.weight, r.blending}};
        d.layerMasks = {{},
                        r.masked ? std::vector<std::pair<std::string, float>>{{"Arm", 1.0f}}
                                 : std::vector<std::pair<std::string, float>>{}};
        AnimatorController* layered = ControllerOf(d, {idle, r.upper});
        body->SetLocalPosition(Vector3f(1, 0, 0));
        arm->SetLocalPosition(Vector3f(0, 0, 0));
        animator->SetController(layered);
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_NEAR(body->GetLocalPosition().x, r.body, 1e-5f) << r.what;
        EXPECT_NEAR(arm->GetLocalPosition().x, r.arm, 1e-5f) << r.what;
        animator->SetController(controller);
        Object::DestroyObject(layered);
    }
    Object::DestroyObject(ramp);
    Object::DestroyObject(reach);
    DestroyImmediateChecked(&arm->GetGameObject());
}

TEST_F(AnimatorTest, ParameterResultsAndMessages)
{
    EXPECT_EQ(animator->SetBoolById(Id("missing"), true), kParameterNotFound);
    EXPECT_EQ(animator->SetTriggerById(Id("walk")), kParameterWritten); // a trigger call may set a bool
    EXPECT_TRUE(animator->GetControllerPlayable()->GetBool(Id("walk")));
    EXPECT_EQ(animator->ResetTriggerById(Id("walk")), kParameterWritten);
    EXPECT_FALSE(animator->GetControllerPlayable()->GetBool(Id("walk")));
    EXPECT_EQ(animator->SetFloatById(Id("walk"), 1.0f), kParameterTypeMismatch);
    EXPECT_EQ(Animator::ParameterResultMessage(kParameterNotFound, "jump"), "Parameter 'jump' does not exist.");
    EXPECT_EQ(Animator::ParameterResultMessage(kParameterTypeMismatch, "jump"),
              "Parameter type 'jump' does not match.");
    EXPECT_EQ(Animator::ParameterResultMessage(kParameterDrivenByCurve, "jump"),
              "Parameter 'jump' is controlled by a curve.");
    EXPECT_EQ(Animator::ParameterResultMessage(5, "jump"), "");

    // Without a controller there is no bound output.
    animator->SetController(nullptr);
    EXPECT_FALSE(animator->HasBoundPlayables());
    EXPECT_EQ(animator->SetBoolById(Id("walk"), true), kParameterNoBoundOutput);
}

// An animation output of another graph that targets the animator joins its
// bound outputs once it has a source; the parameter calls then reach both
// controller playables and answer the OR of their results. Entering the same
// output twice keeps one entry; taking the target away or destroying the
// animator lets it go.
TEST_F(AnimatorTest, OutputsOfOtherGraphsTargetingTheAnimatorAreBoundToIt)
{
    ASSERT_EQ(animator->GetBoundOutputs().size(), 1u); // its own output, with its controller playable
    AnimatorControllerPlayable* own = animator->GetControllerPlayable();
    ASSERT_NE(own, nullptr);
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* second = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    other->AddPlayable(second);
    second->SetController(controller);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");

    output->SetTarget(animator); // no source yet: not bound
    EXPECT_EQ(animator->GetBoundOutputs().size(), 1u);
    output->SetSourcePlayable(second);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    EXPECT_TRUE(animator->GetBoundOutputs()[1].output == output->GetHandle());
    EXPECT_EQ(animator->GetControllerPlayables().size(), 2u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], own);
    EXPECT_EQ(animator->GetControllerPlayables()[1], second);
    animator->AddBoundOutput(output);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 2u);

    // Both playables take the value: 1 | 1.
    EXPECT_EQ(animator->SetBoolById(Id("walk"), true), kParameterWritten);
    EXPECT_TRUE(own->GetBool(Id("walk")));
    EXPECT_TRUE(second->GetBool(Id("walk")));
    // Unknown to both: 4 | 4.
    EXPECT_EQ(animator->SetTriggerById(Id("missing")), kParameterNotFound);

    output->SetTarget(nullptr);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 1u);
    ASSERT_EQ(animator->GetControllerPlayables().size(), 1u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], own);
    EXPECT_EQ(animator->ResetTriggerById(Id("walk")), kParameterWritten);
    EXPECT_TRUE(second->GetBool(Id("walk"))); // no longer reached

    // The animator going away: the output it bound forgets it, and so does
    // one that targets it without a source (never bound).
    output->SetTarget(animator);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 2u);
    AnimationPlayableOutput* sourceless = CreateAnimationPlayableOutput(*other, "Sourceless");
    sourceless->SetTarget(animator);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 2u);
    DestroyImmediateChecked(hero);
    hero = nullptr;
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_EQ(sourceless->GetTarget(), nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// Two outputs drive the animator: its own and one of another graph whose
// clip playable holds walk at 0.5 s ("Body" at x 1, the clip's speed 0 keeps
// it there) at output weight 0.5. Both graphs play, so both outputs are in
// the frame's batch: the animator is taken in once a pass, its own controller
// playable (Idle, x 5) first and the other source blended over it:
// 5 + (1 - 5) x 0.5 = 3. Its state machines advance by the frame's time
// alone: Idle's normalized time grows by 0.1 s / 1 s a frame. A rebinding of
// the animator takes the other source's bindings along.
TEST_F(AnimatorTest, AnAnimatorThatTwoOutputsDriveIsTakenInOnceAndBlendsBothSources)
{
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    AnimationClipPlayable* clip = HeldClip(other, walk, 0.5);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetSourcePlayable(clip);
    output->SetWeight(0.5f);
    output->SetTarget(animator);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    other->SetTimeUpdateMode(kDirectorUpdateGameTime);
    other->Play();

    Frame();
    Frame();
    AnimatorStateInfoData before;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kStateInfoCurrent, before));
    EXPECT_EQ(before.nameHash, int32_t(Id("Idle")));
    Frame();
    AnimatorStateInfoData after;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kStateInfoCurrent, after));
    EXPECT_NEAR(after.normalizedTime - before.normalizedTime, 0.1f, 1e-4f);
    EXPECT_NEAR(body->GetLocalPosition().x, 3.0f, 1e-4f);

    // The other source took the animator's bindings: when they go (a new
    // controller, with a binding set of its own), it lets go of them too,
    // and binds to the new ones at the next pass.
    EXPECT_TRUE(clip->HasAnimationFlag(AnimationPlayable::kBound));
    AnimatorController* walking = OneStateController(walk);
    animator->SetController(walking);
    EXPECT_FALSE(clip->HasAnimationFlag(AnimationPlayable::kBound));
    Frame();
    EXPECT_TRUE(clip->HasAnimationFlag(AnimationPlayable::kBound));
    animator->SetController(controller);
    Object::DestroyObject(walking);
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 3.0f, 1e-4f);

    // Without the other output only the own source is left.
    output->SetTarget(nullptr);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-4f);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// Unbinding an animator whose game object is deactivated stops its graph
// and lets its controller playable go: active again, it plays its controller
// from the start ("Idle", "walk" false), not from "Walk" where it stood.
TEST_F(AnimatorTest, ADeactivatedAnimatorStartsItsControllerOverWhenActiveAgain)
{
    Frame();
    ASSERT_EQ(animator->SetBoolById(Id("walk"), true) & 1, 1);
    Frame();
    Frame();
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    ASSERT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Walk"));
    hero->SetActive(false);
    EXPECT_EQ(animator->GetControllerPlayable(), nullptr);
    EXPECT_FALSE(animator->GetGraphHandle().Resolve()->IsPlaying());
    hero->SetActive(true);
    Frame();
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    EXPECT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Idle"));
}

// A frame's update tells the controller playable once its messages are
// sent: after the first frame that takes time its first update is over
// (marker 2), not still in progress until the next update.
TEST_F(AnimatorTest, AFramesUpdateEndsTheControllersFirstUpdate)
{
    Frame();
    AnimatorControllerPlayable* playable = animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    EXPECT_TRUE(playable->HasBeenUpdated());
    EXPECT_EQ(playable->GetFirstEvaluationMarker(), 2);
}

// The update pass first sees that every animator whose output lost its
// source is bound, a disabled one too: a changed controller took the
// disabled animator's controller playable, and the pass over its own output
// gives it a new one, bound, though it updates no disabled animator.
TEST_F(AnimatorTest, TheUpdatePassBindsADisabledAnimatorWhoseOutputLostItsSource)
{
    Frame();
    PlayableOutput* own = animator->GetBoundOutputs()[0].output.Resolve();
    ASSERT_NE(own, nullptr);
    animator->SetEnabled(false);
    animator->OnControllerModified();
    ASSERT_EQ(animator->GetControllerPlayable(), nullptr);
    ASSERT_EQ(own->GetSourcePlayableIfAlive(), nullptr);
    PlayableOutput* list[1] = {own};
    AnimatorFrameUpdate(list, 1, true, false, false);
    ASSERT_NE(animator->GetControllerPlayable(), nullptr);
    EXPECT_EQ(own->GetSourcePlayableIfAlive(), animator->GetControllerPlayable());
    EXPECT_TRUE(animator->IsBound());
    EXPECT_FALSE(animator->GetControllerPlayable()->HasBeenUpdated());
    animator->SetEnabled(true);
}

// Whichever of an animator's outputs comes first in a pass's list, its own
// controller playable (Idle, x 5) is evaluated first and the other output's
// source (walk held at 0.5 s, x 1, weight 0.5) over it: 5 + (1 - 5) x 0.5 = 3
// with the other output first in the list as with it last.
TEST_F(AnimatorTest, AnAnimatorsOutputsBlendTheSameWhicheverComesFirstInThePass)
{
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    AnimationClipPlayable* held = HeldClip(other, walk, 0.5);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetWeight(0.5f);
    output->SetSourcePlayable(held);
    output->SetTarget(animator);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    Frame();
    Frame();
    PlayableOutput* own = animator->GetBoundOutputs()[0].output.Resolve();
    ASSERT_NE(own, nullptr);
    PlayableOutput* lists[2][2] = {{own, output}, {output, own}};
    for (PlayableOutput** list : lists)
    {
        body->SetLocalPosition(Vector3f(9, 0, 0));
        AnimatorFrameUpdate(list, 2, false, true, false);
        EXPECT_NEAR(body->GetLocalPosition().x, 3.0f, 1e-4f) << (list[0] == own ? "own first" : "other first");
    }
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// Another graph's controller playable whose clips are not the animator's
// (its one slot is "Arm", held at x 7): the animator binds over both
// controllers' clips and the other controller evaluates into that set, its
// clips through their own run of it. At output weight 0.5 "Arm" goes
// half-way from its rest at 0 to 7, and "Body" half-way from the own Idle's
// 5 to the rest at 0 that the other controller leaves it at. Bound anew
// without that output, the other controller plays over its own clips again.
TEST_F(AnimatorTest, AnotherControllerPlayableOverOtherClipsEvaluatesIntoTheAnimatorsSet)
{
    GameObject* armObject = CreateGameObject("Arm", "Transform", nullptr);
    Transform* arm = armObject->QueryComponent<Transform>();
    arm->SetParent(hero->QueryComponent<Transform>());
    AnimationClip* wave = CreateObjectFromCode<AnimationClip>();
    Vector3Curve hold;
    hold.path = "Arm";
    hold.curve.GetKeysForEditing().push_back(Key(0, Vector3f(7, 0, 0), Vector3f(0, 0, 0)));
    hold.curve.GetKeysForEditing().push_back(Key(1, Vector3f(7, 0, 0), Vector3f(0, 0, 0)));
    wave->m_PositionCurves.push_back(hold);
    wave->BuildMuscleClipFromCurves(true);
    AnimatorController* waving = OneStateController(wave);
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* second = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    other->AddPlayable(second);
    second->SetController(waving);
    const ClipBindingSet* ownSet = second->GetBindingSet();
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetSourcePlayable(second);
    output->SetTarget(animator);
    output->SetWeight(0.5f);
    other->SetTimeUpdateMode(kDirectorUpdateGameTime);
    other->Play();
    Frame();
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 2.5f, 1e-4f);
    EXPECT_NEAR(arm->GetLocalPosition().x, 3.5f, 1e-4f);
    EXPECT_NE(second->GetBindingSet(), ownSet);
    output->SetTarget(nullptr);
    animator->Rebind(false);
    EXPECT_EQ(second->GetBindingSet(), ownSet);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    Object::DestroyObject(waving);
    Object::DestroyObject(wave);
}

// An entered output that takes another source tells the animator: a new
// playable, not yet bound, sends the bound values back to the rest pose the
// binding found ("Body" at x 0) at once, and the animator binds anew without
// waiting for a pass; a source already bound changes nothing until the next
// frame evaluates it. Walk held at 0.5 s gives x 1, idle x 5; the other
// output weighs 0.5 over the own Idle (x 5).
TEST_F(AnimatorTest, AnEnteredOutputsNewSourceSendsTheValuesBackToRestBeforeBindingAnew)
{
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    AnimationClipPlayable* held = HeldClip(other, walk, 0.5);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetWeight(0.5f);
    output->SetTarget(animator);
    output->SetSourcePlayable(held);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    other->Play();
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 3.0f, 1e-4f); // 5 + (1 - 5) x 0.5
    ASSERT_TRUE(animator->IsBound());

    AnimationClipPlayable* still = AddPlayable<AnimationClipPlayable>(other);
    still->SetClip(idle);
    still->SetSpeed(0);
    output->SetSourcePlayable(still);
    EXPECT_NEAR(body->GetLocalPosition().x, 0.0f, 1e-5f);
    EXPECT_TRUE(animator->IsBound());
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    EXPECT_TRUE(animator->GetBoundOutputs()[1].source == still->GetHandle());
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-4f); // 5 + (5 - 5) x 0.5

    // Back to the playable bound before: nothing is written back.
    output->SetSourcePlayable(held);
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 3.0f, 1e-4f);
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// A connection that changes below an entered output's source reaches the
// animator as a new source does: the mixer's input goes from walk held at
// 0.5 s (x 1) to a clip playable not yet bound, and in the next frame the
// animator binds anew (the bound values back at the rest pose first), so
// the new playable is bound and the frame writes the blend
// 5 + (0.5 - 5) x 0.5 = 2.75 of walk held at 0.25 s.
TEST_F(AnimatorTest, AConnectionChangeBelowAnEnteredOutputBindsTheAnimatorAnew)
{
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    AnimationClipPlayable* held = HeldClip(other, walk, 0.5);
    AnimationMixerPlayable* mixer = AddPlayable<AnimationMixerPlayable>(other);
    mixer->SetInputCount(1);
    ASSERT_TRUE(Connect(held, -1, mixer, 0));
    mixer->SetInputWeight(0, 1.0f);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetWeight(0.5f);
    output->SetTarget(animator);
    output->SetSourcePlayable(mixer);
    other->Play();
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 3.0f, 1e-4f);

    AnimationClipPlayable* early = HeldClip(other, walk, 0.25);
    Disconnect(mixer, 0);
    ASSERT_TRUE(Connect(early, -1, mixer, 0));
    mixer->SetInputWeight(0, 1.0f);
    EXPECT_FALSE(early->HasAnimationFlag(AnimationPlayable::kBound));
    Frame();
    EXPECT_TRUE(early->HasAnimationFlag(AnimationPlayable::kBound));
    EXPECT_NEAR(body->GetLocalPosition().x, 2.75f, 1e-4f);
    EXPECT_TRUE(animator->IsBound());
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// An output of another playing graph that targets the animator without a
// source takes no part in the passes: the animator is updated once a frame
// by its own output, so walk moves "Body" 2 units/s x 0.2 s = 0.4 over two
// frames of 0.1 s (0.8 if the sourceless output took it in as well).
TEST_F(AnimatorTest, ASourcelessOutputTargetingTheAnimatorDoesNotTakeItInAgain)
{
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    AnimationPlayableOutput* sourceless = CreateAnimationPlayableOutput(*other, "Sourceless");
    sourceless->SetTarget(animator);
    EXPECT_EQ(animator->GetBoundOutputs().size(), 1u);
    other->SetTimeUpdateMode(kDirectorUpdateGameTime);
    other->Play();
    Frame();
    EXPECT_EQ(animator->SetBoolById(Id("walk"), true), kParameterWritten);
    Frame();
    ASSERT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Walk"));
    const float x0 = body->GetLocalPosition().x;
    Frame();
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x - x0, 0.4f, 1e-4f);
    sourceless->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// The largest layer count among the bound outputs' ready controller
// playables: the own controller has one layer; another graph's of three
// raises it to 3, and its leaving does not lower it.
TEST_F(AnimatorTest, TheLargestLayerCountIsRaisedAndNeverLowered)
{
    EXPECT_EQ(animator->GetMaxLayerCount(), 1);
    Controller d;
    State a;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {a};
    d.stateMachines.push_back(sm);
    for (const char* name : {"Base", "Arms", "Face"})
        d.layers.push_back(Layer{name, 0, 1, 0});
    AnimatorController* layered = ControllerOf(d, {idle});
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* second = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    other->AddPlayable(second);
    second->SetController(layered);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetTarget(animator);
    output->SetSourcePlayable(second);
    EXPECT_EQ(animator->GetMaxLayerCount(), 3);
    output->SetTarget(nullptr);
    EXPECT_EQ(animator->GetControllerPlayables().size(), 1u);
    EXPECT_EQ(animator->GetMaxLayerCount(), 3);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    Object::DestroyObject(layered);
}

// A controller playable of another graph that an output hands to the
// animator advances its state machines with that graph's frames: the
// animator's parameter call reaches it, and it goes to "Walk" as the own one
// does (it stayed in "Idle" while nothing advanced it).
TEST_F(AnimatorTest, AnotherGraphsControllerPlayableAdvancesItsStateMachines)
{
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* second = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    other->AddPlayable(second);
    second->SetController(controller);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetSourcePlayable(second);
    output->SetTarget(animator);
    other->SetTimeUpdateMode(kDirectorUpdateGameTime);
    other->Play();
    Frame();
    Frame();
    EXPECT_EQ(second->GetCurrentStateNameID(0), Id("Idle"));
    EXPECT_EQ(animator->SetBoolById(Id("walk"), true), kParameterWritten);
    Frame();
    EXPECT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Walk"));
    EXPECT_EQ(second->GetCurrentStateNameID(0), Id("Walk"));
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// A connection made in the tree of an output bound to the animator rebinds
// the animator at the next frame: a controller playable connected under the
// output's mixer joins the animator's controller playables (and takes its
// parameters); taking it out again lets it go. Until a frame has run, the
// animator keeps what it collected.
TEST_F(AnimatorTest, AConnectionChangedUnderABoundOutputRebindsTheAnimator)
{
    Frame();
    AnimatorControllerPlayable* own = animator->GetControllerPlayable();
    ASSERT_NE(own, nullptr);
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    auto* mixer = NewWithLabel(AnimationMixerPlayable, kMemDirector);
    other->AddPlayable(mixer);
    mixer->SetInputCount(1);
    auto* second = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
    other->AddPlayable(second);
    second->SetController(controller);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Other");
    output->SetSourcePlayable(mixer);
    output->SetTarget(animator);
    other->Play();
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    EXPECT_EQ(animator->GetControllerPlayables().size(), 1u); // nothing under the mixer yet
    Frame();
    Frame();

    ASSERT_TRUE(Connect(second, 0, mixer, 0));
    EXPECT_EQ(animator->GetControllerPlayables().size(), 1u);
    Frame();
    ASSERT_EQ(animator->GetControllerPlayables().size(), 2u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], own);
    EXPECT_EQ(animator->GetControllerPlayables()[1], second);
    EXPECT_EQ(animator->SetBoolById(Id("walk"), true), kParameterWritten);
    EXPECT_TRUE(second->GetBool(Id("walk")));
    Frame();
    EXPECT_TRUE(animator->IsBound()); // bound again over the new tree
    EXPECT_EQ(animator->GetControllerPlayables().size(), 2u);

    Disconnect(mixer, 0);
    Frame();
    ASSERT_EQ(animator->GetControllerPlayables().size(), 1u);
    EXPECT_EQ(animator->GetControllerPlayables()[0], own);
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
}

// The animator's layer queries go to its controller playable, which checks
// the index: the controller has one layer, so layer 1 is refused with the
// warning; without a controller there are no layers, and nothing to warn of.
TEST_F(AnimatorTest, LayerQueriesCheckTheirIndex)
{
    Frame();
    EXPECT_EQ(animator->GetLayerCount(), 1);
    AnimatorStateInfoData info;
    {
        LogCapture log;
        ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kStateInfoCurrent, info));
        EXPECT_EQ(info.nameHash, int32_t(Id("Idle")));
        EXPECT_FALSE(animator->IsInTransition(0));
        EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
    {
        LogCapture log;
        EXPECT_FALSE(animator->IsInTransition(1));
        EXPECT_FALSE(animator->GetAnimatorStateInfo(1, kStateInfoCurrent, info));
        ASSERT_EQ(log.messages.size(), 2u);
        EXPECT_EQ(log.messages[0], "Invalid Layer Index '1'");
    }
    animator->SetController(nullptr);
    LogCapture log;
    EXPECT_EQ(animator->GetLayerCount(), 0);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(log.messages.empty()) << log.Take();
}

TEST(AnimatorStoredFormTest, OldFilesTurnTheirPhysicsFlagIntoTheUpdateMode)
{
    auto a = MakeObject<Animator>();
    a->m_UpdateMode = 2;
    a->m_CullingMode = 1;
    std::vector<uint8_t> bytes = WriteObject(*a);
    auto back = MakeObject<Animator>();
    ReadObject(*back, bytes);
    EXPECT_EQ(back->m_UpdateMode, 2);
    EXPECT_EQ(back->m_CullingMode, 1);
    TypeTree tree = BuildTree(*a);
    EXPECT_EQ(tree.Root().GetNode().version, 3);
    const std::string text = DescribeTree(tree);
    EXPECT_NE(text.find("m_Controller PPtr<RuntimeAnimatorController>"), std::string::npos);
    EXPECT_NE(text.find("m_ApplyRootMotion bool 1 800000"), std::string::npos) << text;
}
} // namespace

namespace
{
// A bound transform that is destroyed leaves its binding inert: the next
// frames run, and nothing is written where it was (a new object made right
// after often takes its memory).
TEST_F(AnimatorTest, ADestroyedBoundTransformIsNoLongerWritten)
{
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    DestroyImmediateChecked(&body->GetGameObject());
    body = nullptr;
    std::vector<GameObject*> decoys;
    for (int i = 0; i < 4; ++i)
        decoys.push_back(CreateGameObject("Decoy", "Transform", nullptr));
    Frame();
    Frame();
    for (GameObject* d : decoys)
    {
        EXPECT_EQ(d->QueryComponent<Transform>()->GetLocalPosition().x, 0.0f);
        DestroyImmediateChecked(d);
    }
    // The animator itself plays on.
    EXPECT_TRUE(animator->HasBoundPlayables());
}
// The bindings are made once and kept until the transforms below the root
// change: a body moved out is left alone, and moved back it follows again.
TEST_F(AnimatorTest, ChangedHierarchiesAreBoundAgain)
{
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    body->SetParent(nullptr);
    body->SetLocalPosition(Vector3f(1, 0, 0));
    Frame();
    EXPECT_EQ(body->GetLocalPosition().x, 1.0f);
    body->SetParent(hero->QueryComponent<Transform>());
    body->SetLocalPosition(Vector3f(1, 0, 0));
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    // Out of the hierarchy again before its destruction at tear-down.
    body->SetParent(nullptr);
    DestroyImmediateChecked(&body->GetGameObject());
}

// The update pass leaves the pose its state machines give; the evaluate pass
// writes what an evaluation would give at that point: a second update moves
// the pose on, and an output weight changed between the passes blends it from
// the values bound at the start (body x 0) by the new weight.
TEST_F(AnimatorTest, TheEvaluatePassWritesThePoseOfWhatHoldsWhenItRuns)
{
    struct Case
    {
        const char* name;
        bool walk;
        int updates;
        float weight;
        float expectedX;
    };
    // Idle holds x 5; Walk moves 2 units a second from x 0. The update that
    // switches (a transition of no duration) starts Walk at its time 0, the
    // next one moves it 0.1 s on: x 0.2. Weight 0.5 over the bound x 0 halves.
    const Case cases[] = {
        {"idle, weight 1", false, 1, 1.0f, 5.0f},
        {"idle, weight changed to 0.5 between the passes", false, 1, 0.5f, 2.5f},
        {"walking, a second update before the evaluation", true, 2, 1.0f, 0.2f},
        {"walking, two updates, then weight 0.5", true, 2, 0.5f, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayableOutput* output = animator->GetGraphHandle().Resolve()->GetOutput(0);
        ASSERT_NE(output, nullptr);
        output->SetWeight(1.0f);
        animator->SetBoolById(Id("walk"), false);
        Frame();
        Frame();
        ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
        animator->SetBoolById(Id("walk"), c.walk);
        body->SetLocalPosition(Vector3f(1, 0, 0));
        for (int u = 0; u < c.updates; ++u)
            animator->UpdatePass(s_Delta);
        EXPECT_EQ(body->GetLocalPosition().x, 1.0f); // the update pass writes nothing below the root
        output->SetWeight(c.weight);
        animator->EvaluatePass();
        EXPECT_NEAR(body->GetLocalPosition().x, c.expectedX, 1e-5f);
        output->SetWeight(1.0f);
    }
}

// The update keeps the output its handle names, and that the controller
// playable's handle names the playable, while no handle can have changed: a
// weight set on the output, a controller set again (a new playable, the old
// one destroyed at the next flush) and a graph made and destroyed elsewhere
// are all seen. Idle holds x 5; the body is put back at x 0 before each
// step, so a new playable binds x 0 as its default too: weight 0.5 gives 2.5.
TEST_F(AnimatorTest, TheUpdateFollowsTheOutputAndPlayableItsHandlesName)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(animator) % 64, 0u);
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    PlayableOutput* output = animator->GetGraphHandle().Resolve()->GetOutput(0);
    ASSERT_NE(output, nullptr);
    struct Step
    {
        const char* name;
        float weight;
        bool setControllerAgain;
        bool otherGraph;
        float expectedX;
    };
    const Step steps[] = {
        {"weight 0.5", 0.5f, false, false, 2.5f},
        {"the controller set again, weight 0.5 kept", 0.5f, true, false, 2.5f},
        {"the controller set again, weight 1", 1.0f, true, false, 5.0f},
        {"another graph made and destroyed, weight 0.5", 0.5f, false, true, 2.5f},
        {"weight 1 again", 1.0f, false, false, 5.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        const AnimatorControllerPlayable* before = animator->GetControllerPlayable();
        if (step.setControllerAgain)
            animator->SetController(controller);
        if (step.otherGraph)
        {
            PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
            GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
            GetPlayableGraphRegistry().ProcessCommands();
        }
        output->SetWeight(step.weight);
        body->SetLocalPosition(Vector3f(0, 0, 0));
        Frame();
        Frame();
        EXPECT_EQ(animator->GetControllerPlayable() != before, step.setControllerAgain);
        EXPECT_NEAR(body->GetLocalPosition().x, step.expectedX, 1e-5f);
        EXPECT_EQ(animator->GetControllerPlayable()->GetCurrentStateNameID(0), Id("Idle"));
    }
}

// The write-back groups animators by the hierarchy their transform is in: a
// new parent puts the hero into the parent's hierarchy, and taking it out
// again gives it one of its own.
TEST_F(AnimatorTest, TheHierarchyOwnerFollowsANewParent)
{
    Frame();
    Frame();
    Transform* heroTransform = hero->QueryComponent<Transform>();
    GameObject* stage = CreateGameObject("Stage", "Transform", nullptr);
    Transform* stageTransform = stage->QueryComponent<Transform>();
    ASSERT_EQ(animator->GetHierarchyOwner(), heroTransform->GetTransformAccess().hierarchy);
    ASSERT_NE(animator->GetHierarchyOwner(), stageTransform->GetTransformAccess().hierarchy);
    heroTransform->SetParent(stageTransform);
    EXPECT_EQ(animator->GetHierarchyOwner(), stageTransform->GetTransformAccess().hierarchy);
    Frame();
    EXPECT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f); // still animated under its new parent
    heroTransform->SetParent(nullptr);
    EXPECT_NE(animator->GetHierarchyOwner(), stageTransform->GetTransformAccess().hierarchy);
    EXPECT_EQ(animator->GetHierarchyOwner(), heroTransform->GetTransformAccess().hierarchy);
    DestroyImmediateChecked(stage);
}

// Of two siblings named alike the first in the walk is bound, so a new
// sibling order alone (no transform made, moved or destroyed) hands the
// curves to the other one; and a hierarchy nobody changes keeps its binding
// while the values its animator writes change every frame.
TEST_F(AnimatorTest, ANewSiblingOrderIsBoundAgain)
{
    Transform* twin = CreateGameObject("Body", "Transform", nullptr)->QueryComponent<Transform>();
    twin->SetParent(hero->QueryComponent<Transform>());
    twin->SetLocalPosition(Vector3f(-1, 0, 0));
    Frame();
    Frame();
    ASSERT_NEAR(body->GetLocalPosition().x, 5.0f, 1e-5f);
    EXPECT_EQ(twin->GetLocalPosition().x, -1.0f);
    animator->SetBoolById(Id("walk"), true);
    Frame();
    const float walked = body->GetLocalPosition().x;
    Frame();
    EXPECT_GT(body->GetLocalPosition().x, walked); // still bound: it walks on
    twin->SetSiblingIndex(0);
    body->SetLocalPosition(Vector3f(1, 0, 0));
    Frame();
    EXPECT_EQ(body->GetLocalPosition().x, 1.0f);
    EXPECT_NE(twin->GetLocalPosition().x, -1.0f);
    DestroyImmediateChecked(&twin->GetGameObject());
}

// Rotation curves reach the transform as quaternions: an Euler curve turning
// "Body" from 0 to 90 degrees about y over a second, and a quaternion curve
// holding "Arm" at 180 degrees about x. Past the clip's end a clamped clip
// holds the last key and a looping one starts over, whatever the state's own
// loop flag says.
TEST_F(AnimatorTest, EulerAndQuaternionCurvesReachTheTransformAndStatesWrapOrHold)
{
    Transform* arm = CreateGameObject("Arm", "Transform", nullptr)->QueryComponent<Transform>();
    arm->SetParent(hero->QueryComponent<Transform>());
    AnimationClip* turn = CreateObjectFromCode<AnimationClip>();
    Vector3Curve euler;
    euler.path = "Body";
    euler.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(0, 90, 0)));
    euler.curve.GetKeysForEditing().push_back(Key(1, Vector3f(0, 90, 0), Vector3f(0, 90, 0)));
    turn->m_EulerCurves.push_back(euler);
    QuaternionCurve flip;
    flip.path = "Arm";
    for (float t : {0.0f, 1.0f})
    {
        KeyframeTpl<Quaternionf> k;
        k.time = t;
        k.value = Quaternionf(1, 0, 0, 0);
        k.inSlope = k.outSlope = Quaternionf(0, 0, 0, 0);
        flip.curve.GetKeysForEditing().push_back(k);
    }
    turn->m_RotationCurves.push_back(flip);

    struct Case
    {
        bool stateLoop;
        bool clipLoop;
        float angle; // degrees about y after 1.5 s of play (15 frames of 0.1 s)
    };
    // Clamped clip: the last key, 90 degrees. Looping clip: 0.5 s into the
    // second play, 45 degrees (a straight line between the keys).
    for (const Case c :
         {Case{false, false, 90.0f}, Case{true, true, 45.0f}, Case{true, false, 90.0f}, Case{false, true, 45.0f}})
    {
        turn->BuildMuscleClipFromCurves(c.clipLoop);
        Controller d;
        StateMachine sm;
        State state;
        state.name = "Turn";
        state.loop = c.stateLoop;
        state.tree.resize(1);
        state.tree[0].clip = 0;
        sm.states = {state};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* turning = CreateObjectFromCode<AnimatorController>();
        turning->SetControllerConstant(BuildControllerConstant(d, turning->GetAllocator()), 1024);
        turning->m_AnimationClips.push_back(PPtr<AnimationClip>(turn));
        animator->SetController(turning); // the state enters at time 0
        for (int i = 0; i < 15; ++i)
            Frame();
        const float half = c.angle * 0.5f * 0.017453292f;
        const Quaternionf q = body->GetLocalRotation();
        EXPECT_NEAR(std::fabs(q.y), std::sin(half), 2e-3f) << c.stateLoop << c.clipLoop;
        EXPECT_NEAR(std::fabs(q.w), std::cos(half), 2e-3f) << c.stateLoop << c.clipLoop;
        EXPECT_NEAR(q.x, 0.0f, 1e-5f);
        const Quaternionf a = arm->GetLocalRotation();
        EXPECT_NEAR(std::fabs(a.x), 1.0f, 1e-5f);
        EXPECT_NEAR(a.w, 0.0f, 1e-5f);
        animator->SetController(controller);
        Object::DestroyObject(turning);
        arm->SetLocalRotation(Quaternionf(0, 0, 0, 1));
        body->SetLocalRotation(Quaternionf(0, 0, 0, 1));
    }
    Object::DestroyObject(turn);
}

} // namespace

namespace
{
using NoStateMessages = StateMachineBehaviourPlayer;

// A clip holding script floats at constant values for a second.
AnimationClip* FloatClip(std::initializer_list<std::pair<const char*, float>> values)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    for (const auto& [name, value] : values)
    {
        FloatCurve f;
        for (float t : {0.0f, 1.0f})
        {
            Keyframe k;
            k.time = t;
            k.value = value;
            f.curve.GetKeysForEditing().push_back(k);
        }
        f.attribute = CoreString(name);
        f.classID = kClassID_NovaBehaviour;
        clip->m_FloatCurves.push_back(f);
    }
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

// A float slot that only some of the mixed clips have takes the defaults (0
// here, without an animator) for the rest of the weight: while Both (value0
// 2, value1 4) fades to One (value1 8 only) over half a second in steps of
// 0.1 s, the fade stands at t = 0 (the update that starts it), 0.2, 0.4, 0.6
// and 0.8, value1 is
// 4 (1 - t) + 8 t and value0 2 (1 - t) + 0 t, whether One writes its defaults
// (its share of value0 read as 0) or not (that share filled from the
// defaults by the mixer); the fade back runs the other way. Where One plays
// alone (after the fade, and at the fade back's start, where Both weighs 0)
// value0 is the default 0 when One writes defaults, and not written when it
// does not.
TEST(AnimatorControllerPlayableTest, AFloatSlotSomeClipsLackTakesTheDefaultsForTheirShare)
{
    InitializePlayableSystem();
    AnimationClip* both = FloatClip({{"value0", 2.0f}, {"value1", 4.0f}});
    AnimationClip* one = FloatClip({{"value1", 8.0f}});
    for (bool oneWritesDefaults : {true, false})
    {
        Controller d;
        d.parameters = {{"one", kValueBool}};
        State a, b;
        a.name = "Both";
        a.tree.resize(1);
        a.tree[0].clip = 0;
        b.name = "One";
        b.writeDefaults = oneWritesDefaults;
        b.tree.resize(1);
        b.tree[0].clip = 1;
        Transition toOne, toBoth;
        toOne.destination = 1;
        toOne.duration = 0.5f;
        toOne.conditions = {{kConditionIf, "one"}};
        toBoth.destination = 0;
        toBoth.duration = 0.5f;
        toBoth.conditions = {{kConditionIfNot, "one"}};
        a.transitions = {toOne};
        b.transitions = {toBoth};
        StateMachine sm;
        sm.states = {a, b};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        AnimatorController* controller = ControllerOf(d, {both, one});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            const ClipBindingSet& set = *playable.GetBindingSet();
            ASSERT_EQ(set.floatBindingCount, 2);
            const size_t v0 = FloatSlotOf(set, "value0"), v1 = FloatSlotOf(set, "value1");
            ASSERT_LT(std::max(v0, v1), 2u);
            NoStateMessages sender;
            AnimatorPose pose;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            playable.EvaluatePose(pose, nullptr);
            EXPECT_EQ(pose.floats[v0], 2.0f);
            EXPECT_EQ(pose.floats[v1], 4.0f);
            const float fadeTimes[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};
            for (bool toOneState : {true, false})
            {
                playable.SetBool(Id("one"), toOneState);
                size_t fade = 0;
                for (int i = 0; i < 8; ++i)
                {
                    playable.UpdateStateMachines(0.1f, 1.0f, &sender);
                    playable.EvaluatePose(pose, nullptr);
                    if (!playable.IsLayerInTransition(0))
                        continue;
                    ASSERT_LT(fade, std::size(fadeTimes)) << toOneState;
                    const float t = fadeTimes[fade++];
                    const float oneShare = toOneState ? t : 1 - t;
                    EXPECT_NEAR(pose.floats[v1], 4 * (1 - oneShare) + 8 * oneShare, 1e-5f) << toOneState << " " << t;
                    // One alone at full weight (the fade back's start)
                    // defines value0 only when it writes defaults.
                    const bool defined = oneWritesDefaults || oneShare < 1;
                    EXPECT_EQ(pose.floatSet[v0], defined ? 1 : 0) << toOneState << " " << t;
                    if (defined)
                    {
                        EXPECT_NEAR(pose.floats[v0], 2 * (1 - oneShare), 1e-5f) << toOneState << " " << t;
                    }
                }
                EXPECT_EQ(fade, std::size(fadeTimes)) << toOneState;
                if (toOneState)
                {
                    EXPECT_EQ(pose.floats[v1], 8.0f);
                    EXPECT_EQ(pose.floatSet[v0], oneWritesDefaults ? 1 : 0);
                    if (oneWritesDefaults)
                    {
                        EXPECT_EQ(pose.floats[v0], 0.0f);
                    }
                }
                else
                {
                    EXPECT_EQ(pose.floats[v1], 4.0f);
                    EXPECT_EQ(pose.floats[v0], 2.0f);
                }
            }
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(one);
    Object::DestroyObject(both);
    CleanupPlayableSystem();
}

// A state that plays one clip alone gives each slot that clip's value as the
// weighted mean of one value at weight 1: the value itself, whatever its size,
// and a zero always as +0 (a sum that starts at +0 and adds -0 stays +0).
TEST(AnimatorControllerPlayableTest, OneClipAloneGivesItsValuesAsTheyAre)
{
    InitializePlayableSystem();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    AnimationClip* clip = FloatClip({{"value0", -0.0f}, {"value1", tiny}, {"value2", huge}, {"value3", -1.25f}});
    AnimatorController* controller = OneStateController(clip);
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        const ClipBindingSet& set = *playable.GetBindingSet();
        ASSERT_EQ(set.floatBindingCount, 4);
        NoStateMessages sender;
        AnimatorPose pose;
        const struct
        {
            const char* name;
            float expected;
        } cases[] = {{"value0", 0.0f}, {"value1", tiny}, {"value2", huge}, {"value3", -1.25f}};
        // At the clip's start, where its curves give their first keys' values;
        // the first update starts the machine, the second runs it.
        for (float dt : {0.0f, 0.0f})
        {
            playable.UpdateStateMachines(dt, 1.0f, &sender);
            playable.EvaluatePose(pose, nullptr);
            ASSERT_EQ(pose.floats.size(), 4u);
            for (const auto& c : cases)
            {
                size_t slot = 0;
                while (slot < 4 && set.floatBindings[slot].attribute != Id(c.name))
                    ++slot;
                ASSERT_LT(slot, 4u) << c.name;
                EXPECT_EQ(pose.floatSet[slot], 1) << c.name;
                EXPECT_EQ(pose.floats[slot], c.expected) << c.name << " at " << dt;
                EXPECT_FALSE(std::signbit(pose.floats[slot]) && c.expected == 0.0f) << c.name;
            }
        }
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}

// A parameter that fires a transition is reset after the update when it is a
// trigger and kept when it is a bool; a controller without triggers has none
// to reset.
TEST(AnimatorControllerPlayableTest, OnlyTriggersAreResetOnceTheyFire)
{
    InitializePlayableSystem();
    AnimationClip* clip = FloatClip({{"value0", 1.0f}});
    struct Case
    {
        uint32_t type;
        bool setAfterUpdate;
    };
    const Case cases[] = {{kValueTrigger, false}, {kValueBool, true}};
    for (const Case& c : cases)
    {
        Controller d;
        d.parameters = {{"go", c.type}};
        State a, b;
        a.name = "A";
        a.tree.resize(1);
        a.tree[0].clip = 0;
        b.name = "B";
        b.tree.resize(1);
        b.tree[0].clip = 0;
        Transition toB;
        toB.destination = 1;
        toB.conditions = {{kConditionIf, "go"}};
        a.transitions = {toB};
        StateMachine sm;
        sm.states = {a, b};
        d.stateMachines.push_back(sm);
        d.layers.push_back(Layer{"Base", 0, 1, 0});
        AnimatorController* controller = ControllerOf(d, {clip});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            NoStateMessages sender;
            playable.UpdateStateMachines(0.0f, 1.0f, &sender);
            EXPECT_EQ(c.type == kValueTrigger ? playable.SetTrigger(Id("go")) : playable.SetBool(Id("go"), true),
                      kParameterWritten);
            playable.UpdateStateMachines(0.1f, 1.0f, &sender);
            EXPECT_TRUE(playable.GetStateMachineMemory(0)->m_InTransition) << c.type;
            EXPECT_EQ(playable.GetBool(Id("go")), c.setAfterUpdate) << c.type;
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}

// The animation pass over a pose of the binding set's sizes, whatever its
// marks and values were, when one clip plays alone at weight 1: a clip with a
// value for every slot gives each slot its value as it is (a zero as +0) and
// marks every slot, as the pass's own steps do (clear, sample, defaults where
// unwritten); a clip of a state that writes defaults and leaves a slot out
// gives that slot its default, marked: the animator's 7 through the pass, and
// the value at rest, 0, in the playable's own evaluation of a fresh pose
// (which has no animator values below it). Case by case, first through the
// pass and then through that evaluation, which takes the layer's steps.
TEST(AnimatorControllerPlayableTest, APassOverOneCoveringClipGivesItsValuesAndMarksEverySlot)
{
    InitializePlayableSystem();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    AnimationClip* both = FloatClip({{"value0", -0.0f}, {"value1", tiny}, {"value2", huge}});
    AnimationClip* some = FloatClip({{"value1", -3.5f}});
    AnimatorController* controller = BoolSwitchedController("some", "Both", "Some", 0, both, some);
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        const ClipBindingSet& set = *playable.GetBindingSet();
        ASSERT_EQ(set.floatBindingCount, 3);
        const size_t slot[3] = {FloatSlotOf(set, "value0"), FloatSlotOf(set, "value1"), FloatSlotOf(set, "value2")};
        ASSERT_LT(std::max({slot[0], slot[1], slot[2]}), 3u);
        AnimatorPose defaults;
        defaults.floats = {7.0f, 7.0f, 7.0f};
        defaults.floatSet = {1, 1, 1};
        AnimatorEvaluationBlock block;
        block.defaults = &defaults;
        NoStateMessages sender;
        const struct
        {
            bool some;
            float expected[3];
            float fresh[3];
        } cases[] = {
            {false, {0.0f, tiny, huge}, {0.0f, tiny, huge}},
            {true, {7.0f, -3.5f, 7.0f}, {0.0f, -3.5f, 0.0f}},
            {false, {0.0f, tiny, huge}, {0.0f, tiny, huge}},
        };
        playable.UpdateStateMachines(0, 1.0f, &sender);
        AnimatorPassOutput output;
        output.pose.floats = {1.0f, 2.0f, 3.0f};
        output.pose.floatSet = {0, 1, 0};
        for (const auto& c : cases)
        {
            playable.SetBool(Id("some"), c.some);
            // The transition has no duration: the second update ends it.
            playable.UpdateStateMachines(0, 1.0f, &sender);
            playable.UpdateStateMachines(0, 1.0f, &sender);
            EvaluationPassContext context;
            RunEvaluationPass(playable.GetHandle(), 1.0f, block, context, output, kAnimationPass);
            AnimatorPose fresh;
            playable.EvaluatePose(fresh, nullptr);
            ASSERT_EQ(output.pose.floats.size(), 3u);
            ASSERT_EQ(fresh.floats.size(), 3u);
            for (size_t v = 0; v < 3; ++v)
            {
                const float value = output.pose.floats[slot[v]];
                EXPECT_EQ(value, c.expected[v]) << v << (c.some ? " some" : " both");
                EXPECT_FALSE(std::signbit(value) && c.expected[v] == 0.0f) << v;
                EXPECT_EQ(output.pose.floatSet[slot[v]], 1) << v << (c.some ? " some" : " both");
                EXPECT_EQ(fresh.floatSet[slot[v]], 1) << v;
                EXPECT_EQ(fresh.floats[slot[v]], c.fresh[v]) << v;
                EXPECT_FALSE(std::signbit(fresh.floats[slot[v]]) && c.fresh[v] == 0.0f) << v;
            }
        }
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(some);
    Object::DestroyObject(both);
    CleanupPlayableSystem();
}

// A controller of one state whose direct blend tree weights clip 0, 1 and 2
// by the float parameters a, b and c as they are.
AnimatorController* DirectBlendController(AnimationClip* clip0, AnimationClip* clip1, AnimationClip* clip2)
{
    Controller d;
    d.parameters = {{"a", kValueFloat}, {"b", kValueFloat}, {"c", kValueFloat}};
    State s;
    s.name = "Blend";
    s.tree.resize(4);
    s.tree[0].type = kBlendTreeDirect;
    s.tree[0].children = {1, 2, 3};
    s.tree[0].directParameters = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        s.tree[size_t(i) + 1].clip = i;
    StateMachine sm;
    sm.states = {s};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    return ControllerOf(d, {clip0, clip1, clip2});
}

// A blend of clips is each slot's weighted sum, from +0 in the clips' order,
// and where the weights (as given, not normalised) sum to less than 1 the
// rest of the weight takes the defaults: the values at rest (0) in the
// playable's own evaluation, the animator's 7 in the pass. Worked out in
// float steps, with d the default:
//   0.25, 0.75:     0 + 0.25 * 0.1 + 0.75 * 0.2                   = 0x1.666668p-3
//   0.1, 0.9:       0 + 0.1 * 0.1 + 0.9 * 0.2                     = 0x1.851eb8p-3
//   0.1, 0.3:       0 + 0.1 * 0.1 + 0.3 * 0.2 + 0.6 * d           = 0x1.1eb852p-4, 0x1.1147bp+2
//   0.3, 0.2, 0.1:  0 + 0.3 * 0.1 + 0.2 * 0.2 + 0.1 * 4.5 + 0.4 d = 0x1.0a3d72p-1, 0x1.a8f5cp+1
// (0.1 + 0.9 is 1 in float: no default is taken). The slot `lone` gets the
// same sums from clips that all have it; where the middle clip lacks it, its
// state writes defaults, so that clip gives d at its weight (0.25 * 0.1 +
// 0.75 * 0 = 0x1.99999ap-6 at rest). -0 from every clip sums to +0, and the
// defaults' share comes on top.
TEST(AnimatorControllerPlayableTest, ABlendOfClipsSumsInTheClipsOrderAndTheDefaultsMakeUpTheWeight)
{
    InitializePlayableSystem();
    AnimationClip* first = FloatClip({{"mix", 0.1f}, {"lone", 0.1f}, {"zero", -0.0f}});
    AnimationClip* second = FloatClip({{"mix", 0.2f}, {"lone", 0.2f}, {"zero", -0.0f}});
    AnimationClip* third = FloatClip({{"mix", 4.5f}, {"lone", 4.5f}, {"zero", -0.0f}});
    AnimationClip* partial = FloatClip({{"mix", 0.2f}, {"zero", -0.0f}});
    AnimatorController* covering = DirectBlendController(first, second, third);
    AnimatorController* gapped = DirectBlendController(first, partial, third);
    // Each slot's value at rest (the playable's own evaluation) and over the
    // animator's 7 (the pass).
    const struct
    {
        float a, b, c;
        float mix[2], loneGapped[2], zero[2];
    } cases[] = {
        {0.25f, 0.75f, 0.0f, {0x1.666668p-3f, 0x1.666668p-3f}, {0x1.99999ap-6f, 0x1.51999ap+2f}, {0.0f, 0.0f}},
        {0.1f, 0.9f, 0.0f, {0x1.851eb8p-3f, 0x1.851eb8p-3f}, {0x1.47ae16p-7f, 0x1.93d70ap+2f}, {0.0f, 0.0f}},
        {0.1f, 0.3f, 0.0f, {0x1.1eb852p-4f, 0x1.1147bp+2f}, {0x1.47ae16p-7f, 0x1.93d70cp+2f}, {0.0f, 0x1.0ccccep+2f}},
        {0.3f, 0.2f, 0.1f, {0x1.0a3d72p-1f, 0x1.a8f5cp+1f}, {0x1.eb852p-2f, 0x1.2b851ep+2f}, {0.0f, 0x1.666664p+1f}},
        {0.3f, 0.65f, 0.0f, {0x1.47ae14p-3f, 0x1.051ebcp-1f}, {0x1.eb852p-6f, 0x1.3b851ep+2f}, {0.0f, 0x1.66666cp-2f}},
    };
    for (AnimatorController* controller : {covering, gapped})
    {
        const bool gap = controller == gapped;
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        const ClipBindingSet& set = *playable.GetBindingSet();
        ASSERT_EQ(set.floatBindingCount, 3);
        const size_t mix = FloatSlotOf(set, "mix"), lone = FloatSlotOf(set, "lone"), zero = FloatSlotOf(set, "zero");
        ASSERT_LT(std::max({mix, lone, zero}), 3u);
        AnimatorPose defaults;
        defaults.floats = {7.0f, 7.0f, 7.0f};
        defaults.floatSet = {1, 1, 1};
        AnimatorEvaluationBlock block;
        block.defaults = &defaults;
        NoStateMessages sender;
        for (const auto& c : cases)
        {
            playable.SetFloat(Id("a"), c.a);
            playable.SetFloat(Id("b"), c.b);
            playable.SetFloat(Id("c"), c.c);
            // The first update starts the machine, the second runs it; at
            // time 0 the curves give their keys' values.
            for (int i = 0; i < 2; ++i)
                playable.UpdateStateMachines(0, 1.0f, &sender);
            // Through the playable's own evaluation of a fresh pose, and
            // through the animation pass over a pose of stale values and marks
            // (every slot is marked by the mix, so the pass takes no default
            // of its own).
            AnimatorPose fresh;
            playable.EvaluatePose(fresh, nullptr);
            AnimatorPassOutput output;
            output.pose.floats = {1.0f, 2.0f, 3.0f};
            output.pose.floatSet = {0, 1, 0};
            EvaluationPassContext context;
            RunEvaluationPass(playable.GetHandle(), 1.0f, block, context, output, kAnimationPass);
            for (const AnimatorPose* pose : {&fresh, &output.pose})
            {
                ASSERT_EQ(pose->floats.size(), 3u);
                const int d = pose == &fresh ? 0 : 1;
                const std::string at = std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c) +
                                       (gap ? " gapped" : " covering") + (d == 0 ? " fresh" : " pass");
                EXPECT_EQ(pose->floats[mix], c.mix[d]) << at;
                EXPECT_EQ(pose->floats[lone], gap ? c.loneGapped[d] : c.mix[d]) << at;
                EXPECT_EQ(pose->floats[zero], c.zero[d]) << at;
                EXPECT_FALSE(std::signbit(pose->floats[zero])) << at;
                for (size_t s = 0; s < 3; ++s)
                    EXPECT_EQ(pose->floatSet[s], 1) << at << " slot " << s;
            }
        }
    }
    Object::DestroyObject(gapped);
    Object::DestroyObject(covering);
    for (AnimationClip* clip : {partial, third, second, first})
        Object::DestroyObject(clip);
    CleanupPlayableSystem();
}

// Two clips at weights 0.3 and 0.3 give their weighted sum with the defaults
// (0 at rest in the playable's own evaluation, the animator's 7 in the pass)
// taking the other 0.4: "mix" (0.1 and 0.2) is 0 + 0.3 * 0.1 + 0.3 * 0.2 +
// 0.4 d = 0x1.70a3d8p-4 at rest and 0x1.71eb82p+1 over 7; "big", which only
// the first clip has, takes the second clip's share from the defaults as
// well, as its state writes them: 0.3 * 2.139 + 0.7 d. "rest" belongs to the
// third clip alone, at weight 0: the other two give their defaults for it,
// so it is d, marked. One clip at 0.999 is still a mix: 0.999 v + 0.001 d
// (0x1.9930bep-4 and 0x1.b5dcaep-4 for "mix"), where the one clip at weight 1
// gives its values as they are.
TEST(AnimatorControllerPlayableTest, EqualPartWeightsAreSummedAndANearlyWholeWeightTakesTheRestFromTheDefaults)
{
    InitializePlayableSystem();
    AnimationClip* first = FloatClip({{"mix", 0.1f}, {"big", 2.139f}});
    AnimationClip* second = FloatClip({{"mix", 0.2f}});
    AnimationClip* third = FloatClip({{"rest", 4.5f}});
    AnimatorController* controller = DirectBlendController(first, second, third);
    // Per slot, at rest and over the animator's 7.
    const struct
    {
        float a, b;
        float mix[2], big[2], rest[2];
    } cases[] = {
        {0.3f, 0.3f, {0x1.70a3d8p-4f, 0x1.71eb82p+1f}, {0x1.488ce8p-1f, 0x1.62ab36p+2f}, {0.0f, 7.0f}},
        {0.999f, 0.0f, {0x1.9930bep-4f, 0x1.b5dcaep-4f}, {0x1.1184a8p+1f, 0x1.126a08p+1f}, {0.0f, 7.0f}},
        {1.0f, 0.0f, {0x1.99999ap-4f, 0x1.99999ap-4f}, {0x1.11cacp+1f, 0x1.11cacp+1f}, {0.0f, 7.0f}},
    };
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        const ClipBindingSet& set = *playable.GetBindingSet();
        ASSERT_EQ(set.floatBindingCount, 3);
        const size_t mix = FloatSlotOf(set, "mix"), big = FloatSlotOf(set, "big"), rest = FloatSlotOf(set, "rest");
        ASSERT_LT(std::max({mix, big, rest}), 3u);
        AnimatorPose defaults;
        defaults.floats = {7.0f, 7.0f, 7.0f};
        defaults.floatSet = {1, 1, 1};
        AnimatorEvaluationBlock block;
        block.defaults = &defaults;
        NoStateMessages sender;
        for (const auto& c : cases)
        {
            const std::string at = std::to_string(c.a) + " " + std::to_string(c.b);
            playable.SetFloat(Id("a"), c.a);
            playable.SetFloat(Id("b"), c.b);
            playable.SetFloat(Id("c"), 0.0f);
            for (int i = 0; i < 2; ++i)
                playable.UpdateStateMachines(0, 1.0f, &sender);
            AnimatorPose fresh;
            playable.EvaluatePose(fresh, nullptr);
            AnimatorPassOutput output;
            output.pose.floats = {1.0f, 2.0f, 3.0f};
            output.pose.floatSet = {1, 1, 1};
            EvaluationPassContext context;
            RunEvaluationPass(playable.GetHandle(), 1.0f, block, context, output, kAnimationPass);
            for (const AnimatorPose* pose : {&fresh, &output.pose})
            {
                const int d = pose == &fresh ? 0 : 1;
                ASSERT_EQ(pose->floats.size(), 3u) << at;
                EXPECT_EQ(pose->floats[mix], c.mix[d]) << at << " " << d;
                EXPECT_EQ(pose->floats[big], c.big[d]) << at << " " << d;
                EXPECT_EQ(pose->floats[rest], c.rest[d]) << at << " " << d;
                for (size_t slot : {mix, big, rest})
                    EXPECT_EQ(pose->floatSet[slot], 1) << at << " " << d;
            }
        }
    }
    Object::DestroyObject(controller);
    for (AnimationClip* clip : {third, second, first})
        Object::DestroyObject(clip);
    CleanupPlayableSystem();
}

// Playables of the same clips read one binding set; a clip built again
// afterwards gives the playables made from then on a set of its new curves,
// and the older playables keep theirs.
TEST(AnimatorControllerPlayableTest, PlayablesOfTheSameClipsShareTheirBindingSet)
{
    InitializePlayableSystem();
    AnimationClip* clip = FloatClip({{"value0", 1.0f}});
    AnimatorController* controller = OneStateController(clip);
    {
        AnimatorControllerPlayable first, second, later;
        first.SetController(controller);
        second.SetController(controller);
        ASSERT_NE(first.GetBindingSet(), nullptr);
        EXPECT_EQ(first.GetBindingSet(), second.GetBindingSet());
        EXPECT_EQ(first.GetBindingSet()->floatBindingCount, 1);

        FloatCurve extra = clip->m_FloatCurves[0];
        extra.attribute = CoreString("value1");
        clip->m_FloatCurves.push_back(extra);
        clip->BuildMuscleClipFromCurves(true);
        later.SetController(controller);
        ASSERT_NE(later.GetBindingSet(), nullptr);
        EXPECT_NE(later.GetBindingSet(), first.GetBindingSet());
        EXPECT_EQ(later.GetBindingSet()->floatBindingCount, 2);
        EXPECT_EQ(first.GetBindingSet()->floatBindingCount, 1);
        // Setting the same controller again changes nothing; rebinding its
        // clips has the first one take the clip as it is now.
        first.SetController(controller);
        EXPECT_EQ(first.GetBindingSet()->floatBindingCount, 1);
        first.RebindStateClips();
        EXPECT_EQ(first.GetBindingSet(), later.GetBindingSet());
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}

// A reset rebind puts the human skeleton's transforms back as the binding
// found them: "Body" stands for the rig's head, which another graph's
// playable nods; after Rebind(true) it is turned as before (not at all).
TEST_F(AnimatorTest, AResetRebindPutsTheHumanSkeletonBack)
{
    using namespace humanrig;
    Rig rig;
    int32_t parents[kNodeCount + 1];
    uint32_t ids[kNodeCount + 1];
    parents[0] = -1;
    ids[0] = 1000;
    for (int32_t i = 0; i < kNodeCount; ++i)
    {
        const int32_t p = rig.skeleton->m_Node[uint32_t(i)].m_ParentId;
        parents[i + 1] = p < 0 ? 0 : p + 1;
        ids[i + 1] = uint32_t(i);
    }
    // The head node is named like "Body" in both skeletons.
    ids[kHeadNode + 1] = ComputeCrc32("Body", 4);
    rig.skeleton->m_ID[uint32_t(kHeadNode)] = ids[kHeadNode + 1];
    Skeleton* skeleton = CreateSkeleton(kNodeCount + 1, parents, ids, rig.allocator);
    SkeletonPose* pose = CreateSkeletonPose(kNodeCount + 1, rig.allocator);
    for (uint32_t i = 0; i < kNodeCount; ++i)
        pose->m_X[i + 1] = rig.defaults->m_X[i];
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, &rig.human, nullptr, -1, XformIdentity(), rig.allocator);
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    HumanMusclePlayable* source = AddPlayable<HumanMusclePlayable>(other);
    source->muscle = 12; // "Head Nod Down-Up"
    source->value = 0.5f;
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Muscles");
    output->SetTarget(animator);
    output->SetSourcePlayable(source);
    other->Play();
    const Quaternionf found = body->GetLocalRotation();
    Frame();
    Frame();
    ASSERT_TRUE(animator->IsHumanAvatar());
    const Quaternionf nodded = body->GetLocalRotation();
    ASSERT_LT(std::fabs(nodded.w * found.w + nodded.x * found.x + nodded.y * found.y + nodded.z * found.z), 0.9999f);
    animator->Rebind(true);
    const Quaternionf back = body->GetLocalRotation();
    EXPECT_NEAR(std::fabs(back.w * found.w + back.x * found.x + back.y * found.y + back.z * found.z), 1.0f, 1e-5f);
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    GetPlayableGraphRegistry().ProcessCommands();
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    DestroyAvatarConstant(constant, rig.allocator);
    DestroySkeletonPose(pose, rig.allocator);
    DestroySkeleton(skeleton, rig.allocator);
}

// The avatar places the body by the first human pose of the graph (its
// limbs and goals by the second) unless one pose is enough (the avatar
// input says so, or every bound output is a controller playable of one
// layer), when the second is copied over the first. Here the animator's
// controller (one layer) and another graph's playable are its two outputs,
// the playable's first pose rooted at height 1 and its second at 2: the
// retargeted root is the one both poses at 1 give. Asked for one pose, it is
// the one both poses at 2 give.
// Gives the root-motion pass a move of `step` along x over the span and the
// body `bodyHeight` above the root.
class HumanMotionPlayable : public AnimationPlayable
{
public:
    HumanMotionPlayable() : AnimationPlayable(nullptr) {}
    void BindToAnimator(const AnimatorEvaluationBlock&) override { SetAnimationFlag(kBound, true); }
    void ReleaseBindings() override { SetAnimationFlag(kBound, false); }
    void EvaluateAnimation(const AnimatorEvaluationBlock&, const EvaluationPassContext&, AnimatorPassOutput&) override
    {
    }
    void EvaluateRootMotion(const AnimatorEvaluationBlock&, const EvaluationPassContext&,
                            AnimatorPassOutput& out) override
    {
        out.motion.velocity = float4{step, 0, 0, 0};
        out.motion.rootX.t = float3{0, bodyHeight, 0, 0};
        out.hasMotion = true;
    }
    float step = 0, bodyHeight = 0;
};

// A human avatar's root motion is in units of its human scale (here 2): a
// move of 0.25 a frame is half a unit, turned to the world's -z by the
// hero's quarter turn about y, and the body stands 2 x 1 above the moved
// root. With root motion applied the hero is placed at its root motion
// pose each frame; without it the hero stays, its motion still reported.
TEST_F(AnimatorTest, AHumanAvatarsRootMotionIsScaledByItsHumanScaleAndPlacesTheRoot)
{
    using namespace humanrig;
    Rig rig;
    rig.human.scale = 2;
    int32_t parents[kNodeCount + 1];
    uint32_t ids[kNodeCount + 1];
    parents[0] = -1;
    ids[0] = 1000;
    for (int32_t i = 0; i < kNodeCount; ++i)
    {
        const int32_t p = rig.skeleton->m_Node[uint32_t(i)].m_ParentId;
        parents[i + 1] = p < 0 ? 0 : p + 1;
        ids[i + 1] = uint32_t(i);
    }
    Skeleton* skeleton = CreateSkeleton(kNodeCount + 1, parents, ids, rig.allocator);
    SkeletonPose* pose = CreateSkeletonPose(kNodeCount + 1, rig.allocator);
    for (uint32_t i = 0; i < kNodeCount; ++i)
        pose->m_X[i + 1] = rig.defaults->m_X[i];
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, &rig.human, nullptr, -1, XformIdentity(), rig.allocator);
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    HumanMotionPlayable* source = AddPlayable<HumanMotionPlayable>(other);
    source->step = 0.25f;
    source->bodyHeight = 1;
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Motion");
    output->SetTarget(animator);
    output->SetSourcePlayable(source);
    other->Play();
    const float h = std::sqrt(0.5f);
    Transform& t = *hero->QueryComponent<Transform>();
    for (const bool apply : {true, false})
    {
        animator->m_ApplyRootMotion = apply;
        t.SetPosition(Vector3f(1, 0, 0));
        t.SetRotation(Quaternionf(0, h, 0, h));
        for (int i = 1; i <= 3; ++i)
        {
            Frame();
            ASSERT_TRUE(animator->IsHumanAvatar());
            const float z = apply ? -0.5f * float(i) : 0.0f;
            EXPECT_NEAR(t.GetPosition().x, 1.0f, 1e-5f) << apply << " frame " << i;
            EXPECT_NEAR(t.GetPosition().z, z, 1e-5f) << apply << " frame " << i;
            EXPECT_NEAR(t.GetRotation().y, h, 1e-5f) << apply << " frame " << i;
            const Vector3f d = animator->GetDeltaPosition();
            EXPECT_NEAR(d.x, 0.0f, 1e-5f) << apply << " frame " << i;
            EXPECT_NEAR(d.z, -0.5f, 1e-5f) << apply << " frame " << i;
            // Half a unit in a tenth of a second.
            EXPECT_NEAR(animator->GetVelocity().z, -5.0f, 1e-3f) << apply << " frame " << i;
            const float before = apply ? -0.5f * float(i - 1) : 0.0f;
            const Vector3f b = animator->GetBodyPosition();
            EXPECT_NEAR(b.x, 1.0f, 1e-5f) << apply << " frame " << i;
            EXPECT_NEAR(b.y, 2.0f, 1e-5f) << apply << " frame " << i;
            EXPECT_NEAR(b.z, before - 0.5f, 1e-5f) << apply << " frame " << i;
        }
    }
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    GetPlayableGraphRegistry().ProcessCommands();
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    DestroyAvatarConstant(constant, rig.allocator);
    DestroySkeletonPose(pose, rig.allocator);
    DestroySkeleton(skeleton, rig.allocator);
}

TEST_F(AnimatorTest, TheAvatarPlacesTheBodyByTheFirstPoseUnlessEveryOutputIsAOneLayerController)
{
    using namespace humanrig;
    Rig rig;
    int32_t parents[kNodeCount + 1];
    uint32_t ids[kNodeCount + 1];
    parents[0] = -1;
    ids[0] = 1000;
    for (int32_t i = 0; i < kNodeCount; ++i)
    {
        const int32_t p = rig.skeleton->m_Node[uint32_t(i)].m_ParentId;
        parents[i + 1] = p < 0 ? 0 : p + 1;
        ids[i + 1] = uint32_t(i);
    }
    Skeleton* skeleton = CreateSkeleton(kNodeCount + 1, parents, ids, rig.allocator);
    SkeletonPose* pose = CreateSkeletonPose(kNodeCount + 1, rig.allocator);
    for (uint32_t i = 0; i < kNodeCount; ++i)
        pose->m_X[i + 1] = rig.defaults->m_X[i];
    AvatarConstant* constant =
        CreateAvatarConstant(skeleton, pose, pose, &rig.human, nullptr, -1, XformIdentity(), rig.allocator);
    ASSERT_TRUE(animator->SetAvatarConstant(constant));
    PlayableGraph* other = GetPlayableGraphRegistry().CreateGraph();
    TwoPoseRootPlayable* source = AddPlayable<TwoPoseRootPlayable>(other);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*other, "Roots");
    output->SetTarget(animator);
    output->SetSourcePlayable(source);
    other->Play();
    Frame();
    ASSERT_TRUE(animator->IsHumanAvatar());
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    auto rootWith = [&](float first, float second, bool onePose)
    {
        source->first = first;
        source->second = second;
        animator->GetAvatarFrameInput()->singleHumanPose = onePose;
        Frame();
        return animator->GetIKPose()->m_RootX.t.y;
    };
    const float atOne = rootWith(1, 1, false);
    const float atTwo = rootWith(2, 2, false);
    ASSERT_GT(std::fabs(atTwo - atOne), 0.1f);
    EXPECT_NEAR(rootWith(1, 2, false), atOne, 1e-5f);
    EXPECT_NEAR(rootWith(1, 2, true), atTwo, 1e-5f);
    animator->GetAvatarFrameInput()->singleHumanPose = false;
    output->SetTarget(nullptr);
    GetPlayableGraphRegistry().DestroyGraph(other->GetHandle());
    GetPlayableGraphRegistry().ProcessCommands();
    ASSERT_TRUE(animator->SetAvatarConstant(nullptr));
    DestroyAvatarConstant(constant, rig.allocator);
    DestroySkeletonPose(pose, rig.allocator);
    DestroySkeleton(skeleton, rig.allocator);
}

namespace
{
// A clip of script floats f0..f4 held at `values` (f0 first), its curves in
// the order of `order` (indices into the names), and, when `position` is
// given, "Body" held at that position as well.
AnimationClip* WholePoseClip(const float (&values)[5], const int (&order)[5], const Vector3f* position)
{
    static const char* const names[5] = {"f0", "f1", "f2", "f3", "f4"};
    AnimationClip* clip = FloatClip({{names[order[0]], values[order[0]]},
                                     {names[order[1]], values[order[1]]},
                                     {names[order[2]], values[order[2]]},
                                     {names[order[3]], values[order[3]]},
                                     {names[order[4]], values[order[4]]}});
    if (position != nullptr)
    {
        Vector3Curve hold;
        hold.path = "Body";
        hold.curve.GetKeysForEditing().push_back(Key(0, *position, Vector3f(0, 0, 0)));
        hold.curve.GetKeysForEditing().push_back(Key(1, *position, Vector3f(0, 0, 0)));
        clip->m_PositionCurves.push_back(hold);
        clip->BuildMuscleClipFromCurves(true);
    }
    return clip;
}
} // namespace

// The whole pose of a direct blend of three clips that each give every slot
// a value, weighted a, b and c as given (a weight of 0 leaves its clip out),
// worked out in float steps: 0 + w v + w' v' ... in the clips' order (-0 as
// +0), and what the weights leave short of 1 from the defaults, here the
// values at rest (0): one clip at 0.5 gives half its values, 0.1 and 0.3 sum
// to 0.1 v + 0.3 v'. Five float slots take a step of four slots and one
// alone. The same values come from four sets, whose slots are not in the
// clips' order: the clips' curves in one order, the second and third clip's
// in another (each clip read through a map of its own), and both again with
// a transform slot, "Body"'s position, which blends alike. Each case is
// evaluated by the layer's own steps into a fresh pose, by the whole pose
// over a pose of stale values and clear marks (which it marks again), and by
// the whole pose of the update job, which the pose it last wrote keeps marked.
TEST(AnimatorControllerPlayableTest, TheWholePoseOfCoveringClipsIsTheirWeightedSumWhicheverWayItIsRead)
{
    InitializePlayableSystem();
    const float values[3][5] = {
        {0.1f, -0.0f, 1e-3f, 3.0f, -2.5f},
        {0.2f, -0.0f, 7.0f, 0.7f, 1.5f},
        {4.5f, -0.0f, 0.25f, -6.0f, 0.3f},
    };
    const Vector3f positions[3] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(0.5f, -1.5f, 2.25f)};
    const int inOrder[5] = {0, 1, 2, 3, 4};
    const int reordered[5] = {3, 1, 4, 0, 2};
    const struct
    {
        float a, b, c;
        float floats[5];
        float position[3];
    } cases[] = {
        {1, 0, 0, {0x1.99999ap-4f, 0.0f, 0x1.0624dep-10f, 0x1.8p+1f, -0x1.4p+1f}, {0x1p+0f, 0x1p+1f, 0x1.8p+1f}},
        {0, 1, 0, {0x1.99999ap-3f, 0.0f, 0x1.cp+2f, 0x1.666666p-1f, 0x1.8p+0f}, {0x1p+2f, 0x1.4p+2f, 0x1.8p+2f}},
        {0.1f,
         0.3f,
         0,
         {0x1.1eb852p-4f, 0.0f, 0x1.0cd014p+1f, 0x1.051eb8p-1f, 0x1.99999cp-3f},
         {0x1.4ccccep+0f, 0x1.b33334p+0f, 0x1.0ccccep+1f}},
        {0.3f,
         0.65f,
         0,
         {0x1.47ae14p-3f, 0.0f, 0x1.23381cp+2f, 0x1.5ae148p+0f, 0x1.ccccc8p-3f},
         {0x1.733332p+1f, 0x1.ecccccp+1f, 0x1.333332p+2f}},
        {0, 0.5f, 0, {0x1.99999ap-4f, 0.0f, 0x1.cp+1f, 0x1.666666p-2f, 0x1.8p-1f}, {0x1p+1f, 0x1.4p+1f, 0x1.8p+1f}},
        {0.3f,
         0.2f,
         0.1f,
         {0x1.0a3d72p-1f, 0.0f, 0x1.6ce076p+0f, 0x1.c28f6p-2f, -0x1.ae147ap-2f},
         {0x1.266666p+0f, 0x1.733334p+0f, 0x1.29999ap+1f}},
    };
    for (bool transform : {false, true})
        for (bool sameOrder : {true, false})
        {
            const std::string set =
                std::string(sameOrder ? "one order" : "two orders") + (transform ? " with a transform" : "");
            AnimationClip* clips[3];
            for (int k = 0; k < 3; ++k)
                clips[k] = WholePoseClip(values[k], k == 0 || sameOrder ? inOrder : reordered,
                                         transform ? &positions[k] : nullptr);
            AnimatorController* controller = DirectBlendController(clips[0], clips[1], clips[2]);
            {
                animatortest::HostedControllerPlayable playableHost;
                AnimatorControllerPlayable& playable = *playableHost;
                playable.SetController(controller);
                ASSERT_TRUE(playable.IsReady()) << set;
                const ClipBindingSet& bindings = *playable.GetBindingSet();
                ASSERT_EQ(bindings.floatBindingCount, 5) << set;
                ASSERT_EQ(bindings.positionCount, transform ? 1 : 0) << set;
                size_t slot[5];
                for (int v = 0; v < 5; ++v)
                {
                    const char name[3] = {'f', char('0' + v), 0};
                    slot[v] = FloatSlotOf(bindings, name);
                    ASSERT_LT(slot[v], 5u) << set << " " << name;
                }
                // The set orders its slots its own way: the first clip's map
                // is not the identity, and the second's is the first's only
                // when their curves come in the same order.
                bool identity = true, same = true;
                for (int64_t s = 0; s < 5; ++s)
                {
                    identity = identity && bindings.maps->maps[0].floatMap[s] == s;
                    same = same && bindings.maps->maps[1].floatMap[s] == bindings.maps->maps[0].floatMap[s];
                }
                ASSERT_FALSE(identity) << set;
                ASSERT_EQ(same, sameOrder) << set;
                NoStateMessages sender;
                AnimatorPose whole;
                playable.UpdateStateMachines(0, 1.0f, &sender);
                playable.EvaluatePose(whole, nullptr);
                for (const auto& c : cases)
                {
                    playable.SetFloat(Id("a"), c.a);
                    playable.SetFloat(Id("b"), c.b);
                    playable.SetFloat(Id("c"), c.c);
                    playable.UpdateStateMachines(0, 1.0f, &sender);
                    const std::string at =
                        set + " at " + std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c);
                    AnimatorPose fresh;
                    playable.EvaluatePose(fresh, nullptr);
                    std::fill(whole.floats.begin(), whole.floats.end(), 9.0f);
                    std::fill(whole.floatSet.begin(), whole.floatSet.end(), uint8_t(0));
                    std::fill(whole.positions.begin(), whole.positions.end(), Vector3f(9, 9, 9));
                    std::fill(whole.positionSet.begin(), whole.positionSet.end(), uint8_t(0));
                    ASSERT_TRUE(playable.EvaluateWholePose(whole, nullptr, 0)) << at;
                    AnimatorPose job = whole;
                    std::fill(job.floats.begin(), job.floats.end(), 9.0f);
                    std::fill(job.positions.begin(), job.positions.end(), Vector3f(9, 9, 9));
                    ASSERT_TRUE(playable.EvaluateWholePose(job, nullptr, playable.GetBindingStamp())) << at;
                    for (const AnimatorPose* pose : {&fresh, &whole, &job})
                    {
                        const char* way = pose == &fresh ? " layer" : pose == &whole ? " whole" : " job";
                        ASSERT_EQ(pose->floats.size(), 5u) << at << way;
                        for (int v = 0; v < 5; ++v)
                        {
                            const float got = pose->floats[slot[v]];
                            EXPECT_EQ(got, c.floats[v]) << at << way << " f" << v;
                            EXPECT_FALSE(std::signbit(got) && c.floats[v] == 0.0f) << at << way << " f" << v;
                            EXPECT_EQ(pose->floatSet[slot[v]], 1) << at << way << " f" << v;
                        }
                        ASSERT_EQ(pose->positions.size(), transform ? 1u : 0u) << at << way;
                        if (transform)
                        {
                            EXPECT_EQ(pose->positions[0].x, c.position[0]) << at << way;
                            EXPECT_EQ(pose->positions[0].y, c.position[1]) << at << way;
                            EXPECT_EQ(pose->positions[0].z, c.position[2]) << at << way;
                            EXPECT_EQ(pose->positionSet[0], 1) << at << way;
                        }
                    }
                }
            }
            Object::DestroyObject(controller);
            for (AnimationClip* clip : clips)
                Object::DestroyObject(clip);
        }
    CleanupPlayableSystem();
}

// The clip time a state's time samples at: a float "f" rising from 0 at 0 s
// to 2 at 2 s at a slope of 1, so its value is the clip time exactly. A time
// inside the first play (0 included, the length not) is sampled as it is,
// looping or not; past it a looping state starts over (2 s is 0 again, 2.5 s
// is 0.5) and a clamped one holds the end (2). The times are sums of
// quarters and halves, exact in floats; each is sampled by the whole pose
// and by the layer's own steps.
// Setting the controller enters the default state at time 0, before any
// update: its clip already samples there (f = t over two seconds gives 0),
// and the first update, of 0.5 s, moves it on to 0.5 (a quarter of the clip).
TEST(AnimatorControllerPlayableTest, TheStatesEnterAsTheControllerIsSetAndTheFirstUpdateMovesThem)
{
    InitializePlayableSystem();
    AnimationClip* ramp = CreateObjectFromCode<AnimationClip>();
    FloatCurve f;
    for (float t : {0.0f, 2.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = t;
        k.inSlope = k.outSlope = 1.0f;
        f.curve.GetKeysForEditing().push_back(k);
    }
    f.attribute = CoreString("f");
    f.classID = kClassID_NovaBehaviour;
    ramp->m_FloatCurves.push_back(f);
    ramp->BuildMuscleClipFromCurves(true);
    AnimatorController* controller = OneStateController(ramp);
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        const StateClipInput& input = playable.GetStateMachineWorkspace(0)->mixers[0].sides[0]->inputs[0];
        AnimatorStateInfoData info;
        const struct Step
        {
            float dt, localTime, normalizedTime, value;
        } steps[] = {{-1, 0, 0, 0}, {0.5f, 0.5f, 0.25f, 0.5f}};
        NoStateMessages sender;
        for (const Step& s : steps)
        {
            if (s.dt >= 0)
                playable.UpdateStateMachines(s.dt, 1.0f, &sender);
            EXPECT_EQ(input.clipIndex, 0u) << s.dt;
            EXPECT_EQ(input.weight, 1.0f) << s.dt;
            EXPECT_EQ(input.localTime, s.localTime) << s.dt;
            ASSERT_TRUE(playable.GetLayerStateInfo(0, 0, info)) << s.dt;
            EXPECT_EQ(uint32_t(info.nameHash), Id("A")) << s.dt;
            EXPECT_EQ(info.normalizedTime, s.normalizedTime) << s.dt;
            AnimatorPose pose;
            playable.EvaluatePose(pose, nullptr);
            ASSERT_EQ(pose.floats.size(), 1u) << s.dt;
            EXPECT_EQ(pose.floats[0], s.value) << s.dt;
        }
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(ramp);
    CleanupPlayableSystem();
}

TEST(AnimatorControllerPlayableTest, AStateSamplesItsClipAtItsTimeInsideTheClipWrappedOrClampedOutside)
{
    InitializePlayableSystem();
    AnimationClip* ramp = CreateObjectFromCode<AnimationClip>();
    FloatCurve f;
    for (float t : {0.0f, 2.0f})
    {
        Keyframe k;
        k.time = t;
        k.value = t;
        k.inSlope = k.outSlope = 1.0f;
        f.curve.GetKeysForEditing().push_back(k);
    }
    f.attribute = CoreString("f");
    f.classID = kClassID_NovaBehaviour;
    ramp->m_FloatCurves.push_back(f);
    ramp->BuildMuscleClipFromCurves(true);
    // The clamped state plays a clip that does not loop either.
    AnimationClip* once = CreateObjectFromCode<AnimationClip>();
    once->m_FloatCurves.push_back(f);
    once->BuildMuscleClipFromCurves(false);
    const struct Step
    {
        float dt, localTime, looped, clamped;
    } steps[] = {
        {0, 0, 0, 0},           {0.5f, 0.5f, 0.5f, 0.5f}, {1.25f, 1.75f, 1.75f, 1.75f},
        {0.25f, 2.0f, 0, 2.0f}, {0.5f, 2.5f, 0.5f, 2.0f}, {2.0f, 4.5f, 0.5f, 2.0f},
    };
    for (bool loop : {true, false})
    {
        Controller d;
        StateMachine sm;
        State state;
        state.name = "Ramp";
        state.loop = loop;
        state.tree.resize(1);
        state.tree[0].clip = 0;
        sm.states = {state};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, 0}};
        AnimatorController* controller = ControllerOf(d, {loop ? ramp : once});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady());
            ASSERT_EQ(playable.GetBindingSet()->floatBindingCount, 1);
            NoStateMessages sender;
            AnimatorPose pose;
            playable.UpdateStateMachines(0, 1.0f, &sender);
            playable.EvaluatePose(pose, nullptr);
            for (const Step& s : steps)
            {
                playable.UpdateStateMachines(s.dt, 1.0f, &sender);
                const std::string at = std::string(loop ? "looping" : "clamped") + " at " + std::to_string(s.localTime);
                const MotionSetMixer& mixer = playable.GetStateMachineWorkspace(0)->mixers[0];
                ASSERT_EQ(mixer.sides[0]->inputs[0].localTime, s.localTime) << at;
                pose.floats[0] = 9.0f;
                ASSERT_TRUE(playable.EvaluateWholePose(pose, nullptr, playable.GetBindingStamp())) << at;
                EXPECT_EQ(pose.floats[0], loop ? s.looped : s.clamped) << at;
                AnimatorPose layer;
                playable.EvaluatePose(layer, nullptr);
                EXPECT_EQ(layer.floats[0], loop ? s.looped : s.clamped) << at << " (layer)";
            }
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(once);
    Object::DestroyObject(ramp);
    CleanupPlayableSystem();
}

// The controller playable answers the tree's gathering asks for itself: its
// controller's clips, itself as the controller playable, its controller as
// the asset.
TEST_F(AnimatorTest, TheControllerPlayableGathersItsControllersClips)
{
    Frame();
    AnimatorControllerPlayable* playable = animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    playable->CollectAnimationClips(clips);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], idle);
    EXPECT_EQ(clips[1], walk);
    std::vector<AnimationPlayable*> controllers;
    playable->CollectControllerPlayables(controllers);
    EXPECT_EQ(controllers, (std::vector<AnimationPlayable*>{playable}));
    EXPECT_EQ(playable->GetAnimationAsset(), controller);
    EXPECT_FALSE(playable->HasPendingChanges());
    // Its controller is linked both ways with the list it is given.
    DependencyList list;
    const int32_t before = controller->GetDependents().Size();
    playable->AddDependencies(list);
    EXPECT_EQ(list.Size(), 1);
    EXPECT_EQ(controller->GetDependents().Size(), before + 1);
    ClearLinks(list);
    EXPECT_EQ(controller->GetDependents().Size(), before);
}

// A clip playable in the animator's graph samples its clip at its own time
// into the slots the animator binds: walk moves "Body" 2 units per second
// along x, idle holds it at 5; a clip the animator does not bind writes
// nothing.
TEST_F(AnimatorTest, AClipPlayableSamplesItsClipAtItsTimeIntoTheAnimatorsSlots)
{
    Frame();
    const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->positionCount, 1);
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    ASSERT_NE(graph, nullptr);
    AnimationClipPlayable* playable = AddPlayable<AnimationClipPlayable>(graph);
    AnimatorEvaluationBlock state;
    state.bindingSet = set;
    struct Case
    {
        const char* what;
        AnimationClip* clip;
        double time;
        float scale, cycleOffset;
        bool loop;
        float x, position;
    };
    const Case cases[] = {
        {"walk at 0.25 s", walk, 0.25, 1, 0, false, 0.5f, 0.25f},
        // Backwards: 1 - 0.75 = 0.25 s into the clip.
        {"walk at 0.75 s backwards", walk, 0.75, -1, 0, false, 0.5f, 0.25f},
        // Past the end: a looping clip wraps to 0.5 s, another holds its end.
        {"walk at 1.5 s looping", walk, 1.5, 1, 0, true, 1.0f, 0.5f},
        // A quarter cycle later: 0.5 + 0.25 = 0.75 s.
        {"walk at 0.5 s, cycle offset 0.25", walk, 0.5, 1, 0.25f, true, 1.5f, 0.75f},
        {"idle", idle, 0.5, 1, 0, false, 5.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        playable->SetClip(c.clip);
        playable->SetTime(c.time);
        playable->SetTimeScale(c.scale);
        playable->SetCycleOffset(c.cycleOffset);
        playable->SetLoop(c.loop);
        AnimatorPassOutput final;
        EvaluationPassContext context;
        RunEvaluationPass(playable->GetHandle(), 1.0f, state, context, final, kAnimationPass);
        ASSERT_EQ(final.pose.positions.size(), 1u) << c.what;
        EXPECT_EQ(final.pose.positionSet[0], 1) << c.what;
        EXPECT_NEAR(final.pose.positions[0].x, c.x, 1e-4f) << c.what;
        EXPECT_NEAR(playable->GetClipPosition(), c.position, 1e-5f) << c.what;
    }
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    playable->CollectAnimationClips(clips);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], idle);
    EXPECT_EQ(playable->GetAnimationAsset(), idle);

    // Not one of the animator's clips: bound, but nothing to write.
    AnimationClip* other = CreateObjectFromCode<AnimationClip>();
    Vector3Curve hold;
    hold.path = "Body";
    hold.curve.GetKeysForEditing().push_back(Key(0, Vector3f(9, 0, 0), Vector3f(0, 0, 0)));
    hold.curve.GetKeysForEditing().push_back(Key(1, Vector3f(9, 0, 0), Vector3f(0, 0, 0)));
    other->m_PositionCurves.push_back(hold);
    other->BuildMuscleClipFromCurves(true);
    playable->SetClip(other);
    AnimatorPassOutput none;
    EvaluationPassContext context;
    RunEvaluationPass(playable->GetHandle(), 1.0f, state, context, none, kAnimationPass);
    EXPECT_TRUE(none.pose.positions.empty());
    graph->DestroyPlayable(playable->GetHandle());
    Object::DestroyObject(other);
}

// A looping clip with loop blend ends its cycle where it starts: walk's
// stop-to-start difference (0 - 2) is spread over the cycle by the clip
// position, so 2 t - 2 t = 0 everywhere; without loop blend walk reads 2 t,
// and idle, whose ends agree, is unchanged.
TEST_F(AnimatorTest, AClipPlayableWithLoopBlendEndsItsCycleWhereItStarts)
{
    Frame();
    const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
    ASSERT_NE(set, nullptr);
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    ASSERT_NE(graph, nullptr);
    AnimationClipPlayable* playable = AddPlayable<AnimationClipPlayable>(graph);
    AnimatorEvaluationBlock state;
    state.bindingSet = set;
    const struct Case
    {
        const char* what;
        AnimationClip* clip;
        bool loopBlend;
        double time;
        float x;
    } cases[] = {
        {"walk at 0.25 s", walk, true, 0.25, 0.0f},
        {"walk at 0.75 s", walk, true, 0.75, 0.0f},
        {"walk at 1.25 s, the next cycle", walk, true, 1.25, 0.0f},
        {"walk without loop blend", walk, false, 0.25, 0.5f},
        {"idle", idle, true, 0.5, 5.0f},
    };
    for (const Case& c : cases)
    {
        ClipMuscleConstant& muscle = *c.clip->GetMuscleClip();
        const bool loopTime = muscle.m_LoopTime, loopBlend = muscle.m_LoopBlend;
        muscle.m_LoopTime = true;
        muscle.m_LoopBlend = c.loopBlend;
        playable->SetClip(c.clip);
        playable->SetTime(c.time);
        AnimatorPassOutput final;
        EvaluationPassContext context;
        RunEvaluationPass(playable->GetHandle(), 1.0f, state, context, final, kAnimationPass);
        muscle.m_LoopTime = loopTime;
        muscle.m_LoopBlend = loopBlend;
        ASSERT_EQ(final.pose.positions.size(), 1u) << c.what;
        EXPECT_EQ(final.pose.positionSet[0], 1) << c.what;
        EXPECT_NEAR(final.pose.positions[0].x, c.x, 1e-4f) << c.what;
    }
    graph->DestroyPlayable(playable->GetHandle());
}

// Under an additive layer a clip playable gives its clip's difference from
// its start (it stores no reference pose): idle holds "Body" at 5, so it adds
// nothing over walk's 2 t (0.5 at 0.25 s), where its full values would add 5;
// walk, which starts at 0, adds 0.5 over idle's 5. A clip changed below the
// mixer is bound again: the tree's top is flagged with it.
TEST_F(AnimatorTest, AnAdditiveLayersClipPlayableGivesItsDifferenceFromItsStart)
{
    Frame();
    const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
    ASSERT_NE(set, nullptr);
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    ASSERT_NE(graph, nullptr);
    AnimationClipPlayable* below = AddPlayable<AnimationClipPlayable>(graph);
    AnimationClipPlayable* above = AddPlayable<AnimationClipPlayable>(graph);
    AnimationLayerMixerPlayable* layers = AddPlayable<AnimationLayerMixerPlayable>(graph);
    layers->SetInputCount(2);
    ASSERT_TRUE(Connect(below, -1, layers, 0));
    ASSERT_TRUE(Connect(above, -1, layers, 1));
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 1.0f);
    layers->SetLayerAdditive(1, true);
    AnimatorEvaluationBlock state;
    state.bindingSet = set;
    const struct Case
    {
        const char* what;
        AnimationClip *base, *added;
        float x;
    } cases[] = {
        {"idle over walk", walk, idle, 0.5f},
        {"walk over idle", idle, walk, 5.5f},
    };
    for (const Case& c : cases)
    {
        below->SetClip(c.base);
        above->SetClip(c.added);
        below->SetTime(0.25);
        above->SetTime(0.25);
        AnimatorPassOutput final;
        EvaluationPassContext context;
        RunEvaluationPass(layers->GetHandle(), 1.0f, state, context, final, kAnimationPass);
        ASSERT_EQ(final.pose.positions.size(), 1u) << c.what;
        EXPECT_NEAR(final.pose.positions[0].x, c.x, 1e-4f) << c.what;
    }
    // Alone, an additive input of idle is no change at all.
    above->SetClip(idle);
    AnimatorPassOutput alone;
    EvaluationPassContext additive;
    additive.additive = true;
    RunEvaluationPass(above->GetHandle(), 1.0f, state, additive, alone, kAnimationPass);
    ASSERT_EQ(alone.pose.positions.size(), 1u);
    EXPECT_NEAR(alone.pose.positions[0].x, 0.0f, 1e-5f);
    graph->DestroyPlayable(layers->GetHandle());
    graph->DestroyPlayable(above->GetHandle());
    graph->DestroyPlayable(below->GetHandle());
}

// A clip playable reports the stretch of its clip played since the previous
// time change as an event window, at the weight the tree gives it; layers of
// weight 0 give none, and a playable at weight 0 only while its state enters.
// Its first update that takes time enters the clip: that window starts a
// hair before the time, the next update's where the time was.
TEST_F(AnimatorTest, AClipPlayableReportsTheClipTimeItCoveredForEvents)
{
    Frame();
    const ClipBindingSet* set = animator->GetControllerPlayable()->GetBindingSet();
    PlayableGraph* graph = animator->GetGraphHandle().Resolve();
    AnimationClipPlayable* clip = AddPlayable<AnimationClipPlayable>(graph);
    AnimationMixerPlayable* mixer = AddPlayable<AnimationMixerPlayable>(graph);
    AnimationLayerMixerPlayable* layers = AddPlayable<AnimationLayerMixerPlayable>(graph);
    mixer->SetInputCount(1);
    layers->SetInputCount(1);
    ASSERT_TRUE(Connect(clip, -1, mixer, 0));
    ASSERT_TRUE(Connect(mixer, -1, layers, 0));
    mixer->SetInputWeight(0, 0.5f);
    layers->SetInputWeight(0, 1.0f);
    AnimationEvent step;
    step.time = 0.5f;
    step.functionName = "Step";
    walk->m_Events.push_back(step);
    clip->SetClip(walk);
    clip->SetDuration(10);
    clip->SetWrapMode(kPlayableWrapHold);
    clip->SetTime(0.25);
    clip->UpdateTime(0); // the set time holds once
    std::vector<AnimationEventWindow> windows;
    // Nothing before the first update that takes time.
    layers->CollectClipEvents(windows, 1.0f);
    EXPECT_TRUE(windows.empty());
    EXPECT_EQ(clip->GetFirstEvaluationMarker(), 0);
    clip->UpdateTime(0.5); // 0.25 -> 0.75, entering
    EXPECT_EQ(clip->GetFirstEvaluationMarker(), 1);
    EXPECT_EQ(clip->GetPendingMessages(), uint32_t(kStateMessageEnter));
    AnimatorEvaluationBlock state;
    state.bindingSet = set;
    AnimatorPassOutput out;
    EvaluationPassContext context;
    RunEvaluationPass(clip->GetHandle(), 1.0f, state, context, out, kAnimationPass);

    layers->CollectClipEvents(windows, 1.0f);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].clip, walk);
    EXPECT_NEAR(windows[0].previousTime, 0.25f - 0.000001f, 1e-7f);
    EXPECT_NEAR(windows[0].currentTime, 0.75f, 1e-6f);
    EXPECT_EQ(windows[0].clipInfo.weight, 0.5f); // 1 x the mixer's port 0.5
    EXPECT_EQ(windows[0].clipInfo.clipInstanceID, walk->GetInstanceID());
    EXPECT_EQ(windows[0].speed, 1.0f);

    // The next update: no message, the window from where the time was.
    windows.clear();
    clip->UpdateTime(0.125); // 0.75 -> 0.875
    EXPECT_EQ(clip->GetFirstEvaluationMarker(), 2);
    EXPECT_EQ(clip->GetPendingMessages(), uint32_t(kStateMessageNone));
    layers->CollectClipEvents(windows, 1.0f);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NEAR(windows[0].previousTime, 0.75f, 1e-6f);
    EXPECT_NEAR(windows[0].currentTime, 0.875f, 1e-6f);
    // A set time: the next window starts where the time was, not where the
    // update before it started.
    windows.clear();
    clip->SetTime(0.3125);
    layers->CollectClipEvents(windows, 1.0f);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NEAR(windows[0].previousTime, 0.875f, 1e-6f);
    EXPECT_NEAR(windows[0].currentTime, 0.3125f, 1e-6f);
    clip->UpdateTime(0.125); // the set time holds once, and its window with it
    windows.clear();
    layers->CollectClipEvents(windows, 1.0f);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NEAR(windows[0].previousTime, 0.875f, 1e-6f);

    // A layer of weight 0 gives nothing; at weight 0 the clip speaks only
    // while its state enters, a hair before its previous time.
    windows.clear();
    layers->SetLayerWeight(0, 0.0f);
    layers->CollectClipEvents(windows, 1.0f);
    EXPECT_TRUE(windows.empty());
    mixer->SetInputWeight(0, 0.0f);
    mixer->CollectClipEvents(windows, 1.0f);
    EXPECT_TRUE(windows.empty());
    clip->SetPendingMessages(kStateMessageEnter);
    mixer->CollectClipEvents(windows, 1.0f);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].clipInfo.weight, 0.0f);
    EXPECT_NEAR(windows[0].previousTime, 0.875f - 0.000001f, 1e-7f);
    walk->m_Events.clear();
}

// In the frame loop the graph's preparation runs the animator's state
// machines, once a frame, at the playback state's speed: with speed 2 Idle
// (1 s) moves on by 2 x 0.1 s each frame, once; the animator's own update does
// not run them again.
TEST_F(AnimatorTest, TheFramesPreparationRunsTheStateMachinesOnceAtThePlaybackSpeed)
{
    Frame();
    Frame();
    AnimatorControllerPlayable* playable = animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    ASSERT_NE(playable->GetPlaybackState(), nullptr);
    playable->GetPlaybackState()->speed = 2.0f;
    AnimatorStateInfoData before;
    ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kStateInfoCurrent, before));
    for (int frame = 1; frame <= 3; ++frame)
    {
        Frame();
        AnimatorStateInfoData now;
        ASSERT_TRUE(animator->GetAnimatorStateInfo(0, kStateInfoCurrent, now));
        EXPECT_EQ(now.nameHash, int32_t(Id("Idle")));
        EXPECT_NEAR(now.normalizedTime - before.normalizedTime, 0.2f * float(frame), 1e-4f) << frame;
        EXPECT_FALSE(playable->TakePreparedUpdate()) << "the animator's update took the frame's preparation";
    }
}
