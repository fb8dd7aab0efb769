// Two-bone limb goals: reachable goals are reached within tolerance at full
// weight, a goal out of reach stretches the limb by the stretch curve, and a
// hint turns the bend plane towards it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/animation/skeleton/LimbIK.h"
#include "engine/animation/skeleton/MuscleSpace.h"
#include "engine/animation/skeleton/XformMath.h"

namespace
{
class LimbTest : public ::testing::Test
{
protected:
    // Root 0, top 1 at the origin, middle 2 one unit along x, end 3 one unit
    // further, bent 30 degrees about z at the middle.
    void SetUp() override
    {
        const int32_t parents[] = {-1, 0, 1, 2};
        skeleton = CreateSkeleton(4, parents, nullptr, allocator);
        local = CreateSkeletonPose(4, allocator);
        global = CreateSkeletonPose(4, allocator);
        ResetPose();
    }
    void ResetPose()
    {
        for (uint32_t i = 0; i < 4; ++i)
            local->m_X[i] = XformIdentity();
        local->m_X[2].t = float3{1, 0, 0, 0};
        local->m_X[2].q = float4{0, 0, std::sin(0.2617994f), std::cos(0.2617994f)};
        local->m_X[3].t = float3{1, 0, 0, 0};
        SkeletonPoseLocalToGlobal(skeleton, local, global);
    }
    void TearDown() override
    {
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(global, allocator);
        DestroySkeleton(skeleton, allocator);
    }
    float Distance(const float3& a, const float3& b) const
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }

    anivex::memory::AnivexAllocator allocator{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
};
} // namespace

TEST_F(LimbTest, ReachableGoalsAreReached)
{
    const float3 goals[] = {{1.2f, 0.8f, 0, 0}, {0.5f, 1.0f, 0.3f, 0}, {-1.0f, 0.2f, 0.5f, 0}, {1.9f, 0.1f, 0, 0}};
    for (const float3& goal : goals)
    {
        ResetPose();
        SolveLimb(skeleton, 1, 2, 3, goal, local, global, 1.0f);
        EXPECT_LT(Distance(global->m_X[3].t, goal), 1e-4f) << goal.x << " " << goal.y << " " << goal.z;
        // The segments keep their lengths.
        EXPECT_NEAR(Distance(global->m_X[2].t, global->m_X[1].t), 1.0f, 1e-5f);
        EXPECT_NEAR(Distance(global->m_X[3].t, global->m_X[2].t), 1.0f, 1e-5f);
    }
    ResetPose();
    // At weight 0 nothing moves.
    const float3 before = global->m_X[3].t;
    SolveLimb(skeleton, 1, 2, 3, float3{0.5f, 1.0f, 0.3f, 0}, local, global, 0.0f);
    EXPECT_LT(Distance(global->m_X[3].t, before), 1e-5f);
}

TEST_F(LimbTest, AnOutOfReachGoalStretchesTheLimb)
{
    // Reach 2, target at 1.95 with s = 0.1: ratio 0.975 beyond 0.9, k =
    // 0.075 / 0.2 = 0.375, factor 1 + 0.1 * 0.140625 = 1.0140625.
    struct Row
    {
        float distance, factor;
    };
    const Row rows[] = {{1.95f, 1.0140625f}, {1.7f, 1.0f}, {2.5f, 1.1f}};
    for (const Row& r : rows)
    {
        ResetPose();
        StretchLimb(skeleton, 1, 2, 3, float3{r.distance, 0, 0, 0}, 0.1f, local, global);
        EXPECT_NEAR(local->m_X[2].t.x, r.factor, 1e-5f) << r.distance;
        EXPECT_NEAR(local->m_X[3].t.x, r.factor, 1e-5f) << r.distance;
    }
}

