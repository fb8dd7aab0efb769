/*
 * Connects the script-side camera, display, cursor and GUI layer classes to the engine. Most
 * methods are thin forwards: ZALTRO_ICALL takes an engine function by its managed signature, and
 * the method calls it with the object and its arguments, passing structs by address. The Fire
 * methods go the other way and hand an event to the delegate kept in the class's statics. Display
 * also keeps its list and main display in statics, set up by a class constructor and replaced
 * whole by RecreateDisplayList. The registration blocks at the end expose the types and those
 * entry points to the runtime.
 */
#include "graphics/Camera.h"

#include "core/objects/GameObject.h"
#include "graphics/CommandBuffer.h"
#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
// ---- Camera

#define CAMERA_CALL(sig) "OrvexEngine.Camera::" sig

// The one storage for the camera callbacks. It is handed to the runtime by c.Statics in the
// registration below and read through S() by the Fire methods.
Camera::Statics Camera::s_statics;

float Camera::get_nearClipPlane()
{
    // The signature text and the function pointer type are two separate statements of the same
    // call, and the compiler cannot check one against the other. Change them together. CAMERA_CALL
    // joins adjacent literals, so its argument must be a string literal; here the result is
    // "OrvexEngine.Camera::get_nearClipPlane()".
    return ZALTRO_ICALL(CAMERA_CALL("get_nearClipPlane()"), float (*)(Camera*))(this);
}
float Camera::get_farClipPlane()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_farClipPlane()"), float (*)(Camera*))(this);
}
float Camera::get_orthographicSize()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_orthographicSize()"), float (*)(Camera*))(this);
}
void Camera::set_orthographicSize(float value)
{
    ZALTRO_ICALL(CAMERA_CALL("set_orthographicSize(System.Single)"), void (*)(Camera*, float))(this, value);
}
float Camera::get_depth()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_depth()"), float (*)(Camera*))(this);
}
void Camera::set_depth(float value)
{
    ZALTRO_ICALL(CAMERA_CALL("set_depth(System.Single)"), void (*)(Camera*, float))(this, value);
}
int32_t Camera::get_cullingMask()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_cullingMask()"), int32_t(*)(Camera*))(this);
}
void Camera::set_cullingMask(int32_t value)
{
    ZALTRO_ICALL(CAMERA_CALL("set_cullingMask(System.Int32)"), void (*)(Camera*, int32_t))(this, value);
}
int32_t Camera::get_eventMask()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_eventMask()"), int32_t(*)(Camera*))(this);
}
int32_t Camera::get_clearFlags()
{
    // The signature spells only the parameters, not the result, so the int32_t in the pointer type
    // is the sole record here of what comes back.
    return ZALTRO_ICALL(CAMERA_CALL("get_clearFlags()"), int32_t(*)(Camera*))(this);
}
void Camera::set_clearFlags(int32_t value)
{
    ZALTRO_ICALL(CAMERA_CALL("set_clearFlags(System.Int32)"), void (*)(Camera*, int32_t))(this, value);
}
int32_t Camera::get_targetDisplay()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_targetDisplay()"), int32_t(*)(Camera*))(this);
}
Color Camera::get_backgroundColor()
{
    // Structs come back through a pointer instead of as a return value, which is why the signature
    // ends in Color&. Starting from zero keeps the result defined even if the call writes nothing.
    // The rect and matrix getters below work the same way.
    Color value{};
    ZALTRO_ICALL(CAMERA_CALL("INTERNAL_get_backgroundColor(OrvexEngine.Color&)"), void (*)(Camera*, Color*))
    (this, &value);
    return value;
}
void Camera::set_backgroundColor(Color value)
{
    // The address is that of this method's own by-value copy, so it is valid only until the call
    // returns.
    ZALTRO_ICALL(CAMERA_CALL("INTERNAL_set_backgroundColor(OrvexEngine.Color&)"), void (*)(Camera*, Color*))
    (this, &value);
}
Rect Camera::get_rect()
{
    Rect value{};
    ZALTRO_ICALL(CAMERA_CALL("INTERNAL_get_rect(OrvexEngine.Rect&)"), void (*)(Camera*, Rect*))(this, &value);
    return value;
}
void Camera::set_rect(Rect value)
{
    ZALTRO_ICALL(CAMERA_CALL("INTERNAL_set_rect(OrvexEngine.Rect&)"), void (*)(Camera*, Rect*))(this, &value);
}
Ref<Object> Camera::get_targetTexture()
{
    // The engine returns a raw object pointer, which becomes a Ref on return.
    return ZALTRO_ICALL(CAMERA_CALL("get_targetTexture()"), Object * (*)(Camera*))(this);
}
Rect Camera::get_pixelRect()
{
    Rect value{};
    ZALTRO_ICALL(CAMERA_CALL("INTERNAL_get_pixelRect(OrvexEngine.Rect&)"), void (*)(Camera*, Rect*))(this, &value);
    return value;
}
Matrix4x4 Camera::get_worldToCameraMatrix()
{
    Matrix4x4 value{};
    ZALTRO_ICALL(CAMERA_CALL("INTERNAL_get_worldToCameraMatrix(OrvexEngine.Matrix4x4&)"), void (*)(Camera*, Matrix4x4*))
    (this, &value);
    return value;
}
Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 value{};
    ZALTRO_ICALL(CAMERA_CALL("INTERNAL_get_projectionMatrix(OrvexEngine.Matrix4x4&)"), void (*)(Camera*, Matrix4x4*))
    (this, &value);
    return value;
}

