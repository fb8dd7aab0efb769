/*
 * Reads and writes the geometry of rect transforms through engine calls and builds the layout
 * operations on top of them. Vectors are fetched whole, changed on one axis and written back, so
 * the other axis keeps its values. Placing and resizing work through the anchors, the size delta
 * and the pivot, while the swap and mirror operations rewrite those values for a rect and, on
 * request, for the rect transforms below it. Nothing is cached here, so each read asks the engine
 * again.
 */
#include "ui-library/layout/RectGeometry.h"

#include <cmath>

#include "System/Exception.h"
#include "ui/Canvas.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"

namespace OrvexEngine::UI::RectGeometry
{
// Defines a getter and setter pair for one vector property. The name must be a string literal,
// since it is joined into the call's signature at compile time, and the vector travels by address
// because the engine side takes a reference.
#define ORVEX_RECT_VECTOR(Getter, Setter, name)                                                                        \
    Vector2 Getter(const Ref<Transform>& t)                                                                            \
    {                                                                                                                  \
        Vector2 v{};                                                                                                   \
        ZALTRO_ICALL("OrvexEngine.RectTransform::INTERNAL_get_" name "(OrvexEngine.Vector2&)",                         \
                     void (*)(Transform*, Vector2*))                                                                   \
        (t.operator->(), &v);                                                                                          \
        return v;                                                                                                      \
    }                                                                                                                  \
    void Setter(const Ref<Transform>& t, Vector2 v)                                                                    \
    {                                                                                                                  \
        ZALTRO_ICALL("OrvexEngine.RectTransform::INTERNAL_set_" name "(OrvexEngine.Vector2&)",                         \
                     void (*)(Transform*, const Vector2*))                                                             \
        (t.operator->(), &v);                                                                                          \
    }
ORVEX_RECT_VECTOR(AnchorMin, SetAnchorMin, "anchorMin")
ORVEX_RECT_VECTOR(AnchorMax, SetAnchorMax, "anchorMax")
ORVEX_RECT_VECTOR(AnchoredPosition, SetAnchoredPosition, "anchoredPosition")
ORVEX_RECT_VECTOR(SizeDelta, SetSizeDelta, "sizeDelta")
ORVEX_RECT_VECTOR(Pivot, SetPivot, "pivot")
#undef ORVEX_RECT_VECTOR

Rect GetRect(const Ref<Transform>& t)
{
    Rect r{};
    ZALTRO_ICALL("OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)", void (*)(Transform*, Rect*))
    (t.operator->(), &r);
    return r;
}

// The corners run from lower left to upper left, upper right and lower right, taken at local depth
// 0. The array must already hold at least four elements.
void WorldCornersInto(const Ref<Transform>& t, const Ref<zaltro::Array<Vector3>>& corners)
{
    const Rect r = GetRect(t);
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    (*corners)[0] = t->TransformPoint(Vector3{x0, y0, 0});
    (*corners)[1] = t->TransformPoint(Vector3{x0, y1, 0});
    (*corners)[2] = t->TransformPoint(Vector3{x1, y1, 0});
    (*corners)[3] = t->TransformPoint(Vector3{x1, y0, 0});
}

// Casts a ray through the screen point and meets it with the rect's plane. On failure it returns
// false and local stays at zero.
bool ScreenPointToLocalPointInRectangle(const Ref<Transform>& t, Vector2 screenPoint, const Ref<Camera>& camera,
                                        Vector2& local)
{
    local = Vector2{0, 0};
    // Without a camera, screen coordinates are used directly as world coordinates, and the ray
    // runs along z from -100.
    Vector3 origin{screenPoint.x, screenPoint.y, -100};
    Vector3 direction{0, 0, 1};
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0});
        origin = ray.m_Origin;
        direction = ray.m_Direction;
    }
    // The direction this normal points in does not matter, because its sign cancels out in the
    // division below.
    const Vector3 normal = Quaternion::Rotate(t->get_rotation(), Vector3{0, 0, -1});
    const Vector3 p = t->get_position();
    const float facing = direction.x * normal.x + direction.y * normal.y + direction.z * normal.z;
    // The ray runs almost parallel to the plane, and dividing by so small a value would give a
    // meaningless distance.
    if (std::fabs(facing) < 1e-6f)
        return false;
    // For an unrotated rect at z 0 and no camera, this is (0 + 100) * -1 / -1 = 100. A negative
    // result means that the plane lies behind the ray's origin.
    const float distance =
        ((p.x - origin.x) * normal.x + (p.y - origin.y) * normal.y + (p.z - origin.z) * normal.z) / facing;
    if (distance < 0)
        return false;
    const Vector3 hit{origin.x + direction.x * distance, origin.y + direction.y * distance,
                      origin.z + direction.z * distance};
    // The hit is not tested against the rectangle's borders, so a point outside it still returns
    // true.
    const Vector3 inside = t->InverseTransformPoint(hit);
    local = Vector2{inside.x, inside.y};
    return true;
}

bool IsRect(const Ref<Transform>& t)
{
    // A rect transform's wrapper is of the rect transform class (a transform
    // replaced by a rect transform leaves its old wrapper dead). Asking the
    // class costs nothing, where a plain transform's pivot call raises, and a
    // layout walk up to a world-space parent meets one per changed text.
    return t != nullptr && zaltro::IsInst<OrvexEngine::RectTransform>(Ref<System::Object>(t.get())) != nullptr;
}

