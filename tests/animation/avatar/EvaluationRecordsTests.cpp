// The records an evaluation fills, built from a value layout made in code:
// value arrays and masks counted by type with their defaults, evaluation
// outputs with and without motion and human poses and their copies and
// resets, an avatar frame output bound to a layout and unbound again, a
// controller's clip set, and the avatar constant's older field names. Every
// block goes back to the allocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "engine/animation/avatar/AvatarConstantRenames.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/XformMath.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace
{
// Counts the blocks it hands out and checks their alignment.
class CountingAllocator : public anivex::memory::Allocator
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up
    // first: 10 bytes at alignment 16 become (10 + 15) / 16 * 16 = 16.
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        // Each block stays in the set until it is given back, so an empty set at the end of a test
        // shows that nothing was kept.
        live.insert(p);
        return p;
    }
    void Deallocate(void* p) override
    {
        // A null pointer was never put in the set, so it has to leave before the erase below,
        // which would otherwise count it as a bad free.
        if (p == nullptr)
            return;
        // erase returns how many entries it removed: 1 for a block still held, 0 for a second free
        // of the same block or for a pointer that came from somewhere else.
        EXPECT_EQ(live.erase(p), 1u) << "a block freed twice or never made";
        std::free(p);
    }
    std::set<void*> live;
};

// A layout of one value of each numeric kind, two floats, a bool, a trigger
// and an entry of no type.
struct Layout
{
    // The second number is the value's type and the third its index among the values of its kind.
    // The floats 103 and 104 have indices 0 and 1; the trigger 107 has index 1 because it shares
    // the bool array with 106. Entry 108 adds to none of the counts the tests expect, which sum to
    // 8 of the 9 entries.
    ValueConstant entries[9] = {{100, 6, 0}, {101, 7, 0}, {102, 8, 0}, {103, 1, 0}, {104, 1, 1},
                                {105, 3, 0}, {106, 4, 0}, {107, 9, 1}, {108, 10, 0}};
    ValueArrayConstant constant;
    Layout()
    {
        // The count is set by hand and the data is pointed at this object's own entries, so a
        // Layout has to outlive each use of its constant.
        constant.m_ValueArray.count = 9;
        constant.m_ValueArray.data.Set(entries);
    }
};
} // namespace

