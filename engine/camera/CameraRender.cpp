// The camera's render entry and the default drawing of its render nodes.
#include <cmath>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/ImageEffects.h"
#include "engine/camera/RenderNodePreparation.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/camera/SharedRenderData.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/camera/flares/FlareLayer.h"
#include "engine/camera/flares/FlareManager.h"
#include "engine/camera/gui/GUILayer.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/meshes/Billboards.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/objects/GameObject.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// The builtin keyword of a target with a floating-point format ("ORVEX_HDR_ON").
constexpr int32_t kKeywordTargetHDR = 22;
constexpr uint32_t kCameraRenderingHideFlag = 64;
} // namespace

void Camera::DefaultPerformRender(Camera& camera, RenderNodeQueue& queue, ShaderPassContext& context)
{
    RenderLoop& loop = camera.GetRenderLoop();
    BeginRenderLoopContext(camera, queue, loop);
    ExecuteRenderPath(loop, camera.GetRenderingPath(), context, camera.GetCurrentCullingResults(), false);
    ReleaseRenderLoopContext(loop);
}

void Camera::StandardRender(CameraCullingResults& results, uint32_t renderFlags)
{
    // Nothing can draw without the shader module; the camera still clears.
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    static ShaderPassContext s_Empty;
    Render(results, context ? *context : s_Empty, nullptr, renderFlags, &DefaultPerformRender);
}

void Camera::SetupRender(ShaderPassContext& context, const CameraRenderMatrices& matrices)
{
    // Whatever the camera's set-up borrows follows its stereo mode; the
    // temporaries borrowed after it are the plain ones again.
    SetTemporaryStereoMode();
    // Shaders write colour for the range of the target: a floating-point
    // target keeps values above 1.
    m_TargetIsHDR =
        m_CurrentTargetTexture && IsHDRRenderTextureFormat(m_CurrentTargetTexture->GetColorFormat()) ? 1 : 0;
    if (m_TargetIsHDR)
        context.keywords.Enable(kKeywordTargetHDR);
    else
        context.keywords.Disable(kKeywordTargetHDR);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderProps(context, matrices);
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->SetCameraStereoMode(0);
}

namespace
{
void SetBuiltinVector(GfxDevice& device, const char* name, const float v[4])
{
    device.SetBuiltinVectorParam(FindBuiltinVectorParam(name), Vector4f(v[0], v[1], v[2], v[3]));
}
} // namespace

