// Index: filter normalisation; shared rules; ray cast query; point overlap
// query; 3D ray intersection; the camera-ray helper.
#include "engine/physics2d/Queries2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

namespace
{
constexpr float kLowest = -3.4028235e38f;
constexpr float kHighest = 3.4028235e38f;
constexpr float kMaxAngle = 359.9999f;
constexpr float kLongRay = 100000.0f;
constexpr float kEpsilonSquared = 1.4210855e-14f;

// Bounds an angle in degrees to 0 through 359.9999; NaN and infinities become notFinite, so a
// lower limit can fall back to 0 and an upper one to the full range.
float ClampAngle(float a, float notFinite)
{
    if (!std::isfinite(a))
        return notFinite;
    if (a < 0.0f)
        return 0.0f;
    return a > kMaxAngle ? kMaxAngle : a;
}

PhysicsManager2D* ManagerWithWorld()
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!manager || !manager->GetWorld() || manager->IsWorldEmpty())
        return nullptr;
    return manager;
}

// Without a settings object triggers count as hittable; the filter's own includeTriggers must
// agree as well before one is reported.
bool QueriesHitTriggers()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    return !settings || settings->m_QueriesHitTriggers;
}

bool QueriesStartInColliders()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    return !settings || settings->m_QueriesStartInColliders;
}

float DepthOf(const Collider2D* collider)
{
    Transform* t = collider->GetGameObject().GetTransformPtr();
    return t ? t->GetPosition().z : 0.0f;
}

// The trigger, layer and depth rules shared by every query.
bool PassesFilter(const b2Fixture* fixture, const ContactFilter2D& filter, const Collider2D** out)
{
    // Handed out before any test, so the caller has the collider, or null, even when the fixture
    // is refused.
    const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
    *out = collider;
    if (!collider)
        return false;
    if (fixture->IsSensor() && !(filter.includeTriggers && QueriesHitTriggers()))
        return false;
    if (filter.filterLayers)
    {
        // The remainder keeps the shift below 32, where shifting a 32-bit value stays defined:
        // layer 5 tests bit 0x20.
        uint32_t layer = static_cast<uint32_t>(collider->GetGameObject().GetLayer()) % 32u;
        if ((static_cast<uint32_t>(filter.layerBits) & (1u << layer)) == 0)
            return false;
    }
    if (filter.filterDepth)
    {
        float z = DepthOf(collider);
        float lo = std::min(filter.depthMin, filter.depthMax), hi = std::max(filter.depthMin, filter.depthMax);
        // A fixture is refused when inside equals depthOutsideRange: with limits 0 and 10, depth 4
        // passes normally and fails when the outside is wanted.
        bool inside = z >= lo && z <= hi;
        if (inside == filter.depthOutsideRange)
            return false;
    }
    return true;
}

// Collects ray cast hits, keeping one for each collider. In Box2D's callback protocol -1 skips the
// fixture and 1 goes on with the ray at full length; 0 or a fraction would stop or shorten it, and
// colliders further along would be lost.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const ContactFilter2D& filter, const Collider2D* ignored, const Vector2f& origin,
                   dynamic_array<RaycastHit2D>& hits)
        : m_Filter(filter), m_Ignored(ignored), m_Origin(origin), m_Hits(hits)
    {
    }

    float32 ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float32 fraction) override
    {
        const Collider2D* collider;
        if (fixture->IsSensor() && !(m_Filter.includeTriggers && QueriesHitTriggers()))
            return -1.0f;
        collider = static_cast<const Collider2D*>(fixture->GetUserData());
        if (collider && collider == m_Ignored)
            return 1.0f;
        if (!PassesFilter(fixture, m_Filter, &collider))
            return -1.0f;
        if (m_Filter.filterNormalAngle)
        {
            float a = std::atan2(normal.y, normal.x) * 57.29578f;
            // atan2 gives -180 to 180, and this wraps negative angles upward: a normal pointing
            // down is -90, floor gives -1, and the result is 269.9999.
            a = a - kMaxAngle * std::floor(a / kMaxAngle);
            float lo = ClampAngle(m_Filter.normalAngleMin, 0.0f), hi = ClampAngle(m_Filter.normalAngleMax, kMaxAngle);
            if (lo > hi)
                std::swap(lo, hi);
            bool inside = a >= lo && a <= hi;
            if (inside == m_Filter.normalAngleOutsideRange)
                return -1.0f;
        }
        RaycastHit2D hit;
        hit.m_HitCenter = hit.m_HitPoint = Vector2f(point.x, point.y);
        hit.m_HitNormal = Vector2f(normal.x, normal.y);
        hit.m_HitFraction = fraction;
        float dx = point.x - m_Origin.x, dy = point.y - m_Origin.y;
        hit.m_HitDistance = fraction > 0.0f ? std::sqrt(dx * dx + dy * dy) : 0.0f;
        hit.m_Collider = const_cast<Collider2D*>(collider);
        for (RaycastHit2D& existing : m_Hits)
        {
            // A collider made of several fixtures is reported once, with its smallest fraction. An
            // entry added for a ray that starts inside the collider has fraction 0 and so is not
            // replaced.
            if (existing.m_Collider == hit.m_Collider)
            {
                if (existing.m_HitFraction > hit.m_HitFraction)
                    existing = hit;
                return 1.0f;
            }
        }
        m_Hits.push_back(hit);
        return 1.0f;
    }

