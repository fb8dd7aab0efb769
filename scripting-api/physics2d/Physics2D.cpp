/*
 * Runs 2D ray queries in the engine, looks up the objects behind 2D collisions and contacts, and
 * registers the 2D types with the runtime. The short Raycast overloads fill in defaults and end in
 * the one with six parameters, which packs layer mask and depths into a ContactFilter2D;
 * CheckConsistency puts that filter's ranges in order before the engine sees it. Callers may
 * instead bring their own filter and result array. Collisions and contacts store instance ids, so
 * their object getters ask the engine on each call.
 */
#include "physics2d/Physics2D.h"

#include <cmath>
#include <limits>

#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "zaltro/icall.h"
#include "zaltro/marshal.h"

namespace OrvexEngine
{
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The widest finite depth; CheckConsistency puts it in place of an infinite or undefined limit.
constexpr float kFloatMax = std::numeric_limits<float>::max();

// Limits an angle to the range from 0 to NormalAngleUpperLimit. Both comparisons are false for
// NaN, which would come back unchanged, so CheckConsistency tests for NaN before it calls this.
float ClampAngle(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > ContactFilter2D::NormalAngleUpperLimit)
        return ContactFilter2D::NormalAngleUpperLimit;
    return value;
}
} // namespace

// Turns a mask and two depths into a filter. The mask and depth tests are switched on even when
// the caller set no limits: depths of -infinity and infinity then become the widest finite range.
ContactFilter2D ContactFilter2D::CreateLegacyFilter(int32_t layerMask, float minDepth, float maxDepth)
{
    ContactFilter2D filter{};
    // The global trigger setting is read once, here; a later change to it does not reach a filter
    // already made.
    filter.useTriggers = Physics2D::get_queriesHitTriggers();
    filter.layerMask = layerMask;
    filter.useLayerMask = true;
    filter.useDepth = true;
    filter.minDepth = minDepth;
    filter.maxDepth = maxDepth;
    // Has to come after the depths are stored, because it repairs the fields in place.
    filter.CheckConsistency();
    return filter;
}

void ContactFilter2D::SetLayerMask(int32_t mask)
{
    // A mask has no range to put in order, so this setter does not need CheckConsistency.
    layerMask = mask;
    useLayerMask = true;
}

void ContactFilter2D::SetDepth(float minDepth_, float maxDepth_)
{
    minDepth = minDepth_;
    maxDepth = maxDepth_;
    useDepth = true;
    CheckConsistency();
}

void ContactFilter2D::CheckConsistency()
{
    // Infinite or undefined depths become the finite extremes so the native
    // range test compares real numbers.
    if (!std::isfinite(minDepth))
        minDepth = -kFloatMax;
    // The sign does not matter: an infinite maximum of either sign becomes the largest float, just
    // as an infinite minimum becomes the lowest.
    if (!std::isfinite(maxDepth))
        maxDepth = kFloatMax;
    // Runs after the replacements above, so neither value is NaN and the comparison holds. Depths
    // 5 and -5 are swapped to -5 and 5.
    if (maxDepth < minDepth)
    {
        const float t = minDepth;
        minDepth = maxDepth;
        maxDepth = t;
    }
    // NaN becomes the open end of its side: 0 for the minimum, the upper limit for the maximum.
    // Infinite angles need no case of their own, since the clamp takes them to one of the two
    // ends.
    minNormalAngle = std::isnan(minNormalAngle) ? 0.0f : ClampAngle(minNormalAngle);
    maxNormalAngle = std::isnan(maxNormalAngle) ? NormalAngleUpperLimit : ClampAngle(maxNormalAngle);
    // Compared only after clamping, so a swap exchanges two values that are already in range.
    if (minNormalAngle > maxNormalAngle)
    {
        const float t = minNormalAngle;
        minNormalAngle = maxNormalAngle;
        maxNormalAngle = t;
    }
}

