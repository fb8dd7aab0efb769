#pragma once
// Skeletons and their poses: a flat array of nodes, parents before children,
// each with an id and optionally the joint frame it turns in; a pose is one
// transform per node, local (to the parent) or global (to the skeleton's
// root space) by its user's convention. Records are position-independent
// blocks made through the caller's allocator.
#include <cstdint>

#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/PoseRecords.h"
#include "engine/transfer/OffsetPtr.h"

struct SkeletonNode
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
};

// The frame a joint turns in: its pre- and post-rotations, the signs of its
// axes, its limits (x twist, y and z the two swings, radians), the bone's
// length and the kind of axes (0 to 3).
struct Axes
{
    float4 m_PreQ{0, 0, 0, 1};
    float4 m_PostQ{0, 0, 0, 1};
    float4 m_Sgn{1, 1, 1, 1};
    float4 m_LimitMin;
    float4 m_LimitMax;
    float m_Length = 1;
    int32_t m_Type = 0;
};

struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonNode> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;
};

// Four columns: the rotation's axes, each scaled, and the translation.
struct alignas(16) AffineTransform
{
    float4 x{1, 0, 0, 0}, y{0, 1, 0, 0}, z{0, 0, 1, 0}, t{0, 0, 0, 0};
};

struct SkeletonMatrixPose
{
    uint32_t m_Count = 0;
    OffsetPtr<AffineTransform> m_X;
};

// A skeleton of `count` nodes with the given parents and ids (axes none).
Skeleton* CreateSkeleton(uint32_t count, const int32_t* parents, const uint32_t* ids,
                         anivex::memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, anivex::memory::Allocator& allocator);

SkeletonPose* CreateSkeletonPose(uint32_t count, anivex::memory::Allocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(uint32_t count, anivex::memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, anivex::memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, anivex::memory::Allocator& allocator);

void CopySkeletonPose(const SkeletonPose* source, SkeletonPose* destination);
void SkeletonPoseToMatrices(const SkeletonPose* source, SkeletonMatrixPose* destination);
void CopySkeletonPoseByIndex(const SkeletonPose* source, SkeletonPose* destination, int32_t count,
                             const int32_t* index);
AffineTransform XformToMatrix(const xform& x);
AffineTransform AffineMul(const AffineTransform& parent, const AffineTransform& child);

void SkeletonPoseLocalToGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonMatrixPoseLocalToGlobal(const Skeleton* skeleton, const SkeletonMatrixPose* local,
                                     SkeletonMatrixPose* global);
// Node a's global from the globals above stop node b (which is recomputed
// too); local and global may be one pose.
void SkeletonChainLocalToGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                                int32_t b);
// The locals from a up to stop node b; global and local may be one pose.
void SkeletonChainGlobalToLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                                int32_t b);
void SkeletonChainGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                                 int32_t b);
void SkeletonChainLocalRotation(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                                int32_t b);
// Node a's rotation in the root's space, mirrored by negative scales above it.
float4 SkeletonNodeGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t a);

int32_t FindSkeletonNode(const Skeleton* skeleton, uint32_t id);
int32_t* BuildSkeletonIndexArray(int32_t* out, const Skeleton* source, const Skeleton* target);
int32_t* BuildSkeletonReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton* source,
                                        const Skeleton* target);
