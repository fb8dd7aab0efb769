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
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDrawing.h"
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

// When set, this replaces the lookup in the graphics settings entirely: a null it returns is
// passed on as null.
Shader* (*s_ShaderGetter)() = nullptr;
// Kept between frames through CachedDeferredMaterial, until CleanupDeferredReflectionsMaterial
// destroys it.
Material* s_Material = nullptr;

// Mode 0 gives null with no fallback. In other modes the shader of the settings is taken if it
// resolves to a Shader; otherwise, or without settings at all, the builtin one is looked up by
// name.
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
    // The blend distance travels in the w of the second probe's position, whose xyz stay 0 here.
    // The floor keeps the shader from getting a zero distance: a probe with fade distance 0 passes
    // 0.001.
    device.SetBuiltinVectorParam(BuiltinIndex::kSpecCube1ProbePosition,
                                 Vector4f(0.0f, 0.0f, 0.0f, std::max(blendDistance, 0.001f)));
}

// Callers set these before SetPassOfSubShader, so that the pass is applied with the values of the
// shape about to be drawn.
void SetDepthAndCull(Material& material, int32_t ztest, int32_t cull)
{
    material.SetFloat(FastPropertyName("_ZTest"), float(ztest));
    material.SetFloat(FastPropertyName("_CullMode"), float(cull));
}

// How a probe's box lies along the view axis.
enum ProbeShape
{
    kProbeAsQuad,
    kProbeBackFaces,
    kProbeMarkedBox,
};

// Compares the box's depth range with the clip planes. For a camera at the origin looking along
// +z, a box at z 10 with z extent 3 spans 7 to 13; with planes 0.3 and 1000 it is marked. At z 2
// it spans -1 to 5, crosses the near plane and gets back faces alone.
ProbeShape ClassifyProbeBox(const Matrix4x4f& view, const ProbeCullingBox& box, float nearClip, float farClip)
{
    // The view looks down negative z, so the negated third row gives a positive depth for points
    // in front of the camera.
    const float depth = -(view.Get(2, 0) * box.center.x + view.Get(2, 1) * box.center.y +
                          view.Get(2, 2) * box.center.z + view.Get(2, 3));
    // Half the box's length along the view axis: the absolute values pick the farthest corner for
    // any rotation of the camera.
    const float reach = std::fabs(view.Get(2, 0)) * box.extents.x + std::fabs(view.Get(2, 1)) * box.extents.y +
                        std::fabs(view.Get(2, 2)) * box.extents.z;
    // The margins of 0.1% make a box that barely touches a plane count as crossing it (near 0.3
    // becomes 0.3003, far 1000 becomes 999), so that rounding cannot clip a face the chosen shape
    // relies on.
    const bool crossesNear = depth - reach <= nearClip * 1.001f;
    const bool crossesFar = depth + reach >= farClip * 0.999f;
    // Tested before the near plane: a box crossing both planes must be a quad, since its back
    // faces are cut off by the far plane.
    if (crossesFar)
        return kProbeAsQuad;
    return crossesNear ? kProbeBackFaces : kProbeMarkedBox;
}

// Pairs the colour with the G-buffer's depth, whose stencil the draws test. `colour` must not be
// null; both passes check theirs before calling.
void BindTarget(RenderTexture* colour, const DeferredReflectionsTarget& target)
{
    RenderSurfaceBase* c = colour->GetColorSurface();
    SetRenderTargetsFromSurfaces(1, &c, target.depth, &colour, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, target.width, target.height});
}

// The cube mesh scaled onto the box, whatever the mesh's own size.
Matrix4x4f BoxMatrix(const Mesh& cube, const ProbeCullingBox& box)
{
    const AABB& bounds = cube.GetBounds();
    Vector3f scale;
    // A mesh extent of 0.5 and a box extent of 4 give scale 8. A flat axis of the mesh would
    // divide by zero, so it takes the box's extent as its scale.
    for (int axis = 0; axis < 3; ++axis)
        scale[axis] = bounds.m_Extent[axis] > 0.0f ? box.extents[axis] / bounds.m_Extent[axis] : box.extents[axis];
    Matrix4x4f m;
    // Moves the mesh's scaled centre onto the box's centre: with mesh centre 0.5, scale 8 and box
    // centre 10 the offset is 6, and 6 + 0.5 * 8 = 10. This holds only with the scale applied
    // before the translation.
    m.MakeTranslation(Vector3f(box.center.x - bounds.m_Center.x * scale.x, box.center.y - bounds.m_Center.y * scale.y,
                               box.center.z - bounds.m_Center.z * scale.z));
    Matrix4x4f s;
    s.MakeScale(scale);
    m.MultiplyInto(s);
    return m;
}

