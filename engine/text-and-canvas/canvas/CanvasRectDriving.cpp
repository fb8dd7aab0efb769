// A root screen-space canvas drives its own rectangle: it always covers its
// display (overlay) or its camera's view (camera), whatever the scene stored,
// so the elements anchored in it follow the screen. The rectangle steps run
// this twice a frame, the scale-factor setter and the canvas's awakening once.
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasCameraEmission.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"

namespace UI
{
namespace
{
constexpr float kFlatTolerance = 0.0001f;
constexpr float kPositionTolerance = 1e-8f;

void SendDimensionsChange(Transform& transform)
{
    if (GameObject* go = transform.GetGameObjectPtr())
    {
        MessageData none;
        go->SendNativeMessage(kRectTransformDimensionsChange, none);
    }
    // Handlers may re-parent: walk a copy.
    const dynamic_array<Transform*> children(transform.GetChildren(), kMemTempAlloc);
    for (Transform* child : children)
        SendDimensionsChange(*child);
}

void DriveRootRectangle(Canvas& canvas, RectTransform* rect, bool withPositioning)
{
    const int32_t mode = canvas.GetRenderMode();
    Transform* parent = rect->GetParent();

    // An overlay canvas lies in the z = 0 plane of the screen.
    if (mode == kRenderModeScreenSpaceOverlay)
    {
        const Vector3f world = rect->GetPosition();
        if (std::fabs(world.z) > kFlatTolerance)
            rect->SetPosition(Vector3f(world.x, world.y, 0.0f));
    }

    rect->SetDrivenByObject(canvas.GetInstanceID(), kDrivenAll);
    rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
    rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
    rect->SetPivot(Vector2f(0.5f, 0.5f));

    const float scaleFactor = canvas.GetScaleFactor();
    float w = 0.0f, h = 0.0f, u = scaleFactor;
    if (mode == kRenderModeScreenSpaceCamera)
        GetCameraCanvasExtent(canvas, w, h, u);
    else
        GetCanvasDisplaySize(canvas.GetTargetDisplay(), w, h);

    const Vector2f size(w / scaleFactor, h / scaleFactor);
    if (rect->GetSizeDelta() != size)
        rect->SetSizeDelta(size);

    const Vector3f scale(u, u, u);
    if (mode == kRenderModeScreenSpaceCamera)
    {
        if (rect->GetLocalScale() != scale)
            rect->SetLocalScale(scale);
        if (withPositioning)
            PlaceCanvasInFrontOfCamera(canvas);
        return;
    }

    // The overlay's centre at the middle of the display: the canvas covers it.
    const Vector3f target(w * 0.5f, h * 0.5f, 0.0f);
    const Vector3f local = parent ? parent->InverseTransformPoint(target) : target;
    const Vector2f anchored(local.x, local.y);
    const Vector2f current = rect->GetAnchoredPosition();
    const float dx = current.x - anchored.x, dy = current.y - anchored.y;
    if (dx * dx + dy * dy > kPositionTolerance)
        rect->SetAnchoredPosition(anchored);
    // The transform writes only what changed, and queues those changes.
    rect->SetLocalTRS(local, Quaternionf::Identity(), scale);
}
} // namespace

void Canvas::UpdateCanvasRectTransform(bool withPositioning)
{
    GameObject* go = GetGameObjectPtr();
    RectTransform* rect = go ? go->QueryComponent<RectTransform>() : nullptr;
    const bool screenSpace =
        m_RenderMode == kRenderModeScreenSpaceOverlay || m_RenderMode == kRenderModeScreenSpaceCamera;
    if (screenSpace && rect && !m_ParentCanvas)
        DriveRootRectangle(*this, rect, withPositioning);
    // Nested canvases only pass the call on: their parent's layout places them.
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvasRectTransform(withPositioning);
}

void Canvas::SendDimensionsChangeToHierarchy()
{
    if (Transform* transform = GetOwnTransform())
        SendDimensionsChange(*transform);
}
} // namespace UI
