/*
 * Combines human poses part by part: the root and four goals as transforms, muscles and hand
 * values as scalars, and the translation offsets as vectors. Small helpers walk these parts and
 * pair them with their mask bits, so the masked operations agree on which bit rules what. A
 * weighted sum needs a set order: HumanPoseClearForSum, then HumanPoseWeightedAdd for each source,
 * then HumanPoseAddIdentityRemainder, since rotations are not unit length in between. The
 * functions work only on the poses passed in and keep no state between calls.
 */
#include "engine/animation/skeleton/HumanPoseOps.h"

#include <algorithm>
#include <iterator>

#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
const float3 kZero3{0, 0, 0, 0};

// Each transform of the pose (root, then the four goals) with its mask bit.
template <class F> void ForEachX(HumanPose& pose, F&& f)
{
    f(pose.m_RootX, kMaskRootBit);
    for (int g = 0; g < kHumanGoalCount; ++g)
        f(pose.m_GoalArray[g].m_X, kMaskFirstGoalBit + g);
}

const xform& XOf(const HumanPose& pose, int index)
{
    // Index 0 is the root and 1 to 4 are the goals, hence the loops up to and including
    // kHumanGoalCount. The index is not checked.
    return index == 0 ? pose.m_RootX : pose.m_GoalArray[index - 1].m_X;
}
xform& XOf(HumanPose& pose, int index)
{
    return index == 0 ? pose.m_RootX : pose.m_GoalArray[index - 1].m_X;
}
int XBit(int index)
{
    // Follows the numbering of XOf: index 3 is goal 2, bit 56 + 2 = 58.
    return index == 0 ? kMaskRootBit : kMaskFirstGoalBit + index - 1;
}

// The scalar parts: muscles, both hands' values, with a function per value
// (dst, src, mask bit).
template <class F> void ForEachValue(HumanPose& dst, const HumanPose& src, F&& f)
{
    // Muscle i has its own bit, so the 55 muscles take bits 1 to 55.
    for (int i = 0; i < kHumanMuscleCount; ++i)
        f(dst.m_DoFArray[i], src.m_DoFArray[i], kMaskFirstMuscleBit + i);
    for (int i = 0; i < kHandValueCount; ++i)
    {
        // One bit covers all 20 values of a hand, so a mask takes or leaves a hand whole. The
        // hand's other fields are not visited.
        f(dst.m_LeftHandPose.m_DoFArray[i], src.m_LeftHandPose.m_DoFArray[i], kMaskLeftHandBit);
        f(dst.m_RightHandPose.m_DoFArray[i], src.m_RightHandPose.m_DoFArray[i], kMaskRightHandBit);
    }
}

xform Mirrored(const xform& x)
{
    xform r = x;
    // Reflection in the plane x = 0. A rotation keeps its x and w and flips y and z, so a turn
    // about x stays as it is while one about y or z reverses. Scale is kept.
    r.t = float3{-x.t.x, x.t.y, x.t.z, 0};
    r.q = float4{x.q.x, -x.q.y, -x.q.z, x.q.w};
    return r;
}
} // namespace

HumanPoseMask FullHumanPoseMask()
{
    // The parts use 1 + 55 + 4 + 2 + 8 = 70 bits: two full words and the low six bits of the
    // third, which is 63.
    return HumanPoseMask{0xFFFFFFFFu, 0xFFFFFFFFu, 63u};
}

bool HumanPoseMaskIsFull(const HumanPoseMask& mask)
{
    // The third word must match exactly, so a mask with bits above 69 set does not count as full.
    return mask.word0 == 0xFFFFFFFFu && mask.word1 == 0xFFFFFFFFu && mask.word2 == 63u;
}

bool HumanPoseMaskBit(const HumanPoseMask& mask, int bit)
{
    const uint32_t words[3] = {mask.word0, mask.word1, mask.word2};
    // Bits outside 0 to 95 read as unset, and the range test comes first so that they never index
    // the array. Bit 62 is bit 30 of word1, and bit 64 is bit 0 of word2.
    return bit >= 0 && bit < 96 && (words[bit / 32] >> (bit % 32) & 1u) != 0;
}

