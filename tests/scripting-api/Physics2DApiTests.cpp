// The 2D physics scripting API over stand-in internal calls that record what
// they are handed: the legacy ray overloads fill in their defaults and build
// a consistent filter, the filter's ranges are made finite and ordered, and a
// miss comes back as an all-zero hit with no collider.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "physics2d/Physics2D.h"

namespace
{
using OrvexEngine::ContactFilter2D;
using OrvexEngine::Physics2D;
using OrvexEngine::RaycastHit2D;
using OrvexEngine::Vector2;

// The largest finite float. The filter's depth range must end here where an infinity was asked
// for.
constexpr float kMax = 3.4028235e38f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// The registered functions below write here and the tests read it back. RayIntersection fills only
// the distance, the layers and the call count; the other members keep their reset values.
struct Seen
{
    Vector2 origin;
    Vector2 direction;
    float distance = 0.0f;
    ContactFilter2D filter{};
    int32_t layers = 0;
    int calls = 0;
};
Seen s_Seen;
// SetUp does not reset this flag, so a test that depends on it sets it first.
bool s_HitTriggers = false;

bool QueriesHitTriggers()
{
    return s_HitTriggers;
}
// Registration passes this function as a plain pointer, so the compiler cannot check its signature
// against the caller's. The parameters must be kept matching by hand.
void Raycast(const Vector2* origin, const Vector2* direction, float distance, const ContactFilter2D* filter,
             RaycastHit2D* hit)
{
    s_Seen.origin = *origin;
    s_Seen.direction = *direction;
    s_Seen.distance = distance;
    s_Seen.filter = *filter;
    ++s_Seen.calls;
    // Zero bytes make a miss: a null collider and a distance of 0. The cast to void* tells the
    // compiler that the raw write over a class type is intended.
    std::memset(static_cast<void*>(hit), 0, sizeof *hit);
}
void RayIntersection(const OrvexEngine::Ray*, float distance, int32_t layers, RaycastHit2D* hit)
{
    s_Seen.distance = distance;
    s_Seen.layers = layers;
    ++s_Seen.calls;
    std::memset(static_cast<void*>(hit), 0, sizeof *hit);
    hit->m_Distance = 0.0f;
}

class Physics2DApi : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterInternalCall("OrvexEngine.Physics2D::get_queriesHitTriggers",
                             reinterpret_cast<const void*>(&QueriesHitTriggers));
        RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",
                             reinterpret_cast<const void*>(&Raycast));
        RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_GetRayIntersection",
                             reinterpret_cast<const void*>(&RayIntersection));
    }
    // A fresh record for each test, so a call count of 1 means one call made by that test.
    void SetUp() override { s_Seen = Seen{}; }
};

TEST_F(Physics2DApi, ShortRaycastPassesTheDefaultsAndALegacyFilter)
{
    s_HitTriggers = true;
    const RaycastHit2D hit = Physics2D::Raycast(Vector2{1.0f, 2.0f}, Vector2{0.0f, -1.0f});
    // Fatal on purpose: without a recorded call, the checks below would only read the reset
    // values.
    ASSERT_EQ(s_Seen.calls, 1);
    EXPECT_EQ(s_Seen.origin.x, 1.0f);
    EXPECT_EQ(s_Seen.origin.y, 2.0f);
    EXPECT_EQ(s_Seen.direction.y, -1.0f);
    // The distance stays infinite, while the filter's depth ends arrive as finite values.
    EXPECT_EQ(s_Seen.distance, kInf);
    const ContactFilter2D& f = s_Seen.filter;
    EXPECT_TRUE(f.useTriggers);
    EXPECT_TRUE(f.useLayerMask);
    EXPECT_TRUE(f.useDepth);
    EXPECT_FALSE(f.useOutsideDepth || f.useNormalAngle || f.useOutsideNormalAngle);
    // In two's complement -5 is ~4: all layers except the one at bit 2.
    EXPECT_EQ(f.layerMask, -5);
    EXPECT_EQ(f.minDepth, -kMax);
    EXPECT_EQ(f.maxDepth, kMax);
    EXPECT_EQ(f.minNormalAngle, 0.0f);
    // An angle of 0 stays within 0..359.9999 and so stays 0.
    EXPECT_EQ(f.maxNormalAngle, 0.0f);
    // A miss: no collider, everything zero.
    EXPECT_EQ(hit.get_collider().get(), nullptr);
    EXPECT_EQ(hit.get_distance(), 0.0f);

    s_HitTriggers = false;
    // The record is not reset between the two casts, but Raycast overwrites all the members
    // checked here. The mask 1 << 3 arrives as 8, and the given 2 becomes the lower depth while
    // the upper keeps its default.
    Physics2D::Raycast(Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f}, 4.0f, 1 << 3, 2.0f);
    EXPECT_FALSE(s_Seen.filter.useTriggers);
    EXPECT_EQ(s_Seen.distance, 4.0f);
    EXPECT_EQ(s_Seen.filter.layerMask, 8);
    EXPECT_EQ(s_Seen.filter.minDepth, 2.0f);
    EXPECT_EQ(s_Seen.filter.maxDepth, kMax);
}

