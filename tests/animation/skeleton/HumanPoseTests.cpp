// Human pose arithmetic in tables worked by hand: masked copies, composition
// and difference, the mixer's weighted sum with its identity remainder, the
// layers' masked override and additive steps, and mirroring.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/skeleton/HumanPoseOps.h"

namespace
{
const float kH = std::sqrt(0.5f);

HumanPose Sample()
{
    HumanPose p;
    HumanPoseInit(p);
    p.m_RootX.t = float3{1, 2, 3, 0};
    p.m_RootX.q = float4{0, 0, kH, kH};
    for (int g = 0; g < 4; ++g)
        p.m_GoalArray[g].m_X.t = float3{float(g + 1), 0, 0, 0};
    for (int i = 0; i < 55; ++i)
        p.m_DoFArray[i] = 0.01f * float(i + 1);
    for (int i = 0; i < 20; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = 0.5f;
        p.m_RightHandPose.m_DoFArray[i] = -0.25f;
    }
    for (int i = 0; i < 8; ++i)
        p.m_TDoFArray[i] = float3{float(i), 1, 2, 0};
    return p;
}
} // namespace

TEST(HumanPoses, MaskedCopiesTakeTheMaskedPartsAndResetTheRest)
{
    const HumanPose src = Sample();
    struct Row
    {
        const char* what;
        HumanPoseMask mask;
        bool root, goal0, muscle0, leftHand, translation2, translation3;
    };
    const Row rows[] = {
        {"full", FullHumanPoseMask(), true, true, true, true, true, true},
        {"all but translation 2", {0xFFFFFFFFu, 0xFFFFFFFFu, 62u}, true, true, true, true, false, true},
        {"root only", {1u, 0u, 0u}, true, false, false, false, false, false},
    };
    for (const Row& r : rows)
    {
        HumanPose dst = Sample();
        dst.m_TDoFArray[2] = float3{9, 9, 9, 0};
        HumanPoseCopyMasked(dst, src, r.mask);
        EXPECT_EQ(dst.m_RootX.t.x, r.root ? 1.0f : 0.0f) << r.what;
        EXPECT_EQ(dst.m_GoalArray[0].m_X.t.x, r.goal0 ? 1.0f : 0.0f) << r.what;
        EXPECT_EQ(dst.m_DoFArray[0], r.muscle0 ? 0.01f : 0.0f) << r.what;
        EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[7], r.leftHand ? 0.5f : 0.0f) << r.what;
        EXPECT_EQ(dst.m_TDoFArray[2].x, r.translation2 ? 2.0f : 0.0f) << r.what;
        EXPECT_EQ(dst.m_TDoFArray[3].x, r.translation3 ? 3.0f : 0.0f) << r.what;
    }
}