// The point conversions pass the point by address and fill a zeroed result.
#define CAMERA_POINT_CALL(Name)                                                                                        \
    Vector3 Camera::Name(Vector3 position)                                                                             \
    {                                                                                                                  \
        Vector3 result{};                                                                                              \
        ZALTRO_ICALL(                                                                                                  \
            CAMERA_CALL("INTERNAL_CALL_" #Name "(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Vector3&)"),      \
            void (*)(Camera*, Vector3*, Vector3*))                                                                     \
        (this, &position, &result);                                                                                    \
        return result;                                                                                                 \
    }
// Each use defines one method and pastes its name into the engine signature, so WorldToScreenPoint
// calls INTERNAL_CALL_WorldToScreenPoint. The C++ name must therefore match the engine's name
// exactly. These signatures list the camera as an explicit first parameter, which is where this
// goes.
CAMERA_POINT_CALL(WorldToScreenPoint)
CAMERA_POINT_CALL(ScreenToWorldPoint)
CAMERA_POINT_CALL(ScreenToViewportPoint)
#undef CAMERA_POINT_CALL

Ray Camera::ScreenPointToRay(Vector3 position)
{
    // Written out by hand because the macro above fixes the result type to Vector3, while this
    // call fills a Ray.
    Ray result{};
    ZALTRO_ICALL(
        CAMERA_CALL("INTERNAL_CALL_ScreenPointToRay(OrvexEngine.Camera,OrvexEngine.Vector3&,OrvexEngine.Ray&)"),
        void (*)(Camera*, Vector3*, Ray*))
    (this, &position, &result);
    return result;
}
Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    // Only the ray goes by address; distance and mask go by value, as the signature shows by
    // marking Ray alone with &.
    return ZALTRO_ICALL(
        CAMERA_CALL("INTERNAL_CALL_RaycastTry(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32)"),
        GameObject * (*)(Camera*, Ray*, float, int32_t))(this, &ray, distance, layerMask);
}
Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return ZALTRO_ICALL(
        CAMERA_CALL("INTERNAL_CALL_RaycastTry2D(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32)"),
        GameObject * (*)(Camera*, Ray*, float, int32_t))(this, &ray, distance, layerMask);
}
Ref<Camera> Camera::get_main()
{
    // A static call, so the function pointer takes no camera argument.
    return ZALTRO_ICALL(CAMERA_CALL("get_main()"), Camera * (*)())();
}
void Camera::AddCommandBuffer(int32_t evt, Ref<Rendering::CommandBuffer> buffer)
{
    // The event is an enum in the signature but travels as a plain int32_t. An empty Ref is passed
    // on as a null pointer.
    ZALTRO_ICALL(CAMERA_CALL("AddCommandBuffer(OrvexEngine.Rendering.CameraEvent,OrvexEngine.Rendering.CommandBuffer)"),
                 void (*)(Camera*, int32_t, Rendering::CommandBuffer*))
    (this, evt, buffer.get());
}
void Camera::RemoveCommandBuffers(int32_t evt)
{
    ZALTRO_ICALL(CAMERA_CALL("RemoveCommandBuffers(OrvexEngine.Rendering.CameraEvent)"), void (*)(Camera*, int32_t))
    (this, evt);
}
void Camera::RemoveAllCommandBuffers()
{
    ZALTRO_ICALL(CAMERA_CALL("RemoveAllCommandBuffers()"), void (*)(Camera*))(this);
}
int32_t Camera::get_commandBufferCount()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_commandBufferCount()"), int32_t(*)(Camera*))(this);
}

