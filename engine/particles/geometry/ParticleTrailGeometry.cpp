/*
 * Builds camera-facing trail ribbons for a whole particle system as one triangle strip. For each
 * particle with recorded points, the points are brought to world space behind a head point, the
 * line strip builder turns them into positions, segment lengths, normals and corner offsets, and
 * the loop then emits the two edges of the ribbon. Colour and width are worked out per particle
 * first and then varied along the ribbon. The scratch arrays are shared by all particles of a
 * call, so each ribbon must be fully emitted before the next is built.
 */
#include "engine/particles/geometry/ParticleTrailGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/LineStrip.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/modules/ColorBySpeedModule.h"
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/TrailModule.h"

namespace
{
// Per channel (a x (b + 1)) >> 8, the ribbon's colour product.
uint32_t TintBytes(uint32_t a, uint32_t b)
{
    // The second factor gets the + 1, so 255 there changes nothing, while swapping the factors can
    // shift a result by one: 1 x 129 >> 8 is 0, but 128 x 2 >> 8 is 1.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((((a >> shift) & 0xFFu) * (((b >> shift) & 0xFFu) + 1u)) >> 8) & 0xFFu) << shift;
    return out;
}

// Reduces a size per axis to one width by the geometric mean: sizes 4 and 1 give 2, and a mesh
// particle of 8, 1, 1 also gives 2. Without sizes per axis, x alone counts.
float WidthFactor(const ParticleStorage& p, size_t i, bool meshMode)
{
    const bool current = p.Uses(kParticleGroupCurrentSize);
    const float sx = current ? p.Get(kParticleCurrentSizeX)[i] : p.Get(kParticleSizeX)[i];
    if (!p.Uses(kParticleGroupSize3D))
        return sx;
    const float sy = current ? p.Get(kParticleCurrentSizeY)[i] : p.Get(kParticleSizeY)[i];
    if (meshMode)
    {
        const float sz = current ? p.Get(kParticleCurrentSizeZ)[i] : p.Get(kParticleSizeZ)[i];
        return std::pow(sx * sy * sz, 0.33333334f);
    }
    return std::sqrt(sx * sy);
}
} // namespace

// Must follow the same flag that picks the vertex writer in GenerateParticleTrails, as the buffer
// is sized with this stride.
uint32_t TrailVertexStride(const TrailModule& trail)
{
    return trail.generateLightingData ? uint32_t(sizeof(LitTrailVertex)) : uint32_t(sizeof(TrailVertex));
}

