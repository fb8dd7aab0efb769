/*
 * Fills the caller's strip arrays in two passes and packs strip vertices into a byte stream. Once
 * the points are transformed, the first pass derives segment lengths and side normals from
 * neighbouring positions, and may still change the previous point's normal while handling the
 * current one. The second pass intersects the edges those normals describe, so it must wait until
 * the normals are final. The vertex writers share no state with the builder.
 */
#include "engine/core/math/LineStrip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
Vector3f Xyz(const Vector4f& v)
{
    return {v.x, v.y, v.z};
}

Vector2f Normalized2(const Vector2f& v)
{
    const float m = std::sqrt(v.x * v.x + v.y * v.y);
    return m > 0.0f ? v / m : Vector2f(0.0f, 0.0f);
}

// Keeps the sign but raises the magnitude to at least 0.01; zero becomes +0.01.
float AwayFromZero(float x)
{
    return x < 0.0f ? std::min(x, -0.01f) : std::max(x, 0.01f);
}
} // namespace

void BuildLineStrip(LineStrip& s, float total[4], const Matrix4x4f& M, const float* points, float width)
{
    const size_t n = size_t(s.count);
    float length = 0.0f;
    auto transformPoint = [&](size_t source) -> Vector4f
    {
        const float* p = points + source * 3;
        const Vector4f col0 = M.GetColumn(0), col1 = M.GetColumn(1), col2 = M.GetColumn(2), col3 = M.GetColumn(3);
        return col0 * p[0] + col1 * p[1] + col2 * p[2] + col3;
    };
    if (!s.closed)
        for (size_t i = 0; i < n; ++i)
            s.positions[i] = transformPoint(i);
    else if (n >= 4)
    {
        // Source points fill slots 1 to n - 3 and the ends wrap round: for n = 6, points a, b, c
        // are stored as c a b c a b. Slot n - 2 has to be set before slot n - 1, because with n =
        // 4 the latter copies from it.
        for (size_t i = 1; i <= n - 3; ++i)
            s.positions[i] = transformPoint(i - 1);
        s.positions[0] = s.positions[n - 3];
        s.positions[n - 2] = s.positions[1];
        s.positions[n - 1] = s.positions[2];
    }
    const float twoW = 2.0f * width;
    bool haveDirection = false;
    Vector3f lastDirection(1, 0, 0);
    for (size_t i = 0; i < n && n >= 2; ++i)
    {
        // Point 0 has no predecessor and borrows the segment of point 1.
        const size_t j = std::max<size_t>(i, 1);
        const Vector3f D = Xyz(s.positions[j - 1]) - Xyz(s.positions[j]);
        // In a closed strip the wrap segments repeat real ones and must not add to the length:
        // with n = 6 only i = 2, 3 and 4 count.
        const bool counts = s.closed ? (i >= 2 && i + 1 < n) : i >= 1;
        const float segment = counts ? Magnitude(D) : 0.0f;
        s.segmentLengths[i] = segment;
        length += segment;
        s.relativeWidths[i] = std::sqrt(D.x * D.x + D.y * D.y) / twoW;
        Vector3f dir = D;
        if (SqrMagnitude(dir) < 1e-6f)
        {
            // Coincident points give no direction, so the next segment is tried, then the last
            // direction used, then the x axis.
            dir = j + 1 < n ? Xyz(s.positions[j]) - Xyz(s.positions[j + 1]) : Vector3f(0, 0, 0);
            if (SqrMagnitude(dir) < 1e-6f)
                dir = haveDirection ? lastDirection : Vector3f(1, 0, 0);
        }
        lastDirection = dir;
        haveDirection = true;
        if (s.alignment == 1)
            s.normals[i] = Normalized2({dir.y, -dir.x});
        else
        {
            const Vector4f& p = s.positions[i];
            // The viewer sits at the origin, so the cross product is perpendicular to both the
            // line of sight and the segment. Moving the components off zero keeps it from
            // vanishing for a point at the origin.
            const Vector3f R(AwayFromZero(p.x), AwayFromZero(p.y), AwayFromZero(p.z));
            const Vector3f c = Cross(R, dir);
            s.normals[i] = Normalized2({c.x, c.y});
        }
        // A segment shorter than the strip is wide bends both of its ends'
        // sides toward their average, so the strip does not fold over.
        if (i >= 1 && segment < twoW && (!s.closed || i + 2 < n))
        {
            // k is the share of each normal's own deviation from the average that survives. With
            // width 1 a flat segment of length 1.5 has relative width 0.75 and k = 0.5; at length
            // 1 or less both ends take the average.
            const float k = 2.0f * std::max(s.relativeWidths[i] - 0.5f, 0.0f);
            const Vector2f a = (s.normals[i - 1] + s.normals[i]) * 0.5f;
            s.normals[i - 1] = Normalized2(a + (s.normals[i - 1] - a) * k);
            s.normals[i] = Normalized2(a + (s.normals[i] - a) * k);
        }
    }
    if (n > 2)
        for (size_t i = 0; i + 2 < n; ++i)
        {
            const Vector2f q = s.normals[i + 1], r = s.normals[i + 2];
            // Slopes of the two strip edges, which run at right angles to the normals. The clamp
            // turns the infinite slope of a vertical edge into a finite one.
            const float a = std::clamp(-q.x / q.y, -100000.0f, 100000.0f);
            const float b = std::clamp(-r.x / r.y, -100000.0f, 100000.0f);
            Vector2f offset = -q;
            if (std::fabs(a - b) >= 1e-5f)
            {
                // The two offset edges: through -q with slope a, through -r with slope b.
                const float x = (b * r.x - r.y - a * q.x + q.y) / (a - b);
                const Vector2f P(x, a * (x + q.x) - q.y);
                const Vector2f dm = r - q, dp = r + q;
                // Fades from the plain offset -q to the intersection P. The weight drops to 0 when
                // the normals are nearly equal or nearly opposite, where the intersection is
                // unstable or far away. For q = (0, 1) and r = (1, 0) it is 1 and the offset is
                // about (-1, -1).
                const float sv = std::min(std::clamp(50.0f * (dm.x * dm.x + dm.y * dm.y), 0.0f, 1.0f),
                                          std::clamp(50.0f * (dp.x * dp.x + dp.y * dp.y), 0.0f, 1.0f));
                offset = (q + P) * sv - q;
            }
            // The cap lies between 1 and 3 normal lengths, so a sharp corner cannot grow a long
            // spike.
            const float limit = std::max(1.0f, 3.0f * std::clamp(s.relativeWidths[i], 0.0f, 1.0f));
            const float m = std::sqrt(offset.x * offset.x + offset.y * offset.y);
            if (m > limit)
                offset = offset * (limit / m);
            s.cornerOffsets[i] = offset;
        }
    // A strip without length reports 1e-6, so the total can be used as a divisor.
    length = std::max(length, 1e-6f);
    for (int k = 0; k < 4; ++k)
        total[k] = length;
}