TEST(EvaluationRecordsTest, ValueArraysAndMasksCountByTypeWithTheirDefaults)
{
    CountingAllocator allocator;
    Layout layout;
    ValueArray* v = CreateValueArray(layout.constant, allocator);
    ASSERT_NE(v, nullptr);
    // One block, aligned to 64.
    EXPECT_EQ(allocator.live.size(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 64, 0u);
    EXPECT_EQ(v->m_PositionValues.count, 1u);
    EXPECT_EQ(v->m_QuaternionValues.count, 1u);
    EXPECT_EQ(v->m_ScaleValues.count, 1u);
    EXPECT_EQ(v->m_FloatValues.count, 2u);
    EXPECT_EQ(v->m_IntValues.count, 1u);
    EXPECT_EQ(v->m_BoolValues.count, 2u); // the bool and the trigger
    EXPECT_EQ(v->m_PositionValues[0].x, 0.0f);
    // Rotations start as the identity and scales at one, while positions and floats start at zero,
    // so an array nobody has written to still describes an unmoved, unscaled pose.
    EXPECT_EQ(v->m_QuaternionValues[0].w, 1.0f);
    EXPECT_EQ(v->m_ScaleValues[0].y, 1.0f);
    EXPECT_EQ(v->m_ScaleValues[0].w, 0.0f);
    EXPECT_EQ(v->m_FloatValues[1], 0.0f);
    EXPECT_FALSE(v->m_BoolValues[1]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v->m_QuaternionValues.begin()) % 16, 0u);

    ValueArrayMask* m = CreateValueArrayMask(layout.constant, allocator);
    // The header and one block of five flags: no flags for bools.
    EXPECT_EQ(allocator.live.size(), 3u);
    EXPECT_EQ(m->m_FloatValues.count, 2u);
    EXPECT_EQ(m->m_IntValues.count, 1u);
    // New flags start false: a value counts as written only once something sets its flag.
    EXPECT_FALSE(m->m_PositionValues[0] || m->m_FloatValues[1] || m->m_IntValues[0]);
    DestroyValueArrayMask(m, allocator);
    DestroyValueArray(v, allocator);
    // Destroying null is allowed and must not reach the set of live blocks.
    DestroyValueArrayMask(nullptr, allocator);
    EXPECT_TRUE(allocator.live.empty());

    // A layout of bools alone: no numeric arrays at all.
    ValueConstant flags[2] = {{1, 4, 0}, {2, 9, 1}};
    // With a count of 0 the numeric arrays hold a null pointer rather than an empty block, so code
    // must look at the count before it touches the data.
    ValueArrayConstant onlyBools;
    onlyBools.m_ValueArray.count = 2;
    onlyBools.m_ValueArray.data.Set(flags);
    ValueArray* b = CreateValueArray(onlyBools, allocator);
    EXPECT_EQ(b->m_BoolValues.count, 2u);
    EXPECT_TRUE(b->m_FloatValues.data.IsNull());
    EXPECT_TRUE(b->m_PositionValues.data.IsNull());
    ValueArrayMask* none = CreateValueArrayMask(onlyBools, allocator);
    EXPECT_TRUE(none->m_FloatValues.data.IsNull());
    EXPECT_EQ(allocator.live.size(), 2u); // the array's block and the mask's header
    DestroyValueArrayMask(none, allocator);
    DestroyValueArray(b, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(EvaluationRecordsTest, EvaluationOutputsHoldWhatTheEvaluationNeeds)
{
    CountingAllocator allocator;
    Layout layout;
    struct Row
    {
        bool rootMotion, humanoid, singlePose;
        bool motion, pose, secondPose;
    };
    // The first three columns are the arguments, the last three the records expected from them.
    // Motion exists for root motion or a humanoid, the first pose for a humanoid, the second pose
    // for a humanoid that did not ask for a single one. The third row shows motion being made
    // although root motion is off.
    const Row rows[] = {
        {false, false, false, false, false, false},
        {true, false, false, true, false, false},
        {false, true, true, true, true, false},
        {false, true, false, true, true, true},
    };
    for (const Row& r : rows)
    {
        AnimationEvaluationOutput* o =
            CreateEvaluationOutput(layout.constant, r.rootMotion, r.humanoid, r.singlePose, allocator);
        ASSERT_NE(o->values, nullptr);
        EXPECT_EQ(o->values->m_FloatValues.count, 2u);
        EXPECT_EQ(o->valueMask->m_FloatValues.count, 2u);
        EXPECT_EQ(o->motion != nullptr, r.motion);
        EXPECT_EQ(o->humanPose != nullptr, r.pose);
        EXPECT_EQ(o->secondHumanPose != nullptr, r.secondPose);
        // Having the records does not mean they hold a result: both valid flags start false, even
        // where motion and poses were allocated.
        EXPECT_FALSE(o->motionValid || o->humanPoseValid);
        if (o->motion != nullptr)
        {
            EXPECT_EQ(o->motion->rootX.q.w, 1.0f);
            EXPECT_EQ(o->motion->velocity.x, 0.0f);
        }
        DestroyEvaluationOutput(o, allocator);
        // One allocator serves all the rows, so this has to hold after each of them; a block left
        // over from one combination would otherwise be blamed on the next.
        EXPECT_TRUE(allocator.live.empty()) << r.rootMotion << r.humanoid << r.singlePose;
    }
    DestroyEvaluationOutput(nullptr, allocator);
}

TEST(EvaluationRecordsTest, CopiesAndResetsOfEvaluationOutputs)
{
    CountingAllocator allocator;
    Layout layout;
    // Root motion on, humanoid, not a single pose: both outputs get a motion record and two human
    // poses, so each part of a copy has a source and a destination.
    AnimationEvaluationOutput* a = CreateEvaluationOutput(layout.constant, true, true, false, allocator);
    AnimationEvaluationOutput* b = CreateEvaluationOutput(layout.constant, true, true, false, allocator);
    a->values->m_PositionValues[0] = float3{1, 2, 3, 0};
    a->values->m_FloatValues[1] = 6;
    a->values->m_IntValues[0] = 7;
    a->values->m_BoolValues[0] = true;
    a->valueMask->m_FloatValues[1] = true;
    a->motion->velocity = float4{4, 0, 0, 0};
    a->humanPose->m_DoFArray[3] = 0.5f;
    a->secondHumanPose->m_DoFArray[3] = 0.25f;
    // All bits of the three mask words are set, so the mask holds no part of the poses back and
    // only the two flags decide what is copied.
    const HumanPoseMask all{~0u, ~0u, ~0u};

    // Without the root flag the motion stays; without the human flag the
    // poses stay.
    CopyEvaluationOutput(*a, *b, false, false, all);
    // Values and their masks are copied whatever the flags say; the flags govern motion and poses
    // alone.
    EXPECT_EQ(b->values->m_PositionValues[0].y, 2.0f);
    EXPECT_EQ(b->values->m_FloatValues[1], 6.0f);
    EXPECT_EQ(b->values->m_IntValues[0], 7);
    EXPECT_TRUE(b->values->m_BoolValues[0]);
    EXPECT_TRUE(b->valueMask->m_FloatValues[1]);
    // The mask is copied entry by entry: only the flag set in the source turns true in the
    // destination.
    EXPECT_FALSE(b->valueMask->m_FloatValues[0]);
    EXPECT_EQ(b->motion->velocity.x, 0.0f);
    EXPECT_EQ(b->humanPose->m_DoFArray[3], 0.0f);

    CopyEvaluationOutput(*a, *b, true, true, all);
    EXPECT_EQ(b->motion->velocity.x, 4.0f);
    EXPECT_EQ(b->humanPose->m_DoFArray[3], 0.5f);
    EXPECT_EQ(b->secondHumanPose->m_DoFArray[3], 0.25f);

    // The motion alone.
    a->motion->velocity.x = 9;
    a->values->m_FloatValues[1] = 1;
    // The source float is now 1 but the destination must keep its earlier 6, which shows that this
    // copy leaves the value arrays alone.
    CopyEvaluationMotion(*a, *b, true, false, all);
    EXPECT_EQ(b->motion->velocity.x, 9.0f);
    EXPECT_EQ(b->values->m_FloatValues[1], 6.0f);

    // The flags are raised by hand so that the resets below have something to clear. Each reset
    // clears its own flag along with its records: the first the motion, the second both poses.
    b->motionValid = b->humanPoseValid = true;
    ResetEvaluationMotion(*b);
    ResetEvaluationHumanPoses(*b);
    EXPECT_EQ(b->motion->velocity.x, 0.0f);
    EXPECT_FALSE(b->motionValid);
    EXPECT_EQ(b->humanPose->m_DoFArray[3], 0.0f);
    EXPECT_EQ(b->secondHumanPose->m_DoFArray[3], 0.0f);
    EXPECT_FALSE(b->humanPoseValid);

    // Into an output of one pose: only its pose is written.
    AnimationEvaluationOutput* single = CreateEvaluationOutput(layout.constant, false, true, true, allocator);
    CopyEvaluationHumanPoses(*a, *single, all);
    EXPECT_EQ(single->humanPose->m_DoFArray[3], 0.5f);
    DestroyEvaluationOutput(single, allocator);
    DestroyEvaluationOutput(a, allocator);
    DestroyEvaluationOutput(b, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(EvaluationRecordsTest, AFrameOutputIsBoundToTheLayoutAndUnbound)
{
    CountingAllocator allocator;
    Layout layout;
    // The default avatar constant of an animator without an avatar.
    AvatarConstant* constant =
        CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(), allocator);
    EXPECT_EQ(allocator.live.size(), 1u); // no index maps
    AvatarFrameOutput* output = CreateAvatarFrameOutput(*constant, true, allocator);
    EXPECT_EQ(output->motion, nullptr);
    EXPECT_EQ(output->values, nullptr);
    EXPECT_EQ(output->avatarLocalPose, nullptr);
    EXPECT_EQ(output->humanPose, nullptr);
    EXPECT_EQ(output->flags, 0u);
    // The number of blocks the output holds before any binding. Unbinding has to come back to
    // exactly this number, neither leaving bound records behind nor freeing the output's own.
    const size_t created = allocator.live.size();

    // The flag asks for a motion record; bound with false further down, the same output has none.
    BindAvatarFrameOutput(*output, true, layout.constant, allocator);
    ASSERT_NE(output->motion, nullptr);
    EXPECT_EQ(output->motion->motionX.q.w, 1.0f);
    EXPECT_EQ(output->values->m_IntValues.count, 1u);
    EXPECT_EQ(output->valueMask->m_ScaleValues.count, 1u);
    // Bound again, to another layout: what the first binding made is freed.
    ValueArrayConstant empty;
    // An empty layout still gives a value array, with counts of 0, so a bound output has non-null
    // values whatever its layout holds.
    BindAvatarFrameOutput(*output, false, empty, allocator);
    EXPECT_EQ(output->motion, nullptr);
    EXPECT_EQ(output->values->m_FloatValues.count, 0u);
    UnbindAvatarFrameOutput(*output, allocator);
    EXPECT_EQ(output->values, nullptr);
    EXPECT_EQ(output->valueMask, nullptr);
    EXPECT_EQ(allocator.live.size(), created);

    // Destroyed while bound: everything goes.
    BindAvatarFrameOutput(*output, true, layout.constant, allocator);
    // Destroying frees the bound records as well, so no unbind is needed first.
    DestroyAvatarFrameOutput(output, allocator);
    DestroyAvatarConstant(constant, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(EvaluationRecordsTest, AClipSetStartsEmptyAndFreesWhatItHolds)
{
    CountingAllocator allocator;
    ClipSet* set = CreateClipSet(3, allocator);
    EXPECT_EQ(set->clipCount, 3u);
    EXPECT_EQ(set->gravityWeightIndex, -1);
    EXPECT_EQ(set->objectReferenceStride, 0);
    EXPECT_FALSE(set->hasRootOrMotionCurves);
    EXPECT_EQ(set->valueLayout, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set->maps[i].clip, nullptr);
        EXPECT_EQ(set->maps[i].curveCount, 0);
        EXPECT_EQ(set->maps[i].floatMap, nullptr);
        EXPECT_EQ(set->maps[i].pptrCurveMapping, nullptr);
    }
    // What a builder puts in: maps of two entries and a layout.
    set->maps[1].floatMap = static_cast<int16_t*>(allocator.Allocate(4, 2));
    set->maps[2].positionMap = static_cast<int16_t*>(allocator.Allocate(4, 2));
    set->maps[2].rotationOrderMap = static_cast<int16_t*>(allocator.Allocate(4, 2));
    // The allocator returns raw memory, so the layout is constructed in place. Its entries are a
    // block of their own, and destroying the set has to free both.
    set->valueLayout = new (allocator.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    set->valueLayout->m_ValueArray.count = 2;
    set->valueLayout->m_ValueArray.data.Set(new (allocator.Allocate(2 * sizeof(ValueConstant), 4)) ValueConstant[2]());
    DestroyClipSet(set, allocator);
    DestroyClipSet(nullptr, allocator);
    EXPECT_TRUE(allocator.live.empty());

    // A set of no clips has a null map array, and destroying it must cope with that.
    ClipSet* none = CreateClipSet(0, allocator);
    EXPECT_EQ(none->maps, nullptr);
    DestroyClipSet(none, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(EvaluationRecordsTest, AvatarDataUnderTheSkeletonsOlderNamesReadsIntoTheConstant)
{
    // Registering twice must leave the renames as they were, since more than one caller may ask
    // for them.
    RegisterAvatarConstantRenames();
    RegisterAvatarConstantRenames();
    EXPECT_TRUE(IsRenamedField("AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"));
    EXPECT_TRUE(IsRenamedField("AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"));
    // A rename holds for one type and one pair of names. The default pose has none, and the
    // skeleton's pair is unknown under the type Avatar.
    EXPECT_FALSE(IsRenamedField("AvatarConstant", "m_AvatarDefaultPose", "m_DefaultPose"));
    EXPECT_FALSE(IsRenamedField("Avatar", "m_AvatarSkeleton", "m_Skeleton"));
}
