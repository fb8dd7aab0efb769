/*
 * Turns a pointer position into a camera ray, queries 2D or 3D physics along it and appends one
 * RaycastResult per hit to the caller's list. Both Raycast methods follow the same path: find the
 * camera, let ComputeRay set the ray and its length, query through the delegate cache under
 * EffectiveMask, then convert the hits. A maxHitCount of zero selects the query that returns its
 * own array; other values select the one that fills a buffer kept between calls. The 2D class
 * inherits the camera, mask and ray logic and replaces only the query and conversion.
 */
#include "ui-library/events/PhysicsRaycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/math/MathTypes.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "core/objects/Transform.h"
#include "graphics/Renderer.h"
#include "zaltro/register.h"

namespace OrvexEngine::EventSystems
{
void PhysicsRaycaster::ctor()
{
    RaycasterBase::ctor();
    // All bits set, so the mask filters nothing until it is changed and the camera's culling mask
    // alone decides.
    layerMask = -1;
}

Ref<Camera> PhysicsRaycaster::RaycastCamera()
{
    if (cameraCache == nullptr)
        cameraCache = GetComponent<Camera>();
    return cameraCache != nullptr ? cameraCache : Camera::get_main();
}

int32_t PhysicsRaycaster::CameraDepthKey()
{
    Ref<Camera> camera = RaycastCamera();
    // The cast drops the fraction, so a depth of 1.7 gives 1. Without a camera the key is
    // 16777215.
    return camera != nullptr ? int32_t(camera->get_depth()) : 0xFFFFFF;
}

int32_t PhysicsRaycaster::EffectiveMask()
{
    Ref<Camera> camera = RaycastCamera();
    // A layer must pass both the camera's culling mask and this raycaster's mask: 0b0110 and
    // 0b0011 leave 0b0010.
    return camera == nullptr ? -1 : (camera->get_cullingMask() & layerMask);
}

// Uses the camera without a null check, so callers must have ruled out null first, as both Raycast
// methods do.
bool PhysicsRaycaster::ComputeRay(Ref<PointerEventRecord> record, Ray& ray, float& distance)
{
    Ref<Camera> camera = RaycastCamera();
    ray = camera->ScreenPointToRay(Vector3{record->pointerPosition.x, record->pointerPosition.y, 0});
    const float z = ray.m_Direction.z;
    // Stretches the clip range for slanted rays so that they still span it along z. With planes at
    // 1 and 101 and a direction z of 0.5 the length is 200. A z near zero would blow up the
    // division, so the length is then infinite.
    distance = Mathf::Approximately(z, 0.0f)
                   ? std::numeric_limits<float>::infinity()
                   : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
    return true;
}

void PhysicsRaycaster::Raycast(Ref<PointerEventRecord> record, Ref<RaycastResultListOf> results)
{
    Ref<Camera> camera = RaycastCamera();
    if (camera == nullptr)
        return;
    // A pointer outside this camera's part of the screen adds no hits.
    if (!camera->get_pixelRect().Contains(record->pointerPosition))
        return;
    Ray ray{};
    float distance = 0;
    ComputeRay(record, ray, distance);
    Ref<RaycastDelegateCache> cache = RaycastDelegateCache::GetInstance();
    int32_t count = 0;
    if (maxHitCount == 0)
    {
        if (cache->raycast3DAll == nullptr)
            return;
        hitBuffer = cache->raycast3DAll(ray, distance, EffectiveMask());
        count = hitBuffer->get_Length();
    }
    else
    {
        if (cache->raycastNonAlloc3D == nullptr)
            return;
        // The buffer is reallocated only when the limit has changed, which spares an allocation on
        // each raycast.
        if (lastMaxHitCount != maxHitCount)
        {
            hitBuffer = zaltro::Array<RaycastHit>::New(maxHitCount);
            lastMaxHitCount = maxHitCount;
        }
        count = cache->raycastNonAlloc3D(ray, hitBuffer, distance, EffectiveMask());
    }
    RaycastHit* hits = hitBuffer->Data();
    // Nearest first, so the results are appended in order of distance. Only the first count
    // entries belong to this query; the rest of a reused buffer may hold older hits.
    std::sort(hits, hits + count, [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
    for (int32_t i = 0; i < count; ++i)
    {
        RaycastResult r{};
        r.m_GameObject = hits[i].m_Collider->get_gameObject();
        r.raycaster = Ref<RaycasterBase>(this);
        r.hitDistance = hits[i].m_Distance;
        r.worldPosition = hits[i].m_Point;
        r.worldNormal = hits[i].m_Normal;
        r.hitScreenPoint = record->pointerPosition;
        // The index is the position in the shared list, not in this query: if three results are
        // already there, the first one added here gets 3.
        r.hitIndex = float(results->get_Count());
        results->Add(r);
    }
}

void Physics2DRaycaster::Raycast(Ref<PointerEventRecord> record, Ref<RaycastResultListOf> results)
{
    Ref<Camera> camera = RaycastCamera();
    if (camera == nullptr)
        return;
    Ray ray{};
    float distance = 0;
    ComputeRay(record, ray, distance);
    Ref<RaycastDelegateCache> cache = RaycastDelegateCache::GetInstance();
    int32_t count = 0;
    if (maxHitCount == 0)
    {
        if (cache->rayIntersectionAll2D == nullptr)
            return;
        hitBuffer2D = cache->rayIntersectionAll2D(ray, distance, EffectiveMask());
        count = hitBuffer2D->get_Length();
    }
    else
    {
        if (cache->rayIntersectionNonAlloc2D == nullptr)
            return;
        if (lastMaxHitCount != maxHitCount)
        {
            hitBuffer2D = zaltro::Array<RaycastHit2D>::New(maxHitCount);
            lastMaxHitCount = maxHitCount;
        }
        count = cache->rayIntersectionNonAlloc2D(ray, hitBuffer2D, distance, EffectiveMask());
    }
    const Vector3 eye = camera->get_transform()->get_position();
    for (int32_t i = 0; i < count; ++i)
    {
        const RaycastHit2D& hit = (*hitBuffer2D)[i];
        Ref<GameObject> go = hit.m_Collider->get_gameObject();
        Ref<Renderer> renderer = go->GetComponent<Renderer>();
        RaycastResult r{};
        r.m_GameObject = go;
        r.raycaster = Ref<RaycasterBase>(this);
        // A 2D hit has no depth, so its point is placed at z = 0 and the distance is measured from
        // the camera's position. With the camera at (0, 0, -10) and a hit at (3, 4) that is the
        // root of 125, about 11.18.
        const Vector3 point{hit.m_Point.x, hit.m_Point.y, 0};
        const float dx = eye.x - point.x, dy = eye.y - point.y, dz = eye.z - point.z;
        r.hitDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
        r.worldPosition = point;
        r.worldNormal = Vector3{hit.m_Normal.x, hit.m_Normal.y, 0};
        r.hitScreenPoint = record->pointerPosition;
        r.hitIndex = float(results->get_Count());
        // Sorting layer and order come from a renderer on the hit object; without one the result
        // keeps its initial values.
        if (renderer != nullptr)
        {
            r.sortLayerId = renderer->get_sortingLayerID();
            r.sortOrderInLayer = renderer->get_sortingOrder();
        }
        results->Add(r);
    }
}
} // namespace OrvexEngine::EventSystems

using namespace OrvexEngine::EventSystems;

ZALTRO_CLASS_NAMED(PhysicsRaycaster, "OrvexEngine.EventSystems", "PhysicsRaycaster", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::RequireComponent>(OrvexEngine::Camera::StaticClass());
    c.Attr<OrvexEngine::AddComponentMenu>("Event/Physics Raycaster");
    using T = PhysicsRaycaster;
    c.Base<RaycasterBase>();
    c.Field("cameraCache", &T::cameraCache).Private();
    // The mask and the hit limit are the serialized settings; the camera cache, buffer and last
    // limit are private working state.
    c.Field("layerMask", &T::layerMask).Family().Attr<OrvexEngine::SerializeField>();
    c.Field("maxHitCount", &T::maxHitCount).Family().Attr<OrvexEngine::SerializeField>();
    c.Field("lastMaxHitCount", &T::lastMaxHitCount).Private();
    c.Field("hitBuffer", &T::hitBuffer).Private();
    c.Ctor<&T::ctor>();
}

ZALTRO_CLASS_NAMED(Physics2DRaycaster, "OrvexEngine.EventSystems", "Physics2DRaycaster", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("Event/Physics 2D Raycaster");
    c.Base<PhysicsRaycaster>();
    c.Field("hitBuffer2D", &Physics2DRaycaster::hitBuffer2D).Private();
    c.Ctor<&Physics2DRaycaster::ctor>();
}
