// The deferred shading path. Index:
//   - the G-buffer: targets, clears (its draws: DeferredGBuffer.cpp; the
//     leftovers' depth: DeferredReceiverDepth.cpp)
//   - the lights over the G-buffer
//   - the final pass of a low-dynamic-range camera, the depth normals
//   - the shadowmask modes, the resolved depth, the ambient, the path
#include "engine/camera/renderloops/DeferredShading.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/DeferredGBuffer.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/DeferredReceiverDepth.h"
#include "engine/camera/renderloops/DeferredReflections.h"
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
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace
{
constexpr int32_t kDeferredPathSlot = 4;
constexpr int32_t kGBufferCount = 4;
// With the shadowmask kept in the G-buffer, a fifth target.
constexpr int32_t kGBufferMaxCount = 5;
constexpr int32_t kFormatARGB32 = 0;
constexpr int32_t kFormatARGB2101010 = 8;
constexpr int32_t kKeywordHDR = 22;
constexpr int32_t kBuiltinLightmapFade = 44;

Material* s_Material = nullptr;
DeferredAmbientSource s_AmbientSource = {};
Shader* (*s_DepthNormalsGetter)() = nullptr;
Material* s_DepthNormalsMaterial = nullptr;

Material* DeferredMaterial()
{
    return CachedDeferredMaterial(s_Material, GetDeferredShadingShader(), 2);
}

struct GBuffer
{
    RenderTexture* targets[kGBufferMaxCount] = {};
    int32_t count = kGBufferCount;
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
    if (g.count > kGBufferCount)
    {
        g.targets[4] = BorrowDeferredTarget(16, g.width, g.height, kFormatARGB32, 1, "Deferred GBuffer");
        if (!g.targets[4])
            return false;
    }
    return true;
}

void ReleaseGBuffer(GBuffer& g)
{
    for (int32_t i = 0; i < kGBufferMaxCount; ++i)
        if (g.targets[i] != g.camera)
            ReturnDeferredTarget(g.targets[i]);
    std::memset(g.targets, 0, sizeof g.targets);
}

void BindGBuffer(const GBuffer& g)
{
    RenderSurfaceBase* colors[kGBufferMaxCount];
    for (int32_t i = 0; i < g.count; ++i)
        colors[i] = g.targets[i]->GetColorSurface();
    SetRenderTargetsFromSurfaces(g.count, colors, g.depth, g.targets, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, g.width, g.height});
}

void BindOne(RenderTexture* colour, const GBuffer& g)
{
    RenderSurfaceBase* c = colour->GetColorSurface();
    SetRenderTargetsFromSurfaces(1, &c, g.depth, &colour, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, g.width, g.height});
}

void BindGBufferOf(const void* user)
{
    BindGBuffer(*static_cast<const GBuffer*>(user));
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
                          const DeferredShadowFade& fade, bool leftoverReceivers, ShaderPassContext& passContext)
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
    // A light that mixes through the shadow mask reads the baked occlusion
    // from the fifth target; without one nothing is occluded (white).
    Texture2D* white = GetWhiteTexture();
    const int32_t maskTarget = g.count > kGBufferCount && g.targets[kGBufferCount]
                                   ? g.targets[kGBufferCount]->GetInstanceID()
                               : white ? white->GetInstanceID()
                                       : 0;
    material.SetTexture(FastPropertyName("_CameraGBufferTexture4"), maskTarget);
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    ExecuteCameraRenderEvent(camera, kPreLighting, passContext, context.commandBufferNodes);
    BindOne(g.targets[3], g);
    device.SetViewMatrix(context.worldToCamera);
    LightPassData data{&material, g.hdr};
    for (const DeferredLight& light : lights)
    {
        SetDeferredLightValues(light, material, passContext);
        DeferredLightShadowResult shadow = RenderDeferredLightShadow(context, light, leftoverReceivers, passContext);
        // The shadow map and mask drew into targets of their own.
        BindOne(g.targets[3], g);
        DeferredLightDrawSettings settings;
        settings.excludedStencilBits = LightExcludedStencilBits(bits, light.cullingMask);
        settings.materialPass = 0;
        settings.shadowFade = fade.S;
        settings.shadowStrength = shadow.strength;
        settings.beforePass = &SetLightBlend;
        settings.user = &data;
        const RectInt savedScissor = device.GetScissorRect();
        const bool savedScissorOn = device.IsScissorEnabled();
        const bool scissored = BeginDeferredLightScissor(camera, light, RectInt{0, 0, g.width, g.height});
        DrawDeferredLight(camera, light, material, settings, passContext);
        if (scissored)
            RestoreScissor(savedScissorOn, savedScissor, device);
        ReleaseDeferredLightShadow(shadow);
    }
    GetShadowSystemServices().clearShadowKeywords(passContext);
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
    DrawDeferredScreenQuadPerEye(camera, camera.GetNear() * 1.001f);
    ExecuteCameraRenderEvent(camera, kPostFinalPass, passContext, context.commandBufferNodes);
}
// The depth-normals texture "Camera DepthNormals" (built-in type 4) from
// the G-buffer's normals and the depth texture, over the pixels the
// G-buffer pass drew; cleared to (0.5, 0.5, 1, 1) elsewhere. Null without
// the builtin "Hidden/Internal-CombineDepthNormals" shader.
RenderTexture* RenderCameraDepthNormals(RenderLoopContext& context, const GBuffer& g, ShaderPassContext& passContext)
{
    return RenderCameraDepthNormalsFromNormals(context, g.targets[2], g.depth, g.width, g.height, passContext);
}
} // namespace

