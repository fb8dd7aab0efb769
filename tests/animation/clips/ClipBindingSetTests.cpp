/*
 * Builds small animation clips in memory, merges them with CreateClipBindingSet and checks which
 * slots the merged set gives to their curves. Each test fills a clip's curve lists first and then
 * runs BuildMuscleClipFromCurves, since the set is made from the built clips. The results are read
 * through the per-clip maps, which are indexed by shared slot and hold that clip's own curve
 * index, or -1 where the clip has no such curve. Sets are handed back to DestroyClipBindingSet
 * with the allocator that made them.
 */
#include <gtest/gtest.h>

#include "Runtime/Nova/NovaScript.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/core/hash/Crc32.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Hashes the characters without the terminating zero, to match the path hashes held in the set's
// transform bindings.
uint32_t Crc(const char* s)
{
    return ComputeCrc32(s, strlen(s));
}

template <typename V> KeyframeTpl<V> Key(float t, V v)
{
    KeyframeTpl<V> k;
    k.time = t;
    k.value = v;
    return k;
}

// A single key leaves nothing to vary over time, so the built clip holds this position as a
// constant.
Vector3Curve ConstantPosition(const char* path, Vector3f v)
{
    Vector3Curve c;
    c.path = path;
    c.curve.GetKeysForEditing().push_back(Key(0.0f, v));
    return c;
}

// The two keys differ in x, which keeps the curve out of the constants. It still takes three curve
// indices, one each for x, y and z.
Vector3Curve MovingPosition(const char* path)
{
    Vector3Curve c;
    c.path = path;
    c.curve.GetKeysForEditing().push_back(Key(0.0f, Vector3f(0, 0, 0)));
    c.curve.GetKeysForEditing().push_back(Key(1.0f, Vector3f(1, 0, 0)));
    return c;
}

TEST(ClipBindingSetTest, ConstantTransformsOfEqualValueComeLastWithTheFirstClipsValues)
{
    auto a = MakeObject<AnimationClip>();
    auto b = MakeObject<AnimationClip>();
    a->m_PositionCurves.push_back(ConstantPosition("Hips", Vector3f(1, 2, 3)));
    a->m_PositionCurves.push_back(MovingPosition("Arm"));
    // 3.0000005f is a different float from 3.0f, but close enough that Hips must still count as
    // constant across both clips. The exact check against 3.0f below then shows that the value
    // came from clip a, the first in the array.
    b->m_PositionCurves.push_back(ConstantPosition("Hips", Vector3f(1, 2, 3.0000005f)));
    a->BuildMuscleClipFromCurves(false);
    b->BuildMuscleClipFromCurves(false);
    anivex::memory::AnivexAllocator heap(kMemAnimation);
    AnimationClip* clips[] = {a.get(), b.get()};
    ClipBindingSet* set = CreateClipBindingSet(clips, 2, heap);
    // Stops the test here on a mismatch, because the lines below index both bindings.
    ASSERT_EQ(set->transformBindingCount, 2);
    EXPECT_EQ(set->animatedTransformCount, 1);
    EXPECT_EQ(set->transformBindings[0].path, Crc("Arm"));
    EXPECT_EQ(set->transformBindings[1].path, Crc("Hips"));
    ASSERT_EQ(set->constantValueCount, 3);
    EXPECT_EQ(set->constantValues[2], 3.0f);
    // Clip a: streamed Arm at curve 0, constant Hips at curve 3.
    const ClipBindingMap& ma = set->maps->maps[0];
    EXPECT_EQ(ma.positionMap[0], 0); // Arm is slot 0 (animated first)
    // Arm's x, y and z fill curves 0 to 2, so the constant Hips starts at 3. The curveCount of 3
    // covers the streamed floats and not the constants.
    EXPECT_EQ(ma.positionMap[1], 3);
    EXPECT_EQ(ma.curveCount, 3);
    const ClipBindingMap& mb = set->maps->maps[1];
    EXPECT_EQ(mb.positionMap[0], -1);
    // Hips is clip b's only curve, so it starts at 0 there, while the same slot maps to 3 in clip
    // a.
    EXPECT_EQ(mb.positionMap[1], 0);
    DestroyClipBindingSet(set, heap);
}

