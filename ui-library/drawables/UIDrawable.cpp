/*
 * Gives a canvas element its shared behaviour: it tracks what needs rebuilding, builds a mesh and
 * material for the canvas renderer, and answers raycasts. Marking vertices or material dirty sets
 * a flag and queues the element, and PerformStage later pushes whatever is flagged. The enable,
 * disable and parent-change callbacks keep UIDrawableRegistry in step with the nearest usable
 * canvas, and raycasters read their drawables from there. The work mesh and vertex helper are
 * shared by all drawables, so one element's geometry must be finished before the next begins.
 */
#include "ui-library/drawables/UIDrawable.h"

#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "ui-library/layout/LayoutSizeQuery.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
using ComponentList = System::Collections::Generic::List<Ref<Component>>;

// The material and texture are fetched once and then reused. The mesh and vertex helper are
// scratch space that the next drawable to rebuild overwrites.
struct DrawableShared
{
    Ref<Material> defaultMaterial;
    Ref<Texture> whiteTexture;
    Ref<Mesh> workMesh;
    Ref<VertexHelper> vertexHelper;
};
// Class-wide state of all drawables, main thread only; static data is
// scanned by the collector.
DrawableShared& Shared()
{
    static DrawableShared shared;
    return shared;
}

Ref<Texture> EngineWhiteTexture()
{
    return ZALTRO_ICALL("OrvexEngine.Texture2D::get_whiteTexture()", Texture * (*)())();
}

// The engine passes rect transforms to script code as transforms; the
// utility calls only hand the object on to the engine.
Ref<RectTransform> AsRect(const Ref<Transform>& t)
{
    return Ref<RectTransform>(static_cast<RectTransform*>(t.get()));
}

// Combine returns a delegate rather than changing the list, so the caller must store the result. A
// null list yields just the callback.
template <class D> Ref<D> CombineInto(Ref<D> list, Ref<D> callback)
{
    return zaltro::Cast<D>(
        System::Delegate::Combine(Ref<System::Delegate>(list.get()), Ref<System::Delegate>(callback.get())));
}
// Takes out the last matching entry: a callback added twice and removed once still fires once.
// Removing the only entry gives null, which is why the Mark methods test for null before invoking.
template <class D> Ref<D> RemoveFrom(Ref<D> list, Ref<D> callback)
{
    return zaltro::Cast<D>(
        System::Delegate::Remove(Ref<System::Delegate>(list.get()), Ref<System::Delegate>(callback.get())));
}
} // namespace

void UIDrawable::ctor()
{
    tintColor = Color{1, 1, 1, 1};
    receivesRaycasts = true;
    if (colorTweenRunner == nullptr)
        colorTweenRunner = zaltro::New<ColorTweenDriver>();
    // FadeColor uses the runner without a null test, so it has to exist and know its behaviour
    // from construction on.
    colorTweenRunner->Init(Ref<NovaBehaviour>(this));
    // Sends PushGeometry through the Mesh overloads until something clears the flag.
    legacyMeshPath = true;
    UIComponentBase::ctor();
}

void UIDrawable::SetColor(Color value)
{
    // The colour is written into the vertices, so a change needs new geometry but neither a new
    // material nor a new layout.
    if (PropertyChangeHelper::SetColor(tintColor, value))
        MarkVerticesDirty();
}

void UIDrawable::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void UIDrawable::MarkLayoutDirty()
{
    // The three Mark methods ignore an inactive element. A change made meanwhile is not lost,
    // because OnEnable marks everything again.
    if (!IsActive())
        return;
    LayoutRebuildTask::MarkForRebuild(GetRectTransform());
    if (layoutDirtyCallbacks != nullptr)
        layoutDirtyCallbacks->Invoke();
}

void UIDrawable::MarkVerticesDirty()
{
    if (!IsActive())
        return;
    // Queuing alone is not enough: PerformStage pushes geometry only if it finds this flag set.
    verticesDirty = true;
    UIRebuildQueue::RegisterForGraphicRebuild(Ref<RebuildableElement>(this));
    if (verticesDirtyCallbacks != nullptr)
        verticesDirtyCallbacks->Invoke();
}

