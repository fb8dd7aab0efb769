#pragma once
// A selectable that holds a number between a low and a high bound and shows
// it by stretching a fill rectangle and placing a handle along one axis of
// its track. Dragging, a press on the track, move events and code change it.

#include "core/events/Events.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/drawing/UIRebuildQueue.h"

namespace OrvexEngine::UI
{
enum class SliderFillDirection : int32_t
{
    GrowRight = 0, // low value at the left
    GrowLeft = 1,
    GrowUp = 2, // low value at the bottom
    GrowDown = 3,
};
ZALTRO_DECLARE_ENUM(SliderFillDirection)

class SliderValueEvent : public Events::OrvexEvent<float>
{
    ZALTRO_DECLARE(SliderValueEvent)
public:
    void ctor() { Events::OrvexEvent<float>::ctor(); }
};

class UISlider : public UISelectable,
                 public EventSystems::DragListener,
                 public EventSystems::DragPrepareListener,
                 public RebuildableElement
{
    ZALTRO_DECLARE(UISlider)
public:
    Ref<Transform> fillTarget;
    Ref<Transform> handleTarget;
    SliderFillDirection fillDirection;
    float lowValue;
    float highValue;
    bool integerSteps;
    float currentValue;
    Ref<SliderValueEvent> valueChanged;
    // Run-time: the fill's image, its transform and the rectangle it spans;
    // the handle's transform and the rectangle it moves in; where inside the
    // handle a press grabbed it.
    Ref<UIImage> fillImage;
    Ref<Transform> fillTransform;
    Ref<Transform> fillTrack;
    Ref<Transform> handleTransform;
    Ref<Transform> handleTrack;
    Vector2 grabOffset;

    void ctor();

    static int AxisOf(SliderFillDirection d)
    {
        return d == SliderFillDirection::GrowRight || d == SliderFillDirection::GrowLeft ? 0 : 1;
    }
    static bool IsReversed(SliderFillDirection d)
    {
        return d == SliderFillDirection::GrowLeft || d == SliderFillDirection::GrowDown;
    }
    int Axis() { return AxisOf(fillDirection); }
    bool Reversed() { return IsReversed(fillDirection); }

    Ref<Transform> GetFillTarget() { return fillTarget; }
    void SetFillTarget(Ref<Transform> v);
    Ref<Transform> GetHandleTarget() { return handleTarget; }
    void SetHandleTarget(Ref<Transform> v);
    SliderFillDirection GetFillDirection() { return fillDirection; }
    void SetFillDirection(SliderFillDirection v);
    float GetLowValue() { return lowValue; }
    void SetLowValue(float v);
    float GetHighValue() { return highValue; }
    void SetHighValue(float v);
    bool GetIntegerSteps() { return integerSteps; }
    void SetIntegerSteps(bool v);
    Ref<SliderValueEvent> GetValueChanged() { return valueChanged; }
    void SetValueChanged(Ref<SliderValueEvent> v) { valueChanged = v; }

    virtual float GetValue();
    virtual void SetValue(float v) { Assign(v, true); }
    virtual void Assign(float v, bool notify);
    float GetNormalised();
    void SetNormalised(float t);
    float StepSize() { return integerSteps ? 1.0f : (highValue - lowValue) * 0.1f; }
    void ChangeDirection(SliderFillDirection direction, bool flipLayouts);
    float ClampToRange(float v);
    void RefreshTargets();
    void PlaceVisuals();

    bool CanDrag(Ref<EventSystems::PointerEventRecord> record);
    void HandlePress(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDrag(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDragPrepare(Ref<EventSystems::PointerEventRecord> record) override;
    void DragTo(Ref<EventSystems::PointerEventRecord> record, Ref<Camera> camera);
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
    void OnDidApplyAnimationProperties() override;

private:
    // The fill drawn as a filled image: its fraction shows the value.
    bool FillIsFilledImage() { return fillImage != nullptr && fillImage->GetImageKind() == ImageKind::Filled; }
};
} // namespace OrvexEngine::UI
