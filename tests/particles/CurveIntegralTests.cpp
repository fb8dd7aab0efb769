// Roots of cubics, curves as cubic pieces with their integrals, the ranges
// those integrals take, and the velocity bounds that rest on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/particles/CurveIntegrals.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/modules/ModuleSupport.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"

using namespace particle_test;

namespace
{
AnimationCurve Curve(std::vector<Keyframe> keys, int pre = kInternalWrapClamp, int post = kInternalWrapClamp)
{
    AnimationCurve c(kMemParticles);
    c.Assign(keys.data(), keys.data() + keys.size());
    c.SetPreInfinity(pre);
    c.SetPostInfinity(post);
    return c;
}

// A straight key pair from (t0, v0) to (t1, v1).
std::vector<Keyframe> Line(float t0, float v0, float t1, float v1)
{
    Keyframe a(t0, v0), b(t1, v1);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = (v1 - v0) / (t1 - t0);
    return {a, b};
}
} // namespace

TEST(CurveIntegrals, SolveCubicFindsTheRealRoots)
{
    const struct
    {
        float a, b, c, d;
        std::vector<float> roots; // sorted
    } cases[] = {
        {0, 0, 2, -1, {0.5f}},           // linear
        {0, 0, 0, 0, {}},                // nothing to solve
        {0, 1, 0, -4, {-2.0f, 2.0f}},    // quadratic
        {0, 1, 0, 4, {}},                // quadratic without real roots
        {1, -6, 11, -6, {1, 2, 3}},      // (x - 1)(x - 2)(x - 3)
        {1, 0, 0, -8, {2.0f}},           // one real root, the other two complex
        {2, -4, -22, 24, {-3, 1, 4}},    // 2 (x + 3)(x - 1)(x - 4)
        {1, -3, 3, -1, {1.0f, 1, 1}},    // (x - 1)^3: a triple root
        {-1, 0, 1, 0, {-1.0f, 0.0f, 1}}, // -(x + 1) x (x - 1)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        float roots[3] = {};
        const int n = SolveCubic(c.a, c.b, c.c, c.d, roots);
        ASSERT_EQ(size_t(n), c.roots.size());
        std::sort(roots, roots + n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(roots[i], c.roots[size_t(i)], 2e-3f) << i;
    }
}

TEST(CurveIntegrals, CurveRangeWidensByFourValues)
{
    CurveRange r;
    const float first[4] = {-1.0f, 3.0f, 0.5f, 2.0f};
    r.Include(first);
    EXPECT_EQ(r.min, -1.0f);
    EXPECT_EQ(r.max, 3.0f);
    const float second[4] = {0.0f, 5.0f, -0.5f, 1.0f};
    r.Include(second);
    EXPECT_EQ(r.min, -1.0f);
    EXPECT_EQ(r.max, 5.0f);
}

TEST(CurveIntegrals, CheckCurveCountsThePiecesAndRefusesRepeats)
{
    auto keysFrom = [](float first, int n, float last)
    {
        std::vector<Keyframe> k;
        for (int i = 0; i < n; ++i)
            k.emplace_back(first + (last - first) * float(i) / float(n - 1), float(i));
        return k;
    };
    const struct
    {
        const char* what;
        std::vector<Keyframe> keys;
        int pre, post;
        int answer;
    } cases[] = {
        {"no keys", {}, kInternalWrapLoop, kInternalWrapLoop, 0},
        {"0 to 1", keysFrom(0, 2, 1), kInternalWrapLoop, kInternalWrapLoop, 0},
        {"from 0.2, loop before", keysFrom(0.2f, 2, 1), kInternalWrapLoop, kInternalWrapClamp, 1},
        {"from 0.2, ping-pong before", keysFrom(0.2f, 2, 1), kInternalWrapPingPong, kInternalWrapClamp, 1},
        {"from 0.2, clamped", keysFrom(0.2f, 2, 1), kInternalWrapClamp, kInternalWrapLoop, 0},
        {"to 0.8, ping-pong after", keysFrom(0, 2, 0.8f), kInternalWrapLoop, kInternalWrapPingPong, 2},
        {"9 keys 0 to 1: 8 pieces", keysFrom(0, 9, 1), kInternalWrapClamp, kInternalWrapClamp, 0},
        {"9 keys from 0.1: 9 pieces", keysFrom(0.1f, 9, 1), kInternalWrapClamp, kInternalWrapClamp, 3},
        {"8 keys 0.1 to 0.9: 9 pieces", keysFrom(0.1f, 8, 0.9f), kInternalWrapClamp, kInternalWrapClamp, 3},
        {"10 keys 0 to 1: 9 pieces", keysFrom(0, 10, 1), kInternalWrapClamp, kInternalWrapClamp, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PiecewiseCubic::CheckCurve(Curve(c.keys, c.pre, c.post)), c.answer) << c.what;
}

TEST(CurveIntegrals, PiecesIntegrateOnceAndTwiceAcrossTheirJoins)
{
    // v = 2 t (scalar 2 on the ramp 0..1): integral t^2, double integral t^3 / 3.
    PiecewiseCubic ramp;
    ramp.Build(Curve(Line(0, 0, 1, 1)), 2.0f);
    EXPECT_EQ(ramp.count, 1);
    EXPECT_FLOAT_EQ(ramp.end[0], 1.01f);
    PiecewiseCubic twice = ramp;
    ramp.Integrate();
    twice.IntegrateTwice();
    const float t[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    float once[4], doubled[4];
    ramp.EvaluateIntegral(t, once);
    twice.EvaluateDoubleIntegral(t, doubled);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(once[i], t[i] * t[i], 1e-5f) << i;
        EXPECT_NEAR(doubled[i], t[i] * t[i] * t[i] / 3.0f, 1e-5f) << i;
    }
    // Over its pieces, to the last piece's end of 1.01: 1.01^2.
    const std::pair<float, float> r = ramp.IntegralRange();
    EXPECT_EQ(r.first, 0.0f);
    EXPECT_NEAR(r.second, 1.0201f, 1e-4f);
    // Sampled at 0.05 ... 1.00: the largest is 1/3.
    const std::pair<float, float> d = twice.DoubleIntegralRange();
    EXPECT_EQ(d.first, 0.0f);
    EXPECT_NEAR(d.second, 1.0f / 3.0f, 1e-5f);

    // A flat 3 from a first key at 0.5: a constant leading piece, then the
    // keys' piece: the value is 3 throughout (3 t and 1.5 t^2).
    PiecewiseCubic late, lateTwice;
    late.Build(Curve(Line(0.5f, 1, 1, 1)), 3.0f);
    EXPECT_EQ(late.count, 2);
    EXPECT_FLOAT_EQ(late.end[0], 0.5f);
    lateTwice = late;
    late.Integrate();
    lateTwice.IntegrateTwice();
    EXPECT_FLOAT_EQ(late.integral[1], 1.5f);
    EXPECT_FLOAT_EQ(lateTwice.doubleIntegral[1], 0.375f);
    late.EvaluateIntegral(t, once);
    lateTwice.EvaluateDoubleIntegral(t, doubled);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(once[i], 3.0f * t[i], 1e-5f) << i;
        EXPECT_NEAR(doubled[i], 1.5f * t[i] * t[i], 1e-5f) << i;
    }
}

TEST(CurveIntegrals, AnEmptyOrOneKeyCurveIsOneConstantPiece)
{
    PiecewiseCubic empty;
    EXPECT_EQ(empty.count, 1);
    EXPECT_FLOAT_EQ(empty.end[0], 1.01f);
    for (float v : empty.segment[0])
        EXPECT_EQ(v, 0.0f);
    PiecewiseCubic one;
    one.Build(Curve({Keyframe(0.3f, 2.0f)}), 3.0f);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.segment[0][3], 6.0f);
    EXPECT_EQ(one.segment[0][2], 0.0f);
}

