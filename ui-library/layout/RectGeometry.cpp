#include "ui-library/layout/RectGeometry.h"

#include "System/Exception.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"

namespace OrvexEngine::UI::RectGeometry
{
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

bool IsRect(const Ref<Transform>& t)
{
    if (t == nullptr)
        return false;
    try
    {
        Pivot(t);
        return true;
    }
    catch (const zaltro::ManagedException& e)
    {
        if (e.As<System::NullReferenceException>().get() == nullptr)
            throw;
        return false;
    }
}

float SizeOf(const Ref<Transform>& t, int axis)
{
    const Rect r = GetRect(t);
    return axis == 0 ? r.m_Width : r.m_Height;
}

Vector2 ParentSize(const Ref<Transform>& t)
{
    Ref<Transform> parent = t->get_parent();
    if (!IsRect(parent))
        return Vector2{0, 0};
    const Rect r = GetRect(parent);
    return Vector2{r.m_Width, r.m_Height};
}

void SetInsetAndSizeFromParentEdge(const Ref<Transform>& t, Edge edge, float inset, float size)
{
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    Vector2 aMin = AnchorMin(t), aMax = AnchorMax(t);
    SetAlong(aMin, axis, anchor);
    SetAlong(aMax, axis, anchor);
    SetAnchorMin(t, aMin);
    SetAnchorMax(t, aMax);
    Vector2 delta = SizeDelta(t);
    SetAlong(delta, axis, size);
    SetSizeDelta(t, delta);
    const float pivot = Along(Pivot(t), axis);
    Vector2 position = AnchoredPosition(t);
    SetAlong(position, axis, fromEnd ? -inset - size * (1.0f - pivot) : inset + size * pivot);
    SetAnchoredPosition(t, position);
}

void SetSizeWithCurrentAnchors(const Ref<Transform>& t, int axis, float size)
{
    const float parent = Along(ParentSize(t), axis);
    Vector2 delta = SizeDelta(t);
    SetAlong(delta, axis, size - parent * (Along(AnchorMax(t), axis) - Along(AnchorMin(t), axis)));
    SetSizeDelta(t, delta);
}
} // namespace OrvexEngine::UI::RectGeometry