TEST_F(Physics2DApi, RayIntersectionUsesTheDefaultLayers)
{
    OrvexEngine::Ray ray{};
    Physics2D::GetRayIntersection(ray, 10.0f);
    EXPECT_EQ(s_Seen.calls, 1);
    EXPECT_EQ(s_Seen.distance, 10.0f);
    EXPECT_EQ(s_Seen.layers, -5);
}

TEST(ContactFilter2DTest, ConsistencyMakesRangesFiniteClampedAndOrdered)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float limit = 359.9999f;
    struct Case
    {
        float depthMin, depthMax, angleMin, angleMax;
        float wantDepthMin, wantDepthMax, wantAngleMin, wantAngleMax;
    };
    // The row of NaNs opens each range to its full width. In the third row -10 is clamped up to 0
    // and 400 down to the limit. In the fourth both pairs arrive reversed, so 5 and 1 come back as
    // 1 and 5. The last row is already consistent and must pass unchanged.
    const Case cases[] = {
        {-kInf, kInf, 0.0f, 0.0f, -kMax, kMax, 0.0f, 0.0f},      {nan, nan, nan, nan, -kMax, kMax, 0.0f, limit},
        {kInf, -kInf, -10.0f, 400.0f, -kMax, kMax, 0.0f, limit}, {5.0f, 1.0f, 90.0f, 45.0f, 1.0f, 5.0f, 45.0f, 90.0f},
        {-3.0f, 3.0f, 10.0f, 20.0f, -3.0f, 3.0f, 10.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        ContactFilter2D f{};
        f.minDepth = c.depthMin;
        f.maxDepth = c.depthMax;
        f.minNormalAngle = c.angleMin;
        f.maxNormalAngle = c.angleMax;
        f.CheckConsistency();
        EXPECT_EQ(f.minDepth, c.wantDepthMin) << c.depthMin;
        EXPECT_EQ(f.maxDepth, c.wantDepthMax) << c.depthMax;
        EXPECT_EQ(f.minNormalAngle, c.wantAngleMin) << c.angleMin;
        EXPECT_EQ(f.maxNormalAngle, c.wantAngleMax) << c.angleMax;
    }
    uint32_t bits = 0;
    // Compares the bits, so a drift of a single float step shows. The expected pattern lies three
    // steps below 360, which is 0x43B40000; memcpy reads it without breaking the aliasing rules.
    std::memcpy(&bits, &ContactFilter2D::NormalAngleUpperLimit, sizeof bits);
    EXPECT_EQ(bits, 0x43B3FFFDu);
}

TEST(ContactFilter2DTest, SetDepthOrdersTheRangeAndSetLayerMaskTurnsTheTestOn)
{
    ContactFilter2D f{};
    // The ends are given in reverse and no CheckConsistency follows here, so SetDepth must deliver
    // them ordered.
    f.SetDepth(5.0f, 1.0f);
    EXPECT_TRUE(f.useDepth);
    EXPECT_EQ(f.minDepth, 1.0f);
    EXPECT_EQ(f.maxDepth, 5.0f);
    f.SetLayerMask(0x30);
    EXPECT_TRUE(f.useLayerMask);
    EXPECT_EQ(f.layerMask, 0x30);
}
} // namespace