RenderTexture* RenderCameraDepthNormalsFromNormals(RenderLoopContext& context, RenderTexture* normals,
                                                   RenderSurfaceBase* depth, int32_t width, int32_t height,
                                                   ShaderPassContext& passContext)
{
    if (!normals)
        return nullptr;
    Shader* shader = s_DepthNormalsGetter
                         ? s_DepthNormalsGetter()
                         : FindShaderThroughNameFinder(CoreString("Hidden/Internal-CombineDepthNormals"));
    if (!CachedDeferredMaterial(s_DepthNormalsMaterial, shader, 1))
        return nullptr;
    Material& material = *s_DepthNormalsMaterial;
    RenderTexture* target = BorrowDeferredTarget(4, width, height, kFormatARGB32, 0, "Camera DepthNormals");
    if (!target)
        return nullptr;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* colour = target->GetColorSurface();
    SetRenderTargetsFromSurfaces(1, &colour, depth, &target, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, width, height});
    const float cleared[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    device.Clear(kGfxClearColor, cleared, 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    SetDeferredInverseViewProjection(material);
    material.SetMatrix(FastPropertyName("_CameraWorldToView"), context.worldToCamera.m_Data);
    material.SetFloat(FastPropertyName("_CameraFar"), camera.GetFar());
    material.SetTexture(FastPropertyName("_CameraGBufferTexture2"), normals->GetInstanceID());
    const bool applyStencil = passContext.applyStencilState;
    passContext.applyStencilState = false;
    material.SetPassOfSubShader(0, passContext, 0);
    StencilStateDesc drawn;
    drawn.stencilEnable = true;
    drawn.readMask = 0x80;
    drawn.writeMask = 0;
    drawn.stencilFuncFront = drawn.stencilFuncBack = kFuncEqual;
    device.SetStencilState(device.CreateStencilState(drawn), 128);
    DrawDeferredScreenQuadPerEye(camera, camera.GetNear() * 1.001f);
    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    passContext.applyStencilState = applyStencil;
    for (const char* name : {"_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture"})
        PublishDeferredTexture(passContext, name, target);
    return target;
}

int32_t ChooseDeferredShadowmaskMode(bool usesShadowmask, int32_t maxRenderTargets)
{
    if (!usesShadowmask)
        return kDeferredShadowmaskNone;
    return maxRenderTargets >= kGBufferMaxCount ? kDeferredShadowmaskInGBuffer : kDeferredShadowmaskWithoutTarget;
}

bool DeferredDepthResolves(int32_t renderer)
{
    return renderer == 11 || renderer == 17;
}

bool DeferredDepthFromBasePass(int32_t renderer)
{
    return renderer == 8;
}

namespace
{
// A depth texture of the camera's size for the deferred path: the camera
// stack's temporary of that type when it has one of the size, else one from
// the pool (then `owned`); created, named and point-filtered, or null (a
// pooled one given back) when it cannot be made or lacks a depth surface.
RenderTexture* AcquireDeferredDepth(int32_t stackType, const char* name, int32_t width, int32_t height, bool& owned)
{
    owned = false;
    RenderTexture* depth = nullptr;
    if (CameraStackRenderingState* stack = GetCameraManager().GetCurrentStackState())
    {
        depth = stack->GetTemporary(stackType, width, height, kDepthFormatMin24bits_Stencil, kRTFormatDepth, 0, 1, 1);
        // One of that type from an earlier camera of another size.
        if (depth && (depth->GetWidth() != width || depth->GetHeight() != height))
            depth = nullptr;
    }
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!depth && pool)
    {
        depth = pool->GetTempBuffer(width, height, kDepthFormatMin24bits_Stencil, kRTFormatDepth, 0, 0, 1, 1, 0);
        owned = depth != nullptr;
    }
    if (!depth)
        return nullptr;
    depth->SetName(name);
    depth->SetFilterMode(0);
    if (!depth->Create() || !depth->GetDepthSurface())
    {
        if (owned)
            pool->ReleaseTempBuffer(depth);
        owned = false;
        return nullptr;
    }
    return depth;
}
} // namespace

