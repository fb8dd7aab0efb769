/*
 * Combines motion records in two ways. A weighted sum starts with ClearMotionRecordForSum, takes
 * AddWeightedMotionRecord once per source and ends with NormalizeMotionRecord, given the total
 * weight; BlendMotionRecord instead moves one record towards another. Both, like the plain copy,
 * ask Select which groups to touch, so a group that was added but is not selected at the end keeps
 * its raw sum. The group operations leave deltaTime alone.
 */
#include "engine/animation/skeleton/MotionRecord.h"

#include <algorithm>

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
const float4 kZero4{0, 0, 0, 0};

// Which groups an operation touches.
struct Groups
{
    // human stands for the horizontal weight alone. The feet need a human evaluation as well,
    // while root can be set without one.
    bool root = false, leftFoot = false, rightFoot = false, human = false;
};

// With rootFlag the root is taken whatever the mask says; without it a human evaluation needs the
// mask's root bit.
Groups Select(bool rootFlag, bool human, const HumanPoseMask& mask)
{
    Groups g;
    if (!rootFlag && !human)
        return g;
    g.root = rootFlag || (human && HumanPoseMaskBit(mask, kMaskRootBit));
    if (!human)
        return g;
    g.leftFoot = MaskHasLeftFootGoal(mask);
    g.rightFoot = MaskHasRightFootGoal(mask);
    g.human = true;
    return g;
}

// q / |q|; an accumulation that summed to nothing turns into no rotation.
V4 NormalizeOrIdentity(const V4& q)
{
    const float d = Dot(q, q);
    return d > 0 ? q * RSqrt(d) : V4{0, 0, 0, 1};
}

// Rotations are summed as raw quaternions and stay unnormalised until NormalizeMotionRecord.
// Matching signs keeps q and -q, which are the same rotation, from cancelling. Scale is not
// summed, so it stays at the one set by the clear.
void AddWeighted(xform& d, const xform& s, float w)
{
    d.t = To3(Of(d.t) + Of(s.t) * w);
    d.q = To4(Of(d.q) + SameHemisphere(Of(d.q), Of(s.q)) * w);
}

// Unlike the sum, this takes scale along and leaves a unit rotation after each call.
void Blend(xform& d, const xform& s, float w)
{
    d.t = To3(Of(d.t) + (Of(s.t) - Of(d.t)) * w);
    d.s = To3(Of(d.s) + (Of(s.s) - Of(d.s)) * w);
    const V4 q = Of(d.q);
    d.q = To4(NormalizeOrIdentity(q + (SameHemisphere(q, Of(s.q)) - q) * w));
}

// Adds the missing weight r as an identity rotation. A 90 degree turn added at weight 0.25 with r
// = 0.75 comes out as about 21.6 degrees; with r = 0 only the length is corrected.
void FillIn(xform& x, float r)
{
    x.q = To4(NormalizeOrIdentity(Of(x.q) + V4{0, 0, 0, r}));
}

float Lerp(float a, float b, float w)
{
    return a + (b - a) * w;
}

V4 Lerp(const V4& a, const V4& b, float w)
{
    return a + (b - a) * w;
}

// Calls fn(destination xform, source xform) for the foot's goal and delta,
// and speeds(destination speed, angular speed, source speed, angular speed).
template <class D, class S, class X, class Sp> void ForFoot(D& d, S& s, bool left, X&& fn, Sp&& speeds)
{
    if (left)
    {
        fn(d.leftFootX, s.leftFootX);
        fn(d.leftFootDeltaX, s.leftFootDeltaX);
        speeds(d.leftFootSpeed, d.leftFootAngularSpeed, s.leftFootSpeed, s.leftFootAngularSpeed);
    }
    else
    {
        fn(d.rightFootX, s.rightFootX);
        fn(d.rightFootDeltaX, s.rightFootDeltaX);
        speeds(d.rightFootSpeed, d.rightFootAngularSpeed, s.rightFootSpeed, s.rightFootAngularSpeed);
    }
}

// Takes no weight: the faster source counts in full, however small its share.
void MaxSpeeds(float& d, float& da, float s, float sa)
{
    d = std::max(d, s);
    da = std::max(da, sa);
}
} // namespace

void ResetMotionRecord(MotionRecord& record)
{
    record.deltaTime = 0;
    // The helper leaves four values alone, which are set below.
    ResetMotionRecordKeepingRoot(record);
    record.rootX = XformIdentity();
    record.motionX = XformIdentity();
    record.gravityWeight = 0;
    record.rootXZWeight = 0;
}

void ResetMotionRecordKeepingRoot(MotionRecord& record)
{
    record.deltaTime = 0;
    record.velocity = kZero4;
    record.angularVelocity = kZero4;
    for (xform* x : {&record.motionStartX, &record.motionStopX, &record.leftFootX, &record.rightFootX,
                     &record.leftFootDeltaX, &record.rightFootDeltaX, &record.targetX})
        *x = XformIdentity();
    record.leftFootSpeed = record.leftFootAngularSpeed = 0;
    record.rightFootSpeed = record.rightFootAngularSpeed = 0;
}

