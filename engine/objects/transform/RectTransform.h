#pragma once
// UI::RectTransform: the transform of a UI element, placed by a rectangle in
// its parent's rectangle instead of by a free local position.
//
// The anchors (minimum and maximum, as fractions of the parent's rectangle)
// mark a reference area in the parent; the size delta is what the element's
// size adds to that area's size; the pivot (fractions of the element's own
// rectangle) is the point the anchored position places, measured from the
// point of the anchor area that the pivot picks. With a parent that is not a
// rect transform the parent's rectangle is empty at the parent's origin.
//
//   size     = sizeDelta + parentSize * (anchorMax - anchorMin)
//   rect     = (-pivot * size, size)            in the element's own space
//   local xy = parentRect.min + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot)
//              + anchoredPosition
//
// Setters apply at once: the local position is rewritten (queuing a position
// change when it moved), rect-transform children follow a changed rectangle,
// and a changed size sends "OnRectTransformDimensionsChange" to the game
// object. A local position written through the Transform operations or a new
// parent keeps the element where it is and re-derives the anchored position.
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/objects/transform/Transform.h"

extern MessageDescriptor kRectTransformDimensionsChange; // "OnRectTransformDimensionsChange"

namespace UI
{
// The placement values a driver sets (the driven-properties word).
enum DrivenRectProperties : uint32_t
{
    kDrivenAnchoredPosition = 1u << 0,
    kDrivenAnchors = 1u << 1,
    kDrivenSizeDelta = 1u << 2,
    kDrivenPivot = 1u << 3,
    kDrivenRotation = 1u << 4,
    kDrivenScale = 1u << 5,
    kDrivenAll = 0x3Fu,
};

class RectTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    RectTransform(MemoryLabel label, ObjectCreationMode mode);
    // Anchors and pivot at the centre, size 100 x 100, at the anchor point.
    void Reset() override;
    // Data read from a file is trusted to agree with the local position; only
    // the cached rectangle is recomputed, on the next read.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }

    // The anchor setters ignore a value within 10 units in the last place of
    // the current one in each component (a driver re-applying the same layout
    // must not start a cascade of updates).
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    // The rectangle in the element's own space (x, y, width, height),
    // recomputed first when it is out of date.
    const Rectf& GetRect() const;
    // Forgets the cached rectangle; the next read recomputes it.
    void MarkLayoutDirty() { m_RectDirty = true; }
    // Recomputes rectangle and local position from the placement values now.
    void UpdatePlacement();

    // The object (a canvas, a layout driver) that sets this element's
    // placement, and which of the values it sets. Kept for the tools and the
    // scripting side; the player itself never refuses a write because of it.
    void SetDrivenByObject(InstanceID driver, uint32_t drivenProperties);
    InstanceID GetDrivenByObject() const { return m_DrivenByObject; }
    uint32_t GetDrivenProperties() const { return m_DrivenProperties; }

    // Whether two floats are within 10 units in the last place (NaN never is).
    static bool CompareApproximatelyULP(float a, float b);

protected:
    void OnParentChanged() override;
    void OnLocalPositionWritten() override;

private:
    struct Placement
    {
        Rectf rect;
        Vector2f anchorReference; // where the pivot sits before the anchored position
    };
    Placement ComputePlacement() const;
    // Stores the new rectangle, tells the children and the game object.
    void ApplyRect(const Rectf& rect);

    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    mutable Rectf m_Rect;
    mutable bool m_RectDirty = true;
    bool m_WritingPosition = false;
    InstanceID m_DrivenByObject = 0;
    uint32_t m_DrivenProperties = 0;
};
} // namespace UI
