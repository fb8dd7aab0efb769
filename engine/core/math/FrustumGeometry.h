#pragma once
// Frustum corners, slices and the volumes the shadow code fits around them.
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector3f.h"

struct Matrix4x4f;

// Corner order: the near face (-1,-1), (1,-1), (1,1), (-1,1) in clip x, y, then the
// far face in the same order; corner i + 4 lies across the frustum from corner i.
constexpr int kFrustumCornerCount = 8;

// The eight world-space corners of the clip cube under a clip-to-world matrix.
void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[kFrustumCornerCount]);
// Corners of the slice between fractions f0 and f1 of each near-to-far edge.
void SliceFrustumCorners(const Vector3f corners[kFrustumCornerCount], float f0, float f1,
                         Vector3f out[kFrustumCornerCount]);
// Sphere around the eight slice corners: the spheres on the midpoints of the
// diagonals 0-6 and 2-4 are tried first (the first that covers every corner
// wins), otherwise the minimal enclosing sphere.
Sphere BoundingSphereOfPoints(const Vector3f corners[kFrustumCornerCount]);
// Minimal sphere enclosing `count` points (exact, randomised-incremental).
Sphere MinimalEnclosingSphere(const Vector3f* points, int count);

// Apex (the light position) and the four corners of the square cross-section at
// `range` along the light's forward (z) axis, half-size range / cotangent.
void MakeSpotLightPyramid(const Matrix4x4f& lightToWorld, float range, float cotangent, Vector3f out[5]);

// Clips convex faces (vertices of face i follow those of face i - 1 in
// `faceVertices`) against the plane (keeping its positive side), projects what
// remains by the view-projection matrix and widens bounds (min x, min y, max x,
// max y) in normalised device coordinates. Points at or behind the eye (w <= 0)
// are skipped.
void ClipAndProjectFaceBounds(const Vector3f* faceVertices, const int* vertexCounts, int faceCount,
                              const Plane& clipPlane, const Matrix4x4f& viewProjection, float bounds[4]);

// The points of the slice volume (convex hull of the corners) intersected with the
// box extruded infinitely along `direction` (both ways); `out` is cleared first
// and stays empty when they do not meet.
void ClipPointsAgainstExtrudedBounds(const Vector3f corners[kFrustumCornerCount], const Vector3f& direction,
                                     const MinMaxBounds& box, dynamic_array<Vector3f>& out);
