// Clips stored by older versions: the root-motion curves' old names, the old
// animation type, bindings that stored their class as "classID", the option
// that leaves the compressed rotations out, and compressed slopes that hold
// only the in-slopes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipTransfers.h"
#include "engine/animation/clips/CompressedAnimationCurve.h"
#include "engine/objects/ClassIDs.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// The fields of an older clip that the upgrades look at.
struct OldClip
{
    int32_t version = 4;
    bool legacy = false;
    bool withAnimationType = false;
    int32_t animationType = 0;
    dynamic_array<FloatCurve> floats{kMemAnimation};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(legacy, "m_Legacy");
        transfer.Align();
        transfer.Transfer(floats, "m_FloatCurves", 1);
        if (withAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

FloatCurve AnimatorCurve(const char* attribute)
{
    FloatCurve f;
    f.attribute = attribute;
    f.classID = kClassID_Animator;
    Keyframe k;
    k.value = 1;
    f.curve.GetKeysForEditing().push_back(k);
    return f;
}

template <typename Old> void ReadOld(Old& old, Object& into)
{
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "AnimationClip", nullptr, 0);
        old.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        old.Transfer(write);
        write.GetWriter().CompleteWriting();
    }
    ConvertRead(into, tree, WriterBytes(writer));
}
} // namespace

// Up to the fourth version a clip without muscle curves named its root
// motion "MotionT" and "MotionQ"; up to the fifth "m_AnimationType" said
// whether it was legacy (1, or absent).
TEST(ClipOldForms, RootMotionNamesAndTheOldAnimationType)
{
    const struct
    {
        int32_t version;
        bool storedLegacy, withType;
        int32_t type;
        const char *t, *q;
        bool legacy;
    } cases[] = {
        {4, false, false, 0, "RootT.x", "RootQ.w", true},
        {5, false, true, 2, "MotionT.x", "MotionQ.w", false},
        {5, false, true, 1, "MotionT.x", "MotionQ.w", true},
        {6, false, true, 1, "MotionT.x", "MotionQ.w", false}, // its own "m_Legacy" stands
    };
    for (const auto& c : cases)
    {
        OldClip old;
        old.version = c.version;
        old.legacy = c.storedLegacy;
        old.withAnimationType = c.withType;
        old.animationType = c.type;
        old.floats.push_back(AnimatorCurve("MotionT.x"));
        old.floats.push_back(AnimatorCurve("MotionQ.w"));
        FloatCurve other = AnimatorCurve("MotionT.x");
        other.classID = kClassID_Transform; // only the animator's curves are renamed
        old.floats.push_back(other);
        auto clip = MakeObject<AnimationClip>();
        ReadOld(old, *clip);
        const std::string what = "version " + std::to_string(c.version);
        ASSERT_EQ(clip->m_FloatCurves.size(), 3u) << what;
        EXPECT_EQ(std::string(clip->m_FloatCurves[0].attribute.c_str()), c.t) << what;
        EXPECT_EQ(std::string(clip->m_FloatCurves[1].attribute.c_str()), c.q) << what;
        EXPECT_EQ(std::string(clip->m_FloatCurves[2].attribute.c_str()), "MotionT.x") << what;
        EXPECT_EQ(clip->m_Legacy, c.legacy) << what;
    }
}

namespace
{
// A binding of the first version: its class as "classID" (or not at all).
struct BindingVersion1
{
    uint32_t path = 11, attribute = 22;
    PPtr<Object> script;
    bool withClass = true;
    StoredClassID classID = StoredClassID(kClassID_Transform);
    uint8_t customType = 3, isPPtrCurve = 1;
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        if (withClass)
            transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};
} // namespace