// The camera's values under builtin names go to the device's builtin
// vectors and matrices, where programs read them; the rest to the sheet.
void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraRenderMatrices& matrices)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPropertySheet& sheet = context.properties;
    const Vector3f& p = matrices.position;
    const float position[4] = {p.x, p.y, p.z, 0.0f};
    SetBuiltinVector(device, "_WorldSpaceCameraPos", position);
    SetShaderTimeValuesFromSource(device);
    // Billboards face this camera's plane (no quality level asks for its position).
    SetBillboardCameraParams(context.keywords, device, false, matrices.worldToCamera, p);

    // The view matrix without its Z flip, and its inverse.
    Matrix4x4f unflip;
    unflip.MakeScale({1.0f, 1.0f, -1.0f});
    Matrix4x4f worldToCamera;
    MultiplyMatrices4x4(unflip, matrices.worldToCamera, worldToCamera);
    Matrix4x4f cameraToWorld;
    if (!Matrix4x4f::InvertGeneral(worldToCamera, cameraToWorld))
        cameraToWorld.MakeIdentity();
    device.SetBuiltinMatrixParam(FindBuiltinMatrixParam("orvex_WorldToCamera"), worldToCamera);
    device.SetBuiltinMatrixParam(FindBuiltinMatrixParam("orvex_CameraToWorld"), cameraToWorld);
    Matrix4x4f rotation = worldToCamera;
    rotation.SetPosition({0, 0, 0});
    Matrix4x4f flipY, reflection;
    flipY.MakeScale({1.0f, -1.0f, 1.0f});
    MultiplyMatrices4x4(rotation, flipY, reflection);
    sheet.SetMatrix(FastPropertyName("_Reflection"), reflection.m_Data);

    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), matrices.worldToCamera, viewProjection);
    Plane planes[6];
    ExtractFrustumPlanesFromMatrix(viewProjection, planes);
    for (int i = 0; i < 6; ++i)
    {
        const float plane[4] = {planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].d};
        char name[32];
        std::snprintf(name, sizeof name, "orvex_CameraWorldClipPlanes%d", i);
        SetBuiltinVector(device, name, plane);
    }

    const float n = GetProjectionNear(), f = GetProjectionFar();
    const float projection[4] = {device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, f == 0.0f ? 1.0f : 1.0f / f};
    SetBuiltinVector(device, "_ProjectionParams", projection);
    const Rectf viewport = GetScreenViewportRect();
    const float w = viewport.width, h = viewport.height;
    const float screen[4] = {w, h, w > 0 ? 1.0f + 1.0f / w : 1.0f, h > 0 ? 1.0f + 1.0f / h : 1.0f};
    SetBuiltinVector(device, "_ScreenParams", screen);
    // Linearising a stored depth d: 1 / (x d + y) in 0..1, 1 / (z d + w) in
    // eye units. Reversed depth stores 1 - d, so its x and y take the other
    // side: (r - 1) (1 - d) + 1 = (1 - r) d + r.
    const float r = f / (n == 0.0f ? 1.0f : n);
    const float far = f == 0.0f ? 1.0f : f;
    const bool reversed = GetGfxCaps().usesReverseZ;
    const float zx = reversed ? r - 1.0f : 1.0f - r;
    const float zy = reversed ? 1.0f : r;
    const float zBuffer[4] = {zx, zy, zx / far, zy / far};
    SetBuiltinVector(device, "_ZBufferParams", zBuffer);
    const Matrix4x4f& m = matrices.projection;
    const bool orthographic = m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
    const float ortho[4] = {m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f};
    SetBuiltinVector(device, "orvex_OrthoParams", ortho);
    Matrix4x4f inverseProjection;
    if (!Matrix4x4f::InvertGeneral(m, inverseProjection))
        inverseProjection.MakeIdentity();
    device.SetBuiltinMatrixParam(FindBuiltinMatrixParam("orvex_CameraProjection"), m);
    device.SetBuiltinMatrixParam(FindBuiltinMatrixParam("orvex_CameraInvProjection"), inverseProjection);
}

bool Camera::ApplyTargetAndViewport()
{
    GfxDevice& device = GetGfxDevice();
    if (m_CurrentTargetTexture && !m_CurrentTargetTexture->IsCreated() && !m_CurrentTargetTexture->Create())
        m_CurrentTargetTexture = nullptr;
    const bool backBuffer = ApplyTargetBuffers();
    if (m_ImplicitAspect)
        ResetAspect();
    int32_t v[4];
    if (backBuffer)
        GetIntScreenViewportRect(v);
    else
    {
        const Rectf r = GetCameraTargetRect();
        v[0] = int32_t(std::floor(r.x + 0.5f));
        v[1] = int32_t(std::floor(r.y + 0.5f));
        v[2] = int32_t(std::trunc(r.x + r.width + 0.5f)) - v[0];
        v[3] = int32_t(std::trunc(r.y + r.height + 0.5f)) - v[1];
    }
    const RectInt viewport = {v[0], v[1], v[2], v[3]};
    device.SetViewport(viewport);
    // Drawing and the clear cover the viewport only.
    int32_t w = 0, h = 0;
    if (backBuffer)
        GetRenderTargetSize(w, h);
    else if (m_CurrentTargetTexture)
    {
        w = m_CurrentTargetTexture->GetWidth();
        h = m_CurrentTargetTexture->GetHeight();
    }
    else
        GetRenderTargetSize(w, h);
    if (v[0] != 0 || v[1] != 0 || v[2] != w || v[3] != h)
        device.SetScissorRect(viewport);
    else
        device.DisableScissor();
    return true;
}

