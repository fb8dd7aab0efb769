/*
 * Builds, copies, resets and frees the blocks an animator works on, through the allocator each
 * call is handed. A record has to go back to the allocator it came from. IsHumanAvatar decides
 * which human parts of the scratch and the frame output exist; absent parts stay null, and the
 * avatar steps test for that. A frame output is made in two stages, first its poses, then its
 * values, mask and motion once a value layout is known, and binding again repeats only the second
 * stage.
 */
#include "engine/animation/avatar/AvatarRecords.h"

#include <initializer_list>
#include <new>

#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/animation/skeleton/XformMath.h"

namespace
{
template <typename T> T* New(anivex::memory::Allocator& allocator, size_t alignment = alignof(T))
{
    // The empty parentheses value-initialise, so a record without a constructor of its own is
    // zeroed before its member initialisers run. Callers pass 16 where they want more than the
    // type's own alignment or 8.
    return new (allocator.Allocate(sizeof(T), alignment < 8 ? 8 : alignment)) T();
}

// Runs the destructor before the storage goes back. The records hold plain pointers, so whatever
// they own must be freed before this call.
template <typename T> void Delete(T* p, anivex::memory::Allocator& allocator)
{
    if (p == nullptr)
        return;
    p->~T();
    allocator.Deallocate(p);
}

// Gives null for no entries, which is why callers test the array before filling it.
int32_t* NewIndexArray(uint32_t count, anivex::memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    int32_t* p = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, 4));
    for (uint32_t i = 0; i < count; ++i)
        p[i] = 0;
    return p;
}

uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton ? skeleton->m_Count : 0;
}
} // namespace

// Each test guards the read after it, so their order matters. A human whose skeleton is empty does
// not count as one.
bool IsHumanAvatar(const AvatarConstant& constant)
{
    const Human* human = constant.m_AvatarHuman.Get();
    return human != nullptr && human->skeleton.Get() != nullptr && human->skeleton->m_Count > 0;
}

// The maps are sized by the skeleton they start from: with 25 human nodes and 60 avatar nodes,
// forward gets 25 entries and back gets 60. The given blocks are only referred to, so they have to
// outlive the constant.
AvatarConstant* CreateAvatarConstant(const Skeleton* avatarSkeleton, const SkeletonPose* avatarSkeletonPose,
                                     const SkeletonPose* defaultPose, const Human* human,
                                     const Skeleton* motionSkeleton, int32_t motionBoneIndex, const xform& motionBoneX,
                                     anivex::memory::Allocator& allocator)
{
    AvatarConstant* c = New<AvatarConstant>(allocator, 16);
    c->m_AvatarSkeleton.Set(avatarSkeleton);
    c->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    c->m_AvatarDefaultPose.Set(defaultPose);
    c->m_AvatarHuman.Set(human);
    c->m_MotionSkeleton.Set(motionSkeleton);
    c->m_MotionBoneIndex = motionBoneIndex;
    c->m_MotionBoneX = motionBoneX;
    // A human without a skeleton matches neither branch and gets no map, because the generic
    // branch asks for no human at all.
    if (human != nullptr && human->skeleton.Get() != nullptr && avatarSkeleton != nullptr)
    {
        const Skeleton* humanSkeleton = human->skeleton.Get();
        c->m_HumanToAvatarCount = humanSkeleton->m_Count;
        int32_t* forward = NewIndexArray(c->m_HumanToAvatarCount, allocator);
        if (forward != nullptr)
            BuildSkeletonIndexArray(forward, humanSkeleton, avatarSkeleton);
        c->m_HumanToAvatarIndices.Set(forward);
        c->m_AvatarToHumanCount = avatarSkeleton->m_Count;
        // The reverse map is worked out from the forward one, so that has to be filled first.
        int32_t* back = NewIndexArray(c->m_AvatarToHumanCount, allocator);
        if (back != nullptr && forward != nullptr)
            BuildSkeletonReverseIndexArray(back, forward, humanSkeleton, avatarSkeleton);
        c->m_AvatarToHumanIndices.Set(back);
    }
    else if (human == nullptr && motionBoneIndex != -1 && motionSkeleton != nullptr && avatarSkeleton != nullptr)
    {
        c->m_MotionToAvatarCount = motionSkeleton->m_Count;
        int32_t* motion = NewIndexArray(c->m_MotionToAvatarCount, allocator);
        if (motion != nullptr)
            BuildSkeletonIndexArray(motion, motionSkeleton, avatarSkeleton);
        c->m_MotionToAvatarIndices.Set(motion);
    }
    return c;
}

