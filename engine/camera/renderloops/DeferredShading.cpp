// The deferred shading path. Index:
//   - the G-buffer: targets and clears (its draws: DeferredGBuffer.cpp)
//   - the lights over the G-buffer
//   - the final pass of a low-dynamic-range camera
//   - the path
#include "engine/camera/renderloops/DeferredShading.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/DeferredGBuffer.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureFormat.h"

namespace
{
constexpr int32_t kDeferredPathSlot = 4;
constexpr int32_t kGBufferCount = 4;
constexpr int32_t kFormatARGB32 = 0;
constexpr int32_t kFormatARGB2101010 = 8;
constexpr int32_t kKeywordHDR = 22;

Material* s_Material = nullptr;

Material* DeferredMaterial()
{
    Shader* shader = GetDeferredShadingShader();
    ShaderLabShader* lab = shader && shader->IsSupported() ? shader->GetShaderLabShader() : nullptr;
    if (!lab || lab->GetSubShaderCount() == 0 || lab->GetSubShader(0).passes.size() < 2)
        return nullptr;
    if (s_Material && s_Material->GetShader() == shader)
        return s_Material;
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = Material::CreateMaterial(shader, 61);
    return s_Material;
}

struct GBuffer
{
    RenderTexture* targets[kGBufferCount] = {};
    RenderTexture* camera = nullptr;
    RenderSurfaceBase* depth = nullptr;
    int32_t width = 0, height = 0;
    bool hdr = false;
};

// The G-buffer's targets beside the camera's depth: 32-bit colour, the
// normals in 10-10-10-2 where the device has it; in HDR the camera's own
// target gathers the light.
bool CreateGBuffer(Camera& camera, GBuffer& g)
{
    g.camera = camera.GetCurrentTargetTexture();
    if (!g.camera || !g.camera->Create() || !g.camera->GetDepthSurface())
        return false;
    g.depth = g.camera->GetDepthSurface();
    g.width = g.camera->GetWidth();
    g.height = g.camera->GetHeight();
    const int32_t normals =
        GetGfxCaps().SupportsRenderTextureFormat(kFormatARGB2101010) ? kFormatARGB2101010 : kFormatARGB32;
    const int32_t formats[kGBufferCount] = {kFormatARGB32, kFormatARGB32, normals, normals};
    const int32_t readWrite[kGBufferCount] = {0, 0, 1, 1};
    for (int32_t i = 0; i < kGBufferCount; ++i)
    {
        if (i == 3 && g.hdr)
        {
            g.targets[i] = g.camera;
            continue;
        }
        g.targets[i] = BorrowDeferredTarget(10 + i, g.width, g.height, formats[i], readWrite[i], "Deferred GBuffer");
        if (!g.targets[i])
            return false;
    }
    return true;
}

void ReleaseGBuffer(GBuffer& g)
{
    for (int32_t i = 0; i < kGBufferCount; ++i)
        if (g.targets[i] != g.camera)
            ReturnDeferredTarget(g.targets[i]);
    std::memset(g.targets, 0, sizeof g.targets);
}

void BindGBuffer(const GBuffer& g)
{
    RenderSurfaceBase* colors[kGBufferCount];
    for (int32_t i = 0; i < kGBufferCount; ++i)
        colors[i] = g.targets[i]->GetColorSurface();
    SetRenderTargetsFromSurfaces(kGBufferCount, colors, g.depth, g.targets, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, g.width, g.height});
}

void BindOne(RenderTexture* colour, const GBuffer& g)
{
    RenderSurfaceBase* c = colour->GetColorSurface();
    SetRenderTargetsFromSurfaces(1, &c, g.depth, &colour, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, g.width, g.height});
}

// ---------------------------------------------------------------- lights

struct LightPassData
{
    Material* material;
    bool hdr;
};

void SetLightBlend(void* user, int32_t, bool)
{
    const LightPassData& d = *static_cast<const LightPassData*>(user);
    // HDR adds the light; LDR multiplies 2^-light into the buffer.
    d.material->SetFloat(FastPropertyName("_SrcBlend"), d.hdr ? 1.0f : 2.0f);
    d.material->SetFloat(FastPropertyName("_DstBlend"), d.hdr ? 1.0f : 0.0f);
}

void RenderDeferredLights(RenderLoopContext& context, const dynamic_array<DeferredLight>& lights,
                          const LightLayerStencilBits& bits, Material& material, const GBuffer& g,
                          ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    PublishDeferredTexture(passContext, "_CameraNormalsTexture", g.targets[2]);
    PublishDeferredTexture(passContext, "_LastCameraNormalsTexture", g.targets[2]);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetMirroredFrontFace(false);
    BindOne(g.targets[3], g);
    device.SetViewMatrix(context.worldToCamera);
    SetDeferredInverseViewProjection(material);
    for (int32_t i = 0; i < kGBufferCount; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "_CameraGBufferTexture%d", i);
        material.SetTexture(FastPropertyName(name), g.targets[i]->GetInstanceID());
    }
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    ExecuteCameraRenderEvent(camera, kPreLighting, passContext, context.commandBufferNodes);
    BindOne(g.targets[3], g);
    device.SetViewMatrix(context.worldToCamera);
    LightPassData data{&material, g.hdr};
    for (const DeferredLight& light : lights)
    {
        SetDeferredLightValues(light, material, passContext);
        DeferredLightDrawSettings settings;
        settings.excludedStencilBits = LightExcludedStencilBits(bits, light.cullingMask);
        settings.materialPass = 0;
        settings.beforePass = &SetLightBlend;
        settings.user = &data;
        DrawDeferredLight(camera, light, material, settings, passContext);
    }
    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    device.SetWorldMatrix(savedWorld);
    ExecuteCameraRenderEvent(camera, kPostLighting, passContext, context.commandBufferNodes);
    device.SetWireframe(wireframe);
}

