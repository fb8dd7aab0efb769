// The native side of the scripts' camera calls: fields, matrices, point
// conversions, the camera lists, and the rays that mouse messages cast
// through 2D physics.
#include <cmath>
#include <cstring>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/ImageEffects.h"
#include "engine/camera/gui/GUILayer.h"
#include "engine/core/math/Plane.h"
#include "engine/core/registration/IRaycast.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/graphics-bindings/BindingHelpers.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/objects/GameObject.h"
#include "engine/physics2d/IPhysics2D.h"
#include "engine/physics2d/Queries2D.h"

using graphicsbindings::Fn;
using graphicsbindings::Self;

namespace
{
// Self resolves the wrapper before the camera is touched, so a null wrapper or a destroyed camera
// raises the null-reference exception and the getter is not reached. The other camera members that
// take a receiver start the same way.
float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return Self<Camera>(self).GetNear();
}
float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return Self<Camera>(self).GetFar();
}
void Camera_set_orthographicSize(ScriptingObjectPtr self, float size)
{
    Self<Camera>(self).SetOrthographicSize(size);
}
float Camera_get_depth(ScriptingObjectPtr self)
{
    return Self<Camera>(self).GetDepth();
}
// The engine keeps the mask unsigned and the script side takes a signed int, so the bits pass
// unchanged and the number may look negative: a mask of all 32 layers, 0xFFFFFFFF, arrives as -1.
int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    return int32_t(Self<Camera>(self).GetCullingMask());
}
int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return int32_t(Self<Camera>(self).GetEventMask());
}
int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return int32_t(Self<Camera>(self).GetClearFlags());
}
int32_t Camera_get_targetDisplay(ScriptingObjectPtr self)
{
    return Self<Camera>(self).GetTargetDisplay();
}
// A camera with no target texture gives null. Otherwise the script gets the texture's wrapper,
// which is created on demand if it has none yet.
ScriptingObjectPtr Camera_get_targetTexture(ScriptingObjectPtr self)
{
    Object* texture = Self<Camera>(self).GetTargetTexture();
    return texture ? GetOrCreateScriptingWrapper(texture) : nullptr;
}
// Structs travel through the `out` pointer instead of the return value, as in the other
// INTERNAL_get members. This one reads the screen viewport rectangle; the normalized one has its
// own pair of calls, INTERNAL_get_rect and INTERNAL_set_rect.
void Camera_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* out)
{
    *out = Self<Camera>(self).GetScreenViewportRect();
}
void Camera_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = Self<Camera>(self).GetWorldToCameraMatrixOnly();
}
void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = Self<Camera>(self).GetProjectionMatrix();
}
void Camera_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = Self<Camera>(self).WorldToScreenPoint(*point);
}
void Camera_ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = Self<Camera>(self).ScreenToWorldPoint(*point);
}
void Camera_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = Self<Camera>(self).ScreenToViewportPoint(*point);
}
// A ray needs just a screen position, so x and y are passed on and the point's z has no effect on
// the result.
void Camera_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* point, Ray* out)
{
    *out = Self<Camera>(self).ScreenPointToRay(point->x, point->y);
}

// Beyond the stored fields' getters: what scripts that drive a camera set.
void Camera_set_depth(ScriptingObjectPtr self, float depth)
{
    Self<Camera>(self).SetDepth(depth);
}
float Camera_get_orthographicSize(ScriptingObjectPtr self)
{
    return Self<Camera>(self).GetOrthographicSize();
}
// The reverse of the getter's cast: a script's -1 becomes 0xFFFFFFFF, which selects all 32 layers.
void Camera_set_cullingMask(ScriptingObjectPtr self, int32_t mask)
{
    Self<Camera>(self).SetCullingMask(uint32_t(mask));
}
void Camera_set_clearFlags(ScriptingObjectPtr self, int32_t flags)
{
    Self<Camera>(self).SetClearFlags(uint32_t(flags));
}
void Camera_INTERNAL_get_backgroundColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self<Camera>(self).GetBackgroundColor();
}
void Camera_INTERNAL_set_backgroundColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    Self<Camera>(self).SetBackgroundColor(*color);
}
void Camera_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = Self<Camera>(self).GetNormalizedViewportRect();
}
// Takes the same normalized rectangle that INTERNAL_get_rect returns, so a script can read it,
// change one side and write it back.
void Camera_INTERNAL_set_rect(ScriptingObjectPtr self, const Rectf* rect)
{
    Self<Camera>(self).SetNormalizedViewportRect(*rect);
}

