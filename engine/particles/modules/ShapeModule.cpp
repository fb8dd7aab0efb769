/*
 * Places newly emitted particles on a shape and sets their velocity directions, working in batches
 * of four rows. Once per update the sweep positions are advanced and, for mesh shapes, the mesh,
 * its pose and its triangle table are resolved; emission then reads that state. A batch first gets
 * points and directions in the shape's own space, and one shared last step randomises them,
 * applies the shape and emitter transforms and writes the particle columns. Random values come
 * from one four-lane generator, so the number and order of draws is part of the result. The bounds
 * code works from the same settings without drawing anything.
 */
#include "engine/particles/modules/ShapeModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/math/Quaternion.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/SkinnedMeshRenderer.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"
#include "engine/shaders/materials/Material.h"

namespace shape_math
{
namespace
{
// Rounds to the nearest whole number, halves to even, without a library call. It holds while x is
// small against 2^23; larger magnitudes lose precision in the sum.
float RoundNearest(float x)
{
    // At 2^23 a float has no fraction bits left, so the addition itself rounds: 2.6 + 8388608
    // gives 8388611, and subtracting leaves 3. The constant takes the sign of x so that the sum
    // grows away from zero.
    const float c = x < 0.0f ? -8388608.0f : 8388608.0f;
    volatile float t = x + c; // single precision, as the form asks
    return t - c;
}
// Approximates sin(2 * pi * y) with an odd polynomial. It is fitted for a quarter turn either way,
// so y must lie in -0.25 to 0.25; S(0.25) comes out as 1.
float S(float y)
{
    const float e = y * y;
    return y * (6.283185f - 41.34166f * e + e * e * (81.60182f - 76.56862f * e) + 39.657032f * e * e * e * e);
}
} // namespace

void SinCos(float angle, float& s, float& c)
{
    const float x = angle * 0.15915494f;
    c = S(0.25f - std::fabs(x - RoundNearest(x)));
    // The sine is the cosine a quarter turn earlier. For angle 0 the distance is 0.25, giving S(0)
    // = 0; for a quarter turn it is 0, giving S(0.25) = 1.
    const float xs = x - 0.25f;
    s = S(0.25f - std::fabs(xs - RoundNearest(xs)));
}

// Refines the reciprocal root with one Newton step. Zero must be kept out by the caller: the
// root's reciprocal is then infinite and the step turns it into NaN.
float InvSqrt(float x)
{
    float r = 1.0f / std::sqrt(x);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}

// Negative, zero and NaN input give 0, so a term such as 1 - z * z that rounding pushed just below
// zero does no harm, and InvSqrt never sees a zero.
float Sqrt(float x)
{
    return x > 0.0f ? x * InvSqrt(x) : 0.0f;
}

// Takes the cube root as 2 to the power log2(v) / 3, both steps approximated. For 8 the exponent
// part is 3 and the mantissa part 0, so the power is 1 and the result 2.
float Cbrt(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // The exponent bits give the whole part of the logarithm. The mantissa, rebuilt as a float in
    // 1 to 2, gives the rest through a cubic that is 0 at m = 0 and about 1 at m = 1, so
    // neighbouring powers of two join up.
    const float e = float((bits >> 23) & 0xFF);
    uint32_t mbits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mbits, 4);
    m -= 1.0f;
    const float log2v = e - 127.0f + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
    const float y = std::max(log2v * 0.33333334f, -127.0f);
    // Splits the power into a whole part, applied exactly by ldexp, and a fraction in 0 to 1 for
    // the quadratic. Truncation rounds towards zero, so negative powers need the step down.
    float fl = std::trunc(y);
    if (fl > y)
        fl -= 1.0f;
    const float f = y - fl;
    return std::ldexp(f * f * 0.31772992f + f * 0.6822701f + 1.0f, int(fl));
}

float Reciprocal(float x)
{
    return 1.0f / x;
}

// Finds the angle in the first quadrant from |y / x|, then mirrors it by the signs. For y = 1, x =
// -1 the ratio gives pi / 4, the sign of x turns it into 3 * pi / 4, and the sign of y keeps it
// positive.
float Atan2(float y, float x)
{
    const float r = std::fabs(y / x);
    auto A = [](float t)
    {
        const float t2 = t * t;
        return t * (0.99999946f +
                    t2 * (-0.3332646f +
                          t2 * (0.19881524f +
                                t2 * (-0.13487266f + t2 * (0.08387136f + t2 * (-0.037013143f + t2 * 0.007862508f))))));
    };
    // The polynomial is for ratios up to 1, so larger ones use atan(r) = pi / 2 - atan(1 / r).
    // With x = 0 the ratio is infinite and its reciprocal 0, which leaves pi / 2.
    float angle = r > 1.0f ? 1.5707964f - A(Reciprocal(r)) : A(r);
    // 0 / 0 and infinity / infinity have no ratio; they count as angle 0 before the signs are
    // applied.
    if (std::isnan(r))
        angle = 0.0f;
    // Tests the sign bit, not x < 0, so a negative zero also counts as the left half.
    if (std::signbit(x))
        angle = 3.1415927f - angle;
    return std::copysign(angle, y);
}

// Truncation moves negative values up, so they are stepped down again: -1.5 truncates to -1 and
// returns -2.
float Floor(float y)
{
    float t = std::trunc(y);
    if (t > y)
        t -= 1.0f;
    return t;
}
} // namespace shape_math

using namespace shape_math;

namespace
{
constexpr float kTwoPi = 6.2831855f;

// Gives a at u = 0 and b at u = 1 exactly, which the one-multiply form does not promise.
float Lerp(float a, float b, float u)
{
    return b * u + a * (1.0f - u);
}

// A uniform unit vector from two draws.
Vector3f UnitFromDraws(float u1, float u2)
{
    // Equal slices of height cover equal areas of a sphere, so a uniform z in -1 to 1 with a
    // uniform angle gives no crowding at the poles. A draw of 0.25 gives z = 0.5 and a ring radius
    // of about 0.866.
    const float z = (1.0f - u1) - u1;
    const float s = Sqrt(1.0f - z * z);
    float sn, cs;
    SinCos((1.0f - u2) * kTwoPi, sn, cs);
    return {s * cs, s * sn, z};
}

// Returns the unit vector, or the fallback where no direction can be found, so callers need no
// check of their own for zero, infinite or NaN vectors.
Vector3f NormalizeOr(const Vector3f& v, const Vector3f& fallback)
{
    Vector3f u = v;
    float l2 = u.x * u.x + u.y * u.y + u.z * u.z;
    // Written as a negated comparison so that NaN takes this branch as well as an overflow to
    // infinity.
    if (!(l2 <= 3.0e38f))
    {
        // Too long to square (a shape scaled by 1e31): scaled down by its
        // largest component first; infinite or NaN vectors have no direction.
        const float m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
        if (!std::isfinite(m))
            return fallback;
        u = {v.x / m, v.y / m, v.z / m};
        l2 = u.x * u.x + u.y * u.y + u.z * u.z;
    }
    // Near-zero vectors end here; past this line InvSqrt has a positive, finite argument.
    if (!(l2 > 1e-30f))
        return fallback;
    const float r = InvSqrt(l2);
    return {u.x * r, u.y * r, u.z * r};
}
} // namespace

