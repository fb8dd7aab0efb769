#pragma once
// The rect transform operations the layout components need, over the
// engine's rect-transform internal calls. A rect transform reaches managed
// code as a transform; these calls answer for rect transforms and raise the
// null-reference error for plain ones.

#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Transform.h"
#include "graphics/Camera.h"
#include "zaltro/array.h"

namespace OrvexEngine::UI::RectGeometry
{
enum class Edge : int32_t
{
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3
};

bool IsRect(const Ref<Transform>& t);
Rect GetRect(const Ref<Transform>& t);
Vector2 AnchorMin(const Ref<Transform>& t);
Vector2 AnchorMax(const Ref<Transform>& t);
Vector2 AnchoredPosition(const Ref<Transform>& t);
Vector2 SizeDelta(const Ref<Transform>& t);
Vector2 Pivot(const Ref<Transform>& t);
void SetAnchorMin(const Ref<Transform>& t, Vector2 v);
void SetAnchorMax(const Ref<Transform>& t, Vector2 v);
void SetAnchoredPosition(const Ref<Transform>& t, Vector2 v);
void SetSizeDelta(const Ref<Transform>& t, Vector2 v);
void SetPivot(const Ref<Transform>& t, Vector2 v);

inline float Along(Vector2 v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
inline void SetAlong(Vector2& v, int axis, float value)
{
    (axis == 0 ? v.x : v.y) = value;
}
// The rectangle's size on one axis.
float SizeOf(const Ref<Transform>& t, int axis);
// The rectangle's corners in world space: lower left, upper left, upper
// right, lower right, into the first four entries of `corners`.
void WorldCornersInto(const Ref<Transform>& t, const Ref<zaltro::Array<Vector3>>& corners);
// The screen point on the rectangle's plane in its local space, seen
// through the camera (none: a screen-space overlay); false when the ray from
// the point does not meet the plane.
bool ScreenPointToLocalPointInRectangle(const Ref<Transform>& t, Vector2 screenPoint, const Ref<Camera>& camera,
                                        Vector2& local);
// The parent's rectangle size, or zero when the parent is not a rect.
Vector2 ParentSize(const Ref<Transform>& t);
// Anchors the rect at one parent edge and places its near edge `inset`
// inside that edge with the given size.
void SetInsetAndSizeFromParentEdge(const Ref<Transform>& t, Edge edge, float inset, float size);
// Gives the rect the size on one axis under its current anchors.
void SetSizeWithCurrentAnchors(const Ref<Transform>& t, int axis, float size);

// Exchanges x and y of the pivot and size, and unless the positioning is
// kept, of the anchors and anchored position; children first when recursive
// (their positioning always follows).
void SwapLayoutAxes(const Ref<Transform>& t, bool keepPositioning, bool recursive);
// Mirrors the layout on one axis: the pivot there becomes 1 - pivot, and
// unless the positioning is kept, the anchored position is negated and the
// anchors become (1 - old max, 1 - old min); children first when recursive.
void MirrorLayoutOnAxis(const Ref<Transform>& t, int axis, bool keepPositioning, bool recursive);
} // namespace OrvexEngine::UI::RectGeometry
