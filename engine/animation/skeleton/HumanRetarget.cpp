/*
 * Turns a human pose into a local skeleton pose. Muscles are applied over the human's default
 * pose, the resulting body is measured in global space, the hips are re-expressed against it, and
 * the root then carries the requested body transform. A second pose, when given, supplies the
 * goals and replaces the muscles after the hips are placed. The twist functions are a separate
 * pass that shares a limb bone's twist with its child while the child's global rotation is held.
 */
#include "engine/animation/skeleton/HumanRetarget.h"

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/MuscleSpace.h"
#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
// x with its translation scaled, carried into the space of r.
xform Carried(const xform& r, const xform& x, float scale)
{
    // Only the translation takes the scale; the copy's rotation and scale go into the product
    // unchanged.
    xform scaled = x;
    scaled.t = To3(Of(x.t) * scale);
    return XformMul(r, scaled);
}

const Axes* AxesOf(const Skeleton* skeleton, int32_t node)
{
    const int32_t a = skeleton->m_Node[uint32_t(node)].m_AxesId;
    return a < 0 || uint32_t(a) >= skeleton->m_AxesCount ? nullptr : &skeleton->m_AxesArray[uint32_t(a)];
}

void ApplyMuscles(const Human& human, HumanPose& o, SkeletonPose* local)
{
    // Folding comes first because it works on the muscles that the conversion then reads. Both use
    // the working pose o, so the caller's a and b are not altered.
    FoldAbsentBoneMuscles(human, o);
    MusclesToSkeletonPose(human, o, local);
}
} // namespace

void HumanPoseToSkeleton(const Human& human, const HumanPose& a, const HumanPose* b, const xform& x, HumanPose& o,
                         SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* skeleton = human.skeleton.Get();
    HumanPoseCopy(o, a, false);
    o.m_RootX = Carried(x, a.m_RootX, human.scale);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        // The goals come from b when it is given, though the root comes from a.
        const xform& s = b != nullptr ? b->m_GoalArray[g].m_X : a.m_GoalArray[g].m_X;
        xform& goal = o.m_GoalArray[g].m_X;
        goal = Carried(x, s, human.scale);
        if (g >= 2)
            continue;
        // A foot goal stands at the ankle: the foot's length back along its
        // own x axis.
        const int32_t foot = human.humanBoneIndex[g == 0 ? kLeftFoot : kRightFoot];
        const Axes* axes = foot >= 0 ? AxesOf(skeleton, foot) : nullptr;
        // A missing foot, or one without a joint frame, has length 0, so its goal stays where it
        // is.
        const float length = axes != nullptr ? axes->m_Length : 0.0f;
        // With a length of 0.1 and unit scales, the goal moves 0.1 against its own x axis. The
        // length is not multiplied by human.scale, unlike the goal's translation.
        goal.t = To3(Of(goal.t) + Rotate(Of(goal.q), V4{-length * x.s.x * s.s.x, 0, 0, 0}));
    }
    // Starting from the default pose gives every transform a defined value before the muscles are
    // applied.
    CopySkeletonPose(human.skeletonPose.Get(), local);
    ApplyMuscles(human, o, local);
    SkeletonPoseLocalToGlobal(skeleton, local, global);
    // The hips against the body's centre and orientation, without its scale.
    const xform body = ComputeBodyTransform(human, global);
    const int32_t hips = human.humanBoneIndex[kHips];
    if (hips >= 0)
    {
        // The body's rotation and centre are taken out of the hips' global transform, which leaves
        // the hips relative to the body. The root written at the end puts the body back where the
        // pose wants it.
        const V4 back = Conjugate(Of(body.q));
        const xform& hipsGlobal = global->m_X[uint32_t(hips)];
        xform& hipsLocal = local->m_X[uint32_t(hips)];
        hipsLocal.t = To3(Rotate(back, Of(hipsGlobal.t) - Of(body.t)));
        hipsLocal.q = To4(QuatMul(back, Of(hipsGlobal.q)));
        hipsLocal.s = hipsGlobal.s;
    }
    if (b != nullptr)
    {
        // Copies only values and offsets, so o keeps its carried root and goals. The hips were
        // already placed from a's muscles.
        HumanPoseCopy(o, *b, true);
        ApplyMuscles(human, o, local);
    }
    if (human.hasTDoF)
        ApplyTranslationOffsets(human, o, local, global);
    // Written last, because the globals above were measured with the root as it stood before.
    local->m_X[0] = o.m_RootX;
}

