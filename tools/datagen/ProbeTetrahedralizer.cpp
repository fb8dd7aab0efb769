#include "tools/datagen/ProbeTetrahedralizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace
{
// The vertex at infinity that closes the hull while cells grow.
constexpr int kInfinity = -1;

struct D3
{
    double x = 0, y = 0, z = 0;
};
D3 operator-(const D3& a, const D3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator+(const D3& a, const D3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator*(double s, const D3& a)
{
    return {s * a.x, s * a.y, s * a.z};
}
double Dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Cross(const D3& a, const D3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// det[b - a, c - a, d - a]: positive when d lies on the side of (b - a) x (c - a).
double Orient(const D3& a, const D3& b, const D3& c, const D3& d)
{
    return Dot(Cross(b - a, c - a), d - a);
}

struct Cell
{
    std::array<int, 4> v;
};

struct Builder
{
    std::vector<D3> points;
    std::vector<Cell> cells;
    double orientEpsilon = 0; // below this a volume counts as flat
    double lengthEpsilon = 0; // below this two probes share a place

    // The cell's signed volume with the vertex at infinity (if any) taken as
    // `stand`: positive for every cell the builder keeps, since a cell through
    // infinity is stored so that a point far outside its hull face gives a
    // positive volume.
    double Volume(const Cell& c, const D3& stand) const
    {
        D3 p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = c.v[k] == kInfinity ? stand : points[size_t(c.v[k])];
        return Orient(p[0], p[1], p[2], p[3]);
    }

    // Whether p lies strictly inside the circle through a, b and c (p in their plane).
    static bool InsideCircumcircle(const D3& a, const D3& b, const D3& c, const D3& p)
    {
        const D3 u = b - a, v = c - a, w = Cross(u, v);
        const double ww = Dot(w, w);
        if (ww == 0)
            return false;
        const D3 centre = (1.0 / (2.0 * ww)) * (Dot(u, u) * Cross(v, w) + Dot(v, v) * Cross(w, u));
        const double r2 = Dot(centre, centre);
        const D3 d = p - a - centre;
        return Dot(d, d) < r2 * (1.0 - 1e-9);
    }

    // Whether p lies strictly inside the sphere through the cell's four corners.
    bool InsideCircumsphere(const Cell& c, const D3& p) const
    {
        const D3& a = points[size_t(c.v[0])];
        const D3 b = points[size_t(c.v[1])] - a, cc = points[size_t(c.v[2])] - a, d = points[size_t(c.v[3])] - a;
        // The centre x (less a) solves 2 b.x = |b|^2, 2 c.x = |c|^2, 2 d.x = |d|^2.
        const double det = Dot(b, Cross(cc, d));
        if (det == 0)
            return false;
        const D3 centre =
            (1.0 / (2.0 * det)) * (Dot(b, b) * Cross(cc, d) + Dot(cc, cc) * Cross(d, b) + Dot(d, d) * Cross(b, cc));
        const double r2 = Dot(centre, centre);
        const D3 q = p - a - centre;
        return Dot(q, q) < r2 * (1.0 - 1e-9);
    }

    // Whether the new point p conflicts with the cell: lies in its
    // circumsphere, or for a cell through infinity, sees its hull face from
    // outside (or lies in the face's plane inside its circumcircle).
    bool Conflicts(const Cell& c, const D3& p) const
    {
        int infinite = -1;
        for (int k = 0; k < 4; ++k)
            if (c.v[k] == kInfinity)
                infinite = k;
        if (infinite < 0)
            return InsideCircumsphere(c, p);
        const double volume = Volume(c, p);
        if (volume > orientEpsilon)
            return true;
        if (volume < -orientEpsilon)
            return false;
        D3 face[3];
        int n = 0;
        for (int k = 0; k < 4; ++k)
            if (k != infinite)
                face[n++] = points[size_t(c.v[k])];
        return InsideCircumcircle(face[0], face[1], face[2], p);
    }

    static std::array<int, 3> FaceKey(const Cell& c, int opposite)
    {
        std::array<int, 3> key{};
        int n = 0;
        for (int k = 0; k < 4; ++k)
            if (k != opposite)
                key[size_t(n++)] = c.v[k];
        std::sort(key.begin(), key.end());
        return key;
    }

    bool Insert(int index, std::string& error)
    {
        const D3& p = points[size_t(index)];
        std::vector<size_t> hole;
        for (size_t i = 0; i < cells.size(); ++i)
            if (Conflicts(cells[i], p))
                hole.push_back(i);
        if (hole.empty())
            return error = "light probe " + std::to_string(index) + " finds no cell to join", false;
        // The hole's boundary: faces of exactly one of its cells.
        std::map<std::array<int, 3>, int> faceUses;
        for (size_t i : hole)
            for (int k = 0; k < 4; ++k)
                ++faceUses[FaceKey(cells[i], k)];
        std::vector<Cell> made;
        for (size_t i : hole)
            for (int k = 0; k < 4; ++k)
                if (faceUses[FaceKey(cells[i], k)] == 1)
                {
                    // The probe takes the corner across the face: it lies on
                    // the same side of the face, so the cell keeps its sign.
                    Cell c = cells[i];
                    c.v[size_t(k)] = index;
                    made.push_back(c);
                }
        std::vector<bool> removed(cells.size(), false);
        for (size_t i : hole)
            removed[i] = true;
        std::vector<Cell> kept;
        kept.reserve(cells.size() - hole.size() + made.size());
        for (size_t i = 0; i < cells.size(); ++i)
            if (!removed[i])
                kept.push_back(cells[i]);
        kept.insert(kept.end(), made.begin(), made.end());
        cells.swap(kept);
        return true;
    }
};

// The inverse of the 3 x 3 matrix with columns c0, c1, c2, stored by columns.
void InverseColumns(const D3& c0, const D3& c1, const D3& c2, float out[9])
{
    // The rows of the inverse are the columns' pairwise cross products over the determinant.
    const double det = Dot(c0, Cross(c1, c2));
    const D3 rows[3] = {(1.0 / det) * Cross(c1, c2), (1.0 / det) * Cross(c2, c0), (1.0 / det) * Cross(c0, c1)};
    for (int row = 0; row < 3; ++row)
    {
        out[0 * 3 + row] = float(rows[row].x);
        out[1 * 3 + row] = float(rows[row].y);
        out[2 * 3 + row] = float(rows[row].z);
    }
}

D3 ToD3(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// The outer cell's equation: with the hull triangle h moved along its rays r
// to h_k + t r_k, the point P lies in the moved triangle's plane where
//   f(t) = ((e1 + t g1) x (e2 + t g2)) . (P - h0 - t r0) = 0,
// e_k = h_k - h0, g_k = r_k - r0. Expanded, f = k3 t^3 + k2 t^2 + k1 t + k0 with
//   k3 = -(g1 x g2) . r0                                   (no P: the cell's kind)
//   k2 = (g1 x g2) . (P - h0) - (e1 x g2 + g1 x e2) . r0
//   k1 = (e1 x g2 + g1 x e2) . (P - h0) - (e1 x e2) . r0
//   k0 = (e1 x e2) . (P - h0)                              (minus the side test)
// each linear in P: a row applied to P plus an offset. A cubic cell stores
// them over k3 (the solver takes t^3 + a t^2 + b t + c); a quadratic one as
// they stand, so that of its two roots the search's choice is the first
// crossing past the hull triangle.
void FillOuterCell(const D3 h[3], const D3 r[3], ProbeTetrahedron& cell)
{
    const D3 e1 = h[1] - h[0], e2 = h[2] - h[0], g1 = r[1] - r[0], g2 = r[2] - r[0];
    const D3 n3 = Cross(g1, g2), n1 = Cross(e1, g2) + Cross(g1, e2), n0 = Cross(e1, e2);
    const double k3 = -Dot(n3, r[0]);
    D3 rows[3] = {n3, n1, n0}; // the rows of a (t^2), b (t) and c (1)
    double offsets[3] = {-Dot(n3, h[0]) - Dot(n1, r[0]), -Dot(n1, h[0]) - Dot(n0, r[0]), -Dot(n0, h[0])};
    // The rays from the centroid always span space, so the cells come out
    // cubic; a quadratic one would need three rays in one plane.
    const double scale = std::sqrt(Dot(r[0], r[0]) * Dot(r[1], r[1]) * Dot(r[2], r[2]));
    const bool cubic = std::fabs(k3) > 1e-6 * scale;
    if (cubic)
        for (int i = 0; i < 3; ++i)
        {
            rows[i] = (1.0 / k3) * rows[i];
            offsets[i] /= k3;
        }
    cell.indices[3] = cubic ? -1 : -2;
    for (int i = 0; i < 3; ++i)
    {
        cell.matrix[0 + i] = float(rows[i].x);
        cell.matrix[3 + i] = float(rows[i].y);
        cell.matrix[6 + i] = float(rows[i].z);
        cell.matrix[9 + i] = float(offsets[i]);
    }
}
} // namespace

bool TetrahedralizeProbes(const dynamic_array<Vector3f>& positions, ProbeTetrahedralization& out, std::string& error)
{
    const size_t count = positions.size();
    if (count < 4)
        return error = "light probes need at least four positions, not " + std::to_string(count), false;
    Builder b;
    b.points.reserve(count);
    D3 low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& v = positions[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return error = "light probe " + std::to_string(i) + " has a position that is not finite", false;
        b.points.push_back(ToD3(v));
        low = {std::min(low.x, double(v.x)), std::min(low.y, double(v.y)), std::min(low.z, double(v.z))};
        high = {std::max(high.x, double(v.x)), std::max(high.y, double(v.y)), std::max(high.z, double(v.z))};
    }
    const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    b.lengthEpsilon = 1e-6 * extent;
    b.orientEpsilon = 1e-10 * extent * extent * extent;
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
        {
            const D3 d = b.points[i] - b.points[j];
            if (std::sqrt(Dot(d, d)) <= b.lengthEpsilon)
                return error = "light probes " + std::to_string(i) + " and " + std::to_string(j) + " share a place",
                       false;
        }

    // The first cell: the first probe, the next one apart from it, the next
    // off their line, the next off their plane.
    int first[4] = {0, -1, -1, -1};
    for (size_t i = 1; i < count && first[1] < 0; ++i)
        first[1] = int(i);
    const D3 p0 = b.points[0], p1 = b.points[size_t(first[1])];
    for (size_t i = 2; i < count && first[2] < 0; ++i)
    {
        const D3 c = Cross(p1 - p0, b.points[i] - p0);
        if (std::sqrt(Dot(c, c)) > b.lengthEpsilon * extent)
            first[2] = int(i);
    }
    if (first[2] < 0)
        return error = "the light probes all lie on one line", false;
    for (size_t i = 1; i < count && first[3] < 0; ++i)
        if (int(i) != first[1] && int(i) != first[2] &&
            std::fabs(Orient(p0, p1, b.points[size_t(first[2])], b.points[i])) > b.orientEpsilon)
            first[3] = int(i);
    if (first[3] < 0)
        return error = "the light probes all lie in one plane", false;
    Cell start{{first[0], first[1], first[2], first[3]}};
    if (b.Volume(start, {}) < 0)
        std::swap(start.v[0], start.v[1]);
    b.cells.push_back(start);
    for (int k = 0; k < 4; ++k)
    {
        // A point beyond the face lies on the far side from corner k: the
        // sign flips, and swapping two other corners puts it back.
        Cell outer = start;
        outer.v[size_t(k)] = kInfinity;
        const int a = k == 0 ? 1 : 0, c = k <= 1 ? 2 : 1;
        std::swap(outer.v[size_t(a)], outer.v[size_t(c)]);
        b.cells.push_back(outer);
    }
    for (size_t i = 1; i < count; ++i)
        if (int(i) != first[1] && int(i) != first[2] && int(i) != first[3] && !b.Insert(int(i), error))
            return false;

    // Tetrahedra first, then the outer cells with their infinite corner last
    // and their hull triangle turned so that (h2 - h0) x (h1 - h0) faces out.
    D3 centroid{};
    for (const D3& p : b.points)
        centroid = centroid + (1.0 / double(count)) * p;
    std::vector<Cell> ordered;
    for (const Cell& c : b.cells)
        if (std::find(c.v.begin(), c.v.end(), kInfinity) == c.v.end())
        {
            if (b.Volume(c, {}) <= b.orientEpsilon)
                return error = "the light probes make a flat cell", false;
            ordered.push_back(c);
        }
    const size_t tetrahedronCount = ordered.size();
    for (const Cell& c : b.cells)
    {
        if (std::find(c.v.begin(), c.v.end(), kInfinity) == c.v.end())
            continue;
        Cell o{};
        int n = 0;
        for (int k = 0; k < 4; ++k)
            if (c.v[size_t(k)] != kInfinity)
                o.v[size_t(n++)] = c.v[size_t(k)];
        o.v[3] = kInfinity;
        const D3 &h0 = b.points[size_t(o.v[0])], &h1 = b.points[size_t(o.v[1])], &h2 = b.points[size_t(o.v[2])];
        if (Dot(centroid - h0, Cross(h2 - h0, h1 - h0)) > 0)
            std::swap(o.v[1], o.v[2]);
        ordered.push_back(o);
    }

    // Neighbours: every face is shared by exactly two cells, the hull's
    // faces by a tetrahedron and an outer cell.
    std::map<std::array<int, 3>, std::vector<std::pair<size_t, int>>> faces;
    for (size_t i = 0; i < ordered.size(); ++i)
        for (int k = 0; k < 4; ++k)
            faces[Builder::FaceKey(ordered[i], k)].emplace_back(i, k);
    out.tetrahedra.resize_initialized(ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i)
        for (int k = 0; k < 4; ++k)
        {
            ProbeTetrahedron& cell = out.tetrahedra[i];
            cell.indices[k] = ordered[i].v[size_t(k)];
            const auto& sharing = faces[Builder::FaceKey(ordered[i], k)];
            if (sharing.size() != 2)
                return error = "the light probes' cells do not close around a face", false;
            cell.neighbors[k] = int32_t(sharing[0].first == i ? sharing[1].first : sharing[0].first);
        }

    // Hull rays: from the probes' centroid (inside the hull) out through each
    // hull probe, at the length that reaches it. Moving a hull triangle t
    // along its rays then scales it by 1 + t about the centroid, so the outer
    // cells are the cones from the centroid through the hull triangles: they
    // fill the space outside without gaps or overlaps, and a point's weights
    // are those of its projection towards the centroid onto the hull.
    out.hullRays.resize_initialized(count);
    out.positions.resize_initialized(count);
    std::vector<bool> onHull(count, false);
    for (size_t i = tetrahedronCount; i < ordered.size(); ++i)
        for (int k = 0; k < 3; ++k)
            onHull[size_t(ordered[i].v[size_t(k)])] = true;
    for (size_t i = 0; i < count; ++i)
    {
        const D3 ray = onHull[i] ? b.points[i] - centroid : D3{};
        out.hullRays[i] = Vector3f{float(ray.x), float(ray.y), float(ray.z)};
        out.positions[i] = positions[i];
    }

    for (size_t i = 0; i < ordered.size(); ++i)
    {
        const Cell& c = ordered[i];
        ProbeTetrahedron& cell = out.tetrahedra[i];
        if (i < tetrahedronCount)
        {
            const D3& v3 = b.points[size_t(c.v[3])];
            InverseColumns(b.points[size_t(c.v[0])] - v3, b.points[size_t(c.v[1])] - v3, b.points[size_t(c.v[2])] - v3,
                           cell.matrix);
            continue;
        }
        const D3 h[3] = {b.points[size_t(c.v[0])], b.points[size_t(c.v[1])], b.points[size_t(c.v[2])]};
        // The rays as stored, so the search and the equation agree.
        const D3 r[3] = {ToD3(out.hullRays[size_t(c.v[0])]), ToD3(out.hullRays[size_t(c.v[1])]),
                         ToD3(out.hullRays[size_t(c.v[2])])};
        FillOuterCell(h, r, cell);
    }
    return true;
}
