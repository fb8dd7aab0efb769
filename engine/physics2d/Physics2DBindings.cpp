// Native side of the "OrvexEngine.Physics2D" internal calls: queries for
// scripts and lookups of 2D bodies and colliders by instance id. Hit records
// leave here with their collider replaced by its script object.
#include "engine/physics2d/Physics2DBindings.h"

#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/Object.h"
#include "engine/physics2d/Contacts2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Queries2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"

namespace
{
// Lets scripts run 2D queries and look objects up, and builds the script object that a collision
// message carries. The query calls run the native search, then rewrite the collider slot of each
// returned record in place, so a record must be converted exactly once before scripts see it. A
// static registrar is given the function that lists the calls. Collision objects are filled by
// copying raw bytes into fields found by name, with colliders and bodies given as instance ids.
static_assert(sizeof(ScriptingObjectPtr) == sizeof(Collider2D*), "the collider field holds either");

// The engine collider pointer becomes the collider's script object (null stays null).
void ConvertCollider(RaycastHit2D& hit)
{
    Collider2D* collider = hit.m_Collider;
    ScriptingObjectPtr wrapper = collider ? GetOrCreateScriptingWrapper(collider) : nullptr;
    // The script reference overwrites the bytes of the engine pointer, which is why both must have
    // one size. Afterwards m_Collider must not be used as a Collider2D, and a second conversion
    // would take the wrapper for an engine object.
    std::memcpy(static_cast<void*>(&hit.m_Collider), &wrapper, sizeof wrapper);
}

void TouchQuery()
{
    // Each query fetches the manager's query object first; it carries no state.
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        (void)manager->GetWorld();
}

bool Physics2D_get_queriesHitTriggers()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    // Missing settings read as true here, while the particle gathering in ParticleQueries2D.cpp
    // treats the same case as false.
    return settings ? settings->m_QueriesHitTriggers : true;
}

int32_t Physics2D_Internal_Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                                   const ContactFilter2D& filter, RaycastHit2D& hit)
{
    TouchQuery();
    RaycastHit2D result;
    int32_t count = Raycast2D(origin, direction, distance, filter, nullptr, false, &result, 1);
    // The search fills a local record, so on a miss the caller's hit keeps its old contents.
    if (count == 1)
    {
        hit = result;
        ConvertCollider(hit);
    }
    return count;
}

int32_t Physics2D_Internal_RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction, float distance,
                                           const ContactFilter2D& filter, ScriptingArrayPtr results)
{
    TouchQuery();
    int64_t length = ScriptingArrayGetLength(results);
    if (length <= 0)
        return 0;
    // The query writes straight into the script array's storage, so until the loop below has run,
    // the found elements hold engine pointers.
    RaycastHit2D* elements = static_cast<RaycastHit2D*>(ScriptingArrayElementAddress(results, 0, sizeof(RaycastHit2D)));
    // The length is 64-bit but the query takes an int: 3000000000 elements are passed as
    // 2147483647, where a bare cast would give a negative number.
    int32_t count = Raycast2D(origin, direction, distance, filter, nullptr, false, elements,
                              static_cast<int>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length));
    for (int32_t i = 0; i < count; ++i)
        ConvertCollider(elements[i]);
    return count;
}

int32_t Physics2D_Internal_GetRayIntersection(const Ray3D& ray, float distance, int32_t layers, RaycastHit2D& hit)
{
    TouchQuery();
    RaycastHit2D result;
    int32_t count = GetRayIntersection2D(ray, distance, layers, nullptr, &result, 1);
    if (count == 1)
    {
        hit = result;
        ConvertCollider(hit);
    }
    return count;
}

ScriptingArrayPtr Physics2D_GetRayIntersectionAll(const Ray3D& ray, float distance, int32_t layers)
{
    TouchQuery();
    // Hits are gathered natively first because the script array needs its final size when created.
    // A failed allocation skips the loop and returns null.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersectionAll2D(ray, distance, layers, nullptr, hits);
    ScriptingClassPtr hitClass = GetPhysics2DModuleClassHandles().raycastHit2D;
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, sizeof(RaycastHit2D), hits.size());
    for (size_t i = 0; i < hits.size() && array; ++i)
    {
        RaycastHit2D* element =
            static_cast<RaycastHit2D*>(ScriptingArrayElementAddress(array, i, sizeof(RaycastHit2D)));
        *element = hits[i];
        ConvertCollider(*element);
    }
    return array;
}

// Serves both the body and the collider lookup. Id 0 stands for no object, matching what IdOf
// writes for null, and an id that resolves to nothing also gives null.
ScriptingObjectPtr ObjectFromInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = PPtrToObject(instanceID);
    return object ? GetOrCreateScriptingWrapper(object) : nullptr;
}

} // namespace

// The casts to const void* drop the signatures, so the compiler cannot notice a mismatch: a
// parameter change above needs the same change on the script side, and the names must match its
// declarations.
void RegisterPhysics2DInternalCalls()
{
    RegisterInternalCall("OrvexEngine.Physics2D::get_queriesHitTriggers",
                         reinterpret_cast<const void*>(&Physics2D_get_queriesHitTriggers));
    RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",
                         reinterpret_cast<const void*>(&Physics2D_Internal_Raycast));
    RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc",
                         reinterpret_cast<const void*>(&Physics2D_Internal_RaycastNonAlloc));
    RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_GetRayIntersection",
                         reinterpret_cast<const void*>(&Physics2D_Internal_GetRayIntersection));
    RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll",
                         reinterpret_cast<const void*>(&Physics2D_GetRayIntersectionAll));
    RegisterInternalCall("OrvexEngine.Physics2D::GetRigidbodyFromInstanceID",
                         reinterpret_cast<const void*>(&ObjectFromInstanceID));
    RegisterInternalCall("OrvexEngine.Physics2D::GetColliderFromInstanceID",
                         reinterpret_cast<const void*>(&ObjectFromInstanceID));
}