uint32_t GenerateParticleTrails(const ParticleStorage& p, const TrailModule& trail, const ParticleTrailJobData& job,
                                const ColorModule* color, const ColorBySpeedModule* colorBySpeed,
                                dynamic_array<uint8_t>& out)
{
    // This count has to match what the loop emits: a particle with n > 0 points takes 3 vertices
    // at each end and 2 at each point between, 2n + 4 in all, so 3 points make 10.
    const size_t vertexCount = p.TrailVertexCount();
    const uint32_t stride = TrailVertexStride(trail);
    out.resize_uninitialized(vertexCount * stride);
    if (vertexCount == 0)
        return 0;
    // One scratch plan for the whole call: the builder's arrays and the points.
    const size_t cap = size_t(p.TrailCapacity()) + 1;
    dynamic_array<Vector4f> positions(cap, kMemTempJobAlloc);
    dynamic_array<float> lengths(cap, kMemTempJobAlloc);
    dynamic_array<float> widths(cap, kMemTempJobAlloc);
    dynamic_array<Vector2f> normals(cap, kMemTempJobAlloc);
    dynamic_array<Vector2f> corners(cap, kMemTempJobAlloc);
    dynamic_array<float> points(cap * 3, kMemTempJobAlloc);
    LineStrip strip;
    strip.positions = positions.data();
    strip.segmentLengths = lengths.data();
    strip.relativeWidths = widths.data();
    strip.normals = normals.data();
    strip.cornerOffsets = corners.data();
    const Vector3f& sc = job.emitterScale;
    // The geometric mean of the emitter's scale; the absolute value lets a mirrored emitter keep a
    // positive width.
    const float g = std::pow(std::fabs(sc.x * sc.y * sc.z), 0.33333334f);
    const bool lit = trail.generateLightingData;
    uint8_t* cursor = out.data();
    uint32_t written = 0;
    for (size_t i = 0; i < p.Count(); ++i)
    {
        const uint32_t n = p.TrailCount(i);
        if (n == 0)
            continue;
        // Point 1 is the newest recorded position, point n the oldest.
        for (uint32_t k = 0; k < n; ++k)
        {
            const float* src = p.TrailPoint(i, k);
            Vector3f at(src[0], src[1], src[2]);
            if (!job.pointsInWorld)
                at = job.systemToWorld.MultiplyPoint3(at);
            // Turns the order round: TrailPoint 0 is the oldest and lands at n, the newest lands
            // at 1, and place 0 stays free for the head.
            float* dst = &points[size_t(n - k) * 3];
            dst[0] = at.x;
            dst[1] = at.y;
            dst[2] = at.z;
        }
        // The head: the particle itself, or where its trail left off once it has died.
        const float age = p.Get(kParticleAgePercent)[i];
        // The head of a dead particle repeats point 1, so the first segment has no length and the
        // ribbon keeps its shape.
        if (age > 100.0f)
            std::copy(&points[3], &points[6], &points[0]);
        else
        {
            const Vector3f head = job.systemToWorld.MultiplyPoint3(
                {p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]});
            points[0] = head.x;
            points[1] = head.y;
            points[2] = head.z;
        }
        const uint32_t seed = p.Seeds()[i];
        const float W = g * (trail.sizeAffectsWidth ? WidthFactor(p, i, job.meshMode) : 1.0f);
        const ParticleRecord record = p.ReadParticle(i);
        uint32_t base = 0xFFFFFFFFu;
        if (trail.inheritParticleColor)
        {
            base = record.color;
            if (color != nullptr && color->enabled)
                color->ApplyToParticle(record, base);
            if (colorBySpeed != nullptr && colorBySpeed->enabled)
                colorBySpeed->ApplyToParticle(record, base);
        }
        // The share of its life the particle has lived; one that has died
        // and stays for its trail is at the end of its life.
        const float life = record.startLifetime;
        // With a lifetime of 4 and 1 remaining, a is 0.75. A zero lifetime gives 0 instead of a
        // division by zero.
        const float a = life != 0.0f ? std::clamp((life - record.remainingLifetime) / life, 0.0f, 1.0f) : 0.0f;
        // Different offsets on the seed separate the three random values, and each stays the same
        // for a given seed from call to call.
        const float r1 = XorShiftRandom::FirstFloat(seed + kParticleRandomColor);
        const float r2 = XorShiftRandom::FirstFloat(seed + kParticleRandomTrailWidth);
        const float r3 = XorShiftRandom::FirstFloat(seed + kParticleRandomTrailColor);
        base = TintBytes(base, trail.colorOverLifetime.Evaluate(a, r1).AsUInt32());

        strip.count = n + 1;
        float total[4];
        BuildLineStrip(strip, total, job.toCamera, points.data(), W);
        const float T = total[0];
        float along = 0.0f;
        for (uint32_t j = 0; j <= n; ++j)
        {
            if (j > 0)
                along += lengths[j];
            float f = 0.0f;
            // These two modes measure by distance, the others by point number. For a ribbon 8
            // long, at distance 2, f is 0.25: stretch gives u = 0.25 and tile gives u = 2.
            // Repeating per segment turns f back into j, one repeat per segment.
            if (trail.textureMode == kTrailTextureStretch || trail.textureMode == kTrailTextureTile)
                f = along / T;
            else
                f = float(j) / float(n);
            float u = f;
            if (trail.textureMode == kTrailTextureTile)
                u = f * T;
            else if (trail.textureMode == kTrailTextureRepeatPerSegment)
                u = f * float(n);
            // The sum of the segment lengths can round to slightly more than the total, so the
            // gradient and the curve get a clamped value.
            const float t = std::clamp(f, 0.0f, 1.0f);
            const uint32_t color = TintBytes(trail.colorOverTrail.Evaluate(t, r3).AsUInt32(), base);
            const float h = 0.5f * W * trail.widthOverTrail.Evaluate(t, r2);
            const Vector3f c(positions[j].x, positions[j].y, positions[j].z);
            // Moves the point sideways in the camera's plane, leaving depth alone; the vertex
            // writer gets cameraToWorld to bring it back.
            auto at = [&](const Vector2f& d, float sign) { return c + Vector3f(d.x, d.y, 0.0f) * (sign * h); };
            auto emit = [&](const Vector3f& v, float vv, const Vector2f& side)
            {
                cursor = lit ? WriteLitTrailVertex(cursor, job.cameraToWorld, v, color, u, side, vv)
                             : WriteTrailVertex(cursor, job.cameraToWorld, v, color, u, vv);
                ++written;
            };
            if (j == 0)
            {
                // The first vertex goes out twice, as does the last at the ribbon's end, so the
                // triangles joining two ribbons have no area. The count of 2n + 4 is even, which
                // starts each ribbon on the same winding.
                const Vector2f s1 = normals[std::min<uint32_t>(1, n)];
                emit(at(s1, 1.0f), 1.0f, s1);
                emit(at(s1, 1.0f), 1.0f, s1);
                emit(at(s1, -1.0f), 0.0f, s1);
            }
            else if (j < n)
            {
                // Corner offsets begin at point 1, hence j - 1, while normals belong to the
                // segment that ends at their index, so j + 1 is the segment ahead. The signs are
                // the reverse of those at the ends, yet v = 1 still comes first, which keeps both
                // edges in order.
                const Vector2f J = corners[j - 1];
                emit(at(J, -1.0f), 1.0f, normals[j + 1]);
                emit(at(J, 1.0f), 0.0f, normals[j + 1]);
            }
            else
            {
                const Vector2f sn = normals[n];
                emit(at(sn, 1.0f), 1.0f, sn);
                emit(at(sn, -1.0f), 0.0f, sn);
                emit(at(sn, -1.0f), 0.0f, sn);
            }
        }
    }
    return written;
}
