#include "ui-library/layout/LayoutSizeQuery.h"

#include <algorithm>
#include <climits>

#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
float WidthMin(ILayoutSizeSource* s)
{
    return s->widthMin();
}
float WidthPreferred(ILayoutSizeSource* s)
{
    return s->widthPreferred();
}
float WidthFlexible(ILayoutSizeSource* s)
{
    return s->widthFlexible();
}
float HeightMin(ILayoutSizeSource* s)
{
    return s->heightMin();
}
float HeightPreferred(ILayoutSizeSource* s)
{
    return s->heightPreferred();
}
float HeightFlexible(ILayoutSizeSource* s)
{
    return s->heightFlexible();
}
} // namespace

float LayoutSizeQuery::MinWidth(Ref<Transform> rect)
{
    return Resolve(rect, &WidthMin, 0);
}
float LayoutSizeQuery::PreferredWidth(Ref<Transform> rect)
{
    return std::max(Resolve(rect, &WidthMin, 0), Resolve(rect, &WidthPreferred, 0));
}
float LayoutSizeQuery::FlexibleWidth(Ref<Transform> rect)
{
    return Resolve(rect, &WidthFlexible, 0);
}
float LayoutSizeQuery::MinHeight(Ref<Transform> rect)
{
    return Resolve(rect, &HeightMin, 0);
}
float LayoutSizeQuery::PreferredHeight(Ref<Transform> rect)
{
    return std::max(Resolve(rect, &HeightMin, 0), Resolve(rect, &HeightPreferred, 0));
}
float LayoutSizeQuery::FlexibleHeight(Ref<Transform> rect)
{
    return Resolve(rect, &HeightFlexible, 0);
}

float LayoutSizeQuery::Resolve(Ref<Transform> rect, Selector selector, float fallback)
{
    Ref<ILayoutSizeSource> ignored;
    return Resolve(rect, selector, fallback, ignored);
}

float LayoutSizeQuery::Resolve(Ref<Transform> rect, Selector selector, float fallback, Ref<ILayoutSizeSource>& source)
{
    source = nullptr;
    if (rect == nullptr)
        return 0;
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    CollectImplementing<ILayoutSizeSource>(rect->get_gameObject(), list);
    float best = fallback;
    int32_t bestPriority = INT_MIN;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Component> c = list->get_Item(i);
        if (Ref<Behaviour> b = zaltro::IsInst<Behaviour>(c); b.get() && !b->get_isActiveAndEnabled())
            continue;
        ILayoutSizeSource* s = zaltro::Cast<ILayoutSizeSource>(c).get();
        const int32_t p = s->sizePriority();
        if (p < bestPriority)
            continue;
        const float v = selector(s);
        if (v < 0)
            continue;
        if (p > bestPriority)
        {
            best = v;
            bestPriority = p;
            source = Ref<ILayoutSizeSource>(s);
        }
        else if (v > best)
        {
            best = v;
            source = Ref<ILayoutSizeSource>(s);
        }
    }
    ListPool<Ref<Component>>::Release(list);
    return best;
}
} // namespace OrvexEngine::UI

ZALTRO_CLASS_NAMED(OrvexEngine::UI::LayoutSizeQuery, "OrvexEngine.UI", "LayoutSizeQuery", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
