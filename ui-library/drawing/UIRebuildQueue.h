#pragma once
// The once-per-frame rebuild of the UI. Elements that need work register and
// the queue runs everything pending, in fixed stages, when the canvases are
// about to render: layout from the root down, then the rectangular clippers,
// then the drawables' graphic work. A pass refuses changes to its own queue.

#include "core/events/Pools.h"
#include "core/objects/Transform.h"

namespace OrvexEngine::UI
{
enum class RebuildStage : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
};
ZALTRO_DECLARE_ENUM(RebuildStage)

class RebuildableElement
{
    ZALTRO_DECLARE(RebuildableElement)
    virtual void PerformStage(RebuildStage stage) = 0;
    virtual Ref<Transform> GetTransform() = 0;
    virtual void LayoutPassDone() = 0;
    virtual void GraphicPassDone() = 0;
    virtual bool IsDestroyedElement() = 0;
};

class UIRebuildQueue : public System::Object
{
    ZALTRO_DECLARE(UIRebuildQueue)
public:
    using Queue = IndexedSet<Ref<RebuildableElement>>;

    bool performingLayout;
    bool performingGraphics;
    Ref<Queue> layoutQueue;
    Ref<Queue> graphicQueue;

    void ctor();
    static Ref<UIRebuildQueue> GetInstance();

    static void RegisterForLayoutRebuild(Ref<RebuildableElement> element) { TryRegisterForLayoutRebuild(element); }
    static bool TryRegisterForLayoutRebuild(Ref<RebuildableElement> element);
    static void RegisterForGraphicRebuild(Ref<RebuildableElement> element) { TryRegisterForGraphicRebuild(element); }
    static bool TryRegisterForGraphicRebuild(Ref<RebuildableElement> element);
    static void Unregister(Ref<RebuildableElement> element);
    static bool IsRebuildingLayout() { return GetInstance()->performingLayout; }
    static bool IsRebuildingGraphics() { return GetInstance()->performingGraphics; }
    // Run by the canvases' before-render event, once per frame.
    static void PerformUpdate();

    static int32_t CountAncestors(Ref<Transform> t);
    static int32_t CompareDepth(Ref<RebuildableElement> x, Ref<RebuildableElement> y);
    static bool IsValidForUpdate(Ref<RebuildableElement> element);

private:
    bool AddToLayoutQueue(Ref<RebuildableElement> element);
    bool AddToGraphicQueue(Ref<RebuildableElement> element);
    void RemoveFromLayoutQueue(Ref<RebuildableElement> element);
    void RemoveFromGraphicQueue(Ref<RebuildableElement> element);
    void RemoveInvalidItems();
    void RunPass(Ref<Queue> queue, RebuildStage first, RebuildStage last);
};
} // namespace OrvexEngine::UI
