/*
 * Turns a camera's settings and its transform into the matrices, viewport rectangles, rays and
 * clears that rendering uses. Projection setters store a value and mark the projection dirty;
 * const getters rebuild it on demand, unless an explicit matrix was set, which clears the matching
 * implicit flag. Conversions between world and screen go through the world-to-clip matrix or its
 * inverse, together with the viewport rectangle. A camera sits in two registries: a file-wide
 * list, joined in the constructor, and the camera manager, joined in AddToManager and left in
 * RemoveFromManager.
 */
#include "engine/camera/Camera.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/lod/LODGroupManager.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/time/EngineClock.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(Camera, "Camera", "", Camera::kClassID, false, false)

MessageDescriptor kPreCull("OnPreCull", kMessageSendToScripts | kMessageDontSendToDisabled);
MessageDescriptor kPreRender("OnPreRender", kMessageSendToScripts | kMessageDontSendToDisabled);
MessageDescriptor kPostRender("OnPostRender", kMessageSendToScripts | kMessageDontSendToDisabled);

namespace
{
// Made on the first call, so a camera constructed early still finds it ready. It holds plain
// pointers, so a camera must leave it before its memory goes.
dynamic_array<Camera*>& AllCameras()
{
    static dynamic_array<Camera*> s_AllCameras(kMemCamera);
    return s_AllCameras;
}

// The render-texture reference, stored under its class name before that class
// is part of this build.
struct RenderTextureReference
{
    // Only the id travels through the transfer; Camera::Transfer copies it from m_TargetTexture
    // before and back after.
    InstanceID id = 0;
    static const char* GetTypeString() { return "PPtr<RenderTexture>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};

// Null when the camera has no game object or the object has no Transform, so callers need their
// own fallback, such as the origin or an identity matrix.
Transform* CameraTransform(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}

// (x, y, w, h) clipped to (0, 0, W, H); width and height never below 0.
Rectf ClipRectToRect(const Rectf& r, const Rectf& clip)
{
    // Clipping (-50, 0, 200, 100) to (0, 0, 100, 100) gives x from 0 to 100. A rectangle wholly to
    // the right, x 150 and width 50, gives x0 150 and x1 100, so its width becomes 0 while x stays
    // 150.
    const float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
    const float x1 = std::min(r.x + r.width, clip.x + clip.width);
    const float y1 = std::min(r.y + r.height, clip.y + clip.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Vector4f ToVector4(const Vector3f& v, float w)
{
    return {v.x, v.y, v.z, w};
}
} // namespace

// One shared, writable table of host callbacks. The code below tests a callback before calling it,
// so an unfilled table is allowed and leads to the fallbacks.
CameraHostServices& GetCameraHostServices()
{
    static CameraHostServices s_Services;
    return s_Services;
}

size_t GetAllCamerasCount()
{
    return AllCameras().size();
}

// An index past the end gives null. Indices are not stable: when a camera leaves, the last one
// takes its place.
Camera* GetAllCamerasAt(size_t index)
{
    return index < AllCameras().size() ? AllCameras()[index] : nullptr;
}

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_ReplacementTag()
{
    m_WorldToCameraMatrix.MakeIdentity();
    m_ProjectionMatrix.MakeIdentity();
    m_WorldToClipMatrix.MakeIdentity();
    m_UnmodifiedProjectionMatrix.MakeIdentity();
    m_CullingMatrix.MakeIdentity();
    m_PreviousViewProjection.MakeIdentity();
    m_CurrentViewProjection.MakeIdentity();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        m_StereoPreviousViewProjection[eye].MakeIdentity();
        m_StereoCurrentViewProjection[eye].MakeIdentity();
    }
    m_StoredProjectionMatrix.MakeIdentity();
    CopyTransparencySortFromGraphicsSettings();
    m_RenderLoop = CreateRenderLoop();
    AllCameras().push_back(this);
    m_InCameraList = true;
}

bool Camera::HasImageEffects() const
{
    // The null test is made only here; the other image-effect methods dereference the render loop
    // directly and rely on the constructor having made it.
    return m_RenderLoop && !m_RenderLoop->imageEffects.IsEmpty();
}

void Camera::AddImageEffect(const ImageEffectEntry& entry)
{
    m_RenderLoop->imageEffects.Add(entry);
}

void Camera::RemoveImageEffect(Orvex::Component* component, ImageEffectCallback callback)
{
    m_RenderLoop->imageEffects.Remove(component, callback);
}

ImageEffectChain& Camera::GetImageEffectChain()
{
    return m_RenderLoop->imageEffects;
}

Camera::~Camera()
{
    DestroyRenderLoop(m_RenderLoop);
    // The cache is made on first request, so a camera that never asked for one has nothing to give
    // back.
    if (m_ShadowMapCache)
        GetShadowSystemServices().destroyShadowMapCache(m_ShadowMapCache);
    m_ShadowMapCache = nullptr;
    // CleanupBeforeDestroy makes these calls too; they are repeated for a camera destroyed without
    // it.
    ForgetCameraCommandBuffers(*this);
    ForgetCameraStageCallbacks(*this);
    // A camera destroyed without its clean-up still leaves the list.
    LeaveCameraList();
}

void* Camera::GetShadowMapCache()
{
    // Created lazily and then kept until the destructor. If the service returns null, the next
    // call tries again.
    if (!m_ShadowMapCache)
        m_ShadowMapCache = GetShadowSystemServices().createShadowMapCache();
    return m_ShadowMapCache;
}

// One body serves both reading and writing, so members stored in another form (the mask, the
// target id, the distances) are copied to a temporary first and copied back afterwards. When
// writing, the copy back changes nothing. Names and order make up the stored layout, so changing
// either affects existing data.
template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic", 0x4000);
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    BitField mask;
    mask.m_Bits = m_CullingMask;
    transfer.Transfer(mask, "m_CullingMask");
    m_CullingMask = mask.m_Bits;
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    RenderTextureReference target;
    target.id = m_TargetTexture;
    transfer.Transfer(target, "m_TargetTexture");
    m_TargetTexture = target.id;
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling", 0x4000);
    // A single alignment closes the whole run of flags above; moving a field into or out of that
    // run shifts the bytes that follow.
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    // The 32 per-layer cull distances as an array (data with fewer keeps the
    // rest at 0, more is cut), then the spherical flag.
    dynamic_array<float> distances(kMemTempAlloc);
    // Filled before the transfer because writing stores this array, not the member; only reading
    // copies values back.
    distances.assign(m_LayerCullDistances, m_LayerCullDistances + 32);
    transfer.Transfer(distances, "m_LayerCullDistances");
    if constexpr (TransferFunction::kIsReading)
        for (size_t i = 0; i < 32; ++i)
            m_LayerCullDistances[i] = i < distances.size() ? distances[i] : 0.0f;
    transfer.Transfer(m_UseLayerCullSpherical, "m_UseLayerCullSpherical");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(Camera)

void RegisterCameraFieldRenames()
{
    // Lets data stored under the older spelling reach m_Orthographic, so it has to be registered
    // before such data is read.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}

void Camera::ResetDefaults()
{
    m_ClearFlags = kCameraClearSkybox;
    // Bytes 49, 77 and 121 as fractions, about (0.19, 0.30, 0.47), with alpha 0.
    m_BackGroundColor = {49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    m_NormalizedViewPortRect = {0, 0, 1, 1};
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    CopyTransparencySortFromGraphicsSettings();
    m_TransparencySortFromGraphicsSettings = 1;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_LastFieldOfView = 0.0f;
    SetProjectionDirty();
    m_TargetDisplay = 0;
    m_TargetEye = 3;
}

void Camera::CopyTransparencySortFromGraphicsSettings()
{
    // The constructor calls this too, when the settings object may not exist; mode 0 and the z
    // axis then stand in.
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        m_TransparencySortMode = settings->GetTransparencySortMode();
        m_TransparencySortAxis = settings->GetTransparencySortAxis();
    }
    else
    {
        m_TransparencySortMode = 0;
        m_TransparencySortAxis = {0, 0, 1};
    }
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values are pulled to the nearest end: 7 becomes 3 and -4 becomes -1, the value
    // ResetDefaults uses.
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // Near is corrected first because far is then measured from it: a perspective camera with both
    // at 0 ends with near 0.01 and far 0.02. An orthographic near may be negative: near -5 with
    // far -10 keeps near and moves far to -4.99.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A camera not yet in the manager needs no re-sorting, since AddToManager will insert it with
    // its current values.
    if ((mode & kAwakeLoadedFromFile) == 0 && IsAddedToManager())
    {
        // Re-sorts it by depth and target kind.
        GetCameraManager().RemoveCamera(this);
        GetCameraManager().AddCamera(this);
    }
    // A camera joining a game object (made there, or activated with it) takes
    // the image effects of the scripts that already run on it.
    if (mode & (kAwakeCreatedFromCode | kAwakeActivation))
        if (GameObject* go = GetGameObjectPtr())
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
                if (auto* behaviour = dynamic_object_cast<NovaBehaviour>(go->GetComponentAtIndex(i));
                    behaviour && behaviour->GetEnabled() && behaviour->IsAddedToManager())
                    behaviour->RegisterImageFilter();
    // Loading writes the fields without going through the setters, so the projection is marked
    // stale here. An implicit aspect is derived again as well, because the viewport rectangle it
    // depends on may have changed.
    SetProjectionDirty();
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::LeaveCameraList()
{
    // Both CleanupBeforeDestroy and the destructor come here; the flag turns the second call into
    // a no-op.
    if (!m_InCameraList)
        return;
    m_InCameraList = false;
    dynamic_array<Camera*>& all = AllCameras();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == this)
        {
            // Fills the gap with the last entry instead of shifting the rest: removing A from A,
            // B, C leaves C, B. The order of the list therefore means nothing.
            all[i] = all.back();
            all.pop_back();
            break;
        }
}

void Camera::CleanupBeforeDestroy()
{
    // What the camera held for itself goes with it: its command buffers, the
    // surfaces of its target texture (made again on the texture's next use),
    // its frame temporaries and the level-of-detail data kept for it.
    ForgetCameraCommandBuffers(*this);
    ForgetCameraStageCallbacks(*this);
    if (RenderTexture* target = ResolvedTargetTexture())
        target->Release();
    ReleaseTemporaries();
    if (LODGroupManager* lods = GetLODGroupManager())
        lods->RemoveCameraData(GetInstanceID());
    DeleteCameraIntermediateRenderers(GetInstanceID());
    LeaveCameraList();
    // The base clean-up comes last, after the camera's own resources and the data keyed by its
    // instance id have been dropped.
    Super::CleanupBeforeDestroy();
}

void Camera::AddToManager()
{
    GetCameraManager().AddCamera(this);
    // The target may have changed size while the camera was outside the manager, so an implicit
    // aspect is measured again.
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position keeps the first UpdateVelocity from counting movement
    // made while the camera was not managed as one huge step.
    if (Transform* t = CameraTransform(*this))
        m_LastPosition = t->GetPosition();
    m_Velocity = {0, 0, 0};
    ResetViewProjectionHistory();
}

void Camera::RemoveFromManager()
{
    ClearCameraIntermediateRenderers(GetInstanceID());
    GetCameraManager().RemoveCamera(this);
}

void Camera::ResetViewProjectionHistory()
{
    // In the device's clip space, as the motion vectors compute them: a
    // camera that has not moved shows no motion in its first frame.
    auto deviceProjection = [](Matrix4x4f projection)
    {
        // The matrix came in by value, so adjusting it leaves the cached projection untouched.
        // Without a device it is used as it is.
        if (IsGfxDeviceCreated())
            GetGfxDevice().AdjustDeviceProjectionMatrix(projection, false, false);
        return projection;
    };
    Matrix4x4f vp;
    MultiplyMatrices4x4(deviceProjection(GetProjectionMatrix()), GetWorldToCameraMatrixOnly(), vp);
    m_CurrentViewProjection = vp;
    m_PreviousViewProjection = vp;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        MultiplyMatrices4x4(deviceProjection(GetStereoProjectionMatrix(eye)), GetStereoViewMatrix(eye), vp);
        m_StereoCurrentViewProjection[eye] = vp;
        m_StereoPreviousViewProjection[eye] = vp;
    }
    // Drops any stored projection, so GetRenderProjectionMatrix goes back to the regular one.
    m_HasStoredProjection = 0;
}

// --- properties --------------------------------------------------------------

void Camera::SetNear(float value)
{
    // Stored without clamping, as in the setters below. CheckConsistency applies the limits, and
    // IsValidToRender turns down values that cannot give a usable projection.
    m_NearClip = value;
    SetProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    SetProjectionDirty();
}

void Camera::SetFov(float value)
{
    m_FieldOfView = value;
    SetProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    SetProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    SetProjectionDirty();
}

void Camera::SetAspect(float value)
{
    m_Aspect = value;
    SetProjectionDirty();
    // From here the given aspect holds, and viewport changes no longer replace it, until
    // ResetAspect sets the flag again.
    m_ImplicitAspect = 0;
}

void Camera::ResetAspect()
{
    // Uses the clipped pixel rectangle, not the normalized one: the left half of a 1920 by 1080
    // target gives 960 / 1080, about 0.89. An empty height gives 1 and avoids a division by zero.
    const Rectf r = GetScreenViewportRect();
    m_Aspect = r.height == 0.0f ? 1.0f : r.width / r.height;
    SetProjectionDirty();
    m_ImplicitAspect = 1;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // The manager orders by depth when a camera is added; a moved camera is re-added.
    if (IsAddedToManager())
    {
        GetCameraManager().RemoveCamera(this);
        GetCameraManager().AddCamera(this);
    }
}

void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    // Kept as an id, not a pointer, so the camera does not own the shader; GetReplacementShader
    // looks it up and checks its type at each call.
    m_ReplacementShader = shader ? shader->GetInstanceID() : 0;
    m_ReplacementTag = tag ? tag : "";
}

Shader* Camera::GetReplacementShader() const
{
    Object* o = m_ReplacementShader ? InstanceIDToObject(m_ReplacementShader) : nullptr;
    return o && o->Is<Shader>() ? static_cast<Shader*>(o) : nullptr;
}

// Returns a plain Object because the id may name something other than a RenderTexture; check the
// type before casting.
Object* Camera::GetTargetTexture() const
{
    return m_TargetTexture ? InstanceIDToObject(m_TargetTexture) : nullptr;
}

void Camera::SetTargetTextureID(InstanceID id)
{
    if (id == m_TargetTexture)
        return;
    Object* object = id ? InstanceIDToObject(id) : nullptr;
    // Id 0 clears the target by passing a null texture, and a resolved RenderTexture sets the
    // buffers directly. An id that does not resolve, or resolves to another type, is only
    // remembered below and looked up again when used.
    if (id == 0 || (object && object->Is<RenderTexture>()))
    {
        SetTargetBuffersFromTexture(static_cast<RenderTexture*>(object));
        return;
    }
    m_TargetTexture = id;
    // The target decides between the off-screen and on-screen lists.
    if (IsAddedToManager())
    {
        GetCameraManager().RemoveCamera(this);
        GetCameraManager().AddCamera(this);
    }
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = distances[i];
}

// --- matrices ----------------------------------------------------------------

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& m)
{
    m_WorldToCameraMatrix = m;
    // With the flag cleared, the transform no longer drives the view, and
    // GetWorldToCameraMatrixOnly returns this matrix as given.
    m_ImplicitWorldToCameraMatrix = 0;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_ProjectionMatrix = m;
    m_ImplicitProjectionMatrix = 0;
    // Elements 2 and 6 are the x and y terms of the depth row. When both are 0 the near plane is
    // not tilted, so the matrix also serves as the unmodified projection; a tilted one leaves the
    // earlier unmodified projection in place.
    if (m[2] == 0.0f && m[6] == 0.0f)
    {
        m_UnmodifiedProjectionMatrix = m;
        m_ImplicitUnmodifiedProjectionMatrix = 0;
    }
}

void Camera::ResetProjectionMatrix()
{
    // The implicit flags have to be set as well as the dirty mark, since the getters rebuild only
    // when both hold.
    m_ImplicitProjectionMatrix = 1;
    m_ImplicitUnmodifiedProjectionMatrix = 1;
    SetProjectionDirty();
}

Matrix4x4f Camera::MakeProjectionMatrix(float nearPlane, float farPlane, float fov, float aspect) const
{
    Matrix4x4f m;
    // The orthographic size is half the height: size 5 with aspect 2 spans -10 to 10 across and -5
    // to 5 up. The field of view plays no part in that case.
    if (m_Orthographic)
        m.MakeOrthographic(-m_OrthographicSize * aspect, m_OrthographicSize * aspect, -m_OrthographicSize,
                           m_OrthographicSize, nearPlane, farPlane);
    else
        m.MakePerspective(fov, aspect, nearPlane, farPlane);
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // An explicit matrix is returned even while dirty. Otherwise this const method refreshes a
    // cached member, and the returned reference sees later rebuilds, so copy it to keep a value.
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        m_ProjectionMatrix = MakeProjectionMatrix(m_NearClip, m_FarClip, GetFov(), m_Aspect);
        m_DirtyProjectionMatrix = 0;
    }
    return m_ProjectionMatrix;
}