namespace
{
InternalCallRegistrar s_Physics2DInternalCalls(&RegisterPhysics2DInternalCalls);

// The script side's contact point record, element for element.
struct ScriptContactPoint2D
{
    // Whole records are copied into the script array, so order and widths are fixed: three vectors
    // of 8 bytes, three floats and five 32-bit integers make 24 + 12 + 20 = 56. A bool for enabled
    // would not fill its four bytes.
    Vector2f point;
    Vector2f normal;
    Vector2f relativeVelocity;
    float separation;
    float normalImpulse;
    float tangentImpulse;
    int32_t collider;
    int32_t otherCollider;
    int32_t rigidbody;
    int32_t otherRigidbody;
    int32_t enabled;
};
static_assert(sizeof(ScriptContactPoint2D) == 56, "the contact point record is 56 bytes");

InstanceID IdOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

// Copies sizeof(T) bytes to the field's offset, so T must have the width of the script field;
// naming T at the call pins that width. A field the class does not have is skipped silently.
template <typename T>
void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetField(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}
} // namespace

System::Object* PhysicsManager2D::CreateCollision2D(const ContactRecord2D& record)
{
    const Physics2DModuleClassHandles& classes = GetPhysics2DModuleClassHandles();
    if (!classes.collision2D)
        return nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(classes.collision2D);
    if (!collision)
        return nullptr;
    // The receiver sees itself as the "other" side; records keep the lower
    // instance id first, so the second side flips directions.
    const bool receiverFirst = record.receiver != record.otherCollider;
    const Collider2D* receiver = receiverFirst ? record.collider : record.otherCollider;
    const Collider2D* other = receiverFirst ? record.otherCollider : record.collider;
    const Rigidbody2D* receiverBody = receiverFirst ? record.rigidbody : record.otherRigidbody;
    const Rigidbody2D* otherBody = receiverFirst ? record.otherRigidbody : record.rigidbody;
    // With the receiver second, a stored relative velocity of (3, 0) reaches the script as (-3,
    // 0). A receiver that matches neither collider counts as first and keeps the stored signs.
    const float sign = receiverFirst ? 1.0f : -1.0f;
    SetField<int32_t>(collision, classes.collision2D, "m_Collider", IdOf(other));
    SetField<int32_t>(collision, classes.collision2D, "m_OtherCollider", IdOf(receiver));
    SetField<int32_t>(collision, classes.collision2D, "m_Rigidbody", IdOf(otherBody));
    SetField<int32_t>(collision, classes.collision2D, "m_OtherRigidbody", IdOf(receiverBody));
    Vector2f relative(0.0f, 0.0f);
    if (!record.entries.empty())
        relative = record.entries[0].relativeVelocities[0] * sign;
    SetField<Vector2f>(collision, classes.collision2D, "m_RelativeVelocity", relative);
    SetField<bool>(collision, classes.collision2D, "m_Enabled", record.enabled);

    // With a different element size the records would land at wrong offsets, so the collision goes
    // out without its contacts instead.
    if (!classes.contactPoint2D ||
        ScriptingClassArrayElementSize(classes.contactPoint2D) != static_cast<int32_t>(sizeof(ScriptContactPoint2D)))
        return collision;
    // This count and the fill loop must accept the same range of 1 to 2 points, or index would
    // leave the array or stop short of its end. Entries with 2, 0 and 1 points give three records,
    // at indices 0, 1 and 2.
    size_t count = 0;
    for (const ContactEntry2D& entry : record.entries)
        if (entry.pointCount > 0 && entry.pointCount <= 2)
            count += static_cast<size_t>(entry.pointCount);
    ScriptingArrayPtr contacts = ScriptingArrayNew(classes.contactPoint2D, sizeof(ScriptContactPoint2D), count);
    if (!contacts)
        return collision;
    size_t index = 0;
    for (const ContactEntry2D& entry : record.entries)
    {
        if (entry.pointCount <= 0 || entry.pointCount > 2)
            continue;
        for (int32_t i = 0; i < entry.pointCount; ++i)
        {
            // Entry normals point from the second collider to the first; the
            // script's point from the other side towards the receiver.
            ScriptContactPoint2D point;
            point.point = entry.points[i];
            point.normal = entry.normal * sign;
            point.relativeVelocity = entry.relativeVelocities[i] * sign;
            // Separation and normal impulse read the same from either side and take no sign,
            // unlike the normal, the velocity and the tangent impulse.
            point.separation = entry.separations[i];
            point.normalImpulse = entry.normalImpulses[i];
            point.tangentImpulse = entry.tangentImpulses[i] * sign;
            point.collider = IdOf(other);
            point.otherCollider = IdOf(receiver);
            point.rigidbody = IdOf(otherBody);
            point.otherRigidbody = IdOf(receiverBody);
            point.enabled = entry.enabled ? 1 : 0;
            std::memcpy(ScriptingArrayElementAddress(contacts, index++, sizeof point), &point, sizeof point);
        }
    }
    SetField<ScriptingArrayPtr>(collision, classes.collision2D, "m_Contacts", contacts);
    return collision;
}
