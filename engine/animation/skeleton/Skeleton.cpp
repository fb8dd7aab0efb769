/*
 * Builds and frees skeletons and poses, and moves poses between local space, where a node is
 * relative to its parent, and global space. A full conversion passes once through the nodes in
 * index order, with node 0 as the root. The chain functions update only the nodes from a up to its
 * ancestor b and rely on the pose above b being current. Index arrays matched by node id carry a
 * pose from one skeleton to another.
 */
#include "engine/animation/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/animation/skeleton/XformMath.h"

using namespace xmath;

namespace
{
// Allocate returns raw memory, so each element is constructed in place. An empty array is a null
// pointer, which the destroy functions test for.
template <typename T> T* NewArray(uint32_t count, size_t alignment, anivex::memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    T* p = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    for (uint32_t i = 0; i < count; ++i)
        new (p + i) T();
    return p;
}

template <typename T> T* NewHeader(anivex::memory::Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), 8)) T();
}
} // namespace

// Without parents the nodes form a single chain, starting at node 0 with parent -1; without ids a
// node's id is its index. Both input arrays are copied.
Skeleton* CreateSkeleton(uint32_t count, const int32_t* parents, const uint32_t* ids,
                         anivex::memory::Allocator& allocator)
{
    Skeleton* s = NewHeader<Skeleton>(allocator);
    s->m_Count = count;
    SkeletonNode* nodes = NewArray<SkeletonNode>(count, 4, allocator);
    uint32_t* idArray = NewArray<uint32_t>(count, 4, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        nodes[i].m_ParentId = parents ? parents[i] : int32_t(i) - 1;
        idArray[i] = ids ? ids[i] : i;
    }
    s->m_Node.Set(nodes);
    s->m_ID.Set(idArray);
    return s;
}

// Needs the allocator that made the skeleton. The arrays go first because the header holds the
// pointers to them.
void DestroySkeleton(Skeleton* skeleton, anivex::memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    if (skeleton->m_Node.Get())
        allocator.Deallocate(skeleton->m_Node.Get());
    if (skeleton->m_ID.Get())
        allocator.Deallocate(skeleton->m_ID.Get());
    if (skeleton->m_AxesArray.Get())
        allocator.Deallocate(skeleton->m_AxesArray.Get());
    allocator.Deallocate(skeleton);
}