Matrix4x4f Camera::GetUnmodifiedProjectionMatrix(float farPlane) const
{
    // The cached copy is built with the camera's own far distance; the matrix handed back below
    // uses the caller's farPlane.
    if (m_ImplicitUnmodifiedProjectionMatrix && m_DirtyUnmodifiedProjectionMatrix)
    {
        m_UnmodifiedProjectionMatrix = MakeProjectionMatrix(m_NearClip, m_FarClip, GetFov(), m_Aspect);
        m_DirtyUnmodifiedProjectionMatrix = 0;
    }
    if (m_ImplicitUnmodifiedProjectionMatrix)
        return MakeProjectionMatrix(m_NearClip, farPlane, GetFov(), m_Aspect);
    // An explicit matrix keeps its terms; only the far distance is replaced.
    Matrix4x4f m = m_UnmodifiedProjectionMatrix;
    const float n = GetProjectionNear();
    if (!m_Orthographic && farPlane > n)
    {
        // With n 1 and farPlane 3 these terms are -2 and -3: a point at view z -1 gets depth (2 -
        // 3) / 1 = -1, and one at -3 gets (6 - 3) / 3 = 1. Orthographic matrices, and a farPlane
        // not beyond n, skip this and keep their terms.
        m.Get(2, 2) = -(farPlane + n) / (farPlane - n);
        m.Get(2, 3) = -2.0f * farPlane * n / (farPlane - n);
    }
    return m;
}

