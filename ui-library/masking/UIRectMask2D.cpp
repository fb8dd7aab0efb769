/*
 * Keeps a set of clippable elements and hands them one clip rectangle, computed from this clipper
 * and those above it. Changes to the targets or the hierarchy only set flags; ApplyClipping later
 * reads them, rebuilds the clipper chain if needed, passes the rectangle on and culls. Enabling
 * registers the component with UIClipperRegistry, and disabling unregisters it and empties both
 * collections. RectVertexClipper converts the component's corners to canvas space for
 * GetCanvasRect.
 */
#include "ui-library/masking/UIRectMask2D.h"

#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
using ComponentList = System::Collections::Generic::List<Ref<Component>>;

Ref<RectTransform> AsRect(const Ref<Transform>& t)
{
    return Ref<RectTransform>(static_cast<RectTransform*>(t.get()));
}
} // namespace

void RectVertexClipper::ctor()
{
    // Scratch space for four corners, overwritten by each GetCanvasRect call that has a canvas, so
    // no result may be kept here.
    worldCorners = zaltro::Array<Vector3>::New(4);
    canvasCorners = zaltro::Array<Vector3>::New(4);
}

Rect RectVertexClipper::GetCanvasRect(Ref<Transform> rectTransform, Ref<Canvas> canvas)
{
    if (canvas == nullptr)
        return Rect{0, 0, 0, 0};
    RectGeometry::WorldCornersInto(rectTransform, worldCorners);
    Ref<Transform> t = canvas->GetComponent<Transform>();
    for (int32_t i = 0; i < 4; ++i)
        (*canvasCorners)[i] = t->InverseTransformPoint((*worldCorners)[i]);
    const Vector3 c0 = (*canvasCorners)[0];
    const Vector3 c2 = (*canvasCorners)[2];
    // Opposite corners give origin and size: c0 (-50, -20) and c2 (50, 30) become x -50, y -20,
    // width 100, height 50.
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

void UIRectMask2D::ctor()
{
    vertexClipper = zaltro::New<RectVertexClipper>();
    clipTargets = zaltro::New<TargetSet>();
    clipperChain = zaltro::New<MaskHelpers::ClipperList>();
    UIComponentBase::ctor();
}

Ref<Transform> UIRectMask2D::GetRectTransform()
{
    if (cachedRectTransform.get() == nullptr)
        cachedRectTransform = get_transform();
    return cachedRectTransform;
}

Rect UIRectMask2D::GetCanvasRect()
{
    Ref<ComponentList> canvases = ListPool<Ref<Component>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, Ref<System::Object>(canvases.get()));
    const int32_t n = canvases->get_Count();
    // The last list entry is taken as the outermost canvas. The reference is copied out before the
    // list returns to the pool; with no canvas it is null and the result is the empty rect.
    Ref<Canvas> outermost = n > 0 ? zaltro::Cast<Canvas>(canvases->get_Item(n - 1)) : Ref<Canvas>(nullptr);
    ListPool<Ref<Component>>::Release(canvases);
    return vertexClipper->GetCanvasRect(GetRectTransform(), outermost);
}

bool UIRectMask2D::AcceptsRaycastAt(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(AsRect(GetRectTransform()), screenPoint, eventCamera);
}

void UIRectMask2D::AddClippable(Ref<ClippableElement> clippable)
{
    if (clippable.get() == nullptr)
        return;
    // The flags only schedule work: the next ApplyClipping rebuilds the chain and sends the
    // rectangle to every target even if it is unchanged, which is how a new target receives it.
    clipperChainDirty = true;
    clipTargets->AddUnique(clippable);
    forceClip = true;
}

void UIRectMask2D::RemoveClippable(Ref<ClippableElement> clippable)
{
    if (clippable.get() == nullptr)
        return;
    clipperChainDirty = true;
    // Clipping is switched off on the element itself, because once it leaves the set ApplyClipping
    // no longer reaches it.
    clippable->ApplyClipRect(Rect{0, 0, 0, 0}, false);
    clipTargets->Remove(clippable);
    forceClip = true;
}

