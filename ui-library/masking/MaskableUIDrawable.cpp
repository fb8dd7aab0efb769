/*
 * Connects a drawable to the masks above it in two independent ways. For stencil masks, changes
 * only set a dirty flag and mark the material dirty; ModifyMaterial later recounts the depth and
 * swaps in a shared material from StencilMaterialCache. For rectangular clippers, UpdateClipParent
 * registers the element with the clipper found by MaskHelpers, and culling and clip rectangles
 * arrive through CullAgainst and ApplyClipRect. Enabling, disabling and hierarchy changes refresh
 * both, and the element holds at most one use of a cached material, which it must give back.
 */
#include "ui-library/masking/MaskableUIDrawable.h"

#include "core/objects/MarkerAttributes.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/masking/MaskHelpers.h"
#include "ui-library/masking/StencilMaterialCache.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/masking/UIRectMask2D.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// Keep and Equal, used with a write mask of 0, make the element test the stencil without changing
// it.
constexpr int32_t kKeep = 0;
constexpr int32_t kEqual = 3;
constexpr int32_t kAllColours = 15;

void AddProfilerMarker(const char* name, Ref<OrvexEngine::Object> context)
{
    ZALTRO_ICALL("OrvexEngine.UISystemProfilerApi::AddMarker(System.String,OrvexEngine.Object)",
                 void (*)(System::String*, OrvexEngine::Object*))
    (System::String::FromUtf8(name).get(), context.get());
}
} // namespace

void MaskableUIDrawable::ctor()
{
    // Fields are set before the base constructor runs, the order C# gives field initialisers, so
    // code it calls already finds them filled.
    stencilDirty = true;
    maskingEnabled = true;
    cullStateChanged = zaltro::New<CullStateEvent>();
    cornerScratch = zaltro::Array<Vector3>::New(4);
    UIDrawable::ctor();
}

void MaskableUIDrawable::SetMaskingEnabled(bool value)
{
    if (maskingEnabled == value)
        return;
    maskingEnabled = value;
    stencilDirty = true;
    MarkMaterialDirty();
}

bool MaskableUIDrawable::HasMaskComponent()
{
    return GetComponent<UIMask>() != nullptr;
}

Ref<Material> MaskableUIDrawable::ModifyMaterial(Ref<Material> baseMaterial)
{
    // The depth is counted here rather than when something changes, so several changes before one
    // material rebuild cost a single walk up the hierarchy.
    if (stencilDirty)
    {
        Ref<Transform> root = MaskHelpers::FindRootSortCanvas(get_transform());
        stencilDepth = maskingEnabled ? MaskHelpers::GetStencilDepth(get_transform(), root) : 0;
        stencilDirty = false;
    }
    if (stencilDepth <= 0)
        return baseMaterial;
    // An element that carries an active mask itself leaves here with the base material and takes
    // no test-only copy.
    Ref<UIMask> mask = GetComponent<UIMask>();
    if (mask != nullptr && mask->IsActive())
        return baseMaterial;
    // One low bit is set for each mask level: depth 1 gives 1, depth 2 gives 3, depth 3 gives 7.
    // As both reference and read mask, it lets a pixel through only where all the enclosing
    // levels' bits are set.
    const int32_t value = (1 << stencilDepth) - 1;
    Ref<Material> m = StencilMaterialCache::Add(baseMaterial, value, kKeep, kEqual, kAllColours, value, 0);
    // Add must come before Remove. If the settings are unchanged both concern the same copy, whose
    // use count goes from 1 to 2 and back; the other order would reach 0 and destroy the copy just
    // to build it again.
    StencilMaterialCache::Remove(stencilMaterial);
    stencilMaterial = m;
    return m;
}

void MaskableUIDrawable::RefreshMasking()
{
    stencilDirty = true;
    MarkMaterialDirty();
}

void MaskableUIDrawable::CullAgainst(Rect clipRect, bool valid)
{
    // An invalid clip rectangle leaves nothing to show, so the element is culled without measuring
    // it.
    const bool cull = !valid || !clipRect.Overlaps(GetRootCanvasRect(), true);
    UpdateCull(cull);
}

void MaskableUIDrawable::ApplyClipRect(Rect clipRect, bool valid)
{
    if (valid)
        GetCanvasRenderer()->EnableRectClipping(clipRect);
    else
        GetCanvasRenderer()->DisableRectClipping();
}