const Matrix4x4f& Camera::GetRenderProjectionMatrix() const
{
    return m_HasStoredProjection ? m_StoredProjectionMatrix : GetProjectionMatrix();
}

void Camera::CalculateWorldToCameraMatrix() const
{
    Matrix4x4f flip;
    // View space looks down negative z while the transform faces positive z, so a point 5 units
    // ahead gets view z -5. The flip stands on the left because it must act after the move into
    // local space.
    flip.MakeScale({1.0f, 1.0f, -1.0f});
    Matrix4x4f worldToLocal;
    if (Transform* t = CameraTransform(*this))
        worldToLocal = t->GetWorldToLocalMatrixNoScale();
    else
        worldToLocal.MakeIdentity();
    MultiplyMatrices4x4(flip, worldToLocal, m_WorldToCameraMatrix);
}

const Matrix4x4f& Camera::GetWorldToCameraMatrixOnly() const
{
    // There is no dirty flag for the view: while implicit it is recomputed at each call, so a
    // moved transform shows at once.
    if (m_ImplicitWorldToCameraMatrix)
        CalculateWorldToCameraMatrix();
    return m_WorldToCameraMatrix;
}

CameraRenderMatrices Camera::GetWorldToCameraMatrix() const
{
    CameraRenderMatrices out;
    out.worldToCamera = GetWorldToCameraMatrixOnly();
    out.projection = GetProjectionMatrix();
    Transform* t = CameraTransform(*this);
    // The position comes from the transform even when the view matrix was set explicitly, so the
    // two can differ.
    out.position = t ? t->GetPosition() : Vector3f{0, 0, 0};
    return out;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    // A matrix with no inverse, such as an explicit one that flattens an axis, yields identity so
    // that callers still get defined values.
    if (!Matrix4x4f::InvertGeneral(GetWorldToCameraMatrixOnly(), out))
        out.MakeIdentity();
    return out;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Projection on the left, so the view is applied first. The result goes into a shared member
    // that the next call overwrites.
    MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrixOnly(), m_WorldToClipMatrix);
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    // While implicit, culling follows the rendering matrices; SetCullingMatrix separates the two.
    if (m_ImplicitCullingMatrix)
        m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::SetCullingMatrix(const Matrix4x4f& m)
{
    m_CullingMatrix = m;
    m_ImplicitCullingMatrix = 0;
}

