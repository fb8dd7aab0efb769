// The native side of the scripts' canvas, canvas-group, canvas-renderer and
// rectangle-utility calls, registered by full managed name.
#include "engine/text-and-canvas/canvas/CanvasBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/camera/Camera.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/math/Vector2f.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"
#include "engine/text-and-canvas/canvas/CanvasGroup.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "engine/textures/Texture.h"

namespace UI
{
namespace
{
// Turns a managed wrapper into the native object of type T. A null wrapper and an object of
// another type both come out as null, so callers that accept a missing argument test one pointer
// only.
template <class T> T* Resolve(ScriptingObjectPtr wrapper)
{
    return wrapper ? dynamic_object_cast<T>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper))) : nullptr;
}

// The receiver of an instance call: null or destroyed raises the null-reference exception.
template <class T> T& Self(ScriptingObjectPtr wrapper)
{
    // Receivers go through Resolve like other arguments, so a wrapper around an object of the
    // wrong type raises the same exception as a null one. The dereference below relies on the
    // raise not returning.
    T* object = Resolve<T>(wrapper);
    if (object == nullptr)
        RaiseNullReferenceException("%s", "");
    return *object;
}

// Native to managed: null stays null, so a getter with nothing to return gives the script a plain
// null. Otherwise the object's existing wrapper is used, or one is made.
ScriptingObjectPtr Wrap(Object* object)
{
    return object ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// Erases the type of a function pointer for the registration table. After this the compiler can no
// longer check the signature, so the parameters and return type of each function here must be kept
// equal to the managed declaration by hand.
template <typename F> const void* Fn(F* f)
{
    return reinterpret_cast<const void*>(f);
}

// ---- Canvas

int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetRenderMode();
}
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).IsRootCanvas();
}
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    // The canvas gives a persistent pointer, which has to be resolved to an object first. If that
    // object is not a Camera, the cast yields null and the script receives null.
    return Wrap(dynamic_object_cast<Camera>(PPtrToObject(Self<Canvas>(self).GetWorldCamera())));
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetScaleFactor();
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    Self<Canvas>(self).SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    Self<Canvas>(self).SetReferencePixelsPerUnit(value);
}
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetPixelPerfect();
}
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetRenderOrder();
}
bool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetOverrideSorting();
}
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    Self<Canvas>(self).SetOverrideSorting(value);
}
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetSortingOrder();
}
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    Self<Canvas>(self).SetSortingOrder(value);
}
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetTargetDisplay();
}
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return Self<Canvas>(self).GetSortingLayerID();
}
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    Self<Canvas>(self).SetSortingLayerID(value);
}
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    return Wrap(Self<Canvas>(self).GetRootCanvas());
}
// A static call on the managed side: there is no receiver, so nothing here can raise the
// null-reference exception through Self.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    return Wrap(GetDefaultCanvasMaterial());
}
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return Wrap(GetETC1SupportedCanvasMaterial());
}

// ---- CanvasGroup

float Group_get_alpha(ScriptingObjectPtr self)
{
    return Self<CanvasGroup>(self).GetAlpha();
}
void Group_set_alpha(ScriptingObjectPtr self, float value)
{
    Self<CanvasGroup>(self).SetAlpha(value);
}
bool Group_get_interactable(ScriptingObjectPtr self)
{
    return Self<CanvasGroup>(self).GetInteractable();
}
bool Group_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return Self<CanvasGroup>(self).GetBlocksRaycasts();
}
bool Group_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return Self<CanvasGroup>(self).GetIgnoreParentGroups();
}

// ---- CanvasRenderer

