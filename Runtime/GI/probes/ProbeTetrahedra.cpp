/*
 * Turns a position into a probe cell with four corner weights, and a probe set's id into its first
 * probe. FindProbeCell walks from neighbour to neighbour: the matrix of an inner cell gives the
 * weights directly, while SolveOuterCell first slides the hull triangle along its rays until it
 * reaches the point, then asks TriangleBarycentrics. A negative weight tells the walk which face
 * to cross. ProbeSetIndex stands apart from this and must be built before it is searched.
 */
#include "Runtime/GI/probes/ProbeTetrahedra.h"

#include <algorithm>
#include <cmath>

// Each weight is the signed area of the triangle with that corner replaced by p, divided by the
// whole area, so the winding cancels out. Dropping the normal's largest axis keeps the projection
// from collapsing. For corners (0,0,0), (1,0,0), (0,1,0) and p = (0.25,0.25,0) the result is 0.5,
// 0.25, 0.25.
Vector3f TriangleBarycentrics(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two coordinates kept once the normal's largest axis is dropped.
    auto project = [&](const Vector3f& v, float& u, float& w)
    {
        if (ax >= ay && ax >= az)
        {
            u = v.y;
            w = v.z;
        }
        else if (ay >= az)
        {
            u = v.x;
            w = v.z;
        }
        else
        {
            u = v.x;
            w = v.y;
        }
    };
    float au, aw, bu, bw, cu, cw, pu, pw;
    project(a, au, aw);
    project(b, bu, bw);
    project(c, cu, cw);
    project(p, pu, pw);
    auto area = [](float x0, float y0, float x1, float y1, float x2, float y2)
    { return (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0); };
    const float whole = area(au, aw, bu, bw, cu, cw);
    // A triangle without area has no inside: its first corner takes it all.
    if (whole == 0.0f)
        return Vector3f{1.0f, 0.0f, 0.0f};
    const float wa = area(pu, pw, bu, bw, cu, cw) / whole;
    const float wb = area(au, aw, pu, pw, cu, cw) / whole;
    return Vector3f{wa, wb, 1.0f - wa - wb};
}

// Solves t^3 + a*t^2 + b*t + c = 0 by the substitution t = x - a/3. The answer is the smallest
// root that is not negative, or the largest root if all are negative. For a = -6, b = 11, c = -6
// the roots are 1, 2 and 3, and 1 is returned.
double SolveOuterCellCubic(double a, double b, double c)
{
    const double B = a / 3.0;
    const double C = b / 3.0 - B * B;
    const double D = C * C * C;
    const double E = B * B * B - B * b / 2.0 + c / 2.0;
    // A positive sum means a single real root. With a = b = 0 and c = -8, E is -4, F is 2 and the
    // root is 2.
    if (D + E * E > 0.0)
    {
        const double F = std::cbrt(std::sqrt(D + E * E) - E);
        // F is 0 only when C is too: a triple root.
        return F == 0.0 ? -B : F - B - C / F;
    }
    const double R = std::sqrt(-D);
    // Also keeps R from being a zero divisor below.
    if (R == 0.0)
        return -B;
    // Rounding can push the ratio just past 1 or -1, where acos would give NaN.
    const double theta = std::acos(std::clamp(-E / R, -1.0, 1.0));
    const double S = std::cbrt(R) - C / std::cbrt(R);
    const double roots[3] = {S * std::cos(theta / 3.0) - B, S * std::cos((theta + 6.2831854820251465) / 3.0) - B,
                             S * std::cos((theta + 12.566370964050293) / 3.0) - B};
    double best = -1.0, largest = roots[0];
    bool found = false;
    for (double r : roots)
    {
        largest = std::max(largest, r);
        if (r >= 0.0 && (!found || r < best))
        {
            best = r;
            found = true;
        }
    }
    return found ? best : largest;
}

void SolveOuterCell(const Vector3f hull[3], const Vector3f rays[3], const Vector3f& position,
                    const ProbeTetrahedron& cell, Vector4f& weights, float& t)
{
    // Positive on the outer side of the hull triangle and scaled by its size, so only the sign is
    // a reliable measure. On the inner side the -1 as fourth weight sends the walk through
    // neighbour 3, and t keeps this value instead of a ray parameter.
    const float side = Dot(position - hull[0], Cross(hull[2] - hull[0], hull[1] - hull[0]));
    t = side;
    if (side < 0.0f)
    {
        weights = Vector4f{0.0f, 0.0f, 0.0f, -1.0f};
        return;
    }
    const float* m = cell.matrix;
    const float a = m[0] * position.x + m[3] * position.y + m[6] * position.z + m[9];
    const float b = m[1] * position.x + m[4] * position.y + m[7] * position.z + m[10];
    const float c = m[2] * position.x + m[5] * position.y + m[8] * position.z + m[11];
    // A fourth index of -1 asks for the cubic, any other negative one for a quadratic, which turns
    // linear when a is almost 0. For a = 1, b = 1, c = -6 the discriminant is 25 and t is (5 - 1)
    // / 2 = 2.
    if (cell.indices[3] == -1)
        t = static_cast<float>(SolveOuterCellCubic(a, b, c));
    else if (std::fabs(a) < 1e-5f)
        t = std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    else
    {
        const float discriminant = b * b - 4.0f * a * c;
        t = discriminant < 0.0f ? 0.0f : (std::sqrt(discriminant) - b) / (2.0f * a);
    }
    const Vector3f moved[3] = {hull[0] + t * rays[0], hull[1] + t * rays[1], hull[2] + t * rays[2]};
    const Vector3f w = TriangleBarycentrics(moved[0], moved[1], moved[2], position);
    weights = Vector4f{w.x, w.y, w.z, 0.0f};
}