// The batch handed from a placing method to Finalize: the first of its four rows, a point and a
// direction per lane in shape space, the shape's transform M and the emitter's transform E without
// its translation. The matrices are borrowed from Emit and live as long as that call.
struct ShapeModule::Group
{
    ParticleStorage* particles;
    size_t row;
    Vector3f p[4];
    Vector3f d[4];
    const Matrix4x4f* M;
    const Matrix4x4f* E;
    bool setAxis;
};

namespace
{
// 2^24: past this a step count is no longer exact in a float.
constexpr float kMaxSpreadSteps = 16777216.0f;
} // namespace

// Gives four values within a range, on multiples of step when one is set. It makes one four-lane
// draw in either case, so turning a spread on does not shift the later draws.
void MultiModeParameter::SampleRandom(XorShiftRandom4& random, float range, float step, float out[4])
{
    float u[4];
    random.NextFloat(u);
    if (step > 0.0f)
    {
        // Rounds the number of steps up so that a partial last step can be picked too. Range 1
        // with step 0.3 gives 4 starts, 0, 0.3, 0.6 and 0.9; a draw of 0.4 becomes 4 * 0.6 = 2.4,
        // floored to 2, so 0.6.
        float c = std::trunc(range / step);
        if (c < range / step)
            c += 1.0f;
        for (int j = 0; j < 4; ++j)
            out[j] = step * Floor(c * (1.0f - u[j]));
    }
    else
        for (int j = 0; j < 4; ++j)
            out[j] = range * (1.0f - u[j]);
}

// Sets the start values of the settings and restarts the sweeps. The mesh references and the mesh
// cache are left alone. CheckConsistency repeats several of these values as literals, so a changed
// default has to be changed there as well.
void ShapeModule::Reset()
{
    enabled = true;
    meshBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    type = kShapeCone;
    angle = 25.0f;
    length = 5.0f;
    boxThickness = {0, 0, 0};
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    m_Position = {0, 0, 0};
    m_Rotation = {0, 0, 0};
    m_Scale = {1, 1, 1};
    placementMode = kShapePlacementVertex;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    randomPositionAmount = 0.0f;
    radius.value = 1.0f;
    radius.mode = kMultiModeRandom;
    radius.spread = 0.0f;
    radius.speed.SetMode(kMinMaxCurveConstant, 1.0f);
    arc.value = 360.0f;
    arc.mode = kMultiModeRandom;
    arc.spread = 0.0f;
    arc.speed.SetMode(kMinMaxCurveConstant, 1.0f);
    for (float& p : loopPositions)
        p = 0.0f;
}

void ShapeModule::CheckConsistency()
{
    // The comparisons run as written, except that a NaN left by a range
    // clamp takes the field's default: no NaN reaches the particles.
    auto range = [](float& v, float lo, float hi, float def)
    {
        // Has to come before the clamp: std::clamp compares only, and a NaN passes through it
        // unchanged.
        if (std::isnan(v))
            v = def;
        v = std::clamp(v, lo, hi);
    };
    // Values in this range that Emit has no case for are kept; it leaves their particles at the
    // start values.
    type = std::clamp(type, 0, 17);
    range(angle, 0.0f, 90.0f, 25.0f);
    // The negated test sends NaN to 0 along with the negatives, so the finiteness test after it is
    // reached only by positive infinity.
    if (!(length > 0.0f))
        length = 0.0f;
    if (!std::isfinite(length))
        length = 5.0f;
    range(boxThickness.x, 0.0f, 1.0f, 0.0f);
    range(boxThickness.y, 0.0f, 1.0f, 0.0f);
    range(boxThickness.z, 0.0f, 1.0f, 0.0f);
    range(radiusThickness, 0.0f, 1.0f, 1.0f);
    // The same pattern with a floor: NaN and small values become 0.01, infinity becomes the
    // default.
    if (!(donutRadius > 0.01f))
        donutRadius = 0.01f;
    if (!std::isfinite(donutRadius))
        donutRadius = 0.2f;
    for (float* c : {&m_Scale.x, &m_Scale.y, &m_Scale.z})
    {
        // Negative and NaN scales become 0, which flattens the shape on that axis; an infinite one
        // becomes 1.
        if (!(*c > 0.0f))
            *c = 0.0f;
        if (!std::isfinite(*c))
            *c = 1.0f;
    }
    for (float* c : {&m_Position.x, &m_Position.y, &m_Position.z, &m_Rotation.x, &m_Rotation.y, &m_Rotation.z})
        if (!std::isfinite(*c))
            *c = 0.0f;
    placementMode = std::clamp(placementMode, 0, 2);
    range(randomDirectionAmount, 0.0f, 1.0f, 0.0f);
    range(sphericalDirectionAmount, 0.0f, 1.0f, 0.0f);
    if (!(randomPositionAmount > 0.0f) || !std::isfinite(randomPositionAmount))
        randomPositionAmount = 0.0f;
    if (!(radius.value > 0.01f))
        radius.value = 0.01f;
    if (!std::isfinite(radius.value))
        radius.value = 1.0f;
    range(radius.spread, 0.0f, 1.0f, 0.0f);
    range(arc.value, 0.0f, 360.0f, 360.0f);
    range(arc.spread, 0.0f, 1.0f, 0.0f);
    radius.speed.Sanitize(1.0f);
    arc.speed.Sanitize(1.0f);
    // Lengths past a million units (1e36 from stored data) overflow once the
    // shape's scale, offset and size multiply: they are cut to a million.
    constexpr float kMaxExtent = 1e6f;
    for (float* c : {&length, &donutRadius, &radius.value, &randomPositionAmount, &m_Scale.x, &m_Scale.y, &m_Scale.z})
        *c = std::min(*c, kMaxExtent);
    for (float* c : {&m_Position.x, &m_Position.y, &m_Position.z})
        *c = std::clamp(*c, -kMaxExtent, kMaxExtent);
}

