/*
 * Declares a component that is both a listener for pointer events and a driver in the layout
 * system. The two roles meet in a pair of boxes, viewBounds and contentBounds, held in the view's
 * local space; offsets, handle sizes and the need for a bar are worked out from them. In a layout
 * pass the BeforeLayout stage caches facts about the bars, DriveWidth sizes the view, DriveHeight
 * places the bars, and the AfterLayout stage refreshes the boxes and syncs the bars. That order
 * matters, because the later steps read flags and boxes left by the earlier ones.
 */
#pragma once
// The scroll view: moves a content rectangle inside a view under drags, the
// scroll wheel and code; may let the content overshoot the view's edges and
// spring back; keeps it gliding after a drag with decaying momentum; keeps
// up to two scrollbars in step and makes room for them in the view.
//
// ScrollRect.cpp holds the fields, input and motion; ScrollRectLayout.cpp
// the boxes, the scrollbars and the part the view takes in layout.

#include "core/events/Events.h"
#include "core/math/MathTypes.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "ui-library/events/EventListeners.h"
#include "ui-library/events/UIComponentBase.h"
#include "ui-library/layout/LayoutInterfaces.h"

namespace OrvexEngine::UI
{
enum class ScrollMovement : int32_t
{
    Unbounded = 0,  // the content may go anywhere
    SpringBack = 1, // pulled past the edges with growing resistance, springs back
    HardStop = 2,   // kept inside the view
};
ZALTRO_DECLARE_ENUM(ScrollMovement)

enum class ScrollbarShowMode : int32_t
{
    // Follows the axis switch: with scrolling on that axis turned off, the bar is hidden in this
    // mode too.
    AlwaysShown = 0,
    // Shown while the content is more than 0.01 larger than the view; the view keeps its size
    // either way. Outside play mode the bar counts as needed.
    HideWhenFits = 1,
    // Hides like HideWhenFits, and the view's rectangle is driven so that it takes up the room of
    // a hidden bar. It falls back to plain hiding unless the view and the bars present are direct
    // children of the scroll view.
    HideAndWidenView = 2,
};
ZALTRO_DECLARE_ENUM(ScrollbarShowMode)

class ScrollPositionEvent : public Events::OrvexEvent<Vector2>
{
    ZALTRO_DECLARE(ScrollPositionEvent)
public:
    void ctor() { Events::OrvexEvent<Vector2>::ctor(); }
};

class UIScrollRect : public EventSystems::UIComponentBase,
                     public EventSystems::DragPrepareListener,
                     public EventSystems::DragStartListener,
                     public EventSystems::DragListener,
                     public EventSystems::DragEndListener,
                     public EventSystems::ScrollListener,
                     public RebuildableElement,
                     public ILayoutSizeSource,
                     public ILayoutDriver,
                     public ILayoutGroupDriver
{
    ZALTRO_DECLARE(UIScrollRect)
public:
    using Corners = zaltro::Array<Vector3>;

    Ref<Transform> scrollContent;
    bool allowHorizontal;
    bool allowVertical;
    ScrollMovement movement;
    float springTime;
    bool keepMomentum;
    float momentumRetention;
    float wheelScale;
    Ref<Transform> viewportTarget;
    Ref<UIScrollbar> horizontalBar;
    Ref<UIScrollbar> verticalBar;
    ScrollbarShowMode horizontalBarMode;
    ScrollbarShowMode verticalBarMode;
    float horizontalBarGap;
    float verticalBarGap;
    Ref<ScrollPositionEvent> positionChanged;

    Vector2 dragStartCursor;
    Vector2 dragStartContent;
    Ref<Transform> cachedViewRect;
    // Holds two different things over a layout pass: the content's measured box after
    // LayoutHorizontal and LayoutVertical, and after RefreshBounds a box padded to be at least as
    // large as the view. Code that needs the padded box must run after RefreshBounds.
    Bounds contentBounds;
    Bounds viewBounds;
    Vector2 velocity;
    bool dragInProgress;
    Vector2 lastContentPosition;
    Bounds lastContentBounds;
    Bounds lastViewBounds;
    // Raised at the end of the AfterLayout stage, once the boxes, the bars and the remembered
    // previous state agree with the new layout.
    bool layoutRebuilt;
    // This flag and the next are worked out afresh by CacheLayoutInfo; LayoutHorizontal and
    // PlaceBars trust them, so a change of bar, parent or mode takes effect there after the next
    // BeforeLayout stage.
    bool widenForHorizontalBar;
    bool widenForVerticalBar;
    // Thickness of each bar across its scrolling direction, 0 without a bar. Together with the gap
    // it is the room taken from the view.
    float horizontalBarHeight;
    float verticalBarWidth;
    Ref<Transform> cachedOwnRect;
    // Set by CacheLayoutInfo along with verticalBarRect; null when the matching bar is not
    // assigned.
    Ref<Transform> horizontalBarRect;
    Ref<Transform> verticalBarRect;
    // One array reused for the content's world corners, so measuring allocates nothing new. Each
    // ContentBoundsInView call that finds content overwrites it, so its contents must not be kept
    // between calls.
    Ref<Corners> cornerScratch;

    void ctor();

    // Plain settings.
    Ref<Transform> GetContent() { return scrollContent; }
    void SetContent(Ref<Transform> v) { scrollContent = v; }
    bool GetHorizontal() { return allowHorizontal; }
    void SetHorizontal(bool v) { allowHorizontal = v; }
    bool GetVertical() { return allowVertical; }
    void SetVertical(bool v) { allowVertical = v; }
    ScrollMovement GetMovement() { return movement; }
    void SetMovement(ScrollMovement v) { movement = v; }
    float GetSpringTime() { return springTime; }
    void SetSpringTime(float v) { springTime = v; }
    bool GetKeepMomentum() { return keepMomentum; }
    void SetKeepMomentum(bool v) { keepMomentum = v; }
    float GetMomentumRetention() { return momentumRetention; }
    void SetMomentumRetention(float v) { momentumRetention = v; }
    float GetWheelScale() { return wheelScale; }
    void SetWheelScale(float v) { wheelScale = v; }
    Ref<ScrollPositionEvent> GetPositionChanged() { return positionChanged; }
    void SetPositionChanged(Ref<ScrollPositionEvent> v) { positionChanged = v; }
    Vector2 GetVelocity() { return velocity; }
    void SetVelocity(Vector2 v) { velocity = v; }

    // Settings that change the layout.
    Ref<Transform> GetViewport() { return viewportTarget; }
    void SetViewport(Ref<Transform> v);
    Ref<UIScrollbar> GetHorizontalBar() { return horizontalBar; }
    void SetHorizontalBar(Ref<UIScrollbar> bar);
    Ref<UIScrollbar> GetVerticalBar() { return verticalBar; }
    void SetVerticalBar(Ref<UIScrollbar> bar);
    void SetHorizontalBarMode(ScrollbarShowMode v);
    void SetVerticalBarMode(ScrollbarShowMode v);
    void SetHorizontalBarGap(float v);
    void SetVerticalBarGap(float v);
    void MarkLayoutDirty();
    void MarkDirtyAndRecache();
    // Clears the glide but leaves the content where it is, even if that is past an edge.
    void StopMotion() { velocity = Vector2{0, 0}; }
    Ref<Transform> GetViewRect();
    Ref<Transform> GetOwnRect();
    // A scroll view without content counts as inactive, so code that checks this first need not
    // test scrollContent again.
    bool IsActive() override { return UIComponentBase::IsActive() && scrollContent != nullptr; }

    // Motion.
    virtual void SetContentPosition(Vector2 position);
    virtual void MoveToNormalised(float value, int axis);
    static Vector2 OffsetToView(const Bounds& view, const Bounds& content, bool horizontal, bool vertical,
                                ScrollMovement movement, Vector2 delta);
    // Uses the stored boxes, so the answer is only as fresh as their last measurement. Code that
    // has moved the content must refresh them first, or use the static form with boxes of its own.
    Vector2 OffsetToView(Vector2 delta)
    {
        return OffsetToView(viewBounds, contentBounds, allowHorizontal, allowVertical, movement, delta);
    }
    static float StretchResistance(float overshoot, float viewSize);
    Vector2 ContentPosition();

    void HandleDragPrepare(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDragStart(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDrag(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleDragEnd(Ref<EventSystems::PointerEventRecord> record) override;
    void HandleScroll(Ref<EventSystems::PointerEventRecord> record) override;
    // The engine's late update: the glide, the spring back and the
    // notifications of the frame.
    void LateUpdate() { LateFrameUpdate(); }
    void LateFrameUpdate();
    void EnsureLayoutRebuilt();
    void RememberPrevious();

    // Normalised position: 0 the left or bottom end, 1 the right or top end.
    float GetNormalisedOnAxis(int axis);
    float GetHorizontalNormalised() { return GetNormalisedOnAxis(0); }
    float GetVerticalNormalised() { return GetNormalisedOnAxis(1); }
    Vector2 GetNormalisedPosition() { return Vector2{GetHorizontalNormalised(), GetVerticalNormalised()}; }
    void SetHorizontalNormalised(float v) { MoveToNormalised(v, 0); }
    void SetVerticalNormalised(float v) { MoveToNormalised(v, 1); }
    // The axes are set one after the other, x first, so the content passes through a state where
    // just x has moved.
    void SetNormalisedPosition(Vector2 v)
    {
        MoveToNormalised(v.x, 0);
        MoveToNormalised(v.y, 1);
    }

    // Boxes, scrollbars and layout (ScrollRectLayout.cpp).
    void RefreshBounds();
    static void FitContentToView(const Bounds& view, Vector2 pivot, Vector3& size, Vector3& centre);
    Bounds ContentBoundsInView();
    static Bounds CornersToBounds(const Ref<Corners>& corners, const Matrix4x4& toLocal);
    Bounds ViewRectBounds();
    bool NeedsHorizontalScroll();
    bool NeedsVerticalScroll();
    void SyncScrollbars(Vector2 offset);
    void UpdateBarVisibility();
    static void ShowOrHideBar(bool needed, bool axisEnabled, ScrollbarShowMode mode, Ref<UIScrollbar> bar);
    void CacheLayoutInfo();
    void LayoutHorizontal();
    void LayoutVertical();
    void PlaceBars();

    void PerformStage(RebuildStage stage) override;
    void LayoutPassDone() override {}
    void GraphicPassDone() override {}
    Ref<Transform> GetTransform() override { return get_transform(); }
    bool IsDestroyedElement() override { return IsDestroyed(); }

    // The scroll view never drives its parent's layout.
    void ComputeWidthInputs() override {}
    void ComputeHeightInputs() override {}
    // A negative size means "no opinion" to the layout system, unlike 0, which would be a real
    // size.
    float widthMin() override { return -1; }
    float widthPreferred() override { return -1; }
    float widthFlexible() override { return -1; }
    float heightMin() override { return -1; }
    float heightPreferred() override { return -1; }
    float heightFlexible() override { return -1; }
    int32_t sizePriority() override { return -1; }
    // The width step settles both dimensions of the view, since the bars on the two axes depend on
    // each other. The height step then only places the bars and measures again, so it must come
    // second.
    void DriveWidth() override { LayoutHorizontal(); }
    void DriveHeight() override { LayoutVertical(); }

    void OnEnable() override;
    void OnDisable() override;
    // The view and bars are laid out relative to this rectangle, so a change of its size makes
    // their layout stale.
    void OnRectTransformDimensionsChange() override { MarkLayoutDirty(); }

private:
    void ListenToBar(const Ref<UIScrollbar>& bar, int axis, bool add);
};
} // namespace OrvexEngine::UI