void ApplyTranslationOffsets(const Human& human, const HumanPose& o, SkeletonPose* local, SkeletonPose* global)
{
    const Skeleton* skeleton = human.skeleton.Get();
    for (int32_t row = 0; row < kHumanTranslationCount; ++row)
    {
        const int32_t moved = human.humanBoneIndex[GetTDoFBone(row)];
        const int32_t frame = human.humanBoneIndex[GetTDoFFrameBone(row)];
        if (moved < 0 || frame < 0)
            continue;
        const int32_t frameParent = skeleton->m_Node[uint32_t(frame)].m_ParentId;
        // The offset is applied in the frame bone's parent space, so a frame bone without a parent
        // is skipped.
        if (frameParent < 0)
            continue;
        // The chain from the frame bone down to the moved bone, in the frame
        // of the frame bone's parent.
        global->m_X[uint32_t(frameParent)] = XformIdentity();
        // With the parent set to the identity, the frame bone's global equals its local. This
        // overwrites true globals, so global is only working space from here on.
        global->m_X[uint32_t(frame)] = local->m_X[uint32_t(frame)];
        SkeletonChainLocalToGlobal(skeleton, local, global, moved, frame);
        const xform& f = global->m_X[uint32_t(frame)];
        // The pose's offset is first brought to the human's size and then to the frame bone's
        // scale.
        const V4 offset = Of(f.s) * (Of(o.m_TDoFArray[row]) * human.scale);
        const Axes* axes = AxesOf(skeleton, frame);
        const V4 post = axes != nullptr ? Of(axes->m_PostQ) : V4{0, 0, 0, 1};
        xform& m = global->m_X[uint32_t(moved)];
        m.t = To3(Of(m.t) + Rotate(Normalize(QuatMul(Of(f.q), post)), V4{offset.x, offset.y, offset.z, 0}));
        m.t.w = 0;
        // Only the moved bone's local is written, and later rows build their chains from it.
        SkeletonChainGlobalToLocal(skeleton, global, local, moved, moved);
    }
}

void DistributeTwist(const Human& human, SkeletonPose* local, SkeletonPose* scratch, int32_t parentBone,
                     int32_t childBone, float share)
{
    const Skeleton* skeleton = human.skeleton.Get();
    const int32_t p = human.humanBoneIndex[parentBone];
    const int32_t c = human.humanBoneIndex[childBone];
    // A pair without both bones, or a parent without a joint frame, keeps
    // its rotations: there is no twist muscle to share.
    if (p < 0 || c < 0 || AxesOf(skeleton, p) == nullptr)
        return;
    const int32_t above = skeleton->m_Node[uint32_t(p)].m_ParentId;
    // Only rotations relative to this parent matter, so its true global is not needed and the
    // identity stands in.
    if (above >= 0)
        scratch->m_X[uint32_t(above)].q = float4{0, 0, 0, 1};
    SkeletonChainGlobalRotation(skeleton, local, scratch, c, p);
    const float4 before = local->m_X[uint32_t(p)].q;
    // The child's rotation is saved before the parent changes, so that it can be put back
    // afterwards.
    const float4 held = scratch->m_X[uint32_t(c)].q;
    float4 m = BoneRotationToMuscles(skeleton, local, p);
    // Only x, the twist, is scaled: 0.6 at a share of 0.5 leaves 0.3 in the parent. A share of 1
    // keeps it all, 0 removes it.
    m.x *= share;
    MusclesToBoneRotation(skeleton, local, m, p);
    KeepBoneAxis(skeleton, before, local->m_X[uint32_t(p)].q, p);
    SkeletonChainGlobalRotation(skeleton, local, scratch, c, p);
    // The chain above was rebuilt with the new parent and overwrote the child's entry. Putting the
    // held rotation back makes the child's local take up the twist the parent gave away.
    scratch->m_X[uint32_t(c)].q = held;
    SkeletonChainLocalRotation(skeleton, scratch, local, c, c);
}

void DistributeLimbTwist(const Human& human, SkeletonPose* local, SkeletonPose* scratch)
{
    const struct
    {
        int32_t parent, child;
        float share;
    } TwistPairTable[] = {
        {kLeftLowerArm, kLeftHand, human.forearmTwist},    {kLeftUpperArm, kLeftLowerArm, human.upperArmTwist},
        {kRightLowerArm, kRightHand, human.forearmTwist},  {kRightUpperArm, kRightLowerArm, human.upperArmTwist},
        {kLeftLowerLeg, kLeftFoot, human.lowerLegTwist},   {kLeftUpperLeg, kLeftLowerLeg, human.upperLegTwist},
        {kRightLowerLeg, kRightFoot, human.lowerLegTwist}, {kRightUpperLeg, kRightLowerLeg, human.upperLegTwist},
    };
    // In each limb the lower pair comes before the upper one. The upper step holds the lower
    // bone's global rotation, so it does not turn the hand or foot already dealt with.
    for (const auto& pair : TwistPairTable)
        DistributeTwist(human, local, scratch, pair.parent, pair.child, pair.share);
}
