/*
 * Gives scripts the canvas, canvas group, canvas renderer and rectangle transform, and registers
 * their types with the runtime. Most methods pass straight to an engine function named by a
 * signature string and keep no state here. What is computed on this side is the layout arithmetic
 * of RectTransform, which reads engine values, works out new ones and writes them back, and the
 * picking and flipping helpers built on it. Two static listener lists, one for canvases about to
 * render and one for driven properties, are the state held here; the registered Send methods
 * invoke them.
 */
#include "ui/Canvas.h"

#include "core/app/Debug.h"
#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
// Each macro relies on the compiler joining adjacent string literals:
// CANVAS_CALL("get_renderMode()") becomes "OrvexEngine.Canvas::get_renderMode()". The argument
// must therefore be a literal, not a variable.
#define CANVAS_CALL(sig) "OrvexEngine.Canvas::" sig
#define GROUP_CALL(sig) "OrvexEngine.CanvasGroup::" sig
#define RENDERER_CALL(sig) "OrvexEngine.CanvasRenderer::" sig
#define UTILITY_CALL(sig) "OrvexEngine.RectTransformUtility::" sig

// ---- Canvas
namespace
{
// The will-render listeners; static data is scanned by the collector.
Ref<System::Action<>>& WillRenderListeners()
{
    // A function-local static is set up on first use, so a listener can be added from other
    // start-up code without depending on the order in which files are initialised.
    static Ref<System::Action<>> listeners;
    return listeners;
}
} // namespace
void Canvas::SendWillRenderCanvases()
{
    // The local holds the list being invoked. A listener that adds or removes one during the call
    // replaces the static, and the change takes effect at the next send.
    Ref<System::Action<>> listeners = WillRenderListeners();
    if (listeners != nullptr)
        listeners->Invoke();
}
void Canvas::add_willRenderCanvases(Ref<System::Action<>> listener)
{
    // Combine yields the joined delegate rather than changing the old one, so its result has to be
    // stored back. It is typed as the base delegate, hence the cast. Adding the same listener
    // twice makes it run twice, and one removal takes away one of the two.
    WillRenderListeners() = zaltro::Cast<System::Action<>>(System::Delegate::Combine(
        Ref<System::Delegate>(WillRenderListeners().get()), Ref<System::Delegate>(listener.get())));
}
void Canvas::remove_willRenderCanvases(Ref<System::Action<>> listener)
{
    WillRenderListeners() = zaltro::Cast<System::Action<>>(System::Delegate::Remove(
        Ref<System::Delegate>(WillRenderListeners().get()), Ref<System::Delegate>(listener.get())));
}
void Canvas::ForceCanvasUpdate()
{
    // A static engine function: no canvas is passed, unlike the accessors below, which send this
    // as their first argument.
    ZALTRO_ICALL(CANVAS_CALL("ForceCanvasUpdate()"), void (*)())();
}
int32_t Canvas::get_renderMode()
{
    // Nothing is cached on this side, here or in the accessors that follow: each read asks the
    // engine, and each write goes to it directly. Code that needs a value several times can keep
    // it in a local.
    return ZALTRO_ICALL(CANVAS_CALL("get_renderMode()"), int32_t(*)(Canvas*))(this);
}
bool Canvas::get_isRootCanvas()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_isRootCanvas()"), bool (*)(Canvas*))(this);
}
Ref<Camera> Canvas::get_worldCamera()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_worldCamera()"), Camera * (*)(Canvas*))(this);
}
float Canvas::get_scaleFactor()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_scaleFactor()"), float (*)(Canvas*))(this);
}
void Canvas::set_scaleFactor(float value)
{
    ZALTRO_ICALL(CANVAS_CALL("set_scaleFactor(System.Single)"), void (*)(Canvas*, float))(this, value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_referencePixelsPerUnit()"), float (*)(Canvas*))(this);
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    ZALTRO_ICALL(CANVAS_CALL("set_referencePixelsPerUnit(System.Single)"), void (*)(Canvas*, float))(this, value);
}
bool Canvas::get_pixelPerfect()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_pixelPerfect()"), bool (*)(Canvas*))(this);
}
int32_t Canvas::get_renderOrder()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_renderOrder()"), int32_t(*)(Canvas*))(this);
}
bool Canvas::get_overrideSorting()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_overrideSorting()"), bool (*)(Canvas*))(this);
}
void Canvas::set_overrideSorting(bool value)
{
    ZALTRO_ICALL(CANVAS_CALL("set_overrideSorting(System.Boolean)"), void (*)(Canvas*, bool))(this, value);
}
int32_t Canvas::get_sortingOrder()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_sortingOrder()"), int32_t(*)(Canvas*))(this);
}
void Canvas::set_sortingOrder(int32_t value)
{
    ZALTRO_ICALL(CANVAS_CALL("set_sortingOrder(System.Int32)"), void (*)(Canvas*, int32_t))(this, value);
}
int32_t Canvas::get_targetDisplay()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_targetDisplay()"), int32_t(*)(Canvas*))(this);
}
int32_t Canvas::get_sortingLayerID()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_sortingLayerID()"), int32_t(*)(Canvas*))(this);
}
void Canvas::set_sortingLayerID(int32_t value)
{
    ZALTRO_ICALL(CANVAS_CALL("set_sortingLayerID(System.Int32)"), void (*)(Canvas*, int32_t))(this, value);
}
Ref<Canvas> Canvas::get_rootCanvas()
{
    return ZALTRO_ICALL(CANVAS_CALL("get_rootCanvas()"), Canvas * (*)(Canvas*))(this);
}
Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    return ZALTRO_ICALL(CANVAS_CALL("GetDefaultCanvasMaterial()"), Material * (*)())();
}
Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return ZALTRO_ICALL(CANVAS_CALL("GetETC1SupportedCanvasMaterial()"), Material * (*)())();
}