namespace
{
bool IsMatrixNotAxisAligned(const Matrix4x4f& m)
{
    // Checks the off-diagonal terms of the upper 3 by 3 part. Tilted near planes and off-centre
    // perspectives both have such terms, so for them the near and far getters return the stored
    // fields.
    return m.Get(0, 1) != 0.0f || m.Get(0, 2) != 0.0f || m.Get(1, 0) != 0.0f || m.Get(1, 2) != 0.0f ||
           m.Get(2, 0) != 0.0f || m.Get(2, 1) != 0.0f;
}
float Length3(float a, float b, float c)
{
    return std::sqrt(a * a + b * b + c * c);
}
} // namespace

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || IsMatrixNotAxisAligned(m))
        return m_NearClip;
    // Row 3 plus row 2 is the near plane, and its constant over its normal's length is the
    // distance. A perspective matrix with near 1 and far 3 has m[10] -2, m[11] -1, m[14] -3 and
    // m[15] 0, giving 3 / 3 = 1.
    return -(m[15] + m[14]) / Length3(m[3] + m[2], m[7] + m[6], m[11] + m[10]);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || IsMatrixNotAxisAligned(m))
        return m_FarClip;
    // Row 3 minus row 2 is the far plane; the same example gives 3 / 1 = 3.
    return (m[15] - m[14]) / Length3(m[3] - m[2], m[7] - m[6], m[11] - m[10]);
}

