#pragma once
// Raycasters over physics objects: the 3D one casts a ray from its camera
// into the 3D physics scene, the 2D one intersects that ray with 2D
// colliders. Both reach the queries only through the delegate cache and find
// nothing when their module is absent.

#include "ui-library/events/RaycastDelegateCache.h"
#include "ui-library/events/RaycasterBase.h"

namespace OrvexEngine::EventSystems
{
class PhysicsRaycaster : public RaycasterBase
{
    ZALTRO_DECLARE(PhysicsRaycaster)
public:
    Ref<Camera> cameraCache;
    int32_t layerMask;
    int32_t maxHitCount;
    int32_t lastMaxHitCount;
    Ref<zaltro::Array<RaycastHit>> hitBuffer;

    void ctor();
    Ref<Camera> RaycastCamera() override;
    int32_t CameraDepthKey();
    int32_t EffectiveMask();
    int32_t get_eventMask() { return layerMask; }
    void set_eventMask(int32_t v) { layerMask = v; }
    int32_t get_maxRayIntersections() { return maxHitCount; }
    void set_maxRayIntersections(int32_t v) { maxHitCount = v; }
    bool ComputeRay(Ref<PointerEventRecord> record, Ray& ray, float& distance);
    void Raycast(Ref<PointerEventRecord> record, Ref<RaycastResultListOf> results) override;
};

class Physics2DRaycaster : public PhysicsRaycaster
{
    ZALTRO_DECLARE(Physics2DRaycaster)
public:
    Ref<zaltro::Array<RaycastHit2D>> hitBuffer2D;

    void ctor() { PhysicsRaycaster::ctor(); }
    void Raycast(Ref<PointerEventRecord> record, Ref<RaycastResultListOf> results) override;
};
} // namespace OrvexEngine::EventSystems
