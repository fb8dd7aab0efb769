// The scripts' value types against values worked out by hand: vectors,
// Mathf, matrices, bounds, quaternions, planes and rectangles, with the edge
// cases their tolerances make.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "System/Exception.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/MathTypes.h"
#include "core/math/Vector.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"

namespace
{
using namespace OrvexEngine;
// A NaN compares unequal to every value, itself included, so the cases built on it separate the
// tolerance comparisons from the exact Equals and show which branch a failed comparison takes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Runs fn and reduces the outcome to one string, so a test can compare the class raised, or the
// absence of a raise, in a single expectation. Only managed exceptions are turned into text;
// another C++ exception passes through and fails the test in gtest itself.
template <class F> std::string RaisedClass(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        // The name comes from the object's own class, not from System::Exception, through which it
        // is viewed, and carries no namespace: an index error gives "IndexOutOfRangeException".
        return e.As<System::Exception>()->klass->name;
    }
    return "nothing raised";
}

// The tolerance is absolute and applies to each component alone. A NaN component always fails,
// since its difference is not within any tolerance, and a tolerance of 0 asks for exact values, as
// the matrix tests do.
void ExpectVector(Vector3 v, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Two operators and Equals follow different rules here, so a pair can be equal by one and unequal
// by the other: (0, 0, 0) and (0, 0, 1e-6) are 1e-12 apart when squared, which is under the
// tolerance, yet their bits differ.
TEST(Vectors, EqualityUsesTheSquaredDistanceTolerance)
{
    struct Case
    {
        Vector3 a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1e-6f}, true},
        // 1e-5 squared in single precision is the tolerance itself, which is not below it.
        {{0, 0, 0}, {0, 0, 1e-5f}, false},
        {{1, 2, 3}, {1, 2, 3}, true},
        {{kNaN, 0, 0}, {kNaN, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Vector3::Equal(c.a, c.b), c.equal) << c.b.z;
        // NotEqual has to be the exact opposite of Equal even for NaN: the last case is not equal,
        // so it must report true here.
        EXPECT_EQ(Vector3::NotEqual(c.a, c.b), !c.equal);
    }
    // Equals compares exactly, NaN equal to NaN.
    const Vector3 nan{kNaN, 0, 0};
    EXPECT_TRUE(nan.Equals(zaltro::Box(nan)));
    EXPECT_FALSE((Vector3{0, 0, 0}).Equals(zaltro::Box(Vector3{0, 0, 1e-6f})));
    // The boxed type counts as well as the numbers: a Vector2 with the same x and y is not equal
    // to a Vector3 whose z is 0. A null argument gives false and raises nothing.
    EXPECT_FALSE((Vector3{1, 2, 0}).Equals(zaltro::Box(Vector2{1, 2})));
    EXPECT_FALSE((Vector3{1, 2, 0}).Equals(nullptr));
}

TEST(Vectors, NormalizeLerpAndConversions)
{
    // Vectors too short to give a reliable direction become zero instead of being scaled up. The
    // limit lies between the first two cases: 1e-6 gives zero, 2e-5 a full unit vector.
    ExpectVector(Vector3::Normalize({1e-6f, 0, 0}), 0, 0, 0);
    ExpectVector(Vector3::Normalize({2e-5f, 0, 0}), 1, 0, 0);
    ExpectVector(Vector3::Normalize({3, 0, 4}), 0.6f, 0, 0.8f);
    // A NaN length must also end in the zero vector, so that the NaN does not spread into later
    // results.
    ExpectVector(Vector3::Normalize({kNaN, 0, 0}), 0, 0, 0);
    const Vector3 a{0, 0, 0}, b{2, 4, 6};
    // The blend factor is clamped to 0..1, so -1 gives a and 2 gives b with no extrapolation past
    // either end.
    ExpectVector(Vector3::Lerp(a, b, -1), 0, 0, 0);
    ExpectVector(Vector3::Lerp(a, b, 2), 2, 4, 6);
    ExpectVector(Vector3::Lerp(a, b, 0.5f), 1, 2, 3);
    // The differences are 3, 4 and 0, so the distance is 5; the dot product is 4 + 10 + 18 = 32.
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
    EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    const Vector3 v = Vector2::ToVector3({1, 2});
    ExpectVector(v, 1, 2, 0);
    const Vector2 w = Vector2::FromVector3({1, 2, 3});
    EXPECT_EQ(w.x, 1.0f);
    EXPECT_EQ(w.y, 2.0f);
    // Min and Max take b's component when a's is NaN.
    ExpectVector(Vector3::Min({kNaN, 5, 1}, {2, 3, 4}), 2, 3, 1);
    ExpectVector(Vector3::Max({kNaN, 5, 1}, {2, 3, 4}), 2, 5, 4);
}