// Without cells, no output is written. A good starting cell, such as the last one found, keeps the
// walk short.
void FindProbeCell(const ProbeTetrahedralization& data, const Vector3f& position, int32_t& cell, Vector4f& weights,
                   float& t)
{
    const int32_t count = static_cast<int32_t>(data.tetrahedra.size());
    if (count == 0)
        return;
    if (cell < 0 || cell >= count)
        cell = 0;
    const size_t probes = data.positions.size();
    auto corner = [&](int32_t index)
    { return index >= 0 && size_t(index) < probes ? data.positions[index] : Vector3f{}; };
    auto ray = [&](int32_t index)
    { return index >= 0 && size_t(index) < data.hullRays.size() ? data.hullRays[index] : Vector3f{}; };
    int32_t previous = -1, beforePrevious = -1;
    // The cell count bounds the steps, so the walk ends even if the neighbours form a loop.
    for (int32_t step = 0; step < count; ++step)
    {
        const ProbeTetrahedron& tet = data.tetrahedra[cell];
        if (tet.indices[3] < 0)
        {
            const Vector3f hull[3] = {corner(tet.indices[0]), corner(tet.indices[1]), corner(tet.indices[2])};
            const Vector3f rays[3] = {ray(tet.indices[0]), ray(tet.indices[1]), ray(tet.indices[2])};
            SolveOuterCell(hull, rays, position, tet, weights, t);
        }
        else
        {
            // The matrix works relative to the fourth corner and gives the first three weights;
            // the fourth is what remains up to 1. At that corner itself the weights are 0, 0, 0,
            // 1.
            const Vector3f d = position - corner(tet.indices[3]);
            const float* m = tet.matrix;
            const float w0 = m[0] * d.x + m[3] * d.y + m[6] * d.z;
            const float w1 = m[1] * d.x + m[4] * d.y + m[7] * d.z;
            const float w2 = m[2] * d.x + m[5] * d.y + m[8] * d.z;
            weights = Vector4f{w0, w1, w2, 1.0f - w0 - w1 - w2};
        }
        const float w[4] = {weights.x, weights.y, weights.z, weights.w};
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            return;
        // Back in the cell of two steps ago: the point lies so near a shared face that both cells
        // reject it, and the walk would swing between them.
        if (cell == beforePrevious)
            return;
        int k;
        // Picks the smallest weight, whose face lies opposite that corner. Weights -0.2, 0.5,
        // -0.4, 1.1 give k = 2.
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            k = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            k = 1;
        else if (w[3] > w[2])
            k = 2;
        else
            k = 3;
        const int32_t next = tet.neighbors[k];
        // A face without a neighbour ends the walk where it is.
        if (next < 0 || next >= count)
            return;
        beforePrevious = previous;
        previous = cell;
        cell = next;
    }
}

// Sorts a copy, so the probes' own order stays and later changes to the sets need another Build.
// The comparison must match the one in FindFirstProbe.
void ProbeSetIndex::Build(const ProbeTetrahedralization& data)
{
    m_Entries.assign(data.probeSets.begin(), data.probeSets.end());
    std::sort(m_Entries.begin(), m_Entries.end(),
              [](const ProbeSetEntry& a, const ProbeSetEntry& b)
              {
                  if (a.id.hashData.u64[0] != b.id.hashData.u64[0])
                      return a.id.hashData.u64[0] < b.id.hashData.u64[0];
                  return a.id.hashData.u64[1] < b.id.hashData.u64[1];
              });
}

int32_t ProbeSetIndex::FindFirstProbe(const Hash128& id) const
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), id,
                               [](const ProbeSetEntry& e, const Hash128& key)
                               {
                                   if (e.id.hashData.u64[0] != key.hashData.u64[0])
                                       return e.id.hashData.u64[0] < key.hashData.u64[0];
                                   return e.id.hashData.u64[1] < key.hashData.u64[1];
                               });
    // The search stops at the first id not below the key, which may be a different one, hence the
    // equality test.
    return it != m_Entries.end() && it->id == id ? it->firstProbe : -1;
}