void UIDrawable::MarkMaterialDirty()
{
    if (!IsActive())
        return;
    materialDirty = true;
    UIRebuildQueue::RegisterForGraphicRebuild(Ref<RebuildableElement>(this));
    if (materialDirtyCallbacks != nullptr)
        materialDirtyCallbacks->Invoke();
}

void UIDrawable::AddLayoutDirtyCallback(Ref<System::Action<>> callback)
{
    layoutDirtyCallbacks = CombineInto(layoutDirtyCallbacks, callback);
}
void UIDrawable::RemoveLayoutDirtyCallback(Ref<System::Action<>> callback)
{
    layoutDirtyCallbacks = RemoveFrom(layoutDirtyCallbacks, callback);
}
void UIDrawable::AddVerticesDirtyCallback(Ref<System::Action<>> callback)
{
    verticesDirtyCallbacks = CombineInto(verticesDirtyCallbacks, callback);
}
void UIDrawable::RemoveVerticesDirtyCallback(Ref<System::Action<>> callback)
{
    verticesDirtyCallbacks = RemoveFrom(verticesDirtyCallbacks, callback);
}
void UIDrawable::AddMaterialDirtyCallback(Ref<System::Action<>> callback)
{
    materialDirtyCallbacks = CombineInto(materialDirtyCallbacks, callback);
}
void UIDrawable::RemoveMaterialDirtyCallback(Ref<System::Action<>> callback)
{
    materialDirtyCallbacks = RemoveFrom(materialDirtyCallbacks, callback);
}

int32_t UIDrawable::GetDepth()
{
    return GetCanvasRenderer()->get_absoluteDepth();
}

Ref<Transform> UIDrawable::GetRectTransform()
{
    if (cachedRectTransform.get() == nullptr)
        cachedRectTransform = get_transform();
    return cachedRectTransform;
}

Ref<CanvasRenderer> UIDrawable::GetCanvasRenderer()
{
    if (cachedCanvasRenderer == nullptr)
        cachedCanvasRenderer = GetComponent<CanvasRenderer>();
    return cachedCanvasRenderer;
}

Ref<Canvas> UIDrawable::GetCanvas()
{
    // If no usable canvas was found the cache is still null, so each call searches again.
    if (cachedCanvas == nullptr)
        CacheCanvas();
    return cachedCanvas;
}

// Gathers the canvases on active objects up the hierarchy, then keeps the first that is itself
// enabled. With a disabled canvas on the parent and an enabled one on the grandparent, the
// grandparent's is chosen; with none, the cache ends up null.
void UIDrawable::CacheCanvas()
{
    Ref<ComponentList> canvases = ListPool<Ref<Component>>::Get();
    // Nearest first: this object, then each active ancestor.
    for (Ref<Transform> t = get_transform(); t != nullptr; t = t->get_parent())
    {
        Ref<GameObject> go = t->get_gameObject();
        if (!go->get_activeInHierarchy())
            continue;
        Ref<Canvas> c = go->GetComponent<Canvas>();
        if (c != nullptr)
            canvases->Add(Ref<Component>(c.get()));
    }
    cachedCanvas = nullptr;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        Ref<Canvas> c = zaltro::Cast<Canvas>(canvases->get_Item(i));
        if (c->get_isActiveAndEnabled())
        {
            cachedCanvas = c;
            break;
        }
    }
    ListPool<Ref<Component>>::Release(canvases);
}

Ref<Material> UIDrawable::GetSharedDefaultMaterial()
{
    if (Shared().defaultMaterial == nullptr)
        Shared().defaultMaterial = Canvas::GetDefaultCanvasMaterial();
    return Shared().defaultMaterial;
}

Ref<Material> UIDrawable::GetMaterial()
{
    return customMaterial != nullptr ? customMaterial : GetDefaultMaterial();
}

void UIDrawable::SetMaterial(Ref<Material> value)
{
    // The comparison is with the custom material, not the one in effect. Setting null goes back to
    // the default material, and marks the element dirty only if a custom one was set.
    if (customMaterial == value)
        return;
    customMaterial = value;
    MarkMaterialDirty();
}

