#pragma once
// The drawable base of every element that masks can hide: images, raw
// images, texts and the controls' parts. It takes the stencil depth of the
// enabled masks above it into its material, and attaches itself to the
// nearest rectangular clipper, which clips and culls it.

#include "System/Collections/Generic/List.h"
#include "core/events/Events.h"
#include "core/objects/GameObject.h"
#include "ui-library/drawables/UIDrawable.h"

namespace OrvexEngine::UI
{
class UIRectMask2D;

// Elements a rectangular clipper clips and culls.
class ClippableElement
{
    ZALTRO_DECLARE(ClippableElement)
    virtual Ref<GameObject> GetGameObject() = 0;
    // Looks for the clipper again after a hierarchy or setting change.
    virtual void RefreshClipParent() = 0;
    virtual Ref<Transform> GetRectTransform() = 0;
    virtual void CullAgainst(Rect clipRect, bool valid) = 0;
    virtual void ApplyClipRect(Rect clipRect, bool valid) = 0;
};

// Elements whose stencil state follows the masks above them.
class StencilMaskable
{
    ZALTRO_DECLARE(StencilMaskable)
    virtual void RefreshMasking() = 0;
};

// Fired with the new cull state when a clipper culls or shows the element.
class CullStateEvent : public Events::OrvexEvent<bool>
{
    ZALTRO_DECLARE(CullStateEvent)
public:
    void ctor() { Events::OrvexEvent<bool>::ctor(); }
};

class MaskableUIDrawable : public UIDrawable, public ClippableElement, public StencilMaskable, public MaterialModifier
{
    ZALTRO_DECLARE(MaskableUIDrawable)
public:
    bool stencilDirty;
    Ref<Material> stencilMaterial;
    Ref<UIRectMask2D> parentClipper;
    bool maskingEnabled;
    Ref<CullStateEvent> cullStateChanged;
    int32_t stencilDepth;
    Ref<zaltro::Array<Vector3>> cornerScratch;

    void ctor();

    bool GetMaskingEnabled() { return maskingEnabled; }
    void SetMaskingEnabled(bool value);
    Ref<CullStateEvent> GetCullStateChanged() { return cullStateChanged; }
    void SetCullStateChanged(Ref<CullStateEvent> value) { cullStateChanged = value; }
    int32_t GetStencilDepth() { return stencilDepth; }

    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;
    void RefreshMasking() override;
    void RefreshClipParent() override { UpdateClipParent(); }
    Ref<GameObject> GetGameObject() override { return get_gameObject(); }
    Ref<Transform> GetRectTransform() override { return UIDrawable::GetRectTransform(); }
    void CullAgainst(Rect clipRect, bool valid) override;
    void ApplyClipRect(Rect clipRect, bool valid) override;

    // The element's rectangle in the space of its root canvas.
    Rect GetRootCanvasRect();
    void UpdateCull(bool cull);
    void UpdateClipParent();

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

private:
    bool HasMaskComponent();
    void RefreshAfterHierarchyChange();
};
} // namespace OrvexEngine::UI