int32_t Camera::get_allCamerasCount()
{
    return ZALTRO_ICALL(CAMERA_CALL("get_allCamerasCount()"), int32_t(*)())();
}
// The caller supplies the array for the engine to work on; nothing is allocated here.
// get_allCamerasCount gives a number to size it by, but it is a separate call, so the two results
// describe different moments.
int32_t Camera::GetAllCameras(Ref<zaltro::Array<Ref<Camera>>> cameras)
{
    return ZALTRO_ICALL(CAMERA_CALL("GetAllCameras(OrvexEngine.Camera[])"),
                        int32_t(*)(zaltro::Array<Ref<Camera>>*))(cameras.get());
}

void Camera::FireOnPreCull(Ref<Camera> camera)
{
    // The delegate is copied to a local Ref before the test and the call. A handler that clears or
    // replaces onPreCull while running then affects the next event, not this one. With no delegate
    // set, nothing happens. The two methods below follow the same pattern.
    if (Ref<CameraCallback> callback = S().onPreCull; callback.get())
        callback->Invoke(camera);
}
void Camera::FireOnPreRender(Ref<Camera> camera)
{
    if (Ref<CameraCallback> callback = S().onPreRender; callback.get())
        callback->Invoke(camera);
}
void Camera::FireOnPostRender(Ref<Camera> camera)
{
    if (Ref<CameraCallback> callback = S().onPostRender; callback.get())
        callback->Invoke(camera);
}
#undef CAMERA_CALL

// ---- Display

Display::Statics Display::s_statics;

namespace
{
// Runs as Display's class constructor, registered through c.Cctor below. It leaves a list with one
// default-constructed display, so there is a main display before RecreateDisplayList has supplied
// any handles.
void InitialiseDisplays()
{
    Display::Statics& s = Display::s_statics;
    s.displays = zaltro::Array<Ref<Display>>::New(1);
    (*s.displays)[0] = zaltro::New<Display>();
    // The same object as element 0, not a second Display, so both ways of reaching the main
    // display agree.
    s.main = (*s.displays)[0];
    s.onDisplaysUpdated = nullptr;
}

using ExtentCall = void (*)(intptr_t, int32_t*, int32_t*);
} // namespace

int32_t Display::get_renderingWidth()
{
    // The engine call reports both extents at once, and each getter keeps one. Reading width and
    // then height makes two calls, so a resize in between can give a pair that never existed
    // together.
    int32_t width = 0, height = 0;
    ZALTRO_ICALL("OrvexEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)", ExtentCall)
    (nativeDisplay, &width, &height);
    return width;
}
int32_t Display::get_renderingHeight()
{
    int32_t width = 0, height = 0;
    ZALTRO_ICALL("OrvexEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)", ExtentCall)
    (nativeDisplay, &width, &height);
    return height;
}
int32_t Display::get_systemWidth()
{
    int32_t width = 0, height = 0;
    // Same shape as the rendering getters but a different engine function, GetSystemExtImpl. Both
    // take the native handle to tell which display is meant.
    ZALTRO_ICALL("OrvexEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)", ExtentCall)
    (nativeDisplay, &width, &height);
    return width;
}
int32_t Display::get_systemHeight()
{
    int32_t width = 0, height = 0;
    ZALTRO_ICALL("OrvexEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)", ExtentCall)
    (nativeDisplay, &width, &height);
    return height;
}
Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    // The casts cut towards zero, so an input of (100.7, 50.2) is sent as 100 and 50. The input's
    // z is ignored.
    int32_t x = 0, y = 0;
    const int32_t display =
        ZALTRO_ICALL("OrvexEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",
                     int32_t(*)(int32_t, int32_t, int32_t*, int32_t*))(int32_t(inputMouseCoordinates.x),
                                                                       int32_t(inputMouseCoordinates.y), &x, &y);
    // The call's integer result travels in z, so the result is a position in x and y plus a
    // display number, not a point in space. Floats hold whole numbers exactly up to 16777216.
    return Vector3{float(x), float(y), float(display)};
}

