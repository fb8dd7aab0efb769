// Layers that add to the ones below and layers behind skeleton masks, with
// the corrections clips get as they are sampled: the difference from their
// reference pose for additive layers, and the start-to-stop difference
// spread over the cycle for clips with loop pose. Values are worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/animator/AnimatorEvaluationPasses.h"
#include "engine/animation/controller/ValueArrayBlend.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "tests/animation/animator/HostedControllerPlayable.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
AnimatorPose PoseOf(std::vector<Vector3f> positions, std::vector<Quaternionf> rotations, std::vector<float> floats,
                    std::vector<uint8_t> positionSet, std::vector<uint8_t> rotationSet, std::vector<uint8_t> floatSet)
{
    AnimatorPose p;
    p.positions = std::move(positions);
    p.rotations = std::move(rotations);
    p.floats = std::move(floats);
    p.positionSet = std::move(positionSet);
    p.rotationSet = std::move(rotationSet);
    p.floatSet = std::move(floatSet);
    return p;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

void ExpectNear(const Quaternionf& a, const Quaternionf& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    EXPECT_NEAR(a.w, b.w, 1e-5f) << what;
}

const float kHalf = std::sqrt(0.5f);
} // namespace

TEST(LayerBlend, OverrideAdditiveMaskedAndBaseValuesByHand)
{
    // Two positions, one rotation, one float; below: position 0 and the float
    // were written by a lower layer, position 1 and the rotation were not.
    const AnimatorPose base =
        PoseOf({{10, 0, 0}, {20, 0, 0}}, {Quaternionf(0, 0, kHalf, kHalf)}, {100}, {1, 1}, {1}, {1});
    const AnimatorPose layer = PoseOf({{3, 0, 0}, {4, 2, 0}}, {Quaternionf(0, 0, kHalf, kHalf)}, {4}, {1, 1}, {1}, {1});
    struct Row
    {
        const char* what;
        bool additive;
        float w;
        bool withBase;
        bool maskOutPosition1;
        Vector3f p0, p1;
        Quaternionf r;
        float f;
    };
    // Over position 0 = (1, 0, 0) and float 2 from below. Additive rotation
    // at 0.5 over the base's 90 degrees about z: the layer's 90 degrees
    // weighted to (0, 0, 0.3536, 0.7071) normalised, 53.13 degrees, so 143.13
    // degrees in all: (0, 0, sin 71.57, cos 71.57) = (0, 0, 0.94868, 0.31623).
    const float s7157 = 0.9486833f, c7157 = 0.3162278f;
    const Row rows[] = {
        {"override 0.3",
         false,
         0.3f,
         true,
         false,
         {1.6f, 0, 0},
         {20 + 0.3f * (4 - 20), 0.6f, 0},
         Quaternionf(0, 0, kHalf, kHalf),
         0.3f * 4 + 0.7f * 2},
        {"override 1 copies", false, 1.0f, true, false, {3, 0, 0}, {4, 2, 0}, Quaternionf(0, 0, kHalf, kHalf), 4},
        {"additive 0.5", true, 0.5f, true, false, {2.5f, 0, 0}, {22, 1, 0}, Quaternionf(0, 0, s7157, c7157), 4},
        {"no base: the layer stands",
         false,
         0.5f,
         false,
         false,
         {2, 0, 0},
         {4, 2, 0},
         Quaternionf(0, 0, kHalf, kHalf),
         3},
        {"masked out", false, 0.5f, true, true, {2, 0, 0}, {0, 0, 0}, Quaternionf(0, 0, kHalf, kHalf), 3},
    };
    // The same layer as its mixer leaves it: a value record and its mask.
    ValueConstant entries[4] = {
        {1, kValuePosition, 0}, {2, kValuePosition, 1}, {3, kValueQuaternion, 0}, {4, kValueFloat, 0}};
    ValueArrayConstant layout;
    layout.m_ValueArray.count = 4;
    layout.m_ValueArray.data.Set(entries);
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    ValueArray* values = CreateValueArray(layout, allocator);
    ValueArrayMask* marks = CreateValueArrayMask(layout, allocator);
    ASSERT_TRUE(values != nullptr && marks != nullptr);
    values->m_PositionValues[0] = float3{3, 0, 0, 0};
    values->m_PositionValues[1] = float3{4, 2, 0, 0};
    values->m_QuaternionValues[0] = float4{0, 0, kHalf, kHalf};
    values->m_FloatValues[0] = 4;
    SetValueArrayMask(*marks, true);
    for (const Row& r : rows)
        for (const bool fromValues : {false, true})
        {
            SCOPED_TRACE(fromValues ? "from value records" : "from a pose");
            AnimatorPose out = PoseOf({{1, 0, 0}, {0, 0, 0}}, {Quaternionf(0, 0, 0, 1)}, {2}, {1, 0}, {0}, {1});
            AnimatorValueMask mask;
            mask.positions = {1, uint8_t(r.maskOutPosition1 ? 0 : 1)};
            mask.rotations = {1};
            mask.scales = {};
            mask.floats = {0}; // floats pass whatever the mask says
            if (fromValues)
                BlendLayerPose(out, *values, *marks, r.withBase ? &base : nullptr, &mask, r.additive, r.w);
            else
                BlendLayerPose(out, layer, r.withBase ? &base : nullptr, &mask, r.additive, r.w);
            ExpectNear(out.positions[0], r.p0, r.what);
            if (!r.maskOutPosition1)
            {
                ExpectNear(out.positions[1], r.p1, r.what);
                EXPECT_EQ(out.positionSet[1], 1) << r.what;
            }
            else
            {
                ExpectNear(out.positions[1], Vector3f(0, 0, 0), r.what);
                EXPECT_EQ(out.positionSet[1], 0) << r.what;
            }
            ExpectNear(out.rotations[0], r.r, r.what);
            EXPECT_NEAR(out.floats[0], r.f, 1e-5f) << r.what;
        }
    DestroyValueArray(values, allocator);
    DestroyValueArrayMask(marks, allocator);
    // The identity added at any weight leaves the rotation below as it was.
    for (float w : {0.2f, 0.7f, 1.0f})
    {
        AnimatorPose out = PoseOf({}, {Quaternionf(0, 0, kHalf, kHalf)}, {}, {}, {1}, {});
        const AnimatorPose identity = PoseOf({}, {Quaternionf(0, 0, 0, 1)}, {}, {}, {1}, {});
        BlendLayerPose(out, identity, nullptr, nullptr, true, w);
        ExpectNear(out.rotations[0], Quaternionf(0, 0, kHalf, kHalf), "identity");
    }
}

