// A generic avatar's motion bone re-based onto the motion transform: the
// bone keeps its place in the world while the chain's root moves to the
// motion transform, and with loop blending the start and stop values move
// onto the clip's start and stop transforms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/animation/avatar/MotionBoneRebase.h"

namespace
{
class HeapAllocator : public anivex::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Deallocate(void* p) override { std::free(p); }
};

xform Translation(float x, float y, float z)
{
    xform t;
    t.t = float3{x, y, z, 0};
    return t;
}

void ExpectNear(const float3& v, const float3& e, const std::string& what)
{
    EXPECT_NEAR(v.x, e.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, e.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, e.z, 1e-5f) << what;
}

void ExpectNear(const float4& q, const float4& e, const std::string& what)
{
    EXPECT_NEAR(q.x, e.x, 1e-5f) << what;
    EXPECT_NEAR(q.y, e.y, 1e-5f) << what;
    EXPECT_NEAR(q.z, e.z, 1e-5f) << what;
    EXPECT_NEAR(q.w, e.w, 1e-5f) << what;
}
} // namespace

// A two-node motion chain, root 0 and motion bone 1, the same nodes as the
// avatar's. The bone's values (position 0, rotation 0) start at (1, 0, 2)
// unturned; the root's own values (position 1) are never touched. Expected
// bone values: its world place seen from the new root, inverse(X) * (1, 0, 2).
TEST(MotionBoneRebase, TheBoneKeepsItsWorldPlaceUnderTheMotionTransform)
{
    const float h = 0.70710678f;
    xform quarterTurnY; // +90 degrees about y
    quarterTurnY.q = float4{0, h, 0, h};
    struct Row
    {
        const char* name;
        xform motionX, startX, stopX;
        bool loopBlend;
        float3 value;
        float4 valueRotation;
        float3 start, stop;
    };
    const float4 unturned{0, 0, 0, 1};
    const Row rows[] = {
        // (1, 0, 2) - (1, 0, 0).
        {"moved root",
         Translation(1, 0, 0),
         xform(),
         xform(),
         false,
         {0, 0, 2, 0},
         unturned,
         {1, 0, 2, 0},
         {1, 0, 2, 0}},
        // Turned back by a quarter turn: x' = -z, z' = x; the rotation the inverse turn.
        {"turned root",
         quarterTurnY,
         xform(),
         xform(),
         false,
         {-2, 0, 1, 0},
         {0, -h, 0, h},
         {1, 0, 2, 0},
         {1, 0, 2, 0}},
        // Loop blending moves the start onto (0, 0, 2) and the stop onto (1, 0, 2).
        {"loop blend",
         xform(),
         Translation(0, 0, 2),
         Translation(1, 0, 2),
         true,
         {1, 0, 2, 0},
         unturned,
         {1, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    HeapAllocator allocator;
    const int32_t parents[] = {-1, 0};
    const uint32_t ids[] = {11, 12};
    Skeleton* skeleton = CreateSkeleton(2, parents, ids, allocator);
    SkeletonPose* avatarPose = CreateSkeletonPose(2, allocator);
    const int32_t motionToAvatar[] = {0, 1};
    AvatarConstant avatar;
    avatar.m_AvatarSkeleton.Set(skeleton);
    avatar.m_AvatarSkeletonPose.Set(avatarPose);
    avatar.m_MotionBoneIndex = 1;
    avatar.m_MotionSkeleton.Set(skeleton);
    avatar.m_MotionToAvatarCount = 2;
    avatar.m_MotionToAvatarIndices.Set(const_cast<int32_t*>(motionToAvatar));
    const BoneValueSlots slots[2] = {{1, 1, kNoBoneValue}, {0, 0, 0}};

    ValueConstant entries[5] = {{1, 6, 0}, {2, 6, 1}, {3, 7, 0}, {4, 7, 1}, {5, 8, 0}};
    ValueArrayConstant constant;
    constant.m_ValueArray.count = 5;
    constant.m_ValueArray.data.Set(entries);
    for (const Row& row : rows)
    {
        ValueArray* arrays[3] = {CreateValueArray(constant, allocator), CreateValueArray(constant, allocator),
                                 CreateValueArray(constant, allocator)};
        for (ValueArray* v : arrays)
        {
            v->m_PositionValues[0] = float3{1, 0, 2, 0};
            v->m_QuaternionValues[0] = float4{0, 0, 0, 1};
            v->m_ScaleValues[0] = float3{1, 1, 1, 0};
            v->m_PositionValues[1] = float3{7, 8, 9, 0};
            v->m_QuaternionValues[1] = float4{0, 0, 0, 1};
        }
        MotionRecord motion;
        motion.motionX = row.motionX;
        motion.motionStartX = row.startX;
        motion.motionStopX = row.stopX;
        RebaseMotionBoneValues(avatar, slots, 2, motion, *arrays[0], *arrays[1], *arrays[2], row.loopBlend, allocator);
        const std::string name = row.name;
        ExpectNear(arrays[0]->m_PositionValues[0], row.value, name + ": bone position");
        ExpectNear(arrays[0]->m_QuaternionValues[0], row.valueRotation, name + ": bone rotation");
        ExpectNear(arrays[0]->m_ScaleValues[0], float3{1, 1, 1, 0}, name + ": bone scale");
        ExpectNear(arrays[1]->m_PositionValues[0], row.start, name + ": start position");
        ExpectNear(arrays[2]->m_PositionValues[0], row.stop, name + ": stop position");
        for (ValueArray* v : arrays)
        {
            ExpectNear(v->m_PositionValues[1], float3{7, 8, 9, 0}, name + ": the root's own values");
            DestroyValueArray(v, allocator);
        }
    }
    DestroySkeletonPose(avatarPose, allocator);
    DestroySkeleton(skeleton, allocator);
}