// One probe over the pixels the G-buffer drew (stencil bit 7). A box that
// reaches from the near to the far plane is a quad over the screen; one
// between the planes is marked in the stencil first (bit 4: the pixels
// inside it) and drawn from the back with depth greater; one across the
// near plane only from the back. A box that reaches past the far plane
// alone loses its back there, so it is a quad too. The pass weighs every
// pixel by its place against the box (0 beyond the blend distance), so
// that what the shape covers outside the box keeps what lies under it.
void DrawProbe(RenderLoopContext& context, Material& material, const DeferredReflectionProbe& probe,
               const LightVolumeMeshes& meshes, ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const ProbeShaderData& data = *probe.data;
    const float blend = data.fadeDistance;
    // The shape is grown by the blend distance while the shader gets the box as it is: with extent
    // 5 and blend 1 the mesh reaches 6, so the fade between 5 and 6 is covered too.
    ProbeCullingBox grown = probe.box;
    if (blend > 0.0f)
        grown.extents = grown.extents + Vector3f(blend, blend, blend);
    const Vector3f boxMin = probe.box.center - probe.box.extents;
    const Vector3f boxMax = probe.box.center + probe.box.extents;
    // The translation column of the probe's matrix; w turns box projection on or off.
    const float position[4] = {data.localToWorld.Get(0, 3), data.localToWorld.Get(1, 3), data.localToWorld.Get(2, 3),
                               data.parallaxCorrection ? 1.0f : 0.0f};
    SetProbeValues(data.texture, data.decode, boxMin, boxMax, position, blend);

    const ProbeShape shape = ClassifyProbeBox(context.worldToCamera, grown, camera.GetNear(), camera.GetFar());
    // Without the cube mesh every probe becomes a quad: more pixels are shaded, but the weights
    // still confine the result to the box.
    if (shape == kProbeAsQuad || !meshes.cube)
    {
        SetDepthAndCull(material, kFuncAlways, kCullOff);
        material.SetPassOfSubShader(0, passContext, 0);
        // Reads bit 7 and writes nothing, so the G-buffer's marks are still there for the next
        // probe.
        device.SetStencilState(
            CreateDeferredStencilState(0x80, 0, kFuncEqual, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep), 128);
        // Slightly beyond the near plane, so that rounding does not clip the quad away.
        DrawDeferredScreenQuadPerEye(camera, camera.GetNear() * 1.001f);
        return;
    }
    const Matrix4x4f matrix = BoxMatrix(*meshes.cube, grown);
    Material* marker = shape == kProbeMarkedBox ? GetStencilWriteMaterial() : nullptr;
    // Without its own shader (the builtin material fell back to another)
    // the box goes unmarked rather than drawing colour.
    if (marker && (!marker->GetShader() || std::strcmp(marker->GetShader()->GetName(), "Hidden/Internal-StencilWrite")))
        marker = nullptr;
    if (marker)
    {
        // Faces behind the surface invert bit 4: once for a pixel inside.
        const uint32_t mask = marker->SetPassOfSubShader(0, passContext, 0);
        // With both sides of the box drawn, a surface in front of it has two faces behind and bit
        // 4 flips back to 0; one inside has just the back face behind and ends at 1; one beyond
        // has none and stays 0. This needs bit 4 clear beforehand.
        device.SetStencilState(
            CreateDeferredStencilState(0xFF, 0x10, kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpInvert), 128);
        DrawMeshWithMatrix(mask, *meshes.cube, matrix, 0);
    }
    // Back faces are still in view when the camera stands inside the box. Depth greater keeps the
    // pixels whose surface lies nearer than the box's back.
    SetDepthAndCull(material, kFuncGreater, kCullFront);
    const uint32_t mask = material.SetPassOfSubShader(0, passContext, 0);
    // 0x90 is the G-buffer bit and the mark together: 0x90 passes, 0x80 alone does not. All three
    // operations zero bit 4 under the write mask, so pixels that fail a test are wiped as well and
    // the next probe starts with no marks.
    if (marker)
        device.SetStencilState(
            CreateDeferredStencilState(0x90, 0x10, kFuncEqual, kStencilOpZero, kStencilOpZero, kStencilOpZero), 0x90);
    else
        device.SetStencilState(
            CreateDeferredStencilState(0x80, 0, kFuncEqual, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep), 128);
    DrawMeshWithMatrix(mask, *meshes.cube, matrix, 0);
}
} // namespace