void UIRectMask2D::ApplyClipping()
{
    if (clipperChainDirty)
    {
        // The chain is refreshed before the rectangle is computed, since the rectangle is derived
        // from it.
        MaskHelpers::GetClippersFor(Ref<UIRectMask2D>(this), clipperChain);
        clipperChainDirty = false;
    }
    bool valid = false;
    const Rect clip = ClipRectUtility::FindCullAndClipWorldRect(clipperChain, valid);
    const bool changed = !Rect::Equal(clip, lastClipRect);
    // An unchanged rectangle is not sent again unless the target set was altered.
    if (changed || forceClip)
    {
        for (int32_t i = 0; i < clipTargets->get_Count(); ++i)
            clipTargets->get_Item(i)->ApplyClipRect(clip, valid);
        lastClipRect = clip;
        lastClipRectValid = valid;
        forceClip = false;
    }
    for (int32_t i = 0; i < clipTargets->get_Count(); ++i)
    {
        Ref<ClippableElement> target = clipTargets->get_Item(i);
        Ref<MaskableUIDrawable> drawable = zaltro::IsInst<MaskableUIDrawable>(target);
        // A drawable that has not moved under an unchanged rectangle is skipped. Targets that are
        // not a MaskableUIDrawable are culled on each call, as there is no renderer here to ask
        // about movement.
        if (drawable.get() != nullptr && !drawable->GetCanvasRenderer()->get_hasMoved() && !changed)
            continue;
        target->CullAgainst(lastClipRect, lastClipRectValid);
    }
}

void UIRectMask2D::OnEnable()
{
    UIComponentBase::OnEnable();
    // OnDisable emptied the chain, so it must be built again before the next clipping pass.
    clipperChainDirty = true;
    UIClipperRegistry::Register(Ref<ClipRectProvider>(this));
    MaskHelpers::NotifyClipChanged(Ref<Component>(this));
}

void UIRectMask2D::OnDisable()
{
    UIComponentBase::OnDisable();
    // Targets are dropped here and come back only through AddClippable; enabling again does not
    // restore them.
    clipTargets->Clear();
    clipperChain->Clear();
    UIClipperRegistry::Unregister(Ref<ClipRectProvider>(this));
    MaskHelpers::NotifyClipChanged(Ref<Component>(this));
}
} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(RectVertexClipper, "OrvexEngine.UI", "RectVertexClipper", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    using T = RectVertexClipper;
    c.Field("worldCorners", &T::worldCorners).Private();
    c.Field("canvasCorners", &T::canvasCorners).Private();
    c.Ctor<&T::ctor>();
}

ZALTRO_CLASS_NAMED(UIRectMask2D, "OrvexEngine.UI", "UIRectMask2D", "OrvexEngine.UI.dll", zaltro::TypeAttr::Public)
{
    c.Attr<OrvexEngine::RequireComponent>(OrvexEngine::RectTransform::StaticClass());
    c.Attr<OrvexEngine::DisallowMultipleComponent>();
    c.Attr<OrvexEngine::AddComponentMenu>("UI/Rect Mask 2D", 13);
    using T = UIRectMask2D;
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<ClipRectProvider>();
    c.Implements<OrvexEngine::UI::RaycastLocationFilter>();
    // None of these fields is marked SerializeField: they are working state, created by ctor or
    // filled in while running.
    c.Field("vertexClipper", &T::vertexClipper).Private();
    c.Field("cachedRectTransform", &T::cachedRectTransform).Private();
    c.Field("clipTargets", &T::clipTargets).Private();
    c.Field("clipperChainDirty", &T::clipperChainDirty).Private();
    c.Field("clipperChain", &T::clipperChain).Private();
    c.Field("lastClipRect", &T::lastClipRect).Private();
    c.Field("lastClipRectValid", &T::lastClipRectValid).Private();
    c.Field("forceClip", &T::forceClip).Private();
    c.Ctor<&T::ctor>();
}
