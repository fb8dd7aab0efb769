/*
 * Compares curve evaluation with an independent Hermite formula and with values worked out by
 * hand. Small helpers build keys with explicit slopes and a straight two-key ramp, and the tests
 * then evaluate inside the keys, outside them under each wrap mode, and after edits. Several tests
 * evaluate once before changing a curve, so that a cached segment or wrap result exists and must
 * be dropped. The last test covers vector and quaternion keys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/curves/AnimationCurve.h"

namespace
{
Keyframe Key(float t, float v, float in, float out)
{
    Keyframe k(t, v);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}

// Reference Hermite on the unit interval.
float Hermite(float t0, float v0, float m0, float t1, float v1, float m1, float t)
{
    // Slopes are per unit of time, so the sum scales them by dt to fit the unit interval. The two
    // times must differ.
    const float dt = t1 - t0, s = (t - t0) / dt;
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * v0 + (s3 - 2 * s2 + s) * m0 * dt + (-2 * s3 + 3 * s2) * v1 + (s3 - s2) * m1 * dt;
}

// Value equals time over [0, 2], so the expected value of a wrapped time is the wrapped time
// itself.
AnimationCurve Linear02(int pre, int post)
{
    AnimationCurve c;
    c.AddKey(Keyframe(0.0f, 0.0f));
    c.AddKey(Keyframe(2.0f, 2.0f));
    c.SetLinearSlopes();
    c.SetPreInfinity(pre);
    c.SetPostInfinity(post);
    return c;
}
} // namespace

TEST(AnimationCurve, EvaluatesHermiteSegmentsFromSlopes)
{
    AnimationCurve c;
    // The middle key arrives with slope -1 and leaves with 0.5, so mixing up the two sides would
    // change the results.
    const Keyframe keys[] = {Key(1.0f, 2.0f, 0.0f, 3.0f), Key(3.0f, 4.0f, -1.0f, 0.5f), Key(4.0f, -1.0f, 2.0f, 0.0f)};
    c.Assign(keys, keys + 3);
    for (float t : {1.0f, 1.3f, 2.0f, 2.9f, 3.0f, 3.5f, 4.0f})
    {
        // At time 3 both segments give the shared key's value 4, so either side of the comparison
        // would do.
        const float expected = t <= 3.0f ? Hermite(1, 2, 3, 3, 4, -1, t) : Hermite(3, 4, 0.5f, 4, -1, 2, t);
        EXPECT_NEAR(c.Evaluate(t), expected, 1e-5f) << t;
        // A fresh cache for each time makes the caller's cache start unfilled; the next check
        // passes no cache at all. All routes must agree.
        AnimationCurve::Cache own;
        EXPECT_NEAR(c.Evaluate(t, &own), expected, 1e-5f);
        EXPECT_NEAR(c.Evaluate(t, nullptr), expected, 1e-5f);
    }
    // Going back to a segment that left both caches still gives the right value.
    EXPECT_NEAR(c.Evaluate(1.3f), Hermite(1, 2, 3, 3, 4, -1, 1.3f), 1e-5f);

    // The segment cache holds ((a u + b) u + c) u + d with u from key 0.
    AnimationCurve::Cache cache;
    // Arguments 0 and 1 are key indices. The constant term is the first key's value 2 and the
    // linear term its outgoing slope 3; u = 1.5 below stands for time 2.5.
    c.FillSegmentCache(0, 1, cache);
    EXPECT_EQ(cache.time, 1.0f);
    EXPECT_EQ(cache.timeEnd, 3.0f);
    EXPECT_FLOAT_EQ(cache.coeff[3], 2.0f);
    EXPECT_FLOAT_EQ(cache.coeff[2], 3.0f);
    const float u = 1.5f;
    EXPECT_NEAR(((cache.coeff[0] * u + cache.coeff[1]) * u + cache.coeff[2]) * u + cache.coeff[3],
                Hermite(1, 2, 3, 3, 4, -1, 2.5f), 1e-5f);

    // Zero slopes: smoothstep.
    AnimationCurve s;
    s.AddKey(Keyframe(0.0f, 0.0f));
    s.AddKey(Keyframe(1.0f, 1.0f));
    // 3 * 0.25^2 - 2 * 0.25^3 = 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(s.Evaluate(0.25f), 0.15625f);
    // A non-finite slope holds the value over the segment.
    s.GetKeysForEditing()[0].outSlope = std::numeric_limits<float>::infinity();
    // The slope was written straight into the key array, and the evaluation above may have cached
    // this segment, so the caches must be dropped by hand.
    s.InvalidateCaches();
    EXPECT_EQ(s.Evaluate(0.9f), 0.0f);
    EXPECT_EQ(s.Evaluate(1.0f), 1.0f);
}

// Keys closer than a float's cube can span (5.8e-39 apart, from stored data)
// hold the first key's value over their segment, never a NaN.
TEST(AnimationCurve, ASegmentTooShortForItsCubeHoldsItsFirstValue)
{
    AnimationCurve c;
    const Keyframe keys[] = {Key(2.8026e-45f, 0.0f, 0.0f, 5.83155e-39f),
                             Key(5.83155e-39f, 9.40395e-38f, 9.40395e-38f, 1.5e-36f)};
    c.Assign(keys, keys + 2);
    // These times lie before the first key, on it, and inside the segment. Time 1 further down is
    // past the last key and gives that key's value.
    for (float t : {0.0f, 2.8026e-45f, 1e-39f})
    {
        EXPECT_EQ(c.Evaluate(t), 0.0f) << t;
        EXPECT_EQ(c.Evaluate(t, nullptr), 0.0f) << t;
    }
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 9.40395e-38f);
}

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    // The keys span 2 units. Loop takes 6.5 to 6.5 - 3 * 2 = 0.5 and -0.5 to 1.5. Ping-pong runs
    // back on odd passes, so 3 gives 4 - 3 = 1, while 5 is on a forward pass again and gives 5 - 4
    // = 1.
    struct Case
    {
        int pre, post;
        float time, value;
    } cases[] = {
        {kInternalWrapClamp, kInternalWrapClamp, -1.0f, 0.0f},
        {kInternalWrapClamp, kInternalWrapClamp, 3.0f, 2.0f},
        {kInternalWrapLoop, kInternalWrapLoop, 3.0f, 1.0f},
        {kInternalWrapLoop, kInternalWrapLoop, -0.5f, 1.5f},
        {kInternalWrapLoop, kInternalWrapLoop, 6.5f, 0.5f},
        {kInternalWrapPingPong, kInternalWrapPingPong, 3.0f, 1.0f},
        {kInternalWrapPingPong, kInternalWrapPingPong, 5.0f, 1.0f},
        {kInternalWrapPingPong, kInternalWrapPingPong, -0.5f, 0.5f},
        {kInternalWrapPingPong, kInternalWrapPingPong, 4.0f, 0.0f},
        {kInternalWrapLoop, kInternalWrapClamp, 9.0f, 2.0f}, // post clamps, pre loops
        {kInternalWrapLoop, kInternalWrapClamp, -0.5f, 1.5f},
        {7, 7, -3.0f, 0.0f}, // unknown modes clamp
    };
    for (const Case& c : cases)
    {
        const AnimationCurve curve = Linear02(c.pre, c.post);
        EXPECT_NEAR(curve.Evaluate(c.time), c.value, 1e-5f) << c.pre << "/" << c.post << " at " << c.time;
    }
    // Degenerate curves.
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    AnimationCurve one;
    one.AddKey(Keyframe(5.0f, 7.0f));
    // A single key spans no time that could repeat, so even loop must return the key's value.
    one.SetPostInfinity(kInternalWrapLoop);
    EXPECT_EQ(one.Evaluate(-100.0f), 7.0f);
    EXPECT_EQ(one.Evaluate(100.0f), 7.0f);

    // Defaults and the script mapping.
    EXPECT_EQ(empty.m_PreInfinity, 2);
    EXPECT_EQ(empty.m_PostInfinity, 2);
    EXPECT_EQ(empty.m_RotationOrder, 4);
    // Internal and script modes use different numbers; an internal mode without a counterpart,
    // such as 9, reads back as 0.
    const struct
    {
        int internal, script;
    } mapping[] = {{kInternalWrapPingPong, 4}, {kInternalWrapLoop, 2}, {kInternalWrapClamp, 8}, {9, 0}};
    for (const auto& m : mapping)
    {
        AnimationCurve c;
        c.SetPreInfinity(m.internal);
        c.SetPostInfinity(m.internal);
        EXPECT_EQ(c.ScriptPreWrapMode(), m.script);
        EXPECT_EQ(c.ScriptPostWrapMode(), m.script);
    }
    AnimationCurve c = Linear02(kInternalWrapClamp, kInternalWrapClamp);
    EXPECT_NEAR(c.Evaluate(3.0f), 2.0f, 1e-6f);
    c.SetScriptPostWrapMode(kScriptWrapLoop); // must invalidate what the last evaluation cached
    EXPECT_NEAR(c.Evaluate(3.0f), 1.0f, 1e-6f);
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndRefusesDuplicates)
{
    AnimationCurve c;
    // AddKey returns the index where the key landed, or -1 when a key with that time exists, in
    // which case the old key stays unchanged.
    EXPECT_EQ(c.AddKey(Keyframe(1.0f, 10.0f)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(3.0f, 30.0f)), 1);
    // With flat slopes the halfway point of the segment is the mean of 10 and 30.
    EXPECT_FLOAT_EQ(c.Evaluate(2.0f), 20.0f); // fills a cache for [1, 3]
    EXPECT_EQ(c.AddKey(Keyframe(2.0f, 0.0f)), 1);
    EXPECT_EQ(c.AddKey(Keyframe(0.0f, 5.0f)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(2.0f, 99.0f)), -1);
    ASSERT_EQ(c.GetKeyCount(), 4);
    const float times[] = {0, 1, 2, 3};
    const float values[] = {5, 10, 0, 30};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(c.GetKey(i).time, times[i]);
        EXPECT_EQ(c.GetKey(i).value, values[i]);
    }
    EXPECT_EQ(c.Evaluate(2.0f), 0.0f); // the stale [1, 3] segment is gone

    // The end index is exclusive: keys 1 and 2 go, leaving times 0 and 3.
    c.EraseKeys(1, 3);
    ASSERT_EQ(c.GetKeyCount(), 2);
    EXPECT_EQ(c.GetKey(1).time, 3.0f);
    c.EraseKeys(1, 100); // clipped to the key count
    EXPECT_EQ(c.GetKeyCount(), 1);
}

TEST(AnimationCurve, AssignDropsInvalidKeys)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Four of the seven keys must go: the one with a NaN time, the one with an infinite value, the
    // second key at time 2, and the one at 1.5, which steps back behind time 2. Values 1, 3 and 6
    // remain.
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(nan, 2.0f),  Keyframe(1.0f, inf), Keyframe(2.0f, 3.0f),
                             Keyframe(2.0f, 4.0f), Keyframe(1.5f, 5.0f), Keyframe(4.0f, 6.0f)};
    AnimationCurve c;
    c.AddKey(Keyframe(9.0f, 9.0f));
    // Assign replaces the contents, so the key at time 9 added just before is gone too.
    c.Assign(keys, keys + 7);
    ASSERT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.GetKey(0).value, 1.0f);
    EXPECT_EQ(c.GetKey(1).value, 3.0f);
    EXPECT_EQ(c.GetKey(2).value, 6.0f);
    // Assigning a curve's own keys to itself is safe.
    c.Assign(c.GetKeys().begin() + 1, c.GetKeys().end());
    EXPECT_EQ(c.GetKeyCount(), 2);
    EXPECT_EQ(c.GetKey(0).time, 2.0f);
}

TEST(AnimationCurve, StretchTimeScalesTimesAndSlopes)
{
    AnimationCurve c;
    const Keyframe keys[] = {Key(0.0f, 1.0f, 0.0f, 2.0f), Key(1.0f, 3.0f, -1.0f, 1.0f), Key(2.5f, 0.0f, 0.5f, 0.0f)};
    c.Assign(keys, keys + 3);
    AnimationCurve stretched = c;
    // Times are multiplied by 4 and slopes divided by 4: time 2.5 becomes 10 and slope 2 becomes
    // 0.5. Changing only the times would alter the shape between keys.
    stretched.StretchTime(4.0f);
    EXPECT_EQ(stretched.GetKey(2).time, 10.0f);
    EXPECT_FLOAT_EQ(stretched.GetKey(0).outSlope, 0.5f);
    EXPECT_FLOAT_EQ(stretched.GetKey(1).inSlope, -0.25f);
    for (float t : {0.0f, 0.3f, 0.9f, 1.7f, 2.5f})
        EXPECT_NEAR(stretched.Evaluate(t * 4.0f), c.Evaluate(t), 1e-5f) << t;
}

TEST(AnimationCurve, VectorAndQuaternionKeys)
{
    AnimationCurveVec3 v;
    v.AddKey(KeyframeTpl<Vector3f>(0.0f, {0, 0, 0}));
    v.AddKey(KeyframeTpl<Vector3f>(1.0f, {2, 4, -2}));
    // Slopes are worked out per component, so halfway each component is half of its end value.
    v.SetLinearSlopes();
    const Vector3f mid = v.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 1.0f);
    EXPECT_FLOAT_EQ(mid.y, 2.0f);
    EXPECT_FLOAT_EQ(mid.z, -1.0f);

    AnimationCurveQuat q;
    q.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf::Identity()));
    q.AddKey(KeyframeTpl<Quaternionf>(1.0f, AxisAngleToQuaternion({0, 0, 1}, 1.0f)));
    const Quaternionf r = q.Evaluate(0.5f);
    EXPECT_NEAR(Dot(r, r), 1.0f, 1e-5f); // brought back to unit length
    // For a rotation about z the angle is 2 * atan2(z, w). Halfway from no rotation to 1 radian is
    // 0.5.
    EXPECT_NEAR(2.0f * std::atan2(r.z, r.w), 0.5f, 0.02f);
}