bool Physics2D::get_queriesHitTriggers()
{
    return ZALTRO_ICALL("OrvexEngine.Physics2D::get_queriesHitTriggers()", bool (*)())();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction)
{
    // Infinity stands for no limit. Only the depths are made finite on the way, inside the filter;
    // the distance reaches the engine as infinity.
    return Raycast(origin, direction, kInfinity, DefaultRaycastLayers, -kInfinity, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance)
{
    return Raycast(origin, direction, distance, DefaultRaycastLayers, -kInfinity, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
{
    return Raycast(origin, direction, distance, layerMask, minDepth, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    ContactFilter2D filter = ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth);
    // Initialised up front because the engine function returns nothing and only gets this address:
    // the caller receives this record with whatever the engine wrote into it.
    RaycastHit2D hit{};
    ZALTRO_ICALL("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector2&,OrvexEngine.Vector2&,"
                 "System.Single,OrvexEngine.ContactFilter2D&,OrvexEngine.RaycastHit2D&)",
                 void (*)(Vector2*, Vector2*, float, ContactFilter2D*, RaycastHit2D*))
    (&origin, &direction, distance, &filter, &hit);
    return hit;
}
int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D filter,
                           Ref<zaltro::Array<RaycastHit2D>> results)
{
    return Raycast(origin, direction, filter, results, kInfinity);
}
int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D filter,
                           Ref<zaltro::Array<RaycastHit2D>> results, float distance)
{
    // The filter goes to the engine with the values the caller left in it; no filter is built
    // here. The engine gets the caller's own array, so no new one comes back, only the engine's
    // integer result.
    return ZALTRO_ICALL("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc(OrvexEngine.Vector2&,"
                        "OrvexEngine.Vector2&,System.Single,OrvexEngine.ContactFilter2D&,OrvexEngine.RaycastHit2D[])",
                        int32_t(*)(Vector2*, Vector2*, float, ContactFilter2D*, zaltro::Array<RaycastHit2D>*))(
        &origin, &direction, distance, &filter, results.get());
}
RaycastHit2D Physics2D::GetRayIntersection(Ray ray, float distance)
{
    return GetRayIntersection(ray, distance, DefaultRaycastLayers);
}
RaycastHit2D Physics2D::GetRayIntersection(Ray ray, float distance, int32_t layerMask)
{
    RaycastHit2D hit{};
    // No ContactFilter2D is involved: the mask goes to the engine directly, and there are no depth
    // limits to pass.
    ZALTRO_ICALL("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_GetRayIntersection(OrvexEngine.Ray&,System.Single,"
                 "System.Int32,OrvexEngine.RaycastHit2D&)",
                 void (*)(Ray*, float, int32_t, RaycastHit2D*))
    (&ray, distance, layerMask, &hit);
    return hit;
}
Ref<zaltro::Array<RaycastHit2D>> Physics2D::GetRayIntersectionAll(Ray ray)
{
    return GetRayIntersectionAll(ray, kInfinity, DefaultRaycastLayers);
}
Ref<zaltro::Array<RaycastHit2D>> Physics2D::GetRayIntersectionAll(Ray ray, float distance)
{
    return GetRayIntersectionAll(ray, distance, DefaultRaycastLayers);
}
Ref<zaltro::Array<RaycastHit2D>> Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    // The array comes from the engine, so the caller needs no buffer sized beforehand.
    return ZALTRO_ICALL("OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(OrvexEngine.Ray&,System.Single,"
                        "System.Int32)",
                        zaltro::Array<RaycastHit2D> * (*)(Ray*, float, int32_t))(&ray, distance, layerMask);
}
Ref<Rigidbody2D> Physics2D::GetRigidbodyFromInstanceID(int32_t instanceID)
{
    // Turns a stored id into a reference; the rigid body getters of Collision2D and ContactPoint2D
    // depend on it, as their collider getters do on the function below.
    return ZALTRO_ICALL("OrvexEngine.Physics2D::GetRigidbodyFromInstanceID(System.Int32)",
                        Rigidbody2D * (*)(int32_t))(instanceID);
}
Ref<Collider2D> Physics2D::GetColliderFromInstanceID(int32_t instanceID)
{
    return ZALTRO_ICALL("OrvexEngine.Physics2D::GetColliderFromInstanceID(System.Int32)",
                        Collider2D * (*)(int32_t))(instanceID);
}

Ref<Collider2D> Collision2D::get_collider()
{
    // m_Collider is an integer id here, not a reference. The lookup runs on each call, so the
    // answer follows the engine's present state and not that at the time of the collision.
    return Physics2D::GetColliderFromInstanceID(m_Collider);
}
Ref<Rigidbody2D> Collision2D::get_rigidbody()
{
    return Physics2D::GetRigidbodyFromInstanceID(m_Rigidbody);
}
Ref<Collider2D> Collision2D::get_otherCollider()
{
    return Physics2D::GetColliderFromInstanceID(m_OtherCollider);
}
Ref<Rigidbody2D> Collision2D::get_otherRigidbody()
{
    return Physics2D::GetRigidbodyFromInstanceID(m_OtherRigidbody);
}

