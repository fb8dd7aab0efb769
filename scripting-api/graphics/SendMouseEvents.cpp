/*
 * Finds the object under the pointer and tells it what the pointer did. DoSendMouseEvents fills
 * currentHit, one entry per hit slot, then runs SendEvents on each slot. SendEvents compares the
 * new hit with two arrays that live between calls: lastHit for hovering and mouseDownHit for a
 * press in progress. SetMouseMoved raises a flag that makes the next DoSendMouseEvents skip the
 * search, as if the pointer were over nothing. The hit arrays must exist before the first call,
 * which is the job of the static constructor registered at the end.
 */
#include "graphics/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "zaltro/marshal.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
SendMouseEvents::Statics SendMouseEvents::s_statics;

namespace
{
// The messages scripts implement to hear the pointer; a missing receiver is
// not an error.
constexpr const char* kMouseDown = "OnMouseDown";
constexpr const char* kMouseUpAsButton = "OnMouseUpAsButton";
constexpr const char* kMouseUp = "OnMouseUp";
constexpr const char* kMouseDrag = "OnMouseDrag";
constexpr const char* kMouseOver = "OnMouseOver";
constexpr const char* kMouseEnter = "OnMouseEnter";
constexpr const char* kMouseExit = "OnMouseExit";
constexpr int32_t kDontRequireReceiver = 1;

void Send(const SendMouseEvents::HitInfo& hit, const char* message)
{
    hit.SendMessage(System::String::FromUtf8(message));
}

} // namespace

void InitialiseMouseEvents();
// Each array has length 3 to match slots 0 to 2 and the loops in DoSendMouseEvents, so a new slot
// means changing all of them together. The null cameras array makes the first DoSendMouseEvents
// allocate one.
void InitialiseMouseEvents()
{
    SendMouseEvents::Statics& s = SendMouseEvents::s_statics;
    s.mouseUsed = false;
    s.lastHit = zaltro::Array<SendMouseEvents::HitInfo>::New(3);
    s.mouseDownHit = zaltro::Array<SendMouseEvents::HitInfo>::New(3);
    s.currentHit = zaltro::Array<SendMouseEvents::HitInfo>::New(3);
    s.cameras = nullptr;
}

bool SendMouseEvents::HitInfo::IsSet(const HitInfo& hit)
{
    return OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(hit.target.get())) &&
           OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(hit.camera.get()));
}

// The camera is part of the identity: the same object seen through another camera is a different
// hit, so SendEvents reports an exit and an enter.
bool SendMouseEvents::HitInfo::SameHit(const HitInfo& a, const HitInfo& b)
{
    return OrvexEngine::Object::Equal(Ref<OrvexEngine::Object>(a.target.get()),
                                      Ref<OrvexEngine::Object>(b.target.get())) &&
           OrvexEngine::Object::Equal(Ref<OrvexEngine::Object>(a.camera.get()),
                                      Ref<OrvexEngine::Object>(b.camera.get()));
}

void SendMouseEvents::HitInfo::SendMessage(Ref<System::String> name) const
{
    // A null target raises the null-reference exception, as any call on null does.
    target->SendMessage(name, nullptr, kDontRequireReceiver);
}

void SendMouseEvents::SetMouseMoved()
{
    S().mouseUsed = true;
}

