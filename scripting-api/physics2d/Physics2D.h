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
// A filter's copy for a platform call: each flag widened to a 32-bit 0 or 1,
// the mask and ranges as they are.
struct ContactFilter2DNativeCopy
{
    int32_t flags[6];
    int32_t layerMask;
    float minDepth;
    float maxDepth;
    float minNormalAngle;
    float maxNormalAngle;
};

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

// One point where two colliders touch, as the receiver of a collision sees it:
// the normal points from the other collider towards the receiver, the relative
// velocity is the other side's minus the receiver's, and the impulses are the
// solver's at that point in the last step. Written by the engine (56 bytes).
struct ContactPoint2D
{
    ZALTRO_DECLARE(ContactPoint2D)
    Vector2 m_Point;
    Vector2 m_Normal;
    Vector2 m_RelativeVelocity;
    float m_Separation;
    float m_NormalImpulse;
    float m_TangentImpulse;
    int32_t m_Collider;
    int32_t m_OtherCollider;
    int32_t m_Rigidbody;
    int32_t m_OtherRigidbody;
    int32_t m_Enabled;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
    float get_separation() const { return m_Separation; }
    float get_normalImpulse() const { return m_NormalImpulse; }
    float get_tangentImpulse() const { return m_TangentImpulse; }
    bool get_enabled() const { return m_Enabled != 0; }
    Ref<Collider2D> get_collider() const;
    Ref<Collider2D> get_otherCollider() const;
    Ref<Rigidbody2D> get_rigidbody() const;
    Ref<Rigidbody2D> get_otherRigidbody() const;
};
static_assert(sizeof(ContactPoint2D) == 56, "the contact point record is 56 bytes");

// What a 2D collision message carries; filled in by the engine. The collider
// is the other side; the "other" members are the receiver's own.
class Collision2D : public System::Object
{
    ZALTRO_DECLARE(Collision2D)
    int32_t m_Collider;
    int32_t m_OtherCollider;
    int32_t m_Rigidbody;
    int32_t m_OtherRigidbody;
    Ref<zaltro::Array<ContactPoint2D>> m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

    Ref<Collider2D> get_collider();
    Ref<Collider2D> get_otherCollider();
    Ref<Rigidbody2D> get_rigidbody();
    Ref<Rigidbody2D> get_otherRigidbody();
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
    // The touching points (empty for an exit).
    Ref<zaltro::Array<ContactPoint2D>> get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
    bool get_enabled() const { return m_Enabled; }
};
} // namespace OrvexEngine
