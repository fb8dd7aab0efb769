// Limit velocity over lifetime: the share of the excess removed per step,
// the per-axis limits and their change of axes, the drag, and the clamps
// after a read.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/modules/ClampVelocityModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

using namespace particle_test;

namespace
{
// In magnitude mode only limits.x counts. velocity is the stored part, and the module limits the
// sum of velocity and animated.
struct LimitCase
{
    const char* name;
    float dampen, dt;
    bool separate;
    Vector3f velocity, animated, limits; // limits x, y, z, or the magnitude in x
    Vector3f expected;                   // the stored velocity afterwards
};
} // namespace

// The share removed is 1 - (1 - dampen)^(30 dt), so the same dampen gives the same slowdown at
// different step lengths. With dampen 0.5 a step of 1/30 removes half of the excess 6 and leaves
// 7; a step of 1/60 removes about 0.293 of it and leaves about 8.24. Two such half steps together
// match the full one.
TEST(ClampVelocityModule, LimitsRemoveTheirShareOfTheExcess)
{
    const float rootHalf = std::sqrt(0.5f);
    const LimitCase cases[] = {
        {"dampen 0 does nothing", 0.0f, 1.0f / 30, false, {10, 0, 0}, {0, 0, 0}, {4, 0, 0}, {10, 0, 0}},
        {"half the excess at 1/30", 0.5f, 1.0f / 30, false, {10, 0, 0}, {0, 0, 0}, {4, 0, 0}, {7, 0, 0}},
        {"1 - sqrt(0.5) of it at 1/60",
         0.5f,
         1.0f / 60,
         false,
         {10, 0, 0},
         {0, 0, 0},
         {4, 0, 0},
         {10.0f - 6.0f * (1.0f - rootHalf), 0, 0}},
        {"dampen 1 sets the limit in one step", 1.0f, 1.0f / 60, false, {0, 6, 8}, {0, 0, 0}, {5, 0, 0}, {0, 3, 4}},
        {"below the limit unchanged", 1.0f, 1.0f / 30, false, {3, 0, 0}, {0, 0, 0}, {4, 0, 0}, {3, 0, 0}},
        {"zero stays zero", 1.0f, 1.0f / 30, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // The whole velocity is limited; the module-added part stays where it was.
        {"animated part kept", 1.0f, 1.0f / 30, false, {6, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 0}},
        {"per axis keeps signs and zeros", 1.0f, 1.0f / 30, true, {-10, 2, 0}, {0, 0, 0}, {4, 1, 1}, {-4, 1, 0}},
        {"a negative limit reverses", 1.0f, 1.0f / 30, true, {-10, 0, 0}, {0, 0, 0}, {-2, 5, 5}, {2, 0, 0}},
    };
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(4, 20.0f);
        ClampVelocityModule m;
        m.dampen = c.dampen;
        m.separateAxis = c.separate;
        // Both forms of the limit are filled in for every case, and separateAxis decides which of
        // them Update reads.
        m.x.SetMode(kMinMaxCurveConstant, c.limits.x);
        m.y.SetMode(kMinMaxCurveConstant, c.limits.y);
        m.z.SetMode(kMinMaxCurveConstant, c.limits.z);
        m.magnitude.SetMode(kMinMaxCurveConstant, c.limits.x);
        for (size_t i = 0; i < 4; ++i)
        {
            rows.SetVelocity(i, c.velocity.x, c.velocity.y, c.velocity.z);
            rows.At(kParticleAnimatedVelocityX, i) = c.animated.x;
        }
        const float dt[4] = {c.dt, c.dt, c.dt, c.dt};
        m.Update(rows.settings, rows.state, rows.p, 0, 4, dt);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rows.At(kParticleVelocityX, i), c.expected.x, 1e-4f);
            EXPECT_NEAR(rows.At(kParticleVelocityY, i), c.expected.y, 1e-4f);
            EXPECT_NEAR(rows.At(kParticleVelocityZ, i), c.expected.z, 1e-4f);
            // Compared exactly, because Update may read the animated part but must not write to
            // it.
            EXPECT_EQ(rows.At(kParticleAnimatedVelocityX, i), c.animated.x);
        }
    }
}