void Renderer_SetColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // Structures cross the boundary by pointer, while numbers, booleans and object wrappers are
    // passed directly. The pointer is read without a test, so the caller must supply a valid
    // structure.
    Self<CanvasRenderer>(self).SetColor(*color);
}
// The colour is returned through the out pointer, not as a return value, matching the by-pointer
// convention of SetColor.
void Renderer_GetColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self<CanvasRenderer>(self).GetColor();
}
void Renderer_EnableRectClipping(ScriptingObjectPtr self, const Rectf* rect)
{
    Self<CanvasRenderer>(self).EnableRectClipping(*rect);
}
void Renderer_DisableRectClipping(ScriptingObjectPtr self)
{
    Self<CanvasRenderer>(self).DisableRectClipping();
}
void Renderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    Self<CanvasRenderer>(self).SetHasPopInstruction(value);
}
int32_t Renderer_get_materialCount(ScriptingObjectPtr self)
{
    return Self<CanvasRenderer>(self).GetMaterialCount();
}
void Renderer_set_materialCount(ScriptingObjectPtr self, int32_t value)
{
    Self<CanvasRenderer>(self).SetMaterialCount(value);
}
void Renderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // The receiver is resolved before the material, so a null renderer raises whatever the other
    // arguments are.
    CanvasRenderer& renderer = Self<CanvasRenderer>(self);
    Material* m = Resolve<Material>(material);
    // The renderer is given the material's instance ID, not its pointer. A null material, or an
    // object that is not a Material, becomes ID 0.
    renderer.SetMaterial(m ? m->GetInstanceID() : 0, index);
}
void Renderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    Self<CanvasRenderer>(self).SetPopMaterialCount(value);
}
void Renderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    CanvasRenderer& renderer = Self<CanvasRenderer>(self);
    Material* m = Resolve<Material>(material);
    // Same rule as SetMaterial: ID 0 stands for no material in this pop slot.
    renderer.SetPopMaterial(m ? m->GetInstanceID() : 0, index);
}
void Renderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = Self<CanvasRenderer>(self);
    // Unlike materials, textures are handed over as pointers. An argument that does not resolve to
    // a Texture reaches the renderer as null.
    renderer.SetTexture(Resolve<Texture>(texture));
}
void Renderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    CanvasRenderer& renderer = Self<CanvasRenderer>(self);
    renderer.SetAlphaTexture(Resolve<Texture>(texture));
}
void Renderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    CanvasRenderer& renderer = Self<CanvasRenderer>(self);
    // An argument that does not resolve to a Mesh is passed on as a null mesh; it raises nothing.
    renderer.SetMesh(Resolve<Mesh>(mesh));
}
void Renderer_Clear(ScriptingObjectPtr self)
{
    Self<CanvasRenderer>(self).Clear();
}
bool Renderer_get_cull(ScriptingObjectPtr self)
{
    return Self<CanvasRenderer>(self).GetCull();
}
void Renderer_set_cull(ScriptingObjectPtr self, bool value)
{
    Self<CanvasRenderer>(self).SetCull(value);
}
int32_t Renderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return Self<CanvasRenderer>(self).GetAbsoluteDepth();
}
bool Renderer_get_hasMoved(ScriptingObjectPtr self)
{
    // The UI's clippers ask before the canvases collect this frame's moves:
    // the renderer collects them first, or a move would never be seen.
    return Self<CanvasRenderer>(self).HasMoved();
}

// ---- RectTransformUtility

// Snapping applies to a pixel-perfect canvas that is not in world space with
// a scale factor; the reference is the last pixel-perfect canvas walking up.
bool SnapPoint(Transform* element, Canvas* canvas, Vector3f& point)
{
    // Every early return leaves the point as it was, which the callers use as their fallback. The
    // scale factor test also protects the divisions by the scale further down.
    if (!element || !canvas || canvas->GetRenderMode() == kRenderModeWorldSpace || canvas->GetScaleFactor() == 0.0f ||
        !canvas->GetPixelPerfect())
        return false;
    Canvas* reference = canvas;
    // The climb stops at the first parent that is not pixel perfect, even if a canvas above that
    // one is. With outer canvas A perfect, B inside it not, and C inside B perfect, a point on C
    // snaps against C itself.
    while (reference->GetParentCanvas() && reference->GetParentCanvas()->GetPixelPerfect())
        reference = reference->GetParentCanvas();
    GameObject* go = reference->GetGameObjectPtr();
    RectTransform* rect = go ? go->QueryComponent<RectTransform>() : nullptr;
    if (!rect)
        return false;
    Matrix4x4f m, inverse;
    // Takes element space to world space and then into the reference canvas's local space, so one
    // matrix moves the point in and its inverse moves it back.
    MultiplyMatrices4x4(rect->GetWorldToLocalMatrix(), element->ComputeLocalToWorldMatrix(), m);
    // A matrix without an inverse, as from an element scaled to zero on one axis, has no way back
    // from canvas space, so the point stays unsnapped.
    if (!Matrix4x4f::InvertGeneral(m, inverse))
        return false;
    // Applies the matrix with w = 1 and divides by the resulting w. When w is within 1e-7 of zero
    // the division is skipped and the origin is returned.
    auto project = [](const Matrix4x4f& mat, const Vector3f& p)
    {
        const Vector4f q = mat.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
        if (std::fabs(q.w) > 1e-7f)
            return Vector3f(q.x / q.w, q.y / q.w, q.z / q.w);
        return Vector3f(0, 0, 0);
    };
    Vector3f q = project(m, point);
    // The scale comes from the canvas that was passed in, while the rectangle below belongs to the
    // reference canvas found by the climb.
    const float s = canvas->GetScaleFactor();
    const Rectf& r = rect->GetRect();
    // Rounds the distance from the rectangle's corner to whole steps of 1/s, halves going up. With
    // s = 2, r.x = -50 and q.x = -39.7 the distance 10.3 becomes 20.6, rounds to 21, and gives
    // 10.5, so q.x ends at -39.5. Measuring from the corner puts the grid on the canvas edge, not
    // on its pivot.
    q.x = r.x + std::floor(s * (q.x - r.x) + 0.5f) / s;
    q.y = r.y + std::floor(s * (q.y - r.y) + 0.5f) / s;
    point = project(inverse, q);
    return true;
}

