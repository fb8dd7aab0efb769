// Native side of the 3D physics internal calls: three ray queries of
// OrvexEngine.Physics, the kinematic moves of OrvexEngine.Rigidbody and two
// collider members. Hit records leave here with their collider replaced by its
// script object; the managed Collision of collision messages is built here too.
#include <cmath>
#include <cstring>

#include "engine/physics/PhysicsBindings.h"

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/messages/NativeMessages.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// ConvertCollider puts a script pointer in the bytes that held the native one, so both must have
// the same size or the copy would spill into other fields or leave half a pointer.
static_assert(sizeof(ScriptingObjectPtr) == sizeof(Collider*), "the collider field holds either");
// RaycastAll writes native records straight into the managed array's elements, so a size change
// here has to be matched in the managed struct.
static_assert(sizeof(RaycastHit) == 48, "a managed RaycastHit array has the native record's layout");

// Swaps the collider in place. The native pointer is read out before its bytes are overwritten.
// Afterwards the field holds a script object and must not be followed as a Collider. A hit without
// a collider gets a null wrapper.
void ConvertCollider(RaycastHit& hit)
{
    Collider* collider = hit.collider;
    ScriptingObjectPtr wrapper = collider ? GetOrCreateScriptingWrapper(collider) : nullptr;
    std::memcpy(static_cast<void*>(&hit.collider), &wrapper, sizeof wrapper);
}

// The normalised ray, or false for a direction of length 1e-5 or less.
bool PrepareRay(const Vector3f& origin, const Vector3f& direction, PhysicsRay& ray)
{
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length is refused as well; a plain "length <=
    // 1e-5f" would let it through.
    if (!(length > 1e-5f))
        return false;
    ray.origin = origin;
    // With a unit direction, distances along the ray are world distances: (0, 0, 5) has length 5
    // and becomes (0, 0, 1).
    ray.direction = direction / length;
    return true;
}

// A direction too short to normalise, or no manager, gives an empty array rather than null, so
// scripts can loop over the result unchecked.
ScriptingArrayPtr Physics_RaycastAll(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                     int32_t layerMask, int32_t query)
{
    ScriptingClassPtr hitClass = GetPhysicsModuleClassHandles().raycastHit;
    PhysicsRay ray;
    PhysicsManager* manager = PhysicsManager::Get();
    if (!PrepareRay(origin, direction, ray) || !manager)
        return ScriptingArrayNew(hitClass, sizeof(RaycastHit), 0);
    // This is a reference to a vector that the manager hands out, so each record is copied into
    // the array first and only the copy has its collider converted.
    const std::vector<RaycastHit>& hits = manager->RaycastAll(ray, layerMask, query, maxDistance);
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, sizeof(RaycastHit), hits.size());
    // The array is tested too because its allocation may yield null, which is then returned as it
    // is.
    for (size_t i = 0; i < hits.size() && array; ++i)
    {
        RaycastHit* element = static_cast<RaycastHit*>(ScriptingArrayElementAddress(array, i, sizeof(RaycastHit)));
        *element = hits[i];
        ConvertCollider(*element);
    }
    return array;
}

bool Physics_Internal_Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float maxDistance,
                              int32_t layerMask, int32_t query)
{
    // Cleared first so that every failing path leaves a null collider in the caller's record; the
    // other fields are then left as they came in.
    std::memset(static_cast<void*>(&hit.collider), 0, sizeof hit.collider);
    PhysicsRay ray;
    PhysicsManager* manager = PhysicsManager::Get();
    if (!PrepareRay(origin, direction, ray) || !manager)
        return false;
    // The query fills a local record, and the caller's one is written only after a hit.
    RaycastHit result;
    if (!manager->Raycast(ray, layerMask, query, result, maxDistance))
        return false;
    hit = result;
    ConvertCollider(hit);
    return true;
}

bool Physics_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                  int32_t layerMask, int32_t query)
{
    PhysicsRay ray;
    PhysicsManager* manager = PhysicsManager::Get();
    // The order matters: the ray is filled by PrepareRay before RaycastTest reads it, and the
    // manager is checked before it is used.
    return PrepareRay(origin, direction, ray) && manager && manager->RaycastTest(ray, layerMask, query, maxDistance);
}

// Turns a script object into its native one. A null script object and a wrapper without a native
// object both end in the null exception. The raise must not return, since the next statement
// dereferences the pointer. The cast is unchecked, so T has to fit the class the call is
// registered for.
template <class T> T& Resolve(ScriptingObjectPtr self)
{
    T* native = self ? static_cast<T*>(GetCachedPtrFromScriptingWrapper(self)) : nullptr;
    if (!native)
        RaiseNullExceptionObject(self);
    return *native;
}

void Rigidbody_MovePosition(ScriptingObjectPtr self, const Vector3f& position)
{
    Resolve<Rigidbody>(self).MovePosition(position);
}

void Rigidbody_MoveRotation(ScriptingObjectPtr self, const Quaternionf& rotation)
{
    Resolve<Rigidbody>(self).MoveRotation(rotation);
}