// ---- CanvasGroup
float CanvasGroup::get_alpha()
{
    return ZALTRO_ICALL(GROUP_CALL("get_alpha()"), float (*)(CanvasGroup*))(this);
}
void CanvasGroup::set_alpha(float value)
{
    ZALTRO_ICALL(GROUP_CALL("set_alpha(System.Single)"), void (*)(CanvasGroup*, float))(this, value);
}
bool CanvasGroup::get_interactable()
{
    return ZALTRO_ICALL(GROUP_CALL("get_interactable()"), bool (*)(CanvasGroup*))(this);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return ZALTRO_ICALL(GROUP_CALL("get_blocksRaycasts()"), bool (*)(CanvasGroup*))(this);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return ZALTRO_ICALL(GROUP_CALL("get_ignoreParentGroups()"), bool (*)(CanvasGroup*))(this);
}

// ---- CanvasRenderer
void CanvasRenderer::SetColor(Color color)
{
    // The INTERNAL_CALL form takes structs by address. The colour is a by-value parameter, so the
    // engine sees this method's own copy and the caller's variable is out of its reach.
    ZALTRO_ICALL(RENDERER_CALL("INTERNAL_CALL_SetColor(OrvexEngine.CanvasRenderer,OrvexEngine.Color&)"),
                 void (*)(CanvasRenderer*, Color*))
    (this, &color);
}
Color CanvasRenderer::GetColor()
{
    // The result comes back through a pointer, so the local is zeroed first and then filled by the
    // engine. The other struct getters below follow the same pattern.
    Color value{};
    ZALTRO_ICALL(RENDERER_CALL("INTERNAL_CALL_GetColor(OrvexEngine.CanvasRenderer,OrvexEngine.Color&)"),
                 void (*)(CanvasRenderer*, Color*))
    (this, &value);
    return value;
}
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    ZALTRO_ICALL(RENDERER_CALL("INTERNAL_CALL_EnableRectClipping(OrvexEngine.CanvasRenderer,OrvexEngine.Rect&)"),
                 void (*)(CanvasRenderer*, Rect*))
    (this, &rect);
}
void CanvasRenderer::DisableRectClipping()
{
    ZALTRO_ICALL(RENDERER_CALL("DisableRectClipping()"), void (*)(CanvasRenderer*))(this);
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_hasPopInstruction(System.Boolean)"), void (*)(CanvasRenderer*, bool))(this, value);
}
int32_t CanvasRenderer::get_materialCount()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_materialCount()"), int32_t(*)(CanvasRenderer*))(this);
}
void CanvasRenderer::set_materialCount(int32_t value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_materialCount(System.Int32)"), void (*)(CanvasRenderer*, int32_t))(this, value);
}
void CanvasRenderer::SetMaterial(Ref<Material> material, int32_t index)
{
    // The index goes to the engine as given; this side does not compare it with the material
    // count.
    ZALTRO_ICALL(RENDERER_CALL("SetMaterial(OrvexEngine.Material,System.Int32)"),
                 void (*)(CanvasRenderer*, Material*, int32_t))
    (this, material.get(), index);
}
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_popMaterialCount(System.Int32)"), void (*)(CanvasRenderer*, int32_t))
    (this, value);
}
void CanvasRenderer::SetPopMaterial(Ref<Material> material, int32_t index)
{
    ZALTRO_ICALL(RENDERER_CALL("SetPopMaterial(OrvexEngine.Material,System.Int32)"),
                 void (*)(CanvasRenderer*, Material*, int32_t))
    (this, material.get(), index);
}
void CanvasRenderer::SetTexture(Ref<Texture> texture)
{
    ZALTRO_ICALL(RENDERER_CALL("SetTexture(OrvexEngine.Texture)"), void (*)(CanvasRenderer*, Texture*))
    (this, texture.get());
}
void CanvasRenderer::SetAlphaTexture(Ref<Texture> texture)
{
    ZALTRO_ICALL(RENDERER_CALL("SetAlphaTexture(OrvexEngine.Texture)"), void (*)(CanvasRenderer*, Texture*))
    (this, texture.get());
}
void CanvasRenderer::SetMesh(Ref<Mesh> mesh)
{
    ZALTRO_ICALL(RENDERER_CALL("SetMesh(OrvexEngine.Mesh)"), void (*)(CanvasRenderer*, Mesh*))(this, mesh.get());
}
void CanvasRenderer::Clear()
{
    ZALTRO_ICALL(RENDERER_CALL("Clear()"), void (*)(CanvasRenderer*))(this);
}
bool CanvasRenderer::get_cull()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_cull()"), bool (*)(CanvasRenderer*))(this);
}
void CanvasRenderer::set_cull(bool value)
{
    ZALTRO_ICALL(RENDERER_CALL("set_cull(System.Boolean)"), void (*)(CanvasRenderer*, bool))(this, value);
}
int32_t CanvasRenderer::get_absoluteDepth()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_absoluteDepth()"), int32_t(*)(CanvasRenderer*))(this);
}
bool CanvasRenderer::get_hasMoved()
{
    return ZALTRO_ICALL(RENDERER_CALL("get_hasMoved()"), bool (*)(CanvasRenderer*))(this);
}

