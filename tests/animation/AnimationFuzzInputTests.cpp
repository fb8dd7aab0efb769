#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "tests/support/AnimationBindingFuzzBody.h"
#include "tests/support/AnimationFuzzBodies.h"
#include "tests/support/LayerMaskFuzzBody.h"
#include "tests/support/LayerMaskSeeds.h"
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

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t w = 0;
    std::memcpy(&w, &bytes[at], 4);
    return w;
}

void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t w)
{
    std::memcpy(&bytes[at], &w, 4);
}

// Where the first mask element of a stored controller starts: "Arm"'s path
// hash followed by its weight 1.
size_t FirstMaskElement(const std::vector<uint8_t>& bytes)
{
    const uint32_t hash = AnimatorNameID("Arm"), one = 0x3F800000u;
    for (size_t at = 4; at + 8 <= bytes.size(); at += 4)
        if (WordAt(bytes, at) == hash && WordAt(bytes, at + 4) == one)
            return at;
    return 0;
}

// Stored controllers of masked and additive layers, whole and damaged, played
// over clips that bind transforms inside and outside the masks: the whole
// ones play, and no damaged one crashes or reads past its masks.
TEST(AnimationFuzzInputTest, DamagedLayerMasksAreRefusedOrPlayedSafely)
{
    InitializePlayableSystem();
    {
        LayerMaskFuzzClips clips;
        for (int variant = 0; variant < 3; ++variant)
        {
            const std::vector<uint8_t> valid = LayerMaskSeedBytes(variant);
            EXPECT_TRUE(FuzzLayerMaskBytes(clips, valid.data(), valid.size())) << variant;
            FeedDamagedCopies(valid, [&](const uint8_t* data, size_t size) { FuzzLayerMaskBytes(clips, data, size); });
        }
    }
    CleanupPlayableSystem();
}

// A mask whose stored count its elements do not fill (one more, or a count
// past the data) and a layer blending mode other than override (0) and
// additive (1) are refused, each with a message.
TEST(AnimationFuzzInputTest, MaskCountsPastTheirElementsAndUnknownBlendingModesAreRefused)
{
    const std::vector<uint8_t> valid = LayerMaskSeedBytes(0);
    const size_t element = FirstMaskElement(valid);
    ASSERT_GT(element, 0u);
    // The count before the two elements; after them the layer's binding, its
    // blending mode (1, additive) and its weight 0.5.
    ASSERT_EQ(WordAt(valid, element - 4), 2u);
    const size_t mode = element + 16 + 4;
    ASSERT_EQ(WordAt(valid, mode), 1u);
    ASSERT_EQ(WordAt(valid, mode + 4), 0x3F000000u);
    const struct
    {
        size_t at;
        uint32_t word;
    } cases[] = {
        {element - 4, 3u}, {element - 4, 0x7FFFFFFFu}, {element - 4, 0xFFFFFFFFu}, {mode, 2u}, {mode, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = valid;
        SetWord(bytes, c.at, c.word);
        LogCapture log;
        auto controller = MakeObject<AnimatorController>();
        ReadObject(*controller, bytes);
        EXPECT_EQ(controller->GetControllerConstant(true), nullptr) << c.at << " " << c.word;
        EXPECT_FALSE(log.Take().empty()) << c.at << " " << c.word;
    }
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
    // Found by fuzzing: Panel's transform under the renderer's property slot
    // (custom type 26, "m_ReceiveShadows") once bound and wrote a renderer's
    // flags past the end of the rect transform.
    const uint8_t transformAsRenderer[] = {0xa1, 0xa1, 0xa1, 0x6a, 0x00, 0x68, 0x52,
                                           0xae, 0xae, 0x7f, 0xae, 0xae, 0xae, 0xae};
    EXPECT_EQ(FuzzGenericBindingBytes(scene, transformAsRenderer, sizeof transformAsRenderer), 0);
    for (GameObject* go : {scene.objects[2], scene.objects[1], scene.objects[0]})
        DestroyImmediateChecked(go);
}