private:
    ContactFilter2D m_Filter;
    const Collider2D* m_Ignored;
    Vector2f m_Origin;
    dynamic_array<RaycastHit2D>& m_Hits;
};

// Gathers the colliders that contain a point. The callback returns true in every case, since false
// would end Box2D's search and miss overlapping colliders.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const ContactFilter2D& filter, const Collider2D* ignored, const Vector2f& point,
                        dynamic_array<Collider2D*>& colliders)
        : m_Filter(filter), m_Ignored(ignored), m_Point(point), m_Colliders(colliders)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        const Collider2D* collider;
        if (!PassesFilter(fixture, m_Filter, &collider) || collider == m_Ignored)
            return true;
        Collider2D* c = const_cast<Collider2D*>(collider);
        if (std::find(m_Colliders.begin(), m_Colliders.end(), c) != m_Colliders.end())
            return true;
        // The search matches bounding boxes only, so the shape itself has to be tested; a point in
        // the corner of a circle's box is dropped here.
        if (fixture->TestPoint(b2Vec2(m_Point.x, m_Point.y)))
            m_Colliders.push_back(c);
        return true;
    }

private:
    ContactFilter2D m_Filter;
    const Collider2D* m_Ignored;
    Vector2f m_Point;
    dynamic_array<Collider2D*>& m_Colliders;
};
} // namespace

void ContactFilter2D::Normalize()
{
    if (std::isinf(depthMin))
        depthMin = kLowest;
    if (std::isinf(depthMax))
        depthMax = kHighest;
    if (depthMin > depthMax)
        std::swap(depthMin, depthMax);
    normalAngleMin = ClampAngle(normalAngleMin, 0.0f);
    normalAngleMax = ClampAngle(normalAngleMax, kMaxAngle);
    if (normalAngleMin > normalAngleMax)
        std::swap(normalAngleMin, normalAngleMax);
}

// Leaves existing entries of colliders in place: they are sorted together with the new ones and
// count in the result, so a caller that wants a plain count passes an empty list.
int OverlapPoint2D(const Vector2f& point, const ContactFilter2D& filter, const Collider2D* ignored,
                   dynamic_array<Collider2D*>& colliders)
{
    PhysicsManager2D* manager = ManagerWithWorld();
    if (!manager)
        return 0;
    manager->SyncTransformsIfAuto();
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    OverlapPointQuery2D query(normalized, ignored, point, colliders);
    b2AABB box;
    box.lowerBound.Set(point.x, point.y);
    box.upperBound = box.lowerBound;
    manager->GetWorld()->QueryAABB(&query, box);
    std::sort(colliders.begin(), colliders.end(),
              [](const Collider2D* a, const Collider2D* b) { return DepthOf(a) < DepthOf(b); });
    return static_cast<int>(colliders.size());
}

