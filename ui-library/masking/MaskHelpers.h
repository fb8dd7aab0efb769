#pragma once
// The hierarchy searches that stencil masks and rectangular clippers share:
// the root sorting canvas, how many enabled masks lie between an element and
// it, which clipper an element belongs to, and the chain of clippers above a
// clipper. Every search borrows its lists from the shared pools.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/Transform.h"

namespace OrvexEngine::UI
{
class UIRectMask2D;
class ClippableElement;

class MaskHelpers : public System::Object
{
    ZALTRO_DECLARE(MaskHelpers)
public:
    using ClipperList = System::Collections::Generic::List<Ref<UIRectMask2D>>;

    // Every stencil-maskable element below the component (not on its own
    // object) recomputes its stencil state.
    static void NotifyStencilChanged(Ref<Component> component);
    // Every clippable element below the component looks for its clipper again.
    static void NotifyClipChanged(Ref<Component> component);
    // The nearest canvas that overrides sorting, else the outermost canvas.
    static Ref<Transform> FindRootSortCanvas(Ref<Transform> start);
    // Enabled masks on the ancestors of `transform`, up to and including `stopAfter`.
    static int32_t GetStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter);
    static bool IsDescendantOrSelf(Ref<Transform> ancestor, Ref<Transform> transform);
    static Ref<UIRectMask2D> GetClipperFor(Ref<ClippableElement> clippable);
    // The usable clippers of `clipper`'s object and its ancestors, outermost first.
    static void GetClippersFor(Ref<UIRectMask2D> clipper, Ref<ClipperList> output);
};
} // namespace OrvexEngine::UI