// A static call, so there is no receiver to check. When the search finds no main camera the script
// gets null, not an exception.
ScriptingObjectPtr Camera_get_main()
{
    Orvex::Component* camera = FindMainCamera(&Camera::s_TypeRecord);
    return camera ? GetOrCreateScriptingWrapper(camera) : nullptr;
}

// Scripts size their array with this number before calling GetAllCameras, which refuses an array
// shorter than the same count.
int32_t Camera_get_allCamerasCount()
{
    return int32_t(GetCameraManager().GetCameraCount());
}

// Writes the onscreen cameras, then the offscreen ones, clears what is left of the array and
// returns how many it wrote. With 2 onscreen cameras, 1 offscreen and an array of 5, slots 0 to 2
// hold cameras, slots 3 and 4 become null and the result is 3.
int32_t Camera_GetAllCameras(ScriptingArrayPtr cameras)
{
    RequireNonNull(cameras);
    const CameraManager& manager = GetCameraManager();
    const size_t count = manager.GetCameraCount();
    const size_t length = size_t(ScriptingArrayGetLength(cameras));
    // Checked before the first write, so a refused array keeps its old contents. A longer array
    // than needed is accepted.
    if (length < count)
        RaiseArgumentException("%s", "Passed in array to fill with cameras is to small to hold the number of cameras. "
                                     "Use Camera.allCamerasCount to get the needed size.");
    size_t next = 0;
    // `next` runs on across both lists, which puts the offscreen cameras directly after the
    // onscreen ones with no gap.
    for (const dynamic_array<InstanceID>* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
        for (InstanceID id : *list)
            ScriptingArraySetRef(cameras, next++, InstanceIDToScriptingObject(id));
    // A script may pass the same array again after cameras have gone away; without this loop the
    // tail would still show the cameras of the earlier call.
    for (size_t i = next; i < length; ++i)
        ScriptingArraySetRef(cameras, i, nullptr);
    return int32_t(next);
}

// The ray's direction made unit length, or false when it is too short to have one.
bool PrepareRay(const Ray& in, float distance, Ray3D& out)
{
    // Written as a negated comparison so that a NaN distance is refused too; `distance < limit`
    // would be false for NaN and let it through.
    if (!(distance >= 1.1920929e-07f))
        return false;
    const float length = Magnitude(in.direction);
    // Refuses a zero direction before the division below, and a NaN length by the same negated
    // form.
    if (!(length > 1e-5f))
        return false;
    out.origin = in.origin;
    // A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The distance is not
    // rescaled, so the casts measure it along the unit direction and not in multiples of the
    // script's vector.
    out.direction = in.direction / length;
    return true;
}

// What the camera's rays may hit: its culling and event layers, never the
// layer that ignores rays (layer 2).
int32_t RayLayers(const Camera& camera)
{
    // A layer must be set in both masks to be hit. The constant 4 is bit 2: with a culling mask of
    // 0xFFFFFFFF and an event mask of 0x7, the result is 0x3, layers 0 and 1.
    return int32_t(camera.GetCullingMask() & camera.GetEventMask() & ~4u);
}

// The 3D cast goes through the scene-query interface; without 3D physics it
// finds nothing. The receiver is still checked first.
ScriptingObjectPtr Camera_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t)
{
    // The layers to test come from this camera through RayLayers, not from the call's unnamed last
    // argument.
    Camera& camera = Self<Camera>(self);
    IRaycast* raycast = GetRaycastInterface();
    Ray3D prepared;
    // `prepared` is filled only when PrepareRay returns true, so this early return also keeps the
    // cast below from reading it uninitialised.
    if (raycast == nullptr || !PrepareRay(*ray, distance, prepared))
        return nullptr;
    RaycastHit hit;
    if (!raycast->Raycast(RaycastRay{prepared.origin, prepared.direction}, RayLayers(camera), 0, hit, distance))
        return nullptr;
    // A hit whose owner cannot be named gives null, which a script cannot tell from a miss.
    GameObject* go = raycast->GetHitOwner(hit);
    return go ? GetOrCreateScriptingWrapper(go) : nullptr;
}