void Collider_set_enabled(ScriptingObjectPtr self, bool value)
{
    Resolve<Collider>(self).SetEnabled(value != 0);
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Rigidbody* body = Resolve<Collider>(self).GetAttachedRigidbody();
    return body ? GetOrCreateScriptingWrapper(body) : nullptr;
}

// Copies raw bytes to the field's offset from the start of the object. T must therefore have
// exactly the managed field's size and layout, as nothing is converted. A name that the class
// lacks is skipped silently.
template <typename T>
void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetField(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}

// Mirrors the managed contact point field by field: two vectors of 12 bytes and three 4-byte
// values make 36. Colliders are given by instance id, with 0 for none.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisCollider;
    int32_t otherCollider;
    float separation;
};
static_assert(sizeof(ScriptContactPoint) == 36, "the contact point record is 36 bytes");

InstanceID IdOf(const Object* o)
{
    return o ? o->GetInstanceID() : 0;
}
} // namespace

// The managed Collision of a report seen from its receiving side.
ScriptingObjectPtr CreateCollisionObject(const ContactReport& report)
{
    const PhysicsModuleClassHandles& classes = GetPhysicsModuleClassHandles();
    if (!classes.collision)
        return nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(classes.collision);
    if (!collision)
        return nullptr;
    // Everything below is chosen from the receiver's point of view. For receivingSide 1 the other
    // body is body0 and the other collider is collider0.
    const bool side0 = report.receivingSide == 0;
    Rigidbody* otherBody = side0 ? report.body1 : report.body0;
    Collider* otherCollider = side0 ? report.collider1 : report.collider0;
    SetField<Vector3f>(collision, classes.collision, "m_Impulse", report.impulse);
    // The stored velocity suits side 1 as it stands, so side 0 gets it negated.
    SetField<Vector3f>(collision, classes.collision, "m_RelativeVelocity",
                       side0 ? -report.relativeVelocity : report.relativeVelocity);
    SetField<ScriptingObjectPtr>(collision, classes.collision, "m_Rigidbody",
                                 otherBody ? GetOrCreateScriptingWrapper(otherBody) : nullptr);
    SetField<ScriptingObjectPtr>(collision, classes.collision, "m_Collider",
                                 otherCollider ? GetOrCreateScriptingWrapper(otherCollider) : nullptr);
    // If the managed element size differs from 36 bytes, copying records would corrupt the array.
    // The collision is then returned with m_Contacts not filled in.
    if (!classes.contactPoint ||
        ScriptingClassArrayElementSize(classes.contactPoint) != static_cast<int32_t>(sizeof(ScriptContactPoint)))
        return collision;
    ScriptingArrayPtr contacts =
        ScriptingArrayNew(classes.contactPoint, sizeof(ScriptContactPoint), report.points.size());
    for (size_t i = 0; contacts && i < report.points.size(); ++i)
    {
        const ContactPoint3D& p = report.points[i];
        ScriptContactPoint s;
        s.point = p.point;
        // Normals flip for side 1, and the two collider ids below swap in step with them.
        s.normal = side0 ? p.normal : -p.normal;
        s.thisCollider = IdOf(side0 ? p.collider0 : p.collider1);
        s.otherCollider = IdOf(side0 ? p.collider1 : p.collider0);
        s.separation = p.separation;
        std::memcpy(ScriptingArrayElementAddress(contacts, i, sizeof s), &s, sizeof s);
    }
    SetField<ScriptingArrayPtr>(collision, classes.collision, "m_Contacts", contacts);
    return collision;
}

namespace
{
// Builds the script argument from the message's native data, which for this type is a pointer to a
// ContactReport. A null report gives a null argument.
ScriptingObjectPtr CollisionForScripts(const MessageData& data, NovaBehaviour&)
{
    const ContactReport* report = data.GetData<const ContactReport*>();
    return report ? CreateCollisionObject(*report) : nullptr;
}

// Erases the signature, so the compiler can't check these functions against their managed
// declarations; parameter order and types have to be kept in step by hand.
template <class F> const void* Fn(F f)
{
    return reinterpret_cast<const void*>(f);
}
} // namespace

void RegisterPhysicsInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll", Fn(&Physics_RaycastAll));
    RegisterInternalCall("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast", Fn(&Physics_Internal_Raycast));
    RegisterInternalCall("OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", Fn(&Physics_Internal_RaycastTest));
    RegisterInternalCall("OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition", Fn(&Rigidbody_MovePosition));
    RegisterInternalCall("OrvexEngine.Rigidbody::INTERNAL_CALL_MoveRotation", Fn(&Rigidbody_MoveRotation));
    RegisterInternalCall("OrvexEngine.Collider::set_enabled", Fn(&Collider_set_enabled));
    RegisterInternalCall("OrvexEngine.Collider::get_attachedRigidbody", Fn(&Collider_get_attachedRigidbody));
    // Ties the factory to the type record that the three collision messages declare, so their
    // argument is built by CollisionForScripts.
    SetNativeMessageArgumentFactory(&kTypeRecordCollision, &CollisionForScripts);
}