TEST(HumanPoses, CompositionAndDifference)
{
    HumanPose a = Sample(), b, sum, diff;
    HumanPoseInit(b);
    HumanPoseInit(sum);
    HumanPoseInit(diff);
    // b: the root one unit along x, turned 90 degrees about z; muscles 0.5.
    b.m_RootX.t = float3{1, 0, 0, 0};
    b.m_RootX.q = float4{0, 0, kH, kH};
    for (float& m : b.m_DoFArray)
        m = 0.5f;
    HumanPoseAdd(sum, a, b);
    // a's root turned 90 about z carries b's x along y: (1,2,3) + (0,1,0).
    EXPECT_NEAR(sum.m_RootX.t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(sum.m_RootX.t.y, 3.0f, 1e-5f);
    EXPECT_NEAR(sum.m_RootX.q.z, 1.0f, 1e-5f); // 180 degrees about z
    EXPECT_NEAR(sum.m_DoFArray[4], 0.55f, 1e-6f);
    // The difference undoes it: sum relative to b is a (scale 1).
    HumanPoseSub(diff, sum, b);
    EXPECT_NEAR(diff.m_DoFArray[4], 0.05f, 1e-6f);
    EXPECT_NEAR(diff.m_RootX.q.z, kH, 1e-5f);
    EXPECT_NEAR(diff.m_RootX.q.w, kH, 1e-5f);
    // (1,3,3) - (1,0,0) = (0,3,3), turned back by -90 about z: (3,0,3).
    EXPECT_NEAR(diff.m_RootX.t.x, 3.0f, 1e-5f);
    EXPECT_NEAR(diff.m_RootX.t.y, 0.0f, 1e-5f);
    // A pose relative to itself: identity and zeros.
    HumanPoseSub(diff, a, a);
    EXPECT_NEAR(diff.m_RootX.q.w, 1.0f, 1e-5f);
    EXPECT_EQ(diff.m_RootX.s.x, 1.0f);
    EXPECT_EQ(diff.m_DoFArray[54], 0.0f);
    EXPECT_EQ(diff.m_TDoFArray[7].x, 0.0f);
}

TEST(HumanPoses, AMixerSumsWithTheIdentityRemainder)
{
    // Two inputs of 0.3: muscles 0.3 * 1 + 0.3 * 3 = 1.2; rotations 0.3 of 90
    // about z twice plus 0.4 of the identity: (0, 0, 0.6 h, 0.6 h + 0.4),
    // normalised.
    HumanPose sum, in;
    HumanPoseInit(sum);
    HumanPoseClearForSum(sum);
    for (float m : {1.0f, 3.0f})
    {
        HumanPoseInit(in);
        in.m_DoFArray[0] = m;
        in.m_RootX.q = float4{0, 0, kH, kH};
        HumanPoseWeightedAdd(sum, in, 0.3f);
    }
    HumanPoseAddIdentityRemainder(sum, 0.6f);
    EXPECT_NEAR(sum.m_DoFArray[0], 1.2f, 1e-6f);
    const float z = 0.6f * kH, w = 0.6f * kH + 0.4f, n = std::sqrt(z * z + w * w);
    EXPECT_NEAR(sum.m_RootX.q.z, z / n, 1e-5f);
    EXPECT_NEAR(sum.m_RootX.q.w, w / n, 1e-5f);
    // Nothing summed: the full identity.
    HumanPose empty;
    HumanPoseInit(empty);
    HumanPoseClearForSum(empty);
    HumanPoseAddIdentityRemainder(empty, 0.0f);
    EXPECT_EQ(empty.m_GoalArray[2].m_X.q.w, 1.0f);
}

TEST(HumanPoses, MaskedLayerSteps)
{
    HumanPoseMask mask;
    SetHumanPoseMaskBit(mask, 0, true);  // the root
    SetHumanPoseMaskBit(mask, 1, true);  // muscle 0
    SetHumanPoseMaskBit(mask, 60, true); // left hand
    SetHumanPoseMaskBit(mask, 62, true); // translation 0
    struct Row
    {
        const char* what;
        bool additive;
        float w;
        float muscle0, muscle1, hand, rootX, translation0;
    };
    // Below: muscle 2, hand 1, root at x 1, translation x 1; the layer:
    // muscles 4, hand 3, root x 3 (rotation identity), translation x 5.
    const Row rows[] = {
        {"override nothing", false, 0.0f, 2, 2, 1, 1, 1},
        {"override half", false, 0.5f, 3, 2, 2, 2, 3},
        {"override whole", false, 1.0f, 4, 2, 3, 3, 5},
        {"additive half", true, 0.5f, 4, 2, 2.5f, 2.5f, 3.5f},
    };
    for (const Row& r : rows)
    {
        HumanPose dst, src;
        HumanPoseInit(dst);
        HumanPoseInit(src);
        dst.m_DoFArray[0] = dst.m_DoFArray[1] = 2;
        dst.m_LeftHandPose.m_DoFArray[3] = 1;
        dst.m_RootX.t = float3{1, 0, 0, 0};
        dst.m_TDoFArray[0] = float3{1, 0, 0, 0};
        src.m_DoFArray[0] = src.m_DoFArray[1] = 4;
        src.m_LeftHandPose.m_DoFArray[3] = 3;
        src.m_RootX.t = float3{3, 0, 0, 0};
        src.m_TDoFArray[0] = float3{5, 0, 0, 0};
        if (r.additive)
            HumanPoseAdditiveMasked(dst, src, mask, r.w);
        else
            HumanPoseBlendMasked(dst, src, mask, r.w);
        EXPECT_NEAR(dst.m_DoFArray[0], r.muscle0, 1e-6f) << r.what;
        EXPECT_NEAR(dst.m_DoFArray[1], r.muscle1, 1e-6f) << r.what; // not in the mask
        EXPECT_NEAR(dst.m_LeftHandPose.m_DoFArray[3], r.hand, 1e-6f) << r.what;
        EXPECT_NEAR(dst.m_RootX.t.x, r.rootX, 1e-6f) << r.what;
        EXPECT_NEAR(dst.m_TDoFArray[0].x, r.translation0, 1e-6f) << r.what;
    }
    // A whole override copies a quaternion as it is, unnormalised.
    HumanPose dst, src;
    HumanPoseInit(dst);
    HumanPoseInit(src);
    src.m_RootX.q = float4{0, 0, 0, 2};
    HumanPoseBlendMasked(dst, src, mask, 1.0f);
    EXPECT_EQ(dst.m_RootX.q.w, 2.0f);
}

TEST(HumanPoses, MirroringSwapsSidesAndTwiceRestores)
{
    const HumanPose original = Sample();
    HumanPose p = original;
    HumanPoseMirror(p);
    EXPECT_NEAR(p.m_DoFArray[0], 0.01f, 1e-7f);  // spine front-back keeps its sign
    EXPECT_NEAR(p.m_DoFArray[1], -0.02f, 1e-7f); // left-right flips
    EXPECT_NEAR(p.m_DoFArray[21], 0.30f, 1e-7f); // left upper leg takes the right's (muscle 29)
    EXPECT_NEAR(p.m_DoFArray[46], 0.38f, 1e-7f); // right shoulder takes the left's (muscle 37)
    EXPECT_EQ(p.m_LeftHandPose.m_DoFArray[0], -0.25f);
    EXPECT_EQ(p.m_GoalArray[0].m_X.t.x, -2.0f); // the right foot's, mirrored
    EXPECT_EQ(p.m_RootX.t.x, -1.0f);
    EXPECT_NEAR(p.m_RootX.q.z, -kH, 1e-6f);
    EXPECT_EQ(p.m_TDoFArray[4].x, -5.0f); // translations 4 and 5 exchanged
    HumanPoseMirror(p);
    for (int i = 0; i < 55; ++i)
        EXPECT_NEAR(p.m_DoFArray[i], original.m_DoFArray[i], 1e-7f) << i;
    for (int g = 0; g < 4; ++g)
    {
        EXPECT_NEAR(p.m_GoalArray[g].m_X.t.x, original.m_GoalArray[g].m_X.t.x, 1e-6f) << g;
        // The extra half turns cancel: q times a half turn twice is -q.
        EXPECT_NEAR(std::fabs(p.m_GoalArray[g].m_X.q.w), 1.0f, 1e-5f) << g;
    }
    EXPECT_NEAR(p.m_RootX.q.z, kH, 1e-6f);
    EXPECT_EQ(p.m_TDoFArray[4].x, 4.0f);
    EXPECT_EQ(p.m_RightHandPose.m_DoFArray[19], -0.25f);
}

// Scaling takes w of every position, muscle, hand value and translation,
// turns each rotation part of the way (qweight: (w x, w y, w z, w) normalised)
// and gives unit scales; resetting the unmasked parts keeps only what the
// mask names. Bits: 0 root, 1 + i muscle i, 56 + g goal g, 60/61 hands,
// 62 + i translation i.
TEST(HumanPoses, ScalingAndResettingWhatTheMaskLeavesOut)
{
    HumanPose src = Sample();
    src.m_RootX.s = float3{3, 3, 3, 3};
    HumanPose scaled;
    HumanPoseInit(scaled);
    HumanPoseWeight(scaled, src, 0.5f);
    // Root: t (1, 2, 3) halved; q (0, 0, h, h) becomes (0, 0, h/2, h) over
    // h sqrt(1.25): (0, 0, 0.4472136, 0.8944272).
    EXPECT_FLOAT_EQ(scaled.m_RootX.t.x, 0.5f);
    EXPECT_FLOAT_EQ(scaled.m_RootX.t.y, 1.0f);
    EXPECT_FLOAT_EQ(scaled.m_RootX.t.z, 1.5f);
    EXPECT_NEAR(scaled.m_RootX.q.z, 0.4472136f, 1e-6f);
    EXPECT_NEAR(scaled.m_RootX.q.w, 0.8944272f, 1e-6f);
    EXPECT_FLOAT_EQ(scaled.m_RootX.s.x, 1.0f);
    EXPECT_FLOAT_EQ(scaled.m_GoalArray[2].m_X.t.x, 1.5f);
    EXPECT_FLOAT_EQ(scaled.m_DoFArray[9], 0.05f);
    EXPECT_FLOAT_EQ(scaled.m_LeftHandPose.m_DoFArray[3], 0.25f);
    EXPECT_FLOAT_EQ(scaled.m_RightHandPose.m_DoFArray[3], -0.125f);
    EXPECT_FLOAT_EQ(scaled.m_TDoFArray[6].x, 3.0f);
    EXPECT_FLOAT_EQ(scaled.m_TDoFArray[6].z, 1.0f);

    struct Row
    {
        const char* what;
        int bit;
    };
    const Row kept[] = {{"root", 0}, {"muscle 9", 10}, {"left foot", 56}, {"right hand values", 61}, {"t 6", 68}};
    HumanPoseMask mask;
    for (const Row& r : kept)
        (r.bit < 32 ? mask.word0 : r.bit < 64 ? mask.word1 : mask.word2) |= 1u << (r.bit % 32);
    EXPECT_TRUE(MaskHasLeftFootGoal(mask));
    EXPECT_FALSE(MaskHasRightFootGoal(mask));
    HumanPose reset = Sample();
    HumanPoseResetUnmasked(reset, mask);
    EXPECT_FLOAT_EQ(reset.m_RootX.t.x, 1.0f);
    EXPECT_FLOAT_EQ(reset.m_RootX.q.z, kH);
    EXPECT_FLOAT_EQ(reset.m_GoalArray[0].m_X.t.x, 1.0f);
    EXPECT_FLOAT_EQ(reset.m_GoalArray[1].m_X.t.x, 0.0f);
    EXPECT_FLOAT_EQ(reset.m_GoalArray[1].m_X.q.w, 1.0f);
    EXPECT_FLOAT_EQ(reset.m_DoFArray[9], 0.1f);
    EXPECT_FLOAT_EQ(reset.m_DoFArray[8], 0.0f);
    EXPECT_FLOAT_EQ(reset.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_FLOAT_EQ(reset.m_RightHandPose.m_DoFArray[0], -0.25f);
    EXPECT_FLOAT_EQ(reset.m_TDoFArray[6].x, 6.0f);
    EXPECT_FLOAT_EQ(reset.m_TDoFArray[5].x, 0.0f);
    EXPECT_FLOAT_EQ(reset.m_TDoFArray[5].y, 0.0f);
}