// ---------------------------------------------------------------- order and material

bool CompareReflectionProbes(const DeferredReflectionProbe& a, const DeferredReflectionProbe& b)
{
    // Lower importance sorts first, so more important probes are drawn later and blend over the
    // others.
    if (a.data->importance != b.data->importance)
        return a.data->importance < b.data->importance;
    // At equal importance the larger box goes first and the smaller lies on top. The squared
    // diagonal is enough to compare: extents of 5 give 300, extents of 1 give 12. Equal probes
    // compare false both ways, as std::sort requires; their order is then unspecified.
    const Vector3f sa = a.box.extents * 2.0f, sb = b.box.extents * 2.0f;
    const float la = sa.x * sa.x + sa.y * sa.y + sa.z * sa.z;
    const float lb = sb.x * sb.x + sb.y * sb.y + sb.z * sb.z;
    return la > lb;
}

// Takes effect at the next GetDeferredReflectionsMaterial; null goes back to the settings' shader.
void SetDeferredReflectionsShaderGetter(Shader* (*getter)())
{
    s_ShaderGetter = getter;
}

Material* GetDeferredReflectionsMaterial()
{
    return CachedDeferredMaterial(s_Material, s_ShaderGetter ? s_ShaderGetter() : SettingsReflectionsShader(), 2);
}

void CleanupDeferredReflectionsMaterial()
{
    if (s_Material)
        Object::DestroyObject(s_Material);
    // Cleared so that a second cleanup does not destroy the material again.
    s_Material = nullptr;
}

// ---------------------------------------------------------------- the passes

RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Material& material,
                                         const DeferredReflectionsTarget& target, ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    // The texture is borrowed and handed to the caller; nothing here gives it back. Null means
    // that none was available and nothing was drawn.
    RenderTexture* reflections = BorrowDeferredTarget(kReflectionsTargetType, target.width, target.height,
                                                      target.colorFormat, 0, "Deferred Reflections");
    if (!reflections)
        return nullptr;
    BindTarget(reflections, target);
    const float black[4] = {0, 0, 0, 0};
    // Clears the colour alone: the depth and stencil still hold the G-buffer's surfaces and marks.
    // Pixels without bit 7 stay black.
    device.Clear(kGfxClearColor, black, 1.0f, 0);
    ExecuteCameraRenderEvent(camera, kPreReflections, passContext, context.commandBufferNodes);
    // Command buffers run by the event may leave other targets and another view bound, so both are
    // set again before drawing.
    BindTarget(reflections, target);
    device.SetViewMatrix(context.worldToCamera);
    SetDeferredInverseViewProjection(material);
    // The probe boxes are drawn with matrices of their own; the world matrix is put back after the
    // last one.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const LightVolumeMeshes meshes = LoadLightVolumeMeshes();

    // The scene's default reflection under everything the G-buffer drew.
    ReflectionProbeBlend defaultBlend{};
    if (GetProbeLightingServices().getDefaultReflectionProbeBlend)
        GetProbeLightingServices().getDefaultReflectionProbeBlend(context.reflectionProbes, defaultBlend);
    // No pixel lies outside an infinite box, so the default reflection is not faded anywhere. The
    // zero w of `origin` leaves box projection off.
    const float inf = std::numeric_limits<float>::infinity();
    const float origin[4] = {0, 0, 0, 0};
    SetProbeValues(defaultBlend.cube0, defaultBlend.hdr0, Vector3f(-inf, -inf, -inf), Vector3f(inf, inf, inf), origin,
                   1.0f);
    passContext.properties.SetFloat(FastPropertyName("_LightAsQuad"), 1.0f);
    // This blend pair serves the default reflection; the probes get another one below.
    material.SetFloat(FastPropertyName("_SrcBlend"), 1.0f);
    material.SetFloat(FastPropertyName("_DstBlend"), 0.0f);
    if (target.ambientSH)
    {
        SphericalHarmonicsL2 ambient;
        // Copies the whole coefficient array, so `ambientSH` must point to at least as many values
        // as `ambient.sh` holds.
        std::memcpy(ambient.sh, target.ambientSH, sizeof ambient.sh);
        ApplySHProbe(device, ambient);
    }
    // The blend starts zeroed, so without the service or a default cube the quad is skipped and
    // the probes blend over black.
    if (defaultBlend.cube0.m_ID != 0)
    {
        SetDepthAndCull(material, kFuncAlways, kCullOff);
        material.SetPassOfSubShader(0, passContext, 0);
        device.SetStencilState(
            CreateDeferredStencilState(0x80, 0, kFuncEqual, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep), 128);
        DrawDeferredScreenQuadPerEye(camera, camera.GetNear() * 1.001f);
    }

    // The visible probes, blended over it by their weights.
    dynamic_array<DeferredReflectionProbe> probes(kMemTempJobAlloc);
    if (const CameraReflectionProbes* copy = context.reflectionProbes)
    {
        // The three arrays are read in parallel up to the shortest: 4 boxes, 4 data and 3 flags
        // give 3 probes. The list keeps pointers into the copy's data, which must stay unchanged
        // until the last probe is drawn.
        const size_t count = std::min(copy->boxes.size(), std::min(copy->data.size(), copy->visible.size()));
        for (size_t i = 0; i < count; ++i)
            if (copy->visible[i])
                probes.push_back(DeferredReflectionProbe{copy->boxes[i], &copy->data[i]});
    }
    // Blending depends on the order, so the sort has to come before the draws.
    std::sort(probes.begin(), probes.end(), &CompareReflectionProbes);
    material.SetFloat(FastPropertyName("_SrcBlend"), 5.0f);
    material.SetFloat(FastPropertyName("_DstBlend"), 10.0f);
    for (const DeferredReflectionProbe& probe : probes)
        DrawProbe(context, material, probe, meshes, passContext);

    // The stencil test is switched off and the world matrix put back before the event, so that its
    // command buffers do not inherit the last probe's state.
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
    // A null from RenderDeferredReflections can be passed straight in; the light target is then
    // left as it is.
    if (!reflections || !lightTarget)
        return;
    const ShaderLabShader* lab = material.GetShader() ? material.GetShader()->GetShaderLabShader() : nullptr;
    // The combine is pass 1. A fallback shader with a single pass leaves the light target
    // untouched instead of drawing with a pass that does not exist.
    if (!lab || lab->GetSubShaderCount() == 0 || lab->GetSubShader(0).passes.size() < 2)
        return;
    GfxDevice& device = GetGfxDevice();
    // The blend pair and the keyword below both follow `target.hdr` and have to change together,
    // since one decides how the other's output reaches the light target.
    material.SetFloat(FastPropertyName("_SrcBlend"), target.hdr ? 1.0f : 2.0f);
    material.SetFloat(FastPropertyName("_DstBlend"), target.hdr ? 1.0f : 0.0f);
    PublishDeferredTexture(passContext, "_CameraReflectionsTexture", reflections);
    passContext.properties.SetFloat(FastPropertyName("_LightAsQuad"), 1.0f);
    // This also takes the reflections texture off the colour target, so that the draw can read it.
    BindTarget(lightTarget, target);
    device.SetViewMatrix(context.worldToCamera);
    StencilStateDesc off;
    device.SetStencilState(device.CreateStencilState(off), 0);
    // Set in both cases because the pass context is shared and may still carry the keyword from an
    // earlier draw.
    if (target.hdr)
        passContext.keywords.Enable(kKeywordHDR);
    else
        passContext.keywords.Disable(kKeywordHDR);
    // Comes after the blend factors, texture and keyword, so that the pass is applied with all of
    // them.
    material.SetPassOfSubShader(1, passContext, 0);
    DrawDeferredScreenQuadPerEye(*context.camera, context.camera->GetNear() * 1.001f);
}