void Camera::CopyTargetIntoIntermediate(ShaderPassContext& context)
{
    RenderTexture* intermediate = m_CurrentTargetTexture;
    if (!intermediate)
        return;
    RenderTexture* real = ResolvedTargetTexture();
    RenderTexture* previous = RenderTexture::GetActiveTexture(0);
    GfxDevice& device = GetGfxDevice();
    int32_t v[4];
    GetIntScreenViewportRect(v);
    if (v[2] <= 0 || v[3] <= 0)
        return;
    // A device whose textures are stored top-down counts rows from the top.
    if (real && GetGfxCaps().renderTexturesHaveScreenOrientation)
        v[1] = real->GetHeight() - (v[1] + v[3]);
    RenderTexture::SetActiveTarget(real, 0, -1, 0, 0);
    const RenderSurfaceBase* backBuffer = device.GetBackBufferColorSurface();
    const int32_t realSamples = real ? std::max(real->GetAntiAliasing(), 1) : backBuffer ? backBuffer->samples : 1;
    if (std::max(intermediate->GetAntiAliasing(), 1) == realSamples)
        intermediate->GrabPixels(v[0], v[1], v[2], v[3]);
    else if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
    {
        // Grabbed at the real target's sample count, then drawn across.
        RenderTexture* grabbed =
            pool->GetTempBuffer(v[2], v[3], kDepthFormatNone, intermediate->GetColorFormat(), 0, 1, 0, realSamples, 0);
        if (grabbed)
        {
            grabbed->GrabPixels(v[0], v[1], v[2], v[3]);
            const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
            BlitTexture(context, grabbed, intermediate, 0, scale, offset, false);
            pool->ReleaseTempBuffer(grabbed);
        }
    }
    // The copy brings colour only: a camera that clears nothing still
    // starts with a fresh depth and stencil.
    if (m_ClearFlags == kCameraClearNothing)
    {
        RenderTexture::SetActiveTarget(intermediate, 0, -1, 0, 0);
        const float none[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearDepth | kGfxClearStencil, none, 1.0f, 0);
    }
    // The target that was active keeps what it holds when it is left again.
    SetTargetStoreAction(previous, true);
    ApplyTargetAndViewport();
}

RenderTexture* Camera::ResolvedTargetTexture() const
{
    Object* target = GetTargetTexture();
    return target && target->Is<RenderTexture>() ? static_cast<RenderTexture*>(target) : nullptr;
}