void Utility_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr element, ScriptingObjectPtr canvas,
                              Vector2f* out)
{
    Vector3f p(point->x, point->y, 0);
    // The result can be ignored: when no snapping applies p is untouched, so the script gets its
    // own point back. The z of the snapped point is dropped.
    SnapPoint(Resolve<Transform>(element), Resolve<Canvas>(canvas), p);
    *out = Vector2f(p.x, p.y);
}

void Utility_PixelAdjustRect(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas, Rectf* out)
{
    // An element that does not resolve gives an empty rectangle, whereas a missing canvas further
    // down gives the element's own rectangle unchanged.
    RectTransform* rt = Resolve<RectTransform>(rectTransform);
    if (!rt)
    {
        *out = Rectf();
        return;
    }
    const Rectf r = rt->GetRect();
    Canvas* c = Resolve<Canvas>(canvas);
    // Snaps the middle of each edge instead of the corners, then takes one coordinate from each: x
    // from left and right, y from bottom and top. Width and height follow from the snapped edges.
    // On an unrotated canvas at scale 1 with its corner at 0, edges at 0.3 and 10.7 go to 0 and
    // 11, so the width changes from 10.4 to 11.
    Vector3f left(r.x, r.y + r.height / 2, 0), bottom(r.x + r.width / 2, r.y, 0);
    Vector3f right(r.x + r.width, r.y + r.height / 2, 0), top(r.x + r.width / 2, r.y + r.height, 0);
    if (!SnapPoint(rt, c, left))
    {
        *out = r;
        return;
    }
    // Whether SnapPoint succeeds depends on the element and the canvas and not on the point, so
    // once the left edge has snapped the other three do too and need no test.
    SnapPoint(rt, c, bottom);
    SnapPoint(rt, c, right);
    SnapPoint(rt, c, top);
    *out = Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

// Distance from p to the nearest point of the segment a-b, in the plane.
float SegmentDistance(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = dx * dx + dy * dy;
    // t is the position of p's projection along the segment, 0 at a and 1 at b. A segment of zero
    // length would divide by zero, so it uses t = 0 and measures to a.
    float t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0.0f;
    // Clamping keeps the nearest point on the segment. For p = (5, 3), a = (0, 0), b = (4, 0), t
    // is 20 / 16 = 1.25 and becomes 1, so the distance is taken to b: the square root of 10.
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

bool Utility_RectangleContainsScreenPoint(ScriptingObjectPtr rectTransform, const Vector2f* point,
                                          ScriptingObjectPtr camera)
{
    RectTransform* rt = Resolve<RectTransform>(rectTransform);
    if (!rt)
        return false;
    const Rectf r = rt->GetRect();
    const Matrix4x4f l2w = rt->ComputeLocalToWorldMatrix();
    // The corners run around the outline: bottom left, top left, top right, bottom right. Both the
    // split into two triangles and the edge walks below depend on this order; swapping two corners
    // would make the outline cross itself.
    Vector3f c[4] = {l2w.MultiplyPoint3(Vector3f(r.x, r.y, 0)), l2w.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0)),
                     l2w.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0)),
                     l2w.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0))};
    if (Camera* cam = Resolve<Camera>(camera))
    {
        // The camera's ray through the point against the rectangle's two
        // triangles: a rectangle behind the camera is never hit.
        const Ray ray = cam->ScreenPointToRay(point->x, point->y);
        return IntersectRayTriangle(ray.origin, ray.direction, c[0], c[1], c[2]) ||
               IntersectRayTriangle(ray.origin, ray.direction, c[0], c[2], c[3]);
    }
    // Without a camera the corners' world x and y are compared with the screen point directly, so
    // world units are taken as pixels and z is ignored.
    const Vector2f p = *point;
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& a = c[i];
        const Vector3f& b = c[j];
        // Even-odd test: each edge crossed to the right of the point flips the result. The first
        // condition holds only when the edge's ends lie on different sides of p.y, so b.y - a.y
        // cannot be zero in the division. In a square from 0 to 10, the point (5, 5) crosses just
        // the edge at x = 10 and is inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return true;
    // The crossing test treats opposite edges differently: in the same square (0, 5) counts as
    // inside but (10, 5) does not. Points exactly on the outline are therefore accepted here, by a
    // distance of zero to one of the edges.
    float distance = 1e30f;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = c[i];
        const Vector3f& b = c[(i + 1) % 4];
        distance = std::fmin(distance, SegmentDistance(p, Vector2f(a.x, a.y), Vector2f(b.x, b.y)));
    }
    return distance == 0.0f;
}
// ---- UI vertex streams

