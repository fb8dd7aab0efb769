/*
 * Turns surfaces with lightmap coordinates into sample points, one for each output texel whose
 * centre a triangle covers, and computes how strongly texels and probes gather from those points.
 * PrecomputeGISystem checks the surfaces, samples them, copies the points out, then tests each
 * pair of points on different surfaces for visibility and stores the weights. PrecomputeGIProbeSet
 * runs afterwards on the points and areas of that result. A point is known everywhere by its index
 * in one shared order, so the arrays that run along the points must never be reordered separately.
 */
#include "tools/datagen/GIPrecompute.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.14159265358979f;
// How far points are lifted off their surface before the visibility test.
constexpr float kLift = 1e-3f;

GIVector3 Sub(const GIVector3& a, const GIVector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
GIVector3 Add(const GIVector3& a, const GIVector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
GIVector3 Scale(const GIVector3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const GIVector3& a, const GIVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
GIVector3 Cross(const GIVector3& a, const GIVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero instead of becoming NaN. A point whose interpolated normal cancels out
// therefore gets weight 0 both as receiver and as source.
GIVector3 Normalized(const GIVector3& a)
{
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? Scale(a, 1.0f / l) : GIVector3{0, 0, 0};
}

// Where the segment p + t (q - p), 0 < t < 1, meets the triangle.
bool SegmentHitsTriangle(const GIVector3& p, const GIVector3& q, const GIPrecomputeTriangle& tri)
{
    // Möller-Trumbore: solves for the barycentric coordinates u, v and the position t along the
    // segment. For p = (0, 0, 1), q = (0, 0, -1) and the triangle (-1, -1, 0), (1, -1, 0), (-1, 1,
    // 0), det is 8 and u = v = t = 0.5, a hit right on an edge.
    const GIVector3 dir = Sub(q, p);
    const GIVector3 e1 = Sub(tri.b, tri.a), e2 = Sub(tri.c, tri.a);
    const GIVector3 h = Cross(dir, e2);
    const float det = Dot(e1, h);
    // The determinant vanishes when the segment runs parallel to the triangle or the triangle has
    // no area; both count as no hit. Its sign is ignored, so triangles block from either side.
    if (std::fabs(det) < 1e-12f)
        return false;
    const float f = 1.0f / det;
    const GIVector3 s = Sub(p, tri.a);
    const float u = f * Dot(s, h);
    if (u < 0.0f || u > 1.0f)
        return false;
    const GIVector3 qv = Cross(s, e1);
    const float v = f * Dot(dir, qv);
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = f * Dot(e2, qv);
    // Both ends are left out, so a triangle that merely touches an endpoint does not block.
    return t > 1e-6f && t < 1.0f - 1e-6f;
}

struct SampledPoint
{
    GIVector3 position, normal;
    float area = 0;
    int32_t surface = 0;
    int32_t texel = 0;
};

// The point of the surface at lightmap coordinates (u, v), if a triangle holds it.
bool SampleSurface(const GIPrecomputeSurface& s, float u, float v, SampledPoint& out)
{
    // The first triangle in index order that holds the place wins, which settles centres lying on
    // an edge shared by two triangles. The indices are used unchecked, so the caller must have
    // validated them.
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3)
    {
        const uint32_t i0 = s.indices[t], i1 = s.indices[t + 1], i2 = s.indices[t + 2];
        const float ax = s.uv[i0 * 2], ay = s.uv[i0 * 2 + 1];
        const float bx = s.uv[i1 * 2], by = s.uv[i1 * 2 + 1];
        const float cx = s.uv[i2 * 2], cy = s.uv[i2 * 2 + 1];
        // Twice the signed area in lightmap coordinates. The weights below are divided by it, so
        // either winding works, and triangles collapsed in the lightmap are passed over.
        const float area2 = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        if (std::fabs(area2) < 1e-12f)
            continue;
        const float wb = ((u - ax) * (cy - ay) - (cx - ax) * (v - ay)) / area2;
        const float wc = ((bx - ax) * (v - ay) - (u - ax) * (by - ay)) / area2;
        const float wa = 1.0f - wb - wc;
        // The small tolerance keeps a centre on a shared edge from being lost by both triangles
        // through rounding.
        if (wa < -1e-6f || wb < -1e-6f || wc < -1e-6f)
            continue;
        const GIVector3 &pa = s.positions[i0], &pb = s.positions[i1], &pc = s.positions[i2];
        out.position = Add(Add(Scale(pa, wa), Scale(pb, wb)), Scale(pc, wc));
        out.normal = Normalized(Add(Add(Scale(s.normals[i0], wa), Scale(s.normals[i1], wb)), Scale(s.normals[i2], wc)));
        const float worldArea = 0.5f * std::sqrt(Dot(Cross(Sub(pb, pa), Sub(pc, pa)), Cross(Sub(pb, pa), Sub(pc, pa))));
        // One texel covers 1 / (w h) of the surface's coordinates.
        out.area = worldArea / (0.5f * std::fabs(area2)) / float(s.rectWidth * s.rectHeight);
        return true;
    }
    return false;
}

// True when the two points see each other. Both ends are lifted so that rounding cannot leave a
// point on or behind the surface it belongs to.
bool Lifted(const GIVector3& p, const GIVector3& n, const GIVector3& q, const GIVector3& m,
            const std::vector<GIPrecomputeTriangle>& occluders)
{
    return !SegmentBlocked(Add(p, Scale(n, kLift)), Add(q, Scale(m, kLift)), occluders);
}
} // namespace

bool SegmentBlocked(const GIVector3& p, const GIVector3& q, const std::vector<GIPrecomputeTriangle>& occluders)
{
    for (const GIPrecomputeTriangle& t : occluders)
        if (SegmentHitsTriangle(p, q, t))
            return true;
    return false;
}

bool PrecomputeGISystem(const GIPrecomputeSystem& system, const std::vector<GIPrecomputeTriangle>& occluders,
                        GIPrecomputeResult& out, std::string& error)
{
    const int32_t w = system.outputWidth, h = system.outputHeight;
    if (w <= 0 || h <= 0 || w > Enlighten::kMaxStoredSide || h > Enlighten::kMaxStoredSide)
        return error = "a GI system's output needs a positive size", false;
    const size_t texels = size_t(w) * size_t(h);
    // Maps an output texel to its index in `points`, with -1 for a texel that no triangle covers.
    std::vector<int32_t> pointOfTexel(texels, -1);
    std::vector<SampledPoint> points;
    for (size_t si = 0; si < system.surfaces.size(); ++si)
    {
        const GIPrecomputeSurface& s = system.surfaces[si];
        if (s.rectX < 0 || s.rectY < 0 || s.rectWidth <= 0 || s.rectHeight <= 0 || s.rectX + s.rectWidth > w ||
            s.rectY + s.rectHeight > h)
            return error = "a GI surface's texels lie outside its system's output", false;
        if (s.indices.size() % 3 != 0 || s.normals.size() != s.positions.size() ||
            s.uv.size() != s.positions.size() * 2)
            return error = "a GI surface's triangles do not hold together", false;
        // SampleSurface indexes positions, normals and coordinates by these values, so they have
        // to be checked before any sampling.
        for (uint32_t i : s.indices)
            if (i >= s.positions.size())
                return error = "a GI surface's triangle names a vertex it lacks", false;
        for (int32_t y = 0; y < s.rectHeight; ++y)
            for (int32_t x = 0; x < s.rectWidth; ++x)
            {
                // Row-major over the whole output: with width 8 and a rectangle at (2, 1), its
                // texel (1, 0) is 1 * 8 + 2 + 1 = 11.
                const int32_t texel = (s.rectY + y) * w + s.rectX + x;
                // Only texels that received a point count as taken, so rectangles may overlap
                // where the earlier surface left its texels uncovered.
                if (pointOfTexel[size_t(texel)] >= 0)
                    return error = "two GI surfaces share an output texel", false;
                SampledPoint p;
                if (!SampleSurface(s, (float(x) + 0.5f) / float(s.rectWidth), (float(y) + 0.5f) / float(s.rectHeight),
                                   p))
                    continue;
                p.surface = int32_t(si);
                p.texel = texel;
                pointOfTexel[size_t(texel)] = int32_t(points.size());
                points.push_back(p);
            }
    }

    // No check fails past this point, so after an error the caller's `out` is still what it was
    // before the call.
    out = GIPrecomputeResult();
    out.input.guid = system.guid;
    out.core.guid = system.guid;
    out.materials.system = system.guid;
    out.core.outputWidth = out.core.albedoWidth = w;
    out.core.outputHeight = out.core.albedoHeight = h;
    for (const SampledPoint& p : points)
    {
        Enlighten::InputPoint q;
        q.position[0] = p.position.x;
        q.position[1] = p.position.y;
        q.position[2] = p.position.z;
        q.normal[0] = p.normal.x;
        q.normal[1] = p.normal.y;
        q.normal[2] = p.normal.z;
        q.albedoTexel = p.texel;
        q.outputTexel = p.texel;
        out.input.points.push_back(q);
        out.pointAreas.push_back(p.area);
        // The surface number doubles as the index into `materials`, which is filled below in
        // surface order, one entry per surface even when two share a material.
        out.materials.pointMaterial.push_back(p.surface);
    }
    for (const GIPrecomputeSurface& s : system.surfaces)
        out.materials.materials.push_back(s.material);

    // Gathering: each texel with a point sums the points of the other surfaces it sees.
    std::vector<int32_t> cut(texels, 0);
    // Entries of texel t run from texelStart[t] up to texelStart[t + 1]. Counts of 3, 0 and 2 give
    // 0, 3, 3, 5, so a texel without a point simply repeats the previous start.
    out.core.texelStart.assign(texels + 1, 0);
    for (size_t t = 0; t < texels; ++t)
    {
        out.core.texelStart[t] = int32_t(out.core.entries.size());
        const int32_t self = pointOfTexel[t];
        if (self < 0)
            continue;
        const SampledPoint& a = points[size_t(self)];
        for (size_t qi = 0; qi < points.size(); ++qi)
        {
            const SampledPoint& b = points[qi];
            if (b.surface == a.surface)
                continue;
            const GIVector3 delta = Sub(b.position, a.position);
            const float r2 = Dot(delta, delta);
            // Written as a negated comparison so that a NaN distance is skipped too, as are points
            // closer than 1e-4, where the division by r2 would blow up.
            if (!(r2 > 1e-8f))
                continue;
            const GIVector3 d = Scale(delta, 1.0f / std::sqrt(r2));
            const float weight =
                b.area * std::max(0.0f, Dot(a.normal, d)) * std::max(0.0f, -Dot(b.normal, d)) / (kPi * r2);
            if (!(weight > 0.0f))
                continue;
            if (!Lifted(a.position, a.normal, b.position, b.normal, occluders))
            {
                // Counts only points that would have contributed; those facing away were dropped
                // before the visibility test, which is also the costly step.
                ++cut[t];
                continue;
            }
            out.core.entries.push_back({int32_t(qi), weight});
        }
    }
    out.core.texelStart[texels] = int32_t(out.core.entries.size());

    out.visibility.bytes.resize(texels * sizeof(int32_t));
    // The visibility data holds the blocked count of each texel as a raw 32-bit integer in the
    // machine's byte order.
    std::memcpy(out.visibility.bytes.data(), cut.data(), out.visibility.bytes.size());
    out.rgbx.width = w;
    out.rgbx.height = h;
    out.rgbx.texels.assign(texels * 4, 0);
    out.charts.assign(texels, 0.0f);
    for (size_t t = 0; t < texels; ++t)
    {
        uint8_t* texel = &out.rgbx.texels[t * 4];
        const int32_t p = pointOfTexel[t];
        if (p < 0)
        {
            texel[0] = texel[1] = texel[2] = 128;
            continue;
        }
        const GIVector3& n = points[size_t(p)].normal;
        // A component of -1, 0 or 1 becomes 0, 128 or 255, since lround takes 127.5 up to 128. The
        // clamp catches normals slightly longer than 1.
        texel[0] = uint8_t(std::clamp(std::lround(n.x * 127.5f + 127.5f), 0L, 255L));
        texel[1] = uint8_t(std::clamp(std::lround(n.y * 127.5f + 127.5f), 0L, 255L));
        texel[2] = uint8_t(std::clamp(std::lround(n.z * 127.5f + 127.5f), 0L, 255L));
        texel[3] = 255;
        out.charts[t] = float(points[size_t(p)].surface + 1);
    }
    return true;
}

void PrecomputeGIProbeSet(const Enlighten::InputWorkspace& input, const std::vector<float>& pointAreas,
                          const std::vector<GIVector3>& probes, const std::vector<GIPrecomputeTriangle>& occluders,
                          Enlighten::RadProbeSetCore& out)
{
    static const GIVector3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Far enough to leave any scene the tools describe.
    constexpr float kReach = 1e4f;
    // Uses the same start-table layout as the texel entries, with one extra element closing the
    // last probe. Fields of `out` not assigned here keep the caller's values.
    out.probeCount = int32_t(probes.size());
    out.probeStart.assign(probes.size() + 1, 0);
    out.entries.clear();
    out.environmentWeights.clear();
    for (size_t p = 0; p < probes.size(); ++p)
    {
        out.probeStart[p] = int32_t(out.entries.size());
        const GIVector3& at = probes[p];
        for (size_t qi = 0; qi < input.points.size() && qi < pointAreas.size(); ++qi)
        {
            const Enlighten::InputPoint& q = input.points[qi];
            const GIVector3 x{q.position[0], q.position[1], q.position[2]};
            const GIVector3 n{q.normal[0], q.normal[1], q.normal[2]};
            const GIVector3 delta = Sub(x, at);
            const float r2 = Dot(delta, delta);
            if (!(r2 > 1e-8f))
                continue;
            const GIVector3 d = Scale(delta, 1.0f / std::sqrt(r2));
            // Without the receiver's cosine and the division by pi used for texels, because a
            // probe has no normal and stores plain solid angle.
            const float weight = pointAreas[qi] * std::max(0.0f, -Dot(n, d)) / r2;
            // Only the far end is lifted, since the probe does not lie on a surface.
            if (weight > 0.0f && !SegmentBlocked(at, Add(x, Scale(n, kLift)), occluders))
                out.entries.push_back({int32_t(qi), weight});
        }
        // Adds exactly six weights per probe in the order of `kAxes`, so those of probe p start at
        // 6 * p. A probe that is open on all sides sums to 4 pi, the full sphere.
        for (const GIVector3& axis : kAxes)
            out.environmentWeights.push_back(
                SegmentBlocked(at, Add(at, Scale(axis, kReach)), occluders) ? 0.0f : 4.0f * kPi / 6.0f);
    }
    out.probeStart[probes.size()] = int32_t(out.entries.size());
}
