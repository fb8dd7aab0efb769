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

// Likewise the 3D module.
bool Has3DQueries()
{
    return zaltro::ResolveInternalCall("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast") != nullptr &&
           zaltro::ResolveInternalCall("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll") != nullptr;
}

bool Raycast3DQuery(Ray ray, RaycastHit* hit, float distance, int32_t mask)
{
    return Physics::Raycast(ray, *hit, distance, mask);
}

Ref<zaltro::Array<RaycastHit>> Raycast3DAllQuery(Ray ray, float distance, int32_t mask)
{
    return Physics::RaycastAll(ray, distance, mask);
}

// The API has no buffer-filling form of the all-hits query either; the
// nearest hits that fit are kept, as a filling query would keep them.
int32_t Raycast3DNonAllocQuery(Ray ray, Ref<zaltro::Array<RaycastHit>> buffer, float distance, int32_t mask)
{
    Ref<zaltro::Array<RaycastHit>> all = Physics::RaycastAll(ray, distance, mask);
    RaycastHit* hits = all->Data();
    std::sort(hits, hits + all->get_Length(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    const int32_t count = std::min(all->get_Length(), buffer->get_Length());
    for (int32_t i = 0; i < count; ++i)
        (*buffer)[i] = hits[i];
    return count;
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
    if (Has3DQueries())
    {
        raycast3D = &Raycast3DQuery;
        raycast3DAll = &Raycast3DAllQuery;
        raycastNonAlloc3D = &Raycast3DNonAllocQuery;
    }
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