void SetHumanPoseMaskBit(HumanPoseMask& mask, int bit, bool on)
{
    // Out-of-range bits are ignored, matching the reader, which reports them as unset.
    if (bit < 0 || bit >= 96)
        return;
    uint32_t* words[3] = {&mask.word0, &mask.word1, &mask.word2};
    const uint32_t m = 1u << (bit % 32);
    *words[bit / 32] = on ? (*words[bit / 32] | m) : (*words[bit / 32] & ~m);
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return HumanPoseMaskBit(mask, kMaskFirstGoalBit);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return HumanPoseMaskBit(mask, kMaskFirstGoalBit + 1);
}

void HumanPoseInit(HumanPose& pose)
{
    // Resets the look-at, goal weights, hints and grab fields too, which HumanPoseSetIdentity
    // leaves as they are.
    pose.m_RootX = XformIdentity();
    pose.m_LookAtPosition = kZero3;
    pose.m_LookAtWeight = float4{0, 0, 0, 0};
    for (HumanGoal& g : pose.m_GoalArray)
    {
        g.m_X = XformIdentity();
        g.m_WeightT = g.m_WeightR = 0;
        g.m_HintT = kZero3;
        g.m_HintWeightT = 0;
    }
    for (HandPose* h : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        h->m_GrabX = XformIdentity();
        std::fill(std::begin(h->m_DoFArray), std::end(h->m_DoFArray), 0.0f);
        h->m_Override = h->m_CloseOpen = h->m_InOut = h->m_Grab = 0;
    }
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    std::fill(std::begin(pose.m_TDoFArray), std::end(pose.m_TDoFArray), kZero3);
}

void HumanPoseSetIdentity(HumanPose& pose)
{
    ForEachX(pose, [](xform& x, int) { x = XformIdentity(); });
    // The pose is passed as its own source because the walk needs two; the function ignores the
    // second.
    ForEachValue(pose, pose, [](float& d, const float&, int) { d = 0; });
    std::fill(std::begin(pose.m_TDoFArray), std::end(pose.m_TDoFArray), kZero3);
}

void HumanPoseClearForSum(HumanPose& pose)
{
    ForEachX(pose,
             [](xform& x, int)
             {
                 x.t = kZero3;
                 // A zero quaternion, not the identity, which would otherwise weigh in the sum as
                 // an extra pose. It is no valid rotation until the remainder step normalises it.
                 x.q = float4{0, 0, 0, 0};
                 // Weighted adds never touch scale, so it must already hold its final value.
                 x.s = float3{1, 1, 1, 1};
             });
    ForEachValue(pose, pose, [](float& d, const float&, int) { d = 0; });
    std::fill(std::begin(pose.m_TDoFArray), std::end(pose.m_TDoFArray), kZero3);
}

void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool valuesOnly)
{
    // With valuesOnly the root and goals of dst survive. Look-at, goal weights and hints are not
    // copied in either case.
    if (!valuesOnly)
        for (int i = 0; i <= kHumanGoalCount; ++i)
            XOf(dst, i) = XOf(src, i);
    ForEachValue(dst, src, [](float& d, const float& s, int) { d = s; });
    std::copy(std::begin(src.m_TDoFArray), std::end(src.m_TDoFArray), std::begin(dst.m_TDoFArray));
}

void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    if (HumanPoseMaskIsFull(mask))
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    // Parts outside the mask become neutral here, whereas HumanPoseBlendMasked leaves them as they
    // were in dst.
    ForEachValue(dst, src, [&](float& d, const float& s, int bit) { d = HumanPoseMaskBit(mask, bit) ? s : 0.0f; });
    for (int i = 0; i <= kHumanGoalCount; ++i)
        XOf(dst, i) = HumanPoseMaskBit(mask, XBit(i)) ? XOf(src, i) : XformIdentity();
    for (int i = 0; i < kHumanTranslationCount; ++i)
        dst.m_TDoFArray[i] = HumanPoseMaskBit(mask, kMaskFirstTranslationBit + i) ? src.m_TDoFArray[i] : kZero3;
}

void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask)
{
    // Leaves the pose as HumanPoseCopyMasked would if it copied the pose onto itself, but touches
    // only the unmasked parts.
    ForEachValue(pose, pose,
                 [&](float& d, const float&, int bit)
                 {
                     if (!HumanPoseMaskBit(mask, bit))
                         d = 0;
                 });
    for (int i = 0; i <= kHumanGoalCount; ++i)
        if (!HumanPoseMaskBit(mask, XBit(i)))
            XOf(pose, i) = XformIdentity();
    for (int i = 0; i < kHumanTranslationCount; ++i)
        if (!HumanPoseMaskBit(mask, kMaskFirstTranslationBit + i))
            pose.m_TDoFArray[i] = kZero3;
}

