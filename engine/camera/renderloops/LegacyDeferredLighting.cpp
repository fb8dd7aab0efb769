// The light pre-pass path. Index:
//   - the normals pass
//   - the light buffer
//   - the final pass
//   - the path
#include "engine/camera/renderloops/LegacyDeferredLighting.h"

#include <cstdio>
#include <limits>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/DeferredGBuffer.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/DeferredReceiverDepth.h"
#include "engine/camera/renderloops/DeferredShading.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/log/LogReport.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureFormat.h"

namespace
{
constexpr int32_t kPrePassPathSlot = 3;
constexpr int32_t kMinimumPasses = 2;
constexpr int32_t kFormatARGB32 = 0;
constexpr int32_t kKeywordHDR = 22;
constexpr int32_t kBuiltinLightmapFade = 44;

Material* s_Material = nullptr;

Material* LightingMaterial()
{
    Shader* shader = GetLegacyDeferredShader();
    ShaderLabShader* lab = shader && shader->IsSupported() ? shader->GetShaderLabShader() : nullptr;
    if (!lab || lab->GetSubShaderCount() == 0)
        return nullptr;
    if (s_Material && s_Material->GetShader() == shader)
        return s_Material;
    if (int32_t(lab->GetSubShader(0).passes.size()) < kMinimumPasses)
    {
        char message[96];
        std::snprintf(message, sizeof message, "This custom render path shader needs to have at least %i passes.",
                      kMinimumPasses);
        LogMessageOnce(message, kLogModeError);
        return nullptr;
    }
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = Material::CreateMaterial(shader, 61);
    return s_Material;
}

struct PathTargets
{
    RenderTexture* camera = nullptr;
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* normals = nullptr;
    RenderTexture* lightBuffer = nullptr;
    int32_t width = 0, height = 0;
    bool hdr = false;
};

void Bind(RenderTexture* colour, RenderSurfaceBase* depth, int32_t width, int32_t height)
{
    RenderSurfaceBase* c = colour->GetColorSurface();
    SetRenderTargetsFromSurfaces(1, &c, depth, &colour, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, width, height});
}

void BindNormalsOf(const void* user)
{
    const PathTargets& t = *static_cast<const PathTargets*>(user);
    Bind(t.normals, t.depth, t.width, t.height);
}

// ---------------------------------------------------------------- the light buffer

void MakeLightBuffer(PathTargets& t, int32_t width, int32_t height, const char* name)
{
    const int32_t format = t.hdr ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : kFormatARGB32;
    t.lightBuffer = BorrowDeferredTarget(8, width, height, format, 0, name);
    if (!t.lightBuffer)
        return;
    // Lights multiply into white in low dynamic range, add onto black in high.
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
    if (width == t.width && height == t.height)
        Bind(t.lightBuffer, t.depth, width, height);
    else
    {
        RenderSurfaceBase* c = t.lightBuffer->GetColorSurface();
        SetRenderTargetsFromSurfaces(1, &c, nullptr, &t.lightBuffer, 0, -1, 0, 0);
        GetGfxDevice().SetViewport(RectInt{0, 0, width, height});
    }
    GetGfxDevice().Clear(kGfxClearColor, t.hdr ? black : white, 1.0f, 0);
}

void RenderLightBuffer(RenderLoopContext& context, const dynamic_array<DeferredLight>& lights,
                       const LightLayerStencilBits& bits, PathTargets& t, const DeferredShadowFade& fade,
                       bool leftoverReceivers, ShaderPassContext& passContext)
{
    Material* material = LightingMaterial();
    if (!material)
        return;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    PublishDeferredTexture(passContext, "_CameraNormalsTexture", t.normals);
    PublishDeferredTexture(passContext, "_LastCameraNormalsTexture", t.normals);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetMirroredFrontFace(false);
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.SetWorldMatrix(identity);
    ExecuteCameraRenderEvent(camera, kPreLighting, passContext, context.commandBufferNodes);
    for (const DeferredLight& light : lights)
    {
        if (!t.lightBuffer)
            MakeLightBuffer(t, t.width, t.height, "Light Buffer");
        if (!t.lightBuffer)
            break;
        device.SetViewMatrix(context.worldToCamera);
        SetDeferredLightValues(light, *material, passContext);
        DeferredLightShadowResult shadow = RenderDeferredLightShadow(context, light, leftoverReceivers, passContext);
        // The shadow map and mask drew into targets of their own.
        Bind(t.lightBuffer, t.depth, t.width, t.height);
        device.SetViewMatrix(context.worldToCamera);
        SetDeferredInverseViewProjection(*material);
        material->SetTexture(FastPropertyName("_CameraNormalsTexture"), t.normals->GetInstanceID());
        DeferredLightDrawSettings settings;
        settings.excludedStencilBits = LightExcludedStencilBits(bits, light.cullingMask);
        settings.materialPass = t.hdr ? 1 : 0;
        settings.shadowFade = fade.S;
        settings.shadowStrength = shadow.strength;
        const RectInt savedScissor = device.GetScissorRect();
        const bool savedScissorOn = device.IsScissorEnabled();
        const bool scissored = BeginDeferredLightScissor(camera, light, RectInt{0, 0, t.width, t.height});
        DrawDeferredLight(camera, light, *material, settings, passContext);
        if (scissored)
            RestoreScissor(savedScissorOn, savedScissor, device);
        ReleaseDeferredLightShadow(shadow);
    }
    GetShadowSystemServices().clearShadowKeywords(passContext);
    device.SetBuiltinVectorParam(kBuiltinLightmapFade, Vector4f(fade.S.x, fade.S.y, 1.0f, 1.0f));
    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    // Without a light the final pass reads a small buffer of no light.
    if (!t.lightBuffer)
        MakeLightBuffer(t, 16, 16, "Fake Light Buffer");
    device.SetWorldMatrix(savedWorld);
    ExecuteCameraRenderEvent(camera, kPostLighting, passContext, context.commandBufferNodes);
    device.SetWireframe(wireframe);
}
} // namespace

