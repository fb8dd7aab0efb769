/*
 * Passes collider, rigid body and ray calls from scripts to the engine, and describes the 3D
 * physics types to the scripting runtime. A ray query takes its vectors by value, hands their
 * addresses to an engine function and returns the engine's answer; the Ray overloads only unpack
 * the ray first. The getters of a filled RaycastHit then lead from the collider to its rigid body
 * and transform. The registrations in the second half name fields, bases and overloads by hand, so
 * they must follow the C++ declarations.
 */
#include "physics/Physics.h"

#include "core/objects/Transform.h"

#include "zaltro/icall.h"
#include "zaltro/marshal.h"

namespace OrvexEngine
{
void Collider::set_enabled(bool value)
{
    // The signature string lists only the Boolean, but the function pointer takes the object as
    // its first argument, as an instance call does. Both describe the same engine function, so
    // they have to change together.
    ZALTRO_ICALL("OrvexEngine.Collider::set_enabled(System.Boolean)", void (*)(Collider*, bool))(this, value);
}

Ref<Rigidbody> RaycastHit::get_rigidbody() const
{
    // A miss has a null collider, so that is tested before the collider is asked for its body.
    return Object::NotEqual(m_Collider, nullptr) ? m_Collider->get_attachedRigidbody() : nullptr;
}

Ref<Transform> RaycastHit::get_transform() const
{
    // The body comes first: when the collider's attached body sits on another object, the result
    // is that object's transform and not the collider's.
    Ref<Rigidbody> body = get_rigidbody();
    if (Object::NotEqual(body, nullptr))
        return body->get_transform();
    if (Object::NotEqual(m_Collider, nullptr))
        return m_Collider->get_transform();
    return nullptr;
}

Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    return ZALTRO_ICALL("OrvexEngine.Collider::get_attachedRigidbody()", Rigidbody * (*)(Collider*))(this);
}

void Rigidbody::MovePosition(Vector3 position)
{
    // Here the signature names the body as an explicit first parameter and takes the vector by
    // address. The address is that of the by-value parameter, so it is valid only during the call,
    // and the caller's own vector is out of the engine's reach.
    ZALTRO_ICALL("OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition(OrvexEngine.Rigidbody,OrvexEngine.Vector3&)",
                 void (*)(Rigidbody*, Vector3*))
    (this, &position);
}

void Rigidbody::MoveRotation(Quaternion rotation)
{
    ZALTRO_ICALL("OrvexEngine.Rigidbody::INTERNAL_CALL_MoveRotation(OrvexEngine.Rigidbody,OrvexEngine.Quaternion&)",
                 void (*)(Rigidbody*, Quaternion*))
    (this, &rotation);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction query)
{
    // Asks a separate engine function that has no hit record, so only the yes or no comes back.
    return ZALTRO_ICALL("OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(OrvexEngine.Vector3&,"
                        "OrvexEngine.Vector3&,System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)",
                        bool (*)(Vector3*, Vector3*, float, int32_t, int32_t))(&origin, &direction, maxDistance,
                                                                               layerMask, int32_t(query));
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction query)
{
    // The address of the caller's hitInfo goes straight to the engine, which writes the record in
    // place. Its field order and size therefore have to stay as the engine expects them.
    return ZALTRO_ICALL("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector3&,"
                        "OrvexEngine.Vector3&,OrvexEngine.RaycastHit&,System.Single,System.Int32,"
                        "OrvexEngine.QueryTriggerInteraction)",
                        bool (*)(Vector3*, Vector3*, RaycastHit*, float, int32_t, int32_t))(
        &origin, &direction, &hitInfo, maxDistance, layerMask, int32_t(query));
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction query)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, query);
}

Ref<zaltro::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                   int32_t layerMask, QueryTriggerInteraction query)
{
    // The engine hands back a raw array pointer, which the return type turns into a Ref.
    return ZALTRO_ICALL("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll(OrvexEngine.Vector3&,OrvexEngine.Vector3&,"
                        "System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)",
                        zaltro::Array<RaycastHit> * (*)(Vector3*, Vector3*, float, int32_t, int32_t))(
        &origin, &direction, maxDistance, layerMask, int32_t(query));
}

Ref<zaltro::Array<RaycastHit>> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                                   QueryTriggerInteraction query)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, query);
}
// Repeats the names and numbers of the C++ enum by hand; a value added there must be added here
// too.
ZALTRO_ENUM(QueryTriggerInteraction, "OrvexEngine", "QueryTriggerInteraction", "OrvexEngine.PhysicsModule.dll")
{
    c.Value("UseGlobal", 0);
    c.Value("Ignore", 1);
    c.Value("Collide", 2);
}
} // namespace OrvexEngine

// The module name shared by the class and value registrations below. The enum registration above
// stands before this definition and spells the name out, so a rename has to touch both places.
#define PHYSICS_MODULE "OrvexEngine.PhysicsModule.dll"