namespace
{
KeyframeTpl<float> FloatKey(float t, float v, float slope)
{
    KeyframeTpl<float> k;
    k.time = t;
    k.value = v;
    k.inSlope = k.outSlope = slope;
    return k;
}

void AddPosition(AnimationClip* clip, const char* path, Vector3f v0, Vector3f v1)
{
    Vector3Curve c;
    c.path = path;
    c.curve.GetKeysForEditing().push_back(Key(0, v0, v1 - v0));
    c.curve.GetKeysForEditing().push_back(Key(1, v1, v1 - v0));
    clip->m_PositionCurves.push_back(c);
}

void AddFloat(AnimationClip* clip, const char* name, KeyframeTpl<float> a, KeyframeTpl<float> b)
{
    FloatCurve f;
    f.curve.GetKeysForEditing().push_back(a);
    f.curve.GetKeysForEditing().push_back(b);
    f.attribute = CoreString(name);
    f.classID = kClassID_NovaBehaviour;
    clip->m_FloatCurves.push_back(f);
}

// One state machine of one state per clip, one layer per machine.
AnimatorController* LayeredController(std::vector<AnimationClip*> clips, std::vector<Layer> layers,
                                      std::vector<std::vector<std::pair<std::string, float>>> masks)
{
    Controller d;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        State s;
        s.name = "S" + std::to_string(i);
        s.tree.resize(1);
        s.tree[0].clip = int32_t(i);
        StateMachine sm;
        sm.states = {s};
        d.stateMachines.push_back(sm);
    }
    d.layers = std::move(layers);
    d.layerMasks = std::move(masks);
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    controller->SetControllerConstant(BuildControllerConstant(d, controller->GetAllocator()), 1024);
    for (AnimationClip* clip : clips)
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    return controller;
}

// The pose slot of a binding: position slots follow the order of the set's
// position bindings.
size_t PositionSlot(const ClipBindingSet& set, const char* path)
{
    size_t slot = 0;
    for (int64_t i = 0; i < set.transformBindingCount; ++i)
        if (set.transformBindings[i].attribute == kBindTransformPosition)
        {
            if (set.transformBindings[i].path == Id(path))
                return slot;
            ++slot;
        }
    return ~size_t(0);
}
size_t FloatSlot(const ClipBindingSet& set, const char* name)
{
    for (int64_t s = 0; s < set.floatBindingCount; ++s)
        if (set.floatBindings[s].attribute == Id(name))
            return size_t(s);
    return ~size_t(0);
}
} // namespace