// Joins two sources: colliders that already contain the origin, then those the ray enters. Box2D's
// shape casts report no hit for a ray starting inside a solid shape, hence the separate point
// query.
int RaycastSegment2D(const Vector2f& origin, const Vector2f& end, const ContactFilter2D& filter,
                     const Collider2D* ignored, bool forceStartInColliders, dynamic_array<RaycastHit2D>& hits)
{
    PhysicsManager2D* manager = ManagerWithWorld();
    if (!manager)
        return 0;
    ContactFilter2D normalized = filter;
    normalized.Normalize();
    float dx = end.x - origin.x, dy = end.y - origin.y;
    float lengthSquared = dx * dx + dy * dy;
    if (forceStartInColliders || QueriesStartInColliders())
    {
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPoint2D(origin, normalized, ignored, inside);
        Vector2f back(0.0f, 0.0f);
        if (lengthSquared > kEpsilonSquared)
        {
            float length = std::sqrt(lengthSquared);
            // The start-inside normal faces back along the ray: for a ray along (3, 4) it is
            // (-0.6, -0.8). A ray without length leaves it zero.
            back = Vector2f(-dx / length, -dy / length);
        }
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.m_HitCenter = hit.m_HitPoint = origin;
            hit.m_HitNormal = back;
            hit.m_Collider = collider;
            hits.push_back(hit);
        }
    }
    // Box2D asserts that a ray has length, so a degenerate segment yields just the colliders
    // around the origin.
    if (lengthSquared > kEpsilonSquared)
    {
        Raycast2DQuery query(normalized, ignored, origin, hits);
        manager->GetWorld()->RayCast(&query, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
        std::sort(hits.begin(), hits.end(),
                  [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.m_HitFraction < b.m_HitFraction; });
    }
    return static_cast<int>(hits.size());
}

// Turns a direction and distance into a segment for RaycastSegment2D. A zero or non-finite
// direction becomes a zero vector, which leaves a segment without length and so at most the
// start-inside hits.
int Raycast2D(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
              const Collider2D* ignored, bool forceStartInColliders, RaycastHit2D* results, int maxResults)
{
    if (maxResults <= 0 || !results)
        return 0;
    PhysicsManager2D* manager = ManagerWithWorld();
    if (!manager)
        return 0;
    manager->SyncTransformsIfAuto();
    Vector2f dir = direction;
    float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (length > 0.0f && std::isfinite(length))
        dir = Vector2f(dir.x / length, dir.y / length);
    else
        dir = Vector2f(0.0f, 0.0f);
    bool infinite = std::isinf(distance) && distance > 0.0f;
    float used = infinite ? kLongRay : distance;
    Vector2f end(origin.x + dir.x * used, origin.y + dir.y * used);
    float ex = end.x - origin.x, ey = end.y - origin.y;
    // Squaring a huge finite distance can overflow: 1e30 gives infinity, so the ray is cut to
    // kLongRay along the same direction.
    if (!std::isfinite(std::sqrt(ex * ex + ey * ey)))
        end = Vector2f(origin.x + dir.x * kLongRay, origin.y + dir.y * kLongRay);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    RaycastSegment2D(origin, end, filter, ignored, forceStartInColliders, hits);
    int n = std::min(maxResults, static_cast<int>(hits.size()));
    for (int i = 0; i < n; ++i)
    {
        results[i] = hits[static_cast<size_t>(i)];
        // For an infinite ray the fraction is scaled back into units: a hit 25 units away has
        // fraction 0.00025 of kLongRay and is returned as 25.
        if (infinite)
            results[i].m_HitFraction *= kLongRay;
    }
    return n;
}