ZALTRO_CLASS_NAMED(OrvexEngine::Collider, "OrvexEngine", "Collider", PHYSICS_MODULE, zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Component>();
    c.Ctor<&OrvexEngine::Collider::ctor>();
}
// Base has to name the C++ base class, so that the runtime also sees a BoxCollider as a Collider.
ZALTRO_CLASS_NAMED(OrvexEngine::BoxCollider, "OrvexEngine", "BoxCollider", PHYSICS_MODULE, zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Collider>();
    c.Ctor<&OrvexEngine::BoxCollider::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::SphereCollider, "OrvexEngine", "SphereCollider", PHYSICS_MODULE,
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Collider>();
    c.Ctor<&OrvexEngine::SphereCollider::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::CapsuleCollider, "OrvexEngine", "CapsuleCollider", PHYSICS_MODULE,
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Collider>();
    c.Ctor<&OrvexEngine::CapsuleCollider::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::MeshCollider, "OrvexEngine", "MeshCollider", PHYSICS_MODULE, zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Collider>();
    c.Ctor<&OrvexEngine::MeshCollider::ctor>();
}
// Sealed, unlike the collider classes, so script classes cannot derive from it.
ZALTRO_CLASS_NAMED(OrvexEngine::Rigidbody, "OrvexEngine", "Rigidbody", PHYSICS_MODULE,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Component>();
    c.Ctor<&OrvexEngine::Rigidbody::ctor>();
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kRaycastHitRefusal[] =
    u"Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported.";
ZALTRO_VALUE(OrvexEngine::RaycastHit, "OrvexEngine", "RaycastHit", PHYSICS_MODULE, zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::RaycastHit;
    c.Field("m_Point", &T::m_Point).Private();
    c.Field("m_Normal", &T::m_Normal).Private();
    c.Field("m_FaceID", &T::m_FaceID).Private();
    c.Field("m_Distance", &T::m_Distance).Private();
    c.Field("m_UV", &T::m_UV).Private();
    c.Field("m_Collider", &T::m_Collider).Private();
    c.Method<&T::get_rigidbody>("get_rigidbody");
    c.Method<&T::get_transform>("get_transform");
    // The message is a template argument, which is why it is an array at namespace scope: a
    // template can only be given the address of an object with static storage, not a string
    // literal.
    c.Marshal(zaltro::RefusedMarshal<kRaycastHitRefusal>());
}
// Carries collider ids instead of references, so unlike RaycastHit it registers no refusal.
ZALTRO_VALUE(OrvexEngine::ContactPoint, "OrvexEngine", "ContactPoint", PHYSICS_MODULE, zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::ContactPoint;
    c.Field("m_Point", &T::m_Point).Private();
    c.Field("m_Normal", &T::m_Normal).Private();
    c.Field("m_ThisColliderInstanceID", &T::m_ThisColliderInstanceID).Private();
    c.Field("m_OtherColliderInstanceID", &T::m_OtherColliderInstanceID).Private();
    c.Field("m_Separation", &T::m_Separation).Private();
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kCollisionRefusal[] =
    u"Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported.";
ZALTRO_CLASS_NAMED(OrvexEngine::Collision, "OrvexEngine", "Collision", PHYSICS_MODULE, zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Collision;
    c.Field("m_Impulse", &T::m_Impulse).Private();
    c.Field("m_RelativeVelocity", &T::m_RelativeVelocity).Private();
    c.Field("m_Rigidbody", &T::m_Rigidbody).Private();
    c.Field("m_Collider", &T::m_Collider).Private();
    c.Field("m_Contacts", &T::m_Contacts).Private();
    // The message names m_Rigidbody, the first of the three reference fields.
    c.Marshal(zaltro::RefusedMarshal<kCollisionRefusal>());
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kControllerColliderHitRefusal[] =
    u"Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not "
    u"supported.";
ZALTRO_CLASS_NAMED(OrvexEngine::ControllerColliderHit, "OrvexEngine", "ControllerColliderHit", PHYSICS_MODULE,
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::ControllerColliderHit;
    c.Field("m_Controller", &T::m_Controller).Private();
    c.Field("m_Collider", &T::m_Collider).Private();
    c.Field("m_Point", &T::m_Point).Private();
    c.Field("m_Normal", &T::m_Normal).Private();
    c.Field("m_MoveDirection", &T::m_MoveDirection).Private();
    c.Field("m_MoveLength", &T::m_MoveLength).Private();
    c.Marshal(zaltro::RefusedMarshal<kControllerColliderHitRefusal>());
}
ZALTRO_CLASS_NAMED(OrvexEngine::Physics, "OrvexEngine", "Physics", PHYSICS_MODULE, zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Physics;
    // Raycast is overloaded, so the cast picks the one whose address is taken: the form with a hit
    // record. Default arguments are no part of a function's type, so all six parameters are
    // listed.
    c.StaticMethod<static_cast<bool (*)(OrvexEngine::Vector3, OrvexEngine::Vector3, OrvexEngine::RaycastHit&, float,
                                        int32_t, OrvexEngine::QueryTriggerInteraction)>(&T::Raycast)>("Raycast");
    c.StaticMethod<static_cast<Ref<zaltro::Array<OrvexEngine::RaycastHit>> (*)(
        OrvexEngine::Vector3, OrvexEngine::Vector3, float, int32_t, OrvexEngine::QueryTriggerInteraction)>(
        &T::RaycastAll)>("RaycastAll");
}