void Camera::Render(CameraCullingResults& results, ShaderPassContext& context, const CameraRenderMatrices* matrices,
                    uint32_t renderFlags, CameraPerformRenderFunction performRender)
{
    if (!results.ready || !IsValidToRender())
        return;
    if (m_IsRendering)
    {
        LogReport("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                  "(Camera.CopyFrom) if you wish to do this.",
                  0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = 1;
    GetEngineEventCallbacks().beforeCameraRender().Invoke<Camera*>(this);
    const bool messages = (renderFlags & kCameraRenderReplacementShader) == 0;
    if (messages)
    {
        // Renderers added or removed by the handlers wait for the camera to finish.
        RendererScene& scene = GetRendererScene();
        scene.Lock();
        // While its handlers run the camera carries hide flag 64.
        const uint32_t hideFlags = GetHideFlags();
        if ((hideFlags & kCameraRenderingHideFlag) == 0)
            SetHideFlags(hideFlags | kCameraRenderingHideFlag);
        MessageData none;
        SendNativeMessage(kPreRender, none);
        CallScriptCameraCallback(kScriptCameraPreRender);
        if (GetHideFlags() != hideFlags)
            SetHideFlags(hideFlags);
        scene.Unlock();
    }
    if (!IsValidToRender())
    {
        m_IsRendering = 0;
        LogReport("After executing OnPreRender callback Camera is no longer valid to render.", 0, __FILE__, __LINE__,
                  kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    m_CurrentTargetTexture = ResolvedTargetTexture();
    // Lights are there to draw with only when this camera's culling asked lighting for them.
    m_CurrentActiveLights =
        results.parameters.cullLights && GetCameraLightingServices().cullLights ? &results.visibleLights : nullptr;
    m_CurrentCullingResults = &results;
    results.renderingCamera = this;
    // The preparation jobs also list the nodes they write for the render
    // path's draw lists, sorted as this camera's renders sort them.
    const RenderListSortView listView = MakeRenderListSortView(*this);
    // It also starts the jobs that give the nodes their lights.
    RenderNodeQueue& queue =
        results.GetSharedRenderData(kPrepareAddProjectors | 2, performRender ? &listView : nullptr).queue;
    UpdateDepthTextures(queue, context, renderFlags);
    // The stack being rendered says where this camera draws: its own target,
    // the back buffer or the stack's intermediate texture.
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStackState();
    if (stack)
        m_CurrentTargetTexture = stack->GetTargetTexture();
    if (ApplyTargetAndViewport())
    {
        SetupRender(context, matrices ? *matrices : GetWorldToCameraMatrix());
        if (stack && stack->GetTargetKind() == kStackTargetIntermediate && stack->GetFirstCamera() == this &&
            (m_ClearFlags == kCameraClearDepthOnly || m_ClearFlags == kCameraClearNothing))
            CopyTargetIntoIntermediate(context);
        Clear();
        const bool draws = (renderFlags & kCameraRenderForce) || GetEnabled();
        if (performRender && draws)
            performRender(*this, queue, context);
        // The scripts hear of the drawn nodes before the scene's additions
        // and the image effects go over them.
        SendPostRender(renderFlags);
        if (draws)
        {
            // A replacement render draws the nodes alone.
            if (!results.replacementShader)
                RenderScene(context);
            // The camera's draws go to the device now: it works on them while
            // this thread gives the render's nodes back and carries on with
            // the frame, instead of only when the frame ends.
            device.FlushCommands();
        }
        device.DisableScissor();
        if (auto drawAfterCamera = GetCameraLightingServices().drawAfterCamera; drawAfterCamera && draws)
            drawAfterCamera(*this);
        // The final image effects; without any, the last camera of a stack
        // that drew into an intermediate texture hands the picture on to the
        // stack's real target.
        if (draws)
        {
            ExecuteCameraRenderEvent(*this, kPreImageEffects, context, nullptr);
            ImageEffectChain& chain = GetImageEffectChain();
            if (stack && !chain.GetFinalEffects().empty())
            {
                m_CurrentTargetTexture = RenderFinalImageEffects(context, *stack, &chain);
                ApplyTargetAndViewport();
                SetupRender(context, matrices ? *matrices : GetWorldToCameraMatrix());
            }
            else if (stack && stack->GetTargetKind() == kStackTargetIntermediate && stack->IsLastCamera())
                m_CurrentTargetTexture = RenderFinalImageEffects(context, *stack);
            ExecuteCameraRenderEvent(*this, kPostImageEffects, context, nullptr);
        }
        // Screen-space GUI elements go over the finished picture; the
        // camera's last event follows everything.
        if (draws && messages)
            RenderGUILayer(context);
        if (draws)
            ExecuteCameraRenderEvent(*this, kAfterEverything, context, nullptr);
    }
    MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrixOnly(), m_CurrentViewProjection);
    // The render's nodes go with this function: so do the lists made of them.
    if (const auto release = GetCameraLightingServices().releasePerObjectLights)
        release(results);
    m_CurrentTargetTexture = ResolvedTargetTexture();
    m_CurrentActiveLights = nullptr;
    m_CurrentCullingResults = nullptr;
    results.renderingCamera = nullptr;
    m_IsRendering = 0;
    results.WaitForCullingJobs();
    ReleaseTemporaries();
    // Temporaries the command buffers made live until the camera's frame ends.
    if (CameraHasCommandBuffers(*this))
        GetCameraCommandBuffers(*this).ReleaseFrameResources();
    // The nodes point at renderers (the camera's intermediate ones among
    // them) that may go as soon as the render returns: the results let go of
    // the shared data here, and a loop that still holds it keeps it alive.
    results.ReleaseSharedRenderData();
}

void Camera::SendPostRender(uint32_t renderFlags)
{
    if ((renderFlags & kCameraRenderReplacementShader) == 0)
    {
        MessageData none;
        SendNativeMessage(kPostRender, none);
        CallScriptCameraCallback(kScriptCameraPostRender);
    }
    // Whatever the handlers or the loops mirrored, the next camera starts plain.
    GetGfxDevice().SetMirroredFrontFace(false);
}

void Camera::RenderScene(ShaderPassContext& context)
{
    ExecuteCameraRenderEvent(*this, kPreLensFlares, context, nullptr);
    // Lens flares go over the scene when the camera carries an enabled flare layer.
    if (FlareLayer* flares = QueryComponent<FlareLayer>(); flares && flares->IsAddedToManager())
        FlareManager::Get().RenderFlares(GetWorldToCameraMatrixOnly());
    ExecuteCameraRenderEvent(*this, kPostLensFlares, context, nullptr);
    // Scripts draw their own geometry over the finished scene.
    GetCameraManager().InvokeOnRenderObjectCallbacks();
}

void Camera::CallScriptCameraCallback(ScriptCameraCallback which)
{
    if (!IsScriptingRuntimeInitialized())
        return;
    const CoreModuleClassHandles& classes = GetCoreModuleClassHandles();
    ScriptingMethodPtr method = which == kScriptCameraPreCull     ? classes.camera_FireOnPreCull
                                : which == kScriptCameraPreRender ? classes.camera_FireOnPreRender
                                                                  : classes.camera_FireOnPostRender;
    ScriptingObjectPtr wrapper = method ? GetOrCreateScriptingWrapper(this) : nullptr;
    if (!wrapper)
        return;
    ManagedCall call(method);
    call.AddObject(wrapper);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void Camera::RenderWithCustomPipeline(ShaderPassContext& context, uint32_t renderFlags,
                                      void (*callback)(Camera& camera, void* userData), void* userData)
{
    if (!IsValidToRender() || m_IsRendering)
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = 1;
    if (!IsValidToRender())
    {
        m_IsRendering = 0;
        LogReport("After executing OnPreRender callback Camera is no longer valid to render.", 0, __FILE__, __LINE__,
                  kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    PrepareSceneForRender();
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    cameras.push_back(this);
    RenderCamerasWithScriptablePipeline(cameras, callback, userData);
    m_CurrentTargetTexture = ResolvedTargetTexture();
    m_IsRendering = 0;
    if ((renderFlags & kCameraRenderForce) || GetEnabled())
    {
        RenderGUILayer(context);
        ExecuteCameraRenderEvent(*this, kAfterEverything, context, nullptr);
    }
}

void Camera::RenderGUILayer(ShaderPassContext& context)
{
    GUILayer* layer = QueryComponent<GUILayer>();
    if (layer == nullptr || !layer->IsAddedToManager())
        return;
    int32_t viewport[4];
    GetIntScreenViewportRect(viewport);
    layer->Render(GetCullingMask(), context, viewport[0], viewport[1], viewport[2], viewport[3]);
}

namespace
{
// What an on-demand render changes that the render around it still needs:
// a script may render a camera from inside another camera's render.
struct RenderStateSave
{
    RectInt viewport{};
    RectInt scissor{};
    bool scissorOn = false;
    bool sRGBWrite = false;
    InstanceID activeTexture = 0;
    InstanceID camera = 0;
    CameraStackRenderingState* stack = nullptr;
    Matrix4x4f view, world, projection;
    // The two depth textures the outer shaders read, as the global sheet held them.
    ShaderPropertySheet textures{kMemTempAlloc};
    bool held[2] = {false, false};

    static const char* TextureName(int i) { return i == 0 ? "_CameraDepthTexture" : "_CameraDepthNormalsTexture"; }

    void Capture(ShaderPassContext& context)
    {
        GfxDevice& device = GetGfxDevice();
        viewport = device.GetViewport();
        scissor = device.GetScissorRect();
        scissorOn = device.IsScissorEnabled();
        sRGBWrite = device.GetSRGBWrite();
        RenderTexture* active = RenderTexture::GetActiveTexture(0);
        activeTexture = active ? active->GetInstanceID() : 0;
        CameraManager& manager = GetCameraManager();
        camera = manager.GetCurrentCameraID();
        stack = manager.GetCurrentStackState();
        view = device.GetViewMatrix();
        world = device.GetWorldMatrix();
        projection = device.GetProjectionMatrix();
        for (int i = 0; i < 2; ++i)
            held[i] = textures.CopyTexturePropertyFrom(FastPropertyName(TextureName(i)), context.properties);
    }

    void Restore(ShaderPassContext& context)
    {
        CameraManager& manager = GetCameraManager();
        manager.SetCurrentCameraID(camera);
        manager.SetCurrentStackState(stack);
        Camera* current = dynamic_object_cast<Camera>(InstanceIDToObject(camera));
        if (current)
            current->SetupRender(context, current->GetWorldToCameraMatrix());
        RenderTexture* active = dynamic_object_cast<RenderTexture>(InstanceIDToObject(activeTexture));
        RenderTexture::SetActiveTarget(active, 0, -1, 0, 0);
        GfxDevice& device = GetGfxDevice();
        device.SetSRGBWrite(sRGBWrite);
        device.SetViewport(viewport);
        if (scissorOn)
            device.SetScissorRect(scissor);
        else
            device.DisableScissor();
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        for (int i = 0; i < 2; ++i)
        {
            const FastPropertyName name(TextureName(i));
            if (held[i])
                context.properties.CopyTexturePropertyFrom(name, textures);
            else if (context.properties.FindTextureProperty(name) >= 0)
            {
                // Absent before: whatever the render published reads as no texture.
                ShaderTexturePropertyName record(name);
                SetTextureFromObject(context.properties, record, 0);
            }
        }
    }
};
} // namespace

void Camera::ManualRender(uint32_t renderFlags, const void* replacementShader, const char* replacementTag,
                          CameraPerformRenderFunction performRender)
{
    if (m_IsStandardRendering)
        return;
    m_IsStandardRendering = 1;
    PrepareSceneForRender();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext* globalContext = GetGlobalShaderPassContextPtr();
    static ShaderPassContext s_StateEmpty;
    ShaderPassContext& stateContext = globalContext ? *globalContext : s_StateEmpty;
    // What the render changes, put back afterwards.
    const bool restore = (renderFlags & kCameraRenderDontRestoreState) == 0;
    RenderStateSave saved;
    if (restore)
        saved.Capture(stateContext);
    // This camera alone, as a stack of its own; the manager's current camera
    // and stack come back when it ends.
    ScopedSingleCameraStack single(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    UpdateVelocity();
    // The canvas step (placement, then rebuilds), then whoever draws through
    // a script's render hands the camera what it draws: the canvases among
    // them. Cameras of type 4 take nothing of the kind.
    if (m_CameraType != 4)
    {
        if (FrameStepFunction place = gFrameSteps.canvasHookA)
            place();
        if (FrameStepFunction rebuild = gFrameSteps.canvasHookB)
            rebuild();
        GetEngineEventCallbacks().beforeManualCameraRender().Invoke<Camera*>(this);
    }
    if (IsScriptableRenderPipelineActive())
    {
        ShaderPassContext* context = GetGlobalShaderPassContextPtr();
        static ShaderPassContext s_PipelineEmpty;
        RenderWithCustomPipeline(context ? *context : s_PipelineEmpty, renderFlags | kCameraRenderForce, nullptr,
                                 nullptr);
    }
    else
    {
        CameraCullingResults results;
        CullForScriptRender(const_cast<Shader*>(static_cast<const Shader*>(replacementShader)), replacementTag,
                            results);
        ShaderPassContext* context = GetGlobalShaderPassContextPtr();
        static ShaderPassContext s_Empty;
        Render(results, context ? *context : s_Empty, nullptr,
               renderFlags |
                   (replacementShader ? kCameraRenderForce | kCameraRenderReplacementShader : kCameraRenderForce),
               performRender);
        ClearCameraIntermediateRenderers(GetInstanceID());
    }
    if (restore)
        saved.Restore(stateContext);
    if (beganFrame)
        device.EndFrame();
    m_IsStandardRendering = 0;
}