// Treats each collider as a flat shape at its own z. A 2D cast along the ray's projection finds
// candidates, then each is checked at the exact point where the ray passes through its plane,
// because touching the projection does not mean touching the ray.
int GetRayIntersectionAll2D(const Ray3D& ray, float distance, int32_t layerBits, const Collider2D* ignored,
                            dynamic_array<RaycastHit2D>& hits)
{
    hits.clear();
    PhysicsManager2D* manager = ManagerWithWorld();
    if (!manager)
        return 0;
    Vector3f dir = ray.direction;
    float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (length > 0.0f && std::isfinite(length))
        dir = dir * (1.0f / length);
    else
        dir = Vector3f(0.0f, 0.0f, 0.0f);
    bool infinite = std::isinf(distance) && distance > 0.0f;
    float L = infinite ? kLongRay : distance;
    float u = infinite ? 1.0f : 1.0f / distance;
    float zEnd = ray.origin.z + dir.z * L;
    // A ray that stays at one depth crosses no plane. The test also catches a zero distance and a
    // zero direction, whose results below would be meaningless.
    if (!(std::fabs(ray.origin.z - zEnd) > 0.000001f))
        return 0;
    Vector2f end(ray.origin.x + dir.x * L, ray.origin.y + dir.y * L);
    manager->SyncTransformsIfAuto();
    ContactFilter2D filter;
    filter.includeTriggers = QueriesHitTriggers();
    filter.filterLayers = true;
    filter.layerBits = layerBits;
    filter.filterDepth = true;
    filter.depthMin = ray.origin.z;
    filter.depthMax = zEnd;
    filter.normalAngleMin = 0.0f;
    filter.normalAngleMax = kMaxAngle;
    filter.Normalize();
    dynamic_array<RaycastHit2D> candidates(kMemTempAlloc);
    // Start-inside hits are forced on: a ray straight along z projects to a single point, and
    // colliders there can be found only that way.
    if (RaycastSegment2D(Vector2f(ray.origin.x, ray.origin.y), end, filter, ignored, true, candidates) == 0)
        return 0;
    // The cast ordered hits by fraction along the projection; the caller needs the order in which
    // the ray meets the planes, rising z when going forward and falling z otherwise.
    bool forward = ray.origin.z < zEnd;
    std::sort(candidates.begin(), candidates.end(),
              [forward](const RaycastHit2D& a, const RaycastHit2D& b) {
                  return forward ? DepthOf(a.m_Collider) < DepthOf(b.m_Collider)
                                 : DepthOf(a.m_Collider) > DepthOf(b.m_Collider);
              });
    float s = forward ? 1.0f : -1.0f;
    for (RaycastHit2D& candidate : candidates)
    {
        float z = DepthOf(candidate.m_Collider);
        float d = dir.z * s;
        if (!(std::fabs(d) > 0.000001f))
            continue;
        // Distance to the plane, with s cancelling the sign of dir.z: from z -10 along (0, 0, 1)
        // to a collider at z 0, s and d are 1 and t is 10. With a distance of 20 the fraction
        // becomes 0.5.
        float t = (-(s * ray.origin.z) + s * z) / d;
        if (!(t > 0.0f))
            continue;
        Vector2f p(ray.origin.x + dir.x * t, ray.origin.y + dir.y * t);
        if (!candidate.m_Collider->OverlapPoint(p))
            continue;
        candidate.m_HitPoint = p;
        candidate.m_HitDistance = t;
        candidate.m_HitFraction = t * u;
        hits.push_back(candidate);
    }
    return static_cast<int>(hits.size());
}

int GetRayIntersection2D(const Ray3D& ray, float distance, int32_t layerBits, const Collider2D* ignored,
                         RaycastHit2D* results, int maxResults)
{
    if (maxResults <= 0 || !results || !ManagerWithWorld())
        return 0;
    PhysicsManager2D::Get()->SyncTransformsIfAuto();
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersectionAll2D(ray, distance, layerBits, ignored, hits);
    int n = std::min(maxResults, static_cast<int>(hits.size()));
    for (int i = 0; i < n; ++i)
        results[i] = hits[static_cast<size_t>(i)];
    return n;
}

Collider2D* FindColliderUnderScreenPoint(const IRayCamera& camera, const Vector2f& screenPoint, int32_t layerBits)
{
    Ray3D ray = camera.ScreenPointToRay(screenPoint);
    RaycastHit2D hit;
    // One result is enough, because hits come nearest first along the ray.
    if (GetRayIntersection2D(ray, INFINITY, layerBits, nullptr, &hit, 1) == 0)
        return nullptr;
    return hit.m_Collider;
}
