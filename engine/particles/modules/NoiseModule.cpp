/*
 * Pushes particles along a swirling gradient-noise field and lets the same field turn and resize
 * them. The free functions return slopes of the noise instead of its value; NoiseVector combines
 * three such samples into a curl, then applies the remap and the strength. Update advances the
 * scroll, splits the rows into jobs and waits for them, while UpdateRange adds to velocity and
 * rotation and stores the noise sample. UpdateSize reads that stored sample, so it has to run
 * after Update. The bindings at the end expose the settings by a fixed index.
 */
#include "engine/particles/modules/NoiseModule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

namespace
{
// The permutation of improved gradient noise, twice, so that an index up to
// 511 needs no wrap.
constexpr int32_t kPermutationBase[256] = {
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

struct PermutationTable
{
    int32_t p[512];
    PermutationTable()
    {
        for (int i = 0; i < 512; ++i)
            p[i] = kPermutationBase[i & 255];
    }
};
// Filled once during static initialisation and constant afterwards, so concurrent jobs read it
// without locking.
const PermutationTable kPermutation;

// There is no bounds check. Callers pass a hash and a cell, each at most 255, plus a corner step
// of 1, so the index peaks at 511.
inline int32_t P(int32_t i)
{
    return kPermutation.p[i];
}

constexpr float kS = 0.70710677f;
// The diagonals use kS so that all eight gradients have length 1.
constexpr float kGradients2D[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {kS, kS}, {-kS, kS}, {kS, -kS}, {-kS, -kS}};
// Twelve distinct directions, with four of them repeated to fill 16 entries, so that a hash can
// pick one with a mask instead of a division.
constexpr float kGradients3D[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                       {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                       {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};

// Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join smoothly. Fade(0.5) is
// 0.125 * 4 = 0.5.
inline float Fade(float t)
{
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}
// The exact derivative of Fade, 30 t² (t - 1)²; the two must be changed together. It is 0 at both
// ends and 1.875 at 0.5.
inline float FadeDerivative(float t)
{
    return 30.0f * t * t * (t * (t - 2.0f) + 1.0f);
}

// The dimension's noise at frequency f, unlayered.
NoiseDerivativePair Sample(int dimension, const float* p, float f)
{
    switch (dimension)
    {
    case 1:
        return NoiseDerivatives1D(p[0], f);
    case 2:
        return NoiseDerivatives2D(p[0], p[1], f);
    // Anything but 1 or 2 lands here; Update turns away a quality outside 0 to 2 before sampling
    // starts.
    default:
        return NoiseDerivatives3D(p[0], p[1], p[2], f);
    }
}
} // namespace

// Splits a scaled coordinate into a lattice cell of 0 to 255 and a fraction in [0, 1). For p =
// -0.6 and f = 0.5, x is -0.3, the floor is -1, the cell is 255 and the fraction 0.7.
void NoiseCell(float p, float f, int32_t& cell, float& fraction)
{
    float x = p * f;
    // Far-off or broken coordinates stay inside the integer range (the field
    // repeats every 256 cells, so nothing is lost but the fraction's precision).
    if (!(x == x))
        x = 0.0f;
    // The bounds are the largest floats an int32 can hold, which keeps the cast below defined. NaN
    // has to be replaced first because clamp passes it through.
    x = std::clamp(x, -2147483520.0f, 2147483520.0f);
    int32_t i = int32_t(x);
    // The cast truncates towards zero, so negative non-integers need one step down to become a
    // floor.
    if (float(i) > x)
        i -= 1;
    cell = i & 255;
    fraction = x - float(i);
    // For a tiny negative x the floor is -1 and x + 1 can round to exactly 1, which would break
    // the range of the fraction.
    if (!(fraction < 1.0f))
        fraction = 0.0f;
}

// Differentiates the blend of two corner ramps whose slopes are +1 or -1, picked by the lowest bit
// of the hash. There is no second axis, so the second slope is 0.
NoiseDerivativePair NoiseDerivatives1D(float p, float f)
{
    int32_t c;
    float t;
    NoiseCell(p, f, c, t);
    const float g0 = (P(c) & 1) ? -1.0f : 1.0f;
    const float g1 = (P(c + 1) & 1) ? -1.0f : 1.0f;
    // The first two terms blend the corner slopes; the last one comes from the blend weight
    // changing with t.
    const float n = g0 + Fade(t) * (g1 - g0) + FadeDerivative(t) * ((t - 1.0f) * g1 - t * g0);
    // The factor f is the chain rule's, since t grows f times as fast as p.
    return {2.0f * f * n, 0.0f};
}

// Returns the slopes along p1 and p2, summed over the four corners of the cell.
NoiseDerivativePair NoiseDerivatives2D(float p1, float p2, float f)
{
    int32_t c[2];
    float t[2];
    NoiseCell(p1, f, c[0], t[0]);
    NoiseCell(p2, f, c[1], t[1]);
    const float F[2] = {Fade(t[0]), Fade(t[1])};
    const float D[2] = {FadeDerivative(t[0]), FadeDerivative(t[1])};
    float n1 = 0.0f, n2 = 0.0f;
    for (int o1 = 0; o1 < 2; ++o1)
        for (int o2 = 0; o2 < 2; ++o2)
        {
            // Hashing one axis at a time makes a corner's gradient depend on its own cell alone,
            // so adjoining cells agree on the corners they share.
            const int32_t h = P(P(c[0] + o1) + c[1] + o2);
            const float* g = kGradients2D[h & 7];
            const float contribution = g[0] * (t[0] - float(o1)) + g[1] * (t[1] - float(o2));
            const float w1 = o1 ? F[0] : 1.0f - F[0], w2 = o2 ? F[1] : 1.0f - F[1];
            // The near corner's weight is 1 - F, hence the minus sign on its derivative.
            const float dw1 = o1 ? D[0] : -D[0], dw2 = o2 ? D[1] : -D[1];
            // Product rule: the weight times the corner's gradient, plus the slope of the weight
            // times the corner's contribution.
            n1 += w1 * w2 * g[0] + dw1 * w2 * contribution;
            n2 += w1 * w2 * g[1] + w1 * dw2 * contribution;
        }
    const float k = 1.4142135f * f;
    return {k * n1, k * n2};
}

// Sums eight corners but returns the slopes along p1 and p2 alone. The third coordinate selects
// the slice of the field, and its slope is not computed.
NoiseDerivativePair NoiseDerivatives3D(float p1, float p2, float p3, float f)
{
    int32_t c[3];
    float t[3];
    NoiseCell(p1, f, c[0], t[0]);
    NoiseCell(p2, f, c[1], t[1]);
    NoiseCell(p3, f, c[2], t[2]);
    float F[3], D[3];
    for (int a = 0; a < 3; ++a)
    {
        F[a] = Fade(t[a]);
        D[a] = FadeDerivative(t[a]);
    }
    // The eight corners' hashes, each level of the chain looked up once.
    const int32_t h0 = P(c[0]), h1 = P(c[0] + 1);
    const int32_t h00 = P(h0 + c[1]), h01 = P(h0 + c[1] + 1), h10 = P(h1 + c[1]), h11 = P(h1 + c[1] + 1);
    // Ordered so that o1 * 2 + o2 finds the hash: the corner (1, 0) reads entry 2, h10.
    const int32_t hy[4] = {h00, h01, h10, h11};
    float n1 = 0.0f, n2 = 0.0f;
    for (int o1 = 0; o1 < 2; ++o1)
    {
        const float w1 = o1 ? F[0] : 1.0f - F[0];
        const float dw1 = o1 ? D[0] : -D[0];
        const float x = t[0] - float(o1);
        for (int o2 = 0; o2 < 2; ++o2)
        {
            const float w2 = o2 ? F[1] : 1.0f - F[1];
            const float dw2 = o2 ? D[1] : -D[1];
            const float y = t[1] - float(o2);
            const int32_t hxy = hy[o1 * 2 + o2];
            for (int o3 = 0; o3 < 2; ++o3)
            {
                const int32_t h = P(hxy + c[2] + o3);
                const float* g = kGradients3D[h & 15];
                const float contribution = g[0] * x + g[1] * y + g[2] * (t[2] - float(o3));
                const float w3 = o3 ? F[2] : 1.0f - F[2];
                n1 += w1 * w2 * w3 * g[0] + dw1 * w2 * w3 * contribution;
                n2 += w1 * w2 * w3 * g[1] + w1 * dw2 * w3 * contribution;
            }
        }
    }
    return {f * n1, f * n2};
}

// Sums layers of rising frequency and falling weight, then divides by the total weight, so more
// layers add detail without raising the overall weight. The slopes already contain their layer's
// f, so finer layers count more strongly than the weights alone suggest.
NoiseDerivativePair FractalNoiseDerivatives(int dimension, const float point[3], float f, int layers, float octaveScale,
                                            float octaveMultiplier)
{
    // One layer would be divided by a weight of 1, so the loop is skipped.
    if (layers < 2)
        return Sample(dimension, point, f);
    float weight = 1.0f, total = 0.0f;
    NoiseDerivativePair sum;
    for (int k = 0; k < layers; ++k)
    {
        const NoiseDerivativePair d = Sample(dimension, point, f);
        sum.d1 += weight * d.d1;
        sum.d2 += weight * d.d2;
        total += weight;
        weight *= octaveMultiplier;
        f *= octaveScale;
    }
    // With three layers and a multiplier of 0.5 the weights are 1, 0.5 and 0.25, and the total
    // 1.75. The first weight of 1 keeps the divisor above zero for non-negative multipliers.
    return {sum.d1 / total, sum.d2 / total};
}

// ---------------------------------------------------------------- module

void NoiseModule::Reset()
{
    enabled = false;
    strength.SetMode(kMinMaxCurveConstant, 1.0f);
    strengthY.SetMode(kMinMaxCurveConstant, 1.0f);
    strengthZ.SetMode(kMinMaxCurveConstant, 1.0f);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    scrollSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
    // With this line as its curve, the remap returns its input unchanged within the range it
    // covers, so switching it on alters nothing there until the curve is edited.
    for (MinMaxCurve* c : {&remap, &remapY, &remapZ})
    {
        c->SetMode(kMinMaxCurveCurve, 1.0f);
        // The straight line from -1 to +1: both slopes are the line's.
        Keyframe keys[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
        for (Keyframe& k : keys)
            k.inSlope = k.outSlope = 2.0f;
        c->EditMaxCurve().Assign(keys, keys + 2);
        // The keys were edited in place, so the polynomials are rebuilt after the assignment.
        c->RebuildPolynomials();
    }
    remapEnabled = false;
    // By default the noise moves particles but neither turns nor resizes them.
    positionAmount.SetMode(kMinMaxCurveConstant, 1.0f);
    rotationAmount.SetMode(kMinMaxCurveConstant, 0.0f);
    sizeAmount.SetMode(kMinMaxCurveConstant, 0.0f);
    // This is running state and not a setting; clearing it returns the field to its starting
    // place.
    scrollOffset = 0.0f;
}

void NoiseModule::CheckConsistency()
{
    constexpr float kLimit = 100000.0f;
    strength.ClampScalar(-kLimit, kLimit, 1.0f);
    strengthY.ClampScalar(-kLimit, kLimit, 1.0f);
    strengthZ.ClampScalar(-kLimit, kLimit, 1.0f);
    scrollSpeed.ClampScalar(-kLimit, kLimit, 0.0f);
    remap.ClampScalar(-kLimit, kLimit, 1.0f);
    remapY.ClampScalar(-kLimit, kLimit, 1.0f);
    remapZ.ClampScalar(-kLimit, kLimit, 1.0f);
    // Written so that a stored NaN takes the lower bound.
    frequency = frequency >= 0.0001f ? std::min(frequency, kLimit) : 0.0001f;
    octaves = std::clamp(octaves, 1, 4);
    octaveMultiplier = octaveMultiplier >= 0.0f ? std::min(octaveMultiplier, 1.0f) : 0.0f;
    // A scale of at least 1 keeps later layers from becoming coarser than the first.
    octaveScale = octaveScale >= 1.0f ? std::min(octaveScale, 4.0f) : 1.0f;
    // Quality plus one is the noise dimension, so this range means one to three dimensions.
    quality = std::clamp(quality, 0, 2);
}

// Derives the field's shift from the system's seed, so equal seeds give the same field and
// different seeds usually sample different parts of it.
void NoiseModule::FieldOffsets(uint32_t systemSeed, float out[3])
{
    XorShiftRandom random(systemSeed);
    for (int k = 0; k < 3; ++k)
        out[k] = 100.0f * random.NextFloat();
}

// Computes one particle's noise vector from its position, normalised age t and seed. It changes no
// state, which lets several jobs call it on the same module.
void NoiseModule::NoiseVector(const float position[3], const float offsets[3], float t, uint32_t seed,
                              float out[3]) const
{
    // A property write can store a frequency of zero without passing CheckConsistency; the floor
    // keeps the division below finite.
    const float f = std::max(frequency, 0.000001f);
    const float inverseF = 1.0f / f;
    // The slopes grow in proportion to f, and damping cancels that, so changing the frequency then
    // changes the size of the swirls and not their force.
    const float Q = damping ? inverseF : 1.0f;
    const float X = position[0] + offsets[0], Y = position[1] + offsets[1], Z = position[2] + offsets[2];
    // Three potentials read the position with its axes permuted, so that the two slopes of each
    // are the ones the curl needs. A, for example, is differentiated by Z and then Y. The added
    // 100 keeps the potentials from reading the same places.
    float A[3] = {Z, Y, X}, B[3] = {X + 100.0f, Z, Y}, C[3] = {Y, X + 100.0f, Z};
    const int dimension = quality + 1;
    // Scrolling moves the last coordinate in use. In three dimensions that is the one without a
    // computed slope, so the pattern changes in place; with fewer dimensions it slides along an
    // axis.
    A[dimension - 1] += scrollOffset;
    B[dimension - 1] += scrollOffset;
    C[dimension - 1] += scrollOffset;
    const NoiseDerivativePair a = FractalNoiseDerivatives(dimension, A, f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivativePair b = FractalNoiseDerivatives(dimension, B, f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivativePair c = FractalNoiseDerivatives(dimension, C, f, octaves, octaveScale, octaveMultiplier);
    // This is the curl of (A, B, C): dC/dY - dB/dZ, dA/dZ - dC/dX, dB/dX - dA/dY. Such a field has
    // no sources or sinks, so particles swirl instead of bunching up. The remap and per-axis
    // strengths that follow can disturb this.
    float R[3] = {c.d1 - b.d2, a.d1 - c.d2, b.d1 - a.d2};
    if (remapEnabled)
    {
        const MinMaxCurve* curves[3] = {&remap, separateAxes ? &remapY : &remap, separateAxes ? &remapZ : &remap};
        for (int k = 0; k < 3; ++k)
        {
            // Maps -2f to 2f onto 0 to 1 for the lookup, and the next line scales back. With f =
            // 0.5 and R = 0.5, u is 0.75; the default line gives 0.5 there, and 2 * 0.5 * 0.5
            // returns 0.5.
            const float u = std::clamp(R[k] * (0.5f * inverseF) * 0.5f + 0.5f, 0.0f, 1.0f);
            R[k] = 2.0f * f * curves[k]->Evaluate(u, 1.0f);
        }
    }
    float s[3];
    if (separateAxes)
    {
        float r[3];
        // Each axis gets its own random, repeated from the seed on each update, so a particle's
        // strength does not flicker.
        ThreeRandoms(kParticleRandomNoiseStrength, seed, r);
        s[0] = strength.Evaluate(t, r[0]);
        s[1] = strengthY.Evaluate(t, r[1]);
        s[2] = strengthZ.Evaluate(t, r[2]);
    }
    else
        s[0] = s[1] = s[2] = strength.Evaluate(t, XorShiftRandom::FirstFloat(seed + kParticleRandomNoiseStrength));
    for (int k = 0; k < 3; ++k)
        out[k] = Q * s[k] * R[k];
}

// Cuts the rows into consecutive ranges and returns how many were written, which can be fewer than
// the job count.
int NoiseModule::SplitJobs(size_t first, size_t end, JobRange* out, int capacity)
{
    if (end <= first)
        return 0;
    const size_t n = end - first;
    const size_t jobs = size_t(JobCount(n));
    // Chunks are whole groups of four because UpdateRange walks in fours; a boundary inside a
    // group would make two jobs update the same rows. Ten rows over four jobs give chunks of 4:
    // 0-4, 4-8 and 8-10, and the empty fourth range is dropped.
    const size_t chunk = RoundUpTo4((n + jobs - 1) / jobs);
    int count = 0;
    for (size_t k = 0; k < jobs && count < capacity; ++k)
    {
        const size_t a = first + k * chunk;
        const size_t b = std::min(first + (k + 1) * chunk, end);
        if (a < b)
            out[count++] = {a, b};
    }
    return count;
}

// Job entry point, also called directly for small ranges. The jobs share the module and the field
// offsets read-only and write to separate groups of rows, so they need no locks.
void NoiseModule::UpdateRange(void* data)
{
    const Job& job = *static_cast<const Job*>(data);
    const NoiseModule& m = *job.module;
    ParticleStorage& p = *job.particles;
    const size_t rows = p.Rows();
    const float* age = p.Get(kParticleAgePercent);
    const uint32_t* seeds = p.Seeds();
    const float* px = p.Get(kParticlePositionX);
    const float* py = p.Get(kParticlePositionY);
    const float* pz = p.Get(kParticlePositionZ);
    float* vel[3] = {p.Get(kParticleAnimatedVelocityX), p.Get(kParticleAnimatedVelocityY),
                     p.Get(kParticleAnimatedVelocityZ)};
    // The scalar decides for the whole range, so a zero rotation amount saves the curve evaluation
    // per particle.
    const bool rotate = m.rotationAmount.GetScalar() != 0.0f;
    const bool rotation3D = p.Uses(kParticleGroupRotation3D);
    const bool hasSum = p.Has(kParticleGroupNoiseSum);
    const bool hasSample = p.Has(kParticleGroupNoiseSample);
    // The last group may run past job.end but stops at the row count. The position j within a
    // group selects the time step from dt.
    for (size_t g = job.first; g < job.end; g += 4)
        for (size_t j = 0; j < 4 && g + j < rows; ++j)
        {
            const size_t i = g + j;
            // Age is stored in percent, so 50 becomes 0.5.
            const float t = age[i] * 0.01f;
            const float position[3] = {px[i], py[i], pz[i]};
            float N[3];
            m.NoiseVector(position, job.offsets, t, seeds[i], N);
            const float amount =
                m.positionAmount.Evaluate(t, XorShiftRandom::FirstFloat(seeds[i] + kParticleRandomNoisePosition));
            // Added to the animated velocity, so what other contributors put there is kept. No
            // time step is applied because this is a velocity.
            for (int k = 0; k < 3; ++k)
                vel[k][i] += amount * N[k];
            if (rotate)
            {
                const float a =
                    m.rotationAmount.Evaluate(t, XorShiftRandom::FirstFloat(seeds[i] + kParticleRandomNoiseRotation));
                const float k = job.dt[j] * 0.008726646f * a;
                // Without the 3D rotation group just the z angle is turned.
                if (rotation3D)
                {
                    p.Get(kParticleRotationX)[i] += k * N[0];
                    p.Get(kParticleRotationY)[i] += k * N[1];
                }
                p.Get(kParticleRotationZ)[i] += k * N[2];
            }
            // The sum accumulates the noise over time, while the sample below is overwritten with
            // the latest vector, before the position amount is applied.
            if (hasSum)
                for (int k = 0; k < 3; ++k)
                    p.Get(ParticleFloatStream(kParticleNoiseSumX + k))[i] += N[k] * job.dt[j];
            if (hasSample)
                for (int k = 0; k < 3; ++k)
                    p.Get(ParticleFloatStream(kParticleNoiseSampleX + k))[i] = N[k];
        }
}

void NoiseModule::Update(const ParticleSystemSettings& settings, float systemTime, ParticleStorage& particles,
                         size_t first, size_t end, const float dt[4], bool mainPass)
{
    // The scroll is shared by the whole system, so only the main pass moves it; otherwise each
    // extra pass would push the field further. It comes before the empty-range return, so the
    // field also scrolls while no particles are alive.
    if (mainPass)
    {
        const float u = settings.lengthInSec > 0.0f ? systemTime / settings.lengthInSec : 0.0f;
        scrollOffset += dt[0] * scrollSpeed.Evaluate(u, 1.0f);
    }
    // NoiseVector uses the quality as an array index: a value of 3 would address a fourth element
    // of its three-element points.
    if (quality < 0 || quality > 2)
    {
        ErrorString("Unexpected number of dimensions passed to particle noise");
        return;
    }
    if (end <= first)
        return;
    Job base;
    base.module = this;
    base.particles = &particles;
    // Computed once and copied into each record, so that all ranges sample the same field.
    FieldOffsets(settings.randomSeed, base.offsets);
    for (int k = 0; k < 4; ++k)
        base.dt[k] = dt[k];
    const int jobs = JobCount(end - first);
    // A single job's worth of rows runs on the calling thread without being submitted.
    if (jobs <= 1)
    {
        base.first = first;
        base.end = end;
        UpdateRange(&base);
        return;
    }
    // The records and the list live on the stack while they fit.
    constexpr int kOnStack = 31;
    JobRange stackRanges[kOnStack];
    Job stackJobs[kOnStack];
    JobListEntry stackEntries[kOnStack];
    // These stay empty unless more than 31 jobs are needed.
    dynamic_array<JobRange> heapRanges(kMemTempJobAlloc);
    dynamic_array<Job> heapJobs(kMemTempJobAlloc);
    dynamic_array<JobListEntry> heapEntries(kMemTempJobAlloc);
    JobRange* ranges = stackRanges;
    Job* records = stackJobs;
    JobListEntry* entries = stackEntries;
    if (jobs > kOnStack)
    {
        heapRanges.resize_uninitialized(size_t(jobs));
        heapJobs.resize_uninitialized(size_t(jobs));
        heapEntries.resize_uninitialized(size_t(jobs));
        ranges = heapRanges.data();
        records = heapJobs.data();
        entries = heapEntries.data();
    }
    const int count = SplitJobs(first, end, ranges, jobs);
    for (int k = 0; k < count; ++k)
    {
        records[k] = base;
        records[k].first = ranges[k].first;
        records[k].end = ranges[k].end;
        // The entry holds a pointer to its record, so the records must not move until the jobs
        // finish.
        entries[k] = {&NoiseModule::UpdateRange, &records[k]};
    }
    JobTicket ticket;
    SubmitJobListNoDependency(ticket, entries, count);
    // The records and possibly the entries are locals, so returning before the jobs end would
    // leave them reading dead memory.
    WaitForJobTicket(ticket);
}

// Scales the current size by the sample that UpdateRange stored, for rows first to end.
void NoiseModule::UpdateSize(ParticleStorage& p, bool written, size_t first, size_t end) const
{
    if (sizeAmount.GetScalar() == 0.0f || !p.Has(kParticleGroupNoiseSample) || !p.Has(kParticleGroupCurrentSize))
        return;
    end = std::min(end, p.Rows());
    // A uniform size lives in the x stream, so one pass with the x sample is enough.
    const int axes = p.Uses(kParticleGroupSize3D) ? 3 : 1;
    const ParticleFloatStream from[3] = {kParticleSizeX, kParticleSizeY, kParticleSizeZ};
    const ParticleFloatStream to[3] = {kParticleCurrentSizeX, kParticleCurrentSizeY, kParticleCurrentSizeZ};
    const float* age = p.Get(kParticleAgePercent);
    for (int a = 0; a < axes; ++a)
    {
        // If an earlier step has already written the current size, this multiplies on top of it;
        // otherwise it starts from the base size.
        const float* source = p.Get(written ? to[a] : from[a]);
        float* out = p.Get(to[a]);
        const float* sample = p.Get(ParticleFloatStream(kParticleNoiseSampleX + a));
        for (size_t i = first; i < end; ++i)
        {
            const float m = sizeAmount.Evaluate(age[i] * 0.01f,
                                                XorShiftRandom::FirstFloat(p.Seeds()[i] + kParticleRandomNoiseSize));
            // With an amount of 1, a sample of -1 gives a factor of 0.5. A sample of -3 would give
            // -0.5 and is held at 0, so the factor cannot flip a size's sign.
            out[i] = source[i] * std::max(0.0f, 1.0f + 0.5f * m * sample[i]);
        }
    }
}

// ---------------------------------------------------------------- bindings

void NoiseModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // The counter fixes the layout: 0 enabled, 1-6 strengths, 7-10 single values, 11-24 the other
    // curves. NoiseCurve, IsMinimum and both switches rely on it, so a reordering here must be
    // carried through them.
    int32_t i = 0;
    AddNamed(t, this, "NoiseModule.enabled", kParticlePropertyBool, i);
    for (const char* c : {"strength", "strengthY", "strengthZ"})
        AddCurve(t, this, std::string("NoiseModule.") + c, i);
    AddNamed(t, this, "NoiseModule.frequency", kParticlePropertyFloat, i);
    AddNamed(t, this, "NoiseModule.damping", kParticlePropertyBool, i);
    AddNamed(t, this, "NoiseModule.octaveMultiplier", kParticlePropertyFloat, i);
    AddNamed(t, this, "NoiseModule.octaveScale", kParticlePropertyFloat, i);
    for (const char* c : {"scrollSpeed", "remap", "remapY", "remapZ", "positionAmount", "rotationAmount", "sizeAmount"})
        AddCurve(t, this, std::string("NoiseModule.") + c, i);
}

namespace
{
// The curve of a curve index (1-6 and 11-24), or null.
MinMaxCurve* NoiseCurve(NoiseModule& m, int32_t index)
{
    MinMaxCurve* first[3] = {&m.strength, &m.strengthY, &m.strengthZ};
    MinMaxCurve* second[7] = {&m.scrollSpeed,    &m.remap,          &m.remapY,    &m.remapZ,
                              &m.positionAmount, &m.rotationAmount, &m.sizeAmount};
    if (index >= 1 && index <= 6)
        return first[(index - 1) / 2];
    // Index 14 gives (14 - 11) / 2 = 1, which is remap, and IsMinimum(14) is true, so it names
    // remap's minScalar.
    if (index >= 11 && index <= 24)
        return second[(index - 11) / 2];
    return nullptr;
}
// Meaningful only for an index that NoiseCurve accepts; callers test the curve first.
bool IsMinimum(int32_t index)
{
    return index <= 6 ? (index - 1) % 2 == 1 : (index - 11) % 2 == 1;
}
} // namespace

float NoiseModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    NoiseModule& m = ps.GetModules().noise;
    switch (index)
    {
    case 0:
        return m.enabled ? 1.0f : 0.0f;
    case 7:
        return m.frequency;
    case 8:
        return m.damping ? 1.0f : 0.0f;
    case 9:
        return m.octaveMultiplier;
    case 10:
        return m.octaveScale;
    default:
        break;
    }
    // Indexes that are neither a single value nor a curve fall through to 0.
    if (const MinMaxCurve* c = NoiseCurve(m, index))
        return particle_bindings::GetCurve(*c, IsMinimum(index));
    return 0.0f;
}

void NoiseModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    // Rejected before the sync, so a bad index does not make the caller wait for jobs.
    if (index < 0 || index >= kPropertyCount)
        return;
    // Jobs read the module's settings while they run, so they are synced before anything is
    // written.
    ps.SyncJobs(true);
    NoiseModule& m = ps.GetModules().noise;
    switch (index)
    {
    case 0:
        m.enabled = particle_bindings::AsBool(value);
        return;
    case 7:
        m.frequency = value;
        return;
    case 8:
        m.damping = value != 0.0f;
        return;
    case 9:
        m.octaveMultiplier = value;
        return;
    case 10:
        m.octaveScale = value;
        return;
    default:
        break;
    }
    if (MinMaxCurve* c = NoiseCurve(m, index))
        particle_bindings::SetCurve(*c, IsMinimum(index), value);
}