void DestroyAvatarConstant(AvatarConstant* constant, anivex::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The map pointers live inside the constant, so the arrays go before the record. A map that
    // was not built is null and skipped.
    for (OffsetPtr<int32_t>* p :
         {&constant->m_HumanToAvatarIndices, &constant->m_AvatarToHumanIndices, &constant->m_MotionToAvatarIndices})
        if (!p->IsNull())
            allocator.Deallocate(p->Get());
    Delete(constant, allocator);
}

AvatarFrameInput* CreateAvatarFrameInput(anivex::memory::Allocator& allocator)
{
    return New<AvatarFrameInput>(allocator);
}

void DestroyAvatarFrameInput(AvatarFrameInput* input, anivex::memory::Allocator& allocator)
{
    Delete(input, allocator);
}

AvatarMemory* CreateAvatarMemory(anivex::memory::Allocator& allocator)
{
    AvatarMemory* m = New<AvatarMemory>(allocator, 16);
    // The transforms begin at identity, since a zeroed quaternion is not a rotation and root
    // motion is multiplied onto m_AvatarX.
    m->m_AvatarX = m->m_LeftFootX = m->m_RightFootX = XformIdentity();
    return m;
}

void DestroyAvatarMemory(AvatarMemory* memory, anivex::memory::Allocator& allocator)
{
    Delete(memory, allocator);
}

// Can only turn the flag off: frame times of 0, 0 and 0.02 leave it true, true and false, and a
// later 0 does not bring it back.
void ClearFirstEval(AvatarMemory& memory, float deltaTime)
{
    memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0;
}

AvatarScratch* CreateAvatarScratch(const AvatarConstant& constant, anivex::memory::Allocator& allocator)
{
    AvatarScratch* s = New<AvatarScratch>(allocator, 16);
    s->predictedAvatarX = XformIdentity();
    // The poses take the human skeleton's size, not the avatar's. Otherwise they stay null, and
    // the retarget, IK and skeleton steps return when poses[0] is null.
    if (IsHumanAvatar(constant) && !constant.m_AvatarSkeleton.IsNull())
        for (SkeletonPose*& pose : s->poses)
            pose = CreateSkeletonPose(constant.m_AvatarHuman->skeleton->m_Count, allocator);
    return s;
}

void DestroyAvatarScratch(AvatarScratch* scratch, anivex::memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    for (SkeletonPose* pose : scratch->poses)
        if (pose != nullptr)
            DestroySkeletonPose(pose, allocator);
    Delete(scratch, allocator);
}

AvatarFrameOutput* CreateAvatarFrameOutput(const AvatarConstant& constant, bool motion,
                                           anivex::memory::Allocator& allocator)
{
    AvatarFrameOutput* o = New<AvatarFrameOutput>(allocator);
    const bool human = IsHumanAvatar(constant);
    const uint32_t nodes = NodeCount(constant.m_AvatarSkeleton.Get());
    // A generic avatar with motion gets neither pose, and WriteAvatarSkeletonPose returns when the
    // local pose is null.
    if (!motion && nodes > 0)
    {
        o->avatarLocalPose = CreateSkeletonPose(nodes, allocator);
        o->avatarMatrixPose = CreateSkeletonMatrixPose(nodes, allocator);
    }
    if (motion && human && nodes > 0)
        o->avatarLocalPose = CreateSkeletonPose(nodes, allocator);
    if (human)
    {
        // Both are needed together: HumanStepRuns asks for the two, and retargeting leaves its
        // result in the second.
        o->humanPose = New<HumanPose>(allocator, 16);
        o->secondHumanPose = New<HumanPose>(allocator, 16);
        HumanPoseInit(*o->humanPose);
        HumanPoseInit(*o->secondHumanPose);
    }
    return o;
}

void BindAvatarFrameOutput(AvatarFrameOutput& output, bool motion, const ValueArrayConstant& layout,
                           anivex::memory::Allocator& allocator)
{
    // Frees an earlier binding before its pointers are overwritten, which would otherwise leak. On
    // a first binding all three are still null.
    UnbindAvatarFrameOutput(output, allocator);
    if (motion)
    {
        output.motion = New<MotionRecord>(allocator, 16);
        ResetMotionRecord(*output.motion);
    }
    output.values = CreateValueArray(layout, allocator);
    output.valueMask = CreateValueArrayMask(layout, allocator);
}

