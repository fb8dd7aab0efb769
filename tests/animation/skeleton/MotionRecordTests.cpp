// The motion record's group operations: blends, weighted sums on one
// hemisphere, the identity that fills a sum's missing weight, foot speeds
// by maximum and the groups a mask leaves alone.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/MotionRecord.h"

namespace
{
MotionRecord Reset()
{
    MotionRecord r;
    ResetMotionRecord(r);
    return r;
}

HumanPoseMask FeetOnly()
{
    HumanPoseMask m;
    SetHumanPoseMaskBit(m, kMaskFirstGoalBit, true);
    SetHumanPoseMaskBit(m, kMaskFirstGoalBit + 1, true);
    return m;
}

const HumanPoseMask kNoMask;
constexpr float kHalfSqrt2 = 0.70710678f;
} // namespace

TEST(MotionRecordTest, ResetGivesIdentitiesAndZeros)
{
    MotionRecord r;
    r.deltaTime = 3;
    r.velocity = float4{1, 2, 3, 0};
    r.rootX.t = float3{5, 0, 0, 0};
    r.gravityWeight = 1;
    ResetMotionRecord(r);
    EXPECT_EQ(r.deltaTime, 0);
    EXPECT_EQ(r.velocity.x, 0);
    EXPECT_EQ(r.rootX.t.x, 0);
    EXPECT_EQ(r.targetX.q.w, 1);
    EXPECT_EQ(r.motionStopX.s.w, 1);
    EXPECT_EQ(r.gravityWeight, 0);

    // Keeping the root: rootX, motionX and the weights stay, the rest resets.
    r.deltaTime = 0.5f;
    r.rootX.t = float3{1, 0, 0, 0};
    r.motionX.t = float3{2, 0, 0, 0};
    r.motionStartX.t = float3{3, 0, 0, 0};
    r.gravityWeight = 0.25f;
    r.rootXZWeight = 0.75f;
    r.leftFootSpeed = 4;
    ResetMotionRecordKeepingRoot(r);
    EXPECT_EQ(r.deltaTime, 0);
    EXPECT_EQ(r.rootX.t.x, 1);
    EXPECT_EQ(r.motionX.t.x, 2);
    EXPECT_EQ(r.motionStartX.t.x, 0);
    EXPECT_EQ(r.gravityWeight, 0.25f);
    EXPECT_EQ(r.rootXZWeight, 0.75f);
    EXPECT_EQ(r.leftFootSpeed, 0);

    // A sum starts from zero rotations and unit scales and keeps its span.
    r.deltaTime = 0.5f;
    ClearMotionRecordForSum(r);
    EXPECT_EQ(r.deltaTime, 0.5f);
    EXPECT_EQ(r.rootX.q.w, 0);
    EXPECT_EQ(r.rootX.t.x, 0);
    EXPECT_EQ(r.rootX.s.w, 1);
}

TEST(MotionRecordTest, BlendMovesByWeightAndCopiesAtOne)
{
    MotionRecord d = Reset(), s = Reset();
    d.velocity = float4{4, 0, 0, 0};
    s.gravityWeight = 1;
    BlendMotionRecord(d, s, true, false, kNoMask, 0.25f);
    EXPECT_FLOAT_EQ(d.velocity.x, 3); // 4 + (0 - 4) * 0.25
    EXPECT_FLOAT_EQ(d.gravityWeight, 0.25f);

    s.velocity = float4{0, 7, 0, 0};
    s.rootX.t = float3{0, 0, 2, 0};
    BlendMotionRecord(d, s, true, false, kNoMask, 1);
    EXPECT_EQ(d.velocity.x, 0);
    EXPECT_EQ(d.velocity.y, 7);
    EXPECT_EQ(d.rootX.t.z, 2);

    // Neither flag: nothing happens.
    MotionRecord untouched = Reset();
    BlendMotionRecord(untouched, s, false, false, kNoMask, 0.5f);
    EXPECT_EQ(untouched.velocity.y, 0);
}

