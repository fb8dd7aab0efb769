// Skeleton and pose arithmetic, worked by hand: creation, copies, local to
// global and back on a chain and a tree, chain-only updates in place, the
// guarded reciprocal scale, rotations mirrored by negative scales, and the
// index maps between skeletons; and the owned copies of skeleton masks.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "engine/animation/controller/SkeletonMaskRecord.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/animation/skeleton/XformMath.h"

namespace
{
const float kH = std::sqrt(0.5f);

xform X(float3 t, float4 q, float3 s = float3{1, 1, 1, 1})
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

void ExpectNear(const float3& a, const float3& b, const char* what, int i)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what << " node " << i;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what << " node " << i;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what << " node " << i;
}

void ExpectNear(const float4& a, const float4& b, const char* what, int i)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what << " node " << i;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what << " node " << i;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what << " node " << i;
    EXPECT_NEAR(a.w, b.w, 1e-5f) << what << " node " << i;
}

class SkeletonTest : public ::testing::Test
{
protected:
    // 0 root, 1 and 3 its children, 2 below 1: a chain (0, 1, 2) and a branch.
    void SetUp() override
    {
        const int32_t parents[] = {-1, 0, 1, 0};
        const uint32_t ids[] = {100, 101, 102, 103};
        skeleton = CreateSkeleton(4, parents, ids, allocator);
        local = CreateSkeletonPose(4, allocator);
        global = CreateSkeletonPose(4, allocator);
        // Root at (1, 0, 0) turned 90 degrees about z, scale 2; node 1 one
        // unit along its parent's x; node 2 two units along y, scale 3;
        // node 3 three units along z, turned 90 degrees about x.
        local->m_X[0] = X({1, 0, 0, 0}, {0, 0, kH, kH}, {2, 2, 2, 1});
        local->m_X[1] = X({1, 0, 0, 0}, {0, 0, 0, 1});
        local->m_X[2] = X({0, 2, 0, 0}, {0, 0, 0, 1}, {3, 3, 3, 1});
        local->m_X[3] = X({0, 0, 3, 0}, {kH, 0, 0, kH});
    }
    void TearDown() override
    {
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(global, allocator);
        DestroySkeleton(skeleton, allocator);
    }

    anivex::memory::AnivexAllocator allocator{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
};
} // namespace

TEST_F(SkeletonTest, CreatedPosesHoldIdentities)
{
    SkeletonPose* three = CreateSkeletonPose(3, allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        ExpectNear(three->m_X[i].t, float3{0, 0, 0, 0}, "t", int(i));
        ExpectNear(three->m_X[i].q, float4{0, 0, 0, 1}, "q", int(i));
        ExpectNear(three->m_X[i].s, float3{1, 1, 1, 1}, "s", int(i));
    }
    SkeletonMatrixPose* matrices = CreateSkeletonMatrixPose(2, allocator);
    ExpectNear(matrices->m_X[1].x, float4{1, 0, 0, 0}, "x", 1);
    ExpectNear(matrices->m_X[1].t, float4{0, 0, 0, 0}, "t", 1);
    SkeletonPose* none = CreateSkeletonPose(0, allocator);
    EXPECT_EQ(none->m_X.Get(), nullptr);
    // A 4-node pose into 3 copies 3; the reverse copies 3 and keeps the 4th.
    CopySkeletonPose(local, three);
    ExpectNear(three->m_X[2].t, float3{0, 2, 0, 0}, "copied", 2);
    CopySkeletonPose(three, global);
    ExpectNear(global->m_X[3].t, float3{0, 0, 0, 0}, "kept", 3);
    DestroySkeletonPose(three, allocator);
    DestroySkeletonPose(none, allocator);
    DestroySkeletonMatrixPose(matrices, allocator);
}