void Camera::SaveMatrixState(CameraMatrixState& state) const
{
    // Read through the getters, so implicit matrices are brought up to date before being saved.
    // The culling matrix and its flag are not part of the state.
    state.worldToCamera = GetWorldToCameraMatrixOnly();
    state.projection = GetProjectionMatrix();
    state.unmodifiedProjection = m_UnmodifiedProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCameraMatrix;
    state.implicitProjection = m_ImplicitProjectionMatrix;
    state.implicitUnmodifiedProjection = m_ImplicitUnmodifiedProjectionMatrix;
}

void Camera::RestoreMatrixState(const CameraMatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_UnmodifiedProjectionMatrix = state.unmodifiedProjection;
    m_ImplicitWorldToCameraMatrix = state.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = state.implicitProjection;
    m_ImplicitUnmodifiedProjectionMatrix = state.implicitUnmodifiedProjection;
    // Implicit projections are rebuilt from the fields as they are now, not as they were when
    // saved; explicit ones come back exactly.
    SetProjectionDirty();
}

// --- viewport ----------------------------------------------------------------

void Camera::GetRenderTargetSize(int32_t& width, int32_t& height) const
{
    // The first source that applies wins: the target texture, an off-screen colour surface, a
    // secondary display, the host's screen, then the device's current target. With no device
    // either, the size is 0 by 0.
    const CameraHostServices& host = GetCameraHostServices();
    if (Object* target = GetTargetTexture(); target && target->Is<RenderTexture>())
    {
        width = static_cast<RenderTexture*>(target)->GetWidth();
        height = static_cast<RenderTexture*>(target)->GetHeight();
        return;
    }
    if (m_TargetColorSurfaces[0] && !m_TargetColorSurfaces[0]->backBuffer)
    {
        width = m_TargetColorSurfaces[0]->width;
        height = m_TargetColorSurfaces[0]->height;
        return;
    }
    if (m_TargetDisplay != 0 && host.displayWidth && host.displayHeight)
    {
        // A display that reports no size falls through, and the sources below overwrite these
        // values.
        width = host.displayWidth(m_TargetDisplay);
        height = host.displayHeight(m_TargetDisplay);
        if (width > 0 && height > 0)
            return;
    }
    if (host.screenWidth && host.screenHeight)
    {
        width = host.screenWidth();
        height = host.screenHeight();
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    width = device ? device->GetCurrentTargetWidth() : 0;
    height = device ? device->GetCurrentTargetHeight() : 0;
}

Rectf Camera::GetScreenViewportRect() const
{
    int32_t w = 0, h = 0;
    GetRenderTargetSize(w, h);
    const float W = float(w), H = float(h);
    const Rectf& n = m_NormalizedViewPortRect;
    // On an 800 by 600 target, the normalized rectangle (0.5, 0, 1, 1) scales to (400, 0, 800,
    // 600) and is clipped to (400, 0, 400, 600).
    return ClipRectToRect({n.x * W, n.y * H, n.width * W, n.height * H}, {0, 0, W, H});
}

void Camera::GetIntScreenViewportRect(int32_t out[4]) const
{
    const Rectf r = GetScreenViewportRect();
    // Edges are rounded first and sizes taken from the rounded edges, so neighbouring viewports
    // meet without a gap or overlap. Two halves of a 101-pixel target share the edge 50.5, which
    // rounds to 51, giving widths 51 and 50.
    out[0] = int32_t(std::floor(r.x + 0.5f));
    out[1] = int32_t(std::floor(r.y + 0.5f));
    out[2] = int32_t(std::trunc(r.x + r.width + 0.5f)) - out[0];
    out[3] = int32_t(std::trunc(r.y + r.height + 0.5f)) - out[1];
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    // Comparisons are written as a negated greater-than so that NaN, which fails any ordering
    // test, is rejected too.
    if (!(r.width > 1e-5f) || !(r.height > 1e-5f))
        return false;
    // The rectangle may stick out of the target but must overlap the 0 to 1 range on both axes.
    if (!(r.x < 1.0f) || !(r.x + r.width > 0.0f) || !(r.y < 1.0f) || !(r.y + r.height > 0.0f))
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    // An orthographic camera needs only a size that is not near 0, and may have a negative size or
    // near distance. A perspective one also needs near above 0.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return std::fabs(m_FieldOfView) >= 1e-6f && m_NearClip > 0.0f;
}

void Camera::UpdateVelocity()
{
    Transform* t = CameraTransform(*this);
    if (!t)
        return;
    const Vector3f p = t->GetPosition();
    const CameraHostServices& host = GetCameraHostServices();
    const float delta = host.deltaTime ? host.deltaTime() : 0.0f;
    // Moving 0.5 units in 0.02 seconds gives 25. With no clock callback or a step near 0, the
    // factor is 1 and the velocity is the plain displacement, not a division by zero.
    const float r = delta > 1e-5f ? 1.0f / delta : 1.0f;
    m_Velocity = (p - m_LastPosition) * r;
    m_LastPosition = p;
}

// --- conversions -------------------------------------------------------------

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    int32_t v[4];
    GetIntScreenViewportRect(v);
    const Vector4f clip = GetWorldToClipMatrix().MultiplyVector4(ToVector4(p, 1.0f));
    // A w near 0 means the point lies in the camera's own plane, where it has no screen position.
    if (std::fabs(clip.w) <= 1e-7f)
    {
        if (ok)
            *ok = false;
        return {0, 0, 0};
    }
    const Matrix4x4f c = GetCameraToWorldMatrix();
    const Vector3f position = c.GetPosition();
    const Vector3f axisZ = c.GetAxisZ();
    if (ok)
        *ok = true;
    // Clip x of 0.5 in a viewport 800 wide at 0 gives 1.5 * 800 * 0.5 = 600. The third value is
    // the distance along the view direction in world units, not a clip depth; the z axis points
    // backwards, hence the minus. A point behind the camera has a negative value there and still
    // reports ok.
    return {float(v[0]) + (clip.x / clip.w + 1.0f) * float(v[2]) * 0.5f,
            float(v[1]) + (clip.y / clip.w + 1.0f) * float(v[3]) * 0.5f, -Dot(p - position, axisZ)};
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& s, bool* ok) const
{
    if (ok)
        *ok = false;
    int32_t v[4];
    GetIntScreenViewportRect(v);
    Matrix4x4f clipToWorld;
    // Empty viewports are refused here because the lines below divide by the width and height.
    if (!Matrix4x4f::InvertGeneral(GetWorldToClipMatrix(), clipToWorld) || v[2] == 0 || v[3] == 0)
        return {0, 0, 0};
    // The 0.95 only picks some point inside the clip volume on the pixel's line; the depth asked
    // for in s.z is applied at the end.
    const Vector4f ndc = {(s.x - float(v[0])) * 2.0f / float(v[2]) - 1.0f,
                          (s.y - float(v[1])) * 2.0f / float(v[3]) - 1.0f, 0.95f, 1.0f};
    const Vector4f q = clipToWorld.MultiplyVector4(ndc);
    if (std::fabs(q.w) <= 1e-7f)
        return {0, 0, 0};
    const Vector3f P = {q.x / q.w, q.y / q.w, q.z / q.w};
    const Matrix4x4f c = GetCameraToWorldMatrix();
    const Vector3f position = c.GetPosition();
    const Vector3f forward = -c.GetAxisZ();
    const float d = Dot(P - position, forward);
    if (std::fabs(d) < 1e-6f)
        return {0, 0, 0};
    if (ok)
        *ok = true;
    // An inverse whose last row is not (0, 0, 0, 1) divides by a varying w, which marks a
    // perspective projection. This looks at the matrix itself, so explicit projections are told
    // apart as well.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    // Slides along the line from the camera: if P lies at depth 10 and s.z is 5, the result is
    // halfway to P.
    if (perspective)
        return position + (P - position) * (s.z / d);
    // Pixel lines are parallel here, so the point only moves along forward: d 10 and s.z 3 step
    // back 7 units.
    return P - forward * (d - s.z);
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    const Vector3f s = WorldToScreenPoint(p);
    const Rectf r = GetScreenViewportRect();
    return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetScreenViewportRect();
    // In a viewport of (400, 0, 400, 600), pixel (600, 150) becomes (0.5, 0.25); the depth passes
    // through unchanged.
    return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect();
    return ScreenToWorldPoint({r.x + v.x * r.width, r.y + v.y * r.height, v.z});
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& v) const
{
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertGeneral(GetProjectionMatrix(), inverse))
        return {0, 0, v.z};
    const Vector4f ndc = {2.0f * v.x - 1.0f, 2.0f * v.y - 1.0f, 2.0f * ((v.z - m_NearClip) / m_FarClip) - 1.0f, 1.0f};
    const Vector4f q = inverse.MultiplyVector4(ndc);
    if (std::fabs(q.w) > 1e-7f)
        return {q.x / q.w, q.y / q.w, v.z};
    return {0, 0, v.z};
}

