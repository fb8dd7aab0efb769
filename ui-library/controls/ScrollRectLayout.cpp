// The scroll view's boxes, scrollbars and layout: the view and content boxes
// measured in the view's local space, the bars' sizes, values and
// visibility, and the view narrowed to make room for bars that hide.

#include <cmath>

#include "core/app/Application.h"
#include "core/math/MathTypes.h"
#include "core/objects/GameObject.h"
#include "ui-library/controls/ScrollRect.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "ui-library/layout/RectGeometry.h"

namespace OrvexEngine::UI
{
namespace Rects = RectGeometry;

// The view's own rectangle as a flat box with no depth. The centre is the minimum plus half the
// size: a rectangle starting at x = -50 and 200 wide has its centre at x = 50.
Bounds UIScrollRect::ViewRectBounds()
{
    const Rect r = Rects::GetRect(GetViewRect());
    Bounds b{};
    b.ctor(Vector3{r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0}, Vector3{r.m_Width, r.m_Height, 0});
    return b;
}

// The view is measured first because the padding compares the content with it. Without content the
// content box stays empty and is not padded.
void UIScrollRect::RefreshBounds()
{
    viewBounds = ViewRectBounds();
    contentBounds = ContentBoundsInView();
    if (scrollContent == nullptr)
        return;
    Vector3 size = contentBounds.get_size();
    Vector3 centre = contentBounds.get_center();
    FitContentToView(viewBounds, Rects::Pivot(scrollContent), size, centre);
    contentBounds.set_size(size);
    contentBounds.set_center(centre);
}

// Takes the measured size and centre and changes them in place, one axis at a time; an axis on
// which the content is as large as the view or larger is left alone.
void UIScrollRect::FitContentToView(const Bounds& view, Vector2 pivot, Vector3& size, Vector3& centre)
{
    // Content smaller than the view acts as if it were as large, placed in
    // that box by its pivot.
    const Vector3 viewSize = view.get_size();
    const float excessX = viewSize.x - size.x, excessY = viewSize.y - size.y;
    if (excessX > 0)
    {
        centre.x -= excessX * (pivot.x - 0.5f);
        size.x = viewSize.x;
    }
    if (excessY > 0)
    {
        // The box grows away from the pivot. With a view 100 high, content 60 high and pivot y =
        // 1, the excess is 40 and the centre drops by 20: the top edge stays put, and the added
        // height lies below.
        centre.y -= excessY * (pivot.y - 0.5f);
        size.y = viewSize.y;
    }
}

// Goes through world space, so the scale and rotation of objects between the content and the view
// are taken into account.
Bounds UIScrollRect::ContentBoundsInView()
{
    if (scrollContent == nullptr)
        return Bounds{};
    Rects::WorldCornersInto(scrollContent, cornerScratch);
    return CornersToBounds(cornerScratch, GetViewRect()->get_worldToLocalMatrix());
}

Bounds UIScrollRect::CornersToBounds(const Ref<Corners>& corners, const Matrix4x4& toLocal)
{
    constexpr float kMax = 3.4028235e38f;
    // Starts inside out, with the minimum at the largest float and the maximum at the smallest, so
    // the first corner replaces both whatever its sign.
    Vector3 min{kMax, kMax, kMax}, max{-kMax, -kMax, -kMax};
    // Reads four corners, so the array must hold at least that many. Rotated content gives the
    // upright box that encloses it, which is larger than the content itself.
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 p = toLocal.TransformPointAffine((*corners)[i]);
        min = Vector3::Min(p, min);
        max = Vector3::Max(p, max);
    }
    Bounds b{};
    // A box of no size at the minimum, stretched to the maximum, spans exactly the two points.
    b.ctor(min, Vector3{0, 0, 0});
    b.Encapsulate(max);
    return b;
}

bool UIScrollRect::NeedsHorizontalScroll()
{
    // Outside play mode both axes count as needed, so bars set to hide stay visible while a scene
    // is being edited.
    if (!Application::get_isPlaying())
        return true;
    // The 0.01 of slack absorbs rounding: content 100.005 wide in a view 100 wide needs no bar, so
    // the bar does not flicker on and off.
    return contentBounds.get_size().x > viewBounds.get_size().x + 0.01f;
}

bool UIScrollRect::NeedsVerticalScroll()
{
    if (!Application::get_isPlaying())
        return true;
    return contentBounds.get_size().y > viewBounds.get_size().y + 0.01f;
}

