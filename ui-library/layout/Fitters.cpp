/*
 * Two components that set the size of their own rectangle: one from the minimum or preferred size
 * of its content, the other from a fixed ratio of width to height. The content fitter does not
 * resize when a setting changes; it marks its rectangle for a layout rebuild, and FitAxis then
 * sets one axis per call. The aspect fitter computes its size directly in ApplyFit, which OnEnable
 * calls. Both mark the rectangle for a rebuild when they are disabled.
 */
#include "ui-library/layout/Fitters.h"

#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "ui-library/layout/LayoutSizeQuery.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
Ref<Transform> ContentSizeFitter::Rect()
{
    // Looked up on first use and kept, so callers go through Rect() and not the field, which may
    // still be null.
    if (cachedRectTransform == nullptr)
        cachedRectTransform = get_transform();
    return cachedRectTransform;
}

void ContentSizeFitter::SetWidthFit(SizeFitRule v)
{
    // SetValue both stores the value and reports whether to go on, so setting the same rule again
    // does not ask for another rebuild.
    if (PropertyChangeHelper::SetValue(widthFit, v))
        MarkDirty();
}

void ContentSizeFitter::SetHeightFit(SizeFitRule v)
{
    if (PropertyChangeHelper::SetValue(heightFit, v))
        MarkDirty();
}

void ContentSizeFitter::MarkDirty()
{
    // While inactive nothing is queued; the new rule is already stored, and OnEnable marks the
    // rectangle later.
    if (!IsActive())
        return;
    LayoutRebuildTask::MarkForRebuild(Rect());
}

void ContentSizeFitter::FitAxis(int axis)
{
    // Axis 0 is the width, and any other value is taken as the height.
    const SizeFitRule mode = axis == 0 ? widthFit : heightFit;
    if (mode == SizeFitRule::NoFit)
        return;
    // NoFit has already returned, so whatever is not FitMin uses the preferred size.
    const float size = mode == SizeFitRule::FitMin ? LayoutSizeQuery::MinSize(Rect(), axis)
                                                   : LayoutSizeQuery::PreferredSize(Rect(), axis);
    RectGeometry::SetSizeWithCurrentAnchors(Rect(), axis, size);
}

void ContentSizeFitter::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkDirty();
}

void ContentSizeFitter::OnDisable()
{
    // Calls MarkForRebuild directly, because MarkDirty would drop the request if the component
    // already counts as inactive.
    LayoutRebuildTask::MarkForRebuild(Rect());
    UIComponentBase::OnDisable();
}

void AspectRatioFitter::ctor()
{
    UIComponentBase::ctor();
    // The ratio is width over height, so 1 means a square. HeightFromWidth divides by it, which
    // makes 0 unusable there.
    targetRatio = 1;
}

void AspectRatioFitter::SetFitMode(LayoutMath::AspectMode v)
{
    if (PropertyChangeHelper::SetValue(fitMode, v))
        MarkDirty();
}

void AspectRatioFitter::SetTargetRatio(float v)
{
    if (PropertyChangeHelper::SetValue(targetRatio, v))
        MarkDirty();
}

void AspectRatioFitter::ApplyFit()
{
    if (!IsActive())
        return;
    Ref<Transform> rect = get_transform();
    const float r = targetRatio;
    switch (fitMode)
    {
    case LayoutMath::AspectMode::Off:
        return;
    case LayoutMath::AspectMode::HeightFromWidth:
        // The width is kept and the height follows: a width of 200 at ratio 2 gives a height of
        // 100.
        RectGeometry::SetSizeWithCurrentAnchors(rect, 1, RectGeometry::SizeOf(rect, 0) / r);
        return;
    case LayoutMath::AspectMode::WidthFromHeight:
        // The reverse case: a height of 100 at ratio 2 gives a width of 200.
        RectGeometry::SetSizeWithCurrentAnchors(rect, 0, RectGeometry::SizeOf(rect, 1) * r);
        return;
    case LayoutMath::AspectMode::FitInside:
    case LayoutMath::AspectMode::CoverParent:
    {
        // Stretched over the parent and centred on it; the delta makes up
        // the difference between the fitted size and the parent's.
        RectGeometry::SetAnchorMin(rect, Vector2{0, 0});
        RectGeometry::SetAnchorMax(rect, Vector2{1, 1});
        RectGeometry::SetAnchoredPosition(rect, Vector2{0, 0});
        const Vector2 parent = RectGeometry::ParentSize(rect);
        float x = 0, y = 0;
        LayoutMath::AspectParentFit(fitMode, r, parent.x, parent.y, x, y);
        // With the anchors on the parent's corners, the size is the parent's plus this delta, so
        // the anchors must be set first. For a parent of 400 by 300 and a fitted size of 400 by
        // 200 the delta is 0 and -100.
        RectGeometry::SetSizeDelta(rect, Vector2{x - parent.x, y - parent.y});
        return;
    }
    }
}

void AspectRatioFitter::OnEnable()
{
    UIComponentBase::OnEnable();
    ApplyFit();
}

void AspectRatioFitter::OnDisable()
{
    LayoutRebuildTask::MarkForRebuild(get_transform());
    UIComponentBase::OnDisable();
}

ZALTRO_ENUM(SizeFitRule, "OrvexEngine.UI", "SizeFitRule", "OrvexEngine.UI.dll")
{
    c.Value("NoFit", 0);
    c.Value("FitMin", 1);
    c.Value("FitPreferred", 2);
}
} // namespace OrvexEngine::UI

namespace OrvexEngine::UI::LayoutMath
{
// In C++ the enumeration is called AspectMode, but it is registered as AspectFitMode, so a lookup
// by name has to use the latter. The numbers are repeated by hand and must follow the C++
// enumeration.
ZALTRO_DECLARE_ENUM(AspectMode)
ZALTRO_ENUM(AspectMode, "OrvexEngine.UI", "AspectFitMode", "OrvexEngine.UI.dll")
{
    c.Value("Off", 0);
    c.Value("HeightFromWidth", 1);
    c.Value("WidthFromHeight", 2);
    c.Value("FitInside", 3);
    c.Value("CoverParent", 4);
}
} // namespace OrvexEngine::UI::LayoutMath

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(ContentSizeFitter, "OrvexEngine.UI", "ContentSizeFitter", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("Layout/Content Size Fitter");
    using T = ContentSizeFitter;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<ILayoutDriver>();
    c.Implements<ILayoutSelfDriver>();
    c.Field("widthFit", &T::widthFit).Family().Attr<SerializeField>();
    c.Field("heightFit", &T::heightFit).Family().Attr<SerializeField>();
    // Left out of stored data, since Rect() finds the transform again whenever the field is null.
    c.Field("cachedRectTransform", &T::cachedRectTransform).Private().NotSerialized();
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(AspectRatioFitter, "OrvexEngine.UI", "AspectRatioFitter", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("Layout/Aspect Ratio Fitter", 142);
    using T = AspectRatioFitter;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<ILayoutSelfDriver>();
    c.Implements<ILayoutDriver>();
    // Both settings are private here, while the content fitter's two rules are registered as
    // Family and so are open to derived classes.
    c.Field("fitMode", &T::fitMode).Private().Attr<SerializeField>();
    c.Field("targetRatio", &T::targetRatio).Private().Attr<SerializeField>();
    c.Ctor<&T::ctor>();
}
