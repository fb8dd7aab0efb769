/*
 * Turns pointer, arrow and code input into one clamped number and mirrors it in the anchors of a
 * fill and a handle. Pointer input goes through DragTo and SetNormalised, arrows through
 * HandleMove, and both end in Assign, which clamps, stores, redraws and then tells listeners.
 * PlaceVisuals works from the track rectangles cached by RefreshTargets, so the cache has to be
 * refreshed first whenever a target changes. Animation writes fields directly and bypasses Assign,
 * so OnDidApplyAnimationProperties finds a change by comparing the value with the anchors still on
 * show.
 */
#include "ui-library/controls/Slider.h"

#include <cmath>

#include "core/math/MathTypes.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/controls/ValueMarker.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui/Canvas.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
using EventSystems::AxisDirection;
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;
namespace Rects = RectGeometry;

void UISlider::ctor()
{
    fillDirection = SliderFillDirection::GrowRight;
    lowValue = 0;
    highValue = 1;
    valueChanged = zaltro::New<SliderValueEvent>();
    UISelectable::ctor();
}

void UISlider::SetFillTarget(Ref<Transform> v)
{
    if (PropertyChangeHelper::SetReference(fillTarget, v))
    {
        // PlaceVisuals tests the cached track, not the target itself, so the cache is rebuilt
        // before the redraw.
        RefreshTargets();
        PlaceVisuals();
    }
}
void UISlider::SetHandleTarget(Ref<Transform> v)
{
    if (PropertyChangeHelper::SetReference(handleTarget, v))
    {
        RefreshTargets();
        PlaceVisuals();
    }
}
void UISlider::SetFillDirection(SliderFillDirection v)
{
    // Only the drawing depends on the direction: the value stays and no event fires.
    if (PropertyChangeHelper::SetValue(fillDirection, v))
        PlaceVisuals();
}
// A changed range or step rule re-clamps the value and tells the listeners.
void UISlider::SetLowValue(float v)
{
    if (PropertyChangeHelper::SetValue(lowValue, v))
    {
        Assign(currentValue, true);
        // Assign redraws only when the value itself changes, but a new bound can move the visuals
        // with the value unchanged. With value 5 in 0..10, raising the high bound to 20 keeps 5
        // yet moves the handle from 0.5 to 0.25.
        PlaceVisuals();
    }
}
void UISlider::SetHighValue(float v)
{
    if (PropertyChangeHelper::SetValue(highValue, v))
    {
        Assign(currentValue, true);
        PlaceVisuals();
    }
}
void UISlider::SetIntegerSteps(bool v)
{
    if (PropertyChangeHelper::SetValue(integerSteps, v))
    {
        // Switching steps on turns 2.6 into 3 and notifies. Switching them off finds the value
        // already rounded, and the lost fraction does not return.
        Assign(currentValue, true);
        PlaceVisuals();
    }
}

float UISlider::GetValue()
{
    // Rounds on reading too, since the field may hold a fraction that did not pass through
    // ClampToRange.
    return integerSteps ? Mathf::Round(currentValue) : currentValue;
}

// Clamps first, then rounds: in 0..10 with integer steps 12.7 gives 10, 3.5 gives 4 and 2.5 gives
// 2.
float UISlider::ClampToRange(float v)
{
    float n = v < lowValue ? lowValue : (v > highValue ? highValue : v);
    if (integerSteps)
        n = Mathf::Round(n); // halves to the even neighbour
    return n;
}

void UISlider::Assign(float v, bool notify)
{
    const float n = ClampToRange(v);
    // Compared after clamping, so pushing past a bound the value already sits on causes no redraw
    // and no event. It also ends the recursion when a listener sets the same value again.
    if (n == currentValue)
        return;
    // Value and visuals are updated before the event, so a listener that reads the slider back
    // sees the new state.
    currentValue = n;
    PlaceVisuals();
    if (notify)
    {
        AddValueMarker("Slider.value", Ref<OrvexEngine::Object>(this));
        valueChanged->Invoke(n);
    }
}

float UISlider::GetNormalised()
{
    // An empty range has no width to divide by, so it counts as position 0. Otherwise 3 in 2..6
    // gives 0.25.
    if (Mathf::Approximately(lowValue, highValue))
        return 0;
    return Mathf::InverseLerp(lowValue, highValue, GetValue());
}

void UISlider::SetNormalised(float t)
{
    // Goes through SetValue, so the result is clamped, rounded and announced: in 0..10 with
    // integer steps 0.37 becomes 3.7, then 4, and the handle snaps to 0.4.
    SetValue(Mathf::Lerp(lowValue, highValue, t));
}

void UISlider::ChangeDirection(SliderFillDirection direction, bool flipLayouts)
{
    // Axis and Reversed are computed from fillDirection, so the old pair must be read before
    // SetFillDirection overwrites it.
    const int oldAxis = Axis();
    const bool oldReversed = Reversed();
    SetFillDirection(direction);
    if (flipLayouts)
        FlipLayoutForDirection(oldAxis, oldReversed, Axis(), Reversed());
}