// Advances the two sweeps used by the Loop and PingPong modes: entries 0 and 1 hold the radius
// sweep now and before, entries 2 and 3 the arc sweep. It belongs once before an update's
// emission, since ArcTheta spreads particles between the two values.
void ShapeModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, float dt)
{
    const float t = state.time / settings.lengthInSec;
    // The old value is saved before the new one is added; otherwise a frame's particles would all
    // land on one spot.
    loopPositions[1] = loopPositions[0];
    loopPositions[0] += dt * radius.speed.Evaluate(t, 1.0f);
    loopPositions[3] = loopPositions[2];
    // The arc sweep counts turns: an evaluated speed of 1 over 0.02 seconds adds 0.02, or 7.2
    // degrees. The sums run on unwrapped, and ArcTheta folds them into the range.
    loopPositions[2] += dt * arc.speed.Evaluate(t, 1.0f);
}

// The last step shared by the placing methods: blends the directions, offsets the points,
// transforms both and writes the rows. The random amount is a parameter because the cone mixes in
// its own and passes 0.
void ShapeModule::Finalize(Group& g, float randomDirection)
{
    ParticleStorage& p = *g.particles;
    const bool align = alignToDirection && p.Uses(kParticleGroupRotation3D);
    const bool axis = g.setAxis && p.Has(kParticleGroupAxisOfRotation);
    // The arrays are filled only when their amount is above 0, and the loop reads them under the
    // same tests. An amount of 0 therefore uses no draws.
    float u1[4], u2[4], v1[4], v2[4];
    if (randomDirection > 0.0f)
    {
        shapeRandom.NextFloat(u1);
        shapeRandom.NextFloat(u2);
    }
    if (randomPositionAmount > 0.0f)
    {
        shapeRandom.NextFloat(v1);
        shapeRandom.NextFloat(v2);
    }
    const Matrix4x4f& M = *g.M;
    const Matrix4x4f& E = *g.E;
    for (int j = 0; j < 4; ++j)
    {
        Vector3f d = NormalizeOr(g.d[j], {1, 0, 0});
        Vector3f pos = g.p[j];
        // A straight blend: 0 keeps the direction, 1 replaces it, and 0.5 gives the midpoint,
        // which is shorter than a unit vector until it is normalised below.
        if (randomDirection > 0.0f)
            d = d + (UnitFromDraws(u1[j], u2[j]) - d) * randomDirection;
        // Pulls towards the line from the shape's centre through the point. It uses the point
        // before the random offset is added, so that offset does not turn the direction.
        if (sphericalDirectionAmount > 0.0f)
            d = d + (NormalizeOr(pos, {1, 0, 0}) - d) * sphericalDirectionAmount;
        if (randomPositionAmount > 0.0f)
            pos = pos + UnitFromDraws(v1[j], v2[j]) * randomPositionAmount;
        // M places the point with the shape's own position, rotation and scale; E then acts as a
        // vector transform. The result is an offset, added to the position the row already holds.
        const Vector3f offset = E.MultiplyVector3(M.MultiplyPoint3(pos));
        // Normalising between the two transforms lets the shape's scale bend the direction without
        // changing its length, while scale in the emitter's matrix still reaches the velocity.
        const Vector3f v = E.MultiplyVector3(NormalizeOr(M.MultiplyVector3(d), {1, 0, 0}));
        // Four rows are written even when fewer remain before the particle count, so the columns
        // need room for a full last batch: starting at 5 with a count of 7 touches rows 5 to 8.
        const size_t i = g.row + size_t(j);
        p.Get(kParticlePositionX)[i] += offset.x;
        p.Get(kParticlePositionY)[i] += offset.y;
        p.Get(kParticlePositionZ)[i] += offset.z;
        p.Get(kParticleVelocityX)[i] = v.x;
        p.Get(kParticleVelocityY)[i] = v.y;
        p.Get(kParticleVelocityZ)[i] = v.z;
        if (align)
        {
            // Turns the shape-space direction into a pitch and a yaw. The pair cz, sz is its unit
            // heading in the XZ plane; straight up or down has no heading, and the values set
            // first stand in for it.
            const float h2 = d.x * d.x + d.z * d.z;
            float cz = 0.0f, sz = d.y;
            if (h2 > 1e-30f)
            {
                const float r = InvSqrt(h2);
                cz = d.z * r;
                sz = -d.x * r;
            }
            // The second argument works out to the horizontal length, so this is the elevation
            // angle. A direction along +X adds no pitch and a quarter turn of yaw; one along +Z
            // adds no pitch and half a turn. Both are added to the start rotation.
            p.Get(kParticleRotationX)[i] += Atan2(-d.y, d.z * cz - d.x * sz);
            p.Get(kParticleRotationY)[i] += Atan2(-sz, -cz);
        }
        if (axis)
        {
            // The axis is the direction turned a quarter turn in the XY plane, so +X gives +Y.
            // When the direction runs nearly along Z, with at most 0.1 left in that plane, the
            // particle's offset is used instead, and after that plain +Y.
            Vector3f a(-d.y, d.x, 0.0f);
            if (!(a.x * a.x + a.y * a.y > 0.01f))
                a = Vector3f(-offset.y, offset.x, 0.0f);
            const float l2 = a.x * a.x + a.y * a.y;
            if (l2 > 0.01f)
                a = a * (1.0f / std::sqrt(l2));
            else
                a = Vector3f(0, 1, 0);
            p.Get(kParticleAxisOfRotationX)[i] = a.x;
            p.Get(kParticleAxisOfRotationY)[i] = a.y;
            p.Get(kParticleAxisOfRotationZ)[i] = a.z;
        }
    }
}

// What the arc and edge shapes share in one emission call: the range A and
// its step, the radius, the thickness term, the cone angle's sine and
// cosine, and the call's emission state, first row and particle count.
struct ShapeModule::ArcPlacement
{
    // Radians for the arc shapes, the radius itself for the edge.
    float A;
    // Spacing of the allowed places, in the units of A; 0 means anywhere.
    float step;
    // Selects which pair of loop positions drives the sweep, and turns off the full-circle case of
    // the burst spread.
    bool edge;
    float R;
    // Lower end of the area share a cone point is drawn from, so the inner radius is its square
    // root: 0.25 leaves the inner half of the radius empty.
    float m;
    float sa;
    float ca;
    const EmissionState* emission;
    // Subtracted from a row to number the particles of this call from 0.
    size_t first;
    uint64_t n;
};

