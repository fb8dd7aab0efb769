/*
 * Walks the transform hierarchy to answer questions about stencil masks and rectangular clippers.
 * A masked element first asks for its root canvas, then passes that to the depth count as the
 * stopping point. Clipper lookups climb the same parent chain and reject clippers that a
 * self-sorting canvas separates from the element. The two notify calls run downwards instead and
 * make the elements below repeat these searches. Nothing is remembered between calls, since the
 * lists are borrowed and released within each one.
 */
#include "ui-library/masking/MaskHelpers.h"

#include "core/events/Pools.h"
#include "core/objects/GameObject.h"
#include "ui-library/masking/MaskableUIDrawable.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/masking/UIRectMask2D.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
using ComponentList = System::Collections::Generic::List<Ref<Component>>;

// The components of type T on `go` and its active ancestors, nearest first.
template <class T> Ref<ComponentList> InParents(const Ref<GameObject>& go)
{
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    go->GetComponentsInParent<T>(false, Ref<System::Object>(list.get()));
    return list;
}

template <class I, class Notify> void NotifyBelow(const Ref<Component>& component, Notify notify)
{
    Ref<GameObject> own = component->get_gameObject();
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    own->GetComponentsInChildren<Component>(false, Ref<System::Object>(list.get()));
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Component> c = list->get_Item(i);
        if (c == nullptr || c->get_gameObject() == own)
            continue;
        if (Ref<I> target = zaltro::IsInst<I>(c); target.get() != nullptr)
            notify(target);
    }
    ListPool<Ref<Component>>::Release(list);
}

// A canvas that sorts on its own hides the clippers above it.
bool CutOffByCanvas(const Ref<ComponentList>& canvases, const Ref<UIRectMask2D>& clipper)
{
    // Clipper and canvases lie on one ancestor chain, so a clipper that is not on or under the
    // canvas must be above it. With the chain clipper > canvas > element, an overriding canvas
    // cuts the clipper off; with canvas > clipper > element it does not.
    for (int32_t i = canvases->get_Count() - 1; i >= 0; --i)
    {
        Ref<Canvas> canvas = zaltro::Cast<Canvas>(canvases->get_Item(i));
        if (canvas->get_overrideSorting() &&
            !MaskHelpers::IsDescendantOrSelf(canvas->get_transform(), clipper->get_transform()))
            return true;
    }
    return false;
}
} // namespace

void MaskHelpers::NotifyStencilChanged(Ref<Component> component)
{
    NotifyBelow<StencilMaskable>(component, [](const Ref<StencilMaskable>& m) { m->RefreshMasking(); });
}

void MaskHelpers::NotifyClipChanged(Ref<Component> component)
{
    NotifyBelow<ClippableElement>(component, [](const Ref<ClippableElement>& c) { c->RefreshClipParent(); });
}

Ref<Transform> MaskHelpers::FindRootSortCanvas(Ref<Transform> start)
{
    Ref<ComponentList> canvases = InParents<Canvas>(start->get_gameObject());
    Ref<Canvas> chosen;
    // Each step overwrites the choice, so without an overriding canvas the loop ends on the last,
    // outermost one. With no canvas at all the result is null, and GetStencilDepth then climbs to
    // the top of the hierarchy.
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        chosen = zaltro::Cast<Canvas>(canvases->get_Item(i));
        if (chosen->get_overrideSorting())
            break;
    }
    ListPool<Ref<Component>>::Release(canvases);
    return chosen.get() != nullptr ? chosen->get_transform() : Ref<Transform>(nullptr);
}

int32_t MaskHelpers::GetStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter)
{
    int32_t depth = 0;
    if (transform == stopAfter)
        return depth;
    Ref<ComponentList> masks = ListPool<Ref<Component>>::Get();
    for (Ref<Transform> t = transform->get_parent(); t != nullptr; t = t->get_parent())
    {
        masks->Clear();
        t->get_gameObject()->GetComponents<UIMask>(Ref<System::Object>(masks.get()));
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            Ref<UIMask> mask = zaltro::Cast<UIMask>(masks->get_Item(i));
            if (mask != nullptr && mask->MaskEnabled() && mask->GetDrawable()->IsActive())
            {
                ++depth;
                // One enabled mask is enough: the depth counts objects that mask, not mask
                // components.
                break;
            }
        }
        // Tested after counting, so a mask on `stopAfter` itself is included. Masks on the parent
        // and on `stopAfter` give 2.
        if (t == stopAfter)
            break;
    }
    ListPool<Ref<Component>>::Release(masks);
    return depth;
}

bool MaskHelpers::IsDescendantOrSelf(Ref<Transform> ancestor, Ref<Transform> transform)
{
    if (ancestor == nullptr || transform == nullptr)
        return false;
    for (Ref<Transform> t = transform; t != nullptr; t = t->get_parent())
        if (t == ancestor)
            return true;
    return false;
}

Ref<UIRectMask2D> MaskHelpers::GetClipperFor(Ref<ClippableElement> clippable)
{
    Ref<GameObject> own = clippable->GetRectTransform()->get_gameObject();
    Ref<ComponentList> clippers = InParents<UIRectMask2D>(own);
    Ref<ComponentList> canvases = ListPool<Ref<Component>>::Get();
    Ref<UIRectMask2D> answer;
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
    {
        Ref<UIRectMask2D> clipper = zaltro::Cast<UIRectMask2D>(clippers->get_Item(i));
        // An element is not clipped by a clipper on its own object, so the search moves on to the
        // next one up.
        if (clipper->get_gameObject() == own || !clipper->get_isActiveAndEnabled())
            continue;
        own->GetComponentsInParent<Canvas>(false, Ref<System::Object>(canvases.get()));
        if (!CutOffByCanvas(canvases, clipper))
            answer = clipper;
        // Only the nearest usable clipper is considered. If a canvas cuts it off the answer stays
        // null, as that canvas also separates the element from clippers further up.
        break;
    }
    ListPool<Ref<Component>>::Release(canvases);
    ListPool<Ref<Component>>::Release(clippers);
    return answer;
}

void MaskHelpers::GetClippersFor(Ref<UIRectMask2D> clipper, Ref<ClipperList> output)
{
    output->Clear();
    Ref<ComponentList> clippers = InParents<UIRectMask2D>(clipper->get_gameObject());
    if (clippers->get_Count() == 0)
    {
        ListPool<Ref<Component>>::Release(clippers);
        return;
    }
    Ref<ComponentList> canvases = InParents<Canvas>(clipper->get_gameObject());
    // The list runs nearest first, so reading it backwards gives the outermost-first order. A
    // clipper that is cut off is skipped without ending the loop, because nearer ones may still
    // apply.
    for (int32_t i = clippers->get_Count() - 1; i >= 0; --i)
    {
        Ref<UIRectMask2D> c = zaltro::Cast<UIRectMask2D>(clippers->get_Item(i));
        if (!c->IsActive())
            continue;
        if (!CutOffByCanvas(canvases, c))
            output->Add(c);
    }
    ListPool<Ref<Component>>::Release(canvases);
    ListPool<Ref<Component>>::Release(clippers);
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

// Abstract together with sealed is how .NET metadata marks a static class.
ZALTRO_CLASS_NAMED(MaskHelpers, "OrvexEngine.UI", "MaskHelpers", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Sealed)
{
}