void HumanPoseAdd(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    // Transforms are composed, not summed, so the order of a and b matters for them; the scalars
    // and offsets below simply add.
    for (int i = 0; i <= kHumanGoalCount; ++i)
        XOf(dst, i) = XformMul(XOf(a, i), XOf(b, i));
    for (int i = 0; i < kHumanMuscleCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int i = 0; i < kHandValueCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < kHumanTranslationCount; ++i)
        dst.m_TDoFArray[i] = To3(Of(a.m_TDoFArray[i]) + Of(b.m_TDoFArray[i]));
}

void HumanPoseSub(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    for (int i = 0; i <= kHumanGoalCount; ++i)
    {
        const xform& ax = XOf(a, i);
        const xform& bx = XOf(b, i);
        // The difference is expressed in b's frame. With a at (5,0,0) and b at (2,0,0) turned a
        // quarter about z, the offset (3,0,0) becomes (0,-3,0). Scales are not divided out; the
        // result has scale one.
        const V4 back = Conjugate(Of(bx.q));
        // Built aside and stored last, because dst may be the same pose as a or b and both are
        // still being read.
        xform r;
        r.t = To3(Rotate(back, Of(ax.t) - Of(bx.t)));
        r.q = To4(QuatMul(back, Of(ax.q)));
        r.s = float3{1, 1, 1, 1};
        XOf(dst, i) = r;
    }
    for (int i = 0; i < kHumanMuscleCount; ++i)
        dst.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < kHandValueCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        dst.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < kHumanTranslationCount; ++i)
        dst.m_TDoFArray[i] = To3(Of(a.m_TDoFArray[i]) - Of(b.m_TDoFArray[i]));
}

void HumanPoseWeight(HumanPose& dst, const HumanPose& src, float w)
{
    for (int i = 0; i <= kHumanGoalCount; ++i)
    {
        const xform& s = XOf(src, i);
        xform r;
        r.t = To3(Of(s.t) * w);
        r.q = To4(QuatWeight(Of(s.q), w));
        // The source's scale is dropped, so a weighted pose carries only movement and rotation.
        r.s = float3{1, 1, 1, 1};
        XOf(dst, i) = r;
    }
    ForEachValue(dst, src, [&](float& d, const float& s, int) { d = w * s; });
    for (int i = 0; i < kHumanTranslationCount; ++i)
        dst.m_TDoFArray[i] = To3(Of(src.m_TDoFArray[i]) * w);
}

void HumanPoseWeightedAdd(HumanPose& dst, const HumanPose& src, float w)
{
    ForEachValue(dst, src, [&](float& d, const float& s, int) { d += w * s; });
    for (int i = 0; i < kHumanTranslationCount; ++i)
        dst.m_TDoFArray[i] = To3(Of(dst.m_TDoFArray[i]) + Of(src.m_TDoFArray[i]) * w);
    for (int i = 0; i <= kHumanGoalCount; ++i)
    {
        xform& d = XOf(dst, i);
        const xform& s = XOf(src, i);
        d.t = To3(Of(d.t) + Of(s.t) * w);
        // q and -q are the same rotation, and adding them as they stand would cancel out; the
        // source is flipped to match the sum so far. The sum is left unnormalised so that each
        // weight keeps its share.
        d.q = To4(Of(d.q) + SameHemisphere(Of(d.q), Of(s.q)) * w);
    }
}

void HumanPoseAddIdentityRemainder(HumanPose& pose, float weightSum)
{
    // Weights of 0.3 and 0.5 leave 0.2 for the identity; a sum above 1 leaves nothing. With no
    // adds at all the remainder is 1 and turns the cleared zero quaternion into the identity.
    // Translations and values need no such step, as their neutral value is zero.
    const float r = std::clamp(1.0f - weightSum, 0.0f, 1.0f);
    ForEachX(pose, [&](xform& x, int) { x.q = To4(Normalize(Of(x.q) + V4{0, 0, 0, r})); });
}

