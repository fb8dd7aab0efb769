#pragma once
// Axis-aligned boxes: centre/extent (AABB, stored "m_Center", "m_Extent") and
// min/max corners (MinMaxBounds), with the bound and overlap tests built on them.
#include <limits>

#include "engine/core/math/Vector3f.h"

struct Matrix4x4f;

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    bool IsInside(const Vector3f& p) const;
    // The 8 corners, bit 0 of the index choosing +x, bit 1 +y, bit 2 +z.
    void GetCorners(Vector3f out[8]) const;
};

struct MinMaxBounds
{
    Vector3f m_Min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    Vector3f m_Max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};

    constexpr MinMaxBounds() = default; // empty: min +inf, max -inf
    constexpr MinMaxBounds(const Vector3f& mn, const Vector3f& mx) : m_Min(mn), m_Max(mx) {}

    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    void Encapsulate(const Vector3f& p);
    AABB ToAABB() const { return {(m_Min + m_Max) * 0.5f, (m_Max - m_Min) * 0.5f}; }
    static MinMaxBounds FromAABB(const AABB& b) { return {b.GetMin(), b.GetMax()}; }
};

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;
};

// Centre through the matrix, extent through its absolute 3x3 part.
AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
// Grows `out` (start it empty for a fresh result) by the 8 transformed corners.
void TransformMinMaxBounds(const MinMaxBounds& box, const Matrix4x4f& m, MinMaxBounds& out);
float SqrDistancePointAABB(const Vector3f& p, const AABB& box);
// Squared distance from the centre to the box below the squared radius.
bool SphereIntersectsAABB(const AABB& box, const Sphere& sphere);
// The sphere against a box in its local space under a world matrix; transformType
// is ComputeTransformType of the matrix (non-uniform scale is handled through the
// box's world axes).
bool SphereIntersectsOrientedBox(const AABB& localBox, const Matrix4x4f& localToWorld, int transformType,
                                 const Sphere& sphere);
// Centre distance below the summed extents on all three axes.
bool AABBOverlap(const AABB& a, const AABB& b);
