#include "ui-library/layout/LayoutGroups.h"

#include "System/Collections/IEnumerator.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "ui-library/layout/LayoutSizeQuery.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
// One frame's wait before asking for a rebuild: a group marked while the
// layout pass runs must not join the pass that is changing it.
class DelayedRebuild final : public System::Object, public System::Collections::IEnumerator
{
    ZALTRO_DECLARE(DelayedRebuild)
public:
    Ref<Transform> rect;
    int32_t step;
    bool MoveNext() override
    {
        if (step++ == 0)
            return true;
        LayoutRebuildTask::MarkForRebuild(rect);
        return false;
    }
    Ref<System::Object> get_Current() override { return nullptr; }
    void Reset() override {}
};
} // namespace

void LayoutGroupBase::ctor()
{
    UIComponentBase::ctor();
    innerMargin = zaltro::New<RectOffset>();
    layoutChildren = zaltro::New<TransformList>();
}

Ref<Transform> LayoutGroupBase::RectTransform()
{
    if (cachedRectTransform == nullptr)
        cachedRectTransform = get_transform();
    return cachedRectTransform;
}

void LayoutGroupBase::SetTotals(int axis, float min, float preferred, float flexible)
{
    RectGeometry::SetAlong(totalMin, axis, min);
    RectGeometry::SetAlong(totalPreferred, axis, preferred);
    RectGeometry::SetAlong(totalFlexible, axis, flexible);
}

LayoutMath::Margin LayoutGroupBase::Margin()
{
    return {innerMargin->get_left(), innerMargin->get_right(), innerMargin->get_top(), innerMargin->get_bottom()};
}

void LayoutGroupBase::PlaceChild(Ref<Transform> child, int axis, float position, float size)
{
    if (child == nullptr)
        return;
    RectGeometry::SetInsetAndSizeFromParentEdge(child, axis == 0 ? RectGeometry::Edge::Left : RectGeometry::Edge::Top,
                                                position, size);
}

void LayoutGroupBase::PlaceChild(Ref<Transform> child, int axis, float position)
{
    if (child == nullptr)
        return;
    PlaceChild(child, axis, position, RectGeometry::Along(RectGeometry::SizeDelta(child), axis));
}

bool LayoutGroupBase::IsRootGroup()
{
    Ref<Transform> parent = get_transform()->get_parent();
    return parent == nullptr || !LayoutSizeQuery::HasImplementing<ILayoutGroupDriver>(parent->get_gameObject());
}

void LayoutGroupBase::MarkDirty()
{
    if (!IsActive())
        return;
    if (UIRebuildQueue::IsRebuildingLayout())
    {
        Ref<DelayedRebuild> wait = zaltro::New<DelayedRebuild>();
        wait->rect = RectTransform();
        StartCoroutine(Ref<System::Collections::IEnumerator>(wait.get()));
    }
    else
        LayoutRebuildTask::MarkForRebuild(RectTransform());
}

void LayoutGroupBase::CollectChildren()
{
    layoutChildren->Clear();
    Ref<ComponentList> list = ListPool<Ref<Component>>::Get();
    Ref<Transform> self = RectTransform();
    const int32_t n = self->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<Transform> child = self->GetChild(i);
        if (!RectGeometry::IsRect(child) || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        list->Clear();
        // Exclusions count whether or not they are enabled.
        LayoutSizeQuery::CollectImplementing<ILayoutExclusion>(child->get_gameObject(), list);
        bool takesPart = list->get_Count() == 0;
        for (int32_t j = 0; j < list->get_Count() && !takesPart; ++j)
            takesPart = !zaltro::Cast<ILayoutExclusion>(list->get_Item(j))->excludeFromLayout();
        if (takesPart)
            layoutChildren->Add(child);
    }
    ListPool<Ref<Component>>::Release(list);
}

void LayoutGroupBase::set_padding(Ref<RectOffset> v)
{
    const bool same = (innerMargin.get() == nullptr && v.get() == nullptr) ||
                      (innerMargin.get() != nullptr && innerMargin->Equals(zaltro::ToObject(v.get())));
    if (same)
        return;
    innerMargin = v;
    MarkDirty();
}

void LayoutGroupBase::set_childAlignment(int32_t v)
{
    SetProperty(childAnchor, v);
}

void LayoutGroupBase::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkDirty();
}

