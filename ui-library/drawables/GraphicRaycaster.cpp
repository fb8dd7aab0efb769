/*
 * Turns a pointer position into hit results for one canvas. Raycast picks the camera, checks that
 * the pointer is on the right display and inside the view, and takes a distance limit from the
 * physics delegates. CollectHits then filters and sorts the canvas's registered drawables into
 * candidateList, and those that pass the facing and distance tests become results. candidateList
 * belongs to the raycaster, while the sorting list is shared by all of them.
 */
#include "ui-library/drawables/GraphicRaycaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "core/app/Application.h"
#include "core/math/MathTypes.h"
#include "core/objects/AttributeHelpers.h"
#include "core/objects/GameObject.h"
#include "core/objects/MarkerAttributes.h"
#include "ui-library/events/RaycastDelegateCache.h"
#include "zaltro/register.h"

namespace OrvexEngine::UI
{
namespace
{
constexpr int32_t kOverlay = 0;
constexpr int32_t kScreenSpaceCamera = 1;

// One list serves every CollectHits call. CollectHits relies on finding it empty and clears it
// before returning.
Ref<GraphicRaycaster::DrawableList>& SortScratch()
{
    static Ref<GraphicRaycaster::DrawableList> scratch = zaltro::New<GraphicRaycaster::DrawableList>();
    return scratch;
}
} // namespace

void GraphicRaycaster::ctor()
{
    ignoreReversed = true;
    blockingMode = RaycastBlocking::NoBlocking;
    // -1 has every bit set, so no layer is left out of the blocking test by default.
    blockingMask = -1;
    candidateList = zaltro::New<DrawableList>();
    RaycasterBase::ctor();
}

Ref<Canvas> GraphicRaycaster::GetCanvas()
{
    if (cachedCanvas == nullptr)
        cachedCanvas = GetComponent<Canvas>();
    return cachedCanvas;
}

// Null means that screen points are used without a camera. That holds for an overlay canvas and
// for a screen-space-camera canvas with none assigned; in any other mode the main camera replaces
// a missing world camera.
Ref<Camera> GraphicRaycaster::GetEventCamera()
{
    Ref<Canvas> canvas = GetCanvas();
    const int32_t mode = canvas->get_renderMode();
    if (mode == kOverlay)
        return nullptr;
    Ref<Camera> world = canvas->get_worldCamera();
    if (mode == kScreenSpaceCamera && world == nullptr)
        return nullptr;
    return world != nullptr ? world : Camera::get_main();
}

int32_t GraphicRaycaster::GetSortOrderPriority()
{
    Ref<Canvas> canvas = GetCanvas();
    // INT_MIN is the lowest int32_t, so a canvas that is not an overlay can never outrank an
    // overlay one on this value.
    return canvas->get_renderMode() == kOverlay ? canvas->get_sortingOrder() : INT_MIN;
}

int32_t GraphicRaycaster::GetRenderOrderPriority()
{
    Ref<Canvas> canvas = GetCanvas();
    return canvas->get_renderMode() == kOverlay ? canvas->get_rootCanvas()->get_renderOrder() : INT_MIN;
}

void GraphicRaycaster::Raycast(Ref<EventSystems::PointerEventRecord> record,
                               Ref<EventSystems::RaycastResultList> results)
{
    Ref<Canvas> canvas = GetCanvas();
    if (canvas == nullptr)
        return;
    Ref<DrawableList> drawables = UIDrawableRegistry::GetForCanvas(canvas);
    if (drawables->get_Count() == 0)
        return;
    Ref<Camera> cam = GetEventCamera();
    const bool overlay = canvas->get_renderMode() == kOverlay;
    const int32_t targetDisplay = (!overlay && cam != nullptr) ? cam->get_targetDisplay() : canvas->get_targetDisplay();

    const Vector2 pointer = record->pointerPosition;
    Vector3 p = Display::RelativeMouseAt(Vector3{pointer.x, pointer.y, 0});
    // A zero vector means there is no display-relative position, and the raw pointer is used
    // instead. Otherwise z holds the display index: with z 1 and a target display of 0, the canvas
    // ignores the pointer.
    if (!(p == Vector3{0, 0, 0}))
    {
        if (int32_t(p.z) != targetDisplay)
            return;
    }
    else
        p = Vector3{pointer.x, pointer.y, 0};

    Vector2 v;
    if (cam == nullptr)
    {
        float w = float(Screen::get_width());
        float h = float(Screen::get_height());
        Ref<zaltro::Array<Ref<Display>>> displays = Display::get_displays();
        // The Screen size serves display 0 and any index outside the array; other displays supply
        // their own system size.
        if (targetDisplay > 0 && displays != nullptr && targetDisplay < displays->get_Length())
        {
            Ref<Display> display = displays->Data()[targetDisplay];
            w = float(display->get_systemWidth());
            h = float(display->get_systemHeight());
        }
        v = Vector2{p.x / w, p.y / h};
    }
    else
    {
        const Vector3 vp = cam->ScreenToViewportPoint(p);
        v = Vector2{vp.x, vp.y};
    }
    // The view runs from 0 to 1 on both axes, borders included. On a 1920-wide screen, x 960 gives
    // 0.5 and stays, while 1930 gives about 1.005 and ends the call.
    if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1)
        return;

