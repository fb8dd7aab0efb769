#pragma once
// Elements that size themselves: the content size fitter to the minimum or
// preferred size its own element reports, per axis, in the layout's drive
// passes (before the element's group places children inside the new size);
// the aspect ratio fitter to a width-to-height ratio, directly, whenever it
// or its rectangle changes.

#include "ui-library/events/UIComponentBase.h"
#include "ui-library/layout/LayoutInterfaces.h"
#include "ui-library/layout/LayoutMath.h"

namespace OrvexEngine::UI
{
enum class SizeFitRule : int32_t
{
    NoFit = 0,
    FitMin = 1,
    FitPreferred = 2,
};
ZALTRO_DECLARE_ENUM(SizeFitRule)

class ContentSizeFitter : public EventSystems::UIComponentBase, public ILayoutDriver, public ILayoutSelfDriver
{
    ZALTRO_DECLARE(ContentSizeFitter)
public:
    SizeFitRule widthFit;
    SizeFitRule heightFit;
    Ref<Transform> cachedRectTransform;

    void ctor() { UIComponentBase::ctor(); }
    SizeFitRule GetWidthFit() { return widthFit; }
    SizeFitRule GetHeightFit() { return heightFit; }
    void SetWidthFit(SizeFitRule v);
    void SetHeightFit(SizeFitRule v);
    void MarkDirty();
    void FitAxis(int axis);
    void DriveWidth() override { FitAxis(0); }
    void DriveHeight() override { FitAxis(1); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { MarkDirty(); }

private:
    Ref<Transform> Rect();
};

class AspectRatioFitter : public EventSystems::UIComponentBase, public ILayoutSelfDriver, public ILayoutDriver
{
    ZALTRO_DECLARE(AspectRatioFitter)
public:
    LayoutMath::AspectMode fitMode;
    float targetRatio;

    void ctor();
    void SetFitMode(LayoutMath::AspectMode v);
    void SetTargetRatio(float v);
    void MarkDirty() { ApplyFit(); }
    void ApplyFit();
    // The layout passes do nothing: the fitter applies itself directly.
    void DriveWidth() override {}
    void DriveHeight() override {}

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { ApplyFit(); }
};
} // namespace OrvexEngine::UI
