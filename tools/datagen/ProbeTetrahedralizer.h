#pragma once
// Building the light probes' cells from their positions, as the probe search
// walks them. Inside the probes' hull: a Delaunay tetrahedralization, grown
// one probe at a time (the cells whose circumsphere holds the new probe make
// a hole, refilled with cells joining the probe to the hole's faces). Beyond
// the hull: one open outer cell per hull triangle, bounded by the triangle
// and the rays leaving its corners. The hull is closed by a vertex at
// infinity while the cells grow, so the outer cells are the cells through it.
//
// Each tetrahedron stores the inverse of its edge matrix (its corners less
// corner 3), each outer cell the coefficients of its equation in the ray
// parameter t (at which the triangle moved along its rays passes through the
// point), every cell its neighbour across the face opposite each corner. A
// hull probe's ray runs from the probes' centroid to the probe, so that an
// outer cell is the cone from the centroid through its hull triangle.
#include <string>

#include "Runtime/GI/probes/ProbeTetrahedra.h"

// Fills `out`'s tetrahedra, hull rays and positions. False with the reason
// when fewer than four probes are given, a position is not finite, two probes
// share a place, or all probes lie in one plane.
bool TetrahedralizeProbes(const dynamic_array<Vector3f>& positions, ProbeTetrahedralization& out, std::string& error);
