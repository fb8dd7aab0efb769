// The readers between a sampled clip and the animator's typed records: value
// arrays with their mask, defaults and filter, Euler rotations in each
// order, object references through the clip's table and its stride, start,
// stop and reference values, and the skeleton pose writers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/animation/clips/ClipValueReaders.h"

namespace
{
// Gives the records a plain C heap, so that what a test creates through this allocator goes back
// to the matching free when it is destroyed through it.
class HeapAllocator : public anivex::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up first: 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Deallocate(void* p) override { std::free(p); }
};

// Two positions, two rotations, a scale, two floats and an int.
struct Records
{
    // The last number of an entry counts from 0 within its own kind, and it is the index the tests
    // use in the per-kind arrays: {4, 7, 1} is the second rotation, m_QuaternionValues[1].
    ValueConstant entries[8] = {{1, 6, 0}, {2, 6, 1}, {3, 7, 0}, {4, 7, 1}, {5, 8, 0}, {6, 1, 0}, {7, 1, 1}, {8, 3, 0}};
    ValueArrayConstant constant;
    HeapAllocator allocator;
    ValueArray* defaults;
    ValueArray* out;
    ValueArrayMask* mask;
    ValueArrayMask* filter;
    Records()
    {
        // The array refers to the entries member instead of owning storage, and it must be filled
        // before the Create calls below, which take their layout from it.
        constant.m_ValueArray.count = 8;
        constant.m_ValueArray.data.Set(entries);
        defaults = CreateValueArray(constant, allocator);
        out = CreateValueArray(constant, allocator);
        mask = CreateValueArrayMask(constant, allocator);
        filter = CreateValueArrayMask(constant, allocator);
        // The filter starts fully open, so a test closes a single value by clearing one flag. A
        // false flag means that both the output and its mask flag stay as they were.
        for (BlobArray<bool>* kind : {&filter->m_PositionValues, &filter->m_QuaternionValues, &filter->m_ScaleValues,
                                      &filter->m_FloatValues, &filter->m_IntValues})
            for (bool& f : *kind)
                f = true;
    }
    ~Records()
    {
        // This body runs before the members are destroyed, so the allocator is still alive for
        // these calls.
        DestroyValueArray(defaults, allocator);
        DestroyValueArray(out, allocator);
        DestroyValueArrayMask(mask, allocator);
        DestroyValueArrayMask(filter, allocator);
    }
};

// Compares component by component, so q and -q count as different although they are the same
// rotation. The tolerance of 1e-4 leaves room for expected values written to five digits, such as
// 0.70711.
void ExpectQuaternion(const float4& q, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_NEAR(q.x, x, 1e-4f) << what;
    EXPECT_NEAR(q.y, y, 1e-4f) << what;
    EXPECT_NEAR(q.z, z, 1e-4f) << what;
    EXPECT_NEAR(q.w, w, 1e-4f) << what;
}

// Leaves the fourth component unchecked; a test that cares about it compares w itself.
void ExpectVector(const float3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}
} // namespace

TEST(ClipValueReaders, EulerRotationsInTheirOrders)
{
    // A turn of 90 degrees about x has a half angle of 45, hence 0.70711 in x and w. The angles
    // (0, 90, 90) appear under orders 0 and 5, where just the sign of x differs, so a conversion
    // that ignored the order would fail one of the two rows.
    const struct
    {
        float3 degrees;
        int32_t order;
        float4 expected;
    } cases[] = {
        {{90, 0, 0, 0}, 0, {0.70711f, 0, 0, 0.70711f}}, {{0, 90, 90, 0}, 0, {-0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, 90, 90, 0}, 5, {0.5f, 0.5f, 0.5f, 0.5f}},  {{0, 0, 180, 0}, 2, {0, 0, 1, 0}},
        {{0, 90, 90, 0}, 9, {-0.5f, 0.5f, 0.5f, 0.5f}}, // an order outside the table reads as 0
    };
    for (const auto& c : cases)
    {
        const std::string what = "order " + std::to_string(c.order);
        ExpectQuaternion(EulerToQuaternion(c.degrees, c.order), c.expected.x, c.expected.y, c.expected.z, c.expected.w,
                         what);
    }
}

