/*
 * Builds animation clips from curves in code and follows them through compiling, sampling,
 * writing, reading and conversion from older forms. Most clip tests start from FillClip and then
 * call BuildMuscleClipFromCurves, because a clip has no usable muscle clip until it is compiled or
 * read from data that holds one. Round trips compare fields and bytes, so a change in stored order
 * or layout shows up here. The remaining tests cover the packed vectors behind compressed curves,
 * the rule for which events a time step fires, and the table that maps curve names to muscle
 * slots. Each test makes its own objects and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/clips/ClipTransfers.h"
#include "engine/animation/clips/MuscleCurveTable.h"
#include "engine/core/hash/Crc32.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

// A hand pose as older or foreign data may store it: any number of entries
// in its fixed array.
struct StoredHandPose
{
    xform m_GrabX;
    // Grows with each push_back, so a test can store more entries than the 20 that HandPose has
    // room for.
    StaticVectorProxy<float> m_DoFArray;
    float m_Override = 0, m_CloseOpen = 0, m_InOut = 0, m_Grab = 0;
};
// Carries the type name and field names of HandPose, so bytes written from this type can be read
// as a HandPose and the other way round.
ORVEX_BLOB_TRAITS(StoredHandPose, "HandPose")
{
    // The order of these calls is the order of the fields in the bytes; it has to match that of
    // HandPose or the later fields would be read from the wrong place.
    transfer.Transfer(data.m_GrabX, "m_GrabX");
    transfer.Transfer(data.m_DoFArray, "m_DoFArray");
    transfer.Transfer(data.m_Override, "m_Override");
    transfer.Transfer(data.m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(data.m_InOut, "m_InOut");
    transfer.Transfer(data.m_Grab, "m_Grab");
}

namespace
{
// Slopes left at 0 make the curve flat at the key, so a segment between two such keys eases in and
// out instead of running straight.
Keyframe FKey(float t, float v, float in = 0, float out = 0)
{
    Keyframe k;
    k.time = t;
    k.value = v;
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

uint32_t Crc(const char* s)
{
    // The hash covers the characters without the closing zero, the same form in which bindings
    // store paths and attribute names.
    return ComputeCrc32(s, strlen(s));
}

// A clip with a moving position, a constant scale, a rotation and a script
// field curve, and two events.
void FillClip(AnimationClip& clip)
{
    Vector3Curve position;
    position.path = "Body";
    KeyframeTpl<Vector3f> p0, p1;
    p0.time = 0;
    p0.value = Vector3f(0, 0, 0);
    // The slope equals the average speed, (2, 4, 0) over 2 seconds = (1, 2, 0), at both keys. The
    // cubic between them is then a straight line, and the sampling test can expect exact points on
    // it.
    p0.inSlope = p0.outSlope = Vector3f(1, 2, 0);
    p1.time = 2;
    p1.value = Vector3f(2, 4, 0);
    p1.inSlope = p1.outSlope = Vector3f(1, 2, 0);
    position.curve.GetKeysForEditing().push_back(p0);
    position.curve.GetKeysForEditing().push_back(p1);
    clip.m_PositionCurves.push_back(position);

    Vector3Curve scale;
    // One key never changes, so compiling puts this curve among the constant ones and its binding
    // comes after the moving ones.
    scale.path = "Body";
    KeyframeTpl<Vector3f> s0;
    s0.time = 0;
    s0.value = Vector3f(2, 2, 2);
    s0.inSlope = s0.outSlope = Vector3f(0, 0, 0);
    scale.curve.GetKeysForEditing().push_back(s0);
    clip.m_ScaleCurves.push_back(scale);

    QuaternionCurve rotation;
    rotation.path = "Body/Arm";
    KeyframeTpl<Quaternionf> q0, q1;
    q0.time = 0;
    q0.value = Quaternionf(0, 0, 0, 1);
    q0.inSlope = q0.outSlope = Quaternionf(0, 0, 0, 0);
    // The last rotation key lies before the clip's end at 2, so the clip's length comes from the
    // position and speed curves. The value is a quarter turn about y.
    q1.time = 1.5f;
    q1.value = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    q1.inSlope = q1.outSlope = Quaternionf(0, 0, 0, 0);
    rotation.curve.GetKeysForEditing().push_back(q0);
    rotation.curve.GetKeysForEditing().push_back(q1);
    clip.m_RotationCurves.push_back(rotation);

    FloatCurve speed;
    speed.path = "";
    // The attribute is a plain field name, not a transform property, so its binding is found by
    // the CRC of the name together with the class.
    speed.attribute = "speed";
    speed.classID = 114;
    speed.curve.GetKeysForEditing().push_back(FKey(0, 1, 0, 0));
    speed.curve.GetKeysForEditing().push_back(FKey(2, 3, 0, 0));
    clip.m_FloatCurves.push_back(speed);

    // The two events fill different parameters, the first a string and an integer, the second a
    // float, so a mix-up between them would show after a round trip.
    AnimationEvent e1;
    e1.time = 0.5f;
    e1.functionName = "Step";
    e1.data = "left";
    e1.intParameter = 3;
    AnimationEvent e2;
    e2.time = 1.5f;
    e2.functionName = "Step";
    e2.floatParameter = 0.25f;
    clip.m_Events.push_back(e1);
    clip.m_Events.push_back(e2);
}

TEST(AnimationClipTest, NewClipsHaveTheirDefaults)
{
    auto clip = MakeObject<AnimationClip>();
    EXPECT_EQ(clip->m_SampleRate, 60.0f);
    EXPECT_FALSE(clip->m_Compressed);
    EXPECT_TRUE(clip->m_UseHighQualityCurve);
    EXPECT_EQ(clip->m_WrapMode, 0);
    EXPECT_FALSE(clip->IsLegacy());
    // Without a muscle clip the length and speed are 0 and the clip does not loop; these calls
    // must work on a clip that was never compiled.
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetLength(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_EQ(clip->GetApparentSpeed(), 0.0f);
}

TEST(AnimationClipTest, CompiledCurvesSampleInBindingOrder)
{
    auto clip = MakeObject<AnimationClip>();
    FillClip(*clip);
    // The argument becomes the clip's loop setting, read back by IsLooping below.
    clip->BuildMuscleClipFromCurves(true);
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    // The latest key of any curve sets the length: 2 from position and speed, not 1.5 from the
    // rotation.
    EXPECT_FLOAT_EQ(clip->GetLength(), 2.0f);
    EXPECT_TRUE(clip->IsLooping());
    // Streamed first (position, rotation, speed), then the constant scale.
    const dynamic_array<GenericBinding>& b = clip->m_ClipBindingConstant.genericBindings;
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].attribute, uint32_t(kBindTransformPosition));
    EXPECT_EQ(b[0].path, Crc("Body"));
    EXPECT_EQ(b[1].attribute, uint32_t(kBindTransformRotation));
    EXPECT_EQ(b[1].path, Crc("Body/Arm"));
    // Transform properties are bound by small fixed constants, other fields by the CRC of their
    // name, so the type is needed to tell whose field it is.
    EXPECT_EQ(b[2].attribute, Crc("speed"));
    EXPECT_EQ(b[2].typeID, 114);
    EXPECT_EQ(b[3].attribute, uint32_t(kBindTransformScale));

    anivex::memory::AnivexAllocator heap(kMemAnimation);
    const Clip& c = *clip->GetMuscleClip()->m_Clip;
    ClipMemory* memory = CreateClipMemory(c, GetClipCurveCount(c), heap);
    ClipOutput* out = CreateClipOutput(c, heap);
    // The output is flat, in binding order: position in 0 to 2, rotation in 3 to 6, speed in 7 and
    // the constant scale in 8 to 10. The indices used below follow from this.
    ASSERT_EQ(out->count, 3 + 4 + 1 + 3);
    SampleClipCurves(c, 1.0f, *memory, *out);
    // Position with matching linear slopes: straight line, (1, 2, 0) at t = 1.
    EXPECT_NEAR(out->values[0], 1.0f, 1e-5f);
    EXPECT_NEAR(out->values[1], 2.0f, 1e-5f);
    // The speed curve eases 1 -> 3 over 2 s: half way is 2.
    EXPECT_NEAR(out->values[7], 2.0f, 1e-5f);
    EXPECT_EQ(out->values[8], 2.0f); // constant scale
    // The same memory goes into both samples, and time moves forward between them.
    SampleClipCurves(c, 1.5f, *memory, *out);
    EXPECT_NEAR(out->values[4], 0.70710677f, 1e-5f); // rotation y at its last key
    DestroyClipMemory(memory, heap);
    DestroyClipOutput(out, heap);
}

TEST(AnimationClipTest, BinaryWriteThenReadGivesTheSameClip)
{
    auto clip = MakeObject<AnimationClip>();
    FillClip(*clip);
    clip->BuildMuscleClipFromCurves(false);
    // Any value but the default 0 will do here: a field that was skipped on reading would
    // otherwise look right.
    clip->m_WrapMode = 2;
    std::vector<uint8_t> bytes = WriteObject(*clip);
    auto back = MakeObject<AnimationClip>();
    // The read must end exactly at the last byte; a field missing on either side would move the
    // end.
    EXPECT_EQ(ReadObject(*back, bytes), bytes.size());
    EXPECT_EQ(back->m_WrapMode, 2);
    ASSERT_EQ(back->m_PositionCurves.size(), 1u);
    EXPECT_EQ(back->m_PositionCurves[0].curve.GetKey(1).value.y, 4.0f);
    ASSERT_EQ(back->m_RotationCurves.size(), 1u);
    EXPECT_EQ(back->m_RotationCurves[0].path, "Body/Arm");
    ASSERT_EQ(back->m_FloatCurves.size(), 1u);
    EXPECT_EQ(back->m_FloatCurves[0].attribute, "speed");
    EXPECT_EQ(back->m_FloatCurves[0].classID, 114);
    ASSERT_EQ(back->m_Events.size(), 2u);
    EXPECT_EQ(back->m_Events[0].data, "left");
    EXPECT_EQ(back->m_Events[0].intParameter, 3);
    EXPECT_EQ(back->m_Events[1].floatParameter, 0.25f);
    ASSERT_NE(back->GetMuscleClip(), nullptr);
    EXPECT_FLOAT_EQ(back->GetLength(), 2.0f);
    const Clip& a = *clip->GetMuscleClip()->m_Clip;
    const Clip& c = *back->GetMuscleClip()->m_Clip;
    ASSERT_EQ(c.m_StreamedClip.data.count, a.m_StreamedClip.data.count);
    // The streamed data is compared as raw words of 4 bytes, so even a change in the bits of a
    // float counts.
    EXPECT_EQ(0, memcmp(c.m_StreamedClip.data.begin(), a.m_StreamedClip.data.begin(), 4 * a.m_StreamedClip.data.count));
    // The three components of the constant scale.
    EXPECT_EQ(c.m_ConstantClip.data.count, 3u);
    EXPECT_EQ(back->m_ClipBindingConstant.genericBindings.size(), 4u);
    EXPECT_EQ(back->m_ClipBindingConstant.genericBindings[2].typeID, 114);
    // Written again, the same bytes.
    EXPECT_EQ(WriteObject(*back), bytes);
}

// Writes one bare value without an object around it. Writing has to be completed before the bytes
// are taken from the writer.
template <typename T> std::vector<uint8_t> WriteValue(T& value)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(writer);
    transfer.Transfer(value, "value");
    transfer.GetWriter().CompleteWriting();
    return WriterBytes(writer);
}

// Returns the position at which reading ended, so a caller can compare it with the size and see
// that no byte was left over.
template <typename T> uint64_t ReadValue(T& value, const std::vector<uint8_t>& bytes)
{
    FlatCacher cacher(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetReader().InitRead(cacher.Get(), 0, bytes.size());
    transfer.Transfer(value, "value");
    return transfer.GetReader().EndRead();
}

TEST(AnimationClipTest, FixedArraysKeepTheirStoredCountCutToTheirCapacity)
{
    struct Row
    {
        int stored;
        int kept;
    };
    // Below the capacity of 20, exactly at it, above it, and empty.
    const Row rows[] = {{12, 12}, {20, 20}, {25, 20}, {0, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.stored);
        StoredHandPose stored;
        for (int i = 0; i < row.stored; ++i)
            stored.m_DoFArray.push_back(float(i + 1));
        stored.m_Grab = 7.5f;
        const std::vector<uint8_t> bytes = WriteValue(stored);

        HandPose pose;
        // Marks each entry with a value no stored entry has, so the check below can tell an entry
        // that was read from one left alone. With 12 stored, entries 0 to 11 become 1 to 12 and
        // entries 12 to 19 stay -1.
        for (float& f : pose.m_DoFArray)
            f = -1;
        EXPECT_EQ(ReadValue(pose, bytes), bytes.size());
        EXPECT_EQ(pose.m_DoFCount, row.kept);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(pose.m_DoFArray[i], i < row.kept ? float(i + 1) : -1.0f) << i;
        // Every stored entry is consumed: the fields after the array are where they were written.
        EXPECT_EQ(pose.m_Grab, 7.5f);

        // Written back, the kept count and its entries; a count above 20 comes back as 20.
        StoredHandPose again;
        // Only the kept entries are written, not the whole array: 12 stay 12, 0 stays 0.
        ReadValue(again, WriteValue(pose));
        ASSERT_EQ(again.m_DoFArray.size(), size_t(row.kept));
        for (int i = 0; i < row.kept; ++i)
            EXPECT_EQ(again.m_DoFArray[i], float(i + 1));
    }
}

TEST(AnimationClipTest, ReadingAClipAgainAllocatesItsArraysAgain)
{
    auto clip = MakeObject<AnimationClip>();
    FillClip(*clip);
    clip->BuildMuscleClipFromCurves(false);
    const std::vector<uint8_t> bytes = WriteObject(*clip);
    auto back = MakeObject<AnimationClip>();
    ReadObject(*back, bytes);
    ASSERT_NE(back->GetMuscleClip(), nullptr);
    const ClipMuscleConstant* constant = back->GetMuscleClip();
    EXPECT_EQ(constant->m_IndexCount, kMuscleClipIndexCount);
    EXPECT_EQ(0, memcmp(constant->m_IndexArray, clip->GetMuscleClip()->m_IndexArray, sizeof(constant->m_IndexArray)));
    const uint32_t* first = constant->m_Clip->m_StreamedClip.data.begin();
    ReadObject(*back, bytes);
    ASSERT_EQ(back->GetMuscleClip(), constant); // read in place
    const BlobArray<uint32_t>& again = back->GetMuscleClip()->m_Clip->m_StreamedClip.data;
    // The constant keeps its address over the second read, but its arrays get new ones, so a
    // pointer into an array must be fetched again after each read.
    EXPECT_NE(again.begin(), first);
    ASSERT_EQ(again.count, clip->GetMuscleClip()->m_Clip->m_StreamedClip.data.count);
    EXPECT_EQ(0, memcmp(again.begin(), first, 4 * again.count));
    EXPECT_EQ(WriteObject(*back), bytes);
}

TEST(AnimationClipTest, ClipsWithoutAConstantWriteADefaultOne)
{
    auto clip = MakeObject<AnimationClip>();
    // The constant is among the stored fields of each clip, so one is written even if the clip was
    // never compiled.
    std::vector<uint8_t> bytes = WriteObject(*clip);
    auto back = MakeObject<AnimationClip>();
    ReadObject(*back, bytes);
    // The size field is 0, so the clip has a constant but no usable one.
    EXPECT_EQ(back->GetMuscleClip(), nullptr);
    EXPECT_EQ(back->m_RotationCurves.size(), 0u);
}

// Binary data holds the fields in this order, so adding, removing or moving one changes how
// existing bytes are read.
TEST(AnimationClipTest, TheTypeTreeNamesTheStoredFieldsInOrder)
{
    auto clip = MakeObject<AnimationClip>();
    TypeTree tree = BuildTree(*clip);
    std::vector<std::string> top;
    for (TypeTreeIterator it = tree.Root().FirstChild(); it; it = it.NextSibling())
        top.push_back(it.Name());
    const std::vector<std::string> expected = {"m_Name",
                                               "m_Legacy",
                                               "m_Compressed",
                                               "m_UseHighQualityCurve",
                                               "m_RotationCurves",
                                               "m_CompressedRotationCurves",
                                               "m_EulerCurves",
                                               "m_PositionCurves",
                                               "m_ScaleCurves",
                                               "m_FloatCurves",
                                               "m_PPtrCurves",
                                               "m_SampleRate",
                                               "m_WrapMode",
                                               "m_Bounds",
                                               "m_MuscleClipSize",
                                               "m_MuscleClip",
                                               "m_ClipBindingConstant",
                                               "m_Events"};
    EXPECT_EQ(top, expected);
    // This is the clip's own version. The muscle constant inside it has a separate one, 3, which
    // the test of older constants lowers.
    EXPECT_EQ(tree.Root().GetNode().version, 6);
    const std::string text = DescribeTree(tree);
    EXPECT_NE(text.find("m_IndexArray staticvector"), std::string::npos);
    EXPECT_NE(text.find("m_Clip OffsetPtr"), std::string::npos);
    EXPECT_NE(text.find("classID Type* 4"), std::string::npos);
}

TEST(AnimationClipTest, ConvertingReadOfTheCurrentFormRestoresTheClip)
{
    auto clip = MakeObject<AnimationClip>();
    FillClip(*clip);
    clip->BuildMuscleClipFromCurves(true);
    TypeTree tree = BuildTree(*clip);
    std::vector<uint8_t> bytes = WriteObject(*clip);
    auto back = MakeObject<AnimationClip>();
    // The tree describes the bytes, and fields are matched through it instead of by position
    // alone, so this path must give the same clip as the direct read.
    ConvertRead(*back, tree, bytes);
    EXPECT_EQ(back->m_Events.size(), 2u);
    ASSERT_NE(back->GetMuscleClip(), nullptr);
    EXPECT_TRUE(back->IsLooping());
    EXPECT_EQ(back->GetMuscleClip()->m_Clip->m_ConstantClip.data.count, 3u);
    EXPECT_EQ(back->m_ScaleCurves[0].curve.GetKey(0).value.x, 2.0f);
}

// Older constants: at version 1 the loop flag is the stored loop blend; up
// to version 2 the muscle index table gains three entries at 48, so stored
// entries 48..157 move to 51..160 while 48..50 keep what they held.
TEST(AnimationClipTest, OlderMuscleConstantsTakeTheLoopBlendAndShiftTheIndexTable)
{
    auto clip = MakeObject<AnimationClip>();
    FillClip(*clip);
    clip->BuildMuscleClipFromCurves(false);
    ClipMuscleConstant& stored = *clip->GetMuscleClip();
    // The two flags differ on purpose: if they were equal, taking the loop blend for the loop flag
    // could not be told from reading the loop flag itself.
    stored.m_LoopTime = false;
    stored.m_LoopBlend = true;
    // Each used entry holds its own index, so after the read a value tells which stored entry it
    // came from. The last three, 158 to 160, hold -1.
    for (int i = 0; i < 161; ++i)
        stored.m_IndexArray[i] = i <= 157 ? i : -1;
    TypeTree tree = BuildTree(*clip);
    const std::vector<uint8_t> bytes = WriteObject(*clip);
    TypeTreeNode* node = nullptr;
    // The iterator's node is turned into its index in the tree by subtracting the address of node
    // 0, and the node is then fetched through the tree so that its version can be changed.
    for (TypeTreeIterator it = tree.Root().FirstChild(); it; it = it.NextSibling())
        if (std::strcmp(it.Name(), "m_MuscleClip") == 0)
            node = &tree.GetNode(uint32_t(&it.GetNode() - &tree.GetNode(0)));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->version, 3);
    struct Case
    {
        uint16_t version;
        bool loopTime, shifted;
    };
    // The same bytes are read each time and only the version in the tree differs, so any
    // difference in the result comes from the version. The loop flag changes at version 1 alone,
    // the table at 1 and 2.
    for (const Case& c : {Case{1, true, true}, Case{2, false, true}, Case{3, false, false}})
    {
        node->version = c.version;
        auto back = MakeObject<AnimationClip>();
        ConvertRead(*back, tree, bytes);
        const ClipMuscleConstant* m = back->GetMuscleClip();
        ASSERT_NE(m, nullptr) << c.version;
        EXPECT_EQ(m->m_LoopTime, c.loopTime) << c.version;
        for (int i = 0; i <= 50; ++i)
            EXPECT_EQ(m->m_IndexArray[i], i) << c.version << " entry " << i;
        // Shifted, entry 51 holds 48 and entry 160 holds 157. Unshifted, entries up to 157 hold
        // their own index and the last three are still -1.
        for (int i = 51; i <= 160; ++i)
            EXPECT_EQ(m->m_IndexArray[i], c.shifted ? i - 3 : (i <= 157 ? i : -1)) << c.version << " entry " << i;
    }
}

TEST(AnimationClipTest, CompressedRotationsTravelInHundredthsOfASecond)
{
    LogCapture log;
    auto clip = MakeObject<AnimationClip>();
    clip->SetName("walk");
    FillClip(*clip);
    // The stored time is a whole number of hundredths: 1.2345 s is kept as 123 and comes back as
    // 1.23.
    clip->m_RotationCurves[0].curve.GetKeysForEditing()[1].time = 1.2345f;
    clip->m_Compressed = true;
    std::vector<uint8_t> bytes = WriteObject(*clip);
    auto back = MakeObject<AnimationClip>();
    ReadObject(*back, bytes);
    ASSERT_EQ(back->m_RotationCurves.size(), 1u);
    const AnimationCurveQuat& r = back->m_RotationCurves[0].curve;
    ASSERT_EQ(r.GetKeyCount(), 2);
    EXPECT_NEAR(r.GetKey(1).time, 1.23f, 1e-6f);
    // The components are packed into few bits, so they come back only nearly equal; the tolerance
    // is wider than for the time.
    EXPECT_NEAR(r.GetKey(1).value.y, 0.70710677f, 2e-3f);
    EXPECT_NEAR(r.GetKey(1).value.w, 0.70710677f, 2e-3f);
    EXPECT_EQ(back->m_RotationCurves[0].path, "Body/Arm");
    EXPECT_TRUE(log.messages.empty()) << log.Take();

    // A first key below zero is reported, once.
    clip->m_RotationCurves[0].curve.GetKeysForEditing()[0].time = -1.0f;
    // Both curves now start below zero, at -1 and -2, yet a single message is expected: one report
    // covers the clip, not each curve.
    clip->m_RotationCurves.push_back(clip->m_RotationCurves[0]);
    clip->m_RotationCurves[1].curve.GetKeysForEditing()[0].time = -2.0f;
    WriteObject(*clip);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Animation Clip walk contains negative time keys. This may cause your animation to look "
                               "wrong, as negative time keys are not supported in compressed animation clips!");
    // The curves are looked at until one starts below zero: a first curve
    // starting at 0 does not hide the second one's key at -2.
    log.messages.clear();
    clip->m_RotationCurves[0].curve.GetKeysForEditing()[0].time = 0.0f;
    WriteObject(*clip);
    EXPECT_EQ(log.messages.size(), 1u) << log.Take();
}

TEST(PackedBitVectorTest, ACompressedCurveWhoseCountsDisagreeIsRefusedBeforeAnythingIsSized)
{
    CompressedAnimationCurve c;
    // Since the times claim 2147483647 items but need no data, a check of data size alone would
    // let them through. The slope count has to be compared with the key count before the curve is
    // given room for its keys.
    c.m_Times.m_NumItems = 0x7FFFFFFF; // bit size 0 needs no data at all
    c.m_Slopes.m_NumItems = 0;         // neither 4 nor 8 per key
    AnimationCurveQuat curve;
    CoreString path;
    EXPECT_FALSE(c.DecompressTo(curve, path));
    EXPECT_EQ(curve.GetKeyCount(), 0);
}

TEST(PackedBitVectorTest, QuaternionsKeepTheSignOfTheirLargestComponent)
{
    // A largest component that is negative, four equal ones, and a single component of -1.
    const Quaternionf in[] = {Quaternionf(0.1f, -0.9f, 0.3f, 0.3f), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f),
                              Quaternionf(0, 0, 0, -1)};
    PackedQuatVector packed;
    packed.Pack(in, 3);
    // Three quaternions in 12 bytes, so 4 bytes each, and the second one starts at byte 4.
    EXPECT_EQ(packed.m_Data.size(), 12u);
    // Equal magnitudes store x as the largest: index 0, no sign bit.
    EXPECT_EQ(packed.m_Data[4] & 7, 0);
    dynamic_array<Quaternionf> out;
    ASSERT_TRUE(packed.Unpack(out));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(out[i].x, in[i].x, 4e-3f) << i;
        EXPECT_NEAR(out[i].y, in[i].y, 4e-3f) << i;
        EXPECT_NEAR(out[i].z, in[i].z, 4e-3f) << i;
        EXPECT_NEAR(out[i].w, in[i].w, 4e-3f) << i;
    }
    // A quaternion and its negative are the same rotation, so losing the sign would still turn
    // things correctly; the packing is nevertheless expected to return the very numbers it was
    // given.
    EXPECT_LT(out[0].y, 0.0f);
    EXPECT_LT(out[2].w, 0.0f);
}

TEST(PackedBitVectorTest, FloatsOfOneValueStoreNoBitsAndIntegersUseTheLargestBitLength)
{
    const float same[] = {2.5f, 2.5f, 2.5f};
    PackedFloatVector f;
    f.Pack(same, 3, 6);
    // With no spread between the values there is nothing to tell apart, so no data is stored and
    // each item is rebuilt as the common value.
    EXPECT_EQ(f.m_BitSize, 0);
    EXPECT_TRUE(f.m_Data.empty());
    dynamic_array<float> fo;
    ASSERT_TRUE(f.Unpack(fo));
    EXPECT_EQ(fo[2], 2.5f);

    const uint32_t ints[] = {0, 5, 3};
    PackedIntVector p;
    p.Pack(ints, 3);
    // The largest value, 5, is 101 in binary and needs 3 bits, so each of the three items takes 3
    // bits.
    EXPECT_EQ(p.m_BitSize, 3);
    EXPECT_EQ(p.m_Data.size(), 2u); // 9 bits
    // Items are packed from the lowest bit up: 0 in bits 0 to 2, 5 from bit 3 (40) and 3 from bit
    // 6 (192), which gives 232. The top bit of the third item falls into the second byte.
    EXPECT_EQ(p.m_Data[0], uint8_t(0 | (5 << 3) | (3 << 6)));
    dynamic_array<uint32_t> io;
    ASSERT_TRUE(p.Unpack(io));
    EXPECT_EQ(io[1], 5u);
    // Data too short for the item count is refused.
    p.m_NumItems = 10;
    EXPECT_FALSE(p.Unpack(io));
}

struct WindowCase
{
    const char* name;
    float t0, t1, speed, length;
    bool looping, zeroTime;
    std::vector<float> fired; // event times in firing order (with the pass base)
};

TEST(AnimationEventWindowTest, EventsFireOncePerCrossing)
{
    // Events at 0, 0.5 and 1.0 of a clip one second long.
    AnimationEvent events[3];
    events[0].time = 0.0f;
    events[1].time = 0.5f;
    events[2].time = 1.0f;
    // Going forward, the start of the window is left out and its end included; going backward
    // likewise, so an event on a shared boundary fires in one of two adjoining windows. From 0.2
    // to 2.6 on a loop of length 1, the first pass gives 0.5 and 1.0, the second 0, 0.5 and 1.0,
    // the third 0 and 0.5. Negative zero equals zero in a comparison, so its sign itself must be
    // looked at. A length of 0 cannot wrap and is treated as one pass.
    const WindowCase cases[] = {
        {"same time", 0.5f, 0.5f, 1, 1, true, true, {}},
        {"T0 excluded, T1 included", 0.0f, 0.5f, 1, 1, true, true, {0.5f}},
        {"negative speed fires nothing forward", 0.0f, 0.8f, -1, 1, true, true, {}},
        {"negative zero counts as negative", 0.0f, 0.8f, -0.0f, 1, true, true, {}},
        {"loop wrap, zero-time event fires", 0.9f, 1.1f, 1, 1, true, true, {1.0f, 0.0f}},
        {"loop wrap, zero-time event held back", 0.9f, 1.1f, 1, 1, true, false, {1.0f}},
        {"not looping: one pass", 0.4f, 3.0f, 1, 1, false, true, {0.5f, 1.0f}},
        {"a jump over two loops", 0.2f, 2.6f, 1, 1, true, true, {0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f}},
        {"backward: T1 included, T0 excluded", 1.0f, 0.5f, -1, 1, true, true, {0.5f}},
        {"backward to the start", 0.6f, 0.0f, -1, 1, true, true, {0.5f, 0.0f}},
        {"looping clip of length 0", 0.0f, 2.0f, 1, 0, true, true, {0.5f, 1.0f}},
    };
    for (const WindowCase& c : cases)
    {
        AnimationEventWindow w;
        w.previousTime = c.t0;
        w.currentTime = c.t1;
        w.speed = c.speed;
        // When false, an event at time 0 is held back in the pass the window ends in: from 0.9 to
        // 1.1 only the event at 1.0 fires.
        w.zeroTimeFiresInLastPass = c.zeroTime;
        std::vector<float> fired;
        // The callback gets the event's index, and the event's own time is recorded, so 0.5
        // appears as 0.5 in each pass. Comparing the whole list checks the order as well as the
        // count.
        ForEachEventInWindow(events, 3, c.length, c.looping, w, [&](int i) { fired.push_back(events[i].time); });
        EXPECT_EQ(fired, c.fired) << c.name;
    }
}

TEST(AnimationEventWindowTest, AHugeJumpDoesNotHang)
{
    AnimationEvent e;
    e.time = 0.5f;
    AnimationEventWindow w;
    w.previousTime = 0.0f;
    // The jump divided by the length of 1e-30 is far beyond the range of a float, so the number of
    // passes cannot simply be counted out. The test asks only that the call returns and fires at
    // least once.
    w.currentTime = 3.0e38f;
    int fired = 0;
    ForEachEventInWindow(&e, 1, 1e-30f, true, w, [&](int) { ++fired; });
    EXPECT_GT(fired, 0);
}
} // namespace

// The avatar curves' slots by the CRC-32 of their names, from the first and
// last name of each run; a name outside the table has none. A clip whose
// animator float curves name a slot past the root's (13) is a human motion.
TEST(MuscleCurveTable, AvatarCurveNamesHaveTheirSlots)
{
    // The slots form runs without gaps: 0 to 13 for motion and root, 14 to 41 for feet and hands,
    // 42 to 96 for the body's muscles, 97 to 136 for fingers, 137 to 160 for the TDOF curves. That
    // makes 161 slots, as many as the index table filled in the test of older constants. The last
    // row shows that part of a name does not match.
    const struct
    {
        const char* name;
        int slot;
    } rows[] = {
        {"MotionT.x", 0},
        {"RootQ.w", 13},
        {"LeftFootT.x", 14},
        {"RightHandQ.w", 41},
        {"Spine Front-Back", 42},
        {"Left Forearm Stretch", 84},
        {"Right Hand In-Out", 96},
        {"LeftHand.Thumb.1 Stretched", 97},
        {"RightHand.Little.3 Stretched", 136},
        {"SpineTDOF.x", 137},
        {"RightShoulderTDOF.z", 160},
        {"m_LocalPosition.x", -1},
        {"Spine", -1},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(FindMuscleCurveIndex(ComputeCrc32(row.name, std::strlen(row.name))), row.slot) << row.name;
        // A new clip for each row, so a human curve from an earlier row cannot affect the answer
        // for a later one.
        auto clip = MakeObject<AnimationClip>();
        FloatCurve f;
        f.attribute = row.name;
        f.classID = kClassID_Animator;
        f.curve.GetKeysForEditing().push_back(FKey(0, 0));
        clip->m_FloatCurves.push_back(f);
        // Slot 13 is still a root curve and gives false, slot 14 gives true. An unknown name has
        // slot -1 and so never makes a clip human.
        EXPECT_EQ(clip->IsHumanMotion(), row.slot > 13) << row.name;
    }
}