uint8_t* WriteTrailVertex(uint8_t* cursor, const Matrix4x4f& M, const Vector3f& position, uint32_t color, float u,
                          float v)
{
    TrailVertex out;
    const Vector3f p = M.MultiplyPoint3(position);
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    out.color = color;
    out.uv[0] = u;
    out.uv[1] = v;
    // Copying bytes lets the cursor have any alignment.
    std::memcpy(cursor, &out, sizeof(out));
    return cursor + sizeof(out);
}

uint8_t* WriteLitTrailVertex(uint8_t* cursor, const Matrix4x4f& M, const Vector3f& position, uint32_t color, float u,
                             const Vector2f& side, float v)
{
    LitTrailVertex out;
    const Vector3f p = M.MultiplyPoint3(position);
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    const Vector4f c0 = M.GetColumn(0), c1 = M.GetColumn(1), c2 = M.GetColumn(2);
    // The column is not normalised here, so a scale in M carries over into the normal.
    out.normal[0] = c2.x;
    out.normal[1] = c2.y;
    out.normal[2] = c2.z;
    out.color = color;
    out.uv[0] = u;
    out.uv[1] = v;
    out.tangent[0] = c0.x * side.y + c1.x * side.x;
    out.tangent[1] = c0.y * side.y + c1.y * side.x;
    out.tangent[2] = c0.z * side.y + c1.z * side.x;
    out.tangent[3] = 1.0f;
    std::memcpy(cursor, &out, sizeof(out));
    return cursor + sizeof(out);
}