// Writes straight into the caller's slot. A camera without a live GUI layer leaves the slot alone,
// so an earlier camera's element survives; a layer with nothing under the pointer clears it.
void SendMouseEvents::HitTestLegacyGUI(Ref<Camera> camera, Vector3 mousePosition, HitInfo& hit)
{
    Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
    if (!OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(layer.get())))
        return;
    Ref<GUIElement> element = layer->HitTest(mousePosition);
    if (OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(element.get())))
    {
        hit.target = element->get_gameObject();
        hit.camera = camera;
    }
    else
    {
        hit = HitInfo{};
    }
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    Statics& s = S();
    const Vector3 mousePosition = Input::get_mousePosition();
    const int32_t cameraCount = Camera::get_allCamerasCount();
    // The array is kept between calls and replaced only when the camera count changes, so its
    // length matches the count just read.
    if (!s.cameras.get() || s.cameras->get_Length() != cameraCount)
        s.cameras = zaltro::Array<Ref<Camera>>::New(cameraCount);
    Camera::GetAllCameras(s.cameras);

    for (int32_t i = 0; i < 3; ++i)
        (*s.currentHit)[i] = HitInfo{};

    // When the search is skipped the slots stay empty: hovered objects get their exit message,
    // while a held press still gets its drag.
    if (!s.mouseUsed)
    {
        for (Ref<Camera>& entry : *s.cameras)
        {
            Ref<Camera> camera = entry;
            if (!OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(camera.get())))
                continue;
            if (skipRTCameras != 0 && OrvexEngine::Object::IsAlive(camera->get_targetTexture()))
                continue;
            const Rect rect = camera->get_pixelRect();
            // The far edges are exclusive: with m_XMin 0 and m_Width 100, x = 99.5 is inside and x
            // = 100 is not, so viewports side by side do not both claim the shared edge.
            if (!(mousePosition.x >= rect.m_XMin && mousePosition.x < rect.m_XMin + rect.m_Width &&
                  mousePosition.y >= rect.m_YMin && mousePosition.y < rect.m_YMin + rect.m_Height))
                continue;
            // Runs before the event mask test, so a camera whose mask is 0 still finds GUI
            // elements but casts no rays.
            HitTestLegacyGUI(camera, mousePosition, (*s.currentHit)[kGuiLayerSlot]);
            if (camera->get_eventMask() == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mousePosition);
            const float dz = ray.m_Direction.z;
            // The clip depth is stretched by the ray's slant: planes at 1 and 101 with dz 0.5 give
            // 100 / 0.5 = 200. fabs keeps the length positive when dz is negative, and a dz near
            // zero gets an endless ray instead of a division by almost nothing.
            const float distance = Mathf::Approximately(0.0f, dz)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
            // Clear flags 1 and 2 (skybox, solid colour) hide what earlier cameras found.
            const int32_t clearFlags = camera->get_clearFlags();
            const bool hides = clearFlags == 1 || clearFlags == 2;

            // An object must be in both the culling mask and the event mask to be hit. A later
            // camera's hit replaces an earlier one; a miss erases it only if this camera hides
            // what lies behind.
            Ref<GameObject> hit3D =
                camera->RaycastTry(ray, distance, camera->get_cullingMask() & camera->get_eventMask());
            if (OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(hit3D.get())))
                (*s.currentHit)[kColliderSlot] = HitInfo{hit3D, camera};
            else if (hides)
                (*s.currentHit)[kColliderSlot] = HitInfo{};

            Ref<GameObject> hit2D =
                camera->RaycastTry2D(ray, distance, camera->get_cullingMask() & camera->get_eventMask());
            if (OrvexEngine::Object::IsAlive(Ref<OrvexEngine::Object>(hit2D.get())))
                (*s.currentHit)[kCollider2DSlot] = HitInfo{hit2D, camera};
            else if (hides)
                (*s.currentHit)[kCollider2DSlot] = HitInfo{};
        }
    }

    for (int32_t i = 0; i < 3; ++i)
        SendEvents(i, (*s.currentHit)[i]);
    s.mouseUsed = false;
}

// Handles press, release or drag first, then hover. A press remembers its hit in down, so drag and
// release go to the object first pressed, even after the pointer has left it.
void SendMouseEvents::SendEvents(int32_t slot, HitInfo hit)
{
    Statics& s = S();
    const bool pressed = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& down = (*s.mouseDownHit)[slot];
    HitInfo& last = (*s.lastHit)[slot];

    if (pressed)
    {
        if (HitInfo::IsSet(hit))
        {
            down = hit;
            Send(down, kMouseDown);
        }
    }
    else if (!held)
    {
        if (HitInfo::IsSet(down))
        {
            // The button message needs the release to land on the pressed hit; the up message
            // follows either way, and down is then emptied so that the press ends once.
            if (HitInfo::SameHit(hit, down))
                Send(down, kMouseUpAsButton);
            Send(down, kMouseUp);
            down = HitInfo{};
        }
    }
    else if (HitInfo::IsSet(down))
    {
        Send(down, kMouseDrag);
    }

    if (HitInfo::SameHit(hit, last))
    {
        // An empty hit can match an empty last, and then nothing is sent.
        if (HitInfo::IsSet(hit))
            Send(hit, kMouseOver);
    }
    else
    {
        // The old object hears its exit before the new one hears enter and over, so moving from A
        // to B gives exit on A, then enter and over on B.
        if (HitInfo::IsSet(last))
            Send(last, kMouseExit);
        if (HitInfo::IsSet(hit))
        {
            Send(hit, kMouseEnter);
            Send(hit, kMouseOver);
        }
    }
    last = hit;
}
} // namespace OrvexEngine

using OrvexEngine::SendMouseEvents;

// It holds managed references: it never crosses to native code by value.
constexpr char16_t kHitInfoRefusal[] =
    u"Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported.";
// The namespace is empty because the type is nested: DeclaredIn names its outer class.
ZALTRO_VALUE(OrvexEngine::SendMouseEvents::HitInfo, "", "HitInfo", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::NestedPrivate)
{
    c.DeclaredIn<SendMouseEvents>();
    c.Field("target", &SendMouseEvents::HitInfo::target);
    c.Field("camera", &SendMouseEvents::HitInfo::camera);
    c.Marshal(zaltro::RefusedMarshal<kHitInfoRefusal>());
}
ZALTRO_CLASS_NAMED(OrvexEngine::SendMouseEvents, "OrvexEngine", "SendMouseEvents", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public)
{
    c.Statics(&SendMouseEvents::s_statics);
    c.Cctor(&OrvexEngine::InitialiseMouseEvents);
    c.StaticMethod<&SendMouseEvents::SetMouseMoved>("SetMouseMoved").Private();
    c.StaticMethod<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents").Private();
}