// Curves: 0-2 position 0, 3-6 rotation 0 (all zero), 7-9 the Euler angles of
// rotation 1, 10-12 scale 0, 13 float 0, 14 the int's object-reference index.
TEST(ClipValueReaders, ValuesFromTheClipOrTheDefaultsUnderTheFilter)
{
    Records r;
    float v[15] = {1, 2, 3, 0, 0, 0, 0, 90, 0, 0, 2, 2, 2, 0.5f, 2.f};
    const ClipOutput clip{v, 15};
    // Each array has one entry per value of its kind: the index of the value's first curve, or -1
    // for no curve. Rotation 1 has -1 in quaternions and 7 in eulers, so it is read as three
    // angles from curves 7 to 9.
    const int16_t positions[] = {0, -1}, quaternions[] = {3, -1}, eulers[] = {-1, 7}, orders[] = {0, 0},
                  scales[] = {10}, floats[] = {13, -1}, ints[] = {14};
    // Ids 12 bytes apart: the stride is the table's, not the id's size.
    uint8_t table[36] = {};
    const int32_t ids[] = {11, 22, 33};
    // Puts the ids at bytes 0, 12 and 24. Index 2 must therefore read byte 24 and find 33;
    // stepping by the id's own 4 bytes would land on byte 8 and find 0.
    for (int i = 0; i < 3; ++i)
        std::memcpy(table + 12 * i, &ids[i], 4);
    ClipValueSlots slots{positions, quaternions, eulers, orders, scales, floats, ints, table, 3, 12};
    r.defaults->m_PositionValues[1] = float3{7, 8, 9, 0};
    r.defaults->m_FloatValues[1] = 4.f;
    // This sentinel differs from the default (7, 8, 9), and the mask flag set below differs from
    // the default flag passed to the call, so a write to either one would show.
    r.out->m_PositionValues[1] = float3{-1, -1, -1, 0};
    r.filter->m_PositionValues[1] = false; // kept as it was
    r.mask->m_PositionValues[1] = true;
    // The false is the flag that values without a curve get in the mask. Float 1 shows it: it
    // takes its default 4, and its mask flag reads false.
    ReadClipValues(*r.defaults, clip, slots, *r.out, *r.mask, false, r.filter);

    ExpectVector(r.out->m_PositionValues[0], 1, 2, 3, "animated position");
    EXPECT_TRUE(r.mask->m_PositionValues[0]);
    ExpectVector(r.out->m_PositionValues[1], -1, -1, -1, "filtered position");
    EXPECT_TRUE(r.mask->m_PositionValues[1]);
    // Four zeros have no length to normalise by, so the reader must give the identity rotation
    // instead of dividing by zero.
    ExpectQuaternion(r.out->m_QuaternionValues[0], 0, 0, 0, 1, "all-zero rotation");
    EXPECT_TRUE(r.mask->m_QuaternionValues[0]);
    ExpectQuaternion(r.out->m_QuaternionValues[1], 0.70711f, 0, 0, 0.70711f, "Euler rotation");
    ExpectVector(r.out->m_ScaleValues[0], 2, 2, 2, "scale");
    EXPECT_EQ(r.out->m_FloatValues[0], 0.5f);
    EXPECT_TRUE(r.mask->m_FloatValues[0]);
    EXPECT_EQ(r.out->m_FloatValues[1], 4.f);
    EXPECT_FALSE(r.mask->m_FloatValues[1]) << "the default flag";
    EXPECT_EQ(r.out->m_IntValues[0], 33) << "entry 2 of the table";
    EXPECT_TRUE(r.mask->m_IntValues[0]);

    // Object-reference indices outside the table, or not a whole index,
    // read the default.
    r.defaults->m_IntValues[0] = 5;
    // 3 is the first index past the three entries, -1 lies below them, and NaN has no integer
    // value at all. The default flag is true this time, so the mask flag is set even though the
    // default was used.
    for (float index : {3.f, -1.f, __builtin_nanf("")})
    {
        // The clip output refers to v, so changing the array here changes what the next read sees.
        v[14] = index;
        ReadClipValues(*r.defaults, clip, slots, *r.out, *r.mask, true, nullptr);
        EXPECT_EQ(r.out->m_IntValues[0], 5) << index;
        EXPECT_TRUE(r.mask->m_IntValues[0]) << index;
    }
    // A curve index past the sampled values is no curve.
    const ClipOutput shorter{v, 12};
    // Float 0 reads curve 13, which is outside the 12 values given here. Its mask flag was left
    // true by the reads above, so the false expected below must really be written.
    ReadClipFloatValues(*r.defaults, shorter, slots, *r.out, *r.mask, false, nullptr);
    EXPECT_EQ(r.out->m_FloatValues[0], r.defaults->m_FloatValues[0]);
    EXPECT_FALSE(r.mask->m_FloatValues[0]);
    // One transform: -1 skips a value.
    r.out->m_ScaleValues[0] = float3{9, 9, 9, 0};
    // The three leading indices choose position 0, rotation 1 and no scale. The 9s put into the
    // scale beforehand would turn into the curves' 2s if the -1 were not honoured.
    ReadClipTransformValues(0, 1, -1, *r.defaults, clip, slots, *r.out, *r.mask, false);
    ExpectVector(r.out->m_PositionValues[0], 1, 2, 3, "transform position");
    ExpectQuaternion(r.out->m_QuaternionValues[1], 0.70711f, 0, 0, 0.70711f, "transform rotation");
    ExpectVector(r.out->m_ScaleValues[0], 9, 9, 9, "skipped scale");
}