TEST_F(LimbTest, AHintTurnsTheBendPlane)
{
    // The limb bends in the xy plane (its middle above the top-end line); a
    // hint five units below the end along -z turns the middle joint towards -z.
    const float3 endBefore = global->m_X[3].t;
    OrientLimbToHint(skeleton, 1, 2, 3, float3{endBefore.x, endBefore.y, -5, 0}, local, global, 1.0f, 0.05f);
    const float3 top = global->m_X[1].t, mid = global->m_X[2].t, end = global->m_X[3].t;
    // The middle, seen across the top-end line, now points along -z.
    const float ux = end.x - top.x, uy = end.y - top.y, uz = end.z - top.z;
    const float ul = std::sqrt(ux * ux + uy * uy + uz * uz);
    const float px = mid.x - top.x, py = mid.y - top.y, pz = mid.z - top.z;
    const float along = (px * ux + py * uy + pz * uz) / ul;
    const float cx = px - along * ux / ul, cy = py - along * uy / ul, cz = pz - along * uz / ul;
    const float cl = std::sqrt(cx * cx + cy * cy + cz * cz);
    EXPECT_NEAR(cz / cl, -1.0f, 1e-4f);
    EXPECT_NEAR(std::sqrt((end.x - top.x) * (end.x - top.x) + (end.y - top.y) * (end.y - top.y) +
                          (end.z - top.z) * (end.z - top.z)),
                ul, 1e-5f);
}

// The end bone's twist (60 degrees about its bone axis x) moves into the
// middle bone. Straight: the middle takes the twist, (sin 30, 0, 0, cos 30),
// and the end none. Bent 30 degrees about z at the middle: the middle becomes
// 30z * 60x = (cos 15 sin 30, sin 15 sin 30, sin 15 cos 30, cos 15 cos 30),
// its bone still along the bent direction, and again the end none. A twist
// under the threshold is left where it is.
TEST(TwistDistribution, TheEndsTwistMovesIntoTheMiddleBone)
{
    anivex::memory::AnivexAllocator allocator(kMemAnimation);
    const int32_t parents[] = {-1, 0, 1};
    Skeleton* skeleton = CreateSkeleton(3, parents, nullptr, allocator);
    Axes axes[3];
    for (Axes& a : axes)
    {
        a.m_LimitMin = float4{-1, -1, -1, 0};
        a.m_LimitMax = float4{1, 1, 1, 0};
    }
    SetSkeletonAxes(skeleton, axes, 3, allocator);
    SkeletonPose* local = CreateSkeletonPose(3, allocator);
    SkeletonPose* scratch = CreateSkeletonPose(3, allocator);
    const float s15 = std::sin(0.2617994f), c15 = std::cos(0.2617994f), s30 = 0.5f, c30 = std::cos(0.5235988f);
    struct Row
    {
        const char* what;
        float4 middle, endTwist, middleAfter, endAfter;
    };
    const Row rows[] = {
        {"straight", {0, 0, 0, 1}, {s30, 0, 0, c30}, {s30, 0, 0, c30}, {0, 0, 0, 1}},
        {"bent", {0, 0, s15, c15}, {s30, 0, 0, c30}, {c15 * s30, s15 * s30, s15 * c30, c15 * c30}, {0, 0, 0, 1}},
        {"under the threshold", {0, 0, 0, 1}, {0.0001f, 0, 0, 1}, {0, 0, 0, 1}, {0.0001f, 0, 0, 1}},
    };
    for (const Row& r : rows)
    {
        local->m_X[1].q = r.middle;
        local->m_X[2].q = r.endTwist;
        MoveEndTwistToMiddle(skeleton, local, scratch, 1, 2, 0.05f);
        const float4& m = local->m_X[1].q;
        const float4& e = local->m_X[2].q;
        EXPECT_NEAR(m.x, r.middleAfter.x, 1e-4f) << r.what;
        EXPECT_NEAR(m.y, r.middleAfter.y, 1e-4f) << r.what;
        EXPECT_NEAR(m.z, r.middleAfter.z, 1e-4f) << r.what;
        EXPECT_NEAR(m.w, r.middleAfter.w, 1e-4f) << r.what;
        EXPECT_NEAR(e.x, r.endAfter.x, 1e-4f) << r.what;
        EXPECT_NEAR(e.w, r.endAfter.w, 1e-4f) << r.what;
    }
    DestroySkeletonPose(local, allocator);
    DestroySkeletonPose(scratch, allocator);
    DestroySkeleton(skeleton, allocator);
}