RenderTexture* RenderDeferredBasePassDepth(const DeferredRenderLoop& loop, int32_t width, int32_t height,
                                           ShaderPassContext& passContext, bool& owned)
{
    RenderTexture* depth = AcquireDeferredDepth(6, "Deferred BasePassDepth", width, height, owned);
    if (!depth)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* colour = depth->GetColorSurface();
    SetRenderTargetsFromSurfaces(1, &colour, depth->GetDepthSurface(), &depth, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, width, height});
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    device.SetViewMatrix(loop.context->worldToCamera);
    DrawDeferredObjectRange(loop, 0, uint32_t(loop.objects.size()), passContext, nullptr, 0, kPassLightPrePassBase);
    return depth;
}

RenderTexture* ResolveDeferredDepth(int32_t width, int32_t height, void (*bind)(const void* user), const void* user,
                                    bool& owned)
{
    owned = false;
    GfxDevice& device = GetGfxDevice();
    if (!DeferredDepthResolves(device.GetRenderer()) || !GetGfxCaps().hasDepthTextures)
        return nullptr;
    RenderTexture* depth = AcquireDeferredDepth(5, "Deferred Depth", width, height, owned);
    if (!depth)
        return nullptr;
    bind(user);
    device.ResolveDepthIntoTexture(nullptr, depth->GetDepthSurface());
    return depth;
}

ReflectionProbeBlend DeferredReflectionsObjectBlend()
{
    ReflectionProbeBlend blend;
    std::memset(static_cast<void*>(&blend), 0, sizeof blend);
    Texture2D* black = GetBlackCubeTexture();
    blend.cube0 = blend.cube1 = black ? black->GetTextureID() : TextureID();
    return blend;
}

Vector4f ComputeDeferredAmbient(const Vector4f& ambient, bool linearColorSpace)
{
    if (!linearColorSpace)
        return ambient;
    auto linear = [](float x)
    {
        if (x <= 0.04045f)
            return x / 12.92f;
        if (x < 1.0f)
            return std::pow((x + 0.055f) / 1.055f, 2.4f);
        if (x == 1.0f)
            return 1.0f;
        return std::pow(x, 2.2f);
    };
    return Vector4f(linear(ambient.x), linear(ambient.y), linear(ambient.z), ambient.w);
}

DeferredAmbientSource& GetDeferredAmbientSource()
{
    return s_AmbientSource;
}

// ---------------------------------------------------------------- the path