namespace
{
using Object9 = void (*)(System::Object*, System::Object*, System::Object*, System::Object*, System::Object*,
                         System::Object*, System::Object*, System::Object*, System::Object*);
// Lists of different element types share no closer base than the object class, and the engine's
// signatures take plain objects. The cast drops the element type, and a null list stays null.
template <class T> System::Object* AsObject(const Ref<T>& list)
{
    return static_cast<System::Object*>(list.get());
}
} // namespace
// Takes a list of whole vertices apart into one list per attribute, in a single engine call.
// Colours come before the four uv lists, and normals and tangents after them. Since AsObject
// erases the types, swapping two arguments in the call below would still compile, so the order
// must be checked by eye.
void CanvasRenderer::SplitUIVertexStreams(Ref<VertexList> verts, Ref<Vector3List> positions, Ref<Color32List> colors,
                                          Ref<Vector2List> uv0S, Ref<Vector2List> uv1S, Ref<Vector2List> uv2S,
                                          Ref<Vector2List> uv3S, Ref<Vector3List> normals, Ref<Vector4List> tangents)
{
    ZALTRO_ICALL(RENDERER_CALL("SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,"
                               "System.Object,System.Object,System.Object,System.Object,System.Object)"),
                 Object9)
    (AsObject(verts), AsObject(positions), AsObject(colors), AsObject(uv0S), AsObject(uv1S), AsObject(uv2S),
     AsObject(uv3S), AsObject(normals), AsObject(tangents));
}
void CanvasRenderer::SplitUIVertexStreams(Ref<VertexList> verts, Ref<Vector3List> positions, Ref<Color32List> colors,
                                          Ref<Vector2List> uv0S, Ref<Vector2List> uv1S, Ref<Vector2List> uv2S,
                                          Ref<Vector2List> uv3S, Ref<Vector3List> normals, Ref<Vector4List> tangents,
                                          Ref<IntList> indices)
{
    // The attributes go through the shorter overload, and the indices need a second engine call
    // that again starts from the vertex list.
    SplitUIVertexStreams(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    ZALTRO_ICALL(RENDERER_CALL("SplitIndicesStreamsInternal(System.Object,System.Object)"),
                 void (*)(System::Object*, System::Object*))
    (AsObject(verts), AsObject(indices));
}
// The opposite direction: the separate attribute lists are put together into whole vertices. Here
// verts is the list that receives the result, though it is still the first argument, and the
// indices travel in the same call instead of a second one.
void CanvasRenderer::CreateUIVertexStream(Ref<VertexList> verts, Ref<Vector3List> positions, Ref<Color32List> colors,
                                          Ref<Vector2List> uv0S, Ref<Vector2List> uv1S, Ref<Vector2List> uv2S,
                                          Ref<Vector2List> uv3S, Ref<Vector3List> normals, Ref<Vector4List> tangents,
                                          Ref<IntList> indices)
{
    ZALTRO_ICALL(RENDERER_CALL("CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,"
                               "System.Object,System.Object,System.Object,System.Object,System.Object,System.Object)"),
                 void (*)(System::Object*, System::Object*, System::Object*, System::Object*, System::Object*,
                          System::Object*, System::Object*, System::Object*, System::Object*, System::Object*))
    (AsObject(verts), AsObject(positions), AsObject(colors), AsObject(uv0S), AsObject(uv1S), AsObject(uv2S),
     AsObject(uv3S), AsObject(normals), AsObject(tangents), AsObject(indices));
}

// ---- RectTransform
#define ORVEX_RECT_VALUE(name)                                                                                         \
    Vector2 RectTransform::get_##name()                                                                                \
    {                                                                                                                  \
        Vector2 value{};                                                                                               \
        ZALTRO_ICALL("OrvexEngine.RectTransform::INTERNAL_get_" #name "(OrvexEngine.Vector2&)",                        \
                     void (*)(RectTransform*, Vector2*))                                                               \
        (this, &value);                                                                                                \
        return value;                                                                                                  \
    }                                                                                                                  \
    void RectTransform::set_##name(Vector2 value)                                                                      \
    {                                                                                                                  \
        ZALTRO_ICALL("OrvexEngine.RectTransform::INTERNAL_set_" #name "(OrvexEngine.Vector2&)",                        \
                     void (*)(RectTransform*, Vector2*))                                                               \
        (this, &value);                                                                                                \
    }
// Each line expands to a getter and a setter that exchange a Vector2 with the engine by address.
// The name is pasted into the engine's function name as well as the C++ one, so it must be spelled
// exactly as the engine spells it.
ORVEX_RECT_VALUE(anchorMin)
ORVEX_RECT_VALUE(anchorMax)
ORVEX_RECT_VALUE(anchoredPosition)
ORVEX_RECT_VALUE(sizeDelta)
ORVEX_RECT_VALUE(pivot)
#undef ORVEX_RECT_VALUE

Rect RectTransform::get_rect()
{
    // The rectangle is in the transform's own local space, which is why GetWorldCornerPoints has
    // to run its corners through TransformPoint.
    Rect value{};
    ZALTRO_ICALL("OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)", void (*)(RectTransform*, Rect*))
    (this, &value);
    return value;
}

void RectTransform::SetMinEdgeOffset(Vector2 value)
{
    const Vector2 p = get_anchoredPosition(), s = get_sizeDelta(), v = get_pivot();
    const Vector2 offset{value.x - (p.x - s.x * v.x), value.y - (p.y - s.y * v.y)};
    set_sizeDelta(Vector2{s.x - offset.x, s.y - offset.y});
    // Position and pivot are read again after the size has been written, so the shift is added to
    // what the engine holds at that moment.
    const Vector2 p2 = get_anchoredPosition(), v2 = get_pivot();
    // The shift is weighted by 1 minus the pivot: with the pivot on the minimum edge the position
    // moves by the full offset, and with it on the fixed maximum edge not at all.
    set_anchoredPosition(Vector2{p2.x + offset.x * (1 - v2.x), p2.y + offset.y * (1 - v2.y)});
}

// The mirror image of SetMinEdgeOffset: the maximum corner moves and the minimum stays. With
// position 0, size 100 and pivot 0.5 the corner lies at 50; asking for 70 gives an offset of 20,
// size 120 and position 10, so the edges are at -50 and 70. Here the size grows with the offset,
// and the position moves by the offset times the pivot.
void RectTransform::SetMaxEdgeOffset(Vector2 value)
{
    const Vector2 p = get_anchoredPosition(), s = get_sizeDelta(), v = get_pivot();
    const Vector2 offset{value.x - (p.x + s.x * (1 - v.x)), value.y - (p.y + s.y * (1 - v.y))};
    set_sizeDelta(Vector2{s.x + offset.x, s.y + offset.y});
    const Vector2 p2 = get_anchoredPosition(), v2 = get_pivot();
    set_anchoredPosition(Vector2{p2.x + offset.x * v2.x, p2.y + offset.y * v2.y});
}

// Pins the rectangle to one side of its parent with a fixed inset and size, touching just the axis
// that side belongs to. Edges 0 and 1 are the near and far ends of x, 3 and 2 the near and far
// ends of y. Any other value is treated like 0.
void RectTransform::SetEdgeInsetAndSize(int32_t edge, float inset, float size)
{
    const int32_t axis = edge == 2 || edge == 3 ? 1 : 0;
    const bool end = edge == 1 || edge == 2;
    // Both anchors go to the same end of the axis, so the rectangle no longer stretches with its
    // parent, and sizeDelta on that axis is then the size itself.
    const float anchor = end ? 1.f : 0.f;
    Vector2 value = get_anchorMin();
    value.set_Item(axis, anchor);
    set_anchorMin(value);
    value = get_anchorMax();
    value.set_Item(axis, anchor);
    set_anchorMax(value);
    value = get_sizeDelta();
    value.set_Item(axis, size);
    set_sizeDelta(value);
    value = get_anchoredPosition();
    const float pivot = get_pivot().get_Item(axis);
    // The position locates the pivot, not the edge, so the part of the size between the two is
    // added to the inset. With inset 10, size 100 and pivot 0.5, the near end gives 60, which puts
    // the near edge at 10. The far end gives -60, which puts the far edge at -10, the same
    // distance inside the parent.
    value.set_Item(axis, end ? -inset - (1 - pivot) * size : inset + pivot * size);
    set_anchoredPosition(value);
}

// Solves for sizeDelta, which is the size beyond what the anchors already span. In a parent 400
// wide with anchors at 0.25 and 0.75, the anchors span 200, so a size of 300 needs a sizeDelta of
// 100. The result holds for the parent's present size: if the anchors are apart and the parent is
// resized later, the rectangle changes with it.
void RectTransform::SetSizeKeepingAnchors(int32_t axis, float size)
{
    Vector2 value = get_sizeDelta();
    const float parent = GetParentRectSize().get_Item(axis);
    const float spread = get_anchorMax().get_Item(axis) - get_anchorMin().get_Item(axis);
    value.set_Item(axis, size - parent * spread);
    set_sizeDelta(value);
}

Vector2 RectTransform::GetParentRectSize()
{
    // A parent that is not a rectangle transform comes out of the type test as null and is handled
    // like a missing one. The size is then zero, and SetSizeKeepingAnchors writes the requested
    // size unchanged.
    Ref<RectTransform> parent = zaltro::IsInst<RectTransform>(get_parentInternal());
    if (!Object::IsAlive(Ref<Object>(parent.get())))
        return Vector2{0, 0};
    const Rect r = parent->get_rect();
    return Vector2{r.m_Width, r.m_Height};
}

void RectTransform::GetLocalCornerPoints(Ref<zaltro::Array<Vector3>> corners)
{
    // The array belongs to the caller and must have at least four slots; extra ones are left
    // alone. The corners are written from the minimum corner up the minimum x side, across to the
    // maximum corner and down again, all with z at 0.
    if (corners == nullptr || corners->get_Length() < 4)
    {
        Debug::LogError(
            System::String::FromUtf8("Calling GetLocalCornerPoints with an array that is null or has less than 4 "
                                     "elements."));
        return;
    }
    const Rect r = get_rect();
    (*corners)[0] = Vector3{r.m_XMin, r.m_YMin, 0};
    (*corners)[1] = Vector3{r.m_XMin, r.m_YMin + r.m_Height, 0};
    (*corners)[2] = Vector3{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0};
    (*corners)[3] = Vector3{r.m_XMin + r.m_Width, r.m_YMin, 0};
}

void RectTransform::GetWorldCornerPoints(Ref<zaltro::Array<Vector3>> corners)
{
    // The check is repeated here although GetLocalCornerPoints has its own. That method returns
    // nothing on a bad array, so without this test the loop below would still run over it.
    if (corners == nullptr || corners->get_Length() < 4)
    {
        Debug::LogError(
            System::String::FromUtf8("Calling GetWorldCornerPoints with an array that is null or has less than 4 "
                                     "elements."));
        return;
    }
    GetLocalCornerPoints(corners);
    // The caller's array serves as the work space: it holds local points after the call above, and
    // each one is replaced by its world position.
    for (int32_t i = 0; i < 4; ++i)
        (*corners)[i] = TransformPoint((*corners)[i]);
}

namespace
{
// The driven-properties callback; static data is scanned by the collector.
Ref<RectTransform::ReapplyDrivenProperties>& DrivenPropertiesCallbacks()
{
    static Ref<RectTransform::ReapplyDrivenProperties> callbacks;
    return callbacks;
}
} // namespace

void RectTransform::add_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> callback)
{
    // Works like the canvas listeners: the combined delegate is a new value that must be stored
    // back into the static.
    DrivenPropertiesCallbacks() = zaltro::Cast<ReapplyDrivenProperties>(System::Delegate::Combine(
        Ref<System::Delegate>(DrivenPropertiesCallbacks().get()), Ref<System::Delegate>(callback.get())));
}

