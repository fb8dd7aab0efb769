/*
 * Runs a scrollbar whose state is a value and a handle size, both from 0 to 1, which PlaceHandle
 * turns into the handle's anchors within its track. Drags, arrow moves and the paging of a held
 * press are turned into a new value and passed to Set, which clamps it, moves the handle and tells
 * the listeners. The track is found from the handle's parent, so RefreshTrack has to run before
 * PlaceHandle can have an effect. The last part registers the types, their interfaces and their
 * fields with the runtime.
 */
#include "ui-library/controls/Scrollbar.h"

#include "core/coroutines/YieldInstruction.h"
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

void UIScrollbar::ctor()
{
    scrollDirection = ScrollbarDirection::GrowRight;
    handleSize = 0.2f;
    valueChanged = zaltro::New<ScrollbarValueEvent>();
    // The base constructor comes last, so whatever it calls would find the defaults above already
    // in place.
    UISelectable::ctor();
}

// Rounds on reading and leaves the stored value as it is. With 5 steps the stops are quarters: a
// stored 0.6 gives 2.4, rounds to 2 and reads as 0.5. Fewer than two steps means a smooth bar,
// which also keeps the divisor above 0.
float UIScrollbar::GetValue()
{
    if (stepCount < 2)
        return scrollValue;
    const float last = float(stepCount - 1);
    return Mathf::Round(scrollValue * last) / last;
}

void UIScrollbar::Set(float v, bool notify)
{
    const float old = scrollValue;
    // Example with 5 steps: setting 0.6 again over a stored 0.6 compares 0.6 with 0.5, so the
    // handle is placed and the listeners are told once more.
    scrollValue = Mathf::Clamp01(v);
    // The stored value is compared with the new quantised one, so a step
    // setting re-places the handle even when the stored value moved less
    // than a step.
    if (old == GetValue())
        return;
    PlaceHandle();
    if (notify)
    {
        AddValueMarker("Scrollbar.value", Ref<OrvexEngine::Object>(this));
        // Listeners get the rounded value, and get it after the handle has moved.
        valueChanged->Invoke(GetValue());
    }
}

void UIScrollbar::SetHandleTarget(Ref<Transform> v)
{
    if (PropertyChangeHelper::SetReference(handleTarget, v))
    {
        // The new handle may have another parent, and PlaceHandle does nothing without a track, so
        // the track is looked up first.
        RefreshTrack();
        PlaceHandle();
    }
}
void UIScrollbar::SetDirection(ScrollbarDirection v)
{
    if (PropertyChangeHelper::SetValue(scrollDirection, v))
        PlaceHandle();
}
void UIScrollbar::SetHandleSize(float s)
{
    // Clamped before the comparison, so asking for 1.4 on a bar already at 1 is no change.
    if (PropertyChangeHelper::SetValue(handleSize, Mathf::Clamp01(s)))
        PlaceHandle();
}
void UIScrollbar::SetStepCount(int32_t n)
{
    if (PropertyChangeHelper::SetValue(stepCount, n))
    {
        Set(scrollValue, true);
        // Needed because Set can return early. With 3 steps a stored 0.6 is shown at 0.5; going
        // back to a smooth bar leaves Set comparing 0.6 with 0.6, and this call moves the handle
        // to 0.6.
        PlaceHandle();
    }
}

void UIScrollbar::ChangeDirection(ScrollbarDirection direction, bool flipLayouts)
{
    // The old axis and sense must be read before SetDirection, since the flip needs both the old
    // and the new ones.
    const int oldAxis = Axis();
    const bool oldReversed = Reversed();
    SetDirection(direction);
    if (flipLayouts)
        FlipLayoutForDirection(oldAxis, oldReversed, Axis(), Reversed());
}

// Leaves the track null when there is no handle, or when its parent is missing or is not a
// rectangle; placing and dragging then do nothing.
void UIScrollbar::RefreshTrack()
{
    handleTrack = nullptr;
    if (handleTarget != nullptr)
    {
        Ref<Transform> parent = handleTarget->get_parent();
        if (parent != nullptr && Rects::IsRect(parent))
            handleTrack = parent;
    }
}

void UIScrollbar::PlaceHandle()
{
    if (handleTrack == nullptr)
        return;
    Vector2 min{0, 0}, max{1, 1};
    // The handle travels over what it does not cover itself. Value 0.5 with size 0.2 gives 0.4, so
    // the anchors are 0.4 and 0.6; at value 1 they are 0.8 and 1, still inside the track. Across
    // the axis the anchors stay at 0 and 1.
    const float movement = GetValue() * (1.0f - handleSize);
    const int a = Axis();
    if (Reversed())
    {
        // Measured from the far end: value 0.25 with size 0.2 gives a movement of 0.2 and anchors
        // 0.6 and 0.8.
        Rects::SetAlong(min, a, 1.0f - movement - handleSize);
        Rects::SetAlong(max, a, 1.0f - movement);
    }
    else
    {
        Rects::SetAlong(min, a, movement);
        Rects::SetAlong(max, a, movement + handleSize);
    }
    Rects::SetAnchorMin(handleTarget, min);
    Rects::SetAnchorMax(handleTarget, max);
}