void UIScrollRect::SyncScrollbars(Vector2 offset)
{
    // An overshoot shortens the handle, showing the stretch.
    if (horizontalBar != nullptr)
    {
        const float contentWidth = contentBounds.get_size().x;
        // The handle shows the visible share of the content: a view 100 wide over content 400 wide
        // gives 0.25, and an overshoot of 20 gives 80 / 400 = 0.2. Content of no width fills the
        // track, which also avoids a division by zero.
        horizontalBar->SetHandleSize(
            contentWidth > 0 ? Mathf::Clamp01((viewBounds.get_size().x - std::fabs(offset.x)) / contentWidth) : 1.0f);
        // Passes true, so the bar's listeners hear of a move that came from the content as well as
        // of one made on the bar.
        horizontalBar->Set(GetHorizontalNormalised(), true);
    }
    if (verticalBar != nullptr)
    {
        const float contentHeight = contentBounds.get_size().y;
        verticalBar->SetHandleSize(
            contentHeight > 0 ? Mathf::Clamp01((viewBounds.get_size().y - std::fabs(offset.y)) / contentHeight) : 1.0f);
        verticalBar->Set(GetVerticalNormalised(), true);
    }
}

void UIScrollRect::UpdateBarVisibility()
{
    ShowOrHideBar(NeedsVerticalScroll(), allowVertical, verticalBarMode, verticalBar);
    ShowOrHideBar(NeedsHorizontalScroll(), allowHorizontal, horizontalBarMode, horizontalBar);
}

void UIScrollRect::ShowOrHideBar(bool needed, bool axisEnabled, ScrollbarShowMode mode, Ref<UIScrollbar> bar)
{
    if (bar == nullptr)
        return;
    // In the two hiding modes the need alone decides and the axis switch is not consulted.
    const bool wanted = mode == ScrollbarShowMode::AlwaysShown ? axisEnabled : needed;
    Ref<GameObject> go = bar->get_gameObject();
    // Compares the object's own flag, not whether its parents are active, and calls SetActive just
    // on a change, which spares needless enable and disable callbacks.
    if (go->get_activeSelf() != wanted)
        go->SetActive(wanted);
}

void UIScrollRect::PerformStage(RebuildStage stage)
{
    if (stage == RebuildStage::BeforeLayout)
        CacheLayoutInfo();
    else if (stage == RebuildStage::AfterLayout)
    {
        // The refresh comes first because the handle sizes are taken from the boxes. The zero
        // offset means the handles are sized as if nothing overshot.
        RefreshBounds();
        SyncScrollbars(Vector2{0, 0});
        RememberPrevious();
        layoutRebuilt = true;
    }
}

void UIScrollRect::CacheLayoutInfo()
{
    horizontalBarRect = horizontalBar != nullptr ? horizontalBar->get_transform() : nullptr;
    verticalBarRect = verticalBar != nullptr ? verticalBar->get_transform() : nullptr;
    Ref<Transform> own = get_transform();
    const bool viewIsChild = GetViewRect()->get_parent() == own;
    const bool hIsChild = horizontalBarRect == nullptr || horizontalBarRect->get_parent() == own;
    const bool vIsChild = verticalBarRect == nullptr || verticalBarRect->get_parent() == own;
    // The room is worked out with anchors, which are relative to the parent, so the numbers fit
    // together just when the view and bars share this object as parent. A missing bar counts as a
    // child, so it does not keep the other from widening the view.
    const bool allChildren = viewIsChild && hIsChild && vIsChild;
    widenForHorizontalBar =
        allChildren && horizontalBarRect != nullptr && horizontalBarMode == ScrollbarShowMode::HideAndWidenView;
    widenForVerticalBar =
        allChildren && verticalBarRect != nullptr && verticalBarMode == ScrollbarShowMode::HideAndWidenView;
    horizontalBarHeight = horizontalBarRect != nullptr ? Rects::GetRect(horizontalBarRect).m_Height : 0.0f;
    verticalBarWidth = verticalBarRect != nullptr ? Rects::GetRect(verticalBarRect).m_Width : 0.0f;
}