// Gives four places along the range for the rows starting at row, in radians or, for the edge, in
// units of length. Random is the one mode that draws; the others follow from the particle's number
// in the call, so they do not move the generator.
template <int32_t Mode> void ShapeModule::ArcTheta(const ArcPlacement& a, size_t row, float out[4])
{
    if constexpr (Mode == kMultiModeRandom)
    {
        MultiModeParameter::SampleRandom(shapeRandom, a.A, a.step, out);
        return;
    }
    else
    {
        const float A = a.A, step = a.step;
        for (int j = 0; j < 4; ++j)
        {
            const size_t k = row + size_t(j) - a.first;
            float t;
            if constexpr (Mode == kMultiModeLoop || Mode == kMultiModePingPong)
            {
                // The age fraction of the batch's k-th particle.
                const float age = std::clamp(a.emission->inverseCount * (a.emission->fraction + float(k)), 0.0f, 1.0f);
                // Edge positions are already lengths, while arc positions count turns and are
                // converted to radians.
                const float P = a.edge ? loopPositions[0] : loopPositions[2] * 3.1415927f * 2.0f;
                const float P0 = a.edge ? loopPositions[1] : loopPositions[3] * 3.1415927f * 2.0f;
                // Age 0 lands on the current sweep position and age 1 on the previous one, so one
                // frame's particles fill the path swept. With 1.0 now, 0.8 before and age 0.5 the
                // place is 0.9.
                t = P + (P0 - P) * age;
                // Snapping comes before the wrap, so steps are counted along the unwrapped sweep.
                if (step > 0.0f)
                    t = step * Floor(t / step);
                if constexpr (Mode == kMultiModeLoop)
                {
                    // Wraps into the range and keeps the direction of travel: with A = 2, 5
                    // becomes 1, and -0.5 becomes 1.5. A quotient that is not finite subtracts
                    // nothing, which keeps NaN out of the subtraction.
                    const float qt = t / A;
                    const float tr = std::isfinite(qt) ? std::trunc(qt) : 0.0f;
                    t = t - A * tr;
                    if (t < 0.0f)
                        t += A;
                }
                else if (A > 0.0f)
                {
                    const float x = t * Reciprocal(A);
                    // Folds the sweep into a there-and-back path of length 2: 0.25 stays, 1.25
                    // comes back to about 0.75, and negative positions mirror the positive ones.
                    float qq = std::fabs(x - 2.0f * std::trunc(x / 2.0f));
                    // The small subtraction matters at the turning point: an exact 1 would be
                    // taken to 0 by the floor below and jump to the start of the range, while
                    // 0.999999 stays at its end.
                    if (qq >= 1.0f)
                        qq = 2.0f - qq - 0.000001f;
                    qq = qq - Floor(qq);
                    t = A * qq;
                }
                else
                    t = 0.0f;
            }
            else
            {
                // On a full circle the end is the start again, so n particles need n gaps: 4 give
                // 0, 90, 180 and 270 degrees. On a partial arc both ends are used: 4 over 180
                // degrees give 0, 60, 120 and 180. A single particle sits at the start, with no
                // division by zero.
                float D;
                if (!a.edge && arc.value == 360.0f)
                    D = float(a.n);
                else
                    D = a.n == 1 ? 1.0f : float(a.n) - 1.0f;
                t = D > 0.0f ? A * (float(k) * Reciprocal(D)) : 0.0f;
                if (step > 0.0f)
                    t = step * Floor(t / step);
            }
            // Anything not finite goes to the start of the range, so it cannot reach SinCos or a
            // position.
            out[j] = std::isfinite(t) ? t : 0.0f;
        }
    }
}

// Places points on the cone's base disc and tilts each direction outwards by how far from the
// centre the point lies.
template <int32_t Mode> void ShapeModule::EmitCone(Group& g, const ArcPlacement& a, size_t first, size_t count)
{
    for (size_t row = first; row < count; row += 4)
    {
        g.row = row;
        float th[4], u1[4], ua[4], ub[4];
        ArcTheta<Mode>(a, row, th);
        shapeRandom.NextFloat(u1);
        if (randomDirectionAmount > 0.0f)
        {
            // Drawn only when needed, and after the placement draws.
            shapeRandom.NextFloat(ua);
            shapeRandom.NextFloat(ub);
        }
        for (int j = 0; j < 4; ++j)
        {
            // The root of a uniform value spreads points evenly over the ring's area; a uniform
            // radius would crowd them at the centre.
            const float r = Sqrt(Lerp(1.0f, a.m, u1[j]));
            float sn, cs;
            SinCos(th[j], sn, cs);
            const float bx = r * cs, by = r * sn;
            g.p[j] = Vector3f(a.R * bx, a.R * by, 0.0f);
            float px = bx, py = by;
            // Mixes the base point with a random one on the unit disc, 0.1 to 1 from the centre,
            // before the tilt is applied. Both lie within the disc, so even a full amount cannot
            // lean the direction past the cone's angle.
            if (randomDirectionAmount > 0.0f)
            {
                float s2, c2;
                SinCos((1.0f - ua[j]) * kTwoPi, s2, c2);
                const float rho = Sqrt(Lerp(1.0f, 0.01f, ub[j]));
                px = bx + (rho * c2 - bx) * randomDirectionAmount;
                py = by + (rho * s2 - by) * randomDirectionAmount;
            }
            // At the rim this is a unit vector leaning by the full angle, about (0.42, 0, 0.91)
            // for 25 degrees; nearer the centre it is steeper and shorter, and Finalize normalises
            // it.
            g.d[j] = Vector3f(a.sa * px, a.sa * py, a.ca);
        }
        // The cone took its random direction itself.
        Finalize(g, 0.0f);
    }
}

// Starts on the base disc as EmitCone does, then moves each point a random way along its own
// direction. Randomised directions are left to Finalize, so they do not affect where the point
// lies.
template <int32_t Mode> void ShapeModule::EmitConeVolume(Group& g, const ArcPlacement& a, size_t first, size_t count)
{
    for (size_t row = first; row < count; row += 4)
    {
        g.row = row;
        float th[4], u1[4], ul[4];
        ArcTheta<Mode>(a, row, th);
        shapeRandom.NextFloat(u1);
        shapeRandom.NextFloat(ul);
        for (int j = 0; j < 4; ++j)
        {
            const float r = Sqrt(Lerp(1.0f, a.m, u1[j]));
            float sn, cs;
            SinCos(th[j], sn, cs);
            const float bx = r * cs, by = r * sn;
            g.p[j] = Vector3f(a.R * bx, a.R * by, 0.0f);
            const Vector3f d(a.sa * bx, a.sa * by, a.ca);
            const float l2 = d.x * d.x + d.y * d.y + d.z * d.z;
            // The direction is shorter than 1 inside the rim, so it is normalised first to make
            // the travel a true distance: a length of 5 and a draw of 0.5 move the point 2.5
            // units.
            if (l2 > 1e-30f)
                g.p[j] = g.p[j] + d * (InvSqrt(l2) * length * ul[j]);
            g.d[j] = d;
        }
        Finalize(g, randomDirectionAmount);
    }
}