// Two clips added into a mixer's sum as they are read: the first at 0.25
// with the defaults flagged, the second at 0.5 without (what it does not
// animate is left as the sum holds it), then the second alone into an empty
// sum.
TEST(ClipValueReaders, ClipValuesAddedIntoASumByWeight)
{
    Records r;
    ValueArray* sum = CreateValueArray(r.constant, r.allocator);
    ValueArrayMask* defined = CreateValueArrayMask(r.constant, r.allocator);
    ValueArrayWeight* weights = CreateValueArrayWeight(r.constant, r.allocator);
    float first[15] = {1, 2, 3, 0, 0, 0, 0, 90, 0, 0, 2, 2, 2, 0.5f, 2.f};
    float second[15] = {3, 2, 1, 0, 0, 0, 0, 90, 0, 0, 2, 2, 2, 1.5f, 0.f};
    const int16_t positions[] = {0, -1}, quaternions[] = {3, -1}, eulers[] = {-1, 7}, orders[] = {0, 0},
                  scales[] = {10}, floats[] = {13, -1}, ints[] = {14};
    const int32_t ids[] = {11, 22, 33};
    ClipValueSlots slots{positions, quaternions, eulers, orders, scales, floats, ints, ids, 3, 4};
    r.defaults->m_PositionValues[1] = float3{7, 8, 9, 0};
    r.defaults->m_FloatValues[1] = 4.f;

    // Position 1 and float 1 have no curves. With the flag true their defaults join the sum at
    // weight 0.25; the second call passes false and adds nothing for them.
    AddClipValues(*r.defaults, ClipOutput{first, 15}, slots, true, 0.25f, *sum, *defined, *weights);
    AddClipValues(*r.defaults, ClipOutput{second, 15}, slots, false, 0.5f, *sum, *defined, *weights);
    // 0.25 * (1, 2, 3) + 0.5 * (3, 2, 1); the default position at 0.25 alone.
    ExpectVector(sum->m_PositionValues[0], 1.75f, 1.5f, 1.25f, "both positions");
    // The weights add up, 0.25 + 0.5, but the sum is not divided by them, so the sums here stay
    // weighted totals.
    EXPECT_FLOAT_EQ(weights->m_PositionValues[0], 0.75f);
    // 0.25 * (7, 8, 9) gives (1.75, 2, 2.25).
    ExpectVector(sum->m_PositionValues[1], 1.75f, 2.f, 2.25f, "the first clip's default");
    EXPECT_FLOAT_EQ(weights->m_PositionValues[1], 0.25f);
    // All-zero samples read as identity; 90 degrees about x twice.
    ExpectQuaternion(sum->m_QuaternionValues[0], 0, 0, 0, 0.75f, "identity by 0.75");
    // The quaternions are added componentwise and not normalised, so 0.75 * 0.70711 = 0.53033, and
    // the length of the result is the total weight.
    ExpectQuaternion(sum->m_QuaternionValues[1], 0.53033f, 0, 0, 0.53033f, "Euler rotation by 0.75");
    ExpectVector(sum->m_ScaleValues[0], 1.5f, 1.5f, 1.5f, "scale");
    // 0.25 * 0.5 + 0.5 * 1.5 = 0.125 + 0.75 = 0.875.
    EXPECT_FLOAT_EQ(sum->m_FloatValues[0], 0.875f);
    EXPECT_FLOAT_EQ(sum->m_FloatValues[1], 1.f) << "the first clip's default";
    EXPECT_FLOAT_EQ(weights->m_FloatValues[1], 0.25f);
    // Object ids cannot be averaged, so the contribution with the larger weight wins: the first
    // clip names entry 2 (33) at 0.25, the second entry 0 (11) at 0.5.
    EXPECT_EQ(sum->m_IntValues[0], 11) << "the heavier clip's entry 0";
    for (const BlobArray<bool>* kind : {&defined->m_PositionValues, &defined->m_QuaternionValues,
                                        &defined->m_ScaleValues, &defined->m_FloatValues, &defined->m_IntValues})
        for (bool flag : *kind)
            EXPECT_TRUE(flag);

    // Clearing the mask is enough to start a new sum. A value that is not defined is overwritten
    // by its first contribution, so the old numbers in sum and weights need no zeroing.
    ClearValueArrayMask(*defined);
    AddClipValues(*r.defaults, ClipOutput{second, 15}, slots, false, 0.5f, *sum, *defined, *weights);
    // 0.5 * (3, 2, 1) alone. Had the old sum been added to, x would be 1.75 + 1.5 = 3.25.
    ExpectVector(sum->m_PositionValues[0], 1.5f, 1.f, 0.5f, "a fresh sum");
    EXPECT_FLOAT_EQ(weights->m_PositionValues[0], 0.5f);
    EXPECT_FALSE(defined->m_PositionValues[1]) << "neither animated nor flagged";
    EXPECT_FALSE(defined->m_FloatValues[1]);
    // The weight of an undefined value is stale, here from the earlier sum, so code that uses sum
    // or weights has to look at the mask first.
    EXPECT_FLOAT_EQ(weights->m_FloatValues[1], 0.25f) << "left alone";
    EXPECT_EQ(sum->m_IntValues[0], 11);
    EXPECT_FLOAT_EQ(weights->m_IntValues[0], 0.5f);

    DestroyValueArray(sum, r.allocator);
    DestroyValueArrayMask(defined, r.allocator);
    DestroyValueArrayWeight(weights, r.allocator);
}

