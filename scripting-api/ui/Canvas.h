#pragma once
// OrvexEngine.Canvas, CanvasGroup, CanvasRenderer and RectTransformUtility:
// the UI classes scripts and the UI library drive; every member reaches its
// native record through an internal call.

#include <cstdint>

#include "System/Collections/Generic/List.h"
#include "System/Exception.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/Transform.h"
#include "graphics/Camera.h"
#include "graphics/Material.h"
#include "graphics/Mesh.h"
#include "text/Text.h"
#include "web/Texture2D.h"
#include "zaltro/delegate.h"

namespace OrvexEngine
{
class Camera;
namespace UI
{
// Components that decide whether a screen point may hit the UI elements at
// and below them; canvas groups are such filters.
class RaycastLocationFilter
{
    ZALTRO_DECLARE(RaycastLocationFilter)
    virtual bool AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera) = 0;
};
} // namespace UI

// The transform of a UI element: a position, size and anchors in its parent's rectangle.
class RectTransform : public Transform
{
    ZALTRO_DECLARE(RectTransform)
public:
    void ctor() {}
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    Rect get_rect();

    // Layout helpers over the properties: each property is read where it is
    // named, so a value written earlier in the same call is seen.
    // Moves the lower-left (min) or upper-right (max) edge, keeping the other.
    void SetMinEdgeOffset(Vector2 value);
    void SetMaxEdgeOffset(Vector2 value);
    // Edge 0 left, 1 right, 2 top, 3 bottom (others as left).
    void SetEdgeInsetAndSize(int32_t edge, float inset, float size);
    // Axis 0 horizontal, 1 vertical (others raise the vector's index error).
    void SetSizeKeepingAnchors(int32_t axis, float size);
    // The parent rect transform's size; (0, 0) without one.
    Vector2 GetParentRectSize();
    // The four corners, lower left first and clockwise; an array shorter
    // than four logs an error and is left as it is.
    void GetLocalCornerPoints(Ref<zaltro::Array<Vector3>> corners);
    void GetWorldCornerPoints(Ref<zaltro::Array<Vector3>> corners);

    // The class-wide driven-properties callback; the engine calls
    // SendReapplyDrivenProperties by name when a driven rect transform must
    // have its driven values applied again.
    using ReapplyDrivenProperties = System::Action<Ref<RectTransform>>;
    static void add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> callback);
    static void remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> callback);
    static void SendReapplyDrivenProperties(Ref<RectTransform> driven);
};

class Canvas : public Behaviour
{
    ZALTRO_DECLARE(Canvas)
public:
    void ctor() {}
    int32_t get_renderMode();
    bool get_isRootCanvas();
    Ref<Camera> get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    Ref<Canvas> get_rootCanvas();
    static Ref<Material> GetDefaultCanvasMaterial();
    static Ref<Material> GetETC1SupportedCanvasMaterial();
    // Called by the engine before the canvases build their batches: runs the
    // will-render listeners (the UI library rebuilds its graphics there).
    static void SendWillRenderCanvases();
    static void add_willRenderCanvases(Ref<System::Action<>> listener);
    static void remove_willRenderCanvases(Ref<System::Action<>> listener);
    // Raises the will-render event at once (the UI's pending layout and
    // graphics rebuild now), then lets the canvases rebuild their batches.
    static void ForceCanvasUpdate();
    // Runs the will-render event now: the UI library lays out and rebuilds
    // what is pending.
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }
};

class CanvasGroup : public Behaviour, public UI::RaycastLocationFilter
{
    ZALTRO_DECLARE(CanvasGroup)
public:
    void ctor() {}
    // A group that does not block raycasts lets the pointer through its elements.
    bool AcceptsRaycastAt(Vector2, Ref<Camera>) override { return get_blocksRaycasts(); }
    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera)
    {
        return AcceptsRaycastAt(screenPoint, eventCamera);
    }
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
};

class CanvasRenderer : public Component
{
    ZALTRO_DECLARE(CanvasRenderer)
public:
    void ctor() {}
    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void SetMaterial(Ref<Material> material, int32_t index);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Ref<Material> material, int32_t index);
    void SetTexture(Ref<Texture> texture);
    void SetAlphaTexture(Ref<Texture> texture);
    void SetMesh(Ref<Mesh> mesh);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();

    // Vertex records to parallel streams (one entry per record) and back
    // (one record per index). Every list must exist.
    using Vector3List = System::Collections::Generic::List<Vector3>;
    using Vector2List = System::Collections::Generic::List<Vector2>;
    using Vector4List = System::Collections::Generic::List<Vector4>;
    using Color32List = System::Collections::Generic::List<Color32>;
    using IntList = System::Collections::Generic::List<int32_t>;
    using VertexList = System::Collections::Generic::List<UIVertex>;
    static void SplitUIVertexStreams(Ref<VertexList> verts, Ref<Vector3List> positions, Ref<Color32List> colors,
                                     Ref<Vector2List> uv0S, Ref<Vector2List> uv1S, Ref<Vector2List> uv2S,
                                     Ref<Vector2List> uv3S, Ref<Vector3List> normals, Ref<Vector4List> tangents,
                                     Ref<IntList> indices);
    static void SplitUIVertexStreams(Ref<VertexList> verts, Ref<Vector3List> positions, Ref<Color32List> colors,
                                     Ref<Vector2List> uv0S, Ref<Vector2List> uv1S, Ref<Vector2List> uv2S,
                                     Ref<Vector2List> uv3S, Ref<Vector3List> normals, Ref<Vector4List> tangents);
    static void CreateUIVertexStream(Ref<VertexList> verts, Ref<Vector3List> positions, Ref<Color32List> colors,
                                     Ref<Vector2List> uv0S, Ref<Vector2List> uv1S, Ref<Vector2List> uv2S,
                                     Ref<Vector2List> uv3S, Ref<Vector3List> normals, Ref<Vector4List> tangents,
                                     Ref<IntList> indices);
};

class RectTransformUtility : public System::Object
{
    ZALTRO_DECLARE(RectTransformUtility)
public:
    static bool RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam);
    static Vector2 PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas);
    static Rect PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas);
    // The camera's ray through the screen point; without a camera a ray
    // from (x, y, -100) along +z.
    static Ray ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos);
    // Where the screen point's ray meets the rectangle's plane (false and
    // the zero point when it does not); a null rectangle raises the
    // null-reference exception.
    static bool ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam,
                                                   Vector3& worldPoint);
    // The same point in the rectangle's local x and y.
    static bool ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam,
                                                   Vector2& localPoint);
    // Mirrors the layout along one axis (0 x, 1 y): the pivot always, the
    // anchored position and the anchors too unless `keepPositioning`;
    // `recursive` flips the rect-transform children first.
    static void FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    // Swaps x and y of the pivot and size, and unless `keepPositioning` of
    // the anchored position and the anchors.
    static void FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive);
};
} // namespace OrvexEngine