void HumanPoseMirror(HumanPose& pose)
{
    // Signs apply to muscles 0 to 20, which stay in place; muscles 21 to 54 trade sides below with
    // no sign change. Together they cover all 55, and a second mirror undoes both.
    static const float kBody[9] = {1, -1, -1, 1, -1, -1, 1, -1, -1};
    static const float kHead[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 9; ++i)
        pose.m_DoFArray[i] *= kBody[i];
    for (int i = 0; i < 12; ++i)
        pose.m_DoFArray[9 + i] *= kHead[i];
    for (int i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[37 + i], pose.m_DoFArray[46 + i]);
    for (int i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[21 + i], pose.m_DoFArray[29 + i]);
    // Only the transforms trade places; goal weights and hints stay with their index.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        x = Mirrored(x);
        // Feet turn half round y, hands half round z, so that the mirrored
        // limb's own frame is again right-handed.
        const V4 half = g < 2 ? V4{0, 1, 0, 0} : V4{0, 0, 1, 0};
        x.q = To4(Normalize(QuatMul(Of(x.q), half)));
    }
    pose.m_RootX = Mirrored(pose.m_RootX);
    // Only the value arrays are swapped; each hand keeps its grab transform and other fields.
    for (int i = 0; i < kHandValueCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
    // Every offset is reflected first, then the pairs 4/5 and 6/7 trade sides; the first four keep
    // their place.
    for (float3& t : pose.m_TDoFArray)
        t = float3{-t.x, t.y, t.z, 0};
    std::swap(pose.m_TDoFArray[4], pose.m_TDoFArray[5]);
    std::swap(pose.m_TDoFArray[6], pose.m_TDoFArray[7]);
}

void HumanPoseBlendMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    // A zero, negative or NaN weight leaves dst untouched.
    if (!(w > 0))
        return;
    // Weights of 1 or more copy the source outright, so there is neither overshoot nor rounding.
    const bool full = w >= 1;
    ForEachValue(dst, src,
                 [&](float& d, const float& s, int bit)
                 {
                     // Values outside the mask keep dst's. Inside it, 0.2 blended towards 1 at w =
                     // 0.25 gives 0.75 * 0.2 + 0.25 = 0.4.
                     if (HumanPoseMaskBit(mask, bit))
                         d = full ? s : (1 - w) * d + w * s;
                 });
    for (int i = 0; i <= kHumanGoalCount; ++i)
    {
        if (!HumanPoseMaskBit(mask, XBit(i)))
            continue;
        xform& d = XOf(dst, i);
        const xform& s = XOf(src, i);
        if (full)
        {
            d = s;
            continue;
        }
        const V4 sq = SameHemisphere(Of(d.q), Of(s.q));
        d.t = To3(Of(d.t) + (Of(s.t) - Of(d.t)) * w);
        // Componentwise blending shortens the quaternion, so it is normalised again.
        d.q = To4(Normalize(Of(d.q) + (sq - Of(d.q)) * w));
        d.s = To3(Of(d.s) + (Of(s.s) - Of(d.s)) * w);
    }
    for (int i = 0; i < kHumanTranslationCount; ++i)
        if (HumanPoseMaskBit(mask, kMaskFirstTranslationBit + i))
            dst.m_TDoFArray[i] =
                full ? src.m_TDoFArray[i] : To3(Of(dst.m_TDoFArray[i]) * (1 - w) + Of(src.m_TDoFArray[i]) * w);
}

void HumanPoseAdditiveMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    if (!(w > 0))
        return;
    ForEachValue(dst, src,
                 [&](float& d, const float& s, int bit)
                 {
                     // There is no upper limit on the weight, unlike in the blend: w = 2 adds the
                     // source twice.
                     if (HumanPoseMaskBit(mask, bit))
                         d += w * s;
                 });
    for (int i = 0; i < kHumanTranslationCount; ++i)
        if (HumanPoseMaskBit(mask, kMaskFirstTranslationBit + i))
            dst.m_TDoFArray[i] = To3(Of(dst.m_TDoFArray[i]) + Of(src.m_TDoFArray[i]) * w);
    for (int i = 0; i <= kHumanGoalCount; ++i)
    {
        if (!HumanPoseMaskBit(mask, XBit(i)))
            continue;
        xform& d = XOf(dst, i);
        const xform& s = XOf(src, i);
        // The source's offset is read in dst's own frame, so this must come before the next line
        // changes d.q. The scale of dst applies to the offset and stays as it is.
        d.t = To3(Of(d.t) + Rotate(Of(d.q), Of(d.s) * (Of(s.t) * w)));
        d.q = To4(QuatMul(Of(d.q), QuatWeight(Of(s.q), w)));
    }
}