TEST(ClampVelocityModule, EachLaneUsesItsOwnPartOfTheStepAndAxesFollowTheEmitter)
{
    ModuleRows rows(4, 0.0f);
    ClampVelocityModule m;
    m.dampen = 0.5f;
    m.magnitude.SetMode(kMinMaxCurveConstant, 4.0f);
    for (size_t i = 0; i < 4; ++i)
        rows.SetVelocity(i, 10, 0, 0);
    // One Update call handles four particles with a time step each. The third covers two steps of
    // 1/30, so its share is 1 - 0.5 * 0.5 = 0.75 and 4.5 of the 6 goes, leaving 5.5. A step of 0
    // removes nothing.
    const float dt[4] = {1.0f / 30, 0.0f, 2.0f / 30, 1.0f / 30};
    m.Update(rows.settings, rows.state, rows.p, 0, 4, dt);
    // Shares 0.5, 0, 0.75 and 0.5 of the excess 6.
    EXPECT_NEAR(rows.At(kParticleVelocityX, 0), 7.0f, 1e-4f);
    EXPECT_NEAR(rows.At(kParticleVelocityX, 1), 10.0f, 1e-4f);
    EXPECT_NEAR(rows.At(kParticleVelocityX, 2), 5.5f, 1e-4f);
    EXPECT_NEAR(rows.At(kParticleVelocityX, 3), 7.0f, 1e-4f);

    // A world system limiting along the emitter's own axes, turned a quarter about z:
    // world y is the emitter's x, limited to 4; its y limit of 100 leaves world x alone.
    ModuleRows turned(4, 0.0f);
    turned.settings.moveWithTransform = kParticleSpaceWorld;
    Matrix4x4f& M = turned.state.emitterMatrix;
    M.Get(0, 0) = 0.0f;
    M.Get(1, 0) = 1.0f;
    M.Get(0, 1) = -1.0f;
    M.Get(1, 1) = 0.0f;
    // The inverse is stored separately and has to be refreshed after the matrix is edited, as
    // turning world velocity into emitter axes and back takes both.
    Matrix4x4f::InvertGeneral(M, turned.state.emitterInverseMatrix);
    ClampVelocityModule axes;
    axes.dampen = 1.0f;
    axes.separateAxis = true;
    axes.x.SetMode(kMinMaxCurveConstant, 4.0f);
    axes.y.SetMode(kMinMaxCurveConstant, 100.0f);
    axes.z.SetMode(kMinMaxCurveConstant, 100.0f);
    for (size_t i = 0; i < 4; ++i)
        turned.SetVelocity(i, 7, 10, 0);
    const float step[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    axes.Update(turned.settings, turned.state, turned.p, 0, 4, step);
    EXPECT_NEAR(turned.At(kParticleVelocityX, 0), 7.0f, 1e-4f);
    EXPECT_NEAR(turned.At(kParticleVelocityY, 0), 4.0f, 1e-4f);
}

// Drag lowers the total speed by coefficient * dt, multiplied by the cross-section and the squared
// speed when those options are on. All cases start at speed 10 with dt 0.1; the plain one loses 2
// * 0.1 = 0.2.
TEST(ClampVelocityModule, DragSlowsBySizeAndSpeedAndNeverReverses)
{
    constexpr float kPi = 3.14159265358979f;
    struct Case
    {
        const char* name;
        float coefficient, minimum;
        int16_t mode;
        bool bySize, bySpeed;
        float expectedSpeed;
    } cases[] = {
        {"plain: C dt per step", 2.0f, 2.0f, kMinMaxCurveConstant, false, false, 10.0f - 0.2f},
        {"by speed squared", 0.01f, 0.01f, kMinMaxCurveConstant, false, true, 10.0f - 0.1f * 100.0f * 0.01f},
        // Size 2: a cross-section of pi.
        {"by size", 1.0f, 1.0f, kMinMaxCurveConstant, true, false, 10.0f - 0.1f * kPi},
        {"stops at rest", 1000.0f, 1000.0f, kMinMaxCurveConstant, true, true, 0.0f},
        {"scalar 0 means no drag", 0.0f, 5.0f, kMinMaxCurveTwoConstants, false, false, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(4, 0.0f);
        ClampVelocityModule m;
        m.drag.SetMode(c.mode, c.coefficient);
        m.drag.SetMinScalar(c.minimum);
        m.multiplyDragByParticleSize = c.bySize;
        m.multiplyDragByParticleVelocity = c.bySpeed;
        for (size_t i = 0; i < 4; ++i)
        {
            rows.SetVelocity(i, 0, 6, 0);
            rows.At(kParticleAnimatedVelocityY, i) = 2.0f;
            rows.At(kParticleAnimatedVelocityZ, i) = 6.0f; // total (0, 8, 6): speed 10
            // Size is a diameter: 2 means radius 1 and an area of pi.
            rows.At(kParticleSizeX, i) = 2.0f;
        }
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        m.Update(rows.settings, rows.state, rows.p, 0, 4, dt);
        for (size_t i = 0; i < 4; ++i)
        {
            // Adding the animated part back gives the total, which must keep its direction (0,
            // 0.8, 0.6). At speed 9.8 the total z is 5.88, so the stored z goes from 0 to -0.12.
            // At rest the stored velocity is exactly the opposite of the animated one.
            EXPECT_NEAR(rows.At(kParticleVelocityY, i) + 2.0f, 0.8f * c.expectedSpeed, 1e-4f);
            EXPECT_NEAR(rows.At(kParticleVelocityZ, i) + 6.0f, 0.6f * c.expectedSpeed, 1e-4f);
        }
    }
}

// Puts out-of-range values into one system, writes it and reads it into another, then checks which
// values were limited on the way. Reset is tried on the first system afterwards.
TEST(ClampVelocityModule, ReadsClampTheStoredValuesAndResetKeepsTheLimits)
{
    auto ps = MakeObject<ParticleSystem>();
    ClampVelocityModule& m = ps->GetModules().clampVelocity;
    m.enabled = true;
    m.dampen = 1.5f;
    m.drag.SetMode(kMinMaxCurveConstant, 200000.0f);
    m.magnitude.SetMode(kMinMaxCurveTwoConstants, -3.0f);
    m.magnitude.SetMinScalar(-7.0f);
    // NaN passes no ordinary range comparison, so it needs its own handling on reading and comes
    // back as 0.
    m.x.SetMode(kMinMaxCurveConstant, NAN);
    m.separateAxis = true;
    m.multiplyDragByParticleSize = false;
    auto back = MakeObject<ParticleSystem>();
    ReadObject(*back, WriteObject(*ps));
    const ClampVelocityModule& b = back->GetModules().clampVelocity;
    EXPECT_TRUE(b.enabled);
    EXPECT_TRUE(b.separateAxis);
    EXPECT_FALSE(b.multiplyDragByParticleSize);
    // Not set in this test, so true is the default surviving the round trip.
    EXPECT_TRUE(b.multiplyDragByParticleVelocity);
    EXPECT_EQ(b.dampen, 1.0f);
    EXPECT_EQ(b.drag.GetScalar(), 100000.0f);
    EXPECT_EQ(b.magnitude.GetScalar(), 0.0f);
    // Only the main scalar is raised to 0; the minimum of the same curve keeps its negative value.
    EXPECT_EQ(b.magnitude.GetMinScalar(), -7.0f);
    EXPECT_EQ(b.x.GetScalar(), 0.0f);

    // Replaces the NaN, which compares unequal even to itself and would make the check after Reset
    // fail.
    m.x.SetMode(kMinMaxCurveConstant, 9.0f);
    m.Reset();
    EXPECT_FALSE(m.enabled);
    // Reset turns the module off and restores dampen, drag and the size option, but the axis limit
    // keeps its value.
    EXPECT_EQ(m.x.GetScalar(), 9.0f);
    EXPECT_EQ(m.dampen, 0.0f);
    EXPECT_EQ(m.drag.GetScalar(), 0.0f);
    EXPECT_TRUE(m.multiplyDragByParticleSize);
}