TEST(ClipOldForms, FirstVersionBindingsTakeTheirTypeFromTheClassField)
{
    for (bool withClass : {true, false})
    {
        BindingVersion1 old;
        old.withClass = withClass;
        GenericBinding now;
        now.typeID = 77;
        ConvertValueThroughTree(old, now);
        EXPECT_EQ(now.typeID, withClass ? kClassID_Transform : -1) << withClass;
        EXPECT_EQ(now.path, 11u);
        EXPECT_EQ(now.attribute, 22u);
        EXPECT_EQ(now.customType, 3);
    }
}

// Option 0x2000000 leaves a compressed clip's compressed rotations out of its
// type tree and its bytes: reading gives no rotations.
TEST(ClipOldForms, TheOptionThatLeavesCompressedRotationsOut)
{
    auto clip = MakeObject<AnimationClip>();
    QuaternionCurve rotation;
    rotation.path = "Arm";
    KeyframeTpl<Quaternionf> k;
    k.value = Quaternionf(0, 0, 0, 1);
    rotation.curve.GetKeysForEditing().push_back(k);
    clip->m_RotationCurves.push_back(rotation);
    clip->m_Compressed = true;
    auto hasField = [](const TypeTree& tree)
    {
        for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
            if (std::string(TypeTreeIterator(&tree, i).Name()) == "m_CompressedRotationCurves")
                return true;
        return false;
    };
    EXPECT_TRUE(hasField(BuildTree(*clip)));
    EXPECT_FALSE(hasField(BuildTree(*clip, 0x2000000)));
    const std::vector<uint8_t> full = WriteObject(*clip);
    const std::vector<uint8_t> without = WriteObject(*clip, 0x2000000);
    EXPECT_LT(without.size(), full.size());
    auto back = MakeObject<AnimationClip>();
    EXPECT_EQ(ReadObject(*back, without, 0x2000000), without.size());
    EXPECT_TRUE(back->m_RotationCurves.empty());
    auto again = MakeObject<AnimationClip>();
    ReadObject(*again, full);
    EXPECT_EQ(again->m_RotationCurves.size(), 1u);
}

// Compressed slopes of 4 floats a key are the in-slopes alone: each key's
// out-slope is its in-slope.
TEST(ClipOldForms, CompressedSlopesOfFourFloatsAKeyAreInSlopesOnly)
{
    AnimationCurveQuat curve;
    KeyframeTpl<Quaternionf> k0, k1;
    k0.time = 0;
    k0.value = Quaternionf(0, 0, 0, 1);
    k0.inSlope = Quaternionf(1, 0, 1, 0);
    k0.outSlope = Quaternionf(0, 0, 0, 0);
    k1.time = 1;
    k1.value = Quaternionf(0, 0, 0, 1);
    k1.inSlope = Quaternionf(0, 1, 0, 1);
    k1.outSlope = Quaternionf(1, 1, 1, 1);
    curve.GetKeysForEditing().push_back(k0);
    curve.GetKeysForEditing().push_back(k1);
    CompressedAnimationCurve packed;
    packed.CompressFrom(curve, CoreString("Arm"));
    ASSERT_EQ(packed.m_Slopes.m_NumItems, 16u) << "both halves as written";
    const float inSlopes[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    packed.m_Slopes.Pack(inSlopes, 8, 6);
    AnimationCurveQuat back;
    CoreString path;
    ASSERT_TRUE(packed.DecompressTo(back, path));
    ASSERT_EQ(back.GetKeyCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto& key = back.GetKey(i);
        EXPECT_FLOAT_EQ(key.inSlope.x, inSlopes[4 * i]) << i;
        EXPECT_FLOAT_EQ(key.inSlope.y, inSlopes[4 * i + 1]) << i;
        EXPECT_FLOAT_EQ(key.outSlope.x, key.inSlope.x) << i;
        EXPECT_FLOAT_EQ(key.outSlope.y, key.inSlope.y) << i;
        EXPECT_FLOAT_EQ(key.outSlope.z, key.inSlope.z) << i;
        EXPECT_FLOAT_EQ(key.outSlope.w, key.inSlope.w) << i;
    }
}