TEST(ClipBindingSetTest, QuaternionAndEulerCurvesOfOnePathShareARotationSlot)
{
    auto a = MakeObject<AnimationClip>();
    auto b = MakeObject<AnimationClip>();
    QuaternionCurve q;
    q.path = "Head";
    q.curve.GetKeysForEditing().push_back(Key(0.0f, Quaternionf(0, 0, 0, 1)));
    q.curve.GetKeysForEditing().push_back(Key(1.0f, Quaternionf(0, 1, 0, 0)));
    a->m_RotationCurves.push_back(q);
    Vector3Curve e = MovingPosition("Head");
    e.curve.SetRotationOrder(2);
    b->m_EulerCurves.push_back(e);
    FloatCurve skip;
    skip.attribute = "x";
    skip.classID = kClassID_Animator;
    skip.curve.GetKeysForEditing().push_back(Key(0.0f, 1.0f));
    skip.curve.GetKeysForEditing().push_back(Key(1.0f, 2.0f));
    a->m_FloatCurves.push_back(skip);
    // Has to run before the custom type is overwritten below, since the build fills the generic
    // bindings. Entry 0 is then the Head rotation and entry 1 the Animator float.
    a->BuildMuscleClipFromCurves(false);
    b->BuildMuscleClipFromCurves(false);
    // The animator's own custom binding (type 8) takes no slot.
    a->m_ClipBindingConstant.genericBindings[1].customType = 8;
    anivex::memory::AnivexAllocator heap(kMemAnimation);
    AnimationClip* clips[] = {a.get(), b.get()};
    ClipBindingSet* set = CreateClipBindingSet(clips, 2, heap);
    EXPECT_EQ(set->rotationCount, 1);
    EXPECT_EQ(set->floatBindingCount, 0);
    // Both clips use rotation slot 0, but each fills only the map of its own form: clip a the
    // quaternion map, clip b the Euler map together with its rotation order.
    EXPECT_EQ(set->maps->maps[0].quaternionMap[0], 0);
    EXPECT_EQ(set->maps->maps[0].eulerMap[0], -1);
    EXPECT_EQ(set->maps->maps[1].eulerMap[0], 0);
    EXPECT_EQ(set->maps->maps[1].rotationOrderMap[0], 2);
    EXPECT_EQ(set->maps->maps[1].quaternionMap[0], -1);
    DestroyClipBindingSet(set, heap);

    // No clips, even with a null array, still gives a real set with a readable maps block, which
    // must be destroyed like any other.
    ClipBindingSet* empty = CreateClipBindingSet(nullptr, 0, heap);
    EXPECT_EQ(empty->transformBindingCount + empty->floatBindingCount + empty->pptrBindingCount, 0);
    EXPECT_EQ(empty->maps->clipCount, 0u);
    DestroyClipBindingSet(empty, heap);
}
// A script's float field animated in two clips through two script assets
// of one class takes one slot; a script of another class takes its own.
TEST(ClipBindingSetTest, ScriptsOfOneClassShareTheirFieldsSlot)
{
    auto script = [](const char* className)
    {
        NovaScript* s = CreateObjectFromCode<NovaScript>();
        s->Init(CoreString(), CoreString(className), CoreString("Game"), CoreString("Game.dll"), false);
        return s;
    };
    NovaScript* first = script("Walker");
    NovaScript* second = script("Walker");
    NovaScript* other = script("Runner");
    auto speedCurve = [](const NovaScript* s)
    {
        FloatCurve f;
        f.attribute = "speed";
        f.path = "Body";
        f.classID = kClassID_NovaBehaviour;
        // The curve refers to its script by instance ID, so clips a and b carry different IDs for
        // the same class. Sharing a slot therefore depends on comparing the classes behind the
        // IDs.
        f.script = s->GetInstanceID();
        f.curve.GetKeysForEditing().push_back(Key(0.0f, 1.0f));
        f.curve.GetKeysForEditing().push_back(Key(1.0f, 2.0f));
        return f;
    };
    auto a = MakeObject<AnimationClip>();
    auto b = MakeObject<AnimationClip>();
    auto c = MakeObject<AnimationClip>();
    a->m_FloatCurves.push_back(speedCurve(first));
    b->m_FloatCurves.push_back(speedCurve(second));
    c->m_FloatCurves.push_back(speedCurve(other));
    for (AnimationClip* clip : {a.get(), b.get(), c.get()})
        clip->BuildMuscleClipFromCurves(false);
    anivex::memory::AnivexAllocator heap(kMemAnimation);
    AnimationClip* clips[] = {a.get(), b.get(), c.get()};
    ClipBindingSet* set = CreateClipBindingSet(clips, 3, heap);
    ASSERT_EQ(set->floatBindingCount, 2);
    // Clips a and b reach one slot through their own curve 0; clip c the other.
    const int16_t* fa = set->maps->maps[0].floatMap;
    const int16_t* fb = set->maps->maps[1].floatMap;
    const int16_t* fc = set->maps->maps[2].floatMap;
    // The test does not fix which class gets slot 0, so it finds clip a's slot first. If Runner
    // came first, fa would be {-1, 0}, slot would be 1, and clip c would be expected at 1 - slot =
    // 0.
    const int slot = fa[0] == 0 ? 0 : 1;
    EXPECT_EQ(fa[slot], 0);
    EXPECT_EQ(fb[slot], 0);
    EXPECT_EQ(fc[slot], -1);
    EXPECT_EQ(fc[1 - slot], 0);
    EXPECT_EQ(fa[1 - slot], -1);
    DestroyClipBindingSet(set, heap);
    // The scripts are raw pointers from CreateObjectFromCode, without the handle that MakeObject
    // gives the clips, so they are destroyed by hand.
    for (NovaScript* s : {first, second, other})
        Object::DestroyObject(s);
}
} // namespace
