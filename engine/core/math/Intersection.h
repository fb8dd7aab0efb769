#pragma once
// Ray and triangle helpers.
#include "engine/core/math/Vector3f.h"

// Ray (origin, unit direction) against the plane Dot(normal, p) + d = 0. False when
// |Dot(direction, normal)| <= 0.000001; otherwise t = (-Dot(normal, origin) - d) /
// Dot(direction, normal), and true exactly when t > 0.
bool IntersectRayPlane(const Vector3f& origin, const Vector3f& direction, const Vector3f& normal, float d, float& t);

// Two-sided ray/triangle test; on a hit t >= 0 is the distance in direction units.
bool IntersectRayTriangle(const Vector3f& origin, const Vector3f& direction, const Vector3f& a, const Vector3f& b,
                          const Vector3f& c, float* t = nullptr);

// 0.5 * |(B - A) x (C - A)| in single precision.
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
