// The deferred shading path's reflections. Index:
//   - the order of the probes and the builtin material
//   - one probe's values and shape
//   - the reflections pass and the combine pass
#include "engine/camera/renderloops/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"

namespace
{
constexpr int32_t kReflectionsTargetType = 14;
constexpr int32_t kKeywordHDR = 22;

Shader* (*s_ShaderGetter)() = nullptr;
Material* s_Material = nullptr;

Shader* SettingsReflectionsShader()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        const BuiltinShaderSettings& s = settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
        if (s.m_Mode == 0)
            return nullptr;
        if (Shader* shader = dynamic_object_cast<Shader>(PPtrToObject(s.m_Shader.id)))
            return shader;
    }
    return FindShaderThroughNameFinder(CoreString("Hidden/Internal-DeferredReflections"));
}

const DeviceStencilState* MakeStencil(uint8_t readMask, uint8_t writeMask, uint8_t func, uint8_t op, uint8_t zfail)
{
    StencilStateDesc d;
    d.stencilEnable = true;
    d.readMask = readMask;
    d.writeMask = writeMask;
    d.stencilFuncFront = d.stencilFuncBack = func;
    d.stencilPassOpFront = d.stencilPassOpBack = op;
    d.stencilFailOpFront = d.stencilFailOpBack = op;
    d.stencilZFailOpFront = d.stencilZFailOpBack = zfail;
    return GetGfxDevice().CreateStencilState(d);
}

// The probe's cube, its decode values, its box without the blend distance,
// its position (w: box projection) and the blend distance, where pass 0
// reads them.
void SetProbeValues(TextureID cube, const float decode[4], const Vector3f& boxMin, const Vector3f& boxMax,
                    const float position[4], float blendDistance)
{
    GfxDevice& device = GetGfxDevice();
    device.SetBuiltinTextureParam(BuiltinIndex::kSpecCube0Texture, cube, kTexDimCUBE);
    device.SetBuiltinVectorParam(BuiltinIndex::kSpecCube0HDR, Vector4f(decode[0], decode[1], decode[2], decode[3]));
    device.SetBuiltinVectorParam(BuiltinIndex::kSpecCube0BoxMin, Vector4f(boxMin.x, boxMin.y, boxMin.z, 1.0f));
    device.SetBuiltinVectorParam(BuiltinIndex::kSpecCube0BoxMax, Vector4f(boxMax.x, boxMax.y, boxMax.z, 1.0f));
    device.SetBuiltinVectorParam(BuiltinIndex::kSpecCube0ProbePosition,
                                 Vector4f(position[0], position[1], position[2], position[3]));
    device.SetBuiltinVectorParam(BuiltinIndex::kSpecCube1ProbePosition,
                                 Vector4f(0.0f, 0.0f, 0.0f, std::max(blendDistance, 0.001f)));
}

void SetDepthAndCull(Material& material, int32_t ztest, int32_t cull)
{
    material.SetFloat(FastPropertyName("_ZTest"), float(ztest));
    material.SetFloat(FastPropertyName("_CullMode"), float(cull));
}

void BindTarget(RenderTexture* colour, const DeferredReflectionsTarget& target)
{
    RenderSurfaceBase* c = colour->GetColorSurface();
    SetRenderTargetsFromSurfaces(1, &c, target.depth, &colour, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, target.width, target.height});
}

// One probe over the pixels the G-buffer drew (stencil bit 7), as a quad
// over the screen: the pass weighs every pixel by its place against the
// probe's box (0 beyond the blend distance), so pixels outside the box keep
// what lies under them.
void DrawProbe(RenderLoopContext& context, Material& material, const DeferredReflectionProbe& probe,
               ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const ProbeShaderData& data = *probe.data;
    const Vector3f boxMin = probe.box.center - probe.box.extents;
    const Vector3f boxMax = probe.box.center + probe.box.extents;
    const float position[4] = {data.localToWorld.Get(0, 3), data.localToWorld.Get(1, 3), data.localToWorld.Get(2, 3),
                               data.parallaxCorrection ? 1.0f : 0.0f};
    SetProbeValues(data.texture, data.decode, boxMin, boxMax, position, data.fadeDistance);
    SetDepthAndCull(material, kFuncAlways, kCullOff);
    material.SetPassOfSubShader(0, passContext, 0);
    device.SetStencilState(MakeStencil(0x80, 0, kFuncEqual, kStencilOpKeep, kStencilOpKeep), 128);
    DrawDeferredScreenQuad(camera, camera.GetNear() * 1.001f);
}
} // namespace

// ---------------------------------------------------------------- order and material

bool CompareReflectionProbes(const DeferredReflectionProbe& a, const DeferredReflectionProbe& b)
{
    if (a.data->importance != b.data->importance)
        return a.data->importance < b.data->importance;
    const Vector3f sa = a.box.extents * 2.0f, sb = b.box.extents * 2.0f;
    const float la = sa.x * sa.x + sa.y * sa.y + sa.z * sa.z;
    const float lb = sb.x * sb.x + sb.y * sb.y + sb.z * sb.z;
    return la > lb;
}

