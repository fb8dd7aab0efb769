/*
 * Moves a content rect behind a view rect in answer to drags, the wheel, scrollbars and its own
 * momentum. The input handlers set the position and drag state; LateFrameUpdate then springs,
 * glides or stops the content, measures the drag's speed and raises positionChanged when position
 * or bounds differ from the remembered ones. Moves refresh the bounds, because the overshoot and
 * normalised-position arithmetic reads viewBounds and contentBounds. velocity links the phases: a
 * drag fills it, the glide spends it, and a new press, a jump or disabling clears it.
 */
#include "ui-library/controls/ScrollRect.h"

#include <cmath>

#include "core/app/Time.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/controls/ValueMarker.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui/Canvas.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;
namespace Rects = RectGeometry;

namespace
{
float AxisPart(const Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
// Returns a reference so that callers can write one component by axis index: 0 is x, and other
// values mean y.
float& AxisPart(Vector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
float AxisPart(Vector3 v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

void UIScrollRect::ctor()
{
    allowHorizontal = true;
    allowVertical = true;
    movement = ScrollMovement::SpringBack;
    springTime = 0.1f;
    keepMomentum = true;
    // The share of speed left after one second of gliding: 1000 units per second become 135.
    momentumRetention = 0.135f;
    wheelScale = 1;
    horizontalBarMode = ScrollbarShowMode::AlwaysShown;
    verticalBarMode = ScrollbarShowMode::AlwaysShown;
    positionChanged = zaltro::New<ScrollPositionEvent>();
    cornerScratch = Corners::New(4);
    UIComponentBase::ctor();
}

// ---- settings

void UIScrollRect::SetViewport(Ref<Transform> v)
{
    viewportTarget = v;
    // The view rect is cached on first use; a new viewport must replace it,
    // or the view would go on being measured on the old rectangle.
    cachedViewRect = nullptr;
    MarkDirtyAndRecache();
}
// A change of bar mode also puts this element in the rebuild queue, while a change of gap only
// asks for a new layout.
void UIScrollRect::SetHorizontalBarMode(ScrollbarShowMode v)
{
    horizontalBarMode = v;
    MarkDirtyAndRecache();
}
void UIScrollRect::SetVerticalBarMode(ScrollbarShowMode v)
{
    verticalBarMode = v;
    MarkDirtyAndRecache();
}
void UIScrollRect::SetHorizontalBarGap(float v)
{
    horizontalBarGap = v;
    MarkLayoutDirty();
}
void UIScrollRect::SetVerticalBarGap(float v)
{
    verticalBarGap = v;
    MarkLayoutDirty();
}

// Adds or removes the axis's setter as a listener; a null bar is ignored, so callers need no test.
// The delegate is built anew on each call, so RemoveListener has to match it by target and method.
void UIScrollRect::ListenToBar(const Ref<UIScrollbar>& bar, int axis, bool add)
{
    if (bar == nullptr)
        return;
    using Listener = Events::ActionCallback<float>;
    Ref<Listener> listener =
        axis == 0 ? zaltro::Bind<Listener, &UIScrollRect::SetHorizontalNormalised>(Ref<UIScrollRect>(this))
                  : zaltro::Bind<Listener, &UIScrollRect::SetVerticalNormalised>(Ref<UIScrollRect>(this));
    if (add)
        bar->valueChanged->AddListener(listener);
    else
        bar->valueChanged->RemoveListener(listener);
}

void UIScrollRect::SetHorizontalBar(Ref<UIScrollbar> bar)
{
    // The old bar must be let go before the field is overwritten. Afterwards it could not be
    // reached here and would go on moving the content.
    ListenToBar(horizontalBar, 0, false);
    horizontalBar = bar;
    ListenToBar(horizontalBar, 0, true);
    MarkDirtyAndRecache();
}
void UIScrollRect::SetVerticalBar(Ref<UIScrollbar> bar)
{
    ListenToBar(verticalBar, 1, false);
    verticalBar = bar;
    ListenToBar(verticalBar, 1, true);
    MarkDirtyAndRecache();
}

// Like MarkDirtyAndRecache, this does nothing while inactive. OnEnable registers the element for a
// layout rebuild, so settings changed in the meantime are not lost.
void UIScrollRect::MarkLayoutDirty()
{
    if (IsActive())
        LayoutRebuildTask::MarkForRebuild(GetOwnRect());
}

void UIScrollRect::MarkDirtyAndRecache()
{
    if (!IsActive())
        return;
    UIRebuildQueue::RegisterForLayoutRebuild(Ref<RebuildableElement>(this));
    LayoutRebuildTask::MarkForRebuild(GetOwnRect());
}

// Prefers the viewport and falls back to the component's own rect, so the view can be measured
// with no viewport set. The first answer is kept for later calls.
Ref<Transform> UIScrollRect::GetViewRect()
{
    if (cachedViewRect == nullptr)
        cachedViewRect = viewportTarget;
    if (cachedViewRect == nullptr)
        cachedViewRect = GetOwnRect();
    return cachedViewRect;
}

// The transform is cached only after it has passed the rect test, so a wrong kind of transform
// throws on each call.
Ref<Transform> UIScrollRect::GetOwnRect()
{
    if (cachedOwnRect == nullptr)
    {
        Ref<Transform> own = get_transform();
        if (!Rects::IsRect(own))
            zaltro::Throw<System::InvalidCastException>(u"Specified cast is not valid.");
        cachedOwnRect = own;
    }
    return cachedOwnRect;
}

// ---- motion

Vector2 UIScrollRect::ContentPosition()
{
    return Rects::AnchoredPosition(scrollContent);
}

// Drag, wheel and glide write the position through here, which is where a locked axis keeps its
// present value whatever was asked for. The bounds are refreshed only after a real move.
void UIScrollRect::SetContentPosition(Vector2 position)
{
    const Vector2 current = ContentPosition();
    if (!allowHorizontal)
        position.x = current.x;
    if (!allowVertical)
        position.y = current.y;
    if (Vector2::NotEqual(position, current))
    {
        Rects::SetAnchoredPosition(scrollContent, position);
        RefreshBounds();
    }
}

// Returns the shift that would close a gap between the content, once moved by delta, and the edge
// of the view; zero means there is none. On x with a view from 0 to 200, content from 30 to 600
// gives -30 and content from -500 to 150 gives 50. Unbounded movement reports zero.
Vector2 UIScrollRect::OffsetToView(const Bounds& view, const Bounds& content, bool horizontal, bool vertical,
                                   ScrollMovement movement, Vector2 delta)
{
    Vector2 offset{0, 0};
    if (movement == ScrollMovement::Unbounded)
        return offset;
    Vector3 min = content.get_min(), max = content.get_max();
    const Vector3 viewMin = view.get_min(), viewMax = view.get_max();
    if (horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    // With a gap at both ends, the top edge wins here and the left edge above.
    if (vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Turns an overshoot into the smaller distance the content really travels. The result keeps the
// sign and stays below viewSize: 100 past the edge of a 200 view gives (1 - 1 / 1.275) * 200,
// about 43. viewSize must not be zero.
float UIScrollRect::StretchResistance(float overshoot, float viewSize)
{
    const float sign = overshoot >= 0 ? 1.0f : -1.0f;
    return (1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

// ---- input

void UIScrollRect::HandleDragPrepare(Ref<PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left)
        return;
    velocity = Vector2{0, 0}; // a touch stops the glide at once
}

void UIScrollRect::HandleDragStart(Ref<PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left || !IsActive())
        return;
    // The start points of cursor and content are taken together, and HandleDrag works from them
    // instead of from the last event, so clamped or resisted steps do not add up. If the pointer
    // cannot be projected, the cursor start stays at zero.
    RefreshBounds();
    dragStartCursor = Vector2{0, 0};
    Vector2 local;
    if (Rects::ScreenPointToLocalPointInRectangle(GetViewRect(), record->pointerPosition, record->get_PressCamera(),
                                                  local))
        dragStartCursor = local;
    dragStartContent = ContentPosition();
    dragInProgress = true;
}

void UIScrollRect::HandleDrag(Ref<PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left || !IsActive())
        return;
    Vector2 cursor;
    if (!Rects::ScreenPointToLocalPointInRectangle(GetViewRect(), record->pointerPosition, record->get_PressCamera(),
                                                   cursor))
        return;
    RefreshBounds();
    // Start position plus the cursor's whole travel: content that began at 50 with a cursor moved
    // from 10 to 35 goes to 75.
    Vector2 position{dragStartContent.x + (cursor.x - dragStartCursor.x),
                     dragStartContent.y + (cursor.y - dragStartCursor.y)};
    const Vector2 current = ContentPosition();
    const Vector2 offset = OffsetToView(Vector2{position.x - current.x, position.y - current.y});
    position = Vector2{position.x + offset.x, position.y + offset.y};
    if (movement == ScrollMovement::SpringBack)
    {
        // Past the edge the content follows the pointer less and less.
        const Vector3 viewSize = viewBounds.get_size();
        // offset has already put the position on the edge, and subtracting the resistance gives
        // part of the overshoot back. Dragged 100 past the edge of a 200 view, the content is set
        // back by 100 and then ends about 43 beyond the edge.
        for (int axis = 0; axis < 2; ++axis)
            if (AxisPart(offset, axis) != 0)
                AxisPart(position, axis) -= StretchResistance(AxisPart(offset, axis), AxisPart(viewSize, axis));
    }
    SetContentPosition(position);
}

void UIScrollRect::HandleDragEnd(Ref<PointerEventRecord> record)
{
    if (record->pointerButton != PointerButton::Left)
        return;
    dragInProgress = false;
}

void UIScrollRect::HandleScroll(Ref<PointerEventRecord> record)
{
    if (!IsActive())
        return;
    EnsureLayoutRebuilt();
    RefreshBounds();
    Vector2 delta{record->scrollAmount.x, -record->scrollAmount.y}; // wheel down moves the content up
    // With one axis allowed, the stronger wheel direction drives it, so a sideways wheel still
    // scrolls a vertical list: a delta of (3, -1) becomes (0, 3).
    if (allowVertical && !allowHorizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0;
    }
    if (allowHorizontal && !allowVertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0;
    }
    const Vector2 current = ContentPosition();
    Vector2 position{current.x + delta.x * wheelScale, current.y + delta.y * wheelScale};
    // HardStop corrects the overshoot at once. With SpringBack it stays, and LateFrameUpdate pulls
    // it back.
    if (movement == ScrollMovement::HardStop)
    {
        const Vector2 offset = OffsetToView(Vector2{position.x - current.x, position.y - current.y});
        position = Vector2{position.x + offset.x, position.y + offset.y};
    }
    SetContentPosition(position);
    RefreshBounds();
}

// ---- the frame

void UIScrollRect::LateFrameUpdate()
{
    if (scrollContent == nullptr)
        return;
    // Layout, bar visibility and bounds come first, since the overshoot below is worked out from
    // them. Unscaled time keeps the motion going when the time scale is zero.
    EnsureLayoutRebuilt();
    UpdateBarVisibility();
    RefreshBounds();
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = OffsetToView(Vector2{0, 0});
    // During a drag the handlers own the position, so springing and gliding wait for the release.
    if (!dragInProgress && (Vector2::NotEqual(offset, Vector2{0, 0}) || Vector2::NotEqual(velocity, Vector2{0, 0})))
    {
        const Vector2 current = ContentPosition();
        Vector2 position = current;
        for (int axis = 0; axis < 2; ++axis)
        {
            // A reference into velocity, so the assignments below change the field itself.
            float& speed = AxisPart(velocity, axis);
            if (movement == ScrollMovement::SpringBack && AxisPart(offset, axis) != 0)
            {
                // Back to the edge over about the spring time.
                float v = speed;
                // The target, current plus offset, is the edge. v takes the speed into the call
                // and back out, and a speed below 1 is cut to zero so that the motion comes to an
                // end.
                AxisPart(position, axis) =
                    Mathf::DampedApproach(AxisPart(current, axis), AxisPart(current, axis) + AxisPart(offset, axis), v,
                                          springTime, Mathf::Infinity, dt);
                if (std::fabs(v) < 1)
                    v = 0;
                speed = v;
            }
            else if (keepMomentum)
            {
                // The power of dt makes the slowdown independent of the frame rate. At 1000 units
                // per second and a 0.02 s frame the factor is about 0.961, and the content moves
                // about 19 units.
                speed *= std::pow(momentumRetention, dt);
                if (std::fabs(speed) < 1)
                    speed = 0;
                AxisPart(position, axis) += speed * dt;
            }
            else
                speed = 0;
        }
        if (Vector2::NotEqual(velocity, Vector2{0, 0}))
        {
            // A glide can cross the edge within one frame, so the new position is corrected before
            // it is applied. The recalculated offset is also what SyncScrollbars receives below.
            if (movement == ScrollMovement::HardStop)
            {
                offset = OffsetToView(Vector2{position.x - current.x, position.y - current.y});
                position = Vector2{position.x + offset.x, position.y + offset.y};
            }
            SetContentPosition(position);
        }
    }
    // A frame without time (a paused clock) gives no speed to blend in.
    if (dragInProgress && keepMomentum && dt > 0)
    {
        // The drag's speed, smoothed over about a tenth of a second.
        const Vector2 current = ContentPosition();
        const Vector2 frameSpeed{(current.x - lastContentPosition.x) / dt, (current.y - lastContentPosition.y) / dt};
        // 10 units in 0.02 s are 500 units per second; with a blend of 0.02 * 10 = 0.2, a velocity
        // of 0 becomes 100. The glide starts from this value on release.
        velocity = Vector2::Lerp(velocity, frameSpeed, dt * 10);
    }
    if (Bounds::NotEqual(viewBounds, lastViewBounds) || Bounds::NotEqual(contentBounds, lastContentBounds) ||
        Vector2::NotEqual(ContentPosition(), lastContentPosition))
    {
        SyncScrollbars(offset);
        AddValueMarker("ScrollRect.value", Ref<OrvexEngine::Object>(this));
        positionChanged->Invoke(GetNormalisedPosition());
        // Done after the event, so a content move made by a listener is already part of the
        // remembered position.
        RememberPrevious();
    }
}

// Forces a canvas update while layoutRebuilt is still false, so that sizes are not read before a
// layout has been done. The second test keeps it from starting an update inside a running layout
// pass.
void UIScrollRect::EnsureLayoutRebuilt()
{
    if (!layoutRebuilt && !UIRebuildQueue::IsRebuildingLayout())
        Canvas::ForceCanvasUpdate();
}

void UIScrollRect::RememberPrevious()
{
    lastContentPosition = scrollContent != nullptr ? ContentPosition() : Vector2{0, 0};
    lastViewBounds = viewBounds;
    lastContentBounds = contentBounds;
}

// ---- normalised position

float UIScrollRect::GetNormalisedOnAxis(int axis)
{
    RefreshBounds();
    const float contentSize = AxisPart(contentBounds.get_size(), axis);
    const float viewSize = AxisPart(viewBounds.get_size(), axis);
    const float contentMin = AxisPart(contentBounds.get_min(), axis);
    const float viewMin = AxisPart(viewBounds.get_min(), axis);
    // Content that fits has no range to scroll, so the answer is one end or the other. This also
    // keeps equal sizes from dividing by zero.
    if (contentSize <= viewSize)
        return viewMin > contentMin ? 1.0f : 0.0f;
    // With a view 200 long starting at 100 and content 600 long starting at 0, this is 100 / 400 =
    // 0.25.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

// The inverse of GetNormalisedOnAxis. With the figures given there, 0.5 asks for a content minimum
// of 100 - 0.5 * 400 = -100, so the content moves by -100. value is not clamped here, and
// scrollContent must be set.
void UIScrollRect::MoveToNormalised(float value, int axis)
{
    EnsureLayoutRebuilt();
    RefreshBounds();
    const float hidden = AxisPart(contentBounds.get_size(), axis) - AxisPart(viewBounds.get_size(), axis);
    const float targetMin = AxisPart(viewBounds.get_min(), axis) - value * hidden;
    Vector3 local = scrollContent->get_localPosition();
    const float current = axis == 0 ? local.x : local.y;
    const float moved = current + targetMin - AxisPart(contentBounds.get_min(), axis);
    // Moves of 0.01 or less are dropped and leave the velocity alone. A real move stops the glide
    // on this axis, which would otherwise carry the content away from the requested place.
    if (std::fabs(moved - current) > 0.01f)
    {
        (axis == 0 ? local.x : local.y) = moved;
        scrollContent->set_localPosition(local);
        AxisPart(velocity, axis) = 0;
        RefreshBounds();
    }
}

// ---- life cycle

void UIScrollRect::OnEnable()
{
    UIComponentBase::OnEnable();
    // Matches the removals in OnDisable, so a disabled component does not follow its bars.
    ListenToBar(horizontalBar, 0, true);
    ListenToBar(verticalBar, 1, true);
    UIRebuildQueue::RegisterForLayoutRebuild(Ref<RebuildableElement>(this));
}

void UIScrollRect::OnDisable()
{
    UIRebuildQueue::Unregister(Ref<RebuildableElement>(this));
    ListenToBar(horizontalBar, 0, false);
    ListenToBar(verticalBar, 1, false);
    // After the next enabling, EnsureLayoutRebuilt can force a layout again, and no old glide
    // resumes.
    layoutRebuilt = false;
    velocity = Vector2{0, 0};
    // Called directly, because MarkLayoutDirty does nothing once IsActive is false.
    LayoutRebuildTask::MarkForRebuild(GetOwnRect());
    UIComponentBase::OnDisable();
}
} // namespace OrvexEngine::UI

namespace OrvexEngine::UI
{
// The numbers here have to agree with those of the C++ enum.
ZALTRO_ENUM(ScrollMovement, "OrvexEngine.UI", "ScrollMovement", "OrvexEngine.UI.dll")
{
    c.Value("Unbounded", 0);
    c.Value("SpringBack", 1);
    c.Value("HardStop", 2);
}
ZALTRO_ENUM(ScrollbarShowMode, "OrvexEngine.UI", "ScrollbarShowMode", "OrvexEngine.UI.dll")
{
    c.Value("AlwaysShown", 0);
    c.Value("HideWhenFits", 1);
    c.Value("HideAndWidenView", 2);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(ScrollPositionEvent, "OrvexEngine.UI", "ScrollPositionEvent", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<OrvexEngine::Vector2>>();
    c.Ctor<&ScrollPositionEvent::ctor>();
}

ZALTRO_CLASS_NAMED(UIScrollRect, "OrvexEngine.UI", "UIScrollRect", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Scroll Rect", 37);
    using T = UIScrollRect;
    using namespace OrvexEngine::EventSystems;
    c.Base<UIComponentBase>();
    c.Implements<DragPrepareListener>();
    c.Implements<DragStartListener>();
    c.Implements<DragListener>();
    c.Implements<DragEndListener>();
    c.Implements<ScrollListener>();
    c.Implements<RebuildableElement>();
    c.Implements<ILayoutSizeSource>();
    c.Implements<ILayoutDriver>();
    c.Implements<ILayoutGroupDriver>();
    c.Field("scrollContent", &T::scrollContent).Private().Attr<SerializeField>();
    c.Field("allowHorizontal", &T::allowHorizontal).Private().Attr<SerializeField>();
    c.Field("allowVertical", &T::allowVertical).Private().Attr<SerializeField>();
    c.Field("movement", &T::movement).Private().Attr<SerializeField>();
    c.Field("springTime", &T::springTime).Private().Attr<SerializeField>();
    c.Field("keepMomentum", &T::keepMomentum).Private().Attr<SerializeField>();
    c.Field("momentumRetention", &T::momentumRetention).Private().Attr<SerializeField>();
    c.Field("wheelScale", &T::wheelScale).Private().Attr<SerializeField>();
    c.Field("viewportTarget", &T::viewportTarget).Private().Attr<SerializeField>();
    c.Field("horizontalBar", &T::horizontalBar).Private().Attr<SerializeField>();
    c.Field("verticalBar", &T::verticalBar).Private().Attr<SerializeField>();
    c.Field("horizontalBarMode", &T::horizontalBarMode).Private().Attr<SerializeField>();
    c.Field("verticalBarMode", &T::verticalBarMode).Private().Attr<SerializeField>();
    c.Field("horizontalBarGap", &T::horizontalBarGap).Private().Attr<SerializeField>();
    c.Field("verticalBarGap", &T::verticalBarGap).Private().Attr<SerializeField>();
    c.Field("positionChanged", &T::positionChanged).Private().Attr<SerializeField>();
    // From here on come motion state, caches and remembered values, registered without
    // SerializeField, unlike the settings above.
    c.Field("dragStartCursor", &T::dragStartCursor).Private();
    c.Field("dragStartContent", &T::dragStartContent).Private();
    c.Field("cachedViewRect", &T::cachedViewRect).Private();
    c.Field("contentBounds", &T::contentBounds).Private();
    c.Field("viewBounds", &T::viewBounds).Private();
    c.Field("velocity", &T::velocity).Private();
    c.Field("dragInProgress", &T::dragInProgress).Private();
    c.Field("lastContentPosition", &T::lastContentPosition).Private();
    c.Field("lastContentBounds", &T::lastContentBounds).Private();
    c.Field("lastViewBounds", &T::lastViewBounds).Private();
    c.Field("layoutRebuilt", &T::layoutRebuilt).Private();
    c.Field("widenForHorizontalBar", &T::widenForHorizontalBar).Private();
    c.Field("widenForVerticalBar", &T::widenForVerticalBar).Private();
    c.Field("horizontalBarHeight", &T::horizontalBarHeight).Private();
    c.Field("verticalBarWidth", &T::verticalBarWidth).Private();
    c.Field("cachedOwnRect", &T::cachedOwnRect).Private();
    c.Field("horizontalBarRect", &T::horizontalBarRect).Private();
    c.Field("verticalBarRect", &T::verticalBarRect).Private();
    c.Field("cornerScratch", &T::cornerScratch).Private();
    c.Method<&T::LateUpdate>("LateUpdate");
    c.Ctor<&T::ctor>();
}