// Base: Body at x = 1, Arm at x = 0, f = 2. An additive layer at 0.5 whose
// clip moves Body from 0 to 4 (reference: its start, 0) and f from 1 to 3
// (reference 1): at 0.5 s its differences are 2 and 1, so Body = 1 + 0.5 * 2
// = 2 and f = 2 + 0.5 * 1 = 2.5. A masked override layer over them at 1
// sets Arm to 7 (in the mask) but not Body (left out), and f to 5 (floats
// pass every mask).
TEST(ControllerLayers, AnAdditiveLayerAddsItsDifferenceAndAMaskKeepsTransformsOut)
{
    InitializePlayableSystem();
    AnimationClip* base = CreateObjectFromCode<AnimationClip>();
    AddPosition(base, "Body", {1, 0, 0}, {1, 0, 0});
    AddPosition(base, "Arm", {0, 0, 0}, {0, 0, 0});
    AddFloat(base, "f", FloatKey(0, 2, 0), FloatKey(1, 2, 0));
    base->BuildMuscleClipFromCurves(true);
    AnimationClip* wobble = CreateObjectFromCode<AnimationClip>();
    AddPosition(wobble, "Body", {0, 0, 0}, {4, 0, 0});
    AddFloat(wobble, "f", FloatKey(0, 1, 2), FloatKey(1, 3, 2));
    wobble->BuildMuscleClipFromCurves(true);
    AnimationClip* arm = CreateObjectFromCode<AnimationClip>();
    AddPosition(arm, "Body", {9, 0, 0}, {9, 0, 0});
    AddPosition(arm, "Arm", {7, 0, 0}, {7, 0, 0});
    AddFloat(arm, "f", FloatKey(0, 5, 0), FloatKey(1, 5, 0));
    arm->BuildMuscleClipFromCurves(true);

    struct Row
    {
        const char* what;
        bool withMaskedLayer;
        float body, arm, f;
    };
    const Row rows[] = {
        {"base and additive", false, 2.0f, 0.0f, 2.5f},
        {"and the masked override", true, 2.0f, 7.0f, 5.0f},
    };
    for (const Row& r : rows)
    {
        std::vector<Layer> layers = {Layer{"Base", 0, 1, 0}, Layer{"Wobble", 1, 0.5f, 1}};
        std::vector<std::vector<std::pair<std::string, float>>> masks = {{}, {}};
        if (r.withMaskedLayer)
        {
            layers.push_back(Layer{"Arm", 2, 1, 0});
            masks.push_back({{"Arm", 1.0f}, {"Body", 0.0f}});
        }
        AnimatorController* controller = LayeredController({base, wobble, arm}, layers, masks);
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady()) << r.what;
            const ClipBindingSet& set = *playable.GetBindingSet();
            NoMessages sender;
            AnimatorPose pose;
            playable.UpdateStateMachines(0, 1, &sender);
            playable.UpdateStateMachines(0.5f, 1, &sender);
            playable.EvaluatePose(pose, nullptr);
            EXPECT_NEAR(pose.positions[PositionSlot(set, "Body")].x, r.body, 1e-4f) << r.what;
            EXPECT_NEAR(pose.positions[PositionSlot(set, "Arm")].x, r.arm, 1e-4f) << r.what;
            EXPECT_NEAR(pose.floats[FloatSlot(set, "f")], r.f, 1e-4f) << r.what;
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(base);
    Object::DestroyObject(wobble);
    Object::DestroyObject(arm);
    CleanupPlayableSystem();
}