void UISlider::RefreshTargets()
{
    if (fillTarget != nullptr)
    {
        fillTransform = fillTarget;
        fillImage = fillTarget->get_gameObject()->GetComponent<UIImage>();
        // The fill is placed by anchors, which are fractions of its parent, so the parent is the
        // track and must itself be a rectangle.
        Ref<Transform> parent = fillTransform->get_parent();
        if (parent != nullptr)
            fillTrack = Rects::IsRect(parent) ? parent : nullptr;
    }
    else
    {
        fillTrack = nullptr;
        fillImage = nullptr;
    }
    if (handleTarget != nullptr)
    {
        handleTransform = handleTarget;
        Ref<Transform> parent = handleTransform->get_parent();
        if (parent != nullptr)
            handleTrack = Rects::IsRect(parent) ? parent : nullptr;
    }
    else
        handleTrack = nullptr;
}

void UISlider::PlaceVisuals()
{
    const float t = GetNormalised();
    const int a = Axis();
    const bool r = Reversed();
    if (fillTrack != nullptr)
    {
        // Starts from anchors that cover the whole track and moves one edge. At t = 0.25 GrowRight
        // spans 0 to 0.25 along the axis, while GrowLeft spans 0.75 to 1.
        Vector2 min{0, 0}, max{1, 1};
        if (FillIsFilledImage())
            fillImage->SetFillFraction(t); // the image spans the whole track and fills part of it
        else if (r)
            Rects::SetAlong(min, a, 1.0f - t);
        else
            Rects::SetAlong(max, a, t);
        Rects::SetAnchorMin(fillTarget, min);
        Rects::SetAnchorMax(fillTarget, max);
    }
    if (handleTrack != nullptr)
    {
        // Both anchors get the same position along the axis, which pins the handle to a point
        // there, while across the axis they still span the track.
        Vector2 min{0, 0}, max{1, 1};
        const float at = r ? 1.0f - t : t;
        Rects::SetAlong(min, a, at);
        Rects::SetAlong(max, a, at);
        Rects::SetAnchorMin(handleTarget, min);
        Rects::SetAnchorMax(handleTarget, max);
    }
}

// HandleDrag asks this for each event, so a slider that stops accepting input in mid-drag stops
// following the pointer.
bool UISlider::CanDrag(Ref<PointerEventRecord> record)
{
    return IsActive() && AcceptsInput() && record->pointerButton == PointerButton::Left;
}

void UISlider::HandlePress(Ref<PointerEventRecord> record)
{
    if (!CanDrag(record))
        return;
    UISelectable::HandlePress(record);
    // Cleared on every accepted press, or the offset from an earlier handle grab would shift a
    // press on the track.
    grabOffset = Vector2{0, 0};
    Ref<RectTransform> handleRect(static_cast<RectTransform*>(handleTarget.get()));
    if (handleTrack != nullptr && RectTransformUtility::RectangleContainsScreenPoint(
                                      handleRect, record->pointerPosition, record->get_EnterCamera()))
    {
        // A press on the handle keeps the value; a drag moves it from there.
        Vector2 local;
        if (Rects::ScreenPointToLocalPointInRectangle(handleTarget, record->pointerPosition, record->get_PressCamera(),
                                                      local))
            grabOffset = local;
    }
    else
        DragTo(record, record->get_PressCamera());
}

void UISlider::HandleDrag(Ref<PointerEventRecord> record)
{
    if (CanDrag(record))
        DragTo(record, record->get_PressCamera());
}

void UISlider::HandleDragPrepare(Ref<PointerEventRecord> record)
{
    record->applyDragThreshold = false; // a drag starts at once
}

void UISlider::DragTo(Ref<PointerEventRecord> record, Ref<Camera> camera)
{
    // A plain null test picks the area; a destroyed one then stops the step.
    Ref<Transform> area = handleTrack.get() != nullptr ? handleTrack : fillTrack;
    if (area == nullptr)
        return;
    const Rect rect = Rects::GetRect(area);
    const int a = Axis();
    const float size = a == 0 ? rect.m_Width : rect.m_Height;
    // Guards the division below; written as a negated test so that a NaN size is rejected as well.
    if (!(size > 0))
        return;
    Vector2 local;
    if (!Rects::ScreenPointToLocalPointInRectangle(area, record->pointerPosition, camera, local))
        return;
    // Moves the origin from the rectangle's pivot to its low corner. In a track 200 wide with
    // m_XMin at -100, a local x of 20 becomes 120.
    local = Vector2{local.x - rect.m_XMin, local.y - rect.m_YMin};
    // Taking off the grab offset keeps the grabbed spot of the handle under the pointer: 120 with
    // an offset of 5 gives 115 / 200 = 0.575, or 0.425 when reversed. Clamping holds the value at
    // an end when the pointer runs past the track.
    const float t = Mathf::Clamp01((Rects::Along(local, a) - Rects::Along(grabOffset, a)) / size);
    SetNormalised(Reversed() ? 1.0f - t : t);
}

