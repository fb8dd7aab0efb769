/*
 * Derives two stencil variants from a drawable's base material: one writes the mask's shape, the
 * other goes to the canvas renderer as pop material and takes the shape away. ModifyMaterial does
 * this; the setter and the enable and disable hooks mark the material dirty so that it is built
 * again. Variants are taken from StencilMaterialCache with Add and given back with Remove.
 */
#include "ui-library/masking/UIMask.h"

#include "core/app/Debug.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/masking/MaskHelpers.h"
#include "ui-library/masking/StencilMaterialCache.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// Stencil operations, comparisons and colour masks as the graphics device numbers them.
constexpr int32_t kZero = 1;
constexpr int32_t kReplace = 2;
constexpr int32_t kEqual = 3;
constexpr int32_t kAlways = 8;
constexpr int32_t kAllColours = 15;

// The cast has no run-time check; it relies on the RequireComponent registration below.
Ref<RectTransform> AsRect(const Ref<Transform>& t)
{
    return Ref<RectTransform>(static_cast<RectTransform*>(t.get()));
}
} // namespace

void UIMask::ctor()
{
    showMaskDrawable = true;
    UIComponentBase::ctor();
}

Ref<Transform> UIMask::GetRectTransform()
{
    if (cachedRectTransform.get() == nullptr)
        cachedRectTransform = get_transform();
    return cachedRectTransform;
}

Ref<UIDrawable> UIMask::GetDrawable()
{
    // A failed lookup is not remembered: while the result is null, the next call searches again.
    if (cachedDrawable.get() == nullptr)
        cachedDrawable = GetComponent<UIDrawable>();
    return cachedDrawable;
}

void UIMask::SetShowMaskDrawable(bool value)
{
    if (showMaskDrawable == value)
        return;
    showMaskDrawable = value;
    // The flag takes effect only through the colour mask chosen in ModifyMaterial, so the material
    // must be requested again.
    if (GetDrawable() != nullptr)
        GetDrawable()->MarkMaterialDirty();
}

bool UIMask::MaskEnabled()
{
    return IsActive() && GetDrawable() != nullptr;
}

bool UIMask::AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    // A disabled mask filters nothing, so every point is accepted.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(AsRect(GetRectTransform()), screenPoint, eventCamera);
}

Ref<Material> UIMask::ModifyMaterial(Ref<Material> baseMaterial)
{
    if (!MaskEnabled())
        return baseMaterial;
    Ref<Transform> root = MaskHelpers::FindRootSortCanvas(GetRectTransform());
    const int32_t depth = MaskHelpers::GetStencilDepth(GetRectTransform(), root);
    if (depth >= kMaxDepth)
    {
        Debug::LogError(
            Ref<System::Object>(
                System::String::FromUtf8("Masks nest at most 8 deep: this mask is not drawn into the stencil buffer.")
                    .get()),
            Ref<OrvexEngine::Object>(get_gameObject().get()));
        return baseMaterial;
    }
    // Depth 0 gives bit 1, depth 2 gives 4, and the deepest level, 7, gives 128, the top bit of an
    // 8-bit mask.
    const int32_t bit = 1 << depth;
    const int32_t colourMask = showMaskDrawable ? kAllColours : 0;
    Ref<Material> newMask;
    Ref<Material> newUnmask;
    if (bit == 1)
    {
        // The outermost mask has no enclosing bits to test, so it writes 1 wherever it draws.
        newMask = StencilMaterialCache::AddDefaultMasks(baseMaterial, 1, kReplace, kAlways, colourMask);
        // The new variant is taken before the old one is released: if both are the same shared
        // copy, its use count does not drop to zero in between.
        StencilMaterialCache::Remove(maskMaterial);
        maskMaterial = newMask;
        newUnmask = StencilMaterialCache::AddDefaultMasks(baseMaterial, 1, kZero, kAlways, 0);
    }
    else
    {
        // A nested mask writes only where the enclosing ones did. At depth 2 the reference is 7,
        // the read mask 3 and the write mask 7: a pixel whose low two bits are both set becomes 7.
        newMask = StencilMaterialCache::Add(baseMaterial, bit | (bit - 1), kReplace, kEqual, colourMask, bit - 1,
                                            bit | (bit - 1));
        GetDrawable()->GetCanvasRenderer()->set_hasPopInstruction(true);
        StencilMaterialCache::Remove(maskMaterial);
        maskMaterial = newMask;
        // At depth 2 this writes 3 through mask 7 where the low bits equal 3, clearing bit 4 and
        // keeping the enclosing masks' bits.
        newUnmask = StencilMaterialCache::Add(baseMaterial, bit - 1, kReplace, kEqual, 0, bit - 1, bit | (bit - 1));
    }
    StencilMaterialCache::Remove(unmaskMaterial);
    unmaskMaterial = newUnmask;
    Ref<CanvasRenderer> renderer = GetDrawable()->GetCanvasRenderer();
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(unmaskMaterial, 0);
    return maskMaterial;
}

void UIMask::OnEnable()
{
    UIComponentBase::OnEnable();
    if (GetDrawable() != nullptr)
    {
        GetDrawable()->GetCanvasRenderer()->set_hasPopInstruction(true);
        GetDrawable()->MarkMaterialDirty();
    }
    MaskHelpers::NotifyStencilChanged(Ref<Component>(this));
}

void UIMask::OnDisable()
{
    UIComponentBase::OnDisable();
    if (GetDrawable() != nullptr)
    {
        GetDrawable()->MarkMaterialDirty();
        GetDrawable()->GetCanvasRenderer()->set_hasPopInstruction(false);
        GetDrawable()->GetCanvasRenderer()->set_popMaterialCount(0);
    }
    StencilMaterialCache::Remove(maskMaterial);
    // Nulled so that a later ModifyMaterial does not give the same use back twice.
    maskMaterial = nullptr;
    StencilMaterialCache::Remove(unmaskMaterial);
    unmaskMaterial = nullptr;
    MaskHelpers::NotifyStencilChanged(Ref<Component>(this));
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(UIMask, "OrvexEngine.UI", "UIMask", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::RequireComponent>(OrvexEngine::RectTransform::StaticClass());
    c.Attr<OrvexEngine::DisallowMultipleComponent>();
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Mask");
    using T = UIMask;
    using OrvexEngine::SerializeField;
    using OrvexEngine::Serialization::FormerlySerializedAsAttribute;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<OrvexEngine::UI::RaycastLocationFilter>();
    c.Implements<MaterialModifier>();
    c.Field("cachedRectTransform", &T::cachedRectTransform).Private();
    c.Field("showMaskDrawable", &T::showMaskDrawable)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("m_ShowGraphic");
    c.Field("cachedDrawable", &T::cachedDrawable).Private();
    c.Field("maskMaterial", &T::maskMaterial).Private();
    c.Field("unmaskMaterial", &T::unmaskMaterial).Private();
    c.Ctor<&T::ctor>();
}