void Camera::CalculateFrustumCorners(const Rectf& rect, int32_t eye, float distance, Vector3f out[4]) const
{
    // Eye 2 asks for the non-stereo projection; other values are handed on as an eye index.
    const Matrix4x4f projection = eye == 2 ? GetProjectionMatrix() : GetStereoProjectionMatrix(eye);
    // Cleared up front, so a projection without an inverse, or a corner skipped below, leaves
    // zeros and not stale values.
    for (int32_t i = 0; i < 4; ++i)
        out[i] = {0, 0, 0};
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertGeneral(projection, inverse))
        return;
    // The corners run bottom left, top left, top right, bottom right; u and v must keep matching
    // orders.
    const float u[4] = {rect.x, rect.x, rect.x + rect.width, rect.x + rect.width};
    const float v[4] = {rect.y, rect.y + rect.height, rect.y + rect.height, rect.y};
    // An orthographic projection has its corners at the same x and y at every
    // depth, so only their depth moves to the distance.
    const bool perspective = inverse.Get(3, 0) != 0.0f || inverse.Get(3, 1) != 0.0f || inverse.Get(3, 2) != 0.0f ||
                             inverse.Get(3, 3) != 1.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector4f q = inverse.MultiplyVector4({2.0f * u[i] - 1.0f, 2.0f * v[i] - 1.0f, 0.95f, 1.0f});
        if (std::fabs(q.w) <= 1e-7f)
            continue;
        // View z is negated so that depth ahead of the camera is positive. In perspective the
        // corner is then scaled along its ray: (2, 1, 4) at distance 8 becomes (4, 2, 8).
        Vector3f corner = {q.x / q.w, q.y / q.w, -q.z / q.w};
        if (!perspective)
            corner.z = distance;
        else if (corner.z != 0.0f)
            corner = corner * (distance / corner.z);
        else
            corner = {0, 0, 0};
        out[i] = corner;
    }
}