TEST_F(SkeletonTest, LocalToGlobalAndBackOnTheChainAndTheBranch)
{
    // Root: as it is. Node 1: (1,0,0) + R(90z)(2 * (1,0,0)) = (1,2,0), scale 2.
    // Node 2: (1,2,0) + R(90z)(2 * (0,2,0)) = (1,2,0) + (-4,0,0) = (-3,2,0),
    // scale 6. Node 3: (1,0,0) + R(90z)(2 * (0,0,3)) = (1,0,6), turned 90
    // about z then 90 about x: (0,0,h,h)(h,0,0,h) = (0.5, 0.5, 0.5, 0.5).
    struct Row
    {
        float3 t;
        float4 q;
        float3 s;
    };
    const Row expected[] = {{{1, 0, 0, 0}, {0, 0, kH, kH}, {2, 2, 2, 1}},
                            {{1, 2, 0, 0}, {0, 0, kH, kH}, {2, 2, 2, 1}},
                            {{-3, 2, 0, 0}, {0, 0, kH, kH}, {6, 6, 6, 1}},
                            {{1, 0, 6, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {2, 2, 2, 1}}};
    SkeletonPoseLocalToGlobal(skeleton, local, global);
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(global->m_X[uint32_t(i)].t, expected[i].t, "global t", i);
        ExpectNear(global->m_X[uint32_t(i)].q, expected[i].q, "global q", i);
        ExpectNear(global->m_X[uint32_t(i)].s, expected[i].s, "global s", i);
    }
    // Back to locals along the chain from 2 to the root and along the branch,
    // in place: the globals give the locals they came from.
    SkeletonPose* back = CreateSkeletonPose(4, allocator);
    CopySkeletonPose(global, back);
    SkeletonChainGlobalToLocal(skeleton, back, back, 2, 0);
    SkeletonChainGlobalToLocal(skeleton, back, back, 3, 3);
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(back->m_X[uint32_t(i)].t, local->m_X[uint32_t(i)].t, "local t", i);
        ExpectNear(back->m_X[uint32_t(i)].q, local->m_X[uint32_t(i)].q, "local q", i);
        ExpectNear(back->m_X[uint32_t(i)].s, local->m_X[uint32_t(i)].s, "local s", i);
    }
    // And up again in place, from the chain's top down.
    SkeletonChainLocalToGlobal(skeleton, back, back, 2, 1);
    ExpectNear(back->m_X[2].t, expected[2].t, "regained", 2);
    // The matrices of the globals: node 2's x axis is R(90z) x times 6.
    SkeletonMatrixPose* matrices = CreateSkeletonMatrixPose(4, allocator);
    SkeletonPoseToMatrices(global, matrices);
    ExpectNear(matrices->m_X[2].x, float4{0, 6, 0, 0}, "matrix x", 2);
    ExpectNear(matrices->m_X[2].t, float4{-3, 2, 0, 0}, "matrix t", 2);
    // Locals as matrices, multiplied down the tree: the same translations.
    SkeletonMatrixPose* localMatrices = CreateSkeletonMatrixPose(4, allocator);
    SkeletonPoseToMatrices(local, localMatrices);
    SkeletonMatrixPoseLocalToGlobal(skeleton, localMatrices, matrices);
    for (int i = 0; i < 4; ++i)
        ExpectNear(matrices->m_X[uint32_t(i)].t, float4{expected[i].t.x, expected[i].t.y, expected[i].t.z, 0},
                   "affine t", i);
    DestroySkeletonMatrixPose(localMatrices, allocator);
    DestroySkeletonMatrixPose(matrices, allocator);
    DestroySkeletonPose(back, allocator);
}

TEST_F(SkeletonTest, ChainsStopWhereTheyAreTold)
{
    SkeletonPoseLocalToGlobal(skeleton, local, global);
    // With a == b only node 2 is recomputed, from node 1's global (moved).
    global->m_X[1].t = float3{10, 0, 0, 0};
    SkeletonChainLocalToGlobal(skeleton, local, global, 2, 2);
    ExpectNear(global->m_X[2].t, float3{6, 0, 0, 0}, "from the moved parent", 2); // (10,0,0) + R(90z)(2*(0,2,0))
    ExpectNear(global->m_X[1].t, float3{10, 0, 0, 0}, "parent untouched", 1);
    // With b not above a the chain runs up to the root.
    SkeletonChainLocalToGlobal(skeleton, local, global, 2, 3);
    ExpectNear(global->m_X[2].t, float3{-3, 2, 0, 0}, "whole chain", 2);
    // Rotations only.
    SkeletonPose* q = CreateSkeletonPose(4, allocator);
    SkeletonChainGlobalRotation(skeleton, local, q, 3, 0);
    ExpectNear(q->m_X[3].q, float4{0.5f, 0.5f, 0.5f, 0.5f}, "global rotation", 3);
    ExpectNear(q->m_X[3].t, float3{0, 0, 0, 0}, "translation untouched", 3);
    SkeletonChainLocalRotation(skeleton, q, q, 3, 3);
    ExpectNear(q->m_X[3].q, float4{kH, 0, 0, kH}, "local rotation", 3);
    DestroySkeletonPose(q, allocator);
}

TEST(XformArithmetic, TinyScalesHaveNoReciprocal)
{
    // inverse-mul of (0,0,0) by a parent of scale (5e-10, 2, 1): the x
    // reciprocal is 0, so x of translation and scale become 0.
    const xform parent = X({0, 0, 0, 0}, {0, 0, 0, 1}, {5e-10f, 2, 1, 1});
    const xform child = X({4, 4, 4, 0}, {0, 0, 0, 1}, {3, 3, 3, 1});
    const xform r = XformInverseMul(parent, child);
    ExpectNear(r.t, float3{0, 2, 4, 0}, "t", 0);
    ExpectNear(r.s, float3{0, 1.5f, 3, 0}, "s", 0);
}