float SizeOf(const Ref<Transform>& t, int axis)
{
    const Rect r = GetRect(t);
    return axis == 0 ? r.m_Width : r.m_Height;
}

// Without a rect transform as parent the size is zero, so anchors contribute nothing to
// SetSizeWithCurrentAnchors.
Vector2 ParentSize(const Ref<Transform>& t)
{
    Ref<Transform> parent = t->get_parent();
    if (!IsRect(parent))
        return Vector2{0, 0};
    const Rect r = GetRect(parent);
    return Vector2{r.m_Width, r.m_Height};
}

// Pins the rect to one parent edge on one axis, replacing the anchors it had there.
void SetInsetAndSizeFromParentEdge(const Ref<Transform>& t, Edge edge, float inset, float size)
{
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    // The engine's y axis points up, so the top edge is the far end, just like the right one.
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    Vector2 aMin = AnchorMin(t), aMax = AnchorMax(t);
    // With both anchors at the same point, the parent's size no longer matters and the size delta
    // is the size itself.
    SetAlong(aMin, axis, anchor);
    SetAlong(aMax, axis, anchor);
    SetAnchorMin(t, aMin);
    SetAnchorMax(t, aMax);
    Vector2 delta = SizeDelta(t);
    SetAlong(delta, axis, size);
    SetSizeDelta(t, delta);
    const float pivot = Along(Pivot(t), axis);
    Vector2 position = AnchoredPosition(t);
    // The position is that of the pivot, measured from the anchor. With inset 10, size 100 and
    // pivot 0.5, the left edge gives 60 and the right edge -60.
    SetAlong(position, axis, fromEnd ? -inset - size * (1.0f - pivot) : inset + size * pivot);
    SetAnchoredPosition(t, position);
}

void SetSizeWithCurrentAnchors(const Ref<Transform>& t, int axis, float size)
{
    const float parent = Along(ParentSize(t), axis);
    Vector2 delta = SizeDelta(t);
    // The size delta is what the anchors do not already cover. In a parent of 400, anchors at 0.25
    // and 0.75 span 200, so a size of 250 needs a delta of 50.
    SetAlong(delta, axis, size - parent * (Along(AnchorMax(t), axis) - Along(AnchorMin(t), axis)));
    SetSizeDelta(t, delta);
}

namespace
{
Vector2 Swapped(Vector2 v)
{
    return Vector2{v.y, v.x};
}
// Children that are not rect transforms are skipped along with everything below them.
template <class F> void ForEachRectChild(const Ref<Transform>& t, F f)
{
    const int32_t count = t->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = t->GetChild(i);
        if (IsRect(child))
            f(child);
    }
}
} // namespace

// Exchanges horizontal and vertical layout. keepPositioning spares the anchors and position of
// this rect only.
void SwapLayoutAxes(const Ref<Transform>& t, bool keepPositioning, bool recursive)
{
    if (t == nullptr)
        return;
    // Children are swapped in full, since their positions and anchors relate to a parent whose own
    // axes are being exchanged.
    if (recursive)
        ForEachRectChild(t, [](const Ref<Transform>& child) { SwapLayoutAxes(child, false, true); });
    SetPivot(t, Swapped(Pivot(t)));
    SetSizeDelta(t, Swapped(SizeDelta(t)));
    if (keepPositioning)
        return;
    SetAnchoredPosition(t, Swapped(AnchoredPosition(t)));
    // Both anchors are read before either is written, so each swap starts from the original
    // values.
    const Vector2 aMin = AnchorMin(t), aMax = AnchorMax(t);
    SetAnchorMin(t, Swapped(aMin));
    SetAnchorMax(t, Swapped(aMax));
}

// Flips the layout along one axis. The size delta is left alone, since mirroring does not change a
// size.
void MirrorLayoutOnAxis(const Ref<Transform>& t, int axis, bool keepPositioning, bool recursive)
{
    if (t == nullptr)
        return;
    if (recursive)
        ForEachRectChild(t, [axis](const Ref<Transform>& child) { MirrorLayoutOnAxis(child, axis, false, true); });
    Vector2 pivot = Pivot(t);
    // A pivot of 0.2 becomes 0.8.
    SetAlong(pivot, axis, 1.0f - Along(pivot, axis));
    SetPivot(t, pivot);
    if (keepPositioning)
        return;
    Vector2 position = AnchoredPosition(t);
    SetAlong(position, axis, -Along(position, axis));
    SetAnchoredPosition(t, position);
    Vector2 aMin = AnchorMin(t), aMax = AnchorMax(t);
    // Mirroring exchanges the roles of the two anchors: 0.1 and 0.4 become 0.6 and 0.9. The old
    // values are saved because aMin is overwritten before aMax is derived from it, and min stays
    // at or below max if it was so before.
    const float oldMin = Along(aMin, axis), oldMax = Along(aMax, axis);
    SetAlong(aMin, axis, 1.0f - oldMax);
    SetAlong(aMax, axis, 1.0f - oldMin);
    SetAnchorMin(t, aMin);
    SetAnchorMax(t, aMax);
}
} // namespace OrvexEngine::UI::RectGeometry