// The record scripts build UI meshes from (76 bytes, as the managed side lays it out).
struct UIVertexRecord
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[4][2];
    float tangent[4];
};
// The fields sit at offsets 0, 12, 24, 28 and 60 with no padding. ManagedList compares this size
// with the managed element's size, and records are copied whole, so a field added here needs the
// same change on the managed side.
static_assert(sizeof(UIVertexRecord) == 76);

// A managed List<T> of value records seen from native code: its backing
// array and count. Every list argument must be a list; null raises the
// null-reference exception, anything else the argument exception.
class ManagedList
{
public:
    // Looks up the list's private fields by reflection and checks them once, so the other methods
    // can use them untested. The raises must not return, since the lines after them use what was
    // checked.
    ManagedList(ScriptingObjectPtr list, size_t elementSize) : m_List(list), m_ElementSize(elementSize)
    {
        if (list == nullptr)
            RaiseNullReferenceException("%s", "");
        ScriptingClassPtr klass = ScriptingObjectGetClass(list);
        m_Items = GetListItemsField(klass);
        m_Size = m_Items ? ScriptingClassGetField(klass, "_size") : nullptr;
        // The version field is optional: without it the list is still accepted and Resize just
        // skips the increment. The items and size fields are required.
        m_Version = m_Items ? ScriptingClassGetField(klass, "_version") : nullptr;
        if (!m_Items || !m_Size)
            RaiseArgumentException("%s", "The object is not a list");
        // The element class is reached through the declared type of the items field: array class
        // first, then its element type. The match is made on value size. If the class cannot be
        // found the check is skipped, and only growing the list fails later.
        ScriptingClassPtr arrayClass = ScriptingClassFromType(ScriptingFieldGetType(m_Items));
        m_ElementClass = arrayClass ? ScriptingClassFromType(ScriptingClassGetElementType(arrayClass)) : nullptr;
        if (m_ElementClass && size_t(ScriptingClassValueSize(m_ElementClass)) != elementSize)
            RaiseArgumentException("%s", "The list holds elements of another type");
    }
    // Count and Items read the managed object on every call, so they follow a Resize at once. An
    // address from At belongs to the array of that moment and must not be kept across a Resize.
    int32_t Count() const { return Field<int32_t>(m_Size); }
    ScriptingArrayPtr Items() const { return Field<ScriptingArrayPtr>(m_Items); }
    // Element i of the first Count() ones.
    void* At(int32_t i) const { return ScriptingArrayElementAddress(Items(), size_t(i), m_ElementSize); }
    // Count becomes n, with room for n elements; old contents are not kept.
    void Resize(int32_t n)
    {
        // The backing array is reused when it is long enough: with room for 8, a resize to 5 only
        // changes the count, while a resize to 12 allocates an array of exactly 12.
        if (ScriptingArrayGetLength(Items()) < n)
        {
            if (!m_ElementClass)
                RaiseArgumentException("%s", "The list's element type is unknown");
            ScriptingArrayPtr grown = ScriptingArrayNew(m_ElementClass, m_ElementSize, size_t(n));
            // The new array is stored before the count is raised, so the count does not exceed the
            // array's length in between.
            std::memcpy(Address(m_Items), &grown, sizeof grown);
        }
        std::memcpy(Address(m_Size), &n, sizeof n);
        if (m_Version)
        {
            // Managed List enumerators compare this number to notice changes. Raising it makes a
            // loop already running over the list fail instead of reading replaced contents.
            const int32_t version = Field<int32_t>(m_Version) + 1;
            std::memcpy(Address(m_Version), &version, sizeof version);
        }
    }

private:
    // Field offsets count from the start of the managed object, so they are added to the object
    // pointer itself.
    char* Address(ScriptingFieldPtr field) const
    {
        return reinterpret_cast<char*>(m_List) + ScriptingFieldGetOffset(field);
    }
    template <class T> T Field(ScriptingFieldPtr field) const
    {
        T value;
        // Copying the bytes avoids reading the managed memory through a pointer of an unrelated
        // type.
        std::memcpy(&value, Address(field), sizeof value);
        return value;
    }
    ScriptingObjectPtr m_List;
    size_t m_ElementSize;
    ScriptingFieldPtr m_Items = nullptr;
    ScriptingFieldPtr m_Size = nullptr;
    ScriptingFieldPtr m_Version = nullptr;
    // Null when the element type could not be found; Resize then raises if it has to allocate.
    ScriptingClassPtr m_ElementClass = nullptr;
};

