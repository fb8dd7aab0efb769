/*
 * Computes one matrix per bone for a skinned mesh from the last local pose of an animator's avatar
 * skeleton, as the body of a job. The entry function has BuildWorldPose compose the pose through
 * the node parents into temporary memory, then maps each bone to a skeleton node and multiplies
 * that node's matrix by the object's world matrix. Without a pose it logs an error and writes
 * identity matrices. The job data is consumed by the call.
 */
#include "engine/animation/AnimatedSkinning.h"

#include "engine/animation/animator/Animator.h"
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/SkinningCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// The animator's avatar skeleton in world space: its last local pose, each
// node through its parents, under the game object's world transform. Null
// without an avatar skeleton or a pose of its size.
SkeletonPose* BuildWorldPose(Animator& animator, Matrix4x4f& objectToWorld, anivex::memory::Allocator& allocator)
{
    const AvatarConstant* avatar = animator.GetAvatarConstant();
    const Skeleton* skeleton = avatar ? avatar->m_AvatarSkeleton.Get() : nullptr;
    const SkeletonPose* local = animator.GetAvatarSkeletonPose();
    GameObject* go = animator.GetGameObjectPtr();
    if (!skeleton || !local || skeleton->m_Count == 0 || local->m_Count != skeleton->m_Count || !go ||
        !go->GetTransformPtr())
        return nullptr;
    SkeletonPose* global = CreateSkeletonPose(skeleton->m_Count, allocator);
    if (global)
        SkeletonPoseLocalToGlobal(skeleton, local, global);
    // The pose itself stays relative to the game object; its world transform is handed back apart
    // and multiplied in per bone.
    objectToWorld = go->GetTransformPtr()->ComputeLocalToWorldMatrix();
    return global;
}

Matrix4x4f NodeMatrix(const xform& x)
{
    const AffineTransform a = XformToMatrix(x);
    Matrix4x4f m;
    const float4* columns[4] = {&a.x, &a.y, &a.z, &a.t};
    for (int c = 0; c < 4; ++c)
    {
        m.Get(0, c) = columns[c]->x;
        m.Get(1, c) = columns[c]->y;
        m.Get(2, c) = columns[c]->z;
        // The bottom row is 0 0 0 1, with the translation t in the last column.
        m.Get(3, c) = c == 3 ? 1.0f : 0.0f;
    }
    return m;
}
} // namespace

void ComputeAnimatedSkinningMatrices(void* jobData)
{
    auto* job = static_cast<AnimatedSkinningJobData*>(jobData);
    if (!job)
        return;
    anivex::memory::AnivexAllocator allocator(kMemTempJobAlloc);
    Matrix4x4f objectToWorld = Matrix4x4f::identity;
    SkeletonPose* pose = job->animator ? BuildWorldPose(*job->animator, objectToWorld, allocator) : nullptr;
    // A null output makes the count 0, so neither loop below writes anything.
    const int32_t count = job->output ? job->boneCount : 0;
    if (!pose)
    {
        LogReport("no animated pose. thread failure.", 0, __FILE__, __LINE__, kLogModeError, 0);
        for (int32_t i = 0; i < count; ++i)
            job->output[i] = Matrix4x4f::identity;
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Without an index array each bone gets -1 and so takes the object's matrix.
            const int32_t node = job->boneIndices ? job->boneIndices[i] : -1;
            if (node < 0 || uint32_t(node) >= pose->m_Count)
            {
                // A bone the mapping left unmapped follows the object.
                job->output[i] = objectToWorld;
                continue;
            }
            MultiplyMatrices4x4(objectToWorld, NodeMatrix(pose->m_X.Get()[node]), job->output[i]);
        }
        DestroySkeletonPose(pose, allocator);
    }
    // Reached with or without a pose, so the caller must not touch the job data afterwards.
    DeleteWithLabel(job, kMemTempJobAlloc);
}