void RectTransform::remove_reapplyDrivenProperties(Ref<ReapplyDrivenProperties> callback)
{
    DrivenPropertiesCallbacks() = zaltro::Cast<ReapplyDrivenProperties>(System::Delegate::Remove(
        Ref<System::Delegate>(DrivenPropertiesCallbacks().get()), Ref<System::Delegate>(callback.get())));
}

void RectTransform::SendReapplyDrivenProperties(Ref<RectTransform> driven)
{
    // With no callbacks registered the notice does nothing. The local copy keeps this round
    // unaffected by callbacks that add or remove others.
    Ref<ReapplyDrivenProperties> callbacks = DrivenPropertiesCallbacks();
    if (callbacks != nullptr)
        callbacks->Invoke(driven);
}

// ---- RectTransformUtility
bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam)
{
    return ZALTRO_ICALL(UTILITY_CALL("INTERNAL_CALL_RectangleContainsScreenPoint(OrvexEngine.RectTransform,"
                                     "OrvexEngine.Vector2&,OrvexEngine.Camera)"),
                        bool (*)(RectTransform*, Vector2*, Camera*))(rect.get(), &screenPoint, cam.get());
}
Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas)
{
    // The engine reads the first pointer and writes the last; the two have the same type, so
    // exchanging them would compile and return zeros.
    Vector2 value{};
    ZALTRO_ICALL(UTILITY_CALL("INTERNAL_CALL_PixelAdjustPoint(OrvexEngine.Vector2&,OrvexEngine.Transform,"
                              "OrvexEngine.Canvas,OrvexEngine.Vector2&)"),
                 void (*)(Vector2*, Transform*, Canvas*, Vector2*))
    (&point, elementTransform.get(), canvas.get(), &value);
    return value;
}
Rect RectTransformUtility::PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
{
    Rect value{};
    ZALTRO_ICALL(UTILITY_CALL("INTERNAL_CALL_PixelAdjustRect(OrvexEngine.RectTransform,OrvexEngine.Canvas,"
                              "OrvexEngine.Rect&)"),
                 void (*)(RectTransform*, Canvas*, Rect*))
    (rectTransform.get(), canvas.get(), &value);
    return value;
}
// A live camera does the conversion itself. Without one, screen coordinates are taken as world x
// and y: the ray starts at z -100 and runs straight along positive z, so screen point (300, 200)
// gives a ray through x 300, y 200 at any depth.
Ray RectTransformUtility::ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos)
{
    if (OrvexEngine::Object::IsAlive(cam))
        return cam->ScreenPointToRay(Vector3{screenPos.x, screenPos.y, 0.0f});
    Ray ray{};
    ray.ctor(Vector3{screenPos.x, screenPos.y, -100.0f}, Vector3{0.0f, 0.0f, 1.0f});
    return ray;
}
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Ref<Camera> cam, Vector3& worldPoint)
{
    // The output is zeroed before anything can fail, so a false return leaves a zero point and not
    // the caller's old value. A zero point can also be a real hit, so the return value is what
    // tells them apart.
    worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    Plane plane{};
    // The plane passes through the rectangle's position and faces along its own negative z after
    // rotation. It has no edges: a point well outside the rectangle still succeeds, and whether
    // the point lies inside is a separate question. The rectangle must not be null, as it is used
    // without a check.
    plane.ctor(rect->get_rotation() * Vector3{0.0f, 0.0f, -1.0f}, rect->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return false;
    // The distance found by the plane test is measured along the ray, so the hit is the ray's
    // point at that distance.
    worldPoint = ray.PointAt(distance);
    return true;
}
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint,
                                                              Ref<Camera> cam, Vector2& localPoint)
{
    localPoint = Vector2{0.0f, 0.0f};
    Vector3 world{};
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    // The hit lies on the plane through the transform's position, so its local z is zero apart
    // from rounding and can be dropped. The remaining x and y are measured from that position, not
    // from a corner of the rectangle.
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}