// Passes the material through the object's modifiers in list order, each receiving the previous
// one's output, so with two of them the second works on the first one's result. Nothing is cached
// here, so the modifiers run again at every PushMaterial.
Ref<Material> UIDrawable::GetRenderMaterial()
{
    Ref<Material> m = GetMaterial();
    Ref<ComponentList> modifiers = ListPool<Ref<Component>>::Get();
    LayoutSizeQuery::CollectImplementing<MaterialModifier>(get_gameObject(), modifiers);
    for (int32_t i = 0; i < modifiers->get_Count(); ++i)
        m = zaltro::Cast<MaterialModifier>(modifiers->get_Item(i))->ModifyMaterial(m);
    ListPool<Ref<Component>>::Release(modifiers);
    return m;
}

Ref<Texture> UIDrawable::GetMainTexture()
{
    // Null until some drawable has been enabled, since OnEnable fills it in.
    return Shared().whiteTexture;
}

void UIDrawable::PerformStage(RebuildStage stage)
{
    // A culled element returns with its dirty flags still set, so the work stays due for a later
    // call.
    if (GetCanvasRenderer()->get_cull())
        return;
    if (stage != RebuildStage::BeforeRender)
        return;
    if (verticesDirty)
    {
        PushGeometry();
        // Cleared after the push, so geometry building that throws leaves the flag set.
        verticesDirty = false;
    }
    if (materialDirty)
    {
        PushMaterial();
        materialDirty = false;
    }
}

void UIDrawable::PushMaterial()
{
    if (!IsActive())
        return;
    Ref<CanvasRenderer> renderer = GetCanvasRenderer();
    // Slot 0 has to exist before a material can be put into it.
    renderer->set_materialCount(1);
    renderer->SetMaterial(GetRenderMaterial(), 0);
    renderer->SetTexture(GetMainTexture());
}

// Fills the shared work mesh by one of two routes. In the first, populating and modifying both act
// on the vertex helper and the mesh is written once at the end; in the second, the modifiers act
// on the mesh itself. Modifiers run even when the element has no drawable rectangle, so they must
// cope with empty geometry.
void UIDrawable::PushGeometry()
{
    Ref<Transform> rt = GetRectTransform();
    bool drawable = false;
    if (rt != nullptr)
    {
        const Rect r = RectGeometry::GetRect(rt);
        // Zero size still counts as drawable. A negative size, such as a width of -5, gives empty
        // geometry, as does a missing transform.
        drawable = r.m_Width >= 0 && r.m_Height >= 0;
    }
    Ref<ComponentList> modifiers = ListPool<Ref<Component>>::Get();
    LayoutSizeQuery::CollectImplementing<IMeshModifier>(get_gameObject(), modifiers);
    Ref<Mesh> work = GetWorkMesh();
    if (!legacyMeshPath)
    {
        Ref<VertexHelper> vh = GetSharedVertexHelper();
        if (drawable)
            OnPopulateMesh(vh);
        else
            vh->Reset();
        for (int32_t i = 0; i < modifiers->get_Count(); ++i)
            zaltro::Cast<IMeshModifier>(modifiers->get_Item(i))->ModifyMesh(vh);
        ListPool<Ref<Component>>::Release(modifiers);
        vh->WriteToMesh(work);
    }
    else
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (drawable)
            OnPopulateMesh(work);
        else
            work->ClearImpl(true);
#pragma GCC diagnostic pop
        for (int32_t i = 0; i < modifiers->get_Count(); ++i)
            zaltro::Cast<IMeshModifier>(modifiers->get_Item(i))->ModifyMesh(work);
        ListPool<Ref<Component>>::Release(modifiers);
    }
    // The mesh is handed over at once, because the next drawable to rebuild will overwrite it.
    GetCanvasRenderer()->SetMesh(work);
}

// Leads the Mesh route back to the vertex helper version, so the same fill code serves both
// routes.
void UIDrawable::OnPopulateMesh(Ref<Mesh> mesh)
{
    Ref<VertexHelper> vh = GetSharedVertexHelper();
    OnPopulateMesh(vh);
    vh->WriteToMesh(mesh);
}

void UIDrawable::OnPopulateMesh(Ref<VertexHelper> vh)
{
    const Rect r = GetPixelSnappedRect();
    // The corners run bottom left, top left, top right, bottom right. A rectangle at (-50, -20) of
    // size 100 by 40 gives (-50, -20), (-50, 20), (50, 20) and (50, -20). The two triangles share
    // the diagonal between vertices 0 and 2, and their indices depend on this order.
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    const Color32 c = Color32::FromColor(GetColor());
    vh->Reset();
    vh->AppendVertex(Vector3{x0, y0, 0}, c, Vector2{0, 0});
    vh->AppendVertex(Vector3{x0, y1, 0}, c, Vector2{0, 1});
    vh->AppendVertex(Vector3{x1, y1, 0}, c, Vector2{1, 1});
    vh->AppendVertex(Vector3{x1, y0, 0}, c, Vector2{1, 0});
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
}

