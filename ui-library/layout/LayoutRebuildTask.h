#pragma once
// One deferred rebuild of the smallest subtree holding everything a change
// affects: a report climbs to the outermost enclosing active layout group,
// one task per root is queued for the rebuild queue's layout stage, and the
// task then runs the four passes over the root's subtree: sizes of widths
// (children first), drives of widths (parents first), then the same for
// heights, since heights may depend on widths.
//
// The rectangles are reached as transforms here; the rect transform's own
// geometry is applied by the drivers.

#include "ui-library/drawing/UIRebuildQueue.h"
#include "ui-library/layout/LayoutInterfaces.h"

namespace OrvexEngine::UI
{
using ComponentList = System::Collections::Generic::List<Ref<Component>>;

class LayoutRebuildTask : public System::Object, public RebuildableElement
{
    ZALTRO_DECLARE(LayoutRebuildTask)
public:
    Ref<Transform> root;
    int32_t rootHash;

    void ctor() {}
    static void MarkForRebuild(Ref<Transform> rect);
    static void RebuildNow(Ref<Transform> rect);
    static void OnDrivenPropertiesReapplied(Ref<Transform> rect) { MarkForRebuild(rect); }
    void Initialize(Ref<Transform> rect);
    void Reset();

    void PerformStage(RebuildStage stage) override;
    Ref<Transform> GetTransform() override { return root; }
    void LayoutPassDone() override;
    void GraphicPassDone() override {}
    bool IsDestroyedElement() override { return root == nullptr; }

    int32_t GetHashCode() override { return rootHash; }
    bool Equals(System::Object* other) override;
    Ref<System::String> ToString() override;

    static bool IsDisabledBehaviour(const Ref<Component>& c);

private:
    static Ref<ObjectPool<LayoutRebuildTask>> Pool();
    static void MarkRoot(Ref<Transform> root);
    template <class F> static void SizePass(Ref<Transform> rect, F action);
    template <class F> static void DrivePass(Ref<Transform> rect, F action);
};
} // namespace OrvexEngine::UI
