// Muscle values to joint rotations and back, for every axes type, worked by
// hand: limits scale the angles, signs flip them, the joint frame's
// pre-rotation carries them into the node's space; and the bone axis kept
// after an edit.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/MuscleSpace.h"

namespace
{
constexpr float kHalfPi = 1.5707963f;
const float kH = std::sqrt(0.5f);

void ExpectNear(const float4& a, const float4& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    EXPECT_NEAR(a.w, b.w, 1e-5f) << what;
}

Axes Joint(int32_t type, float4 limit, float4 sign = float4{1, 1, 1, 1}, float4 pre = float4{0, 0, 0, 1})
{
    Axes a;
    a.m_Type = type;
    a.m_LimitMin = float4{-limit.x, -limit.y, -limit.z, 0};
    a.m_LimitMax = limit;
    a.m_Sgn = sign;
    a.m_PreQ = pre;
    return a;
}
} // namespace

TEST(MuscleSpace, MusclesToRotationsAndBackForEveryAxesType)
{
    const float4 quarter{kHalfPi, kHalfPi, kHalfPi, 0};
    const float s45 = std::sin(0.3926991f), c45 = std::cos(0.3926991f); // 45 degrees, as half angles
    struct Row
    {
        const char* what;
        Axes axes;
        float4 muscles;
        float4 rotation;
    };
    const Row rows[] = {
        // A full twist muscle is the limit, 90 degrees about x.
        {"tangent twist", Joint(kAxesTangent, quarter), {1, 0, 0, 0}, {kH, 0, 0, kH}},
        // Half a negative swing: -45 degrees about y; a negative sign flips it.
        {"tangent swing", Joint(kAxesTangent, quarter), {0, -0.5f, 0, 0}, {0, -s45, 0, c45}},
        {"signed swing", Joint(kAxesTangent, quarter, {1, -1, 1, 1}), {0, -0.5f, 0, 0}, {0, s45, 0, c45}},
        // Twist then swing: (0, 1, 0, 1)(1, 0, 0, 1) = (1, 1, -1, 1), normalised.
        {"swing after twist", Joint(kAxesSwingAfterTwist, quarter), {1, 1, 0, 0}, {0.5f, 0.5f, -0.5f, 0.5f}},
        // (1, 0, 0, 1)(0, 1, 0, 1) = (1, 1, 1, 1), normalised.
        {"twist after swing", Joint(kAxesTwistAfterSwing, quarter), {1, 1, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},
        // Euler: the values are radians, 90 degrees about y.
        {"euler", Joint(kAxesEuler, {1, 1, 1, 0}), {0, kHalfPi, 0, 0}, {0, kH, 0, kH}},
        // The pre-rotation (90 about z) carries the joint's twist into the node.
        {"pre-rotated",
         Joint(kAxesTangent, quarter, {1, 1, 1, 1}, {0, 0, kH, kH}),
         {1, 0, 0, 0},
         {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    for (const Row& r : rows)
    {
        const int32_t parents[] = {-1};
        Skeleton* skeleton = CreateSkeleton(1, parents, nullptr, allocator);
        SetSkeletonAxes(skeleton, &r.axes, 1, allocator);
        SkeletonPose* pose = CreateSkeletonPose(1, allocator);
        pose->m_X[0].t = float3{5, 0, 0, 0};
        MusclesToBoneRotation(skeleton, pose, r.muscles, 0);
        ExpectNear(pose->m_X[0].q, r.rotation, r.what);
        EXPECT_EQ(pose->m_X[0].t.x, 5.0f) << r.what;
        const float4 back = BoneRotationToMuscles(skeleton, pose, 0);
        EXPECT_NEAR(back.x, r.muscles.x, 1e-4f) << r.what;
        EXPECT_NEAR(back.y, r.muscles.y, 1e-4f) << r.what;
        EXPECT_NEAR(back.z, r.muscles.z, 1e-4f) << r.what;
        DestroySkeletonPose(pose, allocator);
        DestroySkeleton(skeleton, allocator);
    }
}

// Angles past a half turn wrap before halving, a half angle of a quarter turn
// is held just inside it so its tangent stays finite, zero limits give no
// angle at all, and Euler axes take the values as radians one way and
// project by the limits the other.
TEST(MuscleSpace, WrappedClampedAndUnlimitedAngles)
{
    const float wrapped = 3.5f - 2.0f * 3.14159265f; // 3.5 rad, one turn back
    const float4 zero{0, 0, 0, 0};
    struct Row
    {
        const char* what;
        Axes axes;
        float4 muscles;
        float4 rotation;
        float4 back;
    };
    const Row rows[] = {
        {"wrapped",
         Joint(kAxesTangent, {3.5f, 1, 1, 0}),
         {1, 0, 0, 0},
         {std::sin(wrapped / 2), 0, 0, std::cos(wrapped / 2)},
         {wrapped / 3.5f, 0, 0, 0}},
        // An angle of pi: a half turn about x, from a tangent that stays finite.
        {"half turn", Joint(kAxesTangent, {3.14159265f, 1, 1, 0}), {1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}},
        {"zero limits", Joint(kAxesTangent, zero), {0.7f, -0.3f, 1, 0}, {0, 0, 0, 1}, zero},
        {"euler by limits",
         Joint(kAxesEuler, {2, 2, 2, 0}),
         {0.5f, 0, 0, 0},
         {std::sin(0.25f), 0, 0, std::cos(0.25f)},
         {0.25f, 0, 0, 0}},
    };
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    for (const Row& r : rows)
    {
        const int32_t parents[] = {-1};
        Skeleton* skeleton = CreateSkeleton(1, parents, nullptr, allocator);
        SetSkeletonAxes(skeleton, &r.axes, 1, allocator);
        SkeletonPose* pose = CreateSkeletonPose(1, allocator);
        MusclesToBoneRotation(skeleton, pose, r.muscles, 0);
        ExpectNear(pose->m_X[0].q, r.rotation, r.what);
        EXPECT_TRUE(std::isfinite(pose->m_X[0].q.w)) << r.what;
        const float4 back = BoneRotationToMuscles(skeleton, pose, 0);
        EXPECT_NEAR(back.x, r.back.x, 1e-4f) << r.what;
        EXPECT_NEAR(back.y, r.back.y, 1e-4f) << r.what;
        EXPECT_NEAR(back.z, r.back.z, 1e-4f) << r.what;
        DestroySkeletonPose(pose, allocator);
        DestroySkeleton(skeleton, allocator);
    }
}

TEST(MuscleSpace, NodesWithoutAxesAndTheKeptBoneAxis)
{
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[] = {-1, 0};
    Skeleton* skeleton = CreateSkeleton(2, parents, nullptr, allocator);
    SkeletonPose* pose = CreateSkeletonPose(2, allocator);
    // Without axes: the plain tangent conversion, (0.5, 0, 0, 1) normalised.
    MusclesToBoneRotation(skeleton, pose, float4{0.5f, 0, 0, 0}, 1);
    ExpectNear(pose->m_X[1].q, float4{0.4472136f, 0, 0, 0.8944272f}, "no axes");
    const float4 back = BoneRotationToMuscles(skeleton, pose, 1);
    EXPECT_NEAR(back.x, 0.5f, 1e-5f);
    EXPECT_NEAR(back.w, 1.0f, 1e-5f);
    float4 untouched{0, 0, kH, kH};
    ExpectNear(KeepBoneAxis(skeleton, float4{0, 0, 0, 1}, untouched, 1), float4{0, 0, kH, kH}, "no axes kept");
    // With axes: a bone turned 90 degrees about z points along y; kept to the
    // reference (identity) it points along x again. A twist about its own
    // axis leaves the bone pointing where it did, so nothing changes.
    const Axes axes[2] = {Joint(kAxesTangent, {1, 1, 1, 0}), Joint(kAxesTangent, {1, 1, 1, 0})};
    SetSkeletonAxes(skeleton, axes, 2, allocator);
    float4 turned{0, 0, kH, kH};
    ExpectNear(KeepBoneAxis(skeleton, float4{0, 0, 0, 1}, turned, 1), float4{0, 0, 0, 1}, "kept");
    ExpectNear(turned, float4{0, 0, 0, 1}, "stored");
    float4 twisted{kH, 0, 0, kH};
    ExpectNear(KeepBoneAxis(skeleton, float4{0, 0, 0, 1}, twisted, 1), float4{kH, 0, 0, kH}, "twist kept");
    DestroySkeletonPose(pose, allocator);
    DestroySkeleton(skeleton, allocator);
}