SkeletonPose* CreateSkeletonPose(uint32_t count, anivex::memory::Allocator& allocator)
{
    SkeletonPose* pose = NewHeader<SkeletonPose>(allocator);
    pose->m_Count = count;
    xform* x = NewArray<xform>(count, 16, allocator);
    for (uint32_t i = 0; i < count; ++i)
        x[i] = XformIdentity();
    pose->m_X.Set(x);
    return pose;
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(uint32_t count, anivex::memory::Allocator& allocator)
{
    SkeletonMatrixPose* pose = NewHeader<SkeletonMatrixPose>(allocator);
    pose->m_Count = count;
    pose->m_X.Set(NewArray<AffineTransform>(count, 16, allocator));
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, anivex::memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (pose->m_X.Get())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, anivex::memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    if (pose->m_X.Get())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

// Nodes beyond the shorter pose's count keep what the destination had.
void CopySkeletonPose(const SkeletonPose* source, SkeletonPose* destination)
{
    const uint32_t n = std::min(source->m_Count, destination->m_Count);
    for (uint32_t i = 0; i < n; ++i)
        destination->m_X[i] = source->m_X[i];
}

AffineTransform XformToMatrix(const xform& x)
{
    const V4 q = Of(x.q);
    const V4 s = Of(x.s);
    AffineTransform m;
    // The columns are the rotated axes, each scaled afterwards, so scale acts along the node's own
    // axes.
    m.x = To4(Rotate(q, V4{1, 0, 0, 0}) * s.x);
    m.y = To4(Rotate(q, V4{0, 1, 0, 0}) * s.y);
    m.z = To4(Rotate(q, V4{0, 0, 1, 0}) * s.z);
    m.x.w = m.y.w = m.z.w = 0;
    m.t = float4{x.t.x, x.t.y, x.t.z, x.t.w};
    return m;
}

AffineTransform AffineMul(const AffineTransform& p, const AffineTransform& c)
{
    auto apply = [&](const float4& v)
    {
        return float4{p.x.x * v.x + p.y.x * v.y + p.z.x * v.z, p.x.y * v.x + p.y.y * v.y + p.z.y * v.z,
                      p.x.z * v.x + p.y.z * v.y + p.z.z * v.z, v.w};
    };
    AffineTransform r;
    r.x = apply(c.x);
    r.y = apply(c.y);
    r.z = apply(c.z);
    // The child's offset goes through the parent's rotation and scale before the parent's position
    // is added: a parent scaled by 2 at x = 1 puts a child with offset 3 at 1 + 2 * 3 = 7.
    const float4 moved = apply(c.t);
    r.t = float4{p.t.x + moved.x, p.t.y + moved.y, p.t.z + moved.z, p.t.w};
    return r;
}

void SkeletonPoseToMatrices(const SkeletonPose* source, SkeletonMatrixPose* destination)
{
    const uint32_t n = std::min(source->m_Count, destination->m_Count);
    for (uint32_t i = 0; i < n; ++i)
        destination->m_X[i] = XformToMatrix(source->m_X[i]);
}

// index[i] is the destination node of source node i. Negative entries are skipped, and destination
// nodes that no entry names keep their transform.
void CopySkeletonPoseByIndex(const SkeletonPose* source, SkeletonPose* destination, int32_t count, const int32_t* index)
{
    for (int32_t i = 0; i < count; ++i)
        if (index[i] >= 0)
            destination->m_X[uint32_t(index[i])] = source->m_X[uint32_t(i)];
}

// Needs at least one node, as entry 0 is copied without a look at the count.
void SkeletonPoseLocalToGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global)
{
    global->m_X[0] = local->m_X[0];
    // The parent's global is read here and must be finished already, so a parent's index has to be
    // lower than its child's.
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
        global->m_X[i] = XformMul(global->m_X[uint32_t(skeleton->m_Node[i].m_ParentId)], local->m_X[i]);
}

void SkeletonMatrixPoseLocalToGlobal(const Skeleton* skeleton, const SkeletonMatrixPose* local,
                                     SkeletonMatrixPose* global)
{
    global->m_X[0] = local->m_X[0];
    for (uint32_t i = 1; i < skeleton->m_Count; ++i)
        global->m_X[i] = AffineMul(global->m_X[uint32_t(skeleton->m_Node[i].m_ParentId)], local->m_X[i]);
}

// Recurses up to b before multiplying, so each node finds its parent's global done. The parent of
// b is read but not rebuilt. If b is not on the way up from a, the walk ends at the root and the
// whole path is rebuilt.
void SkeletonChainLocalToGlobal(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                                int32_t b)
{
    const int32_t p = skeleton->m_Node[uint32_t(a)].m_ParentId;
    if (p == -1)
    {
        global->m_X[uint32_t(a)] = local->m_X[uint32_t(a)];
        return;
    }
    if (a != b)
        SkeletonChainLocalToGlobal(skeleton, local, global, p, b);
    global->m_X[uint32_t(a)] = XformMul(global->m_X[uint32_t(p)], local->m_X[uint32_t(a)]);
}

void SkeletonChainGlobalToLocal(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                                int32_t b)
{
    for (;;)
    {
        const int32_t p = skeleton->m_Node[uint32_t(a)].m_ParentId;
        if (p == -1)
        {
            local->m_X[uint32_t(a)] = global->m_X[uint32_t(a)];
            return;
        }
        // Takes the parent's global off from the left. Only globals are read, so those from b's
        // parent down to a must be final before the call.
        local->m_X[uint32_t(a)] = XformInverseMul(global->m_X[uint32_t(p)], global->m_X[uint32_t(a)]);
        if (a == b)
            return;
        a = p;
    }
}

// Rotation counterpart of SkeletonChainLocalToGlobal: translations and scales in the global pose
// stay as they were, and mirroring scales play no part.
void SkeletonChainGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t a,
                                 int32_t b)
{
    const int32_t p = skeleton->m_Node[uint32_t(a)].m_ParentId;
    if (p == -1)
    {
        global->m_X[uint32_t(a)].q = local->m_X[uint32_t(a)].q;
        return;
    }
    if (a != b)
        SkeletonChainGlobalRotation(skeleton, local, global, p, b);
    global->m_X[uint32_t(a)].q = To4(Normalize(QuatMul(Of(global->m_X[uint32_t(p)].q), Of(local->m_X[uint32_t(a)].q))));
}