Ray Camera::ScreenPointToRay(float x, float y) const
{
    Transform* t = CameraTransform(*this);
    // Returned when the pixel cannot be unprojected: a ray from the camera's position along the
    // world's z axis.
    const Ray failure = {t ? t->GetPosition() : Vector3f{0, 0, 0}, {0, 0, 1}};
    bool ok = false;
    const Vector3f p1 = ScreenToWorldPoint({x, y, m_NearClip}, &ok);
    if (!ok)
        return failure;
    // Orthographic pixel rays are parallel, so the direction is the camera's forward axis and only
    // the origin varies.
    if (m_Orthographic)
        return {p1, Normalize(-GetCameraToWorldMatrix().GetAxisZ())};
    // A second point on the same pixel, 1000 units deeper, gives the direction by subtraction. The
    // ray starts on the near plane, not at the camera.
    const Vector3f p2 = ScreenToWorldPoint({x, y, m_NearClip + 1000.0f}, &ok);
    if (!ok)
        return failure;
    return {p1, Normalize(p2 - p1)};
}

float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf r = GetScreenViewportRect();
    // Measured between the two bottom corners of the viewport at the far distance, so it also
    // holds for orthographic and explicit projections.
    const Vector3f a = ScreenToWorldPoint({r.x, r.y, m_FarClip});
    const Vector3f b = ScreenToWorldPoint({r.x + r.width, r.y, m_FarClip});
    return Magnitude(b - a);
}