TEST(CurveIntegrals, TheIntegralRangeComesFromTheIntegrandsRoots)
{
    const struct
    {
        const char* what;
        std::vector<Keyframe> keys;
        float scalar;
        float lo, hi;
    } cases[] = {
        // v = 1 - 2 t: I = t - t^2 peaks at t = 0.5 with 0.25 and is back at 0 by 1.
        {"down through zero", Line(0, 1, 1, -1), 1.0f, 0.0f, 0.25f},
        // The same times 4 and turned over: -4 (t - t^2) bottoms out at -1.
        {"turned over", Line(0, 1, 1, -1), -4.0f, -1.0f, 0.0f},
        // v from 1 to 2: I = t + t^2 / 2, 0 to 1.5, though v never is 0.
        {"never zero", Line(0, 1, 1, 2), 1.0f, 0.0f, 1.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MinMaxCurve m;
        m.SetMode(kMinMaxCurveCurve, c.scalar);
        m.EditMaxCurve().Assign(c.keys.data(), c.keys.data() + c.keys.size());
        m.RebuildPolynomials();
        ASSERT_TRUE(m.HasFastPath());
        const std::pair<float, float> fast = m.GetIntegralRange();
        EXPECT_NEAR(fast.first, c.lo, 1e-5f);
        EXPECT_NEAR(fast.second, c.hi, 1e-5f);
        // The same curve as pieces: the range runs to 1.01, so only near it.
        PiecewiseCubic p;
        p.Build(m.EditMaxCurve(), c.scalar);
        p.Integrate();
        const std::pair<float, float> pieces = p.IntegralRange();
        EXPECT_NEAR(pieces.first, c.lo, 0.05f);
        EXPECT_NEAR(pieces.second, c.hi, 0.05f);
    }
    // Two constants 1 and 2: from 0 up to 2.
    MinMaxCurve two;
    two.SetMode(kMinMaxCurveTwoConstants, 2.0f);
    two.SetMinScalar(1.0f);
    EXPECT_EQ(two.GetIntegralRange(), std::make_pair(0.0f, 2.0f));
}

TEST(CurveIntegrals, VelocityBoundsCoverTheIntegralOfTheCurve)
{
    SystemHolder h;
    MakePlain(h.ps());
    ParticleSystem& ps = h.ps();
    ps.GetState().isProcedural = 1;
    ps.GetStorage().Resize(1);
    VelocityModule& v = ps.GetModules().velocity;
    v.enabled = true;
    // x from 1 to 2 over the life of 5 s: carried 0 to 1.5 x 5 = 7.5 along x;
    // the start speed 5 along z for 5 s; the size margin 0.71 around it all.
    MakeRamp(v.x, 1.0f, 2.0f, 1.0f);
    v.y.SetMode(kMinMaxCurveConstant, 0.0f);
    v.z.SetMode(kMinMaxCurveConstant, 0.0f);
    ps.UpdateBounds();
    const MinMaxBounds& b = ps.GetState().bounds;
    EXPECT_NEAR(b.m_Min.x, -0.71f, 1e-4f);
    EXPECT_NEAR(b.m_Max.x, 8.21f, 1e-4f);
    EXPECT_NEAR(b.m_Min.z, -0.71f, 1e-4f);
    EXPECT_NEAR(b.m_Max.z, 25.71f, 1e-4f);
}

// The double integral of a curve setting: a flat curve of three keys (value 1,
// scaled by 3) doubles into 1.5 t^2 at every t, before and after the join of
// its two cubic segments; with two curves the random picks between them.
TEST(CurveIntegrals, TheDoubleIntegralOfAFlatCurveIsHalfItsValueTimesTSquared)
{
    MinMaxCurve c(kMinMaxCurveCurve, 3.0f);
    Keyframe a(0, 1), b(0.4f, 1), d(1, 1);
    std::vector<Keyframe> keys{a, b, d};
    c.EditMaxCurve().Assign(keys.data(), keys.data() + keys.size());
    c.RebuildPolynomials();
    ASSERT_TRUE(c.HasFastPath());
    const float split = c.GetMaxPolynomial().split;
    for (float t : {0.1f, 0.3f, split, 0.5f, 0.8f, 1.0f})
    {
        EXPECT_NEAR(IntegrateMinMaxCurveTwice(c, t, 0.5f), 1.5f * t * t, 1e-5f) << t;
        EXPECT_NEAR(IntegrateMinMaxCurve(c, t, 0.5f), 3.0f * t, 1e-5f) << t;
    }
    // Constants: the same closed form, and between two constants by the random.
    const MinMaxCurve constant(kMinMaxCurveConstant, 3.0f);
    EXPECT_FLOAT_EQ(IntegrateMinMaxCurveTwice(constant, 0.5f, 0.0f), 0.375f);
    MinMaxCurve two(kMinMaxCurveTwoConstants, 4.0f);
    two.SetMinScalar(2.0f);
    EXPECT_FLOAT_EQ(IntegrateMinMaxCurveTwice(two, 1.0f, 0.25f), 1.25f); // (2 + 0.25 x 2) / 2
}
