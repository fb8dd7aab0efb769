#include "engine/animation/avatar/MotionBoneRebase.h"

#include "engine/animation/skeleton/Skeleton.h"

namespace
{
// One array of values moved under the root transform `x`.
void RebaseOne(const AvatarConstant& avatar, const Skeleton& skeleton, const BoneValueSlots* slots, uint32_t slotCount,
               const xform& x, ValueArray& values, SkeletonPose& local, SkeletonPose& global)
{
    const int32_t last = int32_t(skeleton.m_Count) - 1;
    const int32_t* toAvatar = avatar.m_MotionToAvatarIndices.Get();
    // The chain below the root from the values, the root left as it was made.
    WriteBoneChainFromValues(skeleton, *avatar.m_AvatarSkeletonPose, values, slots, slotCount, toAvatar, local, last,
                             0);
    SkeletonPoseLocalToGlobal(&skeleton, &local, &global);
    local.m_X.Get()[0] = x;
    // The bone's ancestors under the new root, then the bone's local
    // transform that keeps its global one.
    if (avatar.m_MotionBoneIndex >= 1)
        SkeletonChainLocalToGlobal(&skeleton, &local, &global, last - 1, 0);
    SkeletonChainGlobalToLocal(&skeleton, &global, &local, last, last);
    local.m_X.Get()[0] = xform();
    WriteValuesFromBoneChain(skeleton, local, slots, slotCount, toAvatar, values, last, 0);
}
} // namespace

void RebaseMotionBoneValues(const AvatarConstant& avatar, const BoneValueSlots* slots, uint32_t slotCount,
                            const MotionRecord& motion, ValueArray& values, ValueArray& start, ValueArray& stop,
                            bool loopBlend, anivex::memory::Allocator& allocator)
{
    const Skeleton* skeleton = avatar.m_MotionSkeleton.Get();
    // A chain needs a bone below its root, and every node of it an entry of the map.
    if (!skeleton || skeleton->m_Count < 2 || !avatar.m_MotionToAvatarIndices.Get() ||
        avatar.m_MotionToAvatarCount < skeleton->m_Count || !avatar.m_AvatarSkeletonPose.Get())
        return;
    SkeletonPose* local = CreateSkeletonPose(skeleton->m_Count, allocator);
    SkeletonPose* global = CreateSkeletonPose(skeleton->m_Count, allocator);
    if (local && global)
    {
        if (loopBlend)
        {
            RebaseOne(avatar, *skeleton, slots, slotCount, motion.motionStartX, start, *local, *global);
            RebaseOne(avatar, *skeleton, slots, slotCount, motion.motionStopX, stop, *local, *global);
        }
        RebaseOne(avatar, *skeleton, slots, slotCount, motion.motionX, values, *local, *global);
    }
    DestroySkeletonPose(global, allocator);
    DestroySkeletonPose(local, allocator);
}
