#pragma once
// 2D queries over the manager's world: the query filter and hit records whose
// layouts the script side shares, ray casts with the start-in-collider and
// trigger rules, point overlaps, and 3D rays (camera rays) against colliders
// lying in planes of constant depth.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"

class Collider2D;

struct ContactFilter2D
{
    bool includeTriggers = false;
    bool filterLayers = false;
    bool filterDepth = false;
    bool depthOutsideRange = false;
    bool filterNormalAngle = false;
    bool normalAngleOutsideRange = false;
    int32_t layerBits = -1;
    float depthMin = 0.0f;
    float depthMax = 0.0f;
    float normalAngleMin = 0.0f;
    float normalAngleMax = 0.0f;

    // Infinite depths become the finite extremes, ranges are put in order.
    void Normalize();
};
static_assert(sizeof(ContactFilter2D) == 28, "shared with scripts");

struct RaycastHit2D
{
    Vector2f m_HitCenter;
    Vector2f m_HitPoint;
    Vector2f m_HitNormal;
    float m_HitDistance = 0.0f;
    float m_HitFraction = 0.0f;
    Collider2D* m_Collider = nullptr;
};
static_assert(sizeof(RaycastHit2D) == 40, "shared with scripts");

struct Ray3D
{
    Vector3f origin;
    Vector3f direction;
};

// Casts from origin along direction for distance; copies at most maxResults hits.
int Raycast2D(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
              const Collider2D* ignored, bool forceStartInColliders, RaycastHit2D* results, int maxResults);
// All hits between two points, ordered by fraction.
int RaycastSegment2D(const Vector2f& origin, const Vector2f& end, const ContactFilter2D& filter,
                     const Collider2D* ignored, bool forceStartInColliders, dynamic_array<RaycastHit2D>& hits);
// Every collider containing the point, in ascending depth.
int OverlapPoint2D(const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignored,
                   dynamic_array<Collider2D*>& colliders);
// Every collider a 3D ray crosses, in depth order along the ray.
int GetRayIntersectionAll2D(const Ray3D& ray, float distance, int32_t layerBits, const Collider2D* ignored,
                            dynamic_array<RaycastHit2D>& hits);
int GetRayIntersection2D(const Ray3D& ray, float distance, int32_t layerBits, const Collider2D* ignored,
                         RaycastHit2D* results, int maxResults);

// What the camera-ray helper needs of a camera: the ray through a screen point.
class IRayCamera
{
public:
    virtual Ray3D ScreenPointToRay(const Vector2f& screenPoint) const = 0;

protected:
    ~IRayCamera() = default;
};

// The collider under a screen point seen through the camera, or null.
Collider2D* FindColliderUnderScreenPoint(const IRayCamera& camera, const Vector2f& screenPoint, int32_t layerBits);
