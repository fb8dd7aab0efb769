/*
 * Checks the quaternion and vector maths by reaching each result a second way: Euler angles
 * against products of single-axis turns, slerp against a hand-written nlerp, look and from-to
 * rotations against the vectors they must produce. Rotations are mostly compared through
 * ExpectSameRotation instead of component by component, because a quaternion and its negative turn
 * vectors alike. The tests share no state and can run in any order. Degenerate input such as
 * gimbal lock, opposite directions and near-zero vectors is covered next to the ordinary cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Quaternion.h"

namespace
{
// For unit quaternions the dot product is 1 when they are equal and -1 when one is the negative of
// the other. Both mean the same rotation, hence the absolute value.
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5f)
{
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, eps) << a.x << " " << a.y << " " << a.z << " " << a.w;
}
} // namespace

TEST(Quaternion, EulerOrderFourActsZThenXThenY)
{
    const Vector3f angles(0.3f, -1.2f, 2.1f);
    const Quaternionf q = EulerToQuaternion(angles, kOrderZXY);
    const Quaternionf qx = AxisAngleToQuaternion({1, 0, 0}, angles.x);
    const Quaternionf qy = AxisAngleToQuaternion({0, 1, 0}, angles.y);
    const Quaternionf qz = AxisAngleToQuaternion({0, 0, 1}, angles.z);
    // The rightmost factor acts on a vector first, so z stands last in the product and y first.
    ExpectSameRotation(q, qy * qx * qz);

    const Vector3f v(1, 2, 3);
    const Vector3f stepwise = RotateVectorByQuat(qy, RotateVectorByQuat(qx, RotateVectorByQuat(qz, v)));
    const Vector3f direct = RotateVectorByQuat(q, v);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(direct[i], stepwise[i], 1e-5f);
    // Order 4 is the default.
    ExpectSameRotation(EulerToQuaternion(angles), q);
}

TEST(Quaternion, EulerRoundTripsForEveryOrder)
{
    // Angles inside (-pi/2, pi/2) come back as they went in.
    const Vector3f angleSets[] = {{0.1f, 0.2f, 0.3f}, {-1.0f, 0.5f, 1.5f}, {1.4f, -1.4f, -0.2f}, {0, 0, 0}};
    // Others come back as an equivalent triple.
    const Vector3f wideSets[] = {{2.9f, -1.4f, -3.0f}, {-2.0f, 3.0f, 1.0f}};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (const Vector3f& a : angleSets)
        {
            const Quaternionf q = EulerToQuaternion(a, order);
            const Vector3f back = QuaternionToEuler(q, order);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back[i], a[i], 1e-4f) << "order " << order;
        }
        for (const Vector3f& a : wideSets)
        {
            const Quaternionf q = EulerToQuaternion(a, order);
            // The angles themselves may differ here, so the returned triple is turned back into a
            // quaternion and only the rotation is compared.
            ExpectSameRotation(EulerToQuaternion(QuaternionToEuler(q, order), order), q);
        }
    }
    // Orders differ: the same angles give different rotations.
    const Vector3f a(0.5f, 0.7f, 0.9f);
    EXPECT_LT(std::fabs(Dot(EulerToQuaternion(a, kOrderXYZ), EulerToQuaternion(a, kOrderZYX))), 0.999f);
    // Beyond the known orders: identity.
    EXPECT_EQ(EulerToQuaternion(a, 6), Quaternionf::Identity());
}

TEST(Quaternion, EulerAtGimbalLockStillDescribesTheRotation)
{
    // Order 4 acts z, x, y: x is the middle axis and y's share folds into z.
    const Quaternionf q = EulerToQuaternion({1.5707964f, 0.4f, 0.3f}, kOrderZXY);
    const Vector3f e = QuaternionToEuler(q, kOrderZXY);
    EXPECT_NEAR(e.x, 1.5707964f, 1e-3f);
    // With x at 90 degrees, y and z turn about the same line and only their combination is
    // determined. The exact zero pins down which of the two is dropped.
    EXPECT_EQ(e.y, 0.0f);
    ExpectSameRotation(EulerToQuaternion(e, kOrderZXY), q, 1e-4f);
}

TEST(Quaternion, SlerpSwitchesToNlerpAtCosine095)
{
    const Quaternionf a = Quaternionf::Identity();
    // Angle between quaternions (half the rotation angle) with cosine 0.96: nlerp.
    const float nearHalf = std::acos(0.96f);
    // The w of a unit quaternion is the cosine of half the rotation angle, so the angle is doubled
    // to make the dot product with identity 0.96.
    const Quaternionf bNear = AxisAngleToQuaternion({0, 1, 0}, 2.0f * nearHalf);
    const Quaternionf nl = QuaternionSlerp(a, bNear, 0.3f);
    const Quaternionf expected = Normalize(a + (bNear - a) * 0.3f);
    EXPECT_FLOAT_EQ(nl.y, expected.y);
    EXPECT_FLOAT_EQ(nl.w, expected.w);

    // Cosine 0.5: true slerp, constant angular speed.
    const Quaternionf bFar = AxisAngleToQuaternion({0, 1, 0}, 2.0f * std::acos(0.5f));
    const Quaternionf s = QuaternionSlerp(a, bFar, 0.25f);
    // acos(0.5) is about 1.047, so the full turn is 2.094 and a quarter of it 0.524 radians. The w
    // of s gives half of that, hence the factor 2 on the left.
    EXPECT_NEAR(2.0f * std::acos(s.w), 0.25f * 2.0f * std::acos(0.5f), 1e-5f);
    // nlerp would have lagged at t = 0.25 by a measurable amount.
    const Quaternionf lerped = Normalize(a + (bFar - a) * 0.25f);
    // Numerically, nlerp reaches a half angle of about 0.243 here and slerp 0.262.
    EXPECT_GT(std::fabs(std::acos(lerped.w) - std::acos(s.w)), 1e-3f);

    // Shorter arc: b and -b give the same result.
    const Quaternionf neg = QuaternionSlerp(a, -bFar, 0.25f);
    ExpectSameRotation(neg, s);
}

TEST(Quaternion, FromToAndLookRotation)
{
    const struct
    {
        // The pairs are perpendicular, parallel with different lengths, exactly opposite (where
        // the cross product is zero and gives no axis), and arbitrary.
        Vector3f from, to;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 2}, {0, 0, 5}}, {{1, 1, 0}, {-1, -1, 0}}, {{0.2f, -3, 1}, {4, 0.1f, -2}}};
    for (const auto& c : cases)
    {
        const Quaternionf q = QuaternionFromToRotation(c.from, c.to);
        const Vector3f r = RotateVectorByQuat(q, Normalize(c.from));
        const Vector3f t = Normalize(c.to);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[i], t[i], 1e-5f);
    }

    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion({1, 0, 0}, {0, 1, 0}, q));
    const Vector3f forward = RotateVectorByQuat(q, {0, 0, 1});
    EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
    EXPECT_NEAR(RotateVectorByQuat(q, {0, 1, 0}).y, 1.0f, 1e-6f);

    Matrix3x3f m;
    EXPECT_FALSE(LookRotationToMatrix({0, 0.000001f, 0}, {0, 1, 0}, m));
    // On failure the output is still written: it becomes identity, which this one entry stands
    // for.
    EXPECT_EQ(m.Get(0, 0), 1.0f);
    EXPECT_FALSE(LookRotationToMatrix({0, 3, 0}, {0, 1, 0}, m)); // parallel to up
    EXPECT_FALSE(LookRotationToQuaternion({0, -2, 0}, {0, 1, 0}, q));
    // q held a valid rotation from the successful call above, so this shows that a failure
    // overwrites it.
    EXPECT_EQ(q, Quaternionf::Identity());
}

TEST(Vector3, NormalizeRobustIgnoresNoiseComponents)
{
    float length = -1.0f;
    // The x component lies below the 1e-7 threshold and is dropped before the length is taken,
    // which is why the results can be compared exactly.
    Vector3f n = NormalizeRobust({3e-8f, 4.0f, 0.0f}, length, 1e-7f);
    EXPECT_EQ(n, Vector3f(0, 1, 0));
    EXPECT_EQ(length, 4.0f);
    n = NormalizeRobust({1e-8f, -1e-8f, 0}, length, 1e-7f);
    EXPECT_EQ(n, Vector3f(0, 0, 0));
    // The length is overwritten with 0 and does not keep the 4 from the previous call.
    EXPECT_EQ(length, 0.0f);
    n = NormalizeRobust({3e30f, 4e30f, 0}, length, 1e-7f); // squares would overflow
    EXPECT_NEAR(n.x, 0.6f, 1e-6f);
    // The floats near 5e30 are about 3e23 apart, so this tolerance allows only a few rounding
    // steps.
    EXPECT_NEAR(length, 5e30f, 1e24f);
}