Ref<Collider2D> ContactPoint2D::get_collider() const
{
    // A contact stores four ids of its own, so it can answer without the Collision2D that carries
    // it.
    return Physics2D::GetColliderFromInstanceID(m_Collider);
}
Ref<Collider2D> ContactPoint2D::get_otherCollider() const
{
    return Physics2D::GetColliderFromInstanceID(m_OtherCollider);
}
Ref<Rigidbody2D> ContactPoint2D::get_rigidbody() const
{
    return Physics2D::GetRigidbodyFromInstanceID(m_Rigidbody);
}
Ref<Rigidbody2D> ContactPoint2D::get_otherRigidbody() const
{
    return Physics2D::GetRigidbodyFromInstanceID(m_OtherRigidbody);
}
// The body's side when the collider has one, else the collider's own; a
// collision whose objects are all gone raises the null reference.
Ref<Transform> Collision2D::get_transform()
{
    // The order, body first and then collider, is the same in get_gameObject, so both getters
    // speak of the same object; change them together.
    if (OrvexEngine::Object::NotEqual(get_rigidbody(), nullptr))
        return get_rigidbody()->get_transform();
    return get_collider()->get_transform();
}
Ref<GameObject> Collision2D::get_gameObject()
{
    if (OrvexEngine::Object::NotEqual(get_rigidbody(), nullptr))
        return get_rigidbody()->get_gameObject();
    return get_collider()->get_gameObject();
}
} // namespace OrvexEngine

// Its base is Behaviour, whereas the 3D Collider derives from Component directly.
ZALTRO_CLASS_NAMED(OrvexEngine::Collider2D, "OrvexEngine", "Collider2D", "OrvexEngine.Physics2DModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Behaviour>();
    c.Ctor<&OrvexEngine::Collider2D::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Rigidbody2D, "OrvexEngine", "Rigidbody2D", "OrvexEngine.Physics2DModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Component>();
    c.Ctor<&OrvexEngine::Rigidbody2D::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Physics2D, "OrvexEngine", "Physics2D", "OrvexEngine.Physics2DModule.dll",
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Physics2D;
    using OrvexEngine::RaycastHit2D;
    using OrvexEngine::Vector2;
    // The cast picks the overload with all six parameters, the one the shorter forms end in. The
    // defaults those forms fill in are not part of this entry.
    c.StaticMethod<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float)>(&T::Raycast)>(
        "Raycast");
    c.StaticMethod<static_cast<Ref<zaltro::Array<RaycastHit2D>> (*)(OrvexEngine::Ray, float, int32_t)>(
        &T::GetRayIntersectionAll)>("GetRayIntersectionAll");
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kCollision2DRefusal[] = u"Cannot marshal field 'm_Contacts' of type 'Collision2D'.";
ZALTRO_CLASS_NAMED(OrvexEngine::Collision2D, "OrvexEngine", "Collision2D", "OrvexEngine.Physics2DModule.dll",
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Collision2D;
    // The four object fields are registered as the integer ids they hold, not as references.
    c.Field("m_Collider", &T::m_Collider).Private();
    c.Field("m_OtherCollider", &T::m_OtherCollider).Private();
    c.Field("m_Rigidbody", &T::m_Rigidbody).Private();
    c.Field("m_OtherRigidbody", &T::m_OtherRigidbody).Private();
    c.Field("m_Contacts", &T::m_Contacts).Private();
    c.Field("m_RelativeVelocity", &T::m_RelativeVelocity).Private();
    c.Field("m_Enabled", &T::m_Enabled).Private();
    c.Marshal(zaltro::RefusedMarshal<kCollision2DRefusal>());
}
ZALTRO_VALUE(OrvexEngine::ContactPoint2D, "OrvexEngine", "ContactPoint2D", "OrvexEngine.Physics2DModule.dll",
             zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::ContactPoint2D;
    c.Field("m_Point", &T::m_Point).Private();
    c.Field("m_Normal", &T::m_Normal).Private();
    c.Field("m_RelativeVelocity", &T::m_RelativeVelocity).Private();
    c.Field("m_Separation", &T::m_Separation).Private();
    c.Field("m_NormalImpulse", &T::m_NormalImpulse).Private();
    c.Field("m_TangentImpulse", &T::m_TangentImpulse).Private();
    c.Field("m_Collider", &T::m_Collider).Private();
    c.Field("m_OtherCollider", &T::m_OtherCollider).Private();
    c.Field("m_Rigidbody", &T::m_Rigidbody).Private();
    c.Field("m_OtherRigidbody", &T::m_OtherRigidbody).Private();
    c.Field("m_Enabled", &T::m_Enabled).Private();
}
namespace
{
// Copies a filter to and from its native form. Position is the contract: entry i of flags must
// stand for the same field in both directions, so flags[2] is useDepth each way. The ray queries
// above do not go through this record; they pass the address of the ContactFilter2D itself.
const zaltro::MarshalRecord s_ContactFilter2DMarshal = {
    int32_t(sizeof(OrvexEngine::ContactFilter2DNativeCopy)),
    [](const void* managed, void* native)
    {
        const auto* f = static_cast<const OrvexEngine::ContactFilter2D*>(managed);
        auto* copy = static_cast<OrvexEngine::ContactFilter2DNativeCopy*>(native);
        const bool flags[6] = {f->useTriggers,     f->useLayerMask,   f->useDepth,
                               f->useOutsideDepth, f->useNormalAngle, f->useOutsideNormalAngle};
        for (int i = 0; i < 6; ++i)
            copy->flags[i] = flags[i] ? 1 : 0;
        copy->layerMask = f->layerMask;
        copy->minDepth = f->minDepth;
        copy->maxDepth = f->maxDepth;
        copy->minNormalAngle = f->minNormalAngle;
        copy->maxNormalAngle = f->maxNormalAngle;
    },
    [](const void* native, void* managed)
    {
        const auto* copy = static_cast<const OrvexEngine::ContactFilter2DNativeCopy*>(native);
        auto* f = static_cast<OrvexEngine::ContactFilter2D*>(managed);
        bool* flags[6] = {&f->useTriggers,     &f->useLayerMask,   &f->useDepth,
                          &f->useOutsideDepth, &f->useNormalAngle, &f->useOutsideNormalAngle};
        // Pointers to the fields let one loop set all six. Any nonzero native flag counts as true,
        // so a 2 is read as true and would be written back as 1.
        for (int i = 0; i < 6; ++i)
            *flags[i] = copy->flags[i] != 0;
        f->layerMask = copy->layerMask;
        f->minDepth = copy->minDepth;
        f->maxDepth = copy->maxDepth;
        f->minNormalAngle = copy->minNormalAngle;
        f->maxNormalAngle = copy->maxNormalAngle;
    },
    [](void*) {},
    nullptr,
};
} // namespace