void ClearMotionRecordForSum(MotionRecord& record)
{
    record.velocity = kZero4;
    record.angularVelocity = kZero4;
    for (xform* x : {&record.rootX, &record.motionX, &record.motionStartX, &record.motionStopX, &record.leftFootX,
                     &record.rightFootX, &record.leftFootDeltaX, &record.rightFootDeltaX, &record.targetX})
    {
        x->t = float3{0, 0, 0, 0};
        // Zero rather than identity, because an identity start would count in the rotation sum
        // like an extra source of weight one.
        x->q = kZero4;
        x->s = float3{1, 1, 1, 1};
    }
    record.leftFootSpeed = record.leftFootAngularSpeed = 0;
    record.rightFootSpeed = record.rightFootAngularSpeed = 0;
    record.gravityWeight = 0;
    record.rootXZWeight = 0;
}

// Fields of groups that are not selected keep the destination's values; with both flags off
// nothing is written.
void CopyMotionRecord(MotionRecord& d, const MotionRecord& s, bool rootFlag, bool human, const HumanPoseMask& mask)
{
    const Groups g = Select(rootFlag, human, mask);
    if (g.root)
    {
        d.velocity = s.velocity;
        d.angularVelocity = s.angularVelocity;
        d.gravityWeight = s.gravityWeight;
        d.rootX = s.rootX;
        d.motionX = s.motionX;
        d.motionStartX = s.motionStartX;
        d.motionStopX = s.motionStopX;
        d.targetX = s.targetX;
    }
    auto copy = [](xform& a, const xform& b) { a = b; };
    auto copySpeeds = [](float& a, float& aa, float b, float ba)
    {
        a = b;
        aa = ba;
    };
    for (bool left : {true, false})
        if (left ? g.leftFoot : g.rightFoot)
            ForFoot(d, s, left, copy, copySpeeds);
    if (g.human)
        d.rootXZWeight = s.rootXZWeight;
}

void AddWeightedMotionRecord(MotionRecord& d, const MotionRecord& s, bool rootFlag, bool human,
                             const HumanPoseMask& mask, float w)
{
    const Groups g = Select(rootFlag, human, mask);
    if (g.root)
    {
        d.velocity = To4(Of(d.velocity) + Of(s.velocity) * w);
        d.angularVelocity = To4(Of(d.angularVelocity) + Of(s.angularVelocity) * w);
        d.gravityWeight += w * s.gravityWeight;
        AddWeighted(d.rootX, s.rootX, w);
        AddWeighted(d.motionX, s.motionX, w);
        AddWeighted(d.motionStartX, s.motionStartX, w);
        AddWeighted(d.motionStopX, s.motionStopX, w);
        AddWeighted(d.targetX, s.targetX, w);
    }
    auto add = [w](xform& a, const xform& b) { AddWeighted(a, b, w); };
    for (bool left : {true, false})
        if (left ? g.leftFoot : g.rightFoot)
            ForFoot(d, s, left, add, MaxSpeeds);
    if (g.human)
        d.rootXZWeight += w * s.rootXZWeight;
}

void NormalizeMotionRecord(MotionRecord& record, bool rootFlag, bool human, const HumanPoseMask& mask, float weightSum)
{
    const Groups g = Select(rootFlag, human, mask);
    // The share that the added weights did not cover; a total above one leaves nothing to fill in.
    const float r = std::clamp(1 - weightSum, 0.0f, 1.0f);
    if (g.root)
    {
        // Dividing by the total makes this an average: sources of 1 and 0 at weight 0.25 each sum
        // to 0.25, and 0.25 / 0.5 gives 0.5. Velocities are not divided and stay scaled like the
        // translations. With a total of zero the division is skipped and r is 1.
        if (weightSum > 0)
            record.gravityWeight /= weightSum;
        for (xform* x : {&record.rootX, &record.motionX, &record.motionStartX, &record.motionStopX, &record.targetX})
            FillIn(*x, r);
    }
    if (g.leftFoot)
    {
        FillIn(record.leftFootX, r);
        FillIn(record.leftFootDeltaX, r);
    }
    if (g.rightFoot)
    {
        FillIn(record.rightFootX, r);
        FillIn(record.rightFootDeltaX, r);
    }
    if (g.human && weightSum > 0)
        record.rootXZWeight /= weightSum;
}

void BlendMotionRecord(MotionRecord& d, const MotionRecord& s, bool rootFlag, bool human, const HumanPoseMask& mask,
                       float w)
{
    // The copy also replaces the foot speeds, where the blend below keeps the larger of the two.
    if (w >= 1)
    {
        CopyMotionRecord(d, s, rootFlag, human, mask);
        return;
    }
    const Groups g = Select(rootFlag, human, mask);
    if (g.root)
    {
        d.velocity = To4(Lerp(Of(d.velocity), Of(s.velocity), w));
        d.angularVelocity = To4(Lerp(Of(d.angularVelocity), Of(s.angularVelocity), w));
        d.gravityWeight = Lerp(d.gravityWeight, s.gravityWeight, w);
        Blend(d.rootX, s.rootX, w);
        Blend(d.motionX, s.motionX, w);
        Blend(d.motionStartX, s.motionStartX, w);
        Blend(d.motionStopX, s.motionStopX, w);
        Blend(d.targetX, s.targetX, w);
    }
    auto blend = [w](xform& a, const xform& b) { Blend(a, b, w); };
    for (bool left : {true, false})
        if (left ? g.leftFoot : g.rightFoot)
            ForFoot(d, s, left, blend, MaxSpeeds);
    if (g.human)
        d.rootXZWeight = Lerp(d.rootXZWeight, s.rootXZWeight, w);
}
