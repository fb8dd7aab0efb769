#pragma once
// A selectable that holds a position between 0 and 1 and shows it as a
// handle whose length is a fraction of the track. Dragging the handle,
// holding the pointer on the track (the handle pages towards it once per
// frame), move events and code change it; it may be quantised into steps.

#include "core/coroutines/Coroutine.h"
#include "core/events/Events.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
enum class ScrollbarDirection : int32_t
{
    GrowRight = 0, // value 0 at the left
    GrowLeft = 1,
    GrowUp = 2, // value 0 at the bottom
    GrowDown = 3,
};
ZALTRO_DECLARE_ENUM(ScrollbarDirection)

class ScrollbarValueEvent : public Events::OrvexEvent<float>
{
    ZALTRO_DECLARE(ScrollbarValueEvent)
public:
    void ctor() { Events::OrvexEvent<float>::ctor(); }
};

class UIScrollbar : public UISelectable,
                    public EventSystems::DragStartListener,
                    public EventSystems::DragListener,
                    public EventSystems::DragPrepareListener,
                    public RebuildableElement
{
    ZALTRO_DECLARE(UIScrollbar)
public:
    Ref<Transform> handleTarget;
    ScrollbarDirection scrollDirection;
    float scrollValue;
    float handleSize;
    int32_t stepCount;
    Ref<ScrollbarValueEvent> valueChanged;
    // Run-time: the track (the handle's parent), where inside the handle a
    // drag began, the running page-repeat coroutine, and whether the pointer
    // is down without a drag.
    Ref<Transform> handleTrack;
    Vector2 grabOffset;
    Ref<Coroutine> repeatRoutine;
    bool heldWithoutDrag;

    void ctor();

    static int AxisOf(ScrollbarDirection d)
    {
        return d == ScrollbarDirection::GrowRight || d == ScrollbarDirection::GrowLeft ? 0 : 1;
    }
    static bool IsReversed(ScrollbarDirection d)
    {
        return d == ScrollbarDirection::GrowLeft || d == ScrollbarDirection::GrowDown;
    }
    int Axis() { return AxisOf(scrollDirection); }
    bool Reversed() { return IsReversed(scrollDirection); }

    float GetValue();
    void SetValue(float v) { Set(v, true); }
    void Set(float v, bool notify);
    Ref<Transform> GetHandleTarget() { return handleTarget; }
    void SetHandleTarget(Ref<Transform> v);
    ScrollbarDirection GetDirection() { return scrollDirection; }
    void SetDirection(ScrollbarDirection v);
    float GetHandleSize() { return handleSize; }
    void SetHandleSize(float s);
    int32_t GetStepCount() { return stepCount; }
    void SetStepCount(int32_t n);
    float StepSize() { return stepCount > 1 ? 1.0f / float(stepCount - 1) : 0.1f; }
    void ChangeDirection(ScrollbarDirection direction, bool flipLayouts);
    Ref<ScrollbarValueEvent> GetValueChanged() { return valueChanged; }
    void SetValueChanged(Ref<ScrollbarValueEvent> v) { valueChanged = v; }

    void RefreshTrack();
    void PlaceHandle();

    bool CanDrag(Ref<EventSystems::PointerEventRecord> record);
    void HandlePress(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleRelease(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDragStart(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDrag(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDragPrepare(Ref<EventSystems::PointerEventRecord> record) override;
    void DragTo(Ref<EventSystems::PointerEventRecord> record);
    zaltro::Iterator PageRepeat(Ref<EventSystems::PointerEventRecord> record);
    void HandleMove(Ref<EventSystems::AxisEventRecord> record) override;
    Ref<UISelectable> NeighbourLeft() override;
    Ref<UISelectable> NeighbourRight() override;
    Ref<UISelectable> NeighbourUp() override;
    Ref<UISelectable> NeighbourDown() override;

    // It never queues itself; the stages do nothing.
    void PerformStage(RebuildStage) override {}
    void LayoutPassDone() override {}
    void GraphicPassDone() override {}
    Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyedElement() override { return IsDestroyed(); }

    void OnEnable() override;
    void OnRectTransformDimensionsChange() override;
};
} // namespace OrvexEngine::UI