void UnbindAvatarFrameOutput(AvatarFrameOutput& output, anivex::memory::Allocator& allocator)
{
    Delete(output.motion, allocator);
    DestroyValueArray(output.values, allocator);
    DestroyValueArrayMask(output.valueMask, allocator);
    // Clearing the pointers keeps a later bind or destroy from freeing the same blocks twice.
    output.motion = nullptr;
    output.values = nullptr;
    output.valueMask = nullptr;
}

void DestroyAvatarFrameOutput(AvatarFrameOutput* output, anivex::memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->values, allocator);
    DestroyValueArrayMask(output->valueMask, allocator);
    if (output->avatarLocalPose != nullptr)
        DestroySkeletonPose(output->avatarLocalPose, allocator);
    if (output->avatarMatrixPose != nullptr)
        DestroySkeletonMatrixPose(output->avatarMatrixPose, allocator);
    Delete(output->motion, allocator);
    Delete(output->humanPose, allocator);
    Delete(output->secondHumanPose, allocator);
    Delete(output, allocator);
}

AnimationEvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant& layout, bool rootMotion, bool humanoid,
                                                  bool singleHumanPose, anivex::memory::Allocator& allocator)
{
    AnimationEvaluationOutput* o = New<AnimationEvaluationOutput>(allocator);
    o->values = CreateValueArray(layout, allocator);
    o->valueMask = CreateValueArrayMask(layout, allocator);
    // A human avatar gets a motion record even without root motion, as the feet's movement is kept
    // in it.
    if (rootMotion || humanoid)
    {
        o->motion = New<MotionRecord>(allocator, 16);
        ResetMotionRecord(*o->motion);
    }
    if (humanoid)
    {
        o->humanPose = New<HumanPose>(allocator, 16);
        HumanPoseInit(*o->humanPose);
        if (!singleHumanPose)
        {
            o->secondHumanPose = New<HumanPose>(allocator, 16);
            HumanPoseInit(*o->secondHumanPose);
        }
    }
    return o;
}

void DestroyEvaluationOutput(AnimationEvaluationOutput* output, anivex::memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->values, allocator);
    DestroyValueArrayMask(output->valueMask, allocator);
    Delete(output->motion, allocator);
    Delete(output->humanPose, allocator);
    Delete(output->secondHumanPose, allocator);
    Delete(output, allocator);
}

// Copies a part only when both sides hold it, so outputs made with different options can be
// paired. The two validity flags stay as the destination has them.
void CopyEvaluationOutput(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                          bool rootFlag, bool human, const HumanPoseMask& mask)
{
    if (source.values != nullptr && destination.values != nullptr)
        CopyValueArray(*source.values, *destination.values);
    if (source.valueMask != nullptr && destination.valueMask != nullptr)
        CopyValueArrayMask(*source.valueMask, *destination.valueMask);
    CopyEvaluationMotion(source, destination, rootFlag, human, mask);
    if (human)
        CopyEvaluationHumanPoses(source, destination, mask);
}

void CopyEvaluationMotion(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                          bool rootFlag, bool human, const HumanPoseMask& mask)
{
    if (source.motion != nullptr && destination.motion != nullptr)
        CopyMotionRecord(*destination.motion, *source.motion, rootFlag, human, mask);
}

void CopyEvaluationHumanPoses(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                              const HumanPoseMask& mask)
{
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        HumanPoseCopyMasked(*destination.humanPose, *source.humanPose, mask);
    // A source of one pose gives its one pose to both.
    const HumanPose* second = source.secondHumanPose != nullptr ? source.secondHumanPose : source.humanPose;
    // From two poses to one, the second is dropped; from one to two, both receive the first.
    if (second != nullptr && destination.secondHumanPose != nullptr)
        HumanPoseCopyMasked(*destination.secondHumanPose, *second, mask);
}

void ResetEvaluationMotion(AnimationEvaluationOutput& output)
{
    if (output.motion != nullptr)
        ResetMotionRecord(*output.motion);
    // Cleared even when there is no record to reset.
    output.motionValid = false;
}

void ResetEvaluationHumanPoses(AnimationEvaluationOutput& output)
{
    if (output.humanPose != nullptr)
        HumanPoseSetIdentity(*output.humanPose);
    if (output.secondHumanPose != nullptr)
        HumanPoseSetIdentity(*output.secondHumanPose);
    output.humanPoseValid = false;
}
