/*
 * Rewrites a drawable's vertices through a VertexHelper, each effect supplying its own ModifyMesh.
 * Property setters and the enable, disable and animation hooks do not touch geometry; they mark
 * the drawable's vertices dirty. Shadow and outline unpack the mesh into a pooled triangle list,
 * grow it with AppendShadowCopies and load it back, while the position effect edits vertices in
 * place.
 */
#include "ui-library/text/MeshEffects.h"

#include "core/objects/AttributeHelpers.h"
#include "core/objects/MarkerAttributes.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
// ---- the base

Ref<UIDrawable> BaseMeshEffect::GetDrawable()
{
    if (cachedDrawable == nullptr)
        cachedDrawable = get_gameObject()->GetComponent<UIDrawable>();
    return cachedDrawable;
}

void BaseMeshEffect::MarkDrawableVertices()
{
    if (Ref<UIDrawable> drawable = GetDrawable(); drawable != nullptr)
        drawable->MarkVerticesDirty();
}

void BaseMeshEffect::OnEnable()
{
    MarkDrawableVertices();
}
void BaseMeshEffect::OnDisable()
{
    MarkDrawableVertices();
}
void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    MarkDrawableVertices();
}

// A failed modification leaves the mesh as it was; the helper goes back to
// its pools either way.
void BaseMeshEffect::ModifyMeshObject(Ref<Mesh> mesh)
{
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>(mesh);
    struct ReleaseOnExit
    {
        VertexHelper* vh;
        // Runs on return and on an exception alike. The raw pointer stays valid because vh is
        // declared earlier and so is destroyed later.
        ~ReleaseOnExit() { vh->Release(); }
    } release{vh.get()};
    // Calls the VertexHelper overload that the derived effect implements; if it throws, the write
    // to the mesh is not reached.
    ModifyMesh(vh);
    vh->WriteToMesh(mesh);
}

// ---- shadow

void UIShadow::ctor()
{
    shadowColor = Color{0, 0, 0, 0.5f};
    shadowOffset = Vector2{1, -1};
    scaleByVertexAlpha = true;
    BaseMeshEffect::ctor();
}

void UIShadow::SetShadowColor(Color v)
{
    shadowColor = v;
    MarkDrawableVertices();
}

void UIShadow::SetShadowOffset(Vector2 v)
{
    auto clamp = [](float x) { return x > kOffsetLimit ? kOffsetLimit : (x < -kOffsetLimit ? -kOffsetLimit : x); };
    // Clamped before comparing, so (700, -3) becomes (600, -3), and setting it again causes no
    // rebuild.
    v = Vector2{clamp(v.x), clamp(v.y)};
    const float dx = v.x - shadowOffset.x, dy = v.y - shadowOffset.y;
    // Compares squared distance, so a move shorter than about 0.00001 units counts as no change.
    if (dx * dx + dy * dy < 9.9999994e-11f)
        return;
    shadowOffset = v;
    MarkDrawableVertices();
}

void UIShadow::SetScaleByVertexAlpha(bool v)
{
    scaleByVertexAlpha = v;
    MarkDrawableVertices();
}

void UIShadow::AppendShadowCopies(Ref<VertexList> list, Color32 c, int32_t start, int32_t end, float dx, float dy)
{
    // One vertex is added for each in the range, so a list of 6 with range 0 to 6 needs room for
    // 12.
    const int32_t needed = list->get_Count() + end - start;
    if (list->get_Capacity() < needed)
        list->set_Capacity(needed);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = list->get_Item(i);
        // The untouched vertex goes to the end and its old slot becomes the shadow. Triangles are
        // drawn in list order, so the shadow lies behind the original.
        list->Add(v);
        const uint8_t sourceAlpha = v.color.a;
        v.position.x += dx;
        v.position.y += dy;
        v.color = c;
        // Scales the shadow's alpha by the vertex's own, so a faded element casts a faded shadow:
        // 128 and 128 give 16384 / 255 = 64.
        if (scaleByVertexAlpha)
            v.color.a = static_cast<uint8_t>((int32_t(c.a) * int32_t(sourceAlpha)) / 255);
        list->set_Item(i, v);
    }
}

