#include "ui-library/layout/LayoutElement.h"

#include "core/objects/MarkerAttributes.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
void LayoutElement::ctor()
{
    UIComponentBase::ctor();
    m_WidthMin = m_HeightMin = m_WidthPreferred = m_HeightPreferred = m_WidthFlexible = m_HeightFlexible = -1;
    m_SizePriority = 1;
}

void LayoutElement::MarkDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildTask::MarkForRebuild(get_transform());
}

void LayoutElement::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkDirty();
}

void LayoutElement::OnDisable()
{
    // Disabled, the element is no longer active: its layout is asked for
    // directly so that the sizes it overrode are read again.
    LayoutRebuildTask::MarkForRebuild(get_transform());
    UIComponentBase::OnDisable();
}

#define ORVEX_LAYOUT_ELEMENT_SETTER(Name, Type, Field)                                                                 \
    void LayoutElement::Name(Type v)                                                                                   \
    {                                                                                                                  \
        if (PropertyChangeHelper::SetValue(Field, v))                                                                  \
            MarkDirty();                                                                                               \
    }
ORVEX_LAYOUT_ELEMENT_SETTER(SetExcludeFromLayout, bool, m_ExcludeFromLayout)
ORVEX_LAYOUT_ELEMENT_SETTER(SetWidthMin, float, m_WidthMin)
ORVEX_LAYOUT_ELEMENT_SETTER(SetHeightMin, float, m_HeightMin)
ORVEX_LAYOUT_ELEMENT_SETTER(SetWidthPreferred, float, m_WidthPreferred)
ORVEX_LAYOUT_ELEMENT_SETTER(SetHeightPreferred, float, m_HeightPreferred)
ORVEX_LAYOUT_ELEMENT_SETTER(SetWidthFlexible, float, m_WidthFlexible)
ORVEX_LAYOUT_ELEMENT_SETTER(SetHeightFlexible, float, m_HeightFlexible)
ORVEX_LAYOUT_ELEMENT_SETTER(SetSizePriority, int32_t, m_SizePriority)
#undef ORVEX_LAYOUT_ELEMENT_SETTER
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(LayoutElement, "OrvexEngine.UI", "LayoutElement", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using T = LayoutElement;
    using OrvexEngine::SerializeField;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<ILayoutSizeSource>();
    c.Implements<ILayoutExclusion>();
    c.Field("excludeFromLayout", &T::m_ExcludeFromLayout).Private().Attr<SerializeField>();
    c.Field("widthMin", &T::m_WidthMin).Private().Attr<SerializeField>();
    c.Field("heightMin", &T::m_HeightMin).Private().Attr<SerializeField>();
    c.Field("widthPreferred", &T::m_WidthPreferred).Private().Attr<SerializeField>();
    c.Field("heightPreferred", &T::m_HeightPreferred).Private().Attr<SerializeField>();
    c.Field("widthFlexible", &T::m_WidthFlexible).Private().Attr<SerializeField>();
    c.Field("heightFlexible", &T::m_HeightFlexible).Private().Attr<SerializeField>();
    c.Field("sizePriority", &T::m_SizePriority).Private().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}