namespace
{
// Returns a reference so that callers can assign to the chosen component. An axis other than 0
// means y; FlipLayoutOnAxis turns away values outside 0 and 1 before it gets here.
float& AxisOf(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
Vector2 Swapped(Vector2 v)
{
    return Vector2{v.y, v.x};
}
// The rect-transform children of a rectangle, each flipped by `flip`.
template <class Flip> void ForEachRectChild(Ref<RectTransform> rect, Flip flip)
{
    // The count is taken once, so the flip must not add or remove children while the loop runs.
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = rect->GetChild(i);
        // The test compares the exact class name and namespace, which is what makes the static
        // cast below valid. Plain transforms are skipped, and so are any rectangle transforms
        // beneath them, since the recursion passes through matching children.
        if (child && child->klass->name == "RectTransform" && child->klass->namespaze == "OrvexEngine")
            flip(Ref<RectTransform>(static_cast<RectTransform*>(child.get())));
    }
}
} // namespace

void RectTransformUtility::FlipLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive)
{
    // A dead rectangle or an axis other than 0 or 1 is ignored without a message.
    if (!OrvexEngine::Object::IsAlive(rect) || (axis != 0 && axis != 1))
        return;
    // Children are flipped before their parent and always in full: keepPositioning applies to the
    // rectangle the caller named, not to its descendants.
    if (recursive)
        ForEachRectChild(rect, [axis](Ref<RectTransform> child) { FlipLayoutOnAxis(child, axis, false, true); });
    Vector2 pivot = rect->get_pivot();
    AxisOf(pivot, axis) = 1.0f - AxisOf(pivot, axis);
    rect->set_pivot(pivot);
    // Stopping here leaves the pivot mirrored but the anchored position and the anchors as they
    // were.
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    AxisOf(position, axis) = -AxisOf(position, axis);
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin(), anchorMax = rect->get_anchorMax();
    // Mirroring swaps the roles of the two anchors, so the old minimum is saved before it is
    // overwritten. Anchors 0.1 and 0.4 become 0.6 and 0.9, and the minimum stays below the
    // maximum; mirroring each in place would give 0.9 and 0.6.
    const float oldMin = AxisOf(anchorMin, axis);
    AxisOf(anchorMin, axis) = 1.0f - AxisOf(anchorMax, axis);
    AxisOf(anchorMax, axis) = 1.0f - oldMin;
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    if (!OrvexEngine::Object::IsAlive(rect))
        return;
    // As in FlipLayoutOnAxis, descendants get the full flip whatever keepPositioning says for the
    // top rectangle.
    if (recursive)
        ForEachRectChild(rect, [](Ref<RectTransform> child) { FlipLayoutAxes(child, false, true); });
    // Exchanges x and y instead of mirroring, so a sizeDelta of (200, 50) becomes (50, 200). Pivot
    // and size are swapped in either case; position and anchors follow when the placement need not
    // be kept. Applying the full flip twice restores these values.
    rect->set_pivot(Swapped(rect->get_pivot()));
    rect->set_sizeDelta(Swapped(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(Swapped(rect->get_anchoredPosition()));
    rect->set_anchorMin(Swapped(rect->get_anchorMin()));
    rect->set_anchorMax(Swapped(rect->get_anchorMax()));
}

#undef CANVAS_CALL
#undef GROUP_CALL
#undef RENDERER_CALL
#undef UTILITY_CALL
} // namespace OrvexEngine

namespace
{
constexpr const char* kUI = "OrvexEngine.UIModule.dll";
constexpr const char* kCoreModule = "OrvexEngine.CoreModule.dll";
constexpr auto kPublicSealed = zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed;
} // namespace

// The rectangle transform is registered under the core module, while the other types here belong
// to the UI module. The module name is part of a type's registration, so the two constants are not
// interchangeable.
ZALTRO_CLASS_NAMED(OrvexEngine::RectTransform, "OrvexEngine", "RectTransform", kCoreModule, kPublicSealed)
{
    c.Base<OrvexEngine::Transform>();
    c.Ctor<&OrvexEngine::RectTransform::ctor>();
    // Registered by name as a private static method, like SendWillRenderCanvases below: each takes
    // a notice and passes it on to the listeners held above.
    c.StaticMethod<&OrvexEngine::RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties").Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Canvas, "OrvexEngine", "Canvas", kUI, kPublicSealed)
{
    c.Base<OrvexEngine::Behaviour>();
    c.Ctor<&OrvexEngine::Canvas::ctor>();
    c.StaticMethod<&OrvexEngine::Canvas::SendWillRenderCanvases>("SendWillRenderCanvases").Private();
}
ZALTRO_INTERFACE(OrvexEngine::UI::RaycastLocationFilter, "OrvexEngine.UI", "RaycastLocationFilter", kUI)
{
    c.Method<&OrvexEngine::UI::RaycastLocationFilter::AcceptsRaycastAt>("AcceptsRaycastAt");
}
ZALTRO_CLASS_NAMED(OrvexEngine::CanvasGroup, "OrvexEngine", "CanvasGroup", kUI, kPublicSealed)
{
    c.Base<OrvexEngine::Behaviour>();
    c.Implements<OrvexEngine::UI::RaycastLocationFilter>();
    c.Ctor<&OrvexEngine::CanvasGroup::ctor>();
    c.Method<&OrvexEngine::CanvasGroup::IsRaycastLocationValid>("IsRaycastLocationValid");
}
ZALTRO_CLASS_NAMED(OrvexEngine::CanvasRenderer, "OrvexEngine", "CanvasRenderer", kUI, kPublicSealed)
{
    c.Base<OrvexEngine::Component>();
    c.Ctor<&OrvexEngine::CanvasRenderer::ctor>();
}
// The class consists of static helpers, so no constructor is registered for it.
ZALTRO_CLASS_NAMED(OrvexEngine::RectTransformUtility, "OrvexEngine", "RectTransformUtility", kUI, kPublicSealed)
{
    c.Base<System::Object>();
}