// Delta curves: 0-2 position 0, 3-6 rotation 0, 7-9 rotation 1's Euler
// angles, 10 float 0. Without a reference pose the reference is the start.
TEST(ClipValueReaders, StartStopAndReferenceValues)
{
    Records r;
    // Curve k starts at k and stops at 10k, so a value read from the wrong curve, or with start
    // and stop swapped, shows up in the numbers.
    ValueDelta deltas[11];
    for (int k = 0; k < 11; ++k)
        deltas[k] = ValueDelta{float(k), float(10 * k)};
    // Curves 7 to 9 are overwritten to hold angles: from 0 to 90 degrees about x, with y and z at
    // 0.
    deltas[7] = ValueDelta{0, 90};
    deltas[8] = deltas[9] = ValueDelta{0, 0};
    ClipMuscleConstant constant;
    constant.m_ValueArrayDelta.count = 11;
    constant.m_ValueArrayDelta.data.Set(deltas);
    const int16_t positions[] = {0, -1}, quaternions[] = {3, -1}, eulers[] = {-1, 7}, orders[] = {0, 0},
                  scales[] = {-1}, floats[] = {10, -1}, ints[] = {-1};
    // No integer value has a curve here, so the object-reference table can be null with a count
    // and stride of 0.
    const ClipValueSlots slots{positions, quaternions, eulers, orders, scales, floats, ints, nullptr, 0, 0};
    HeapAllocator& a = r.allocator;
    ValueArray* start = CreateValueArray(r.constant, a);
    ValueArray* stop = CreateValueArray(r.constant, a);
    ValueArray* reference = CreateValueArray(r.constant, a);
    start->m_PositionValues[1] = float3{5, 5, 5, 0}; // not animated: left as it is
    ReadClipDeltaValues(constant, slots, *r.filter, *start, *stop, *reference);
    ExpectVector(start->m_PositionValues[0], 0, 1, 2, "start position");
    ExpectVector(stop->m_PositionValues[0], 0, 10, 20, "stop position");
    ExpectVector(reference->m_PositionValues[0], 0, 1, 2, "reference is the start");
    ExpectVector(start->m_PositionValues[1], 5, 5, 5, "not animated");
    // (3, 4, 5, 6) is not of unit length and comes through unchanged, so stored quaternions are
    // not normalised on this path. Euler angles are still converted, as the next two rotations
    // show.
    ExpectQuaternion(start->m_QuaternionValues[0], 3, 4, 5, 6, "start rotation as stored");
    ExpectQuaternion(stop->m_QuaternionValues[0], 30, 40, 50, 60, "stop rotation as stored");
    ExpectQuaternion(start->m_QuaternionValues[1], 0, 0, 0, 1, "Euler start");
    ExpectQuaternion(stop->m_QuaternionValues[1], 0.70711f, 0, 0, 0.70711f, "Euler stop");
    EXPECT_EQ(stop->m_FloatValues[0], 100.f);
    EXPECT_EQ(reference->m_FloatValues[0], 10.f);

    // With a reference pose, and with the float filtered out.
    float pose[11] = {};
    // The reference pose is indexed by curve just like the deltas: entry 10 belongs to float 0,
    // and entry 0 is the x of position 0.
    pose[10] = -2.f;
    pose[0] = 7.f;
    constant.m_ValueArrayReferencePose.count = 11;
    constant.m_ValueArrayReferencePose.data.Set(pose);
    // A marker that matches neither the start value 10 nor the pose value -2, so the filtered read
    // below is seen to leave the float alone.
    reference->m_FloatValues[0] = 123.f;
    r.filter->m_FloatValues[0] = false;
    ReadClipDeltaFloatValues(constant, slots, *r.filter, *start, *stop, *reference);
    EXPECT_EQ(reference->m_FloatValues[0], 123.f) << "filtered";
    r.filter->m_FloatValues[0] = true;
    ReadClipDeltaValues(constant, slots, *r.filter, *start, *stop, *reference);
    EXPECT_EQ(reference->m_FloatValues[0], -2.f);
    ExpectVector(reference->m_PositionValues[0], 7, 0, 0, "reference pose position");

    // One transform: what it does not animate is the identity's part.
    xform s, e, ref;
    // The indices choose position 0, rotation 1 and scale 0. Scale 0 is a valid index, but its
    // slot holds -1, so it falls back to the identity scale.
    ReadClipDeltaTransform(0, 1, 0, constant, *r.filter, slots, s, e, ref);
    ExpectVector(e.t, 0, 10, 20, "transform stop");
    ExpectQuaternion(e.q, 0.70711f, 0, 0, 0.70711f, "transform Euler stop");
    ExpectVector(s.s, 1, 1, 1, "missing scale");
    // ExpectVector skips w, so the identity scale's fourth component is checked here.
    EXPECT_EQ(s.s.w, 1.f);
    // Position 1 has a slot of -1, while the rotation is skipped by its index. Both end as
    // identity, and they replace what e still held from the call before, such as the translation
    // (0, 10, 20).
    ReadClipDeltaTransform(1, -1, -1, constant, *r.filter, slots, s, e, ref);
    ExpectVector(e.t, 0, 0, 0, "missing position");
    ExpectQuaternion(e.q, 0, 0, 0, 1, "skipped rotation");
    DestroyValueArray(start, a);
    DestroyValueArray(stop, a);
    DestroyValueArray(reference, a);
}