void UIShadow::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    Ref<VertexList> list = ListPool<UIVertex>::Get();
    vh->ToTriangleList(list);
    AppendShadowCopies(list, Color32::FromColor(shadowColor), 0, list->get_Count(), shadowOffset.x, shadowOffset.y);
    // The list now holds the whole mesh, originals included, so the helper is emptied before
    // loading it.
    vh->Reset();
    vh->LoadTriangleList(list);
    ListPool<UIVertex>::Release(list);
}

// ---- outline

void UIOutline::ModifyMesh(Ref<VertexHelper> vh)
{
    if (!IsActive())
        return;
    Ref<VertexList> list = ListPool<UIVertex>::Get();
    vh->ToTriangleList(list);
    const int32_t n = list->get_Count();
    // Four copies plus the original; reserving once spares the four passes from growing the list.
    if (list->get_Capacity() < 5 * n)
        list->set_Capacity(5 * n);
    const Color32 c = Color32::FromColor(shadowColor);
    const float dx = shadowOffset.x, dy = shadowOffset.y;
    // Each pass leaves the originals in the last n slots, and the next pass must start exactly
    // there. With n = 6 they move from 0 to 6, 12, 18 and finally 24, ending on top of all four
    // copies.
    AppendShadowCopies(list, c, 0, n, dx, dy);
    AppendShadowCopies(list, c, n, 2 * n, dx, -dy);
    AppendShadowCopies(list, c, 2 * n, 3 * n, -dx, dy);
    AppendShadowCopies(list, c, 3 * n, 4 * n, -dx, -dy);
    vh->Reset();
    vh->LoadTriangleList(list);
    ListPool<UIVertex>::Release(list);
}

// ---- position as uv1

// No activity check: the drawable runs every modifier on its object, so a
// disabled effect still writes the coordinate.
void UIPositionAsUV1::ModifyMesh(Ref<VertexHelper> vh)
{
    UIVertex v{};
    for (int32_t i = 0; i < vh->VertexCount(); ++i)
    {
        vh->ReadVertex(v, i);
        // Depth is dropped: position (12, -4, 0) stores (12, -4). Reading and writing the whole
        // vertex keeps its other attributes.
        v.uv1 = Vector2{v.position.x, v.position.y};
        vh->WriteVertex(v, i);
    }
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;
using OrvexEngine::SerializeField;

ZALTRO_CLASS_NAMED(BaseMeshEffect, "OrvexEngine.UI", "BaseMeshEffect", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    // Abstract, so no constructor is registered here; the concrete effects register theirs.
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<IMeshModifier>();
    c.Field("cachedDrawable", &BaseMeshEffect::cachedDrawable).Private();
}
ZALTRO_CLASS_NAMED(UIShadow, "OrvexEngine.UI", "UIShadow", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Effects/Shadow", 14);
    c.Base<BaseMeshEffect>();
    c.Field("shadowColor", &UIShadow::shadowColor).Private().Attr<SerializeField>();
    c.Field("shadowOffset", &UIShadow::shadowOffset).Private().Attr<SerializeField>();
    c.Field("scaleByVertexAlpha", &UIShadow::scaleByVertexAlpha).Private().Attr<SerializeField>();
    c.Ctor<&UIShadow::ctor>();
}
ZALTRO_CLASS_NAMED(UIOutline, "OrvexEngine.UI", "UIOutline", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Effects/Outline", 15);
    // The outline adds no fields of its own: colour, offset and alpha scaling come from UIShadow.
    c.Base<UIShadow>();
    c.Ctor<&UIOutline::ctor>();
}
ZALTRO_CLASS_NAMED(UIPositionAsUV1, "OrvexEngine.UI", "UIPositionAsUV1", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Effects/Position As UV1", 16);
    c.Base<BaseMeshEffect>();
    c.Ctor<&UIPositionAsUV1::ctor>();
}