bool UIScrollbar::CanDrag(Ref<PointerEventRecord> record)
{
    return IsActive() && AcceptsInput() && record->pointerButton == PointerButton::Left;
}

void UIScrollbar::HandlePress(Ref<PointerEventRecord> record)
{
    if (!CanDrag(record))
        return;
    UISelectable::HandlePress(record);
    // Must be set before the coroutine starts, because PageRepeat tests it before its first step
    // and would end at once.
    heldWithoutDrag = true;
    repeatRoutine = StartCoroutine(PageRepeat(record).AsEnumerator());
}

void UIScrollbar::HandleRelease(Ref<PointerEventRecord> record)
{
    UISelectable::HandleRelease(record);
    // Cleared for whichever button was released. The coroutine is not stopped here; it sees the
    // flag when it next resumes and ends.
    heldWithoutDrag = false;
}

void UIScrollbar::HandleDragStart(Ref<PointerEventRecord> record)
{
    heldWithoutDrag = false; // a drag ends the paging
    if (!CanDrag(record) || handleTrack == nullptr)
        return;
    // Stays zero when the drag begins outside the handle, and the handle's centre then jumps to
    // the pointer. Otherwise the distance from the centre is kept, so the handle does not jump
    // when grabbed near an edge.
    grabOffset = Vector2{0, 0};
    Ref<RectTransform> handleRect(static_cast<RectTransform*>(handleTarget.get()));
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(handleRect, record->pointerPosition,
                                                           record->get_EnterCamera()) &&
        Rects::ScreenPointToLocalPointInRectangle(handleTarget, record->pointerPosition, record->get_PressCamera(),
                                                  local))
    {
        const Rect r = Rects::GetRect(handleTarget);
        grabOffset = Vector2{local.x - (r.m_XMin + r.m_Width * 0.5f), local.y - (r.m_YMin + r.m_Height * 0.5f)};
    }
}

void UIScrollbar::HandleDrag(Ref<PointerEventRecord> record)
{
    if (CanDrag(record) && handleTrack != nullptr)
        DragTo(record);
}

void UIScrollbar::HandleDragPrepare(Ref<PointerEventRecord> record)
{
    record->applyDragThreshold = false; // a drag starts at once
}

void UIScrollbar::DragTo(Ref<PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left || handleTrack == nullptr)
        return;
    Vector2 local;
    if (!Rects::ScreenPointToLocalPointInRectangle(handleTrack, record->pointerPosition, record->get_PressCamera(),
                                                   local))
        return;
    const Rect track = Rects::GetRect(handleTrack);
    // Where the handle's centre should lie, counted from the track's lower left corner.
    const Vector2 p{local.x - grabOffset.x - track.m_XMin, local.y - grabOffset.y - track.m_YMin};
    // The handle's lower-left edge: its rectangle less its anchored span,
    // halved, before the pointer.
    const Rect handle = Rects::GetRect(handleTarget);
    const Vector2 handleDelta = Rects::SizeDelta(handleTarget);
    // Example: in a track 200 wide, a handle of size 0.2 with no size delta is 40 wide. A centre
    // wanted at 100 puts the edge at 80, and 80 of the remaining 160 is a value of 0.5.
    const Vector2 corner{p.x - (handle.m_Width - handleDelta.x) * 0.5f, p.y - (handle.m_Height - handleDelta.y) * 0.5f};
    const float remaining = (Axis() == 0 ? track.m_Width : track.m_Height) * (1.0f - handleSize);
    // A handle as large as its track has nowhere to go; leaving here avoids a division by zero.
    if (remaining <= 0)
        return;
    switch (scrollDirection)
    {
    case ScrollbarDirection::GrowRight:
        // A pointer beyond the track gives a result below 0 or above 1, which Set clamps.
        Set(corner.x / remaining, true);
        break;
    case ScrollbarDirection::GrowLeft:
        Set(1.0f - corner.x / remaining, true);
        break;
    case ScrollbarDirection::GrowUp:
        Set(corner.y / remaining, true);
        break;
    case ScrollbarDirection::GrowDown:
        Set(1.0f - corner.y / remaining, true);
        break;
    }
}

