#include "ui-library/events/RaycastDelegateCache.h"

#include <algorithm>

#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
namespace
{
// The 2D module is present when its native queries are registered.
bool Has2DQueries()
{
    return zaltro::ResolveInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast") != nullptr &&
           zaltro::ResolveInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll") != nullptr;
}

RaycastHit2D Raycast2DQuery(Vector2 origin, Vector2 direction, float distance, int32_t mask)
{
    return Physics2D::Raycast(origin, direction, distance, mask);
}

Ref<zaltro::Array<RaycastHit2D>> IntersectionAll2DQuery(Ray ray, float distance, int32_t mask)
{
    return Physics2D::GetRayIntersectionAll(ray, distance, mask);
}

// The API has no buffer-filling form of the intersection query; this one
// fills the caller's buffer from the all-hits query.
int32_t IntersectionNonAlloc2DQuery(Ray ray, Ref<zaltro::Array<RaycastHit2D>> buffer, float distance, int32_t mask)
{
    Ref<zaltro::Array<RaycastHit2D>> all = Physics2D::GetRayIntersectionAll(ray, distance, mask);
    const int32_t count = std::min(all->get_Length(), buffer->get_Length());
    for (int32_t i = 0; i < count; ++i)
        (*buffer)[i] = (*all)[i];
    return count;
}
} // namespace

void RaycastDelegateCache::ctor()
{
    if (Has2DQueries())
    {
        raycast2D = &Raycast2DQuery;
        rayIntersectionAll2D = &IntersectionAll2DQuery;
        rayIntersectionNonAlloc2D = &IntersectionNonAlloc2DQuery;
    }
}

Ref<RaycastDelegateCache> RaycastDelegateCache::GetInstance()
{
    static Ref<RaycastDelegateCache> instance = zaltro::New<RaycastDelegateCache>();
    return instance;
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

// The UI's own name for the record, so it cannot clash with the 3D physics API's.
ZALTRO_VALUE(RaycastHit, "OrvexEngine.EventSystems", "PhysicsRaycastHit", "OrvexEngine.UI.dll",
             zaltro::TypeAttr::Public)
{
    c.Field("m_Point", &RaycastHit::m_Point).Private();
    c.Field("m_Normal", &RaycastHit::m_Normal).Private();
    c.Field("m_FaceID", &RaycastHit::m_FaceID).Private();
    c.Field("m_Distance", &RaycastHit::m_Distance).Private();
    c.Field("m_UV", &RaycastHit::m_UV).Private();
    c.Field("m_Collider", &RaycastHit::m_Collider).Private();
}

ZALTRO_CLASS_NAMED(RaycastDelegateCache, "OrvexEngine.UI", "RaycastDelegateCache", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    // The slots are native function addresses, not managed references.
    c.Unreflected(&RaycastDelegateCache::raycast3D);
    c.Unreflected(&RaycastDelegateCache::raycast3DAll);
    c.Unreflected(&RaycastDelegateCache::raycast2D);
    c.Unreflected(&RaycastDelegateCache::rayIntersectionAll2D);
    c.Unreflected(&RaycastDelegateCache::rayIntersectionNonAlloc2D);
    c.Unreflected(&RaycastDelegateCache::raycastNonAlloc3D);
}