// The nine streams of the records: positions, colours, uv0 to uv3, normals, tangents.
struct VertexStreams
{
    ManagedList positions, colors, uv0, uv1, uv2, uv3, normals, tangents;
    // The numbers are element sizes in bytes: 12 for three floats, 4 for a byte colour, 8 for two
    // floats, 16 for four. Each must equal the byte count that the split and create calls copy for
    // that stream.
    VertexStreams(ScriptingObjectPtr p, ScriptingObjectPtr c, ScriptingObjectPtr u0, ScriptingObjectPtr u1,
                  ScriptingObjectPtr u2, ScriptingObjectPtr u3, ScriptingObjectPtr n, ScriptingObjectPtr t)
        : positions(p, 12), colors(c, 4), uv0(u0, 8), uv1(u1, 8), uv2(u2, 8), uv3(u3, 8), normals(n, 12),
          tangents(t, 16)
    {
    }
    // Expects k from 0 to 3, matching the order of uv in the record; any other value would select
    // uv3.
    ManagedList* Uv(int k) { return k == 0 ? &uv0 : k == 1 ? &uv1 : k == 2 ? &uv2 : &uv3; }
};

void Renderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                           ScriptingObjectPtr colors, ScriptingObjectPtr uv0, ScriptingObjectPtr uv1,
                                           ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
                                           ScriptingObjectPtr tangents)
{
    // All the lists are opened before one is resized, so a null or unsuitable argument raises
    // while every list still has its old contents.
    ManagedList records(verts, sizeof(UIVertexRecord));
    VertexStreams streams(positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
    const int32_t n = records.Count();
    // Every stream gets the full count first, so that At(i) in the loop below always has room.
    // Nothing is allocated during the copying.
    for (ManagedList* list : {&streams.positions, &streams.colors, &streams.uv0, &streams.uv1, &streams.uv2,
                              &streams.uv3, &streams.normals, &streams.tangents})
        list->Resize(n);
    for (int32_t i = 0; i < n; ++i)
    {
        UIVertexRecord v;
        std::memcpy(&v, records.At(i), sizeof v);
        std::memcpy(streams.positions.At(i), v.position, 12);
        std::memcpy(streams.colors.At(i), v.color, 4);
        for (int k = 0; k < 4; ++k)
            std::memcpy(streams.Uv(k)->At(i), v.uv[k], 8);
        std::memcpy(streams.normals.At(i), v.normal, 12);
        std::memcpy(streams.tangents.At(i), v.tangent, 16);
    }
}

// A split stream holds one vertex per record, so its triangles are the records in order.
void Renderer_SplitIndicesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    ManagedList records(verts, sizeof(UIVertexRecord));
    ManagedList out(indices, sizeof(int32_t));
    const int32_t n = records.Count();
    // Six records give the indices 0 to 5, which read as two triangles that share no vertices.
    out.Resize(n);
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(out.At(i), &i, sizeof i);
}