TEST(XformArithmetic, NegativeScalesMirrorChildRotations)
{
    const int32_t parents[] = {-1, 0};
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    Skeleton* skeleton = CreateSkeleton(2, parents, nullptr, allocator);
    SkeletonPose* pose = CreateSkeletonPose(2, allocator);
    const float4 child{0.1f, 0.2f, 0.3f, std::sqrt(1 - 0.14f)};
    pose->m_X[1].q = child;
    struct Row
    {
        float3 scale;
        float4 expected;
    };
    const Row rows[] = {
        {{1, 1, 1, 1}, child},
        {{-1, 1, 1, 1}, {0.1f, -0.2f, -0.3f, child.w}},
        {{-1, -1, 1, 1}, {-0.1f, -0.2f, 0.3f, child.w}},
        {{-1, -1, -1, 1}, child},
        {{-0.0f, 1, 1, 1}, {0.1f, -0.2f, -0.3f, child.w}}, // -0 counts as negative
    };
    for (const Row& r : rows)
    {
        pose->m_X[0].s = r.scale;
        ExpectNear(SkeletonNodeGlobalRotation(skeleton, pose, 1), r.expected, "mirrored", 1);
    }
    // Under a turned parent the rotations compose: 90 about z, then the child.
    pose->m_X[0].s = float3{1, 1, 1, 1};
    pose->m_X[0].q = float4{0, 0, kH, kH};
    pose->m_X[1].q = float4{0, 0, kH, kH};
    ExpectNear(SkeletonNodeGlobalRotation(skeleton, pose, 1), float4{0, 0, 1, 0}, "composed", 1);
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
}

TEST(SkeletonLookups, NodesByIdAndIndexMaps)
{
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[] = {-1, 0, 0, 1};
    const uint32_t sourceIds[] = {7, 8, 9, 8};
    const uint32_t targetIds[] = {9, 5, 7};
    Skeleton* source = CreateSkeleton(4, parents, sourceIds, allocator);
    Skeleton* target = CreateSkeleton(3, parents, targetIds, allocator);
    EXPECT_EQ(FindSkeletonNode(source, 8), 1); // the first of two
    EXPECT_EQ(FindSkeletonNode(source, 6), -1);
    int32_t index[4];
    BuildSkeletonIndexArray(index, source, target);
    EXPECT_EQ(std::vector<int32_t>(index, index + 4), (std::vector<int32_t>{2, -1, 0, -1}));
    int32_t reverse[3];
    BuildSkeletonReverseIndexArray(reverse, index, source, target);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 3), (std::vector<int32_t>{2, -1, 0}));
    // Copying by the map puts each source transform at its target node.
    SkeletonPose* from = CreateSkeletonPose(4, allocator);
    SkeletonPose* to = CreateSkeletonPose(3, allocator);
    from->m_X[0].t = float3{1, 0, 0, 0};
    from->m_X[2].t = float3{2, 0, 0, 0};
    CopySkeletonPoseByIndex(from, to, 4, index);
    EXPECT_EQ(to->m_X[2].t.x, 1.0f);
    EXPECT_EQ(to->m_X[0].t.x, 2.0f);
    EXPECT_EQ(to->m_X[1].t.x, 0.0f);
    DestroySkeletonPose(from, allocator);
    DestroySkeletonPose(to, allocator);
    DestroySkeleton(source, allocator);
    DestroySkeleton(target, allocator);
}

namespace
{
// Hands out blocks from the heap and keeps the live ones with their
// alignments, so that a test sees what was taken and what was given back.
class RecordingAllocator : public anivex::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = ::operator new(size, std::align_val_t(alignment));
        live.push_back({p, alignment});
        return p;
    }
    void Deallocate(void* pointer) override
    {
        for (size_t i = 0; i < live.size(); ++i)
            if (live[i].first == pointer)
            {
                ::operator delete(pointer, std::align_val_t(live[i].second));
                live.erase(live.begin() + long(i));
                return;
            }
        ADD_FAILURE() << "a block freed that was not taken";
    }
    std::vector<std::pair<void*, size_t>> live;
};
} // namespace

// A layer's skeleton mask is copied into a header (alignment 8) and one
// element array (alignment 4); a mask of no elements takes no array and
// never reads its source; destroying gives both blocks back, null nothing.
TEST(SkeletonMaskRecord, AMaskIsCopiedIntoItsOwnBlocks)
{
    RecordingAllocator allocator;
    const SkeletonMaskElement source[3] = {{0x1111u, 1.0f}, {0x2222u, 0.0f}, {0x3333u, 0.5f}};
    SkeletonMask* mask = CreateSkeletonMask(3, source, allocator);
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(allocator.live.size(), 2u);
    EXPECT_EQ(allocator.live[0].second, 8u);
    EXPECT_EQ(allocator.live[1].second, 4u);
    ASSERT_EQ(mask->m_Data.count, 3u);
    EXPECT_NE(mask->m_Data.begin(), source);
    const uint32_t hashes[3] = {0x1111u, 0x2222u, 0x3333u};
    const float weights[3] = {1.0f, 0.0f, 0.5f};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(mask->m_Data[i].m_PathHash, hashes[i]) << i;
        EXPECT_EQ(mask->m_Data[i].m_Weight, weights[i]) << i;
    }
    SkeletonMask* empty = CreateSkeletonMask(0, nullptr, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(allocator.live.size(), 3u);
    EXPECT_EQ(empty->m_Data.count, 0u);
    EXPECT_EQ(empty->m_Data.begin(), nullptr);
    DestroySkeletonMask(mask, allocator);
    DestroySkeletonMask(empty, allocator);
    DestroySkeletonMask(nullptr, allocator);
    EXPECT_TRUE(allocator.live.empty());
}
