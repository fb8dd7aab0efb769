/*
 * Answers what size an element wants by asking the enabled size sources on its game object and
 * letting one of them win. Each query borrows a pooled list, filters it into an array of raw
 * pointers and picks a winner with a selector function that reads one of six sizes. The
 * single-value queries repeat the look-up each time, while the combined one does it once for all
 * three sizes of an axis. The raw pointers may be used only until the list goes back to the pool.
 */
#include "ui-library/layout/LayoutSizeQuery.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// These six wrappers turn interface calls into plain functions, so that one Pick serves every size
// through a Selector pointer.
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

// The fallback of 0 applies when no source has an opinion.
float LayoutSizeQuery::MinWidth(Ref<Transform> rect)
{
    return Resolve(rect, &WidthMin, 0);
}
float LayoutSizeQuery::PreferredWidth(Ref<Transform> rect)
{
    // Min and preferred may be won by different sources, so preferred can come out lower: min 50
    // and preferred 30 give 50.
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
    // For callers that need the value but not the component it came from.
    Ref<ILayoutSizeSource> ignored;
    return Resolve(rect, selector, fallback, ignored);
}

namespace
{
// The enabled size sources among the collected components, in order: a
// disabled behaviour has no opinion.
int32_t EnabledSources(const Ref<LayoutSizeQuery::ComponentList>& list, ILayoutSizeSource** out, int32_t capacity)
{
    int32_t n = 0;
    // The capacity check keeps writes inside the caller's array.
    for (int32_t i = 0; i < list->get_Count() && n < capacity; ++i)
    {
        Ref<Component> c = list->get_Item(i);
        // A component that is not a behaviour cannot be disabled and therefore counts.
        if (Ref<Behaviour> b = zaltro::IsInst<Behaviour>(c); b.get() && !b->get_isActiveAndEnabled())
            continue;
        out[n++] = zaltro::Cast<ILayoutSizeSource>(c).get();
    }
    return n;
}

// Among those with an opinion (0 or more) the highest priority wins, among
// equal priorities the largest value.
float Pick(ILayoutSizeSource* const* sources, int32_t n, LayoutSizeQuery::Selector selector, float fallback,
           ILayoutSizeSource** source)
{
    *source = nullptr;
    float best = fallback;
    int32_t bestPriority = INT_MIN;
    for (int32_t i = 0; i < n; ++i)
    {
        ILayoutSizeSource* s = sources[i];
        const int32_t p = s->sizePriority();
        // Outranked sources are dropped before the selector runs, so their size is not even
        // computed.
        if (p < bestPriority)
            continue;
        const float v = selector(s);
        // Skipping here leaves bestPriority alone: a source of priority 2 reporting -1 does not
        // stop one of priority 1 reporting 40.
        if (v < 0)
            continue;
        if (p > bestPriority)
        {
            // The first opinion replaces the fallback even when it is smaller, and so does a
            // higher priority with a smaller value.
            best = v;
            bestPriority = p;
            *source = s;
        }
        else if (v > best)
        {
            // The comparison is strict, so among equal values the earliest component stays the
            // source.
            best = v;
            *source = s;
        }
    }
    return best;
}

// A game object holds a handful of components; a longer list of size
// sources (possible, if unusual) takes the slow road through a managed list.
constexpr int32_t kInlineSources = 16;

// The rect's size sources in component order, asked of the rect itself (the
// component's list search, one call into the engine).
void CollectSizeSources(const Ref<Transform>& rect, const Ref<LayoutSizeQuery::ComponentList>& list)
{
    rect->GetComponents(GameObject::TypeOf<ILayoutSizeSource>(), Ref<System::Object>(list.get()));
}
} // namespace

// Also reports which source won, or null when the fallback stands. A null rect returns 0 without
// looking at the fallback.
float LayoutSizeQuery::Resolve(Ref<Transform> rect, Selector selector, float fallback, Ref<ILayoutSizeSource>& source)
{
    source = nullptr;
    if (rect == nullptr)
        return 0;
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    CollectSizeSources(rect, list);
    float best = fallback;
    // Up to 16 sources fit in an array on the stack, which spares the common case a heap
    // allocation.
    if (list->get_Count() <= kInlineSources)
    {
        ILayoutSizeSource* sources[kInlineSources];
        const int32_t n = EnabledSources(list, sources, kInlineSources);
        ILayoutSizeSource* picked = nullptr;
        best = Pick(sources, n, selector, fallback, &picked);
        // The winner is stored in a reference before the list that holds it is released.
        source = Ref<ILayoutSizeSource>(picked);
    }
    else
    {
        std::vector<ILayoutSizeSource*> sources(size_t(list->get_Count()));
        const int32_t n = EnabledSources(list, sources.data(), list->get_Count());
        ILayoutSizeSource* picked = nullptr;
        best = Pick(sources.data(), n, selector, fallback, &picked);
        source = Ref<ILayoutSizeSource>(picked);
    }
    ListPool<Ref<Component>>::Release(list);
    return best;
}

// Meant for groups that need all three sizes of a child: one component search instead of the five
// that separate preferred, min and flexible queries would take.
LayoutSizeQuery::AxisSizes LayoutSizeQuery::Sizes(Ref<Transform> rect, int32_t axis)
{
    if (rect == nullptr)
        return {0, 0, 0};
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    CollectSizeSources(rect, list);
    std::vector<ILayoutSizeSource*> heap;
    ILayoutSizeSource* inlineSources[kInlineSources];
    // Points at either the stack array or the vector, so the picks below need only one path. The
    // vector must not be resized after this.
    ILayoutSizeSource** sources = inlineSources;
    int32_t capacity = kInlineSources;
    if (list->get_Count() > kInlineSources)
    {
        heap.resize(size_t(list->get_Count()));
        sources = heap.data();
        capacity = list->get_Count();
    }
    const int32_t n = EnabledSources(list, sources, capacity);
    ILayoutSizeSource* picked = nullptr;
    // The winner is not needed here, so picked is simply overwritten by each call.
    const float min = Pick(sources, n, axis == 0 ? &WidthMin : &HeightMin, 0, &picked);
    const float preferred = Pick(sources, n, axis == 0 ? &WidthPreferred : &HeightPreferred, 0, &picked);
    const float flexible = Pick(sources, n, axis == 0 ? &WidthFlexible : &HeightFlexible, 0, &picked);
    // The list keeps the sources reachable until their last call.
    ListPool<Ref<Component>>::Release(list);
    // Applies the same floor as PreferredWidth and PreferredHeight.
    return {min, std::max(min, preferred), flexible};
}
} // namespace OrvexEngine::UI

// Abstract and sealed together are how a static class appears in managed metadata, so no instance
// can be created.
ZALTRO_CLASS_NAMED(OrvexEngine::UI::LayoutSizeQuery, "OrvexEngine.UI", "LayoutSizeQuery", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