// Uses the point itself as the outward direction; Finalize normalises it.
template <int32_t Mode> void ShapeModule::EmitCircle(Group& g, const ArcPlacement& a, size_t first, size_t count)
{
    for (size_t row = first; row < count; row += 4)
    {
        g.row = row;
        float th[4], u1[4];
        ArcTheta<Mode>(a, row, th);
        shapeRandom.NextFloat(u1);
        for (int j = 0; j < 4; ++j)
        {
            // Interpolates the radius itself, so points are denser towards the centre than on the
            // cone's base. The inner limit stays at 0.01 or more, because a point at the exact
            // centre would have no direction.
            const float dist = Lerp(a.R, std::max(0.01f, a.R - a.R * radiusThickness), u1[j]);
            float sn, cs;
            SinCos(th[j], sn, cs);
            g.p[j] = g.d[j] = Vector3f(dist * cs, dist * sn, 0.0f);
        }
        Finalize(g, randomDirectionAmount);
    }
}

template <int32_t Mode>
void ShapeModule::EmitSingleSidedEdge(Group& g, const ArcPlacement& a, size_t first, size_t count)
{
    for (size_t row = first; row < count; row += 4)
    {
        g.row = row;
        float th[4];
        ArcTheta<Mode>(a, row, th);
        for (int j = 0; j < 4; ++j)
        {
            // Stretches a place in 0 to R over the whole edge: with R = 2, places 0, 1 and 2
            // become x = -2, 0 and 2.
            g.p[j] = Vector3f(2.0f * th[j] - a.R, 0.0f, 0.0f);
            g.d[j] = Vector3f(0, 1, 0);
        }
        Finalize(g, randomDirectionAmount);
    }
}

// Combines two angles: the arc place runs around the ring, and a random one runs around the tube.
template <int32_t Mode> void ShapeModule::EmitDonut(Group& g, const ArcPlacement& a, size_t first, size_t count)
{
    const float D = donutRadius;
    for (size_t row = first; row < count; row += 4)
    {
        g.row = row;
        float th[4], u1[4], u2[4];
        ArcTheta<Mode>(a, row, th);
        shapeRandom.NextFloat(u1);
        shapeRandom.NextFloat(u2);
        for (int j = 0; j < 4; ++j)
        {
            float sp, cp, sq, cq;
            SinCos(th[j], sp, cp);
            SinCos((1.0f - u1[j]) * kTwoPi, sq, cq);
            // Distance from the tube's centre line: thickness 0 keeps points on the surface, 1
            // lets them in to 0.01.
            const float rho = Lerp(D, std::max(0.01f, D - D * radiusThickness), u2[j]);
            // Points from the tube's centre line to the particle, not from the donut's centre, so
            // the inner side emits towards the hole.
            g.d[j] = Vector3f(cp * cq, sp * cq, sq);
            g.p[j] = Vector3f(cp * (a.R + rho * cq), sp * (a.R + rho * cq), rho * sq);
        }
        Finalize(g, randomDirectionAmount);
    }
}

// Picks the placing method by shape, with the mode already fixed as a template argument so that
// the inner loops do not test it. Emit sends five shape types here, which is why the default can
// stand for the donut.
template <int32_t Mode> void ShapeModule::EmitAlongArc(Group& g, const ArcPlacement& a, size_t first, size_t count)
{
    switch (type)
    {
    case kShapeCone:
        EmitCone<Mode>(g, a, first, count);
        break;
    case kShapeConeVolume:
        EmitConeVolume<Mode>(g, a, first, count);
        break;
    case kShapeCircle:
        EmitCircle<Mode>(g, a, first, count);
        break;
    case kShapeSingleSidedEdge:
        EmitSingleSidedEdge<Mode>(g, a, first, count);
        break;
    default:
        EmitDonut<Mode>(g, a, first, count);
        break;
    }
}