// v rises from 0 to 2 with flat ends, v(t) = 2 (3 t^2 - 2 t^3). With loop
// pose the start-to-stop difference (0 - 2) is spread over the cycle:
// v(t) - 2 t, so 0 at the start, -0.1875 at 0.25, 0 at the middle, 0.1875
// at 0.75 and back at 0 where the cycle wraps; without it v(0.25) = 0.3125.
TEST(ClipCorrections, LoopPoseSpreadsTheStartToStopDifferenceOverTheCycle)
{
    InitializePlayableSystem();
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    AddFloat(clip, "v", FloatKey(0, 0, 0), FloatKey(1, 2, 0));
    clip->BuildMuscleClipFromCurves(true);
    AnimatorController* controller = OneStateController(clip);
    for (bool loopPose : {true, false})
    {
        clip->GetMuscleClip()->m_LoopBlend = loopPose;
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller);
        ASSERT_TRUE(playable.IsReady());
        NoMessages sender;
        AnimatorPose pose;
        const float expected[] = {0.0f, -0.1875f, 0.0f, 0.1875f, 0.0f};
        const float plain[] = {0.0f, 0.3125f, 1.0f, 1.6875f, 0.0f};
        playable.UpdateStateMachines(0, 1, &sender);
        for (int i = 0; i < 5; ++i)
        {
            if (i > 0)
                playable.UpdateStateMachines(0.25f, 1, &sender);
            playable.EvaluatePose(pose, nullptr);
            EXPECT_NEAR(pose.floats[0], loopPose ? expected[i] : plain[i], 1e-4f) << i << " " << loopPose;
        }
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
}

TEST(ControllerLayers, BlendingModesOutOfRangeAreRefused)
{
    for (int32_t mode : {-1, 0, 1, 2})
    {
        Controller d;
        StateMachine sm;
        sm.states = {State()};
        d.stateMachines = {sm};
        d.layers = {Layer{"Base", 0, 1, mode}};
        // The controller owns the constant, and frees it with itself.
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        ControllerConstant* c = BuildControllerConstant(d, controller->GetAllocator());
        controller->SetControllerConstant(c, 1024);
        const char* problem = nullptr;
        const bool valid = ValidateControllerConstant(*c, 0, &problem);
        Object::DestroyObject(controller);
        EXPECT_EQ(valid, mode == 0 || mode == 1) << mode;
        if (!valid)
        {
            EXPECT_STREQ(problem, "layer blending mode out of range");
        }
    }
}

// One state S plays a clip of 1 s on the base layer and, on a layer synced
// to the same machine at weight 0.5, a clip of 2 s. When the synced layer
// counts towards the timing, the state's length is its motion sets' blend:
// (1 - 0.5) * 1 + 0.5 * 2 = 1.5 s, so an update of 0.25 s moves its time by
// 0.25 / 1.5 = 1/6; otherwise the base layer's 1 s alone gives 0.25.
TEST(ControllerLayers, ASyncedLayerThatAffectsTimingBlendsTheStatesLength)
{
    InitializePlayableSystem();
    AnimationClip* shortClip = CreateObjectFromCode<AnimationClip>();
    AddFloat(shortClip, "f", FloatKey(0, 0, 1), FloatKey(1, 1, 1));
    shortClip->BuildMuscleClipFromCurves(true);
    AnimationClip* longClip = CreateObjectFromCode<AnimationClip>();
    AddFloat(longClip, "g", FloatKey(0, 0, 1), FloatKey(2, 2, 1));
    longClip->BuildMuscleClipFromCurves(true);
    struct Row
    {
        bool affects;
        float length, time;
    };
    const Row rows[] = {{true, 1.5f, 0.25f / 1.5f}, {false, 1.0f, 0.25f}};
    for (const Row& r : rows)
    {
        Controller d;
        State s;
        s.name = "S";
        s.tree.resize(1);
        s.tree[0].clip = 0;
        s.syncedTrees.resize(1);
        s.syncedTrees[0].resize(1);
        s.syncedTrees[0][0].clip = 1;
        StateMachine sm;
        sm.states = {s};
        d.stateMachines = {sm};
        Layer synced{"Synced", 0, 0.5f, 0};
        synced.syncedAffectsTiming = r.affects;
        d.layers = {Layer{"Base", 0, 1, 0}, synced};
        AnimatorController* controller = ControllerOf(d, {shortClip, longClip});
        {
            animatortest::HostedControllerPlayable playableHost;
            AnimatorControllerPlayable& playable = *playableHost;
            playable.SetController(controller);
            ASSERT_TRUE(playable.IsReady()) << r.affects;
            NoMessages sender;
            playable.UpdateStateMachines(0, 1, &sender);
            playable.UpdateStateMachines(0.25f, 1, &sender);
            AnimatorStateInfoData info;
            ASSERT_TRUE(playable.GetLayerStateInfo(0, kStateInfoCurrent, info)) << r.affects;
            EXPECT_NEAR(info.length, r.length, 1e-5f) << r.affects;
            EXPECT_NEAR(info.normalizedTime, r.time, 1e-5f) << r.affects;
        }
        Object::DestroyObject(controller);
    }
    Object::DestroyObject(shortClip);
    Object::DestroyObject(longClip);
    CleanupPlayableSystem();
}