// One record per index, from the streams at that index; an index outside
// the streams raises the argument exception.
void Renderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                           ScriptingObjectPtr colors, ScriptingObjectPtr uv0, ScriptingObjectPtr uv1,
                                           ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals,
                                           ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    ManagedList records(verts, sizeof(UIVertexRecord));
    VertexStreams streams(positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
    ManagedList in(indices, sizeof(int32_t));
    const int32_t count = in.Count();
    // The positions decide how many vertices there are; the other streams may be shorter.
    const int32_t vertexCount = streams.positions.Count();
    // The indices are copied out and checked in full before the record list is touched, so a bad
    // index raises with that list unchanged.
    std::vector<int32_t> order(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
    {
        std::memcpy(&order[size_t(i)], in.At(i), sizeof(int32_t));
        // With four positions, the indices 0 1 2 2 3 0 pass and produce six records, two of them
        // repeated. An index of 4 or of -1 raises.
        if (order[size_t(i)] < 0 || order[size_t(i)] >= vertexCount)
            RaiseArgumentException("%s", "An index lies outside the vertex streams");
    }
    // A stream shorter than the positions leaves those fields zero.
    auto copy = [](ManagedList& list, int32_t index, void* to, size_t bytes)
    {
        if (index < list.Count())
            std::memcpy(to, list.At(index), bytes);
    };
    records.Resize(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t k = order[size_t(i)];
        // Cleared anew for each record, because copy skips a stream that is too short; otherwise
        // such fields would hold leftover values.
        UIVertexRecord v{};
        copy(streams.positions, k, v.position, 12);
        copy(streams.colors, k, v.color, 4);
        for (int u = 0; u < 4; ++u)
            copy(*streams.Uv(u), k, v.uv[u], 8);
        copy(streams.normals, k, v.normal, 12);
        copy(streams.tangents, k, v.tangent, 16);
        std::memcpy(records.At(i), &v, sizeof v);
    }
}
} // namespace

