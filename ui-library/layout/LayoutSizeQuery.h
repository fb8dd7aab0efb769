#pragma once
// The size an element reports when several components of its game object
// report one: among those with an opinion (a value of 0 or more) the highest
// priority wins, and among equal priorities the largest value. Groups,
// fitters and scroll views read sizes only through here.

#include "core/events/Pools.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "ui-library/layout/LayoutInterfaces.h"

namespace OrvexEngine::UI
{
class LayoutSizeQuery : public System::Object
{
    ZALTRO_DECLARE(LayoutSizeQuery)
public:
    using Selector = float (*)(ILayoutSizeSource*);
    using ComponentList = System::Collections::Generic::List<Ref<Component>>;

    static float MinSize(Ref<Transform> rect, int32_t axis) { return axis == 0 ? MinWidth(rect) : MinHeight(rect); }
    static float PreferredSize(Ref<Transform> rect, int32_t axis)
    {
        return axis == 0 ? PreferredWidth(rect) : PreferredHeight(rect);
    }
    static float FlexibleSize(Ref<Transform> rect, int32_t axis)
    {
        return axis == 0 ? FlexibleWidth(rect) : FlexibleHeight(rect);
    }
    static float MinWidth(Ref<Transform> rect);
    static float PreferredWidth(Ref<Transform> rect);
    static float FlexibleWidth(Ref<Transform> rect);
    static float MinHeight(Ref<Transform> rect);
    static float PreferredHeight(Ref<Transform> rect);
    static float FlexibleHeight(Ref<Transform> rect);
    static float Resolve(Ref<Transform> rect, Selector selector, float fallback);
    static float Resolve(Ref<Transform> rect, Selector selector, float fallback, Ref<ILayoutSizeSource>& source);

    // The three sizes of one axis (preferred at least min), resolved from one
    // look-up of the element's size sources: what MinSize, PreferredSize and
    // FlexibleSize give one by one.
    struct AxisSizes
    {
        float min, preferred, flexible;
    };
    static AxisSizes Sizes(Ref<Transform> rect, int32_t axis);

    // Components of a game object that implement I, in component order; the
    // list's contents are replaced. The engine matches the interface itself,
    // so the other components cost neither a wrapper nor a type test here.
    template <class I> static void CollectImplementing(Ref<GameObject> go, Ref<ComponentList> results)
    {
        if (go == nullptr)
        {
            results->Clear();
            return;
        }
        go->GetComponents<I>(Ref<System::Object>(results.get()));
    }
    template <class I> static bool HasImplementing(Ref<GameObject> go)
    {
        Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
        CollectImplementing<I>(go, list);
        const bool any = list->get_Count() > 0;
        ListPool<Ref<Component>>::Release(list);
        return any;
    }
};
} // namespace OrvexEngine::UI
