#pragma once
// The event raycaster of a canvas: finds the canvas's drawables under a
// pointer, deepest first, drops those behind blocking physics objects or
// turned away from the viewer, and appends one result per hit.

#include "ui-library/drawables/UIDrawable.h"
#include "ui-library/events/RaycasterBase.h"

namespace OrvexEngine::UI
{
enum class RaycastBlocking : int32_t
{
    NoBlocking = 0,
    Blocking2D = 1,
    Blocking3D = 2,
    BlockingAll = 3,
};
ZALTRO_DECLARE_ENUM(RaycastBlocking)

class GraphicRaycaster : public EventSystems::RaycasterBase
{
    ZALTRO_DECLARE(GraphicRaycaster)
public:
    using DrawableList = UIDrawableRegistry::DrawableList;

    bool ignoreReversed;
    RaycastBlocking blockingMode;
    int32_t blockingMask;
    Ref<Canvas> cachedCanvas;
    Ref<DrawableList> candidateList;

    void ctor();
    void Raycast(Ref<EventSystems::PointerEventRecord> record, Ref<EventSystems::RaycastResultList> results) override;
    Ref<Camera> RaycastCamera() override { return GetEventCamera(); }
    Ref<Camera> GetEventCamera();
    int32_t sortOrderPriority() override { return GetSortOrderPriority(); }
    int32_t renderOrderPriority() override { return GetRenderOrderPriority(); }
    int32_t GetSortOrderPriority();
    int32_t GetRenderOrderPriority();
    Ref<Canvas> GetCanvas();
    bool GetIgnoreReversed() { return ignoreReversed; }
    void SetIgnoreReversed(bool value) { ignoreReversed = value; }
    RaycastBlocking GetBlockingMode() { return blockingMode; }
    void SetBlockingMode(RaycastBlocking value) { blockingMode = value; }

    // The drawables under a screen point, deepest first, into `output`.
    static void CollectHits(Ref<Camera> camera, Vector2 screenPoint, Ref<DrawableList> drawables,
                            Ref<DrawableList> output);
    static int32_t CompareDepthDescending(Ref<UIDrawable> a, Ref<UIDrawable> b);
};
} // namespace OrvexEngine::UI