bool LegacyDeferredLightingPath(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaqueList,
                                dynamic_array<RenderObjectData>& leftovers, RenderPathDepthTextures& textures,
                                ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    PathTargets t;
    t.camera = camera.GetCurrentTargetTexture();
    t.hdr = camera.GetHDR() && t.camera && IsHDRRenderTextureFormat(t.camera->GetColorFormat());
    if (!t.camera || !t.camera->Create() || !t.camera->GetDepthSurface())
    {
        for (const RenderObjectData& object : opaqueList)
            leftovers.push_back(object);
        return false;
    }
    t.depth = t.camera->GetDepthSurface();
    t.width = t.camera->GetWidth();
    t.height = t.camera->GetHeight();
    const ShaderKeywordSet savedKeywords = passContext.keywords;

    GfxDevice& device = GetGfxDevice();
    // Normals and stencil marks beside the camera's depth.
    device.SetMirroredFrontFace(false);
    t.normals = BorrowDeferredTarget(7, t.width, t.height, kFormatARGB32, 0, "Deferred NormalsSpec");
    if (!t.normals)
    {
        for (const RenderObjectData& object : opaqueList)
            leftovers.push_back(object);
        return false;
    }

    // The path sorts and prepares on this thread; its normals pass draws
    // as the G-buffer jobs do.
    DeferredRenderLoop* loop =
        CreateDeferredRenderLoop(context, opaqueList, leftovers, kPrePassPathSlot, kPassLightPrePassBase, false);
    SortDeferredObjects(*loop);
    dynamic_array<DeferredLight> lights(kMemTempJobAlloc);
    ListDeferredLights(context.activeLights, lights);
    // Shadows fade out towards the shadow distance; objects beyond it
    // receive none.
    const DeferredShadowFade fade = SetupDeferredShadowFade(context);
    device.SetBuiltinVectorParam(kBuiltinLightmapFade, fade.S);
    loop->shadowDistance = fade.L;
    // The scene's ambient colour for the light passes, linear in linear colour space.
    const DeferredAmbientSource& ambientSource = GetDeferredAmbientSource();
    const Vector4f ambient = ambientSource.ambientColor ? ambientSource.ambientColor() : Vector4f(0, 0, 0, 0);
    device.SetBuiltinVectorParam(
        FindBuiltinVectorParam("orvex_Ambient"),
        ComputeDeferredAmbient(ambient, ambientSource.linearColorSpace && ambientSource.linearColorSpace()));
    DeferredRenderLoopScratch* prototype = CreateDeferredPrototypeScratch(*loop, 0, false);
    DeferredPrepareJobData prepareData;
    prepareData.scratch = prototype;
    prepareData.loop = loop;
    prepareData.excludedLayers = ComputeExcludedLightLayers(lights);
    PrepareDeferredObjects(&prepareData);
    const LightLayerStencilBits& bits = loop->layerStencilBits;
    const DeferredReceiverBounds receivers = DeferredReceiversOf(*loop);
    passContext.applyStencilState = false;
    if (t.hdr)
        passContext.keywords.Enable(kKeywordHDR);
    else
        passContext.keywords.Disable(kKeywordHDR);

    Bind(t.normals, t.depth, t.width, t.height);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(camera.GetClearFlags() == kCameraClearNothing ? kGfxClearColor : kGfxClearAll, clear, 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    ExecuteCameraRenderEvent(camera, kPreNormalsBuffer, passContext, context.commandBufferNodes);
    // Command buffers of the event may have drawn elsewhere.
    Bind(t.normals, t.depth, t.width, t.height);
    device.SetViewMatrix(context.worldToCamera);
    DrawDeferredObjectRange(*loop, 0, uint32_t(loop->objects.size()), passContext, CreateDeferredGBufferStencilState(),
                            prototype->shadowmaskMode);
    ExecuteCameraRenderEvent(camera, kPostNormalsBuffer, passContext, context.commandBufferNodes);

    PrepareDeferredLightShadowCasters(context, receivers, lights);
    bool depthOwned = false;
    RenderTexture* resolvedDepth = nullptr;
    // Renderer 8 can neither copy the camera's depth nor read it: the
    // scene's depth is drawn again into a texture of its own, which the
    // objects drawn forward after the path then go into.
    if (DeferredDepthFromBasePass(device.GetRenderer()))
        resolvedDepth = RenderDeferredBasePassDepth(*loop, t.width, t.height, passContext, depthOwned);
    if (resolvedDepth)
        RenderDeferredReceiverDepth(context, lights, leftovers, resolvedDepth->GetDepthSurface(), t.width, t.height,
                                    passContext);
    else
    {
        // The objects drawn forward after the path go into the camera's
        // depth first, for the lights and the shadow collection.
        RenderDeferredReceiverDepth(context, lights, leftovers, t.depth, t.width, t.height, passContext);
        // The light passes read that depth where the device can copy it.
        resolvedDepth = ResolveDeferredDepth(t.width, t.height, &BindNormalsOf, &t, depthOwned);
    }
    if (resolvedDepth)
        for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
            PublishDeferredTexture(passContext, name, resolvedDepth);
    RenderLightBuffer(context, lights, bits, t, fade, receivers.leftoverReceivers, passContext);
    // Without the lighting shader no light drew: the final pass reads a
    // buffer of no light.
    if (!t.lightBuffer)
        MakeLightBuffer(t, 16, 16, "Fake Light Buffer");
    passContext.applyStencilState = true;

    // The objects again over the camera's clear, with the light they took.
    device.SetMirroredFrontFace(false);
    Bind(t.camera, t.depth, t.width, t.height);
    // The lights are done with the stencil marks.
    if (camera.GetClearStencilAfterLightingPass())
        device.Clear(kGfxClearStencil, clear, 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    PublishDeferredTexture(passContext, "_LightBuffer", t.lightBuffer);
    ExecuteCameraRenderEvent(camera, kPreFinalPass, passContext, context.commandBufferNodes);
    Bind(t.camera, t.depth, t.width, t.height);
    device.SetViewMatrix(context.worldToCamera);
    DrawDeferredObjectRange(*loop, 0, uint32_t(loop->objects.size()), passContext, nullptr, prototype->shadowmaskMode,
                            kPassLightPrePassFinal);
    ExecuteCameraRenderEvent(camera, kPostFinalPass, passContext, context.commandBufferNodes);

    // The depth-normals texture when the camera asks for it (mode bit 1),
    // from the normals buffer; the objects drawn forward after the path go
    // into it too.
    if (camera.GetDepthTextureMode() & 2)
        textures.depthNormals =
            RenderCameraDepthNormalsFromNormals(context, t.normals, t.depth, t.width, t.height, passContext);

    RenderTexture::SetActiveTarget(t.camera, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, t.width, t.height});
    device.SetViewMatrix(context.worldToCamera);
    // The last object of the final pass may have been mirrored.
    device.SetMirroredFrontFace(false);
    SetWorldTransformSign(device, false);
    ReleaseDeferredLightList(lights);
    ReturnDeferredTarget(t.normals);
    ReturnDeferredTarget(t.lightBuffer);
    // The scene's depth for the passes after the path: the resolved depth
    // where it stays, else the camera's target, whose depth the normals
    // pass drew.
    textures.standalone = resolvedDepth && !depthOwned;
    textures.depth = textures.standalone ? resolvedDepth : t.camera;
    // The resolved depth stays the scene's depth for the passes after the
    // path. A depth the pool lent goes back now: the camera's own depth
    // texture stands in.
    if (resolvedDepth && depthOwned)
    {
        for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
            PublishDeferredTexture(passContext, name, camera.GetDepthTexture());
        GetTempRenderTexturePool()->ReleaseTempBuffer(resolvedDepth);
    }
    device.ReleaseAsyncCommandArg(prototype);
    device.ReleaseAsyncCommandArg(loop);
    passContext.keywords = savedKeywords;
    return true;
}

void CleanupLegacyDeferredMaterial()
{
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = nullptr;
}