void LayoutGroupBase::OnDisable()
{
    LayoutRebuildTask::MarkForRebuild(RectTransform());
    UIComponentBase::OnDisable();
}

void LayoutGroupBase::OnRectTransformDimensionsChange()
{
    // A nested group is resized by its parent's layout; only a root reacts.
    if (IsRootGroup())
        MarkDirty();
}

void LinearLayoutGroup::ctor()
{
    LayoutGroupBase::ctor();
    expandChildWidth = expandChildHeight = true;
    controlChildWidth = controlChildHeight = true;
}

LayoutMath::ChildSizes LinearLayoutGroup::ChildSizes(Ref<Transform> child, int axis, bool controlSize, bool expand)
{
    LayoutMath::ChildSizes reported{0, 0, 0};
    float own = 0;
    if (controlSize)
    {
        const LayoutSizeQuery::AxisSizes s = LayoutSizeQuery::Sizes(child, axis);
        reported = {s.min, s.preferred, s.flexible};
    }
    else
        own = RectGeometry::Along(RectGeometry::SizeDelta(child), axis);
    return LayoutMath::LinearChildSizes(reported, own, controlSize, expand);
}

void LinearLayoutGroup::ComputeAxis(int axis, int main)
{
    const bool control = axis == 0 ? controlChildWidth : controlChildHeight;
    const bool expand = axis == 0 ? expandChildWidth : expandChildHeight;
    std::vector<LayoutMath::ChildSizes> sizes;
    for (int32_t i = 0; i < layoutChildren->get_Count(); ++i)
        sizes.push_back(ChildSizes(layoutChildren->get_Item(i), axis, control, expand));
    const LayoutMath::Totals t = LayoutMath::LinearTotals(sizes, Margin().Along(axis), spacing, axis == main);
    SetTotals(axis, t.min, t.preferred, t.flexible);
}

void LinearLayoutGroup::PlaceAxis(int axis, int main)
{
    const bool control = axis == 0 ? controlChildWidth : controlChildHeight;
    const bool expand = axis == 0 ? expandChildWidth : expandChildHeight;
    const float size = RectGeometry::SizeOf(RectTransform(), axis);
    std::vector<LayoutMath::ChildSizes> sizes;
    std::vector<float> own;
    for (int32_t i = 0; i < layoutChildren->get_Count(); ++i)
    {
        Ref<Transform> child = layoutChildren->get_Item(i);
        sizes.push_back(ChildSizes(child, axis, control, expand));
        own.push_back(RectGeometry::SizeOf(child, axis));
    }
    const LayoutMath::LinearSettings s{Margin(), childAnchor, spacing, control};
    const std::vector<LayoutMath::Placement> placed =
        axis == main ? LayoutMath::LinearPlaceMain(
                           sizes, own, {TotalMin(axis), TotalPreferred(axis), TotalFlexible(axis)}, size, s, axis)
                     : LayoutMath::LinearPlaceCross(sizes, own, size, s, axis);
    for (int32_t i = 0; i < layoutChildren->get_Count(); ++i)
    {
        if (control)
            PlaceChild(layoutChildren->get_Item(i), axis, placed[size_t(i)].position, placed[size_t(i)].size);
        else
            PlaceChild(layoutChildren->get_Item(i), axis, placed[size_t(i)].position);
    }
}

void GridLayoutGroup::ctor()
{
    LayoutGroupBase::ctor();
    cellExtent = Vector2{100, 100};
    fixedLineCount = 2;
}

LayoutMath::GridSettings GridLayoutGroup::Settings()
{
    return {Margin(),
            childAnchor,
            LayoutMath::GridCorner(firstCorner),
            LayoutMath::GridFill(fillAxis),
            cellExtent.x,
            cellExtent.y,
            cellSpacing.x,
            cellSpacing.y,
            LayoutMath::GridLines(lineRule),
            fixedLineCount};
}

void GridLayoutGroup::ComputeWidthInputs()
{
    LayoutGroupBase::ComputeWidthInputs();
    const LayoutMath::Totals t = LayoutMath::GridWidthTotals(Settings(), layoutChildren->get_Count());
    SetTotals(0, t.min, t.preferred, t.flexible);
}

void GridLayoutGroup::ComputeHeightInputs()
{
    const LayoutMath::Totals t =
        LayoutMath::GridHeightTotals(Settings(), layoutChildren->get_Count(), RectGeometry::SizeOf(RectTransform(), 0));
    SetTotals(1, t.min, t.preferred, t.flexible);
}