ZALTRO_VALUE(OrvexEngine::ContactFilter2D, "OrvexEngine", "ContactFilter2D", "OrvexEngine.Physics2DModule.dll",
             zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::ContactFilter2D;
    c.Field("useTriggers", &T::useTriggers);
    c.Field("useLayerMask", &T::useLayerMask);
    c.Field("useDepth", &T::useDepth);
    c.Field("useOutsideDepth", &T::useOutsideDepth);
    c.Field("useNormalAngle", &T::useNormalAngle);
    c.Field("useOutsideNormalAngle", &T::useOutsideNormalAngle);
    c.Field("layerMask", &T::layerMask);
    c.Field("minDepth", &T::minDepth);
    c.Field("maxDepth", &T::maxDepth);
    c.Field("minNormalAngle", &T::minNormalAngle);
    c.Field("maxNormalAngle", &T::maxNormalAngle);
    // Unlike the hit and collision types, the filter holds only flags and numbers, so it gets a
    // copying record in place of a refusal.
    c.Marshal(&s_ContactFilter2DMarshal);
}
// It holds managed references: it never crosses to native code by value.
constexpr char16_t kRaycastHit2DRefusal[] =
    u"Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not supported.";
ZALTRO_VALUE(OrvexEngine::RaycastHit2D, "OrvexEngine", "RaycastHit2D", "OrvexEngine.Physics2DModule.dll",
             zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::RaycastHit2D;
    c.Field("m_Centroid", &T::m_Centroid).Private();
    c.Field("m_Point", &T::m_Point).Private();
    c.Field("m_Normal", &T::m_Normal).Private();
    c.Field("m_Distance", &T::m_Distance).Private();
    c.Field("m_Fraction", &T::m_Fraction).Private();
    c.Field("m_Collider", &T::m_Collider).Private();
    // m_Collider is a real reference here, unlike the id of the same name in ContactPoint2D.
    c.Marshal(zaltro::RefusedMarshal<kRaycastHit2DRefusal>());
}