// The camera's target keeps its clear (or sky) where nothing was drawn; the
// stencil's bit 7 says where the G-buffer pass drew.
void RenderDeferredFinalPass(RenderLoopContext& context, Material& material, const GBuffer& g,
                             ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    device.SetMirroredFrontFace(false);
    BindOne(g.camera, g);
    device.SetViewMatrix(context.worldToCamera);
    material.SetFloat(FastPropertyName("_StencilNonBackground"), 128.0f);
    material.SetTexture(FastPropertyName("_LightBuffer"), g.targets[3]->GetInstanceID());
    ExecuteCameraRenderEvent(camera, kPreFinalPass, passContext, context.commandBufferNodes);
    BindOne(g.camera, g);
    device.SetViewMatrix(context.worldToCamera);
    material.SetPassOfSubShader(1, passContext, 0);
    DrawDeferredScreenQuad(camera, camera.GetNear() * 1.001f);
    ExecuteCameraRenderEvent(camera, kPostFinalPass, passContext, context.commandBufferNodes);
}
} // namespace

// ---------------------------------------------------------------- the path

bool DeferredShadingPath(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaqueList,
                         dynamic_array<RenderObjectData>& leftovers, ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    const ShaderKeywordSet savedKeywords = passContext.keywords;
    Material* material = DeferredMaterial();
    GBuffer g;
    // HDR when the camera asks for it and its target can hold it.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    g.hdr = camera.GetHDR() && target && IsHDRRenderTextureFormat(target->GetColorFormat());
    // Without the builtin shader the objects are drawn forward rather than
    // not at all.
    if (!material || GetGfxCaps().maxMRTs < kGBufferCount || !CreateGBuffer(camera, g))
    {
        ReleaseGBuffer(g);
        for (const RenderObjectData& object : opaqueList)
            leftovers.push_back(object);
        return false;
    }

    // The objects are sorted and prepared in jobs while the G-buffer is set
    // up; the G-buffer jobs wait for them.
    DeferredRenderLoop* loop =
        CreateDeferredRenderLoop(context, opaqueList, leftovers, kDeferredPathSlot, kPassDeferred,
                                 GetForwardRenderLoopSettings().enableDynamicBatching);
    dynamic_array<DeferredLight> lights(kMemTempJobAlloc);
    ListDeferredLights(context.activeLights, lights);
    DeferredRenderLoopScratch* prototype = CreateDeferredPrototypeScratch(*loop, 0, false);
    DeferredPrepareJobData prepareData;
    prepareData.scratch = prototype;
    prepareData.loop = loop;
    prepareData.excludedLayers = ComputeExcludedLightLayers(lights);
    JobTicket sortTicket, prepareTicket;
    ScheduleDeferredPreparation(prepareData, sortTicket, prepareTicket);

    // The lights' stencil tests are the path's own while it draws.
    passContext.applyStencilState = false;
    if (g.hdr)
        passContext.keywords.Enable(kKeywordHDR);
    else
        passContext.keywords.Disable(kKeywordHDR);
    GfxDevice& device = GetGfxDevice();
    device.SetMirroredFrontFace(false);
    BindGBuffer(g);
    const float black[4] = {0, 0, 0, 0};
    device.Clear(camera.GetClearFlags() == kCameraClearNothing ? kGfxClearColor : kGfxClearAll, black, 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    ExecuteCameraRenderEvent(camera, kPreNormalsBuffer, passContext, context.commandBufferNodes);
    // Command buffers of the event may have drawn elsewhere.
    BindGBuffer(g);
    device.SetViewMatrix(context.worldToCamera);
    RenderDeferredGBuffer(*loop, *prototype, prepareTicket, passContext);
    WaitForJobTicket(prepareTicket);
    WaitForJobTicket(sortTicket);
    const LightLayerStencilBits& bits = loop->layerStencilBits;
    ExecuteCameraRenderEvent(camera, kPostNormalsBuffer, passContext, context.commandBufferNodes);
    for (int32_t i = 0; i < kGBufferCount; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "_CameraGBufferTexture%d", i);
        PublishDeferredTexture(passContext, name, g.targets[i]);
    }

    RenderDeferredLights(context, lights, bits, *material, g, passContext);
    passContext.applyStencilState = true;
    if (!g.hdr)
        RenderDeferredFinalPass(context, *material, g, passContext);
    else
    {
        ExecuteCameraRenderEvent(camera, kPreFinalPass, passContext, context.commandBufferNodes);
        ExecuteCameraRenderEvent(camera, kPostFinalPass, passContext, context.commandBufferNodes);
    }

    // Back to the camera's target for the forward passes after the path.
    RenderTexture::SetActiveTarget(g.camera, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, g.width, g.height});
    device.SetViewMatrix(context.worldToCamera);
    device.SetMirroredFrontFace(false);
    ReleaseGBuffer(g);
    device.ReleaseAsyncCommandArg(prototype);
    device.ReleaseAsyncCommandArg(loop);
    passContext.keywords = savedKeywords;
    return true;
}

void CleanupDeferredShadingMaterial()
{
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = nullptr;
}