// A chain of three bones (0 the root); positions 0 and 1 of the values.
TEST(ClipValueReaders, SkeletonPosesFromAndIntoValues)
{
    Records r;
    HeapAllocator& a = r.allocator;
    // Each parent has a lower index than its child, and -1 marks the root.
    const int32_t parents[] = {-1, 0, 1};
    const uint32_t ids[] = {1, 2, 3};
    Skeleton* skeleton = CreateSkeleton(3, parents, ids, a);
    SkeletonPose* defaults = CreateSkeletonPose(3, a);
    SkeletonPose* out = CreateSkeletonPose(3, a);
    // The default x equals the bone's index, so a bone that falls back to the default pose can be
    // told by its number: bone 2 reads (2, 0, 0).
    for (uint32_t b = 0; b < 3; ++b)
        defaults->m_X.Get()[b].t = float3{float(b), 0, 0, 0};
    r.out->m_PositionValues[0] = float3{10, 0, 0, 0};
    r.out->m_PositionValues[1] = float3{20, 0, 0, 0};
    r.out->m_QuaternionValues[0] = float4{0, 0, 1, 0};
    // Each row gives a bone's position, rotation and scale value indices. Bone 1 uses position
    // value 1 and rotation value 0, so bone and value indices are separate numberings.
    const BoneValueSlots slots[3] = {
        {0, kNoBoneValue, kNoBoneValue}, {1, 0, kNoBoneValue}, {kNoBoneValue, kNoBoneValue, kNoBoneValue}};
    // The -1 positions match neither the values (10 and 20) nor the defaults (0 to 2), so a bone
    // that was not written can be recognised.
    auto reset = [&]
    {
        for (uint32_t b = 0; b < 3; ++b)
            out->m_X.Get()[b] = xform{float3{-1, -1, -1, 0}, float4{0, 0, 0, 1}, float3{1, 1, 1, 0}};
    };

    // From bone 1 on: the root keeps its value, bone 2 takes the default.
    reset();
    WriteSkeletonPoseFromValues(*skeleton, *defaults, *r.out, slots, *out, nullptr, 1);
    ExpectVector(out->m_X.Get()[0].t, -1, -1, -1, "root kept");
    ExpectVector(out->m_X.Get()[1].t, 20, 0, 0, "bone 1 from the values");
    ExpectQuaternion(out->m_X.Get()[1].q, 0, 0, 1, 0, "bone 1 rotation");
    ExpectVector(out->m_X.Get()[2].t, 2, 0, 0, "bone 2 from the default pose");
    // A human bone (map entry not -1) is left to the human pose.
    reset();
    const int32_t human[] = {-1, 4, -1};
    WriteSkeletonPoseFromValues(*skeleton, *defaults, *r.out, slots, *out, human, 0);
    ExpectVector(out->m_X.Get()[0].t, 10, 0, 0, "root from the values");
    ExpectVector(out->m_X.Get()[1].t, -1, -1, -1, "human bone");

    // The chain below the stop bone, parents first; the stop bone itself
    // writes nothing.
    const int32_t identity[] = {0, 1, 2};
    reset();
    // The walk goes from bone 2 up through its parents to stop bone 0, which covers bones 2 and 1.
    // The map sends each bone to itself.
    WriteBoneChainFromValues(*skeleton, *defaults, *r.out, slots, 3, identity, *out, 2, 0);
    ExpectVector(out->m_X.Get()[0].t, -1, -1, -1, "stop bone");
    ExpectVector(out->m_X.Get()[1].t, 20, 0, 0, "chain bone 1");
    ExpectVector(out->m_X.Get()[2].t, 2, 0, 0, "chain bone 2");
    reset();
    // Two empty chains: one starts at its own stop bone, the other starts at -1 and has no bone at
    // all.
    WriteBoneChainFromValues(*skeleton, *defaults, *r.out, slots, 3, identity, *out, 1, 1);
    WriteBoneChainFromValues(*skeleton, *defaults, *r.out, slots, 3, identity, *out, -1, 0);
    for (uint32_t b = 0; b < 3; ++b)
        ExpectVector(out->m_X.Get()[b].t, -1, -1, -1, "nothing written");

    // And back: the pose's bones into the values they have slots for.
    out->m_X.Get()[0].t = float3{3, 3, 3, 0};
    out->m_X.Get()[1].t = float3{4, 4, 4, 0};
    out->m_X.Get()[1].q = float4{1, 0, 0, 0};
    // A stop bone of -1 lies above the root, so this chain from bone 1 includes bone 0 as well.
    WriteValuesFromBoneChain(*skeleton, *out, slots, 3, identity, *r.out, 1, -1);
    ExpectVector(r.out->m_PositionValues[0], 3, 3, 3, "value of bone 0");
    ExpectVector(r.out->m_PositionValues[1], 4, 4, 4, "value of bone 1");
    ExpectQuaternion(r.out->m_QuaternionValues[0], 1, 0, 0, 0, "rotation of bone 1");
    out->m_X.Get()[0].t = float3{6, 6, 6, 0};
    WriteValuesFromSkeletonPose(1, *out, slots, *r.out);
    ExpectVector(r.out->m_PositionValues[0], 6, 6, 6, "pose bone 0");
    ExpectVector(r.out->m_PositionValues[1], 4, 4, 4, "past the count");

    DestroySkeletonPose(out, a);
    DestroySkeletonPose(defaults, a);
    DestroySkeleton(skeleton, a);
}