// While the pointer is inside the handle no step is made, but the loop keeps waiting. Paging
// therefore pauses once the handle has arrived under the pointer and goes on if the two part
// again.
zaltro::Iterator UIScrollbar::PageRepeat(Ref<PointerEventRecord> record)
{
    // A bare track has no handle to tell the pointer's side of: no page step.
    while (heldWithoutDrag && handleTarget.get())
    {
        Ref<RectTransform> handleRect(static_cast<RectTransform*>(handleTarget.get()));
        Vector2 local;
        if (!RectTransformUtility::RectangleContainsScreenPoint(handleRect, record->pointerPosition,
                                                                record->get_EnterCamera()) &&
            Rects::ScreenPointToLocalPointInRectangle(handleTarget, record->pointerPosition, record->get_PressCamera(),
                                                      local))
        {
            // The handle's own coordinate decides the side, whatever the
            // direction's sense.
            const float along = Axis() == 0 ? local.x : local.y;
            Set(along < 0 ? GetValue() - handleSize : GetValue() + handleSize, true);
        }
        // Limits the paging to one step a frame; the pointer's position is read from the record
        // again on the next turn.
        co_yield zaltro::New<WaitForEndOfFrame>();
    }
    // Ends here once the pointer is up or a drag took over.
}

void UIScrollbar::HandleMove(Ref<EventSystems::AxisEventRecord> record)
{
    // A sign of 0 means the arrow does not act on the value, and the move goes to the base class
    // as ordinary navigation between controls.
    const int sign = ValueStepOfArrow(record->axisDirection, Axis(), Reversed());
    if (sign == 0)
        UISelectable::HandleMove(record);
    else
        Set(GetValue() + float(sign) * StepSize(), true);
}

Ref<UISelectable> UIScrollbar::NeighbourLeft()
{
    // An arrow that changes the value must not also move the selection, so no neighbour is
    // reported on that axis. Here 0 stands for the horizontal pair of arrows; the up and down
    // versions pass 1.
    return ArrowsOwnedByValue(0, Axis()) ? nullptr : UISelectable::NeighbourLeft();
}
Ref<UISelectable> UIScrollbar::NeighbourRight()
{
    return ArrowsOwnedByValue(0, Axis()) ? nullptr : UISelectable::NeighbourRight();
}
Ref<UISelectable> UIScrollbar::NeighbourUp()
{
    return ArrowsOwnedByValue(1, Axis()) ? nullptr : UISelectable::NeighbourUp();
}
Ref<UISelectable> UIScrollbar::NeighbourDown()
{
    return ArrowsOwnedByValue(1, Axis()) ? nullptr : UISelectable::NeighbourDown();
}

void UIScrollbar::OnEnable()
{
    UISelectable::OnEnable();
    RefreshTrack();
    // Brings a saved value outside 0 to 1 back into range without telling the listeners, as
    // enabling the bar is not a user's change.
    Set(scrollValue, false);
    // Called on its own because Set returns before placing the handle when the value is unchanged,
    // the usual case here.
    PlaceHandle();
}

void UIScrollbar::OnRectTransformDimensionsChange()
{
    // An inactive bar can wait, since OnEnable looks up the track and places the handle anyway.
    if (IsActive())
        PlaceHandle();
}
} // namespace OrvexEngine::UI

namespace OrvexEngine::UI
{
ZALTRO_ENUM(ScrollbarDirection, "OrvexEngine.UI", "ScrollbarDirection", "OrvexEngine.UI.dll")
{
    // These names and numbers describe the enum to the runtime and must agree with the C++
    // enumerators that PlaceHandle and DragTo work with.
    c.Value("GrowRight", 0);
    c.Value("GrowLeft", 1);
    c.Value("GrowUp", 2);
    c.Value("GrowDown", 3);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(ScrollbarValueEvent, "OrvexEngine.UI", "ScrollbarValueEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<float>>();
    c.Ctor<&ScrollbarValueEvent::ctor>();
}

ZALTRO_CLASS_NAMED(UIScrollbar, "OrvexEngine.UI", "UIScrollbar", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Scrollbar", 34);
    using T = UIScrollbar;
    using namespace OrvexEngine::EventSystems;
    // The handlers above are reached through these interfaces, so a new kind of event needs an
    // entry here as well as a method.
    c.Base<UISelectable>();
    c.Implements<DragStartListener>();
    c.Implements<DragListener>();
    c.Implements<DragPrepareListener>();
    c.Implements<RebuildableElement>();
    // The fields marked SerializeField are the settings and state saved with the component, though
    // they are private.
    c.Field("handleTarget", &T::handleTarget).Private().Attr<SerializeField>();
    c.Field("scrollDirection", &T::scrollDirection).Private().Attr<SerializeField>();
    c.Field("scrollValue", &T::scrollValue).Private().Attr<SerializeField>();
    c.Field("handleSize", &T::handleSize).Private().Attr<SerializeField>();
    c.Field("stepCount", &T::stepCount).Private().Attr<SerializeField>();
    c.Field("valueChanged", &T::valueChanged).Private().Attr<SerializeField>();
    // From here on the fields hold working state and are not marked for saving: the track is found
    // again in OnEnable, and the other three are set by a press or a drag.
    c.Field("handleTrack", &T::handleTrack).Private();
    c.Field("grabOffset", &T::grabOffset).Private();
    c.Field("repeatRoutine", &T::repeatRoutine).Private();
    c.Field("heldWithoutDrag", &T::heldWithoutDrag).Private();
    c.Ctor<&T::ctor>();
}
