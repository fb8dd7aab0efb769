#pragma once
// Polygon tessellation: closed 2D contours in, triangles out, under the
// non-zero winding rule (a point is inside when the contours wind around it a
// non-zero number of times, so a reversed inner contour cuts a hole).
#include <cstddef>
#include <vector>

namespace tess
{
struct Contour
{
    const float* xy;   // x, y pairs
    size_t pointCount; // contours with fewer than 3 points add no area
};

// Appends three points (x, y pairs) per triangle to `triangles` (cleared first).
// False, with `triangles` empty, when the tessellator reports an error.
bool TriangulateNonZero(const Contour* contours, size_t contourCount, std::vector<float>& triangles);
} // namespace tess
