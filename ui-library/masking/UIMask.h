#pragma once
// A stencil mask: the drawable on the same object writes its shape into the
// stencil buffer, and the maskable elements below it draw only inside that
// shape. Masks nest up to eight deep, one stencil bit each; the mask's pop
// material clears its bit again after its children are drawn.

#include "ui-library/drawables/UIDrawable.h"

namespace OrvexEngine::UI
{
class UIMask : public EventSystems::UIComponentBase, public RaycastLocationFilter, public MaterialModifier
{
    ZALTRO_DECLARE(UIMask)
public:
    // One stencil bit per nesting level.
    static constexpr int32_t kMaxDepth = 8;

    Ref<Transform> cachedRectTransform;
    bool showMaskDrawable;
    Ref<UIDrawable> cachedDrawable;
    Ref<Material> maskMaterial;
    Ref<Material> unmaskMaterial;

    void ctor();

    Ref<Transform> GetRectTransform();
    Ref<UIDrawable> GetDrawable();
    bool GetShowMaskDrawable() { return showMaskDrawable; }
    void SetShowMaskDrawable(bool value);
    virtual bool MaskEnabled();

    bool AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera) override;
    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;

    void OnEnable() override;
    void OnDisable() override;
};
} // namespace OrvexEngine::UI