Ref<Mesh> UIDrawable::GetWorkMesh()
{
    if (Shared().workMesh == nullptr)
    {
        Ref<Mesh> mesh = zaltro::New<Mesh>();
        mesh->set_name(System::String::FromUtf8("UI element work mesh"));
        mesh->set_hideFlags(61);
        Shared().workMesh = mesh;
    }
    return Shared().workMesh;
}

Ref<VertexHelper> UIDrawable::GetSharedVertexHelper()
{
    if (Shared().vertexHelper == nullptr)
        Shared().vertexHelper = zaltro::New<VertexHelper>();
    return Shared().vertexHelper;
}

// Climbs from this object towards the root and asks each raycast filter on the way; a single
// refusal rejects the point. With no filter at all, an active and enabled drawable accepts it.
bool UIDrawable::AcceptsRaycast(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    Ref<Transform> t = get_transform();
    bool ignoreGroups = false;
    Ref<ComponentList> components = ListPool<Ref<Component>>::Get();
    while (t != nullptr)
    {
        // One pooled list serves all levels, so the entries of the object below have to go first.
        components->Clear();
        t->get_gameObject()->GetComponents<Component>(Ref<System::Object>(components.get()));
        bool continueUp = true;
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Ref<Component> c = components->get_Item(i);
            Ref<Canvas> canvas = zaltro::IsInst<Canvas>(c) ? zaltro::Cast<Canvas>(c) : Ref<Canvas>(nullptr);
            // A canvas that overrides sorting ends the climb after this object, but the remaining
            // components here are still asked.
            if (canvas != nullptr && canvas->get_overrideSorting())
                continueUp = false;
            if (!zaltro::IsInst<RaycastLocationFilter>(c))
                continue;
            if (zaltro::IsInst<CanvasGroup>(c))
            {
                // Once a group ignores its parents, groups met later are skipped. If a panel's
                // group does so, a group on the window above it can no longer refuse the point,
                // though other kinds of filter there still can.
                if (ignoreGroups)
                    continue;
                ignoreGroups = zaltro::Cast<CanvasGroup>(c)->get_ignoreParentGroups();
            }
            if (!zaltro::Cast<RaycastLocationFilter>(c)->AcceptsRaycastAt(screenPoint, eventCamera))
            {
                // This early exit must return the list to the pool as well.
                ListPool<Ref<Component>>::Release(components);
                return false;
            }
        }
        t = continueUp ? t->get_parent() : Ref<Transform>(nullptr);
    }
    ListPool<Ref<Component>>::Release(components);
    return true;
}

// Points and rectangles share this test, so both are snapped under the same conditions. The null
// check comes first because the other tests call into the canvas.
bool UIDrawable::PixelSnapApplies()
{
    Ref<Canvas> canvas = GetCanvas();
    return canvas != nullptr && canvas->get_renderMode() != 2 && canvas->get_scaleFactor() != 0 &&
           canvas->get_pixelPerfect();
}

Vector2 UIDrawable::SnapPointToPixels(Vector2 point)
{
    if (!PixelSnapApplies())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), GetCanvas());
}

Rect UIDrawable::GetPixelSnappedRect()
{
    if (!PixelSnapApplies())
        return RectGeometry::GetRect(GetRectTransform());
    return RectTransformUtility::PixelAdjustRect(AsRect(GetRectTransform()), GetCanvas());
}

