#pragma once
// OrvexEngine.Camera, Display, Cursor and the GUI layer: the view as scripts
// see it. Nearly everything forwards to the engine; what lives here is the
// display list the engine refreshes by name and the camera callbacks the
// engine raises around rendering.

#include <cstdint>

#include "System/Exception.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/MathTypes.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"

namespace OrvexEngine
{
class GameObject;
class RenderTexture;
namespace Rendering
{
class CommandBuffer;
}

class Camera : public Behaviour
{
    ZALTRO_DECLARE(Camera)
public:
    class CameraCallback final : public zaltro::DelegateOf<void(Ref<Camera>)>
    {
        ZALTRO_DECLARE(CameraCallback)
    };
    // Nothing in the engine subscribes; scripts may.
    struct Statics
    {
        Ref<CameraCallback> onPreCull;
        Ref<CameraCallback> onPreRender;
        Ref<CameraCallback> onPostRender;
    };
    ZALTRO_STATICS(Statics)

    void ctor() {}

    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_depth();
    void set_depth(float value);
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    int32_t get_clearFlags();
    void set_clearFlags(int32_t value);
    int32_t get_targetDisplay();
    Color get_backgroundColor();
    void set_backgroundColor(Color value);
    Rect get_rect();
    void set_rect(Rect value);
    Ref<Object> get_targetTexture();
    Rect get_pixelRect();
    Matrix4x4 get_worldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();

    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);
    Ref<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    Ref<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    static Ref<Camera> get_main();
    static int32_t get_allCamerasCount();
    // Command buffers the camera replays at an event (CameraEvent values,
    // 0 to 24); the camera holds each until it is removed.
    void AddCommandBuffer(int32_t evt, Ref<Rendering::CommandBuffer> buffer);
    void RemoveCommandBuffers(int32_t evt);
    void RemoveAllCommandBuffers();
    int32_t get_commandBufferCount();
    static int32_t GetAllCameras(Ref<zaltro::Array<Ref<Camera>>> cameras);

    // Engine-called around each camera's rendering.
    static void FireOnPreCull(Ref<Camera> camera);
    static void FireOnPreRender(Ref<Camera> camera);
    static void FireOnPostRender(Ref<Camera> camera);
};

class Display : public System::Object
{
    ZALTRO_DECLARE(Display)
public:
    class DisplaysUpdatedDelegate final : public zaltro::DelegateOf<void()>
    {
        ZALTRO_DECLARE(DisplaysUpdatedDelegate)
    };
    struct Statics
    {
        Ref<zaltro::Array<Ref<Display>>> displays;
        Ref<Display> main;
        Ref<DisplaysUpdatedDelegate> onDisplaysUpdated;
    };
    ZALTRO_STATICS(Statics)

    // The engine's display; 0 for the placeholder display of a player that
    // has not listed its displays yet.
    intptr_t nativeDisplay;

    void ctor() { nativeDisplay = 0; }
    void ctor(intptr_t display) { nativeDisplay = display; }

    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static Ref<zaltro::Array<Ref<Display>>> get_displays() { return S().displays; }
    static Ref<Display> get_main() { return S().main; }

    // Engine-called when the engine's display list changes.
    static void RecreateDisplayList(Ref<zaltro::Array<intptr_t>> nativeDisplays);
    static void FireDisplaysUpdated();
};

class Cursor : public System::Object
{
    ZALTRO_DECLARE(Cursor)
public:
    static int32_t get_lockState();
};

class GUIElement : public Behaviour
{
    ZALTRO_DECLARE(GUIElement)
public:
    void ctor() {}
};

class GUILayer : public Behaviour
{
    ZALTRO_DECLARE(GUILayer)
public:
    void ctor() {}
    Ref<GUIElement> HitTest(Vector3 screenPosition);
};
} // namespace OrvexEngine