// Follows the same steps as Camera_RaycastTry, with the 2D physics interface doing the cast. That
// interface takes the prepared 3D ray and the distance, and without it the call returns null.
ScriptingObjectPtr Camera_RaycastTry2D(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t)
{
    Camera& camera = Self<Camera>(self);
    IPhysics2D* physics = GetPhysics2DInterface();
    Ray3D prepared;
    if (physics == nullptr || !PrepareRay(*ray, distance, prepared))
        return nullptr;
    RaycastHit2D hit;
    if (!physics->GetRayIntersection(prepared, distance, RayLayers(camera), hit))
        return nullptr;
    GameObject* go = physics->GetHitGameObject(hit);
    return go ? GetOrCreateScriptingWrapper(go) : nullptr;
}
// The element under a screen point, as the scripts' mouse events ask for it.
ScriptingObjectPtr GUILayer_HitTest(ScriptingObjectPtr self, const Vector3f* position)
{
    // Only x and y of the position take part in the test; a point with no element under it gives
    // null.
    GUIElement* element = Self<GUILayer>(self).HitTest(Vector2f(position->x, position->y));
    return element ? GetOrCreateScriptingWrapper(element) : nullptr;
}

// ---- frustum helpers, drawing limits and gizmos

// Planes cross to scripts as four floats each: the normal, then the distance.
static_assert(sizeof(Plane) == 16, "a script plane is a normal and a distance");

// Fills the first six elements of the script's array with the planes of the given matrix. Elements
// beyond the sixth are left as they were.
void GeometryUtility_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix)
{
    RequireNonNull(planes);
    // The copy below writes 6 planes of 16 bytes, 96 bytes in all, straight into the array's
    // storage, so a shorter array has to be refused first.
    if (ScriptingArrayGetLength(planes) < kPlaneFrustumCount)
        RaiseArgumentException("%s", "The plane array must hold 6 planes");
    Plane extracted[kPlaneFrustumCount];
    ExtractFrustumPlanes(*matrix, extracted);
    // One raw copy is enough because the static_assert above holds the native plane to the
    // four-float form; adding a member to Plane would break that assertion and this copy.
    std::memcpy(ScriptingArrayElementAddress(planes, 0, sizeof(Plane)), extracted, sizeof extracted);
}

// Tests the box against however many planes the array holds, not necessarily six.
bool GeometryUtility_TestPlanesAABB(ScriptingArrayPtr planes, const AABB* bounds)
{
    RequireNonNull(planes);
    const int64_t count = ScriptingArrayGetLength(planes);
    // With no planes nothing can exclude the box, so the answer is true. Returning here also
    // avoids asking for the address of element 0 in an empty array.
    if (count == 0)
        return true;
    const auto* p = static_cast<const Plane*>(ScriptingArrayElementAddress(planes, 0, sizeof(Plane)));
    return AABBInsidePlanes(*bounds, p, int(count));
}

// The same limit that CB_DrawMeshInstanced enforces on its count; the two numbers have to change
// together, or scripts would be told a size that the recording call refuses.
int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return 1023;
}

// Gizmos are an editor aid; the player draws none.
void Gizmos_DrawLine(const Vector3f*, const Vector3f*) {}
void Gizmos_set_color(const ColorRGBAf*) {}

} // namespace