// Starts from the renderer's present colour, not from tintColor, so a fade begun halfway through
// another goes on from the colour reached. With both channel flags false there is nothing to fade
// and any running tween is left alone.
void UIDrawable::FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useColor)
{
    Ref<CanvasRenderer> renderer = GetCanvasRenderer();
    if (renderer == nullptr || (!useColor && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
    {
        // The renderer already shows the target, so a running tween has to stop or it would carry
        // the colour away again. All four channels must match, whichever of them are to be faded.
        colorTweenRunner->StopTween();
        return;
    }
    // The early return has ruled out both flags being false, so the last case means alpha alone.
    const ColorTweenChannels mode = useColor && useAlpha ? ColorTweenChannels::AllChannels
                                    : useColor           ? ColorTweenChannels::ColourOnly
                                                         : ColorTweenChannels::AlphaOnly;
    ColorTween tween{};
    tween.duration = duration;
    tween.startColor = current;
    tween.targetColor = target;
    tween.AddListener(
        zaltro::Bind<Events::ActionCallback<Color>, &UIDrawable::SetRendererColor>(Ref<UIDrawable>(this)));
    tween.ignoreTimeScale = ignoreTimeScale;
    tween.channelMode = mode;
    colorTweenRunner->StartTween(tween);
}

void UIDrawable::FadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    FadeColor(AlphaOnlyColor(alpha), duration, ignoreTimeScale, true, false);
}

void UIDrawable::OnEnable()
{
    UIComponentBase::OnEnable();
    // Looked up afresh before registering, since a canvas cached earlier may no longer be the
    // nearest usable one.
    CacheCanvas();
    UIDrawableRegistry::Register(GetCanvas(), Ref<UIDrawable>(this));
    if (Shared().whiteTexture == nullptr)
        Shared().whiteTexture = EngineWhiteTexture();
    MarkAllDirty();
}

void UIDrawable::OnDisable()
{
    // Relies on the cached canvas being the one the drawable was registered under.
    UIDrawableRegistry::Unregister(GetCanvas(), Ref<UIDrawable>(this));
    UIRebuildQueue::Unregister(Ref<RebuildableElement>(this));
    if (GetCanvasRenderer() != nullptr)
        GetCanvasRenderer()->Clear();
    // Requested directly, because MarkLayoutDirty does nothing when IsActive is false, and the
    // surrounding layout still has to adapt.
    LayoutRebuildTask::MarkForRebuild(GetRectTransform());
    UIComponentBase::OnDisable();
}

void UIDrawable::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // During a layout pass only the geometry is marked; marking the layout as well would ask for
    // another rebuild from inside the running one.
    if (UIRebuildQueue::IsRebuildingLayout())
        MarkVerticesDirty();
    else
    {
        MarkVerticesDirty();
        MarkLayoutDirty();
    }
}

void UIDrawable::OnBeforeTransformParentChanged()
{
    // Has to happen before the move, while the old canvas can still be found.
    // OnTransformParentChanged then registers the drawable under the new one.
    UIDrawableRegistry::Unregister(GetCanvas(), Ref<UIDrawable>(this));
    LayoutRebuildTask::MarkForRebuild(GetRectTransform());
}

void UIDrawable::OnTransformParentChanged()
{
    // Dropped even for an inactive element, so the next GetCanvas searches from the new parent.
    cachedCanvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    UIDrawableRegistry::Register(GetCanvas(), Ref<UIDrawable>(this));
    MarkAllDirty();
}

void UIDrawable::OnCanvasHierarchyChanged()
{
    // The old canvas is remembered so that the registration moves only if the search finds a
    // different one. It may be null, which Unregister ignores.
    Ref<Canvas> old = cachedCanvas;
    cachedCanvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    if (old != cachedCanvas)
    {
        UIDrawableRegistry::Unregister(old, Ref<UIDrawable>(this));
        if (IsActive())
            UIDrawableRegistry::Register(GetCanvas(), Ref<UIDrawable>(this));
    }
}

// ---- registry

void UIDrawableRegistry::ctor()
{
    drawablesByCanvas = zaltro::New<Map>();
}

Ref<UIDrawableRegistry> UIDrawableRegistry::GetInstance()
{
    static Ref<UIDrawableRegistry> instance = zaltro::New<UIDrawableRegistry>();
    return instance;
}

// A drawable without a canvas is simply not listed. AddUnique keeps a repeated registration from
// creating a second entry, so one Unregister is enough to undo several Register calls.
void UIDrawableRegistry::Register(Ref<Canvas> canvas, Ref<UIDrawable> drawable)
{
    if (canvas == nullptr)
        return;
    Ref<Map> map = GetInstance()->drawablesByCanvas;
    Ref<DrawableSet> set;
    if (!map->TryGetValue(canvas, set))
    {
        set = zaltro::New<DrawableSet>();
        map->Add(canvas, set);
    }
    set->AddUnique(drawable);
}