void ExtractFrustumPlanesFromMatrix(const Matrix4x4f& m, Plane planes[6])
{
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is inside when each of x, y and z lies between -w and w, so a row sum or difference
    // is positive on the inner side. The order is left, right, bottom, top, near, far.
    const Vector4f rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f n = {rows[i].x, rows[i].y, rows[i].z};
        const float len = Magnitude(n);
        // The constant is divided by the same length as the normal, so the plane measures true
        // distances: row (0, 0, 2, 6) becomes normal (0, 0, 1) with constant 3. A zero normal is
        // kept as it is.
        planes[i] = len > 0.0f ? Plane(n / len, rows[i].w / len) : Plane(n, rows[i].w);
    }
}

// --- rendering ---------------------------------------------------------------

bool Camera::ClearsToSkybox() const
{
    // The flag alone is not enough: without a sky to draw, a skybox camera counts as a
    // colour-clearing one, both in Clear and in RenderSkybox.
    const auto hasSkybox = GetCameraLightingServices().hasSkybox;
    return m_ClearFlags == kCameraClearSkybox && hasSkybox && hasSkybox();
}

void Camera::Clear(bool colourOnly)
{
    GfxDevice& device = GetGfxDevice();
    // A device that prefers full clears (a tiled GPU then need not load the
    // old contents) has a sky camera clear colour too; elsewhere the sky
    // covers it.
    uint32_t flags = 0;
    switch (m_ClearFlags)
    {
    case kCameraClearSkybox:
        flags = ClearsToSkybox() && !GetGfxCaps().prefersFullClears
                    ? kGfxClearDepth | kGfxClearStencil
                    : kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
        break;
    case kCameraClearDepthOnly:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    // Returns before the scissor is touched or any time is recorded.
    case kCameraClearNothing:
        return;
    default:
        flags = kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
        break;
    }
    if (colourOnly)
        flags &= ~uint32_t(kGfxClearDepth | kGfxClearStencil);
    // The background is picked in gamma space; a linear project clears to
    // its linear value so that it shows as picked. Under a sky the colour
    // is transparent black.
    const ColorRGBAf background = ClearsToSkybox()               ? ColorRGBAf(0, 0, 0, 0)
                                  : QueryShaderColorSpace() == 1 ? GammaToLinearSpace(m_BackGroundColor)
                                                                 : m_BackGroundColor;
    const float color[4] = {background.r, background.g, background.b, background.a};
    // Only the camera's part of the target: a device clear when that is the
    // whole target, else the clear shader's quad over it.
    const Rectf target = GetCameraTargetRect();
    // The scissor limits the clear to the camera's rectangle and is switched off again below, so
    // it does not cut later draws.
    device.SetScissorRect(RoundRectToViewport(RectFloat{target.x, target.y, target.width, target.height}));
    const uint64_t start = GetMonotonicTicks();
    ClearCurrentTarget(flags, color, 1.0f, 0);
    device.GetFrameStatsForUpdate().clearTime += TicksToNanoseconds(GetMonotonicTicks() - start);
    device.DisableScissor();
}

void Camera::RenderSkybox(ShaderPassContext& context, const RenderNodeQueue* commandBufferNodes)
{
    if (!ClearsToSkybox())
        return;
    // The two events bracket the sky and run even when no draw callback is installed; a camera
    // that does not clear to a sky runs neither.
    ExecuteCameraRenderEvent(*this, kPreSkybox, context, commandBufferNodes);
    if (auto drawSkybox = GetCameraLightingServices().drawSkybox)
        drawSkybox(*this);
    ExecuteCameraRenderEvent(*this, kPostSkybox, context, commandBufferNodes);
}