// Settles the view's size by trial: full size first, then less for each bar found to be needed,
// measuring again in between because one bar can make the other necessary.
void UIScrollRect::LayoutHorizontal()
{
    Ref<Transform> view = GetViewRect();
    auto measure = [this]
    {
        viewBounds = ViewRectBounds();
        contentBounds = ContentBoundsInView();
    };
    if (widenForHorizontalBar || widenForVerticalBar)
    {
        // The view fills the scroll view, then gives room to the bars the
        // content needs.
        Rects::SetAnchorMin(view, Vector2{0, 0});
        // With the anchors on the parent's corners, the size delta is the difference from the
        // parent's size: 0 fills it and a negative value leaves room free.
        Rects::SetAnchorMax(view, Vector2{1, 1});
        Rects::SetSizeDelta(view, Vector2{0, 0});
        Rects::SetAnchoredPosition(view, Vector2{0, 0});
        LayoutRebuildTask::RebuildNow(scrollContent);
        measure();
    }
    if (widenForVerticalBar && NeedsVerticalScroll())
    {
        // A bar 20 wide with a gap of 4 gives -24. The anchored position stays 0, so the view's
        // pivot decides where the room comes free: with pivot x = 0 it is on the right.
        Rects::SetSizeDelta(view, Vector2{-(verticalBarWidth + verticalBarGap), Rects::SizeDelta(view).y});
        // A narrower view may make the content taller.
        LayoutRebuildTask::RebuildNow(scrollContent);
        measure();
    }
    if (widenForHorizontalBar && NeedsHorizontalScroll())
    {
        Rects::SetSizeDelta(view, Vector2{Rects::SizeDelta(view).x, -(horizontalBarHeight + horizontalBarGap)});
        measure();
    }
    // The horizontal bar appeared after the vertical need was found absent.
    if (widenForVerticalBar && NeedsVerticalScroll())
    {
        // Example: the view is 200 by 100, the content 250 by 95 and the bars 20 thick without
        // gaps. The height fits at first, the horizontal bar then cuts the view to 80, and now 95
        // does not fit. A delta x of 0 shows that the vertical bar has not been given its room
        // yet.
        const Vector2 delta = Rects::SizeDelta(view);
        if (delta.x == 0 && delta.y < 0)
            Rects::SetSizeDelta(view, Vector2{-(verticalBarWidth + verticalBarGap), delta.y});
    }
}

void UIScrollRect::LayoutVertical()
{
    // Placed before measuring, from the boxes LayoutHorizontal left behind. Measuring again picks
    // up the view's final size.
    PlaceBars();
    viewBounds = ViewRectBounds();
    contentBounds = ContentBoundsInView();
}

void UIScrollRect::PlaceBars()
{
    // Tests the other bar's flag on purpose: it is the vertical bar's room that shortens the
    // horizontal bar. The flag also implies that the rectangles were cached as children of this
    // object.
    if (widenForVerticalBar && horizontalBar != nullptr)
    {
        // The horizontal bar spans the bottom edge and stops short of the
        // vertical one.
        Ref<Transform> bar = horizontalBarRect;
        Rects::SetAnchorMin(bar, Vector2{0, Rects::AnchorMin(bar).y});
        Rects::SetAnchorMax(bar, Vector2{1, Rects::AnchorMax(bar).y});
        Rects::SetAnchoredPosition(bar, Vector2{0, Rects::AnchoredPosition(bar).y});
        // The same inset as the view's, so bar and view end at the same distance from the edge.
        // When no vertical scroll is needed, the delta is 0 and the bar takes the full width.
        Rects::SetSizeDelta(
            bar, Vector2{NeedsVerticalScroll() ? -(verticalBarWidth + verticalBarGap) : 0.0f, Rects::SizeDelta(bar).y});
    }
    if (widenForHorizontalBar && verticalBar != nullptr)
    {
        Ref<Transform> bar = verticalBarRect;
        Rects::SetAnchorMin(bar, Vector2{Rects::AnchorMin(bar).x, 0});
        Rects::SetAnchorMax(bar, Vector2{Rects::AnchorMax(bar).x, 1});
        Rects::SetAnchoredPosition(bar, Vector2{Rects::AnchoredPosition(bar).x, 0});
        // The mirror case: the vertical bar gives up height for the horizontal one. Its width and
        // x position are read back and written unchanged.
        Rects::SetSizeDelta(bar, Vector2{Rects::SizeDelta(bar).x,
                                         NeedsHorizontalScroll() ? -(horizontalBarHeight + horizontalBarGap) : 0.0f});
    }
}
} // namespace OrvexEngine::UI