void RegisterCanvasInternalCalls()
{
// The class prefix and the name are joined as adjacent string literals, so the name must be a
// literal. It has to match the managed method exactly, since the string is the only link between
// the two sides.
#define CANVAS_CALL(name, fn) RegisterInternalCall("OrvexEngine.Canvas::" name, Fn(&fn))
    CANVAS_CALL("get_renderMode", Canvas_get_renderMode);
    CANVAS_CALL("get_isRootCanvas", Canvas_get_isRootCanvas);
    CANVAS_CALL("get_worldCamera", Canvas_get_worldCamera);
    CANVAS_CALL("get_scaleFactor", Canvas_get_scaleFactor);
    CANVAS_CALL("set_scaleFactor", Canvas_set_scaleFactor);
    CANVAS_CALL("get_referencePixelsPerUnit", Canvas_get_referencePixelsPerUnit);
    CANVAS_CALL("set_referencePixelsPerUnit", Canvas_set_referencePixelsPerUnit);
    CANVAS_CALL("get_pixelPerfect", Canvas_get_pixelPerfect);
    CANVAS_CALL("get_renderOrder", Canvas_get_renderOrder);
    CANVAS_CALL("get_overrideSorting", Canvas_get_overrideSorting);
    CANVAS_CALL("set_overrideSorting", Canvas_set_overrideSorting);
    CANVAS_CALL("get_sortingOrder", Canvas_get_sortingOrder);
    CANVAS_CALL("set_sortingOrder", Canvas_set_sortingOrder);
    CANVAS_CALL("get_targetDisplay", Canvas_get_targetDisplay);
    CANVAS_CALL("get_sortingLayerID", Canvas_get_sortingLayerID);
    CANVAS_CALL("set_sortingLayerID", Canvas_set_sortingLayerID);
    CANVAS_CALL("get_rootCanvas", Canvas_get_rootCanvas);
    CANVAS_CALL("GetDefaultCanvasMaterial", Canvas_GetDefaultCanvasMaterial);
    CANVAS_CALL("GetETC1SupportedCanvasMaterial", Canvas_GetETC1SupportedCanvasMaterial);
    // The same will-render step the frame runs, on demand (a scroll view
    // needs its layout before it measures).
    RegisterInternalCall("OrvexEngine.Canvas::ForceCanvasUpdate", Fn(&WillRenderCanvases));
#undef CANVAS_CALL
#define GROUP_CALL(name, fn) RegisterInternalCall("OrvexEngine.CanvasGroup::" name, Fn(&fn))
    GROUP_CALL("get_alpha", Group_get_alpha);
    GROUP_CALL("set_alpha", Group_set_alpha);
    GROUP_CALL("get_interactable", Group_get_interactable);
    GROUP_CALL("get_blocksRaycasts", Group_get_blocksRaycasts);
    GROUP_CALL("get_ignoreParentGroups", Group_get_ignoreParentGroups);
#undef GROUP_CALL
#define RENDERER_CALL(name, fn) RegisterInternalCall("OrvexEngine.CanvasRenderer::" name, Fn(&fn))
    // The INTERNAL_CALL_ prefix marks the calls that pass structures by pointer; the calls without
    // it take only numbers, booleans and wrappers. A new call with a structure argument should
    // follow the same split.
    RENDERER_CALL("INTERNAL_CALL_SetColor", Renderer_SetColor);
    RENDERER_CALL("INTERNAL_CALL_GetColor", Renderer_GetColor);
    RENDERER_CALL("INTERNAL_CALL_EnableRectClipping", Renderer_EnableRectClipping);
    RENDERER_CALL("DisableRectClipping", Renderer_DisableRectClipping);
    RENDERER_CALL("set_hasPopInstruction", Renderer_set_hasPopInstruction);
    RENDERER_CALL("get_materialCount", Renderer_get_materialCount);
    RENDERER_CALL("set_materialCount", Renderer_set_materialCount);
    RENDERER_CALL("SetMaterial", Renderer_SetMaterial);
    RENDERER_CALL("set_popMaterialCount", Renderer_set_popMaterialCount);
    RENDERER_CALL("SetPopMaterial", Renderer_SetPopMaterial);
    RENDERER_CALL("SetTexture", Renderer_SetTexture);
    RENDERER_CALL("SetAlphaTexture", Renderer_SetAlphaTexture);
    RENDERER_CALL("SetMesh", Renderer_SetMesh);
    RENDERER_CALL("Clear", Renderer_Clear);
    RENDERER_CALL("get_cull", Renderer_get_cull);
    RENDERER_CALL("set_cull", Renderer_set_cull);
    RENDERER_CALL("get_absoluteDepth", Renderer_get_absoluteDepth);
    RENDERER_CALL("get_hasMoved", Renderer_get_hasMoved);
    RENDERER_CALL("SplitUIVertexStreamsInternal", Renderer_SplitUIVertexStreamsInternal);
    RENDERER_CALL("SplitIndicesStreamsInternal", Renderer_SplitIndicesStreamsInternal);
    RENDERER_CALL("CreateUIVertexStreamInternal", Renderer_CreateUIVertexStreamInternal);
#undef RENDERER_CALL
#define UTILITY_CALL(name, fn) RegisterInternalCall("OrvexEngine.RectTransformUtility::" name, Fn(&fn))
    UTILITY_CALL("INTERNAL_CALL_RectangleContainsScreenPoint", Utility_RectangleContainsScreenPoint);
    UTILITY_CALL("INTERNAL_CALL_PixelAdjustPoint", Utility_PixelAdjustPoint);
    UTILITY_CALL("INTERNAL_CALL_PixelAdjustRect", Utility_PixelAdjustRect);
#undef UTILITY_CALL
    // The UI system's profiler samples and markers go to no profiler here
    // (none is attached on this platform); they take their arguments as
    // the library passes them.
    static void (*const s_NoSample)(int32_t) = [](int32_t) {};
    static void (*const s_NoMarker)(void*, void*) = [](void*, void*) {};
    // The variables already hold function pointers, so they are passed without the address
    // operator the macros use; with it, the address of the variable would be registered. Begin and
    // end can share one function because both take a single integer.
    RegisterInternalCall("OrvexEngine.UISystemProfilerApi::BeginSample", Fn(s_NoSample));
    RegisterInternalCall("OrvexEngine.UISystemProfilerApi::EndSample", Fn(s_NoSample));
    RegisterInternalCall("OrvexEngine.UISystemProfilerApi::AddMarker", Fn(s_NoMarker));
}
} // namespace UI
