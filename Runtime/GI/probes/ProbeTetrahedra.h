#pragma once
// Finding the light-probe cell around a point. The space the probes span is
// cut into tetrahedra; outside their hull it is cut into open outer cells,
// each bounded by a hull triangle and the rays leaving its three corners.
// The search walks from a hinted cell towards the point across neighbours;
// in an outer cell it solves for the ray parameter t at which the moved
// triangle passes through the point.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

struct ProbeTetrahedron
{
    // Probe indices; a negative fourth marks an outer cell: -1 when its
    // equation in t is cubic, any other negative value when quadratic.
    int32_t indices[4] = {0, 0, 0, 0};
    // The cell across the face opposite vertex k.
    int32_t neighbors[4] = {-1, -1, -1, -1};
    // A tetrahedron: the 3 x 3 matrix (three columns) taking the position
    // less vertex 3 to the first three weights. An outer cell: the 3 x 3
    // coefficient matrix and, in the last three, the offsets of its equation.
    float matrix[12] = {};
};

struct ProbeSetEntry
{
    Hash128 id;
    int32_t firstProbe = 0;
    int32_t probeCount = 0;
};

struct ProbeTetrahedralization
{
    dynamic_array<ProbeTetrahedron> tetrahedra;
    // One ray per probe, used by the outer cells of hull probes.
    dynamic_array<Vector3f> hullRays;
    dynamic_array<Vector3f> positions;
    dynamic_array<ProbeSetEntry> probeSets;
};

// The barycentric weights of P in triangle (a, b, c), summing to 1, worked
// in the plane the triangle's normal is largest across.
Vector3f TriangleBarycentrics(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);

// Walks to the cell holding `position`, starting at `cell` (moved into range
// and written back); `cell`, `weights` and `t` hold the last cell visited.
void FindProbeCell(const ProbeTetrahedralization& data, const Vector3f& position, int32_t& cell, Vector4f& weights,
                   float& t);
// The weights of `position` in the outer cell whose hull triangle and rays
// are given; (0, 0, 0, -1) for a point on the hull's inner side.
void SolveOuterCell(const Vector3f hull[3], const Vector3f rays[3], const Vector3f& position,
                    const ProbeTetrahedron& cell, Vector4f& weights, float& t);
// The real root of t^3 + a t^2 + b t + c the outer cells use: the smallest
// non-negative of three real roots, or the largest when all are negative.
double SolveOuterCellCubic(double a, double b, double c);

// Probe sets looked up by id.
class ProbeSetIndex
{
public:
    void Build(const ProbeTetrahedralization& data);
    // The first probe of the set, or -1.
    int32_t FindFirstProbe(const Hash128& id) const;

private:
    dynamic_array<ProbeSetEntry> m_Entries;
};
