#pragma once
// A rectangular clipper: the maskable elements below it are clipped to its
// rectangle (intersected with those of the rectangular clippers above it) by
// their canvas renderers, without the stencil buffer, and culled when they
// lie wholly outside. RectVertexClipper expresses a rect transform's
// rectangle in the space of a canvas.

#include "core/events/Pools.h"
#include "ui-library/drawing/UIClipperRegistry.h"
#include "ui-library/masking/MaskHelpers.h"
#include "ui-library/masking/MaskableUIDrawable.h"

namespace OrvexEngine::UI
{
class RectVertexClipper : public System::Object
{
    ZALTRO_DECLARE(RectVertexClipper)
public:
    Ref<zaltro::Array<Vector3>> worldCorners;
    Ref<zaltro::Array<Vector3>> canvasCorners;

    void ctor();
    // The box spanned by the lower-left and upper-right corners in the
    // canvas's local space; the empty rect without a canvas.
    Rect GetCanvasRect(Ref<Transform> rectTransform, Ref<Canvas> canvas);
};

class UIRectMask2D : public EventSystems::UIComponentBase, public ClipRectProvider, public RaycastLocationFilter
{
    ZALTRO_DECLARE(UIRectMask2D)
public:
    using TargetSet = IndexedSet<Ref<ClippableElement>>;

    Ref<RectVertexClipper> vertexClipper;
    Ref<Transform> cachedRectTransform;
    Ref<TargetSet> clipTargets;
    bool clipperChainDirty;
    Ref<MaskHelpers::ClipperList> clipperChain;
    Rect lastClipRect;
    bool lastClipRectValid;
    bool forceClip;

    void ctor();

    Ref<Transform> GetRectTransform();
    Rect GetCanvasRect();
    bool AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera) override;
    void AddClippable(Ref<ClippableElement> clippable);
    void RemoveClippable(Ref<ClippableElement> clippable);
    void ApplyClipping() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override { clipperChainDirty = true; }
    void OnCanvasHierarchyChanged() override { clipperChainDirty = true; }
};
} // namespace OrvexEngine::UI