// The old display objects are dropped, not updated: scripts that kept one
// keep the display it was made for. The list is replaced before the first
// element is read, so an empty list leaves `main` as it was and raises.
void Display::RecreateDisplayList(Ref<zaltro::Array<intptr_t>> nativeDisplays)
{
    Statics& s = S();
    const int32_t length = nativeDisplays->get_Length();
    // Display i wraps handle i, so the order of the handles decides the order of the list. Given
    // two handles, the list has two entries and the first becomes main.
    s.displays = zaltro::Array<Ref<Display>>::New(length);
    for (int32_t i = 0; i < length; ++i)
        (*s.displays)[i] = zaltro::New<Display>((*nativeDisplays)[i]);
    // Must follow the loop, since the new array's entries are empty until it fills them. Handlers
    // are not told from here; that is the separate job of FireDisplaysUpdated.
    s.main = (*s.displays)[0];
}
void Display::FireDisplaysUpdated()
{
    // Uses the same local copy as the camera events, so a handler may unsubscribe while it runs.
    if (Ref<DisplaysUpdatedDelegate> handler = S().onDisplaysUpdated; handler.get())
        handler->Invoke();
}

// ---- Cursor and the GUI layer

int32_t Cursor::get_lockState()
{
    return ZALTRO_ICALL("OrvexEngine.Cursor::get_lockState()", int32_t(*)())();
}

Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    // The layer itself is the explicit first argument, and the position goes by address of the
    // local copy.
    return ZALTRO_ICALL("OrvexEngine.GUILayer::INTERNAL_CALL_HitTest(OrvexEngine.GUILayer,OrvexEngine.Vector3&)",
                        GUIElement * (*)(GUILayer*, Vector3*))(this, &screenPosition);
}
} // namespace OrvexEngine

using namespace OrvexEngine;

namespace
{
constexpr const char* kCore = "OrvexEngine.CoreModule.dll";
constexpr auto kPublic = zaltro::TypeAttr::Public;
} // namespace

ZALTRO_CLASS_NAMED(OrvexEngine::Camera, "OrvexEngine", "Camera", kCore, kPublic)
{
    c.Base<Behaviour>();
    c.Ctor<&Camera::ctor>();
    c.Statics(&Camera::s_statics);
    // The Fire methods are registered by string and marked private, so they are reached by name
    // and not as part of the public script API. Renaming the C++ method does not change the
    // string.
    c.StaticMethod<&Camera::FireOnPreCull>("FireOnPreCull").Private();
    c.StaticMethod<&Camera::FireOnPreRender>("FireOnPreRender").Private();
    c.StaticMethod<&Camera::FireOnPostRender>("FireOnPostRender").Private();
}
// Nested types are registered with an empty namespace and tied to their outer class by DeclaredIn.
// DisplaysUpdatedDelegate below is set up likewise.
ZALTRO_CLASS_NAMED(OrvexEngine::Camera::CameraCallback, "", "CameraCallback", kCore,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<Camera>();
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(OrvexEngine::Display, "OrvexEngine", "Display", kCore, kPublic)
{
    c.Field("nativeDisplay", &Display::nativeDisplay).Private();
    // The cast picks the constructor without arguments. Display also has one that takes a native
    // handle, used by RecreateDisplayList, so the bare name would be ambiguous.
    c.Ctor<static_cast<void (Display::*)()>(&Display::ctor)>();
    c.Statics(&Display::s_statics);
    // Without this line the display list and main would not be filled by InitialiseDisplays, as
    // nothing else here calls it.
    c.Cctor(&InitialiseDisplays);
    c.StaticMethod<&Display::RecreateDisplayList>("RecreateDisplayList").Private();
    c.StaticMethod<&Display::FireDisplaysUpdated>("FireDisplaysUpdated").Private();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Display::DisplaysUpdatedDelegate, "", "DisplaysUpdatedDelegate", kCore,
                   zaltro::TypeAttr::NestedPublic | zaltro::TypeAttr::Sealed)
{
    c.DeclaredIn<Display>();
    zaltro::RegisterDelegateClass(c);
}
// The body is empty: only the type itself is registered, with no constructor, field or method.
ZALTRO_CLASS_NAMED(OrvexEngine::Cursor, "OrvexEngine", "Cursor", kCore, kPublic | zaltro::TypeAttr::Sealed) {}
ZALTRO_CLASS_NAMED(OrvexEngine::GUIElement, "OrvexEngine", "GUIElement", kCore, kPublic)
{
    c.Base<Behaviour>();
    c.Ctor<&GUIElement::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::GUILayer, "OrvexEngine", "GUILayer", kCore, kPublic)
{
    c.Base<Behaviour>();
    c.Ctor<&GUILayer::ctor>();
}