void UIDrawableRegistry::Unregister(Ref<Canvas> canvas, Ref<UIDrawable> drawable)
{
    if (canvas == nullptr)
        return;
    Ref<Map> map = GetInstance()->drawablesByCanvas;
    Ref<DrawableSet> set;
    if (!map->TryGetValue(canvas, set))
        return;
    set->Remove(drawable);
    // An empty set is dropped, so the map does not go on holding a canvas that has no drawables.
    if (set->get_Count() == 0)
        map->Remove(canvas);
}

// Returns the set's own list rather than a copy, so callers must only read it and will see later
// registrations in it. The empty list is shared by all canvases without drawables and must stay
// empty.
Ref<UIDrawableRegistry::DrawableList> UIDrawableRegistry::GetForCanvas(Ref<Canvas> canvas)
{
    static Ref<DrawableList> empty = zaltro::New<DrawableList>();
    Ref<DrawableSet> set;
    if (canvas != nullptr && GetInstance()->drawablesByCanvas->TryGetValue(canvas, set))
        return set->m_List;
    return empty;
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_INTERFACE(MaterialModifier, "OrvexEngine.UI", "MaterialModifier", "OrvexEngine.UI.dll")
{
    c.Method<&MaterialModifier::ModifyMaterial>("ModifyMaterial");
}
ZALTRO_INTERFACE(IMeshModifier, "OrvexEngine.UI", "IMeshModifier", "OrvexEngine.UI.dll")
{
    // Both overloads are registered under the same name; the casts select which one is meant.
    c.Method<static_cast<void (IMeshModifier::*)(Ref<OrvexEngine::Mesh>)>(&IMeshModifier::ModifyMesh)>("ModifyMesh");
    c.Method<static_cast<void (IMeshModifier::*)(Ref<VertexHelper>)>(&IMeshModifier::ModifyMesh)>("ModifyMesh");
}

ZALTRO_CLASS_NAMED(UIDrawable, "OrvexEngine.UI", "UIDrawable", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract)
{
    // The code relies on these two components: rect transforms are cast without a check, and
    // GetDepth and PerformStage call the canvas renderer without a null test.
    c.Attr<OrvexEngine::RequireComponent>(OrvexEngine::RectTransform::StaticClass(),
                                          OrvexEngine::CanvasRenderer::StaticClass());
    c.Attr<OrvexEngine::DisallowMultipleComponent>();
    using T = UIDrawable;
    using OrvexEngine::SerializeField;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<RebuildableElement>();
    // Data saved under the name m_Mat still loads into this field.
    c.Field("customMaterial", &T::customMaterial)
        .Private()
        .Attr<SerializeField>()
        .Attr<OrvexEngine::Serialization::FormerlySerializedAsAttribute>("m_Mat");
    c.Field("tintColor", &T::tintColor).Private().Attr<SerializeField>();
    c.Field("receivesRaycasts", &T::receivesRaycasts).Private().Attr<SerializeField>();
    // This field and those after it lack SerializeField: they are caches, flags and callbacks set
    // up at run time, not saved settings.
    c.Field("cachedRectTransform", &T::cachedRectTransform).Private();
    c.Field("cachedCanvasRenderer", &T::cachedCanvasRenderer).Private();
    c.Field("cachedCanvas", &T::cachedCanvas).Private();
    c.Field("verticesDirty", &T::verticesDirty).Private();
    c.Field("materialDirty", &T::materialDirty).Private();
    c.Field("layoutDirtyCallbacks", &T::layoutDirtyCallbacks).Private();
    c.Field("verticesDirtyCallbacks", &T::verticesDirtyCallbacks).Private();
    c.Field("materialDirtyCallbacks", &T::materialDirtyCallbacks).Private();
    c.Field("colorTweenRunner", &T::colorTweenRunner).Private();
    c.Field("legacyMeshPath", &T::legacyMeshPath).Private();
}

ZALTRO_CLASS_NAMED(UIDrawableRegistry, "OrvexEngine.UI", "UIDrawableRegistry", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    using T = UIDrawableRegistry;
    c.Field("drawablesByCanvas", &T::drawablesByCanvas).Private();
    c.Ctor<&T::ctor>();
}
