#pragma once
// OrvexEngine.Physics2D and its records: ray queries against 2D colliders
// (the legacy overloads build a contact filter), 3D-ray intersection for
// touches, and lookups of bodies and colliders by instance id. The queries
// run in the engine's 2D physics; this side supplies the defaults and keeps
// the filter's ranges sane.

#include <cstdint>

#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"

namespace OrvexEngine
{
class Collider2D : public Behaviour
{
    ZALTRO_DECLARE(Collider2D)
    void ctor() {}
};

class Rigidbody2D : public Component
{
    ZALTRO_DECLARE(Rigidbody2D)
    void ctor() {}
};

// Passed to the engine by address: six one-byte flags, two bytes of padding,
// then the mask and the two ranges (28 bytes).
struct ContactFilter2D
{
    ZALTRO_DECLARE(ContactFilter2D)
    bool useTriggers;
    bool useLayerMask;
    bool useDepth;
    bool useOutsideDepth;
    bool useNormalAngle;
    bool useOutsideNormalAngle;
    int32_t layerMask;
    float minDepth;
    float maxDepth;
    float minNormalAngle;
    float maxNormalAngle;

    // The largest normal angle a filter keeps (just under a full turn).
    static constexpr float NormalAngleUpperLimit = 359.9999f;

    static ContactFilter2D CreateLegacyFilter(int32_t layerMask, float minDepth, float maxDepth);
    void SetLayerMask(int32_t mask);
    void SetDepth(float minDepth, float maxDepth);
    void CheckConsistency();
};
static_assert(sizeof(ContactFilter2D) == 28, "the filter record is 28 bytes");

// Written by the engine: a miss comes back all zero with a null collider.
struct RaycastHit2D
{
    ZALTRO_DECLARE(RaycastHit2D)
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Ref<Collider2D> m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Ref<Collider2D> get_collider() const { return m_Collider; }
};
static_assert(sizeof(RaycastHit2D) == 40, "the hit record is 40 bytes");

class Physics2D : public System::Object
{
    ZALTRO_DECLARE(Physics2D)
    // Every layer but layer 2 (the one set aside for ignoring rays).
    static constexpr int32_t DefaultRaycastLayers = -5;

    static bool get_queriesHitTriggers();
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D filter,
                           Ref<zaltro::Array<RaycastHit2D>> results);
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D filter,
                           Ref<zaltro::Array<RaycastHit2D>> results, float distance);
    static RaycastHit2D GetRayIntersection(Ray ray, float distance);
    static RaycastHit2D GetRayIntersection(Ray ray, float distance, int32_t layerMask);
    static Ref<zaltro::Array<RaycastHit2D>> GetRayIntersectionAll(Ray ray);
    static Ref<zaltro::Array<RaycastHit2D>> GetRayIntersectionAll(Ray ray, float distance);
    static Ref<zaltro::Array<RaycastHit2D>> GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);
    static Ref<Rigidbody2D> GetRigidbodyFromInstanceID(int32_t instanceID);
    static Ref<Collider2D> GetColliderFromInstanceID(int32_t instanceID);
};

// What a 2D collision message carries; filled in by the engine.
class Collision2D : public System::Object
{
    ZALTRO_DECLARE(Collision2D)
    int32_t m_Collider;
    int32_t m_OtherCollider;
    int32_t m_Rigidbody;
    int32_t m_OtherRigidbody;

    Ref<Collider2D> get_collider();
    Ref<Rigidbody2D> get_rigidbody();
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
};
} // namespace OrvexEngine