void GridLayoutGroup::PlaceCells(int axis)
{
    const int32_t n = layoutChildren->get_Count();
    if (axis == 0)
    {
        // The width pass only sizes the cells, anchored at the top left.
        for (int32_t i = 0; i < n; ++i)
        {
            Ref<Transform> child = layoutChildren->get_Item(i);
            RectGeometry::SetAnchorMin(child, Vector2{0, 1});
            RectGeometry::SetAnchorMax(child, Vector2{0, 1});
            RectGeometry::SetSizeDelta(child, cellExtent);
        }
        return;
    }
    const Rect r = RectGeometry::GetRect(RectTransform());
    const std::vector<LayoutMath::Placement> cells =
        LayoutMath::GridPlaceCells(Settings(), n, r.m_Width, r.m_Height, 1);
    // Each cell comes back as its left offset and its top offset.
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<Transform> child = layoutChildren->get_Item(i);
        PlaceChild(child, 0, cells[size_t(i)].position, cellExtent.x);
        PlaceChild(child, 1, cells[size_t(i)].size, cellExtent.y);
    }
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(DelayedRebuild, "OrvexEngine.UI", "LayoutGroupDelayedRebuild", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::NotPublic | zaltro::TypeAttr::Sealed)
{
    c.Implements<System::Collections::IEnumerator>();
    c.Field("rect", &DelayedRebuild::rect).Private();
    c.Field("step", &DelayedRebuild::step).Private();
}

ZALTRO_CLASS_NAMED(LayoutGroupBase, "OrvexEngine.UI", "LayoutGroupBase", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    using T = LayoutGroupBase;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<ILayoutSizeSource>();
    c.Implements<ILayoutDriver>();
    c.Implements<ILayoutGroupDriver>();
    c.Field("innerMargin", &T::innerMargin).Family().Attr<SerializeField>();
    c.Field("childAnchor", &T::childAnchor)
        .Family()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_Alignment");
    c.Field("cachedRectTransform", &T::cachedRectTransform).Private().NotSerialized();
    c.Field("totalMin", &T::totalMin).Private();
    c.Field("totalPreferred", &T::totalPreferred).Private();
    c.Field("totalFlexible", &T::totalFlexible).Private();
    c.Field("layoutChildren", &T::layoutChildren).Private().NotSerialized();
    c.Method<&T::OnTransformChildrenChanged>("OnTransformChildrenChanged");
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(LinearLayoutGroup, "OrvexEngine.UI", "LinearLayoutGroup", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    using T = LinearLayoutGroup;
    c.Base<LayoutGroupBase>();
    c.Field("spacing", &T::spacing).Family().Attr<SerializeField>();
    c.Field("expandChildWidth", &T::expandChildWidth).Family().Attr<SerializeField>();
    c.Field("expandChildHeight", &T::expandChildHeight).Family().Attr<SerializeField>();
    c.Field("controlChildWidth", &T::controlChildWidth).Family().Attr<SerializeField>();
    c.Field("controlChildHeight", &T::controlChildHeight).Family().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(HorizontalLayoutGroup, "OrvexEngine.UI", "HorizontalLayoutGroup", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<LinearLayoutGroup>();
    c.Ctor<&HorizontalLayoutGroup::ctor>();
}
ZALTRO_CLASS_NAMED(VerticalLayoutGroup, "OrvexEngine.UI", "VerticalLayoutGroup", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<LinearLayoutGroup>();
    c.Ctor<&VerticalLayoutGroup::ctor>();
}
ZALTRO_CLASS_NAMED(GridLayoutGroup, "OrvexEngine.UI", "GridLayoutGroup", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    using T = GridLayoutGroup;
    c.Base<LayoutGroupBase>();
    c.Field("firstCorner", &T::firstCorner).Family().Attr<SerializeField>();
    c.Field("fillAxis", &T::fillAxis).Family().Attr<SerializeField>();
    c.Field("cellExtent", &T::cellExtent).Family().Attr<SerializeField>();
    c.Field("cellSpacing", &T::cellSpacing).Family().Attr<SerializeField>();
    c.Field("lineRule", &T::lineRule).Family().Attr<SerializeField>();
    c.Field("fixedLineCount", &T::fixedLineCount).Family().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}