Rect MaskableUIDrawable::GetRootCanvasRect()
{
    Ref<Transform> rt = GetRectTransform();
    RectGeometry::WorldCornersInto(rt, cornerScratch);
    Ref<Canvas> canvas = GetCanvas();
    // Without a canvas the corners stay in world space.
    if (canvas != nullptr)
    {
        Ref<Transform> rootTransform = canvas->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < 4; ++i)
            (*cornerScratch)[i] = rootTransform->InverseTransformPoint((*cornerScratch)[i]);
    }
    // Entries 0 and 2 are the lower left and upper right corners: (10, 20) and (110, 70) give a
    // rectangle at 10, 20 of size 100 by 50.
    const Vector3 c0 = (*cornerScratch)[0];
    const Vector3 c2 = (*cornerScratch)[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

void MaskableUIDrawable::UpdateCull(bool cull)
{
    Ref<CanvasRenderer> renderer = GetCanvasRenderer();
    // The old state has to be read before it is overwritten, since listeners and the vertex
    // rebuild are triggered by a real change only.
    const bool changed = renderer->get_cull() != cull;
    renderer->set_cull(cull);
    if (!changed)
        return;
    AddProfilerMarker("Cull state changed", Ref<OrvexEngine::Object>(this));
    cullStateChanged->Invoke(cull);
    MarkVerticesDirty();
}

void MaskableUIDrawable::UpdateClipParent()
{
    Ref<UIRectMask2D> newParent =
        maskingEnabled && IsActive() ? MaskHelpers::GetClipperFor(Ref<ClippableElement>(this)) : nullptr;
    // The second test can read newParent without a null check: it is reached only when newParent
    // equals the non-null parentClipper.
    if (parentClipper != nullptr && (newParent != parentClipper || !newParent->IsActive()))
    {
        parentClipper->RemoveClippable(Ref<ClippableElement>(this));
        // Shows the element again, as the clipper it has left will no longer update its cull
        // state.
        UpdateCull(false);
    }
    if (newParent != nullptr && newParent->IsActive())
        newParent->AddClippable(Ref<ClippableElement>(this));
    parentClipper = newParent;
}

void MaskableUIDrawable::OnEnable()
{
    UIDrawable::OnEnable();
    stencilDirty = true;
    UpdateClipParent();
    MarkMaterialDirty();
    // GetStencilDepth counts a mask only while its drawable is active, so enabling this drawable
    // can change the depth of everything below it.
    if (HasMaskComponent())
        MaskHelpers::NotifyStencilChanged(Ref<Component>(this));
}

void MaskableUIDrawable::OnDisable()
{
    UIDrawable::OnDisable();
    stencilDirty = true;
    MarkMaterialDirty();
    // Runs after the base class has handled the disable; with IsActive false the search is skipped
    // and the element leaves its clipper.
    UpdateClipParent();
    StencilMaterialCache::Remove(stencilMaterial);
    // Cleared so that the same use is not given back twice, which would take away the use of
    // another element sharing the copy.
    stencilMaterial = nullptr;
    if (HasMaskComponent())
        MaskHelpers::NotifyStencilChanged(Ref<Component>(this));
}

void MaskableUIDrawable::RefreshAfterHierarchyChange()
{
    // A disabled element can wait, because OnEnable does the same refresh.
    if (!get_isActiveAndEnabled())
        return;
    stencilDirty = true;
    UpdateClipParent();
    MarkMaterialDirty();
}

void MaskableUIDrawable::OnTransformParentChanged()
{
    UIDrawable::OnTransformParentChanged();
    RefreshAfterHierarchyChange();
}

void MaskableUIDrawable::OnCanvasHierarchyChanged()
{
    UIDrawable::OnCanvasHierarchyChanged();
    RefreshAfterHierarchyChange();
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_INTERFACE(ClippableElement, "OrvexEngine.UI", "ClippableElement", "OrvexEngine.UI.dll")
{
    c.Method<&ClippableElement::GetGameObject>("GetGameObject");
    c.Method<&ClippableElement::RefreshClipParent>("RefreshClipParent");
    c.Method<&ClippableElement::GetRectTransform>("GetRectTransform");
    c.Method<&ClippableElement::CullAgainst>("CullAgainst");
    c.Method<&ClippableElement::ApplyClipRect>("ApplyClipRect");
}
ZALTRO_INTERFACE(StencilMaskable, "OrvexEngine.UI", "StencilMaskable", "OrvexEngine.UI.dll")
{
    c.Method<&StencilMaskable::RefreshMasking>("RefreshMasking");
}

ZALTRO_CLASS_NAMED(CullStateEvent, "OrvexEngine.UI", "CullStateEvent", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Events::OrvexEvent<bool>>();
    c.Ctor<&CullStateEvent::ctor>();
}

// The fields are public in C++ but registered as private, and cullStateChanged alone is marked for
// serialisation.
ZALTRO_CLASS_NAMED(MaskableUIDrawable, "OrvexEngine.UI", "MaskableUIDrawable", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    using T = MaskableUIDrawable;
    using OrvexEngine::SerializeField;
    c.Base<UIDrawable>();
    c.Implements<ClippableElement>();
    c.Implements<StencilMaskable>();
    c.Implements<MaterialModifier>();
    c.Field("stencilDirty", &T::stencilDirty).Private();
    c.Field("stencilMaterial", &T::stencilMaterial).Private();
    c.Field("parentClipper", &T::parentClipper).Private();
    c.Field("maskingEnabled", &T::maskingEnabled).Private();
    c.Field("cullStateChanged", &T::cullStateChanged).Private().Attr<SerializeField>();
    c.Field("stencilDepth", &T::stencilDepth).Private();
    c.Field("cornerScratch", &T::cornerScratch).Private();
}