// Places the rows from first up to the particle count. They must already hold their start values,
// since positions, rotations and colours are added to or multiplied. Mesh shapes also need
// PrepareMesh to have run.
void ShapeModule::Emit(const ParticleSystemState& state, ParticleStorage& particles, const EmissionState& emission,
                       const Matrix4x4f& emitter, size_t first, bool setAxis, uint64_t n)
{
    const size_t count = particles.Count();
    if (first >= count)
        return;
    const Quaternionf q = EulerToQuaternion(m_Rotation * 0.017453292f, kOrderZXY);
    const Vector3f S(m_Scale.x * state.shapeScale.x, m_Scale.y * state.shapeScale.y, m_Scale.z * state.shapeScale.z);
    Matrix4x4f M;
    M.MakeTRS(m_Position, q, S);
    Matrix4x4f E = emitter;
    // The translation is removed because Finalize adds offsets to positions already in the rows.
    E.SetPosition({0, 0, 0});
    Group g{&particles, 0, {}, {}, &M, &E, setAxis};

    const float R = radius.value;
    // Never falls below 0.01, so even full thickness keeps a small core empty. The round shapes
    // use it as a share of area or volume, not as a radius.
    const float m = std::max(1.0f - radiusThickness, 0.01f);
    const bool edge = type == kShapeSingleSidedEdge;
    const MultiModeParameter& param = edge ? radius : arc;
    // The edge is measured by its radius; the other arc shapes turn degrees into radians, 360
    // becoming 2 * pi.
    const float A = edge ? radius.value : arc.value / 360.0f * 2.0f * 3.1415927f;
    // A spread so fine that the range holds more steps than a float counts
    // exactly (a denormal one from stored data overflows the count to
    // infinity) places continuously, as no spread does.
    float step = A * param.spread;
    // The negated tests also catch NaN. The spread is a share of the range: 0.1 of a full circle
    // is a step of 36 degrees.
    if (!(step > 0.0f) || !(A / step <= kMaxSpreadSteps))
        step = 0.0f;
    float sa = 0.0f, ca = 1.0f;
    SinCos(angle / 360.0f * 2.0f * 3.1415927f, sa, ca);
    const ArcPlacement arcPlacement{A, step, edge, R, m, sa, ca, &emission, first, n};
    switch (type)
    {
    case kShapeCone:
    case kShapeConeVolume:
    case kShapeCircle:
    case kShapeSingleSidedEdge:
    case kShapeDonut:
        // The variant is chosen once per call, by the placing mode.
        switch (param.mode)
        {
        case kMultiModeRandom:
            EmitAlongArc<kMultiModeRandom>(g, arcPlacement, first, count);
            break;
        case kMultiModeLoop:
            EmitAlongArc<kMultiModeLoop>(g, arcPlacement, first, count);
            break;
        case kMultiModePingPong:
            EmitAlongArc<kMultiModePingPong>(g, arcPlacement, first, count);
            break;
        // Takes the burst spread and any mode value not listed above.
        default:
            EmitAlongArc<kMultiModeBurstSpread>(g, arcPlacement, first, count);
            break;
        }
        return;
    default:
        break;
    }

    // Shapes without an arc: each case fills the four points and directions, then control falls to
    // the shared Finalize call.
    for (size_t row = first; row < count; row += 4)
    {
        g.row = row;
        float u1[4], u2[4], u3[4];
        float randomDirection = randomDirectionAmount;
        switch (type)
        {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            shapeRandom.NextFloat(u1);
            shapeRandom.NextFloat(u2);
            shapeRandom.NextFloat(u3);
            for (int j = 0; j < 4; ++j)
            {
                float z = (1.0f - u1[j]) - u1[j];
                const float s = Sqrt(1.0f - z * z);
                float sn, cs;
                SinCos((1.0f - u2[j]) * kTwoPi, sn, cs);
                // The cube root of a uniform value fills the ball evenly by volume, as the square
                // root does for a disc; m leaves the core empty.
                const float r = Cbrt(Lerp(1.0f, m, u3[j]));
                // Mirroring the lower half upwards keeps the spread even and uses the same draws
                // as the sphere.
                if (type == kShapeHemisphere)
                    z = std::fabs(z);
                g.p[j] = g.d[j] = Vector3f(s * cs, s * sn, z) * (R * r);
            }
            break;
        }
        case kShapeBox:
            shapeRandom.NextFloat(u1);
            shapeRandom.NextFloat(u2);
            shapeRandom.NextFloat(u3);
            for (int j = 0; j < 4; ++j)
            {
                // Each coordinate is 0.5 minus its draw, so a draw of 0.2 gives 0.3. This is a
                // unit cube round the origin; its size comes from the shape's scale in M.
                g.p[j] = Vector3f(0.5f * (1.0f - u1[j]) - 0.5f * u1[j], 0.5f * (1.0f - u2[j]) - 0.5f * u2[j],
                                  0.5f * (1.0f - u3[j]) - 0.5f * u3[j]);
                g.d[j] = Vector3f(0, 0, 1);
            }
            break;
        case kShapeBoxShell:
        case kShapeBoxEdge:
        {
            // Seven draws per batch, with the axis choice in the middle; reordering them changes
            // the particles a seed gives.
            uint32_t r4[4];
            float u5[4], u6[4], u7[4];
            shapeRandom.NextFloat(u1);
            shapeRandom.NextFloat(u2);
            shapeRandom.NextFloat(u3);
            shapeRandom.Next(r4);
            shapeRandom.NextFloat(u5);
            shapeRandom.NextFloat(u6);
            shapeRandom.NextFloat(u7);
            for (int j = 0; j < 4; ++j)
            {
                float c[3] = {0.5f * (1.0f - u1[j]) - 0.5f * u1[j], 0.5f * (1.0f - u2[j]) - 0.5f * u2[j],
                              0.5f * (1.0f - u3[j]) - 0.5f * u3[j]};
                // A shrink factor per axis: thickness 0 keeps the surface, and 0.2 gives factors
                // between 0.8 and 1.
                const float t[3] = {Lerp(1.0f, 1.0f - boxThickness.x, u5[j]), Lerp(1.0f, 1.0f - boxThickness.y, u6[j]),
                                    Lerp(1.0f, 1.0f - boxThickness.z, u7[j])};
                const uint32_t f = r4[j] % 3u;
                for (uint32_t i = 0; i < 3; ++i)
                {
                    // Pushing one axis to its limit puts the point on a face; pushing the two
                    // others puts it on an edge. The coordinate's sign picks the side.
                    const bool snap = type == kShapeBoxShell ? i == f : i != f;
                    if (snap)
                        c[i] = std::signbit(c[i]) ? -0.5f : 0.5f;
                    // Applied after the snap, so thickness pulls the point inwards: x = 0.1 snaps
                    // to 0.5, and a factor of 0.9 makes it 0.45.
                    c[i] *= t[i];
                }
                g.p[j] = Vector3f(c[0], c[1], c[2]);
                g.d[j] = Vector3f(0, 0, 1);
            }
            break;
        }
        case kShapeMesh:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        {
            // The samplers need at least one triangle. Without a usable mesh the rows keep their
            // start values.
            if (mesh.table.Empty())
                return;
            ShapeMeshPoints pts;
            if (placementMode == kShapePlacementVertex)
                SampleMeshVertex(mesh.table, mesh.vertices, m_MeshNormalOffset, shapeRandom, pts);
            else if (placementMode == kShapePlacementEdge)
                SampleMeshEdge(mesh.table, mesh.vertices, m_MeshNormalOffset, shapeRandom, pts);
            else
                SampleMeshTriangle(mesh.table, mesh.vertices, m_MeshNormalOffset, shapeRandom, pts);
            for (int j = 0; j < 4; ++j)
            {
                g.p[j] = pts.position[j];
                g.d[j] = pts.normal[j];
                const size_t i = row + size_t(j);
                // Multiplies into the start colour, so a white mesh colour leaves it as it was.
                if (m_UseMeshColors)
                    particles.Colors()[i] = MultiplyColorBytes(particles.Colors()[i], pts.color[j]);
            }
            break;
        }
        default:
            // Legacy values keep the start values the emission wrote.
            return;
        }
        Finalize(g, randomDirection);
    }
}

// Returns the cache to its empty state. The channel pointers read from the shared data in place,
// so they must not be used once its reference is given up; table and channels are cleared in the
// same call.
void ShapeMeshCache::Release()
{
    if (data)
        SharedMeshData::Release(data);
    data = nullptr;
    meshID = 0;
    table.Clear();
    vertices = ShapeMeshVertices();
    SetSkinning(nullptr);
}

// Takes over the caller's reference to the pose and gives up the one held before. The pointer in
// the channels is a plain copy for the samplers and has to change with it.
void ShapeMeshCache::SetSkinning(SkinningData* pose)
{
    SkinningData::Release(skinning);
    skinning = pose;
    vertices.skin = pose;
}