void SetDeferredReflectionsShaderGetter(Shader* (*getter)())
{
    s_ShaderGetter = getter;
}

Material* GetDeferredReflectionsMaterial()
{
    Shader* shader = s_ShaderGetter ? s_ShaderGetter() : SettingsReflectionsShader();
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

void CleanupDeferredReflectionsMaterial()
{
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = nullptr;
}

// ---------------------------------------------------------------- the passes

RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Material& material,
                                         const DeferredReflectionsTarget& target, ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* reflections = BorrowDeferredTarget(kReflectionsTargetType, target.width, target.height,
                                                      target.colorFormat, 0, "Deferred Reflections");
    if (!reflections)
        return nullptr;
    BindTarget(reflections, target);
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kGfxClearColor, black, 1.0f, 0);
    ExecuteCameraRenderEvent(camera, kPreReflections, passContext, context.commandBufferNodes);
    BindTarget(reflections, target);
    device.SetViewMatrix(context.worldToCamera);
    SetDeferredInverseViewProjection(material);
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    // The scene's default reflection under everything the G-buffer drew.
    ReflectionProbeBlend defaultBlend{};
    if (GetProbeLightingServices().getDefaultReflectionProbeBlend)
        GetProbeLightingServices().getDefaultReflectionProbeBlend(context.reflectionProbes, defaultBlend);
    const float inf = std::numeric_limits<float>::infinity();
    const float origin[4] = {0, 0, 0, 0};
    SetProbeValues(defaultBlend.cube0, defaultBlend.hdr0, Vector3f(-inf, -inf, -inf), Vector3f(inf, inf, inf), origin,
                   1.0f);
    passContext.properties.SetFloat(FastPropertyName("_LightAsQuad"), 1.0f);
    material.SetFloat(FastPropertyName("_SrcBlend"), 1.0f);
    material.SetFloat(FastPropertyName("_DstBlend"), 0.0f);
    if (target.ambientSH)
    {
        SphericalHarmonicsL2 ambient;
        std::memcpy(ambient.sh, target.ambientSH, sizeof ambient.sh);
        ApplySHProbe(device, ambient);
    }
    if (defaultBlend.cube0.m_ID != 0)
    {
        SetDepthAndCull(material, kFuncAlways, kCullOff);
        material.SetPassOfSubShader(0, passContext, 0);
        device.SetStencilState(MakeStencil(0x80, 0, kFuncEqual, kStencilOpKeep, kStencilOpKeep), 128);
        DrawDeferredScreenQuad(camera, camera.GetNear() * 1.001f);
    }

    // The visible probes, blended over it by their weights.
    dynamic_array<DeferredReflectionProbe> probes(kMemTempJobAlloc);
    if (const CameraReflectionProbes* copy = context.reflectionProbes)
    {
        const size_t count = std::min(copy->boxes.size(), std::min(copy->data.size(), copy->visible.size()));
        for (size_t i = 0; i < count; ++i)
            if (copy->visible[i])
                probes.push_back(DeferredReflectionProbe{copy->boxes[i], &copy->data[i]});
    }
    std::sort(probes.begin(), probes.end(), &CompareReflectionProbes);
    material.SetFloat(FastPropertyName("_SrcBlend"), 5.0f);
    material.SetFloat(FastPropertyName("_DstBlend"), 10.0f);
    for (const DeferredReflectionProbe& probe : probes)
        DrawProbe(context, material, probe, passContext);

    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    device.SetWorldMatrix(savedWorld);
    ExecuteCameraRenderEvent(camera, kPostReflections, passContext, context.commandBufferNodes);
    return reflections;
}

void CombineDeferredReflections(RenderLoopContext& context, Material& material, RenderTexture* reflections,
                                RenderTexture* lightTarget, const DeferredReflectionsTarget& target,
                                ShaderPassContext& passContext)
{
    if (!reflections || !lightTarget)
        return;
    const ShaderLabShader* lab = material.GetShader() ? material.GetShader()->GetShaderLabShader() : nullptr;
    if (!lab || lab->GetSubShaderCount() == 0 || lab->GetSubShader(0).passes.size() < 2)
        return;
    GfxDevice& device = GetGfxDevice();
    material.SetFloat(FastPropertyName("_SrcBlend"), target.hdr ? 1.0f : 2.0f);
    material.SetFloat(FastPropertyName("_DstBlend"), target.hdr ? 1.0f : 0.0f);
    PublishDeferredTexture(passContext, "_CameraReflectionsTexture", reflections);
    passContext.properties.SetFloat(FastPropertyName("_LightAsQuad"), 1.0f);
    BindTarget(lightTarget, target);
    device.SetViewMatrix(context.worldToCamera);
    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    if (target.hdr)
        passContext.keywords.Enable(kKeywordHDR);
    else
        passContext.keywords.Disable(kKeywordHDR);
    material.SetPassOfSubShader(1, passContext, 0);
    DrawDeferredScreenQuad(*context.camera, context.camera->GetNear() * 1.001f);
}