TEST(Vectors, IndexersRaiseOutsideTheirComponents)
{
    Vector3 v{1, 2, 3};
    Vector4 w{1, 2, 3, 4};
    // 2 and 3 are the last valid indices of the two types; the calls below go one past the end or
    // below zero.
    EXPECT_EQ(v.get_Item(2), 3.0f);
    EXPECT_EQ(w.get_Item(3), 4.0f);
    EXPECT_EQ(RaisedClass([&] { v.get_Item(3); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { v.set_Item(-1, 0.0f); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { Vector2{}.get_Item(2); }), "IndexOutOfRangeException");
    // The refused write at index -1 must leave all three components as they were.
    ExpectVector(v, 1, 2, 3);
}

// The inputs are chosen so that one component's bits show on their own: 0.0f has no bits set and
// adds nothing to the Vector3 hash, and the shifted second component of the Vector2 disappears.
TEST(Vectors, HashesCombineTheBitPatterns)
{
    // 1.0f is 0x3F800000, 2.0f is 0x40000000 (shifted left by 2 it leaves 32 bits).
    EXPECT_EQ((Vector2{1, 2}).GetHashCode(), 0x3F800000);
    // 4.0f is 0x40800000; shifted right by 2: 0x10200000.
    EXPECT_EQ((Vector3{0, 0, 4}).GetHashCode(), 0x10200000);
}

TEST(Mathf, RoundingSignsAnglesAndTolerances)
{
    // Halves go to the even neighbour, not away from zero: 2.5 gives 2 and 3.5 gives 4, while -0.5
    // gives 0 and -1.5 gives -2.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    EXPECT_EQ(Mathf::RoundToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::Round(-1.5f), -2.0f);
    // Zero counts as positive, and so does negative zero because it compares equal to zero; the
    // result is never 0 in these cases.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    // Repeat wraps upward into the range: -1 lies in the turn below zero, so one length is added,
    // -1 + 360 = 359.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 360), 359.0f);
    // The signed shorter way round: 10 - 350 = -340 wraps to 20, and 350 - 10 = 340 is more than
    // half a turn, so it becomes -20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20.0f);
    // Equal ends give 0 in place of a division by zero. The next case is (5 - 2) / (6 - 2) = 0.75.
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 7), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 6, 5), 0.75f);
    // The tolerance grows with the values: at 1 the next float up is accepted. Near zero only a
    // tiny absolute margin is left, which takes 1e-39 but not 1e-6.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-39f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-6f));
    EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-2.0f, 0.0f, 3.0f), 0.0f);
    EXPECT_EQ(Mathf::CeilToInt(1.2f), 2);
    // Floor goes towards the lower number, so -1.2 gives -2; a plain cast to int would give -1.
    EXPECT_EQ(Mathf::FloorToInt(-1.2f), -2);
    EXPECT_FLOAT_EQ(Mathf::Log(8, 2), 3.0f);
}