// With a equal to b just that node is converted, from its own and its parent's global rotation.
void SkeletonChainLocalRotation(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t a,
                                int32_t b)
{
    for (;;)
    {
        const int32_t p = skeleton->m_Node[uint32_t(a)].m_ParentId;
        if (p == -1)
        {
            local->m_X[uint32_t(a)].q = global->m_X[uint32_t(a)].q;
            return;
        }
        local->m_X[uint32_t(a)].q =
            To4(Normalize(QuatMul(Conjugate(Of(global->m_X[uint32_t(p)].q)), Of(global->m_X[uint32_t(a)].q))));
        if (a == b)
            return;
        a = p;
    }
}

// Needs no global pose: starts from the node's own rotation and multiplies each ancestor's on from
// the left, up to the root. The product is not normalised.
float4 SkeletonNodeGlobalRotation(const Skeleton* skeleton, const SkeletonPose* local, int32_t a)
{
    V4 r = Of(local->m_X[uint32_t(a)].q);
    for (int32_t p = skeleton->m_Node[uint32_t(a)].m_ParentId; p >= 0; p = skeleton->m_Node[uint32_t(p)].m_ParentId)
    {
        const float3& s = local->m_X[uint32_t(p)].s;
        const float sx = std::signbit(s.x) ? -1.0f : 1.0f, sy = std::signbit(s.y) ? -1.0f : 1.0f,
                    sz = std::signbit(s.z) ? -1.0f : 1.0f;
        // A mirroring scale reverses turns about the axes it does not flip: with only x negative,
        // sy * sz stays positive and r.x is kept, while r.y and r.z change sign. With all three
        // negative nothing changes.
        if (sy * sz < 0)
            r.x = -r.x;
        if (sx * sz < 0)
            r.y = -r.y;
        if (sx * sy < 0)
            r.z = -r.z;
        r = QuatMul(Of(local->m_X[uint32_t(p)].q), r);
    }
    return To4(r);
}

// Linear search; of several nodes with the same id the first is found.
int32_t FindSkeletonNode(const Skeleton* skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// out needs one entry per source node; an id that target lacks gives -1, which
// CopySkeletonPoseByIndex skips.
int32_t* BuildSkeletonIndexArray(int32_t* out, const Skeleton* source, const Skeleton* target)
{
    for (uint32_t i = 0; i < source->m_Count; ++i)
        out[i] = FindSkeletonNode(target, source->m_ID[i]);
    return out;
}

// out needs one entry per target node. With index {2, -1, 0} and four target nodes it becomes {2,
// -1, 0, -1}. When two source nodes share a target, the later one stays.
int32_t* BuildSkeletonReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton* source,
                                        const Skeleton* target)
{
    for (uint32_t j = 0; j < target->m_Count; ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < source->m_Count; ++i)
        if (index[i] != -1)
            out[index[i]] = int32_t(i);
    return out;
}
