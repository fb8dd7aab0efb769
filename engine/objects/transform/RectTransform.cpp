#include "engine/objects/transform/RectTransform.h"

#include <bit>
#include <cmath>
#include <cstdlib>

#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/GameObject.h"

ORVEX_DEFINE_OBJECT_CLASS(UI::RectTransform, "RectTransform", "UI", kClassID_RectTransform, false, false)

MessageDescriptor kRectTransformDimensionsChange("OnRectTransformDimensionsChange",
                                                 kMessageSendToScripts | kMessageTrackedInSupportedMask);

namespace UI
{
namespace
{
// Maps a float's bits onto integers that order like the floats, with both
// zeros at 0, so that a distance in units in the last place is a subtraction.
int64_t OrderedBits(float f)
{
    int32_t bits = std::bit_cast<int32_t>(f);
    return bits < 0 ? int64_t(INT32_MIN) - bits : int64_t(bits);
}

bool NearlyEqual(const Vector2f& a, const Vector2f& b)
{
    return RectTransform::CompareApproximatelyULP(a.x, b.x) && RectTransform::CompareApproximatelyULP(a.y, b.y);
}
} // namespace

bool RectTransform::CompareApproximatelyULP(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    int64_t d = OrderedBits(a) - OrderedBits(b);
    return (d < 0 ? -d : d) <= 10;
}

RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode)
{
    m_NotifiesLocalPositionWrites = true;
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_DrivenByObject = 0;
    m_DrivenProperties = 0;
    // Reset runs before the component joins a game object and a parent, where
    // the anchor reference is the origin: position and rectangle agree already.
    m_Rect = ComputePlacement().rect;
    m_RectDirty = false;
}

void RectTransform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    MarkLayoutDirty();
}

RectTransform::Placement RectTransform::ComputePlacement() const
{
    Rectf parentRect;
    Transform* parent = GetParent();
    if (parent != nullptr && parent->Is<RectTransform>())
        parentRect = static_cast<RectTransform*>(parent)->GetRect();
    Vector2f parentSize(parentRect.width, parentRect.height);
    Vector2f anchorSpan = m_AnchorMax - m_AnchorMin;
    Vector2f size = m_SizeDelta + Scale(parentSize, anchorSpan);
    Placement p;
    p.rect = Rectf(-m_Pivot.x * size.x, -m_Pivot.y * size.y, size.x, size.y);
    p.anchorReference =
        Vector2f(parentRect.x, parentRect.y) + Scale(parentSize, m_AnchorMin + Scale(anchorSpan, m_Pivot));
    return p;
}

const Rectf& RectTransform::GetRect() const
{
    if (m_RectDirty)
    {
        m_Rect = ComputePlacement().rect;
        m_RectDirty = false;
    }
    return m_Rect;
}

void RectTransform::ApplyRect(const Rectf& rect)
{
    Rectf old = m_Rect;
    m_Rect = rect;
    m_RectDirty = false;
    if (old == rect)
        return;
    // Children are placed relative to this rectangle, so any change of it
    // (a pivot change moves it without resizing) moves anchored children.
    // Handlers of the dimension message may re-parent: walk a copy.
    dynamic_array<Transform*> children(GetChildren(), kMemTempAlloc);
    for (Transform* child : children)
        if (child->Is<RectTransform>() && child->GetParent() == this)
            static_cast<RectTransform*>(child)->UpdatePlacement();
    if (old.width == rect.width && old.height == rect.height)
        return;
    if (GameObject* go = GetGameObjectPtr())
    {
        MessageData none;
        go->SendNativeMessage(kRectTransformDimensionsChange, none);
    }
}

void RectTransform::UpdatePlacement()
{
    Placement p = ComputePlacement();
    Vector3f local = GetLocalPosition();
    Vector3f target(p.anchorReference.x + m_AnchoredPosition.x, p.anchorReference.y + m_AnchoredPosition.y, local.z);
    if (!(target == local))
    {
        // The anchored position is the source here; re-deriving it from the
        // sum would only add rounding.
        m_WritingPosition = true;
        SetLocalPosition(target);
        m_WritingPosition = false;
    }
    ApplyRect(p.rect);
}

void RectTransform::OnLocalPositionWritten()
{
    if (m_WritingPosition)
        return;
    Vector3f local = GetLocalPosition();
    m_AnchoredPosition = Vector2f(local.x, local.y) - ComputePlacement().anchorReference;
}

void RectTransform::OnParentChanged()
{
    Super::OnParentChanged();
    // The local position (kept or recomputed by the re-parenting) stays where
    // it is; the anchored position and rectangle follow the new parent.
    Placement p = ComputePlacement();
    Vector3f local = GetLocalPosition();
    m_AnchoredPosition = Vector2f(local.x, local.y) - p.anchorReference;
    ApplyRect(p.rect);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    if (NearlyEqual(value, m_AnchorMin))
        return;
    m_AnchorMin = value;
    MarkLayoutDirty();
    UpdatePlacement();
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    if (NearlyEqual(value, m_AnchorMax))
        return;
    m_AnchorMax = value;
    MarkLayoutDirty();
    UpdatePlacement();
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    if (value == m_AnchoredPosition)
        return;
    m_AnchoredPosition = value;
    MarkLayoutDirty();
    UpdatePlacement();
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    if (value == m_SizeDelta)
        return;
    m_SizeDelta = value;
    MarkLayoutDirty();
    UpdatePlacement();
}

void RectTransform::SetPivot(const Vector2f& value)
{
    if (value == m_Pivot)
        return;
    m_Pivot = value;
    MarkLayoutDirty();
    UpdatePlacement();
}

void RectTransform::SetDrivenByObject(InstanceID driver, uint32_t drivenProperties)
{
    m_DrivenByObject = driver;
    m_DrivenProperties = driver != 0 ? drivenProperties : 0;
}
} // namespace UI