    // Stays at the largest float when nothing blocks, so the distance test further down has no
    // practical effect.
    float hitDistance = std::numeric_limits<float>::max();
    Ray ray{};
    if (cam != nullptr)
        ray = cam->ScreenPointToRay(p);

    if (!overlay && blockingMode != RaycastBlocking::NoBlocking)
    {
        float maxDistance = 100.0f;
        if (cam != nullptr)
        {
            // The clip range is measured along z, so dividing by the ray's z gives a length along
            // the ray: near 1, far 101 and z 0.5 give 200. A z of about 0 would make the division
            // meaningless, hence the infinite length.
            const float z = ray.m_Direction.z;
            maxDistance = Mathf::Approximately(z, 0.0f)
                              ? std::numeric_limits<float>::infinity()
                              : std::fabs((cam->get_farClipPlane() - cam->get_nearClipPlane()) / z);
        }
        Ref<EventSystems::RaycastDelegateCache> cache = EventSystems::RaycastDelegateCache::GetInstance();
        if (blockingMode == RaycastBlocking::Blocking3D || blockingMode == RaycastBlocking::BlockingAll)
        {
            // If either delegate is missing, this kind of blocking is skipped and the limit stays
            // as it was.
            if (cache->raycast3D != nullptr && cache->raycast3DAll != nullptr)
            {
                Ref<zaltro::Array<EventSystems::RaycastHit>> hits = cache->raycast3DAll(ray, maxDistance, blockingMask);
                if (hits != nullptr && hits->get_Length() > 0)
                    hitDistance = hits->Data()[0].m_Distance;
            }
        }
        if (blockingMode == RaycastBlocking::Blocking2D || blockingMode == RaycastBlocking::BlockingAll)
        {
            if (cache->raycast2D != nullptr && cache->rayIntersectionAll2D != nullptr)
            {
                Ref<zaltro::Array<RaycastHit2D>> hits = cache->rayIntersectionAll2D(ray, maxDistance, blockingMask);
                if (hits != nullptr && hits->get_Length() > 0)
                    hitDistance = hits->Data()[0].m_Distance;
            }
        }
    }

    // CollectHits appends to its output, so the hits of the previous call have to go first.
    candidateList->Clear();
    CollectHits(cam, Vector2{p.x, p.y}, drawables, candidateList);

    const Vector3 forward{0, 0, 1};
    for (int32_t i = 0; i < candidateList->get_Count(); ++i)
    {
        Ref<UIDrawable> candidate = candidateList->get_Item(i);
        Ref<GameObject> go = candidate->get_gameObject();
        Ref<Transform> t = go->get_transform();
        if (ignoreReversed)
        {
            // Compares the drawable's forward axis with the viewing direction. One turned 180
            // degrees about y has (0, 0, -1) against (0, 0, 1), which gives -1 and drops it; one
            // seen exactly edge-on gives 0 and is dropped too.
            const Vector3 facing = Quaternion::Rotate(t->get_rotation(), forward);
            const Vector3 viewer =
                cam == nullptr ? forward : Quaternion::Rotate(cam->get_transform()->get_rotation(), forward);
            if (!(Vector3::Dot(viewer, facing) > 0))
                continue;
        }
        float distance = 0;
        if (cam != nullptr && !overlay)
        {
            // Finds where the ray meets the drawable's plane. With forward (0, 0, 1), a plane 10
            // units ahead and a ray z of 0.5, the distance is 10 / 0.5 = 20. A negative value lies
            // behind the camera.
            const Vector3 f = t->get_forward();
            const Vector3 cp = cam->get_transform()->get_position();
            const Vector3 pos = t->get_position();
            distance =
                Vector3::Dot(f, Vector3{pos.x - cp.x, pos.y - cp.y, pos.z - cp.z}) / Vector3::Dot(f, ray.m_Direction);
            if (distance < 0)
                continue;
        }
        // A drawable at exactly the blocker's distance counts as blocked.
        if (distance >= hitDistance)
            continue;
        EventSystems::RaycastResult result{};
        result.m_GameObject = go;
        result.raycaster = Ref<EventSystems::RaycasterBase>(this);
        result.hitDistance = distance;
        result.hitScreenPoint = Vector2{p.x, p.y};
        // The index is the list's size before the add: if the caller's list already holds 3
        // results, this one gets 3.
        result.hitIndex = float(results->get_Count());
        result.drawDepth = candidate->GetDepth();
        result.sortLayerId = canvas->get_sortingLayerID();
        result.sortOrderInLayer = canvas->get_sortingOrder();
        results->Add(result);
    }
}