void UISlider::HandleMove(Ref<EventSystems::AxisEventRecord> record)
{
    const int sign = ValueStepOfArrow(record->axisDirection, Axis(), Reversed());
    if (sign == 0)
        UISelectable::HandleMove(record);
    else
        Assign(GetValue() + float(sign) * StepSize(), true);
}

// In automatic navigation the arrows along the slider change its value and
// the others leave it.
Ref<UISelectable> UISlider::NeighbourLeft()
{
    // In the other navigation modes the base lookup decides, even along the slider's own axis.
    return ArrowsOwnedByValue(0, Axis()) ? nullptr : UISelectable::NeighbourLeft();
}
Ref<UISelectable> UISlider::NeighbourRight()
{
    return ArrowsOwnedByValue(0, Axis()) ? nullptr : UISelectable::NeighbourRight();
}
Ref<UISelectable> UISlider::NeighbourUp()
{
    return ArrowsOwnedByValue(1, Axis()) ? nullptr : UISelectable::NeighbourUp();
}
Ref<UISelectable> UISlider::NeighbourDown()
{
    return ArrowsOwnedByValue(1, Axis()) ? nullptr : UISelectable::NeighbourDown();
}

void UISlider::OnEnable()
{
    UISelectable::OnEnable();
    // The tracks must be known before Assign, which may redraw. The explicit PlaceVisuals below
    // covers a value already in range, where Assign returns early.
    RefreshTargets();
    Assign(currentValue, false); // clamps silently
    PlaceVisuals();
}

void UISlider::OnRectTransformDimensionsChange()
{
    if (IsActive())
        PlaceVisuals();
}

void UISlider::OnDidApplyAnimationProperties()
{
    currentValue = ClampToRange(currentValue);
    // What the visuals showed before, read back from them.
    const int a = Axis();
    float old;
    // Has to run before PlaceVisuals overwrites the evidence. If an animation takes the value from
    // 0.2 to 0.5 on a GrowRight slider, the fill's upper anchor still says 0.2, so the event fires
    // with 0.5. With no track there is nothing to compare, and no event fires.
    if (fillTrack != nullptr && FillIsFilledImage())
        old = fillImage->GetFillFraction();
    else if (fillTrack != nullptr)
        old = Reversed() ? 1.0f - Rects::Along(Rects::AnchorMin(fillTarget), a)
                         : Rects::Along(Rects::AnchorMax(fillTarget), a);
    else if (handleTrack != nullptr)
        old = Reversed() ? 1.0f - Rects::Along(Rects::AnchorMin(handleTarget), a)
                         : Rects::Along(Rects::AnchorMin(handleTarget), a);
    else
        old = GetNormalised();
    PlaceVisuals();
    if (old != GetNormalised())
    {
        AddValueMarker("Slider.value", Ref<OrvexEngine::Object>(this));
        valueChanged->Invoke(currentValue);
    }
    UISelectable::OnDidApplyAnimationProperties();
}

} // namespace OrvexEngine::UI

namespace OrvexEngine::UI
{
// Names and numbers must match the enumerators in the header.
ZALTRO_ENUM(SliderFillDirection, "OrvexEngine.UI", "SliderFillDirection", "OrvexEngine.UI.dll")
{
    c.Value("GrowRight", 0);
    c.Value("GrowLeft", 1);
    c.Value("GrowUp", 2);
    c.Value("GrowDown", 3);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(SliderValueEvent, "OrvexEngine.UI", "SliderValueEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<float>>();
    c.Ctor<&SliderValueEvent::ctor>();
}

ZALTRO_CLASS_NAMED(UISlider, "OrvexEngine.UI", "UISlider", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Slider", 33);
    using T = UISlider;
    using namespace OrvexEngine::EventSystems;
    c.Base<UISelectable>();
    c.Implements<DragListener>();
    c.Implements<DragPrepareListener>();
    c.Implements<RebuildableElement>();
    c.Field("fillTarget", &T::fillTarget).Private().Attr<SerializeField>();
    c.Field("handleTarget", &T::handleTarget).Private().Attr<SerializeField>();
    c.Field("fillDirection", &T::fillDirection).Private().Attr<SerializeField>();
    c.Field("lowValue", &T::lowValue).Private().Attr<SerializeField>();
    c.Field("highValue", &T::highValue).Private().Attr<SerializeField>();
    c.Field("integerSteps", &T::integerSteps).Private().Attr<SerializeField>();
    c.Field("currentValue", &T::currentValue).Private().Attr<SerializeField>();
    c.Field("valueChanged", &T::valueChanged).Private().Attr<SerializeField>();
    // From here on the fields are not marked for serialization: RefreshTargets rebuilds the
    // references on enable, and each accepted press resets grabOffset.
    c.Field("fillImage", &T::fillImage).Private();
    c.Field("fillTransform", &T::fillTransform).Private();
    c.Field("fillTrack", &T::fillTrack).Private();
    c.Field("handleTransform", &T::handleTransform).Private();
    c.Field("handleTrack", &T::handleTrack).Private();
    c.Field("grabOffset", &T::grabOffset).Private();
    c.Ctor<&T::ctor>();
}
