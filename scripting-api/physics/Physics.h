/*
 * Lays out the component classes, hit and contact records and ray queries that scripts use for 3D
 * physics. The components declare no fields here; their calls go on to the engine. A query fills a
 * RaycastHit or returns an array of them, and the record's getters lead on to collider, rigid body
 * and transform. The collision types carry plain data behind getters that only read it. Field
 * order and size matter where the engine fills a record, so two of the structs assert their size.
 */
#pragma once
// OrvexEngine.Physics and the 3D physics classes scripts see: ray queries
// into the engine's 3D physics scene, kinematic moves of rigid bodies, and the
// collider members the engine carries. The queries run in the engine; this
// side supplies the defaults.
#include <cstdint>

#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"

namespace OrvexEngine
{
// Collider returns a Ref to a Rigidbody before that class is defined below.
class Rigidbody;

class Collider : public Component
{
    ZALTRO_DECLARE(Collider)
public:
    // Empty, but it must exist: the registration in Physics.cpp takes its address.
    void ctor() {}
    void set_enabled(bool value);
    Ref<Rigidbody> get_attachedRigidbody();
};

// Declares its own ctor so that &BoxCollider::ctor has this class's member type; an inherited one
// would be typed as a member of Collider. The other collider shapes do the same.
class BoxCollider : public Collider
{
    ZALTRO_DECLARE(BoxCollider)
    void ctor() {}
};

class SphereCollider : public Collider
{
    ZALTRO_DECLARE(SphereCollider)
    void ctor() {}
};

class CapsuleCollider : public Collider
{
    ZALTRO_DECLARE(CapsuleCollider)
    void ctor() {}
};

class MeshCollider : public Collider
{
    ZALTRO_DECLARE(MeshCollider)
    void ctor() {}
};

class Rigidbody : public Component
{
    ZALTRO_DECLARE(Rigidbody)
public:
    void ctor() {}
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};

// The queries cast these values to int32_t and send them to the engine, so they cannot be
// renumbered on this side alone.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2
};
ZALTRO_DECLARE_ENUM(QueryTriggerInteraction)

// Filled by the engine; a miss leaves it as passed except its null collider.
struct RaycastHit
{
    ZALTRO_DECLARE(RaycastHit)
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    Ref<Collider> m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // Reads m_FaceID; the getter's name differs from the field's.
    int32_t get_triangleIndex() const { return m_FaceID; }
    Ref<Collider> get_collider() const { return m_Collider; }
    // The hit collider's rigid body, or null (also for a miss).
    Ref<Rigidbody> get_rigidbody() const;
    // The rigid body's transform, else the collider's, else null.
    Ref<Transform> get_transform() const;
};
// Two Vector3 of 12 bytes, two 4-byte values, an 8-byte Vector2 and an 8-byte reference: 24 + 8 +
// 8 + 8 = 48, with no padding.
static_assert(sizeof(RaycastHit) == 48, "the hit record is 48 bytes");

// One contact point as collision messages carry it (36 bytes).
struct ContactPoint
{
    ZALTRO_DECLARE(ContactPoint)
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_separation() const { return m_Separation; }
};
// 24 + 4 + 4 + 4 = 36. Ids in place of references keep the alignment at 4 bytes, so no padding is
// added.
static_assert(sizeof(ContactPoint) == 36, "the contact point record is 36 bytes");

class Collision : public System::Object
{
    ZALTRO_DECLARE(Collision)
public:
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Ref<Rigidbody> m_Rigidbody;
    Ref<Collider> m_Collider;
    Ref<zaltro::Array<ContactPoint>> m_Contacts;

    Vector3 get_impulse() const { return m_Impulse; }
    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    Ref<Rigidbody> get_rigidbody() const { return m_Rigidbody; }
    Ref<Collider> get_collider() const { return m_Collider; }
    Ref<zaltro::Array<ContactPoint>> get_contacts() const { return m_Contacts; }
};

class ControllerColliderHit : public System::Object
{
    ZALTRO_DECLARE(ControllerColliderHit)
public:
    Ref<Collider> m_Controller;
    Ref<Collider> m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;

    Ref<Collider> get_controller() const { return m_Controller; }
    Ref<Collider> get_collider() const { return m_Collider; }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
};

class Physics : public System::Object
{
    ZALTRO_DECLARE(Physics)
public:
    // In two's complement -5 has all bits set except bit 2 (the one worth 4), so the default mask
    // leaves out layer 2 alone.
    static constexpr int32_t DefaultRaycastLayers = -5;
    // As the default distance it puts no limit on the ray's length.
    static constexpr float kInfinity = __builtin_inff();

    // The defaults stand only here, since C++ does not allow them again on the definitions. A
    // RaycastHit as third argument selects the overload with a hit record, a float selects this
    // one.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        int32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance = kInfinity,
                        int32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance = kInfinity,
                        int32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static Ref<zaltro::Array<RaycastHit>>
    RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
               int32_t layerMask = DefaultRaycastLayers,
               QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static Ref<zaltro::Array<RaycastHit>>
    RaycastAll(Ray ray, float maxDistance = kInfinity, int32_t layerMask = DefaultRaycastLayers,
               QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
};
} // namespace OrvexEngine
