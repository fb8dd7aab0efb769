#pragma once
// Overrides the sizes one element reports to its layout: a set (0 or more)
// value with the element's priority wins over lower-priority sources of the
// same game object; -1 leaves them in charge.

#include "ui-library/events/UIComponentBase.h"
#include "ui-library/layout/LayoutInterfaces.h"

namespace OrvexEngine::UI
{
class LayoutElement : public EventSystems::UIComponentBase, public ILayoutSizeSource, public ILayoutExclusion
{
    ZALTRO_DECLARE(LayoutElement)
public:
    bool m_ExcludeFromLayout;
    float m_WidthMin;
    float m_HeightMin;
    float m_WidthPreferred;
    float m_HeightPreferred;
    float m_WidthFlexible;
    float m_HeightFlexible;
    int32_t m_SizePriority;

    void ctor();

    void ComputeWidthInputs() override {}
    void ComputeHeightInputs() override {}
    float widthMin() override { return m_WidthMin; }
    float widthPreferred() override { return m_WidthPreferred; }
    float widthFlexible() override { return m_WidthFlexible; }
    float heightMin() override { return m_HeightMin; }
    float heightPreferred() override { return m_HeightPreferred; }
    float heightFlexible() override { return m_HeightFlexible; }
    int32_t sizePriority() override { return m_SizePriority; }
    bool excludeFromLayout() override { return m_ExcludeFromLayout; }

    void SetExcludeFromLayout(bool v);
    void SetWidthMin(float v);
    void SetHeightMin(float v);
    void SetWidthPreferred(float v);
    void SetHeightPreferred(float v);
    void SetWidthFlexible(float v);
    void SetHeightFlexible(float v);
    void SetSizePriority(int32_t v);
    void MarkDirty();

    // The changes after which the reported sizes may have to be read again.
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override { MarkDirty(); }
    void OnBeforeTransformParentChanged() override { MarkDirty(); }
    void OnDidApplyAnimationProperties() override { MarkDirty(); }
};
} // namespace OrvexEngine::UI