TEST(MotionRecordTest, WeightedSumsFlipOppositeRotationsAndFillTheMissingWeight)
{
    // q and -q at 0.5 each accumulate q (the second is flipped onto the first).
    const float4 q{0, 0.6f, 0, 0.8f};
    MotionRecord a = Reset(), b = Reset(), sum = Reset();
    a.rootX.q = q;
    b.rootX.q = float4{-q.x, -q.y, -q.z, -q.w};
    ClearMotionRecordForSum(sum);
    AddWeightedMotionRecord(sum, a, true, false, kNoMask, 0.5f);
    AddWeightedMotionRecord(sum, b, true, false, kNoMask, 0.5f);
    NormalizeMotionRecord(sum, true, false, kNoMask, 1);
    EXPECT_NEAR(sum.rootX.q.y, 0.6f, 1e-6f);
    EXPECT_NEAR(sum.rootX.q.w, 0.8f, 1e-6f);

    // One input at 0.5 turning 90 degrees about y, moving 2 along x: the move
    // is halved; (0, 0.3536, 0, 0.3536) + (0, 0, 0, 0.5) normalised is
    // (0, 0.3827, 0, 0.9239), 45 degrees about y.
    MotionRecord turn = Reset();
    turn.rootX.q = float4{0, kHalfSqrt2, 0, kHalfSqrt2};
    turn.rootX.t = float3{2, 0, 0, 0};
    turn.gravityWeight = 0.4f;
    ClearMotionRecordForSum(sum);
    AddWeightedMotionRecord(sum, turn, true, false, kNoMask, 0.5f);
    NormalizeMotionRecord(sum, true, false, kNoMask, 0.5f);
    EXPECT_NEAR(sum.rootX.t.x, 1, 1e-6f);
    EXPECT_NEAR(sum.rootX.q.y, 0.38268343f, 1e-5f);
    EXPECT_NEAR(sum.rootX.q.w, 0.92387953f, 1e-5f);
    // The gravity weight is divided by the sum: 0.2 / 0.5.
    EXPECT_NEAR(sum.gravityWeight, 0.4f, 1e-6f);

    // Only zero weights: the rotations come out as no rotation.
    ClearMotionRecordForSum(sum);
    AddWeightedMotionRecord(sum, turn, true, false, kNoMask, 0);
    NormalizeMotionRecord(sum, true, false, kNoMask, 1);
    EXPECT_EQ(sum.rootX.q.w, 1);
}

TEST(MotionRecordTest, FootSpeedsCombineByMaximum)
{
    MotionRecord a = Reset(), b = Reset(), sum = Reset();
    a.leftFootSpeed = 2;
    b.leftFootSpeed = 3;
    a.rightFootAngularSpeed = 5;
    b.rightFootAngularSpeed = 1;
    ClearMotionRecordForSum(sum);
    AddWeightedMotionRecord(sum, a, false, true, FeetOnly(), 0.9f);
    AddWeightedMotionRecord(sum, b, false, true, FeetOnly(), 0.1f);
    EXPECT_EQ(sum.leftFootSpeed, 3);
    EXPECT_EQ(sum.rightFootAngularSpeed, 5);

    MotionRecord d = Reset();
    d.leftFootSpeed = 1;
    BlendMotionRecord(d, b, false, true, FeetOnly(), 0.5f);
    EXPECT_EQ(d.leftFootSpeed, 3);
}

TEST(MotionRecordTest, AHumanMaskWithoutTheRootBitLeavesTheRootAlone)
{
    MotionRecord d = Reset(), s = Reset();
    s.velocity = float4{1, 0, 0, 0};
    s.rootX.t = float3{1, 0, 0, 0};
    s.leftFootX.t = float3{0, 0, 2, 0};
    s.rightFootDeltaX.t = float3{0, 4, 0, 0};
    s.rootXZWeight = 1;
    struct Row
    {
        const char* name;
        void (*op)(MotionRecord&, const MotionRecord&);
        float leftFootZ, rightDeltaY, xz;
    };
    const Row rows[] = {
        {"copy", [](MotionRecord& a, const MotionRecord& b) { CopyMotionRecord(a, b, false, true, FeetOnly()); }, 2, 4,
         1},
        {"add",
         [](MotionRecord& a, const MotionRecord& b) { AddWeightedMotionRecord(a, b, false, true, FeetOnly(), 0.5f); },
         1, 2, 0.5f},
        {"blend",
         [](MotionRecord& a, const MotionRecord& b) { BlendMotionRecord(a, b, false, true, FeetOnly(), 0.5f); }, 1, 2,
         0.5f},
    };
    for (const Row& row : rows)
    {
        MotionRecord r = d;
        row.op(r, s);
        EXPECT_EQ(r.velocity.x, 0) << row.name;
        EXPECT_EQ(r.rootX.t.x, 0) << row.name;
        EXPECT_FLOAT_EQ(r.leftFootX.t.z, row.leftFootZ) << row.name;
        EXPECT_FLOAT_EQ(r.rightFootDeltaX.t.y, row.rightDeltaY) << row.name;
        EXPECT_FLOAT_EQ(r.rootXZWeight, row.xz) << row.name;
    }
    // With the root bit the human evaluation takes the root group too.
    HumanPoseMask withRoot = FeetOnly();
    SetHumanPoseMaskBit(withRoot, kMaskRootBit, true);
    CopyMotionRecord(d, s, false, true, withRoot);
    EXPECT_EQ(d.velocity.x, 1);
}
