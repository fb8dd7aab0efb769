#pragma once
// Layout groups size and place the direct children of their element: linear
// groups line them up along one axis (horizontal or vertical), the grid
// places equal cells in rows and columns. The rebuild task drives them: size
// computations children first, then placements parents first. The numbers
// come from LayoutMath.

#include "System/Collections/Generic/List.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/events/UIComponentBase.h"
#include "ui-library/layout/LayoutInterfaces.h"
#include "ui-library/layout/LayoutMath.h"

namespace OrvexEngine::UI
{
using TransformList = System::Collections::Generic::List<Ref<Transform>>;

class LayoutGroupBase : public EventSystems::UIComponentBase,
                        public ILayoutSizeSource,
                        public ILayoutDriver,
                        public ILayoutGroupDriver
{
    ZALTRO_DECLARE(LayoutGroupBase)
public:
    Ref<RectOffset> innerMargin;
    int32_t childAnchor;
    Ref<Transform> cachedRectTransform;
    Vector2 totalMin;
    Vector2 totalPreferred;
    Vector2 totalFlexible;
    Ref<TransformList> layoutChildren;

    void ctor();
    Ref<Transform> RectTransform();
    Ref<TransformList> Children() { return layoutChildren; }

    void ComputeWidthInputs() override { CollectChildren(); }
    float widthMin() override { return totalMin.x; }
    float widthPreferred() override { return totalPreferred.x; }
    float widthFlexible() override { return totalFlexible.x; }
    float heightMin() override { return totalMin.y; }
    float heightPreferred() override { return totalPreferred.y; }
    float heightFlexible() override { return totalFlexible.y; }
    int32_t sizePriority() override { return 0; }

    float TotalMin(int axis) { return axis == 0 ? totalMin.x : totalMin.y; }
    float TotalPreferred(int axis) { return axis == 0 ? totalPreferred.x : totalPreferred.y; }
    float TotalFlexible(int axis) { return axis == 0 ? totalFlexible.x : totalFlexible.y; }
    void SetTotals(int axis, float min, float preferred, float flexible);
    float AlignmentFraction(int axis) { return LayoutMath::AlignmentFraction(childAnchor, axis); }
    LayoutMath::Margin Margin();
    void PlaceChild(Ref<Transform> child, int axis, float position, float size);
    void PlaceChild(Ref<Transform> child, int axis, float position);
    bool IsRootGroup();
    void MarkDirty();
    void CollectChildren();

    void set_padding(Ref<RectOffset> v);
    void set_childAlignment(int32_t v);

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override { MarkDirty(); }
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() { MarkDirty(); }

protected:
    template <class T> void SetProperty(T& field, T value)
    {
        if (PropertyChangeHelper::SetValue(field, value))
            MarkDirty();
    }
};

class LinearLayoutGroup : public LayoutGroupBase
{
    ZALTRO_DECLARE(LinearLayoutGroup)
public:
    float spacing;
    bool expandChildWidth;
    bool expandChildHeight;
    bool controlChildWidth;
    bool controlChildHeight;

    void ctor();
    void set_spacing(float v) { SetProperty(spacing, v); }
    void set_childForceExpandWidth(bool v) { SetProperty(expandChildWidth, v); }
    void set_childForceExpandHeight(bool v) { SetProperty(expandChildHeight, v); }
    void set_childControlWidth(bool v) { SetProperty(controlChildWidth, v); }
    void set_childControlHeight(bool v) { SetProperty(controlChildHeight, v); }

    LayoutMath::ChildSizes ChildSizes(Ref<Transform> child, int axis, bool controlSize, bool expand);
    void ComputeAxis(int axis, int main);
    void PlaceAxis(int axis, int main);
};

class HorizontalLayoutGroup : public LinearLayoutGroup
{
    ZALTRO_DECLARE(HorizontalLayoutGroup)
public:
    void ctor() { LinearLayoutGroup::ctor(); }
    void ComputeWidthInputs() override
    {
        LayoutGroupBase::ComputeWidthInputs();
        ComputeAxis(0, 0);
    }
    void ComputeHeightInputs() override { ComputeAxis(1, 0); }
    void DriveWidth() override { PlaceAxis(0, 0); }
    void DriveHeight() override { PlaceAxis(1, 0); }
};

class VerticalLayoutGroup : public LinearLayoutGroup
{
    ZALTRO_DECLARE(VerticalLayoutGroup)
public:
    void ctor() { LinearLayoutGroup::ctor(); }
    void ComputeWidthInputs() override
    {
        LayoutGroupBase::ComputeWidthInputs();
        ComputeAxis(0, 1);
    }
    void ComputeHeightInputs() override { ComputeAxis(1, 1); }
    void DriveWidth() override { PlaceAxis(0, 1); }
    void DriveHeight() override { PlaceAxis(1, 1); }
};

class GridLayoutGroup : public LayoutGroupBase
{
    ZALTRO_DECLARE(GridLayoutGroup)
public:
    int32_t firstCorner;
    int32_t fillAxis;
    Vector2 cellExtent;
    Vector2 cellSpacing;
    int32_t lineRule;
    int32_t fixedLineCount;

    void ctor();
    void set_startCorner(int32_t v) { SetProperty(firstCorner, v); }
    void set_startAxis(int32_t v) { SetProperty(fillAxis, v); }
    void set_cellSize(Vector2 v) { SetProperty(cellExtent, v); }
    void set_spacing(Vector2 v) { SetProperty(cellSpacing, v); }
    void set_constraint(int32_t v) { SetProperty(lineRule, v); }
    // At least one line.
    void set_constraintCount(int32_t v) { SetProperty(fixedLineCount, v < 1 ? 1 : v); }

    LayoutMath::GridSettings Settings();
    void ComputeWidthInputs() override;
    void ComputeHeightInputs() override;
    void DriveWidth() override { PlaceCells(0); }
    void DriveHeight() override { PlaceCells(1); }
    void PlaceCells(int axis);
};
} // namespace OrvexEngine::UI