bool DeferredShadingPath(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaqueList,
                         dynamic_array<RenderObjectData>& leftovers, RenderPathDepthTextures& textures,
                         ShaderPassContext& passContext)
{
    textures = RenderPathDepthTextures();
    Camera& camera = *context.camera;
    const ShaderKeywordSet savedKeywords = passContext.keywords;
    Material* material = DeferredMaterial();
    GBuffer g;
    // HDR when the camera asks for it and its target can hold it.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    g.hdr = camera.GetHDR() && target && IsHDRRenderTextureFormat(target->GetColorFormat());
    const bool usesShadowmask = s_AmbientSource.usesShadowmask && s_AmbientSource.usesShadowmask(context.activeLights);
    const int32_t shadowmaskMode = ChooseDeferredShadowmaskMode(usesShadowmask, GetGfxCaps().maxMRTs);
    g.count = shadowmaskMode == kDeferredShadowmaskInGBuffer ? kGBufferMaxCount : kGBufferCount;
    // Without the builtin shader the objects are drawn forward rather than
    // not at all.
    if (!material || GetGfxCaps().maxMRTs < kGBufferCount || !CreateGBuffer(camera, g))
    {
        ReleaseGBuffer(g);
        for (const RenderObjectData& object : opaqueList)
            leftovers.push_back(object);
        return false;
    }

    // With the graphics settings' reflections shader the probes are drawn
    // over the G-buffer rather than by each object.
    Material* reflections = GetDeferredReflectionsMaterial();
    // Shadows fade out towards the shadow distance; objects beyond it
    // receive none.
    const DeferredShadowFade fade = SetupDeferredShadowFade(context);
    // The objects are sorted and prepared in jobs while the G-buffer is set
    // up; the G-buffer jobs wait for them.
    DeferredRenderLoop* loop = CreateDeferredRenderLoop(
        context, opaqueList, leftovers, kDeferredPathSlot, kPassDeferred,
        GetForwardRenderLoopSettings().enableDynamicBatching && !passContext.renderJobsEnabled);
    loop->shadowDistance = fade.L;
    if (reflections)
        loop->flags |= kDeferredLoopReflections;
    const SceneLightingEnvironment& lighting = loop->lighting;
    dynamic_array<DeferredLight> lights(kMemTempJobAlloc);
    ListDeferredLights(context.activeLights, lights);
    DeferredRenderLoopScratch* prototype =
        CreateDeferredPrototypeScratch(*loop, shadowmaskMode, DeferredMainLightMixedBaked(lights));
    DeferredPrepareJobData prepareData;
    prepareData.scratch = prototype;
    prepareData.loop = loop;
    prepareData.excludedLayers = ComputeExcludedLightLayers(lights);
    JobTicket sortTicket, prepareTicket;
    ScheduleDeferredPreparation(prepareData, sortTicket, prepareTicket);

    const Vector4f ambient = s_AmbientSource.ambientColor ? s_AmbientSource.ambientColor() : Vector4f(0, 0, 0, 0);
    GetGfxDevice().SetBuiltinVectorParam(
        FindBuiltinVectorParam("orvex_Ambient"),
        ComputeDeferredAmbient(ambient, s_AmbientSource.linearColorSpace && s_AmbientSource.linearColorSpace()));

    // The lights' stencil tests are the path's own while it draws.
    passContext.applyStencilState = false;
    if (g.hdr)
        passContext.keywords.Enable(kKeywordHDR);
    else
        passContext.keywords.Disable(kKeywordHDR);
    GfxDevice& device = GetGfxDevice();
    device.SetMirroredFrontFace(false);
    device.SetBuiltinVectorParam(kBuiltinLightmapFade, Vector4f(fade.S.x, fade.S.y, 1.0f, 1.0f));
    const uint32_t clearFlags = camera.GetClearFlags() == kCameraClearNothing ? kGfxClearColor : kGfxClearAll;
    // The shadowmask target starts white (nothing masked), the others black.
    if (g.count > kGBufferCount)
    {
        BindOne(g.targets[4], g);
        const float white[4] = {1, 1, 1, 1};
        device.Clear(clearFlags, white, 1.0f, 0);
    }
    const float black[4] = {0, 0, 0, 0};
    if (device.GetSinglePassStereo() == 1)
    {
        // Side by side, a clear goes to the first target alone: each is
        // made current and cleared on its own.
        for (int32_t i = 0; i < kGBufferCount; ++i)
        {
            BindOne(g.targets[i], g);
            device.Clear(clearFlags, black, 1.0f, 0);
        }
    }
    else
    {
        GBuffer first = g;
        first.count = kGBufferCount;
        BindGBuffer(first);
        device.Clear(clearFlags, black, 1.0f, 0);
    }
    BindGBuffer(g);
    device.SetViewMatrix(context.worldToCamera);
    ExecuteCameraRenderEvent(camera, kPreNormalsBuffer, passContext, context.commandBufferNodes);
    // Command buffers of the event may have drawn elsewhere.
    BindGBuffer(g);
    device.SetViewMatrix(context.worldToCamera);
    RenderDeferredGBuffer(*loop, *prototype, prepareTicket, passContext);
    WaitForJobTicket(prepareTicket);
    WaitForJobTicket(sortTicket);
    const LightLayerStencilBits& bits = loop->layerStencilBits;
    const DeferredReceiverBounds receivers = DeferredReceiversOf(*loop);
    ExecuteCameraRenderEvent(camera, kPostNormalsBuffer, passContext, context.commandBufferNodes);
    for (int32_t i = 0; i < g.count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "_CameraGBufferTexture%d", i);
        PublishDeferredTexture(passContext, name, g.targets[i]);
    }

    // The objects drawn forward after the path go into the G-buffer's depth
    // first, for the lights, the shadow collection and the depth texture.
    RenderDeferredReceiverDepth(context, lights, leftovers, g.depth, g.width, g.height, passContext);
    // The light and reflection passes read the surfaces' own depth where
    // the device can copy the G-buffer's.
    bool depthOwned = false;
    RenderTexture* resolvedDepth = ResolveDeferredDepth(g.width, g.height, &BindGBufferOf, &g, depthOwned);
    if (resolvedDepth)
        for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
            PublishDeferredTexture(passContext, name, resolvedDepth);

    RenderTexture* reflectionTarget = nullptr;
    DeferredReflectionsTarget where;
    where.depth = g.depth;
    where.width = g.width;
    where.height = g.height;
    where.colorFormat = g.hdr ? g.camera->GetColorFormat() : kFormatARGB32;
    where.hdr = g.hdr;
    where.ambientSH = lighting.ambientSH;
    if (reflections)
    {
        reflectionTarget = RenderDeferredReflections(context, *reflections, where, passContext);
        CombineDeferredReflections(context, *reflections, reflectionTarget, g.targets[3], where, passContext);
        if (g.hdr)
            passContext.keywords.Enable(kKeywordHDR);
        else
            passContext.keywords.Disable(kKeywordHDR);
    }

    PrepareDeferredLightShadowCasters(context, receivers, lights);
    device.SetBuiltinVectorParam(kBuiltinLightmapFade, fade.S);
    RenderDeferredLights(context, lights, bits, *material, g, fade, receivers.leftoverReceivers, passContext);
    passContext.applyStencilState = true;
    if (!g.hdr)
        RenderDeferredFinalPass(context, *material, g, passContext);
    else
    {
        ExecuteCameraRenderEvent(camera, kPreFinalPass, passContext, context.commandBufferNodes);
        ExecuteCameraRenderEvent(camera, kPostFinalPass, passContext, context.commandBufferNodes);
    }

    // The depth-normals texture when the camera asks for it (mode bit 1).
    RenderTexture* depthNormals =
        (camera.GetDepthTextureMode() & 2) ? RenderCameraDepthNormals(context, g, passContext) : nullptr;

    // Back to the camera's target for the forward passes after the path.
    RenderTexture::SetActiveTarget(g.camera, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, g.width, g.height});
    if (camera.GetClearStencilAfterLightingPass())
    {
        const float none[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearStencil, none, 1.0f, 0);
    }
    device.SetViewMatrix(context.worldToCamera);
    device.SetMirroredFrontFace(false);
    // The last G-buffer draw may have left a mirrored node's sign.
    SetWorldTransformSign(device, false);
    ReleaseDeferredLightList(lights);
    ReleaseGBuffer(g);
    device.ReleaseAsyncCommandArg(prototype);
    device.ReleaseAsyncCommandArg(loop);
    if (reflectionTarget)
        ReturnDeferredTarget(reflectionTarget);
    // The depth-normals texture stays borrowed: the objects drawn forward
    // after the path go into it too, and the caller gives it back.
    textures.depthNormals = depthNormals;
    // The scene's depth for the passes after the path: the resolved depth
    // where it stays, else the camera's target, whose depth the G-buffer
    // drew (the G-buffer's own targets go back to the pool here).
    textures.standalone = resolvedDepth && !depthOwned;
    textures.depth = textures.standalone ? resolvedDepth : g.camera;
    // The resolved depth (holding the leftovers the receiver depth drew)
    // stays the scene's depth for the passes after the path. A depth the
    // pool lent goes back now: the camera's own depth texture stands in.
    if (resolvedDepth && depthOwned)
    {
        for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
            PublishDeferredTexture(passContext, name, camera.GetDepthTexture());
        GetTempRenderTexturePool()->ReleaseTempBuffer(resolvedDepth);
    }
    passContext.keywords = savedKeywords;
    return true;
}

void CleanupDeferredShadingMaterial()
{
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = nullptr;
    CleanupDeferredReflectionsMaterial();
    if (s_DepthNormalsMaterial)
        Object::DestroyObject(s_DepthNormalsMaterial);
    s_DepthNormalsMaterial = nullptr;
}

void SetCombineDepthNormalsShaderGetter(Shader* (*getter)())
{
    s_DepthNormalsGetter = getter;
}