namespace
{
// The colour of each used sub-mesh from the renderer's material of the same
// index: its "_Color", else its "_TintColor", else white. Read again every
// update, so a material's colour change shows at once; nothing but white
// without a renderer or with the mesh colours off.
void GatherSubMeshColors(ShapeModule& shape, const Renderer* renderer)
{
    dynamic_array<uint32_t>& colors = shape.mesh.table.SubMeshColors();
    static FastPropertyName s_Color("_Color"), s_TintColor("_TintColor");
    for (size_t slot = 0; slot < colors.size(); ++slot)
    {
        uint32_t c = 0xFFFFFFFFu;
        // With one sub-mesh chosen the table has a single slot, so the material index comes from
        // the setting; otherwise slot and sub-mesh have the same number.
        const int32_t s = shape.m_UseMeshMaterialIndex ? shape.m_MeshMaterialIndex : int32_t(slot);
        if (shape.m_UseMeshColors && renderer && s >= 0 && s < renderer->GetMaterialCount())
            if (auto* m = dynamic_object_cast<Material>(PPtrToObject(renderer->GetMaterial(s))))
            {
                if (m->HasProperty(s_Color))
                    c = m->GetColor(s_Color).ToBytes().AsUInt32();
                else if (m->HasProperty(s_TintColor))
                    c = m->GetColor(s_TintColor).ToBytes().AsUInt32();
            }
        colors[slot] = c;
    }
}

// Runs the gathering on every way out of the mesh preparation.
struct SubMeshColorGathering
{
    ShapeModule& shape;
    const Renderer* renderer;
    ~SubMeshColorGathering() { GatherSubMeshColors(shape, renderer); }
};
} // namespace

// Resolves the mesh behind the current shape type, keeps the cached table while the mesh data is
// unchanged, and otherwise rebuilds it. Types without a mesh find no source and empty the cache.
// Emit and CalculateBounds use what this leaves behind.
void ShapeModule::PrepareMesh(const Matrix4x4f& worldToSystem)
{
    Mesh* source = nullptr;
    SkinningData* pose = nullptr;
    const Renderer* renderer = nullptr;
    // Stays at zero size when nothing is resolved, so bounds of an earlier mesh cannot linger.
    meshBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (type == kShapeMesh)
    {
        source = dynamic_object_cast<Mesh>(PPtrToObject(m_Mesh));
        if (source && source->GetSubMeshCount() > 0)
            meshBounds = source->GetSubMesh(0).localAABB;
    }
    else if (type == kShapeMeshRenderer)
    {
        if (auto* r = dynamic_object_cast<MeshRenderer>(PPtrToObject(m_MeshRenderer)))
        {
            source = dynamic_object_cast<Mesh>(PPtrToObject(r->GetMeshInstanceID()));
            renderer = r;
            meshBounds = r->GetLocalAABB();
        }
    }
    else if (type == kShapeSkinnedMeshRenderer)
    {
        // The pose first: it may give the mesh new shared data, which the
        // table below must then be built from.
        if (auto* r = dynamic_object_cast<SkinnedMeshRenderer>(PPtrToObject(m_SkinnedMeshRenderer)))
        {
            // From here the pose is held by this method, and each way out must hand it to the
            // cache or release it.
            pose = r->PrepareSkinningData(worldToSystem);
            source = r->GetMesh();
            renderer = r;
            meshBounds = r->GetLocalAABB();
        }
    }
    // Created after the renderer is known, because it copies the pointer, and before the first
    // return, so the colours are filled after whichever path ran, including a rebuild that changes
    // the number of slots.
    const SubMeshColorGathering gathering{*this, renderer};
    if (!source)
    {
        SkinningData::Release(pose);
        mesh.Release();
        return;
    }
    // Clamped before the table is built, so a chosen index past the end uses the last sub-mesh. A
    // mesh without sub-meshes leaves the setting alone.
    const uint32_t subMeshCount = source->GetSubMeshCount();
    if (subMeshCount > 0)
        m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, int32_t(subMeshCount) - 1);
    // Takes a reference that must either end up in the cache or be released.
    SharedMeshData* data = source->AcquireSharedMeshData();
    const bool lookup = placementMode != kShapePlacementVertex;
    // Comparing pointers is enough: the cache's own reference keeps the old data alive, so new
    // data cannot appear at the same address. A table that came out empty is not tried again until
    // the data changes.
    if (data == mesh.data && source->GetInstanceID() == mesh.meshID)
    {
        SharedMeshData::Release(data);
        // The same data: rebuilt only for the lookup a placement other than Vertex needs.
        if (!(lookup && mesh.table.Lookup().empty() && !mesh.table.Empty()))
        {
            // The pose belongs to this update and is replaced even when the table stays.
            mesh.SetSkinning(pose);
            return;
        }
        // Taken again because the extra reference was just given back and the Release below drops
        // the cache's own; without it the data could be freed while the table is built from it.
        data = source->AcquireSharedMeshData();
    }
    mesh.Release();
    mesh.meshID = source->GetInstanceID();
    mesh.data = data;
    mesh.SetSkinning(pose);
    const VertexData& vd = data->vertexData;
    const ChannelInfo& pos = vd.GetChannel(kShaderChannelVertex);
    uint32_t stride = 0;
    const uint8_t* positions = vd.GetChannelPointer(kShaderChannelVertex, 0, &stride);
    // Positions must be at least three floats. Otherwise the table stays empty and the shape
    // places nothing.
    if (!positions || pos.format != kVertexFormatFloat || pos.dimension < 3)
        return;
    ShapeMeshVertices& v = mesh.vertices;
    v.positions = positions;
    v.positionStride = stride;
    v.vertexCount = vd.GetVertexCount();
    const ChannelInfo& nrm = vd.GetChannel(kShaderChannelNormal);
    // Normals are optional; in any other format the channel keeps its defaults, which read as
    // zero.
    if (const uint8_t* n = vd.GetChannelPointer(kShaderChannelNormal, 0, &stride);
        n && nrm.format == kVertexFormatFloat && nrm.dimension >= 3)
    {
        v.normals = n;
        v.normalStride = stride;
    }
    const ChannelInfo& col = vd.GetChannel(kShaderChannelColor);
    if (const uint8_t* c = vd.GetChannelPointer(kShaderChannelColor, 0, &stride); c && m_UseMeshColors)
    {
        // Accepts four floats, four components of another format read as bytes, or one packed
        // colour. Other layouts are dropped and the sub-mesh colours are used.
        if (col.format == kVertexFormatFloat && col.dimension == 4)
            v.floatColors = true;
        else if (col.dimension != 4 && !(col.format == kVertexFormatColor && col.dimension == 1))
            c = nullptr;
        if (c)
        {
            v.colors = c;
            v.colorStride = stride;
        }
    }
    // The used sub-meshes: all of them, or the chosen one.
    dynamic_array<ShapeMeshSubMesh> used(kMemTempAlloc);
    const uint32_t indexCount = data->GetIndexCount();
    for (uint32_t s = 0; s < subMeshCount; ++s)
    {
        if (m_UseMeshMaterialIndex && int32_t(s) != m_MeshMaterialIndex)
            continue;
        const SubMesh& sm = data->subMeshes[s];
        ShapeMeshSubMesh u;
        // The -1 makes Build refuse the whole table, not just this sub-mesh.
        u.topology = sm.topology == kPrimitiveTriangles ? 0 : (sm.topology == kPrimitiveTriangleStrip ? 1 : -1);
        u.indexCount = sm.indexCount;
        // Indices are 16 bits wide, so a byte offset of 600 is index 300. The 64-bit type keeps
        // the sum below from wrapping round and passing the range test.
        const uint64_t firstIndex = sm.firstByte / 2;
        if (indexCount > 0 && firstIndex + sm.indexCount <= indexCount)
            u.indices = data->GetIndices() + firstIndex;
        used.push_back(u);
    }
    if (!mesh.table.Build(v, used.data(), used.size(), lookup))
        mesh.table.Clear();
}