// Binds the script-side names to the functions above. Each string has to match the managed
// method's full name, including its INTERNAL_ or INTERNAL_CALL_ prefix.
void RegisterCameraInternalCalls()
{
// The class prefix and `name` are joined as adjacent string literals, so `name` must be a literal.
// Fn drops the function's type, so the compiler cannot notice a signature that differs from the
// managed declaration.
#define CAMERA_CALL(name, fn) RegisterInternalCall("OrvexEngine.Camera::" name, Fn(&fn))
    CAMERA_CALL("get_nearClipPlane", Camera_get_nearClipPlane);
    CAMERA_CALL("get_farClipPlane", Camera_get_farClipPlane);
    CAMERA_CALL("set_orthographicSize", Camera_set_orthographicSize);
    CAMERA_CALL("get_depth", Camera_get_depth);
    CAMERA_CALL("get_cullingMask", Camera_get_cullingMask);
    CAMERA_CALL("get_eventMask", Camera_get_eventMask);
    CAMERA_CALL("get_clearFlags", Camera_get_clearFlags);
    CAMERA_CALL("get_targetDisplay", Camera_get_targetDisplay);
    CAMERA_CALL("get_targetTexture", Camera_get_targetTexture);
    CAMERA_CALL("INTERNAL_get_pixelRect", Camera_INTERNAL_get_pixelRect);
    CAMERA_CALL("INTERNAL_get_worldToCameraMatrix", Camera_INTERNAL_get_worldToCameraMatrix);
    CAMERA_CALL("INTERNAL_get_projectionMatrix", Camera_INTERNAL_get_projectionMatrix);
    CAMERA_CALL("INTERNAL_CALL_WorldToScreenPoint", Camera_WorldToScreenPoint);
    CAMERA_CALL("INTERNAL_CALL_ScreenToWorldPoint", Camera_ScreenToWorldPoint);
    CAMERA_CALL("INTERNAL_CALL_ScreenToViewportPoint", Camera_ScreenToViewportPoint);
    CAMERA_CALL("INTERNAL_CALL_ScreenPointToRay", Camera_ScreenPointToRay);
    CAMERA_CALL("set_depth", Camera_set_depth);
    CAMERA_CALL("get_orthographicSize", Camera_get_orthographicSize);
    CAMERA_CALL("set_cullingMask", Camera_set_cullingMask);
    CAMERA_CALL("set_clearFlags", Camera_set_clearFlags);
    CAMERA_CALL("INTERNAL_get_backgroundColor", Camera_INTERNAL_get_backgroundColor);
    CAMERA_CALL("INTERNAL_set_backgroundColor", Camera_INTERNAL_set_backgroundColor);
    CAMERA_CALL("INTERNAL_get_rect", Camera_INTERNAL_get_rect);
    CAMERA_CALL("INTERNAL_set_rect", Camera_INTERNAL_set_rect);
    CAMERA_CALL("get_main", Camera_get_main);
    CAMERA_CALL("get_allCamerasCount", Camera_get_allCamerasCount);
    CAMERA_CALL("GetAllCameras", Camera_GetAllCameras);
    CAMERA_CALL("INTERNAL_CALL_RaycastTry", Camera_RaycastTry);
    CAMERA_CALL("INTERNAL_CALL_RaycastTry2D", Camera_RaycastTry2D);
#undef CAMERA_CALL
    RegisterInternalCall("OrvexEngine.GUILayer::INTERNAL_CALL_HitTest", Fn(&GUILayer_HitTest));
    RegisterInternalCall("OrvexEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
                         Fn(&GeometryUtility_ExtractPlanes));
    RegisterInternalCall("OrvexEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
                         Fn(&GeometryUtility_TestPlanesAABB));
    RegisterInternalCall("OrvexEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount",
                         Fn(&Graphics_Internal_GetMaxDrawMeshInstanceCount));
    // The gizmo calls are registered even though their bodies are empty, so a script that makes
    // them still finds a native function.
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_CALL_DrawLine", Fn(&Gizmos_DrawLine));
    RegisterInternalCall("OrvexEngine.Gizmos::INTERNAL_set_color", Fn(&Gizmos_set_color));
}

namespace
{
// A behaviour's OnRenderImage as one of its camera's image effects.
void BehaviourImageFilter(Orvex::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The downcast holds because AddBehaviourImageFilter is where this callback is paired with a
    // component, and it takes that component as a NovaBehaviour.
    static_cast<NovaBehaviour*>(component)->RenderImageFilter(source, destination);
}

// Hooks a behaviour into the camera on the same game object. An object without a camera is skipped
// silently, as in the removal below.
void AddBehaviourImageFilter(GameObject& gameObject, NovaBehaviour& behaviour, bool opaque, bool transformsToLDR)
{
    if (Camera* camera = gameObject.QueryComponent<Camera>())
    {
        // The braces zero the whole entry, so a field that is not assigned here is passed on as
        // zero and not as stack garbage.
        ImageEffectEntry entry{};
        entry.component = &behaviour;
        entry.callback = &BehaviourImageFilter;
        entry.transformsToLDR = transformsToLDR ? 1 : 0;
        entry.opaque = opaque ? 1 : 0;
        camera->AddImageEffect(entry);
    }
}

// An effect is identified by the pair of component and callback, so both must be the ones used
// when it was added; other behaviours' effects on the same camera use the same callback with a
// different component.
void RemoveBehaviourImageFilter(GameObject& gameObject, NovaBehaviour& behaviour)
{
    if (Camera* camera = gameObject.QueryComponent<Camera>())
        camera->RemoveImageEffect(&behaviour, &BehaviourImageFilter);
}
} // namespace

// The entry point for the rendering bindings. It installs the image-filter hooks and then
// registers each group in turn; the command-buffer step goes on to register the compute calls, and
// those the render-target calls, so neither is listed here.
void RegisterGraphicsInternalCalls()
{
    NovaImageFilterHooks imageFilters;
    imageFilters.addImageFilter = &AddBehaviourImageFilter;
    imageFilters.removeImageFilter = &RemoveBehaviourImageFilter;
    SetNovaImageFilterHooks(imageFilters);
    RegisterCameraInternalCalls();
    RegisterRendererInternalCalls();
    RegisterMeshInternalCalls();
    RegisterTextureDefaultsInternalCalls();
    RegisterSpriteInternalCalls();
    RegisterCustomRenderTextureInternalCalls();
    RegisterCommandBufferInternalCalls();
}