TEST(Mathf, DampedApproachFollowsTheThirdOrderDecay)
{
    // The speed is both input and output and carries the motion from one call to the next, so it
    // is set back to 0 before each independent case.
    float v = 0.0f;
    // No time passes: the value stays.
    EXPECT_EQ(Mathf::DampedApproach(3.0f, 10.0f, v, 1.0f, Mathf::Infinity, 0.0f), 3.0f);
    // s = 1, dt = 0.1: omega 2, x 0.2, k = 1 / (1 + 0.2 + 0.0192 + 0.00188) = 0.818947; change -10,
    // temp = (0 + 2 * -10) * 0.1 = -2; v = (0 - 2 * -2) * k = 3.275789; output = 10 + (-10 - 2) * k = 0.172634.
    v = 0.0f;
    const float out = Mathf::DampedApproach(0.0f, 10.0f, v, 1.0f, Mathf::Infinity, 0.1f);
    EXPECT_NEAR(out, 0.172634f, 1e-5f);
    EXPECT_NEAR(v, 3.275789f, 1e-5f);
    // A smooth time of 0 acts as 0.0001: the target is reached within a hair.
    float v0 = 0.0f, v1 = 0.0f;
    const float a = Mathf::DampedApproach(0.0f, 10.0f, v0, 0.0f, Mathf::Infinity, 0.02f);
    const float b = Mathf::DampedApproach(0.0f, 10.0f, v1, 0.0001f, Mathf::Infinity, 0.02f);
    // Exact equality holds because both smooth times become the same number before any arithmetic;
    // separate speed variables keep the first call from affecting the second.
    EXPECT_EQ(a, b);
    EXPECT_NEAR(a, 10.0f, 1e-3f);
    // The max speed limits the step: at speed 1 over smooth time 1 the change is clamped to 1.
    v = 0.0f;
    // With the clamped change of -1 the working target is 1: temp = (0 + 2 * -1) * 0.1 = -0.2, and
    // the output is 1 + (-1 - 0.2) * 0.818947, about 0.0173. Unclamped, the same step gave 0.1726.
    EXPECT_LT(Mathf::DampedApproach(0.0f, 10.0f, v, 1.0f, 1.0f, 0.1f), 0.1f);
    // A paused frame (delta time 0) at the target stops there with no speed,
    // and the next frame goes on from it.
    v = 0.0f;
    EXPECT_EQ(Mathf::DampedApproach(4.0f, 4.0f, v, 1.0f, Mathf::Infinity, 0.0f), 4.0f);
    // The speed must be a true 0 here. A division of zero by the zero delta time would leave NaN,
    // and the next call would take that as its starting speed.
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(Mathf::DampedApproach(4.0f, 4.0f, v, 1.0f, Mathf::Infinity, 0.1f), 4.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(Matrices, ProductColumnsAndAffinePoints)
{
    Matrix4x4 translate = Matrix4x4::get_identity();
    // Points are treated as columns, so the translation sits in m03, m13 and m23, and in a product
    // the right factor acts first. The two orders below give different points to prove it.
    translate.m03 = 1;
    translate.m13 = 2;
    translate.m23 = 3;
    Matrix4x4 scale = Matrix4x4::get_identity();
    scale.m00 = 2;
    scale.m11 = 3;
    scale.m22 = 4;
    // Scale first, then move: (1, 1, 1) -> (2, 3, 4) -> (3, 5, 7).
    const Matrix4x4 ts = translate * scale;
    const Vector3 p = ts.TransformPointAffine({1, 1, 1});
    // Small whole numbers are exact in single precision, so no tolerance is needed.
    ExpectVector(p, 3, 5, 7, 0);
    // Move first, then scale: (1, 1, 1) -> (2, 3, 4) -> (4, 9, 16).
    ExpectVector((scale * translate).TransformPointAffine({1, 1, 1}), 4, 9, 16, 0);
    // The translation column of translate * scale is (1, 2, 3, 1): the scale acts before the move
    // and does not stretch it.
    const Vector4 c3 = ts.GetColumn(3);
    EXPECT_EQ(c3.x, 1.0f);
    EXPECT_EQ(c3.w, 1.0f);
    EXPECT_TRUE((Matrix4x4::get_identity() * ts).Equals(zaltro::Box(ts)));
    EXPECT_EQ(RaisedClass([&] { ts.GetColumn(4); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { ts.GetColumn(-1); }), "IndexOutOfRangeException");
    // A singular matrix multiplies like any other: the zero matrix absorbs.
    const Matrix4x4 zero = Matrix4x4::get_zero();
    // The fourth component comes out as 0 here, so a transform that divided by it would give NaN
    // instead of the origin.
    ExpectVector((zero * ts).TransformPointAffine({5, 6, 7}), 0, 0, 0, 0);
}

TEST(Bounds, EncapsulateAndSize)
{
    Bounds box;
    // The constructor takes the centre and the full size, so a size of 2 reaches 1 to each side.
    // The first point lies inside and must change nothing.
    box.ctor({0, 0, 0}, {2, 2, 2});
    box.Encapsulate(Vector3{0.5f, 0.5f, 0.5f});
    ExpectVector(box.get_min(), -1, -1, -1);
    ExpectVector(box.get_max(), 1, 1, 1);
    box.Encapsulate(Vector3{3, 0, 0});
    // Only x grows, from -1..1 to -1..3, so the centre moves to 1 and the size becomes 4.
    ExpectVector(box.get_center(), 1, 0, 0);
    ExpectVector(box.get_size(), 4, 2, 2);
    Bounds other;
    other.ctor({0, 0, -5}, {1, 1, 1});
    box.Encapsulate(other);
    // The second box spans -5.5 to -4.5 in z, half its size around -5, and lies within the first
    // in x and y.
    ExpectVector(box.get_min(), -1, -1, -5.5f);
    EXPECT_TRUE(Bounds::Equal(box, box));
}

// The scalar part w comes last and nothing is normalised, so the tests can pass zero and non-unit
// quaternions as they stand.
Quaternion Q(float x, float y, float z, float w)
{
    return Quaternion{x, y, z, w};
}

// Signs matter: q and -q describe the same rotation but do not pass as each other here.
void ExpectQuaternion(Quaternion q, float x, float y, float z, float w, float tolerance = 1e-6f)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

TEST(Quaternions, ProductRotationAndEquality)
{
    // Sine and cosine of 45 degrees, the half angle of a quarter turn; quaternions hold half
    // angles.
    const float h = std::sqrt(0.5f);
    const Quaternion yaw90 = Q(0, h, 0, h);
    // A quarter turn about y carries forward onto right.
    ExpectVector(Quaternion::Rotate(yaw90, {0, 0, 1}), 1, 0, 0);
    // Two quarter turns make a half turn (0, 1, 0, 0).
    ExpectQuaternion(yaw90 * yaw90, 0, 1, 0, 0);
    EXPECT_TRUE(Quaternion::Equal(yaw90, yaw90));
    // Equality rests on the dot product being above a threshold near 1. The negated quaternion is
    // the same rotation but gives -1, and two zero quaternions give 0, so neither pair is equal.
    EXPECT_FALSE(Quaternion::Equal(yaw90, Q(0, -h, 0, -h)));
    EXPECT_FALSE(Quaternion::Equal(Q(0, 0, 0, 0), Q(0, 0, 0, 0)));
    // A dot of exactly the threshold is not above it.
    EXPECT_FALSE(Quaternion::Equal(Q(0, 0, 0, 1), Q(0, 0, 0, 0.999999f)));
    EXPECT_TRUE(Q(kNaN, 0, 0, 1).Equals(zaltro::Box(Q(kNaN, 0, 0, 1))));
}

TEST(Quaternions, EngineConversions)
{
    // An axis without a direction gives the identity instead of NaN.
    ExpectQuaternion(Quaternion::AngleAxis(90, {0, 0, 0}), 0, 0, 0, 1);
    // 180 degrees about a non-unit y axis: (0, 1, 0, cos 90 degrees).
    ExpectQuaternion(Quaternion::AngleAxis(180, {0, 2, 0}), 0, 1, 0, std::cos(3.1415927f * 0.5f));
    // The conjugate, not the inverse, of a non-unit quaternion.
    ExpectQuaternion(Quaternion::Inverse(Q(1, 2, 3, 4)), -1, -2, -3, 4);
    ExpectVector(Q(0, 0, 0, 1).get_eulerDegrees(), 0, 0, 0);
    // The zero quaternion is no rotation at all, yet must give zero angles and no NaN.
    ExpectVector(Quaternion::ToEulerRadians(Q(0, 0, 0, 0)), 0, 0, 0);
    // An eighth of pi is 22.5 degrees, the half angle of the 45 degree turns below.
    const float s = std::sin(3.1415927f / 8), c = std::cos(3.1415927f / 8);
    ExpectQuaternion(Quaternion::FromEulerDegrees(0, 45, 0), 0, s, 0, c, 1e-5f);
    ExpectQuaternion(Quaternion::FromEulerDegrees(45, 0, 0), s, 0, 0, c, 1e-5f);
    // About z first, then x: qx * qz with qx = (h, 0, 0, h), qz = (0, 0, h, h) is (0.5, -0.5, 0.5, 0.5).
    const float h = std::sqrt(0.5f);
    ExpectQuaternion(Quaternion::FromEulerDegrees(90, 0, 90), 0.5f, -0.5f, 0.5f, 0.5f, 1e-5f);
    // Angles go out and back through the quaternion. The tolerance is wider because the conversion
    // to degrees multiplies a radian error by about 57.
    ExpectVector(Quaternion::FromEulerDegrees(0, 90, 0).get_eulerDegrees(), 0, 90, 0, 1e-3f);
    ExpectVector(Quaternion(Q(0, h, 0, h)).get_eulerDegrees(), 0, 90, 0, 1e-3f);
}

TEST(Quaternions, EulerWrapAtTheLimits)
{
    // A turn is added or removed once at most: -400 becomes -40 and 720 becomes 360. Slightly
    // negative angles stay, so -0.005 is kept while -0.01 becomes 359.99.
    ExpectVector(Quaternion::WrapEulerDegrees({-0.01f, -0.005f, -400}), 359.99f, -0.005f, -40, 1e-3f);
    ExpectVector(Quaternion::WrapEulerDegrees({360, 359.99f, 720}), 0, 359.99f, 360, 1e-3f);
    const Vector3 nan = Quaternion::WrapEulerDegrees({kNaN, 0, 0});
    // A NaN fails both range checks and passes through; it is tested apart because ExpectVector
    // cannot match a NaN.
    EXPECT_TRUE(std::isnan(nan.x));
}

TEST(Planes, RaycastInFrontBehindAndParallel)
{
    Plane ground;
    // The normal comes first and is normalised, then a point on the plane: this is the plane y =
    // 1, and the expected distances are counted from there.
    ground.ctor({0, 2, 0}, {0, 1, 0});
    struct Case
    {
        Vector3 origin, direction;
        bool hit;
        float enter;
    };
    // The distance is written even without a hit: pointing away from y = 6 gives -5, and a
    // parallel ray gives 0. The last direction has length 3 but is normalised, so the drop from y
    // = 4 still measures 3.
    const Case cases[] = {
        {{0, 6, 0}, {0, -1, 0}, true, 5},
        {{0, 6, 0}, {0, 1, 0}, false, -5},
        {{0, 6, 0}, {1, 0, 0}, false, 0},
        {{3, 4, 0}, {0, -3, 0}, true, 3},
    };
    for (const Case& c : cases)
    {
        Ray ray;
        ray.ctor(c.origin, c.direction);
        // No case expects 99, so a Raycast that left the distance unwritten would be noticed.
        float enter = 99;
        EXPECT_EQ(ground.Raycast(ray, enter), c.hit) << c.direction.x << c.direction.y;
        EXPECT_FLOAT_EQ(enter, c.enter);
    }
    Ray r;
    r.ctor({1, 1, 1}, {0, 0, 10});
    // The direction is made a unit vector, so 2 means two units along z, not two times 10.
    ExpectVector(r.PointAt(2), 1, 1, 3);
}

TEST(Rects, ContainsOverlapsAndEdges)
{
    const Rect r{0, 0, 10, 10};
    struct Case
    {
        Vector2 p;
        bool inside;
    };
    // The lower edges belong to the rectangle and the upper ones do not, so rectangles side by
    // side never both contain a point on their shared edge.
    const Case cases[] = {{{0, 0}, true}, {{9.99f, 5}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-0.1f, 5}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // A width of -10 from x = 10 covers 0..10 backwards. Its lower edge is above its upper one, so
    // it overlaps only when the second argument allows such rectangles.
    const Rect inverted{10, 0, -10, 10};
    const Rect small{2, 2, 1, 1};
    EXPECT_FALSE(inverted.Overlaps(small));
    EXPECT_TRUE(inverted.Overlaps(small, true));
    // Sharing the edge x = 10 is not an overlap.
    EXPECT_FALSE(r.Overlaps(Rect{10, 0, 5, 5}));
    Rect m{0, 0, 10, 10};
    // Moving one edge keeps the opposite one in place: with the right edge at 10, a left edge of 2
    // leaves a width of 8.
    m.set_minX(2);
    EXPECT_TRUE(Rect::Equal(m, Rect{2, 0, 8, 10}));
    m.set_maxY(4);
    EXPECT_EQ(m.get_height(), 4.0f);
    EXPECT_TRUE(Rect::NotEqual(m, r));
    const Vector2 center = r.get_center();
    EXPECT_EQ(center.x, 5.0f);
}
} // namespace

namespace
{
using OrvexEngine::Color;
using OrvexEngine::Color32;

TEST(Colors, PackingLerpEqualityAndParsing)
{
    struct Case
    {
        Color in;
        uint8_t r, g, b, a;
    };
    // Channels are clamped to 0..1, multiplied by 255 and cut off, not rounded: 0.5 gives 127.5
    // and so 127, and 0.999 gives 254.745 and so 254. NaN becomes 0.
    const Case cases[] = {
        {{1.2f, -0.1f, 0.5f, 1}, 255, 0, 127, 255},
        {{0.999f, 0, 1, 0}, 254, 0, 255, 0},
        {{kNaN, 0.5f, 0.25f, 1}, 0, 127, 63, 255},
    };
    for (const Case& c : cases)
    {
        const Color32 p = Color32::FromColor(c.in);
        EXPECT_EQ(p.r, c.r);
        EXPECT_EQ(p.g, c.g);
        EXPECT_EQ(p.b, c.b);
        EXPECT_EQ(p.a, c.a);
    }
    const Color a{0, 0, 0, 0}, b{1, 2, 3, 4};
    EXPECT_TRUE(Color::Equal(Color::Lerp(a, b, 2), b));
    EXPECT_TRUE(Color::Equal(Color::Lerp(a, b, -1), a));
    Color three;
    three.ctor(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(three.a, 1.0f);
    const Color near{0, 0, 0, 1e-6f};
    EXPECT_TRUE(Color::Equal(a, near));
    // The difference of 1e-6 in alpha is within the operator's tolerance, but Equals compares
    // exactly.
    EXPECT_FALSE(a.Equals(zaltro::Box(near)));
    EXPECT_EQ(Color::get_yellow().g, 235.0f / 255.0f);

    Color parsed;
    // The digits are pairs in the order red, green, blue, alpha: 80 is 128 and 40 is 64, each over
    // 255.
    EXPECT_TRUE(OrvexEngine::ColorUtility::TryParseHtmlString(System::String::FromUtf8("#FF800040"), parsed));
    EXPECT_EQ(parsed.r, 1.0f);
    EXPECT_EQ(parsed.g, 128.0f / 255.0f);
    EXPECT_EQ(parsed.b, 0.0f);
    EXPECT_EQ(parsed.a, 64.0f / 255.0f);
    EXPECT_TRUE(OrvexEngine::ColorUtility::TryParseHtmlString(System::String::FromUtf8("red"), parsed));
    EXPECT_TRUE(Color::Equal(parsed, Color::get_red()));
    // A text that does not parse still writes what the parser left: all bits set.
    EXPECT_FALSE(OrvexEngine::ColorUtility::TryParseHtmlString(System::String::FromUtf8("#12"), parsed));
    // The variable held red before the failed call, so white proves that the failure overwrote it.
    EXPECT_TRUE(Color::Equal(parsed, Color{1, 1, 1, 1}));
}
} // namespace

#include "core/math/Curves.h"

namespace
{
TEST(AnimationCurves, KeysAreSortedAndEvaluated)
{
    // The keys are given in the time order 2, 0, 1, so the curve gives the values below only if it
    // sorts them first.
    auto keys = zaltro::Array<OrvexEngine::Keyframe>::New(3);
    (*keys)[0].ctor(2, 20);
    (*keys)[1].ctor(0, 0);
    (*keys)[2].ctor(1, 10);
    auto curve = zaltro::New<OrvexEngine::AnimationCurve>(keys);
    // Flat tangents: each key's value at its time; clamped beyond the ends.
    EXPECT_FLOAT_EQ(curve->Evaluate(0), 0.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(1), 10.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(2), 20.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(5), 20.0f);
    // Halfway between two keys with flat tangents the Hermite blend is the midpoint.
    EXPECT_FLOAT_EQ(curve->Evaluate(0.5f), 5.0f);
    auto empty = zaltro::New<OrvexEngine::AnimationCurve>();
    EXPECT_EQ(empty->Evaluate(1), 0.0f);
    // A curve whose native block was released (the finaliser's work) refuses.
    auto detached = zaltro::New<OrvexEngine::AnimationCurve>();
    // Calling the finaliser by hand brings about the released state at once. The pointer has to be
    // cleared, because that is how Evaluate can raise instead of reading freed memory.
    detached->Finalize();
    EXPECT_EQ(detached->m_Ptr, 0);
    EXPECT_THROW(detached->Evaluate(0), zaltro::ManagedException);
}
} // namespace

#include "zaltro/api.h"

namespace
{
TEST(PropertyNames, TheEngineHandsOutOneIdPerText)
{
    using FromString = int32_t (*)(System::String*, int32_t*);
    // The lookup returns an untyped address and the cast checks nothing, so the pointer type must
    // be kept equal to the engine function's signature by hand.
    auto fromString = reinterpret_cast<FromString>(
        ZaltroResolveInternalCall("OrvexEngine.PropertyNameUtils::PropertyNameFromString_Injected"));
    ASSERT_NE(fromString, nullptr);
    // Real ids are above 0, so -1 shows an output that was never written.
    int32_t first = -1, second = -1;
    const int32_t id = fromString(System::String::FromUtf8("_Tint").get(), &first);
    EXPECT_EQ(id, first);
    // A second string made from the same text must give the same id: the text decides, not the
    // string object.
    fromString(System::String::FromUtf8("_Tint").get(), &second);
    EXPECT_EQ(first, second);
    EXPECT_GT(first, 0);
}
} // namespace