// Fills box with the minimum corner in 0 to 2 and the maximum in 3 to 5: first the shape's extent,
// then its scale, then the reach of the emission directions times U and L. Both factors are
// references and may come back changed.
void ShapeModule::CalculateBounds(float box[6], const Vector3f& K, float& L, float& U) const
{
    const float R = radius.value;
    const float a = angle / 360.0f * 2.0f * 3.1415927f;
    const float sa = std::sin(a), ca = std::cos(a);
    auto set = [&](float x0, float y0, float z0, float x1, float y1, float z1)
    {
        box[0] = x0;
        box[1] = y0;
        box[2] = z0;
        box[3] = x1;
        box[4] = y1;
        box[5] = z1;
    };
    switch (type)
    {
    case kShapeSphere:
        set(-R, -R, -R, R, R, R);
        break;
    case kShapeHemisphere:
        set(-R, -R, 0, R, R, R);
        break;
    case kShapeCone:
        set(-R, -R, -0.0f, R, R, 0);
        break;
    case kShapeBox:
    case kShapeBoxShell:
    case kShapeBoxEdge:
        set(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        break;
    case kShapeMesh:
    case kShapeMeshRenderer:
    case kShapeSkinnedMeshRenderer:
    {
        const Vector3f lo = meshBounds.GetMin(), hi = meshBounds.GetMax();
        set(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        break;
    }
    case kShapeConeVolume:
    {
        // The rim at the far end: the base radius plus the sideways part of the slope.
        const float e = R + length * sa;
        set(-e, -e, -0.0f, e, e, length * ca);
        break;
    }
    // Flat shapes get 0.1 of depth so that the box has some volume before scaling.
    case kShapeCircle:
        set(-R, -R, -0.1f, R, R, 0.1f);
        break;
    case kShapeSingleSidedEdge:
        set(-R, -0.1f, -0.1f, R, 0.1f, 0.1f);
        break;
    case kShapeDonut:
    {
        const float e = R + donutRadius;
        set(-e, -e, -donutRadius, e, e, donutRadius);
        break;
    }
    default:
        break;
    }
    // Scaling comes before the travel is added, so the shape's scale does not stretch the distance
    // travelled.
    const float scale[3] = {m_Scale.x * K.x, m_Scale.y * K.y, m_Scale.z * K.z};
    for (int i = 0; i < 3; ++i)
    {
        box[i] *= scale[i];
        box[i + 3] *= scale[i];
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f dmin(inf, inf, inf), dmax(-inf, -inf, -inf);
    auto range = [&](Vector3f lo, Vector3f hi)
    {
        dmin = lo;
        dmax = hi;
    };
    if (randomDirectionAmount > 0.0f)
    {
        // The cone mixes random directions within its own angle, so its range stays narrow; other
        // shapes can then emit any way.
        if (type == kShapeCone)
            range({-sa, -sa, 0}, {sa, sa, 1});
        else if (type != kShapeConeShell)
        {
            range({-1, -1, -1}, {1, 1, 1});
            // Random directions reach both ways, so only the size of the factors matters.
            L = std::fabs(L);
            U = std::fabs(U);
        }
    }
    else
        switch (type)
        {
        case kShapeSphere:
        case kShapeMesh:
        case kShapeCircle:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
        case kShapeDonut:
            range({-1, -1, -1}, {1, 1, 1});
            break;
        case kShapeHemisphere:
            range({-1, -1, 0}, {1, 1, 1});
            break;
        case kShapeCone:
        case kShapeConeVolume:
            range({-sa, -sa, 0}, {sa, sa, 1});
            break;
        case kShapeBox:
        case kShapeBoxShell:
        case kShapeBoxEdge:
            // Box shapes emit along +Z, so only that side grows.
            range({0, 0, 0}, {0, 0, 1});
            break;
        case kShapeSingleSidedEdge:
            range({0, 0, 0}, {0, 1, 0});
            break;
        default:
            break;
        }
    const float dn[3] = {dmin.x, dmin.y, dmin.z}, dx[3] = {dmax.x, dmax.y, dmax.z};
    // Taking the smaller or larger keeps the value against a NaN candidate.
    auto smaller = [](float cur, float cand) { return cand < cur ? cand : cur; };
    auto larger = [](float cur, float cand) { return cand > cur ? cand : cur; };
    for (int i = 0; i < 3; ++i)
    {
        // Travel by U starts from the box's sides: a side at 0.5 with direction 1 and U = 3 moves
        // to 3.5. A bound can only grow here.
        box[i] = smaller(box[i], box[i] + dn[i] * U);
        box[i + 3] = larger(box[i + 3], box[i + 3] + dx[i] * U);
        // Travel by L is measured from the origin, not from the sides. L may be negative, which
        // swaps the ends, so they are sorted first: directions 0 to 1 with L = -2 cover -2 to 0.
        const float a0 = dn[i] * L, a1 = dx[i] * L;
        const float lo = smaller(a0, a1), hi = larger(a0, a1);
        box[i] = smaller(box[i], lo);
        box[i + 3] = larger(box[i + 3], hi);
    }
}
