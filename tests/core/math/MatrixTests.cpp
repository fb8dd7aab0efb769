/*
 * Checks matrix building, inversion, projection, scale classification and point transforms. A
 * shared table of translation, rotation and scale cases feeds the product and inverse tests, from
 * identity to a mirrored matrix. Results are compared with a second way to reach them, such as
 * separate factors, another inverse or a multiplication back to identity. Get takes the row first,
 * vectors are columns, and the view looks down -z with clip depth from -1 to 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"

namespace
{
struct TRSCase
{
    Vector3f t;
    Vector3f eulerRadians;
    Vector3f s;
};

// Ordered from no change through rotation, uniform and uneven scale to a mirrored case, whose
// negative determinant must not be taken for a singular matrix.
const TRSCase kTRSCases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, -2, 3}, {0.3f, -1.1f, 2.0f}, {1, 1, 1}},
    {{-5, 0.5f, 10}, {1.2f, 0.4f, -0.7f}, {2, 2, 2}},
    {{0.25f, 7, -3}, {-2.5f, 0.1f, 0.9f}, {0.5f, 3, 1.5f}},
    {{100, -100, 50}, {3.0f, -1.5f, 0.2f}, {-1, 2, 0.25f}}, // mirrored
};
} // namespace

TEST(Matrix4x4, TRSMatchesProductOfTranslationRotationScale)
{
    for (const TRSCase& c : kTRSCases)
    {
        const Quaternionf q = EulerToQuaternion(c.eulerRadians);
        Matrix4x4f trs, t, r, s;
        trs.MakeTRS(c.t, q, c.s);
        t.MakeTranslation(c.t);
        QuaternionToMatrix(q, r);
        s.MakeScale(c.s);
        Matrix4x4f expected = t;
        // Factors are appended on the right, so the scale acts on a point first. Swapping the two
        // calls would give another matrix whenever the scale is uneven.
        expected.MultiplyInto(r).MultiplyInto(s);
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(trs, expected, 1e-4f));
        EXPECT_EQ(trs.Get(3, 0), 0.0f);
        EXPECT_EQ(trs.Get(3, 3), 1.0f);

        // A point goes through scale, then rotation, then translation.
        const Vector3f p(0.5f, -1.0f, 2.0f);
        const Vector3f viaParts = RotateVectorByQuat(q, Scale(p, c.s)) + c.t;
        const Vector3f viaMatrix = trs.MultiplyPoint3(p);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(viaMatrix[i], viaParts[i], 1e-3f);
    }
}

TEST(Matrix4x4, InversesRoundTrip)
{
    for (const TRSCase& c : kTRSCases)
    {
        Matrix4x4f m;
        m.MakeTRS(c.t, EulerToQuaternion(c.eulerRadians), c.s);

        Matrix4x4f general, affine, product;
        ASSERT_TRUE(Matrix4x4f::InvertGeneral(m, general));
        ASSERT_TRUE(InvertAffine3x4(m, affine));
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(general, affine, 1e-4f));

        // The general inverse is multiplied on the right and the affine one on the left, so both
        // sides of the identity are covered.
        MultiplyMatrices4x4(m, general, product);
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(product, Matrix4x4f::identity, 1e-4f));
        MultiplyAffine3x4(affine, m, product);
        EXPECT_TRUE(Matrix4x4f::NearlyEqual(product, Matrix4x4f::identity, 1e-4f));
    }

    // A projection is not affine; the general inverse still undoes it.
    Matrix4x4f proj, inv, product;
    proj.MakePerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(proj, inv));
    MultiplyMatrices4x4(inv, proj, product);
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(product, Matrix4x4f::identity, 1e-4f));
}

TEST(Matrix4x4, SingularInversesFail)
{
    Matrix4x4f flat;
    flat.MakeScale({1.0f, 0.0f, 1.0f});
    flat.SetPosition({1, 2, 3});

    // Starting from identity makes a result that was left untouched show up in the zero check
    // below.
    Matrix4x4f out = Matrix4x4f::identity;
    EXPECT_FALSE(InvertAffine3x4(flat, out));
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0.0f); // zero matrix, not a stale or garbage result

    // Squared determinant 1e-27: below the 1e-25 threshold although not exactly 0.
    Matrix4x4f tiny;
    tiny.MakeScale({1e-3f, 1e-5f, 1e-5f});
    EXPECT_FALSE(InvertAffine3x4(tiny, out));
    // Determinant 1e-12: squared 1e-24 is still invertible.
    tiny.MakeScale({1e-4f, 1e-4f, 1e-4f});
    EXPECT_TRUE(InvertAffine3x4(tiny, out));
    EXPECT_NEAR(out.Get(0, 0), 1e4f, 1.0f);

    Matrix4x4f copy = flat;
    // The failure rules differ: this in-place call leaves its matrix alone, while InvertAffine3x4
    // clears its output. A caller has to look at the returned value to tell failure from success.
    EXPECT_FALSE(copy.InvertGeneral());
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(copy, flat, 0.0f)); // unchanged on failure
}

TEST(Matrix4x4, ProjectionsMapTheirVolumeToTheClipCube)
{
    Matrix4x4f persp, ortho;
    // At 90 degrees the half height equals the depth, and aspect 2 doubles the width, so (2, 1,
    // -1) is the upper right corner of the near plane.
    persp.MakePerspective(90.0f, 2.0f, 1.0f, 100.0f);
    ortho.MakeOrthographic(-4, 4, -2, 2, 0.5f, 10.0f);
    struct Case
    {
        const Matrix4x4f* m;
        Vector3f in;
        Vector3f clip;
    } cases[] = {
        {&persp, {0, 0, -1}, {0, 0, -1}},        {&persp, {0, 0, -100}, {0, 0, 1}}, {&persp, {2, 1, -1}, {1, 1, -1}},
        {&ortho, {-4, -2, -0.5f}, {-1, -1, -1}}, {&ortho, {4, 2, -10}, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Vector3f out;
        ASSERT_TRUE(c.m->PerspectiveMultiplyPoint3(c.in, out));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.clip[i], 1e-4f);
    }

    // Moving the near plane keeps the far plane and the angle.
    Matrix4x4f moved = persp;
    // The arguments are the old near, the new near and the far distance. Depth 5 now maps to -1
    // and depth 100 still to 1. The unchanged angle shows in x: 10 / (2 x 100) = 0.05.
    moved.SetNearPlane(1.0f, 5.0f, 100.0f);
    Vector3f out;
    moved.PerspectiveMultiplyPoint3({0, 0, -5}, out);
    EXPECT_NEAR(out.z, -1.0f, 1e-4f);
    moved.PerspectiveMultiplyPoint3({10, 0, -100}, out);
    EXPECT_NEAR(out.z, 1.0f, 1e-4f);
    EXPECT_NEAR(out.x, 0.05f, 1e-5f);
}

TEST(Matrix4x4, TransformTypeTable)
{
    struct Case
    {
        Vector3f scale;
        int expected;
    } cases[] = {
        {{1, 1, 1}, kNoScaleTransform},
        {{1.000001f, 1, 0.999999f}, kNoScaleTransform},
        {{2, 2, 2}, kUniformScaleTransform},
        {{-3, 3, 3}, kUniformScaleTransform},
        {{2, 2, 2.5f}, kNonUniformScaleTransform},
        {{0, 0, 0}, kNonUniformScaleTransform},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.MakeTRS({1, 2, 3}, EulerToQuaternion({0.4f, 1.0f, -0.3f}), c.scale);
        // Both classifiers must agree on each case, with a rotation and a translation present that
        // must not affect the answer.
        EXPECT_EQ(ComputeTransformType(m, 1e-4f), c.expected) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
        EXPECT_EQ(ClassifyMatrixScale(m, 1e-4f), c.expected);
    }
}

TEST(Matrix4x4, ExtractRotationRemovesScale)
{
    const Quaternionf q = EulerToQuaternion({0.7f, -0.2f, 1.9f});
    Matrix4x4f m;
    m.MakeTRS({5, 6, 7}, q, {3.0f, 0.5f, 2.0f});
    const Quaternionf r = m.ExtractRotation();
    // q and -q describe the same rotation, so the sign of the dot product is ignored.
    EXPECT_NEAR(std::fabs(Dot(r, q)), 1.0f, 1e-5f);
}

TEST(Matrix3x3, InvertTransposeGivesTheNormalMatrix)
{
    Matrix4x4f m;
    m.MakeScale({2, 4, 0.5f});
    Matrix3x3f n(m);
    ASSERT_TRUE(n.InvertTranspose());
    // The inverse transpose of a pure scale holds the reciprocals: 1/2, 1/4 and 1/0.5 = 2.
    const Vector3f v = n.MultiplyVector3({1, 1, 1});
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, 0.25f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);

    m.MakeScale({1, 0, 1});
    Matrix3x3f singular(m);
    EXPECT_FALSE(singular.InvertTranspose());
}

TEST(Matrix4x4, TransformPointsInPlaceWithStride)
{
    // The extra float makes the stride larger than a point. Its value 9 must survive, which shows
    // that only the three coordinates are written.
    struct Vertex
    {
        Vector3f p;
        float pad;
    } v[3] = {{{1, 0, 0}, 9}, {{0, 1, 0}, 9}, {{0, 0, 1}, 9}};
    Matrix4x4f m;
    m.MakeTranslation({10, 20, 30});
    // Source and destination are the same memory, so each point has to be read in full before its
    // result is stored.
    TransformPoints3x4(m, &v[0].p, sizeof(Vertex), &v[0].p, sizeof(Vertex), 3);
    EXPECT_EQ(v[0].p, Vector3f(11, 20, 30));
    EXPECT_EQ(v[2].p, Vector3f(10, 20, 31));
    EXPECT_EQ(v[1].pad, 9.0f);
}
