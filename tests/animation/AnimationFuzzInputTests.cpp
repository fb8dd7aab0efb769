#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "tests/support/AnimationBindingFuzzBody.h"
#include "tests/support/AnimationFuzzBodies.h"
#include "tests/support/LogCapture.h"

using namespace controllerdesc;

namespace
{
// Damaged copies of valid bytes: cut short, bytes flipped, and 4-byte words
// overwritten with a huge count, a negative count and a NaN, at every stride.
template <typename Body> void FeedDamagedCopies(const std::vector<uint8_t>& valid, Body body)
{
    LogCapture quiet;
    for (size_t cut = 0; cut < valid.size(); cut += 5)
        body(valid.data(), cut);
    const uint32_t words[] = {0xFFFFFFFFu, 0x7FFFFFF0u, 0x80000000u, 0x7FC00000u, 30001u, 3u};
    for (size_t at = 0; at + 4 <= valid.size(); at += 4)
        for (uint32_t w : words)
        {
            std::vector<uint8_t> copy = valid;
            std::memcpy(&copy[at], &w, 4);
            body(copy.data(), copy.size());
        }
    for (size_t at = 0; at < valid.size(); at += 3)
    {
        std::vector<uint8_t> copy = valid;
        copy[at] ^= 0x5A;
        body(copy.data(), copy.size());
    }
}

TEST(AnimationFuzzInputTest, DamagedClipsAreReadAndSampledSafely)
{
    auto clip = MakeObject<AnimationClip>();
    for (int c = 0; c < 3; ++c)
    {
        FloatCurve f;
        f.attribute = "value";
        for (int k = 0; k < 4; ++k)
        {
            Keyframe key;
            key.time = float(3 - k) * 0.5f; // out of order on purpose
            key.value = k == 2 ? __builtin_nanf("") : float(k);
            key.inSlope = key.outSlope = float(c);
            f.curve.GetKeysForEditing().push_back(key);
        }
        clip->m_FloatCurves.push_back(f);
    }
    AnimationEvent e;
    e.time = 0.5f;
    e.functionName = "Tick";
    clip->m_Events.push_back(e);
    clip->BuildMuscleClipFromCurves(true);
    const std::vector<uint8_t> valid = WriteObject(*clip);
    FeedDamagedCopies(valid, &FuzzAnimationClipBytes);
}

TEST(AnimationFuzzInputTest, DamagedControllersAreRefusedOrRunSafely)
{
    Controller d;
    d.parameters = {{"x", kValueFloat}, {"go", kValueTrigger}};
    StateMachine sm;
    State a;
    a.name = "A";
    BlendNode root;
    root.type = kBlendTree1D;
    root.parameterX = "x";
    root.children = {1, 2};
    root.thresholds = {0, 1};
    BlendNode l0, l1;
    l0.clip = 0;
    l1.clip = 1;
    a.tree = {root, l0, l1};
    Transition t;
    t.destination = kSelectorStateEncoding;
    t.conditions = {{kConditionIf, "go"}};
    a.transitions.push_back(t);
    State b;
    b.name = "B";
    b.tree = {l1};
    sm.states = {a, b};
    Selector entry;
    entry.name = "Entry";
    entry.transitions = {{1, {}}};
    sm.selectors.push_back(entry);
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    auto controller = MakeObject<AnimatorController>();
    controller->SetControllerConstant(BuildControllerConstant(d, controller->GetAllocator()), 1024);
    controller->m_AnimationClips.resize(2);
    const std::vector<uint8_t> valid = WriteObject(*controller);
    FeedDamagedCopies(valid, &FuzzAnimatorControllerBytes);
}
} // namespace

// Generated binding records of every kind against the fuzz target's
// hierarchy: the known fields bind (inside their targets, or the body would
// abort), and whatever else the records name binds nothing.
TEST(AnimationFuzzInputTest, GenericBindingsBindNothingOrInsideTheirTarget)
{
    LogCapture quiet;
    BindingFuzzScene scene;
    std::vector<uint8_t> bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 12 * 600; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(uint8_t(state >> 24));
    }
    const int bound = FuzzGenericBindingBytes(scene, bytes.data(), bytes.size());
    EXPECT_GT(bound, 0);
    // A record that names Panel's anchored x as a float curve binds it.
    uint8_t record[12] = {1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x40}; // value 3.0
    EXPECT_EQ(FuzzGenericBindingBytes(scene, record, sizeof record), 1);
    EXPECT_EQ(static_cast<UI::RectTransform*>(scene.objects[1]->QueryComponent<Transform>())->GetAnchoredPosition().x,
              3.0f);
    for (GameObject* go : {scene.objects[2], scene.objects[1], scene.objects[0]})
        DestroyImmediateChecked(go);
}