// A negative value puts a first: depths 5 and 2 give -1, depths 2 and 5 give 1.
int32_t GraphicRaycaster::CompareDepthDescending(Ref<UIDrawable> a, Ref<UIDrawable> b)
{
    const int32_t da = a->GetDepth(), db = b->GetDepth();
    return db < da ? -1 : (db > da ? 1 : 0);
}

void GraphicRaycaster::CollectHits(Ref<Camera> camera, Vector2 screenPoint, Ref<DrawableList> drawables,
                                   Ref<DrawableList> output)
{
    Ref<DrawableList> scratch = SortScratch();
    const int32_t count = drawables->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<UIDrawable> d = drawables->get_Item(i);
        if (d->GetDepth() == -1 || !d->GetReceivesRaycasts() || d->GetCanvasRenderer()->get_cull())
            continue;
        // The cast is unchecked and relies on UIDrawable naming RectTransform as a required
        // component.
        Ref<RectTransform> rect(static_cast<RectTransform*>(d->GetRectTransform().get()));
        if (!RectTransformUtility::RectangleContainsScreenPoint(rect, screenPoint, camera))
            continue;
        // This walk up the parents runs last, just for drawables whose rectangle holds the point.
        if (!d->AcceptsRaycast(screenPoint, camera))
            continue;
        scratch->Add(d);
    }
    if (scratch->get_Count() > 1)
    {
        // Sorts the list's backing array in place. The range ends at the count, not at the array's
        // length, because the array can have unused slots. Drawables of equal depth come out in no
        // fixed order.
        Ref<UIDrawable>* items = scratch->_items->Data();
        std::sort(items, items + scratch->get_Count(),
                  [](const Ref<UIDrawable>& a, const Ref<UIDrawable>& b) { return CompareDepthDescending(a, b) < 0; });
    }
    for (int32_t i = 0; i < scratch->get_Count(); ++i)
        output->Add(scratch->get_Item(i));
    scratch->Clear();
}
ZALTRO_ENUM(RaycastBlocking, "OrvexEngine.UI", "RaycastBlocking", "OrvexEngine.UI.dll")
{
    c.Value("NoBlocking", 0);
    c.Value("Blocking2D", 1);
    c.Value("Blocking3D", 2);
    c.Value("BlockingAll", 3);
}

} // namespace OrvexEngine::UI

using namespace OrvexEngine::UI;

ZALTRO_CLASS_NAMED(GraphicRaycaster, "OrvexEngine.UI", "GraphicRaycaster", "OrvexEngine.UI.dll",
                   zaltro::TypeAttr::Public)
{
    // The canvas is required on the same object, which is where GetCanvas looks for it.
    c.Attr<OrvexEngine::RequireComponent>(OrvexEngine::Canvas::StaticClass());
    c.Attr<OrvexEngine::AddComponentMenu>("Event/Graphic Raycaster");
    using T = GraphicRaycaster;
    using OrvexEngine::SerializeField;
    c.Base<OrvexEngine::EventSystems::RaycasterBase>();
    using OrvexEngine::Serialization::FormerlySerializedAsAttribute;
    // The former name lets data saved as ignoreReversedGraphics load into this field.
    c.Field("ignoreReversed", &T::ignoreReversed)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("ignoreReversedGraphics");
    c.Field("blockingMode", &T::blockingMode)
        .Private()
        .Attr<SerializeField>()
        .Attr<FormerlySerializedAsAttribute>("blockingObjects");
    c.Field("blockingMask", &T::blockingMask).Private().Attr<SerializeField>();
    c.Field("cachedCanvas", &T::cachedCanvas).Private();
    c.Field("candidateList", &T::candidateList).Private();
    c.Ctor<&T::ctor>();
}
