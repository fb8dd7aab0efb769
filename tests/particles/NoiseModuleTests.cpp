// The noise module: cells and fractions of the lattice, the analytic
// derivatives against hand-worked points and against finite differences of
// an independent value-noise reference, the curl's axes, layers, remap,
// damping, the scroll, the job split, the per-step writes and the size pass,
// its defaults and its checks after loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/NoiseModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace particle_test;

namespace
{
// The reference permutation of improved gradient noise, typed in on its own.
const int kRefPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int Perm(int i)
{
    // The mask wraps sums of a hash and a cell back into the table: 255 + 255 + 1 = 511 gives
    // entry 255. Callers can therefore add corner offsets without a check.
    return kRefPerm[i & 255];
}

double RefFade(double t)
{
    // The curve runs from 0 at t = 0 to 1 at t = 1 with slope 0 at both ends, so the gradient of
    // the noise stays continuous from one cell to the next.
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// The noise value (no derivatives) of the gradient lattice, in double: the
// derivatives under test are compared with its central differences.
double RefValue(int dim, const double* x)
{
    static const double s = 0.70710677;
    static const double g2[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {s, s}, {-s, s}, {s, -s}, {-s, -s}};
    // Twelve edge directions, with four of them repeated in rows 12 to 15 so that the low four
    // bits of a hash pick a row directly.
    static const double g3[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                     {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                     {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};
    int c[3];
    double t[3];
    for (int a = 0; a < dim; ++a)
    {
        const double fl = std::floor(x[a]);
        // Taking the floor before the mask makes negative coordinates continue the lattice: x =
        // -0.5 has floor -1, cell 255 and fraction 0.5. Truncation would give cell 0 and a
        // negative fraction.
        c[a] = int(fl) & 255;
        t[a] = x[a] - fl;
    }
    double n = 0;
    for (int corner = 0; corner < (1 << dim); ++corner)
    {
        // Bit a of the corner number is its offset along axis a, so the loop visits 2, 4 or 8
        // corners for one, two or three dimensions.
        int o[3] = {corner & 1, (corner >> 1) & 1, (corner >> 2) & 1};
        // The hash is chained axis by axis, and the order x, y, z is part of the result. For the
        // 2D origin it is Perm(0) = 151, then Perm(151 + 0) = 17.
        int h = Perm(c[0] + o[0]);
        for (int a = 1; a < dim; ++a)
            h = Perm(h + c[a] + o[a]);
        double contribution = 0, weight = 1;
        for (int a = 0; a < dim; ++a)
        {
            // In 1D the gradient is just a sign, taken from the lowest bit of the hash: 151 is odd
            // and gives -1, 160 is even and gives +1.
            const double g = dim == 1 ? ((h & 1) ? -1.0 : 1.0) : dim == 2 ? g2[h & 7][a] : g3[h & 15][a];
            contribution += g * (t[a] - o[a]);
            const double F = RefFade(t[a]);
            // The far corner on an axis gets F and the near one 1 - F. The products over the
            // corners add up to 1, so the result is a weighted mean of the corner contributions.
            weight *= o[a] ? F : 1 - F;
        }
        n += weight * contribution;
    }
    return n;
}

// d n(p f) / d p_axis, times the dimension's range factor.
double RefDerivative(int dim, const double* p, double f, int axis)
{
    const double range = dim == 1 ? 2.0 : dim == 2 ? 1.4142135 : 1.0;
    const double h = 1e-5;
    // p holds dim coordinates; the rest stay 0.
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    for (int k = 0; k < dim; ++k)
        a[k] = b[k] = p[k] * f;
    // The step is h in p, hence h * f in lattice units, while the division below is by 2h alone.
    // That leaves the factor f of the chain rule in the result: the 1D slope -2 at the origin for
    // f = 1 becomes -4 for f = 2.
    a[axis] += h * f;
    b[axis] -= h * f;
    return range * (RefValue(dim, a) - RefValue(dim, b)) / (2 * h);
}

// The 1D noise vector written out: offsets from the system seed, potentials
// A, B, C, curl, strength, damping.
void RefVector1D(const NoiseModule& m, uint32_t systemSeed, const float pos[3], double out[3])
{
    XorShiftRandom r(systemSeed);
    double o[3];
    // The three draws must be taken in the order x, y, z from one generator, since a different
    // order would move the field.
    for (double& v : o)
        v = 100.0 * double(r.NextFloat());
    const double f = m.frequency;
    const double X = pos[0] + o[0], Y = pos[1] + o[1], Z = pos[2] + o[2];
    // The derivative reads three coordinates; a 1D field uses the first.
    const double A[3] = {Z + m.scrollOffset, 0, 0}, B[3] = {X + 100 + m.scrollOffset, 0, 0},
                 C[3] = {Y + m.scrollOffset, 0, 0};
    // The three potentials swap coordinates: A follows z, B follows x and C follows y. The results
    // below then go to y, z and x in that order, which is what the test of one coordinate per
    // component relies on.
    const double a1 = RefDerivative(1, A, f, 0), b1 = RefDerivative(1, B, f, 0), c1 = RefDerivative(1, C, f, 0);
    // The derivative carries a factor f, and damping divides it out again, so the strength alone
    // sets the size of the vector.
    const double Q = m.damping ? 1 / f : 1;
    // The scalar stands for the whole strength here. This holds for a constant strength on shared
    // axes, one octave and no remap, which is what OneDimensional leaves in place.
    const double s = m.strength.GetScalar();
    out[0] = Q * s * c1;
    out[1] = Q * s * a1;
    out[2] = Q * s * b1;
}

// Three particles from one burst at 0, standing still.
void ModuleTestBurst(ParticleSystem& ps)
{
    // With the rate at 0 the particle count comes from the burst alone, and with start speed 0 any
    // movement must come from the noise. A lifetime of 5 keeps the three alive through the short
    // runs.
    InitialModule& initial = ps.GetModules().initial;
    initial.startLifetime.SetMode(kMinMaxCurveConstant, 5.0f);
    initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    EmissionModule& e = ps.GetModules().emission;
    e.rateOverTime.SetMode(kMinMaxCurveConstant, 0.0f);
    e.burstCount = 1;
    e.bursts[0].countCurve.SetMode(kMinMaxCurveConstant, 3.0f);
}

NoiseModule OneDimensional(float frequency, bool damping)
{
    NoiseModule m;
    m.enabled = true;
    // Quality 0 selects the 1D field, the one that RefVector1D writes out. The fields not set here
    // keep their defaults, such as strength 1 and one octave.
    m.quality = 0;
    m.frequency = frequency;
    m.damping = damping;
    return m;
}
} // namespace

TEST(NoiseSampling, TheTableIsAPermutationStartingAsPublished)
{
    std::vector<int> seen(256, 0);
    for (int v : kRefPerm)
        seen[size_t(v)]++;
    // The table holds 256 entries, so one mistyped value would leave some number counted 0 times
    // and another counted twice.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(seen[size_t(k)], 1) << k;
    const int start[10] = {151, 160, 137, 91, 90, 15, 131, 13, 201, 95};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(kRefPerm[k], start[k]);
}

TEST(NoiseSampling, CellsAndFractions)
{
    // The product p * f is split, not p: 3.0 at f = 0.5 is 1.5, so cell 1 and fraction 0.5.
    // -256.25 has floor -257, which wraps to 255 with fraction 0.75. The last two rows ask for a
    // cell in range even for a coordinate far beyond an int and for NaN; 128 is the low byte of
    // 2147483520, the largest float below 2^31.
    const struct
    {
        float p, f;
        int32_t cell;
        float fraction;
    } rows[] = {{-0.5f, 1.0f, 255, 0.5f},     {0.25f, 2.0f, 0, 0.5f}, {256.75f, 1.0f, 0, 0.75f},
                {-256.25f, 1.0f, 255, 0.75f}, {3.0f, 0.5f, 1, 0.5f},  {-3.0f, 1.0f, 253, 0.0f},
                {1e20f, 1.0f, 128, 0.0f},     {NAN, 1.0f, 0, 0.0f}};
    for (const auto& r : rows)
    {
        // Both start at values that no row expects, so an output that is left unwritten fails the
        // comparison.
        int32_t cell = -1;
        float fraction = -1.0f;
        NoiseCell(r.p, r.f, cell, fraction);
        EXPECT_EQ(cell, r.cell) << r.p;
        EXPECT_FLOAT_EQ(fraction, r.fraction) << r.p;
    }
}

// Worked by hand: P[0] = 151 (odd, -1), P[1] = 160 (even, +1); at t = 0.25
// fade = 0.103515625 and fade' = 1.0546875, so n' = -1 + 0.20703125 - 0.52734375.
TEST(NoiseSampling, OneDimensionalDerivativesAtChosenPoints)
{
    // The expected values are 2 * f * n'. At t = 0.5 between gradients -1 and +1 the terms cancel
    // to 0. At t = 0.25 n' is -1.3203125, giving -2.640625 for f = 1. The last row reaches the
    // same t through 0.125 * 2 and doubles that to -5.28125. In the third row 2.0 * 0.5 lands on
    // lattice point 1, so 2 * 0.5 * 1 = 1.
    const struct
    {
        float p, f, d1;
    } rows[] = {{0.0f, 1.0f, -2.0f}, {1.0f, 1.0f, 2.0f},        {2.0f, 0.5f, 1.0f},
                {0.5f, 1.0f, 0.0f},  {0.25f, 1.0f, -2.640625f}, {0.125f, 2.0f, -5.28125f}};
    for (const auto& r : rows)
    {
        const NoiseDerivativePair d = NoiseDerivatives1D(r.p, r.f);
        EXPECT_NEAR(d.d1, r.d1, 1e-5f) << r.p;
        // A 1D field has no second axis, so d2 must be exactly 0, not merely small.
        EXPECT_EQ(d.d2, 0.0f);
    }
}

// At the lattice origin only corner 0 counts: 2D hashes P[P[0]] = P[151] = 17,
// gradient 17 & 7 = 1 (-1, 0); 3D hashes P[P[151]] = P[17] = 36, gradient
// 36 & 15 = 4 (1, 0, 1).
TEST(NoiseSampling, LatticePointsGiveTheCornerGradient)
{
    // At t = 0 both the fade and its slope are 0, so the other corners add neither value nor
    // slope. What remains is the gradient times the range factor and f: -1 * 1.4142135 in 2D, and
    // 1 * 1 * 2 for the 3D call with f = 2.
    const NoiseDerivativePair d2 = NoiseDerivatives2D(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(d2.d1, -1.4142135f, 1e-6f);
    EXPECT_NEAR(d2.d2, 0.0f, 1e-6f);
    const NoiseDerivativePair d3 = NoiseDerivatives3D(0.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_NEAR(d3.d1, 2.0f, 1e-6f);
    EXPECT_NEAR(d3.d2, 0.0f, 1e-6f);
}

TEST(NoiseSampling, DerivativesMatchDifferencesOfTheNoiseValue)
{
    // The points include negative coordinates, and 100.9 at f = 2.75 gives about 277.5, past the
    // 256-cell wrap. The tolerance below has to cover float rounding at such coordinates as well
    // as the error of the differences.
    const double points[][3] = {{0.3, 1.7, 2.2}, {-4.6, 0.05, 9.9}, {12.25, -7.5, 3.125}, {100.9, 55.4, -0.7}};
    for (double f : {0.5, 1.0, 2.75})
        for (const auto& p : points)
        {
            SCOPED_TRACE(testing::Message() << p[0] << " " << p[1] << " " << p[2] << " f " << f);
            const NoiseDerivativePair a = NoiseDerivatives1D(float(p[0]), float(f));
            EXPECT_NEAR(a.d1, RefDerivative(1, p, f, 0), 2e-3);
            const NoiseDerivativePair b = NoiseDerivatives2D(float(p[0]), float(p[1]), float(f));
            EXPECT_NEAR(b.d1, RefDerivative(2, p, f, 0), 2e-3);
            EXPECT_NEAR(b.d2, RefDerivative(2, p, f, 1), 2e-3);
            const NoiseDerivativePair c = NoiseDerivatives3D(float(p[0]), float(p[1]), float(p[2]), float(f));
            // The 3D result also holds just two derivatives, along x and y, so the z slope is not
            // compared.
            EXPECT_NEAR(c.d1, RefDerivative(3, p, f, 0), 2e-3);
            EXPECT_NEAR(c.d2, RefDerivative(3, p, f, 1), 2e-3);
        }
}

TEST(NoiseSampling, OneLayerRepeatsEvery256OverTheFrequency)
{
    for (float f : {1.0f, 0.5f, 4.0f})
    {
        // A shift by 256 / f moves p * f by exactly 256 cells. The coordinates are multiples of
        // 1/16 and the frequencies powers of two, so the shifted positions are exact in float and
        // rounding of the input cannot hide a wrong wrap.
        const float period = 256.0f / f;
        const float p[3] = {1.375f, 2.625f, 0.8125f};
        const NoiseDerivativePair a = NoiseDerivatives3D(p[0], p[1], p[2], f);
        const NoiseDerivativePair b = NoiseDerivatives3D(p[0] + period, p[1] - period, p[2] + 2 * period, f);
        EXPECT_NEAR(a.d1, b.d1, 1e-4f) << f;
        EXPECT_NEAR(a.d2, b.d2, 1e-4f) << f;
        EXPECT_NEAR(NoiseDerivatives1D(p[0], f).d1, NoiseDerivatives1D(p[0] - period, f).d1, 1e-4f);
    }
}

// Layer 0 at f = 1 gives -2 at the origin, layer 1 at f = 2 gives -4.
TEST(NoiseSampling, LayersAreTheWeightedMean)
{
    const float origin[3] = {0, 0, 0};
    // The sum is divided by the sum of the weights. Two layers with multiplier 1 give (-2 - 4) / 2
    // = -3, and with 0.5 they give (-2 - 0.5 * 4) / 1.5. A multiplier of 0 removes the later
    // layers whatever their number, so four layers still give -2.
    const struct
    {
        int layers;
        float multiplier, expected;
    } rows[] = {{1, 0.5f, -2.0f}, {2, 0.0f, -2.0f}, {4, 0.0f, -2.0f}, {2, 1.0f, -3.0f}, {2, 0.5f, -4.0f / 1.5f}};
    for (const auto& r : rows)
    {
        const NoiseDerivativePair d = FractalNoiseDerivatives(1, origin, 1.0f, r.layers, 2.0f, r.multiplier);
        EXPECT_NEAR(d.d1, r.expected, 1e-5f) << r.layers << " " << r.multiplier;
    }
}

// At the origin with zero offsets the three 1D potentials sit on lattice
// points: A and C in cell 0 (P 151, odd): -2f; B in cell 100 f & 255, whose
// entry gives z: P[100] = 1 (odd), P[200] = 238 (even), P[144] = 207 (odd).
TEST(NoiseSampling, NoiseVectorOfChosenSettings)
{
    const float origin[3] = {0, 0, 0}, zero[3] = {0, 0, 0};
    // The last row traced: at f = 4 the raw slope is -8, damping divides by 4 to -2, and strength
    // 0.5 makes it -1. For z the cell is 400 & 255 = 144, whose odd entry gives the same sign. At
    // f = 2 cell 200 is even, so z alone is positive.
    const struct
    {
        float frequency;
        bool damping;
        float strength;
        float expected, expectedZ;
    } rows[] = {{1.0f, false, 1.0f, -2.0f, -2.0f},
                {1.0f, false, 3.0f, -6.0f, -6.0f},
                {2.0f, false, 1.0f, -4.0f, 4.0f},
                {2.0f, true, 1.0f, -2.0f, 2.0f},
                {4.0f, true, 0.5f, -1.0f, -1.0f}};
    for (const auto& r : rows)
    {
        NoiseModule m = OneDimensional(r.frequency, r.damping);
        m.strength.SetMode(kMinMaxCurveConstant, r.strength);
        float N[3];
        m.NoiseVector(origin, zero, 0.5f, 77u, N);
        EXPECT_NEAR(N[0], r.expected, 1e-5f) << r.frequency << " " << r.damping;
        EXPECT_NEAR(N[1], r.expected, 1e-5f) << r.frequency << " " << r.damping;
        EXPECT_NEAR(N[2], r.expectedZ, 1e-5f) << r.frequency << " " << r.damping;
    }
    // Damping keeps the magnitude; without it the field grows with f.
    NoiseModule m = OneDimensional(0.000001f, true);
    // The frequency is set to 0 past the checks made on loading, and dividing by it must still
    // give a finite vector. z joins the others at -2, because a point 100 units away still lies
    // next to lattice point 0 when the frequency is nearly 0.
    m.frequency = 0.0f;
    float N[3];
    m.NoiseVector(origin, zero, 0.0f, 1u, N);
    for (float v : N)
        EXPECT_NEAR(v, -2.0f, 1e-4f);
}

TEST(NoiseSampling, OneDimensionalComponentsFollowOneCoordinateEach)
{
    NoiseModule m = OneDimensional(1.0f, false);
    const float offsets[3] = {3.3f, 1.1f, 7.7f};
    const float base[3] = {0.4f, 0.9f, 0.2f};
    float N0[3];
    m.NoiseVector(base, offsets, 0.0f, 5u, N0);
    // Moving along x changes only z, along y only x, along z only y.
    const int changes[3] = {2, 0, 1};
    for (int axis = 0; axis < 3; ++axis)
    {
        float moved[3] = {base[0], base[1], base[2]};
        moved[axis] += 0.3f;
        float N[3];
        m.NoiseVector(moved, offsets, 0.0f, 5u, N);
        // The unaffected components are compared for exact equality, since they do not read the
        // moved coordinate and so repeat the same arithmetic.
        for (int k = 0; k < 3; ++k)
            if (k == changes[axis])
                EXPECT_GT(std::fabs(N[k] - N0[k]), 1e-3f) << axis;
            else
                EXPECT_EQ(N[k], N0[k]) << axis << " " << k;
    }
    // In 3D the x component follows more than one coordinate.
    m.quality = 2;
    // The base vector has to be taken again after the change of quality. Comparing 3D samples with
    // the 1D base would make every axis appear to matter.
    m.NoiseVector(base, offsets, 0.0f, 5u, N0);
    int varies = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        float moved[3] = {base[0], base[1], base[2]};
        moved[axis] += 0.3f;
        float N[3];
        m.NoiseVector(moved, offsets, 0.0f, 5u, N);
        varies += std::fabs(N[0] - N0[0]) > 1e-4f;
    }
    // The 1D field would score 1 here, as its x component follows y alone.
    EXPECT_GE(varies, 2);
}

TEST(NoiseSampling, RemapWithTheDefaultLineKeepsTheFieldAndARampMapsIt)
{
    const float offsets[3] = {3.3f, 1.1f, 7.7f};
    const float pos[3] = {0.4f, 0.9f, 0.2f};
    // With f = 0.5 the range 2f is 1, which is the limit used in the loop below, and damping is
    // off so that no further scale enters.
    NoiseModule plain = OneDimensional(0.5f, false);
    NoiseModule remapped = plain;
    remapped.remapEnabled = true;
    // Inside +-2f a component comes out unchanged, beyond it the line's end.
    int inside = 0, beyond = 0;
    // Remap turns a component R into the time (R / 2f + 1) / 2 and multiplies the curve's value by
    // 2f. For R = 0.5 the time is 0.75, the default line gives 0.5 and R is unchanged. For R = 1.4
    // the time is held at 1 and the result is 1.
    for (int step = 0; step < 40; ++step)
    {
        const float at[3] = {pos[0] + 0.37f * float(step), pos[1] - 0.23f * float(step), pos[2] + 0.11f * float(step)};
        float a[3], b[3];
        plain.NoiseVector(at, offsets, 0.0f, 5u, a);
        remapped.NoiseVector(at, offsets, 0.0f, 5u, b);
        for (int k = 0; k < 3; ++k)
            if (std::fabs(a[k]) <= 1.0f)
            {
                ++inside;
                EXPECT_NEAR(a[k], b[k], 1e-5f);
            }
            else
            {
                ++beyond;
                EXPECT_NEAR(b[k], a[k] > 0.0f ? 1.0f : -1.0f, 1e-5f);
            }
    }
    // Both counts must be above 0, or one of the two branches would have passed without a single
    // comparison.
    EXPECT_GT(inside, 0);
    EXPECT_GT(beyond, 0);
    // A ramp from 0 to 1: the origin's R = -2f lies at time 0 and becomes 0;
    // separate axes take remapY's constant for y: 2f x 0.25.
    NoiseModule ramp = OneDimensional(1.0f, false);
    ramp.remapEnabled = true;
    MakeRamp(ramp.remap, 0.0f, 1.0f, 1.0f);
    ramp.separateAxes = true;
    ramp.remapY.SetMode(kMinMaxCurveConstant, 0.25f);
    ramp.remapZ.SetMode(kMinMaxCurveTwoConstants, 0.75f);
    // The lower constant is far from the upper one, so any use of it would show in z: 2f * 0.75 =
    // 1.5 is expected, while -5 would pull the result well below.
    ramp.remapZ.SetMinScalar(-5.0f);
    const float origin[3] = {0, 0, 0}, zero[3] = {0, 0, 0};
    float N[3];
    ramp.NoiseVector(origin, zero, 0.0f, 5u, N);
    EXPECT_NEAR(N[0], 0.0f, 1e-6f);
    EXPECT_NEAR(N[1], 0.5f, 1e-6f);
    EXPECT_NEAR(N[2], 1.5f, 1e-6f); // the upper constant
}

TEST(NoiseModule, ScrollAdvancesOnlyInTheMainPass)
{
    ModuleRows rows(4);
    NoiseModule m;
    m.enabled = true;
    m.scrollSpeed.SetMode(kMinMaxCurveConstant, 2.0f);
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    // Each call scrolls by speed times step, 2 * 0.1, once and not per particle, so three calls
    // reach 0.6 and not 2.4.
    for (int k = 0; k < 3; ++k)
        m.Update(rows.settings, 0.5f, rows.p, 0, 4, dt, true);
    EXPECT_NEAR(m.scrollOffset, 0.6f, 1e-6f);
    // The same call with the last argument false must leave the offset alone, or a pass outside
    // the main one would shift the field for the particles handled later.
    m.Update(rows.settings, 0.5f, rows.p, 0, 4, dt, false);
    EXPECT_NEAR(m.scrollOffset, 0.6f, 1e-6f);
    m.ResetScrollOffset();
    EXPECT_EQ(m.scrollOffset, 0.0f);
}

TEST(NoiseModule, JobsHoldAtMost500Particles)
{
    // The count is rounded up to whole jobs, and the share of each is rounded up to a multiple of
    // 4. For 1001 that is 3 jobs, 1001 / 3 rounded up to 336, and the last one takes the remaining
    // 329. Job starts therefore stay on groups of four rows.
    const struct
    {
        size_t n;
        std::vector<std::pair<size_t, size_t>> ranges;
    } rows[] = {{0, {}},
                {4, {{0, 4}}},
                {500, {{0, 500}}},
                {501, {{0, 252}, {252, 501}}},
                {1001, {{0, 336}, {336, 672}, {672, 1001}}}};
    for (const auto& r : rows)
    {
        NoiseModule::JobRange out[8];
        const int count = NoiseModule::SplitJobs(0, r.n, out, 8);
        // The count is asserted first because the loop below uses it to index the expected ranges.
        ASSERT_EQ(size_t(count), r.ranges.size()) << r.n;
        for (int k = 0; k < count; ++k)
        {
            EXPECT_EQ(out[k].first, r.ranges[size_t(k)].first) << r.n;
            EXPECT_EQ(out[k].end, r.ranges[size_t(k)].second) << r.n;
        }
    }
}

// 501 particles (two jobs) against the written-out 1D field.
TEST(NoiseModule, UpdateAddsTheFieldToVelocityAndRecordsIt)
{
    const size_t n = 501;
    ModuleRows rows(n, 30.0f);
    rows.settings.randomSeed = 4242u;
    // The records exist only in storage with their groups enabled. A bare storage has no system to
    // do that, so the test does it before the update.
    rows.p.Enable(kParticleGroupNoiseSum);
    rows.p.Enable(kParticleGroupNoiseSample);
    for (size_t i = 0; i < rows.p.Rows(); ++i)
    {
        rows.At(kParticlePositionX, i) = 0.37f * float(i);
        rows.At(kParticlePositionY, i) = -0.11f * float(i);
        rows.At(kParticlePositionZ, i) = 5.0f + 0.05f * float(i);
        // Starting at 1 shows that the update adds to the velocity: x must end at 1 + 2 * N, where
        // an overwrite would give 2 * N.
        rows.At(kParticleAnimatedVelocityX, i) = 1.0f;
    }
    NoiseModule m = OneDimensional(0.5f, true);
    m.positionAmount.SetMode(kMinMaxCurveConstant, 2.0f);
    m.scrollSpeed.SetMode(kMinMaxCurveConstant, 1.0f);
    const float dt[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    m.Update(rows.settings, 0.0f, rows.p, 0, n, dt, true);
    EXPECT_NEAR(m.scrollOffset, 0.25f, 1e-6f);
    // Steps of 25 run from 0 to 500, so the samples fall in both jobs, [0, 252) and [252, 501),
    // and include the very last particle.
    for (size_t i = 0; i < n; i += 25)
    {
        const float pos[3] = {rows.At(kParticlePositionX, i), rows.At(kParticlePositionY, i),
                              rows.At(kParticlePositionZ, i)};
        double N[3];
        // The reference reads the scroll offset after the update, already at 0.25. The comparison
        // therefore holds only if the update scrolls first and samples afterwards.
        RefVector1D(m, 4242u, pos, N);
        SCOPED_TRACE(i);
        EXPECT_NEAR(rows.At(kParticleAnimatedVelocityX, i), 1.0 + 2.0 * N[0], 3e-3);
        EXPECT_NEAR(rows.At(kParticleAnimatedVelocityY, i), 2.0 * N[1], 3e-3);
        EXPECT_NEAR(rows.At(kParticleAnimatedVelocityZ, i), 2.0 * N[2], 3e-3);
        for (int k = 0; k < 3; ++k)
        {
            // The position amount of 2 scales the velocity but not the records: the sample is N
            // itself and the sum is N times the step of 0.25.
            EXPECT_NEAR(rows.At(ParticleFloatStream(kParticleNoiseSampleX + k), i), N[k], 2e-3);
            EXPECT_NEAR(rows.At(ParticleFloatStream(kParticleNoiseSumX + k), i), 0.25 * N[k], 1e-3);
        }
    }
    // Rotation stays while the amount's scalar is 0, even with a minimum of 5.
    EXPECT_EQ(rows.At(kParticleRotationZ, 7), 0.0f);
}

TEST(NoiseModule, RotationTurnsByTheFieldTimesTheAmount)
{
    ModuleRows rows(4);
    rows.p.Enable(kParticleGroupNoiseSample);
    NoiseModule m = OneDimensional(1.0f, false);
    // The upper constant 0 is the amount's scalar, and it alone decides whether rotation is
    // touched. The lower constant 5 must not turn the pass on.
    m.rotationAmount.SetMode(kMinMaxCurveTwoConstants, 0.0f);
    m.rotationAmount.SetMinScalar(5.0f);
    const float dt[4] = {0.5f, 0.5f, 1.0f, 0.0f};
    m.Update(rows.settings, 0.0f, rows.p, 0, 4, dt, true);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rows.At(kParticleRotationZ, i), 0.0f);
    m.rotationAmount.SetMode(kMinMaxCurveConstant, 2.0f);
    m.Update(rows.settings, 0.0f, rows.p, 0, 4, dt, true);
    for (size_t i = 0; i < 4; ++i)
    {
        // The rotation uses the z sample and the particle's own step, so the third turns twice as
        // far as the first and the fourth, with step 0, not at all. The rotations are still 0 from
        // the first update, so no earlier turn has to be subtracted.
        const float Nz = rows.At(kParticleNoiseSampleZ, i);
        EXPECT_NE(Nz, 0.0f);
        EXPECT_NEAR(rows.At(kParticleRotationZ, i), dt[i] * 0.008726646f * 2.0f * Nz, 1e-6f) << i;
    }
}

TEST(NoiseModule, SizePassScalesAndNeverGoesNegative)
{
    ModuleRows rows(4);
    rows.p.Enable(kParticleGroupNoiseSample);
    rows.p.Enable(kParticleGroupCurrentSize);
    const float sample[4] = {0.5f, -4.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        rows.At(kParticleSizeX, i) = 2.0f;
        rows.At(kParticleCurrentSizeX, i) = 3.0f;
        rows.At(kParticleNoiseSampleX, i) = sample[i];
    }
    NoiseModule m;
    // The current size stays at 3 here, although a scale of 1 applied to the stored size would
    // have written 2. An amount of 0 skips the pass altogether.
    m.UpdateSize(rows.p, false, 0, 4); // amount 0: nothing
    EXPECT_EQ(rows.At(kParticleCurrentSizeX, 0), 3.0f);
    m.sizeAmount.SetMode(kMinMaxCurveConstant, 1.0f);
    m.UpdateSize(rows.p, false, 0, 4);
    // The factor is max(0, 1 + 0.5 * sample * amount). Sample 0.5 gives 2 * 1.25 = 2.5, and sample
    // -4 gives -1, which is held at 0. With false the pass starts from the stored size 2 and
    // ignores the current 3.
    const float fromSize[4] = {2.5f, 0.0f, 2.0f, 3.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(rows.At(kParticleCurrentSizeX, i), fromSize[i]) << i;
    for (size_t i = 0; i < 4; ++i)
        rows.At(kParticleCurrentSizeX, i) = 4.0f;
    // With true the pass scales the current size, so 4 * 1.25 = 5. That is why the values are set
    // back to 4 first: the call before has overwritten them.
    m.UpdateSize(rows.p, true, 0, 4);
    const float fromCurrent[4] = {5.0f, 0.0f, 4.0f, 6.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(rows.At(kParticleCurrentSizeX, i), fromCurrent[i]) << i;
}

TEST(NoiseModule, AQualityOutOfRangeIsReportedAndLeavesParticles)
{
    ModuleRows rows(4);
    NoiseModule m;
    m.quality = 5;
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    // The capture must exist before the update, which writes the message. The module is still
    // disabled here, so the message also shows that Update does not check enabled before the
    // quality.
    LogCapture log;
    m.Update(rows.settings, 0.0f, rows.p, 0, 4, dt, true);
    EXPECT_NE(log.Take().find("Unexpected number of dimensions passed to particle noise"), std::string::npos);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rows.At(kParticleAnimatedVelocityX, i), 0.0f);
}

TEST(NoiseModule, DefaultsOfANewModule)
{
    NoiseModule m;
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.strength.GetScalar(), 1.0f);
    EXPECT_EQ(m.strengthY.GetScalar(), 1.0f);
    EXPECT_EQ(m.strengthZ.GetScalar(), 1.0f);
    EXPECT_FALSE(m.separateAxes);
    EXPECT_EQ(m.frequency, 0.5f);
    EXPECT_TRUE(m.damping);
    EXPECT_EQ(m.octaves, 1);
    EXPECT_EQ(m.octaveMultiplier, 0.5f);
    EXPECT_EQ(m.octaveScale, 2.0f);
    EXPECT_EQ(m.quality, 2);
    EXPECT_EQ(m.scrollSpeed.GetScalar(), 0.0f);
    EXPECT_FALSE(m.remapEnabled);
    EXPECT_EQ(m.positionAmount.GetScalar(), 1.0f);
    EXPECT_EQ(m.rotationAmount.GetScalar(), 0.0f);
    EXPECT_EQ(m.sizeAmount.GetScalar(), 0.0f);
    EXPECT_EQ(m.scrollOffset, 0.0f);
    // The sample at 0.25 tells a straight line from an eased one: the line gives -1 + 2 * 0.25 =
    // -0.5. The middle would not, since both pass through 0 there.
    for (const MinMaxCurve* c : {&m.remap, &m.remapY, &m.remapZ})
    {
        EXPECT_EQ(c->GetState(), kMinMaxCurveCurve);
        EXPECT_NEAR(c->Evaluate(0.0f, 1.0f), -1.0f, 1e-6f);
        EXPECT_NEAR(c->Evaluate(0.25f, 1.0f), -0.5f, 1e-6f);
        EXPECT_NEAR(c->Evaluate(1.0f, 1.0f), 1.0f, 1e-6f);
    }
}

TEST(NoiseModule, LoadingClampsTheSettingsButNotTheAmounts)
{
    // The first row goes below the lower limits, apart from quality and strength, which go above
    // theirs, and the second row does the reverse. The third stays inside and must come back
    // unchanged, except that a NaN frequency becomes the lower limit 0.0001.
    const struct
    {
        float frequency;
        int32_t octaves, quality;
        float multiplier, scale, strength;
        float keptFrequency;
        int32_t keptOctaves, keptQuality;
        float keptMultiplier, keptScale, keptStrength;
    } rows[] = {{0.0f, 0, 5, -1.0f, 0.5f, 2e6f, 0.0001f, 1, 2, 0.0f, 1.0f, 100000.0f},
                {2e5f, 7, -1, 3.0f, 9.0f, -2e6f, 100000.0f, 4, 0, 1.0f, 4.0f, -100000.0f},
                {NAN, 2, 1, 0.25f, 3.0f, 7.0f, 0.0001f, 2, 1, 0.25f, 3.0f, 7.0f}};
    for (const auto& r : rows)
    {
        auto ps = MakeObject<ParticleSystem>();
        NoiseModule& m = ps->GetModules().noise;
        m.frequency = r.frequency;
        m.octaves = r.octaves;
        m.quality = r.quality;
        m.octaveMultiplier = r.multiplier;
        m.octaveScale = r.scale;
        m.strength.SetMode(kMinMaxCurveConstant, r.strength);
        // 5e6 lies far beyond the 100000 at which the strength is held, so its return shows that
        // the amounts have no such limit.
        m.positionAmount.SetMode(kMinMaxCurveConstant, 5e6f);
        m.sizeAmount.SetMode(kMinMaxCurveTwoConstants, 3.0f);
        m.sizeAmount.SetMinScalar(-9e6f);
        // A value other than 0 is needed to show that the offset is left out of the stored form.
        m.scrollOffset = 4.0f;
        const std::vector<uint8_t> bytes = WriteObject(*ps);
        // Reading goes into a second object, so the expected values cannot be left over from the
        // assignments above.
        auto back = MakeObject<ParticleSystem>();
        ReadObject(*back, bytes);
        const NoiseModule& b = back->GetModules().noise;
        SCOPED_TRACE(r.frequency);
        EXPECT_FLOAT_EQ(b.frequency, r.keptFrequency);
        EXPECT_EQ(b.octaves, r.keptOctaves);
        EXPECT_EQ(b.quality, r.keptQuality);
        EXPECT_FLOAT_EQ(b.octaveMultiplier, r.keptMultiplier);
        EXPECT_FLOAT_EQ(b.octaveScale, r.keptScale);
        EXPECT_FLOAT_EQ(b.strength.GetScalar(), r.keptStrength);
        EXPECT_FLOAT_EQ(b.positionAmount.GetScalar(), 5e6f);
        EXPECT_FLOAT_EQ(b.sizeAmount.GetMinScalar(), -9e6f);
        EXPECT_EQ(b.scrollOffset, 0.0f); // never stored
    }
}

TEST(NoiseModule, PropertyWritesAreNotClamped)
{
    SystemHolder h;
    const ParticleSystemPropertyBinding binding;
    int32_t key = 0;
    // Each value lies outside the range that loading enforces, for example 0 against the lower
    // limit 0.0001 for the frequency, and must still read back exactly.
    const struct
    {
        const char* name;
        float value;
    } rows[] = {{"NoiseModule.frequency", 0.0f},
                {"NoiseModule.octaveMultiplier", -1.0f},
                {"NoiseModule.octaveScale", 0.5f},
                {"NoiseModule.strength.scalar", 2e6f}};
    for (const auto& r : rows)
    {
        ASSERT_TRUE(binding.Bind(r.name, key));
        binding.Set(h.ps(), key, r.value);
        EXPECT_EQ(binding.Get(h.ps(), key), r.value) << r.name;
    }
    ASSERT_TRUE(binding.Bind("NoiseModule.damping", key));
    binding.Set(h.ps(), key, 0.0f);
    EXPECT_FALSE(h.ps().GetModules().noise.damping);
    // A flag is set by any value other than 0. Converting 0.0005 to an integer first would give 0
    // and clear it.
    binding.Set(h.ps(), key, 0.0005f);
    EXPECT_TRUE(h.ps().GetModules().noise.damping);
}

// Through the system's step: the module runs in the chain, its rows exist,
// the size pass scales the current size by the recorded sample, and the scroll
// grows once per main step.
TEST(NoiseModule, RunsInTheSystemsStepAndSizePass)
{
    SystemHolder h;
    MakePlain(h.ps());
    // The clock's maximum is raised above the 0.25 steps used below, so that the expected scroll
    // can count on their full length.
    TestClock().maximum = 1.0f;
    ParticleSystem& ps = h.ps();
    ModuleTestBurst(ps);
    NoiseModule& noise = ps.GetModules().noise;
    noise.enabled = true;
    noise.sizeAmount.SetMode(kMinMaxCurveConstant, 1.0f);
    noise.scrollSpeed.SetMode(kMinMaxCurveConstant, 2.0f);
    ps.Play();
    for (int k = 0; k < 2; ++k)
    {
        TestClock().now += 0.25f;
        ps.Update(0, 0, 0.25f);
    }
    // Two steps of 0.25 at speed 2 give 1.0. A scroll made once per job or per particle would
    // overshoot.
    EXPECT_NEAR(noise.scrollOffset, 1.0f, 1e-5f);
    const ParticleStorage& p = ps.GetStorage();
    ASSERT_EQ(p.Count(), 3u);
    // Nothing in this test enables the groups, so the system itself must have done it for an
    // enabled noise module. The asserts come before the reads of those rows.
    ASSERT_TRUE(p.Has(kParticleGroupNoiseSample));
    ASSERT_TRUE(p.Has(kParticleGroupNoiseSum));
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const float sample = p.Get(kParticleNoiseSampleX)[i];
        EXPECT_NE(sample, 0.0f);
        EXPECT_NE(p.Get(kParticleNoiseSumX)[i], 0.0f);
        // The size is rebuilt from the stored one in each step. Scaling the current size of the
        // step before would multiply the factors of both steps.
        EXPECT_FLOAT_EQ(p.Get(kParticleCurrentSizeX)[i],
                        p.Get(kParticleSizeX)[i] * std::max(0.0f, 1.0f + 0.5f * sample));
        // Start speed 0: every movement is the field's.
        EXPECT_NE(p.Get(kParticlePositionX)[i], 0.0f);
    }
}

// A particle born into the row of one that died starts its noise records at
// 0, custom data too: nothing of the dead particle's field is carried over.
TEST(NoiseModule, ABornParticleStartsItsNoiseRecordsAtZero)
{
    const int streams[] = {kParticleNoiseSumX,    kParticleNoiseSumY,    kParticleNoiseSumZ,   kParticleNoiseSampleX,
                           kParticleNoiseSampleY, kParticleNoiseSampleZ, kParticleCustomData0X};
    ParticleStorage p;
    p.Enable(kParticleGroupNoiseSum);
    p.Enable(kParticleGroupNoiseSample);
    p.Enable(kParticleGroupCustomData0);
    p.Resize(8);
    for (int s : streams)
        for (size_t i = 0; i < 8; ++i)
            p.Get(ParticleFloatStream(s))[i] = 7.0f;
    // The last four die; four new ones take their rows.
    for (size_t i = 8; i-- > 4;)
        p.Kill(i);
    // Rows 4 to 7 are in use again, the ones that held 7 for the dead particles. After Start their
    // records must read 0, while rows 0 to 3, which never died, keep their 7.
    p.Resize(8);
    InitialModule initial;
    initial.Start(p, Matrix4x4f::identity, 4, 0.0f);
    for (size_t i = 0; i < 8; ++i)
        for (int s : streams)
            EXPECT_EQ(p.Get(ParticleFloatStream(s))[i], i < 4 ? 7.0f : 0.0f) << i << " " << s;
}
