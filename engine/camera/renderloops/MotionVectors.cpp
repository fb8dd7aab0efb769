/*
 * Fills the camera's motion-vector texture and sets it as a shader property for later draws.
 * RenderMotionVectors drives the work: it computes the previous and current view-projection
 * matrices, draws a full-screen quad for the camera's own motion, then gathers the opaque objects
 * that need more than that, sorts them in a job and draws them in ranges on render jobs that wait
 * for the sort. Last, the current matrices go to the camera to serve as the next frame's previous
 * ones. The builtin material is cached in a file-wide variable without a lock, while each render
 * job writes only to its own copy of the pass context.
 */
#include "engine/camera/renderloops/MotionVectors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
constexpr int32_t kMotionVectorFormat = 13; // two half-float channels
constexpr uint32_t kHasLastPositionData = 1u << 9;
// The full-screen draw picks pass 1 or 2 by index, so index 2 has to exist.
constexpr int32_t kMinimumPasses = 3;

Shader* (*s_ShaderGetter)() = nullptr;

// The object lives in labelled memory and must not meet a plain delete: the loop goes back through
// the device's ReleaseAsyncCommandArg, the scratches through GfxDeviceAsyncCommand::Release.
template <class T> T* NewLabelled(MemoryLabel label)
{
    void* memory = ORVEX_MALLOC_ALIGNED(label, sizeof(T), 16);
    return new (memory) T(label);
}
Material* s_Material = nullptr;

Shader* MotionVectorShader()
{
    // A registered getter has the last word: if it returns null, the settings are not asked and
    // the pass counts as unsupported.
    if (s_ShaderGetter)
        return s_ShaderGetter();
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (!settings)
        return nullptr;
    const BuiltinShaderSettings& s = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (s.m_Mode == 0)
        return nullptr;
    return dynamic_object_cast<Shader>(PPtrToObject(s.m_Shader.id));
}

ShaderLabSubShader* ActiveSubShader(Shader* shader)
{
    ShaderLabShader* runtime = shader ? shader->GetShaderLabShader() : nullptr;
    // Null covers a null shader, one without runtime data and one with no subshaders, so callers
    // need a single test.
    return runtime && !runtime->subShaders.empty() ? &runtime->GetActiveSubShader() : nullptr;
}

int32_t FindMotionPass(const ShaderLabSubShader& sub)
{
    for (size_t i = 0; i < sub.passes.size(); ++i)
        if (sub.passes[i]->passType == kPassMotionVectors)
            return int32_t(i);
    return -1;
}

// The hidden builtin material over the motion shader, made once (again when
// the shader changes); none when the shader has too few passes.
Material* MotionVectorMaterial(Shader* shader)
{
    // The cache is keyed by the shader pointer. An old material is destroyed only after the new
    // shader has passed the pass count check, so a rejected shader leaves the earlier material in
    // place.
    if (s_Material && s_Material->GetShader() == shader)
        return s_Material;
    ShaderLabSubShader* sub = ActiveSubShader(shader);
    if (!sub || int32_t(sub->passes.size()) < kMinimumPasses)
    {
        char message[96];
        std::snprintf(message, sizeof message, "This custom render path shader needs to have at least %i passes.",
                      kMinimumPasses);
        ErrorString(message);
        return nullptr;
    }
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = Material::CreateMaterial(shader, 61);
    return s_Material;
}

bool Moved(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The test is absolute and per element: a translation going from 1.0 to 1.00002 counts as
    // moved, one going to 1.000005 does not.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-5f)
            return true;
    return false;
}

// Keeps the sign and the upper seven exponent bits, so a bucket of ordinary values spans a factor
// of four: 2.0 up to just under 8.0 gives 0x40, and 8.0 starts 0x41. A negative distance has the
// sign bit set and lands above the positive ones.
uint32_t TopBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits >> 24;
}

} // namespace

bool MotionVectorDrawsBefore(const RenderObjectData& a, int32_t ia, const RenderObjectData& b, int32_t ib)
{
    if (uint32_t(a.sortingValue) != uint32_t(b.sortingValue))
        return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
    if (int16_t(a.renderQueue) != int16_t(b.renderQueue))
        return int16_t(a.renderQueue) < int16_t(b.renderQueue);
    // Buckets go from near to far, but inside one bucket, with equal geometry keys, the larger
    // distance comes first: 3.0 and 6.0 share 0x40, so 6.0 draws before 3.0, while 9.0 draws after
    // both.
    if (TopBits(a.sortDistance) != TopBits(b.sortDistance))
        return TopBits(a.sortDistance) < TopBits(b.sortDistance);
    if (a.geometryKey != b.geometryKey)
        return a.geometryKey > b.geometryKey;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    if (a.sortField != b.sortField)
        return a.sortField > b.sortField;
    // List indices are unique among the items, so no two of them tie and the result does not
    // depend on the sort being stable.
    return ia < ib;
}

float MotionVectorDepthBias()
{
    // Dynamically batched geometry is drawn again here: pulled slightly
    // nearer so that it passes the depth test against itself.
    return GetForwardRenderLoopSettings().enableDynamicBatching ? -0.001f : 0.0f;
}

namespace
{

// Both eyes' matrices one after the other, as a two-element matrix array.
void PackEyeMatrices(const Matrix4x4f eyes[2], float out[32])
{
    std::memcpy(out, eyes[0].m_Data, sizeof(float) * 16);
    std::memcpy(out + 16, eyes[1].m_Data, sizeof(float) * 16);
}

void SetCameraMatrices(Material& material, const MotionCameraMatrices& m)
{
    // ComputeMotionCameraMatrices leaves the single-view matrices unfilled in single-pass stereo,
    // so only the two arrays are set here.
    if (m.singlePassStereo)
    {
        float previous[32], current[32];
        PackEyeMatrices(m.stereoPreviousVP, previous);
        PackEyeMatrices(m.stereoNonJitteredVP, current);
        material.SetMatrixArray(FastPropertyName("_StereoPreviousVP"), previous, 2);
        material.SetMatrixArray(FastPropertyName("_StereoNonJitteredVP"), current, 2);
        return;
    }
    material.SetMatrix(FastPropertyName("_PreviousVP"), m.previousVP.m_Data);
    material.SetMatrix(FastPropertyName("_NonJitteredVP"), m.nonJitteredVP.m_Data);
    // The camera pass turns screen positions and depth back into world
    // positions with the inverse of this frame's matrix.
    Matrix4x4f inverse;
    // A matrix that cannot be inverted is replaced by identity, so the shader reads defined
    // values.
    if (!Matrix4x4f::InvertGeneral(m.nonJitteredVP, inverse))
        inverse.MakeIdentity();
    material.SetMatrix(FastPropertyName("_NonJitteredInverseVP"), inverse.m_Data);
}

void DrawScreenQuad(GfxDevice& device, float farPlane)
{
    const Matrix4x4f savedView = device.GetViewMatrix(), savedProjection = device.GetProjectionMatrix(),
                     savedWorld = device.GetWorldMatrix();
    Matrix4x4f ortho, identity;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, farPlane);
    identity.MakeIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    // Halfway between the near plane at 0 and the far plane, so neither clips the quad: a far
    // plane of 1000 puts it at z -500.
    const float z = -0.5f * farPlane;
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateTexCoord(0, 0.0f, 0.0f, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, z);
    device.ImmediateTexCoord(0, 0.0f, 1.0f, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, z);
    device.ImmediateTexCoord(0, 1.0f, 1.0f, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, z);
    device.ImmediateTexCoord(0, 1.0f, 0.0f, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, z);
    device.ImmediateEnd();
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
} // namespace

void SetMotionVectorShaderGetter(Shader* (*getter)())
{
    s_ShaderGetter = getter;
    // The cached material was built over the former shader, so it is dropped here and made again
    // when the pass next needs it.
    if (s_Material)
        Object::DestroyObject(s_Material);
    s_Material = nullptr;
}

bool IsMotionVectorRenderingSupported()
{
    Shader* shader = MotionVectorShader();
    return shader && shader->IsSupported() && ActiveSubShader(shader) &&
           GetGfxCaps().SupportsRenderTextureFormat(kMotionVectorFormat);
}

bool CameraWantsMotionVectors(const Camera& camera)
{
    const int32_t mode = camera.GetDepthTextureMode();
    // Both bits are needed: mode 5 passes, mode 4 alone does not. The device check stands before
    // the support check because the latter queries the device's capabilities.
    return (mode & 1) && (mode & 4) && IsGfxDeviceCreated() && IsMotionVectorRenderingSupported();
}

namespace
{
// The eye a stereo camera drawing one eye at a time is drawing, else -1.
int32_t DrawnEye(const Camera& camera)
{
    const int32_t eye = camera.GetStereoEye();
    return camera.IsStereoEnabled() && (eye == 0 || eye == 1) ? eye : -1;
}
} // namespace

void ComputeMotionCameraMatrices(const Camera& camera, MotionCameraMatrices& out)
{
    GfxDevice& device = GetGfxDevice();
    out.singlePassStereo = device.GetSinglePassStereo() != 0;
    if (out.singlePassStereo)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            out.stereoPreviousVP[eye] = camera.GetStereoPreviousViewProjection(eye);
            Matrix4x4f projection = camera.GetStereoProjectionMatrix(eye);
            // The adjustment rewrites the projection in place, so it must come before the product.
            // StoreMotionCameraMatrices saves that product as it is; the previous matrix is
            // therefore already adjusted and must not be adjusted again.
            device.AdjustDeviceProjectionMatrix(projection, false, false);
            MultiplyMatrices4x4(projection, camera.GetStereoViewMatrix(eye), out.stereoNonJitteredVP[eye]);
        }
        return;
    }
    const int32_t eye = DrawnEye(camera);
    out.previousVP = eye >= 0 ? camera.GetStereoPreviousViewProjection(eye) : camera.GetPreviousViewProjection();
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    device.AdjustDeviceProjectionMatrix(projection, false, false);
    MultiplyMatrices4x4(projection, camera.GetWorldToCameraMatrixOnly(), out.nonJitteredVP);
}

void StoreMotionCameraMatrices(Camera& camera, const MotionCameraMatrices& matrices)
{
    if (matrices.singlePassStereo)
    {
        camera.SetStereoCurrentViewProjection(0, matrices.stereoNonJitteredVP[0]);
        camera.SetStereoCurrentViewProjection(1, matrices.stereoNonJitteredVP[1]);
        return;
    }
    // The slot has to match the one ComputeMotionCameraMatrices reads the previous value from, so
    // both choose it through DrawnEye. Mixing the eyes' slots would show the offset between the
    // eyes as motion.
    const int32_t eye = DrawnEye(camera);
    if (eye >= 0)
        camera.SetStereoCurrentViewProjection(eye, matrices.nonJitteredVP);
    else
        camera.SetCurrentViewProjection(matrices.nonJitteredVP);
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (material)
        material->Release();
}

void MotionVectorRenderLoopScratch::ReleaseJobResources()
{
    // The destructor calls this again, so the pointer is cleared to keep the same reference from
    // being given back twice.
    ReleaseRenderLoopContext(context);
    context = nullptr;
}

MotionVectorRenderLoop* CreateMotionVectorRenderLoop(RenderLoopContext& context, SharedMaterialData& builtin,
                                                     Shader* builtinShader, int32_t motionPass,
                                                     const MotionCameraMatrices& matrices)
{
    MotionVectorRenderLoop* loop = NewLabelled<MotionVectorRenderLoop>(kMemTempJobAlloc);
    loop->context = &context;
    // The loop's own reference, given back by its destructor. Items drawn with the builtin pass
    // carry only a bare pointer to this data and depend on it.
    builtin.AddRef();
    loop->material = &builtin;
    loop->singlePassStereo = matrices.singlePassStereo;
    // Items refer to their objects by index into this copy, so its order must not change once the
    // first item is made.
    loop->opaqueCopy = context.opaqueList;
    loop->items.reserve(loop->opaqueCopy.size());
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (size_t k = 0; k < loop->opaqueCopy.size(); ++k)
    {
        const RenderObjectData& object = loop->opaqueCopy[k];
        const RenderNode& node = queue.nodes[object.nodeIndex];
        const uint32_t mode =
            (node.rendererFlags & RendererFlags::kMotionVectorsMask) >> RendererFlags::kMotionVectorsShift;
        // Nothing is drawn for such an object, so its pixels keep what the full-screen pass wrote.
        if (mode == 0)
            continue;
        // A node without a renderer is compared with its own matrix, so Moved is false and only
        // its flags, its own pass or mode 2 can pick it.
        const Matrix4x4f previous =
            node.renderer ? node.renderer->GetTransformInfoRaw().previousWorldMatrix : node.worldMatrix;
        ShaderLabSubShader* own = ActiveSubShader(object.shader);
        const int32_t ownPass = own ? FindMotionPass(*own) : -1;
        // A mode 1 object at rest, with no last positions and no motion pass of its own, is
        // skipped: the camera's motion already describes it. Shift it by 0.5 and it is taken.
        const bool take = (node.rendererFlags & kHasLastPositionData) || ownPass >= 0 ||
                          Moved(node.worldMatrix, previous) || mode == 2;
        if (!take)
            continue;
        MotionVectorItem item;
        // An object's own pass also needs the object's material. Without one the object is still
        // drawn, with the builtin pass.
        if (ownPass >= 0 && object.material)
        {
            item.material = object.material;
            item.shader = object.shader;
            item.subShader = object.subShaderIndex;
            item.passIndex = ownPass;
        }
        else
        {
            item.material = &builtin;
            item.shader = builtinShader;
            item.subShader = 0;
            item.passIndex = motionPass;
        }
        item.listIndex = int32_t(k);
        item.previousVP = matrices.previousVP;
        item.previousM = previous;
        item.nonJitteredVP = matrices.nonJitteredVP;
        // Both sets of matrices are copied in either mode; the draw reads just the set that
        // singlePassStereo selects.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            item.stereoPreviousVP[eye] = matrices.stereoPreviousVP[eye];
            item.stereoNonJitteredVP[eye] = matrices.stereoNonJitteredVP[eye];
        }
        loop->items.push_back(item);
    }
    return loop;
}

void SortMotionVectorItems(MotionVectorRenderLoop& loop)
{
    const dynamic_array<RenderObjectData>& objects = loop.opaqueCopy;
    MotionVectorItem* first = loop.items.data();
    // Only the items move. The objects stay in place, since each comparison looks up its keys
    // there by list index.
    SortRangeWithBudget(
        first, first + loop.items.size(), int64_t(loop.items.size()),
        [&](const MotionVectorItem& a, const MotionVectorItem& b)
        { return MotionVectorDrawsBefore(objects[a.listIndex], a.listIndex, objects[b.listIndex], b.listIndex); });
}

void DrawMotionVectorRange(const MotionVectorRenderLoop& loop, int32_t first, int32_t end,
                           ShaderPassContext& passContext, uint8_t passOption)
{
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    RenderBatcher batcher(queue, false, false, passOption);
    const float depthBias = MotionVectorDepthBias();
    ShaderPropertySheet& sheet = passContext.properties;
    for (int32_t i = first; i < end; ++i)
    {
        const MotionVectorItem& item = loop.items[i];
        // The LOD fade, the transform sign and the property sheet are about to change, so whatever
        // the batcher still holds must go out first with the previous item's values.
        batcher.Flush();
        const RenderObjectData& object = loop.opaqueCopy[item.listIndex];
        const RenderNode& node = queue.nodes[object.nodeIndex];
        const uint32_t mode =
            (node.rendererFlags & RendererFlags::kMotionVectorsMask) >> RendererFlags::kMotionVectorsShift;
        // Only the sign of the fade is passed on: 0.3 becomes 1, -0.3 becomes -1 and 0 stays 0.
        ApplyNodeLODFade(device, passContext, node.lodFade == 0.0f ? 0.0f : (node.lodFade > 0 ? 1.0f : -1.0f));
        SetWorldTransformSign(device, (node.transformType & 4u) != 0);
        sheet.SetFloat(FastPropertyName("_HasLastPositionData"),
                       (node.rendererFlags & kHasLastPositionData) ? 1.0f : 0.0f);
        sheet.SetFloat(FastPropertyName("_ForceNoMotion"), mode == 2 ? 1.0f : 0.0f);
        sheet.SetFloat(FastPropertyName("_MotionVectorDepthBias"), depthBias);
        if (loop.singlePassStereo)
        {
            float previous[32], current[32];
            PackEyeMatrices(item.stereoPreviousVP, previous);
            PackEyeMatrices(item.stereoNonJitteredVP, current);
            sheet.SetArray(FastPropertyName("_StereoNonJitteredVP"), ShaderPropertySheet::kMatrix, current, 2);
            sheet.SetArray(FastPropertyName("_StereoPreviousVP"), ShaderPropertySheet::kMatrix, previous, 2);
        }
        else
        {
            sheet.SetMatrix(FastPropertyName("_NonJitteredVP"), item.nonJitteredVP.m_Data);
            sheet.SetMatrix(FastPropertyName("_PreviousVP"), item.previousVP.m_Data);
        }
        // The object's previous world matrix does not depend on the eye, so both branches share
        // it.
        sheet.SetMatrix(FastPropertyName("_PreviousM"), item.previousM.m_Data);
        batcher.ApplyPassAndRenderNode(passContext, *item.material, item.shader, item.subShader, item.passIndex,
                                       object.nodeIndex, object.subMeshIndex);
    }
    // The loop flushes ahead of each item, so the last one can still be pending here.
    batcher.Flush();
}

int32_t ScheduleMotionVectorJobs(MotionVectorRenderLoop& loop, const JobTicket& fence,
                                 const ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    dynamic_array<RenderJobRange> ranges(kMemTempJobAlloc);
    // The sort may still be running, but it only reorders the items, so their count is settled and
    // the ranges can be cut now. With 4 workers, 1000 items give jobs of 251, 251, 251 and 247;
    // 300 items meet the floor of 128 and give 128, 128 and 44.
    SplitRenderJobRanges(uint32_t(loop.items.size()), std::max(1, JobQueueWorkerCount()), 128, ranges);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(ranges.size());
    for (const RenderJobRange& range : ranges)
    {
        MotionVectorRenderLoopScratch* scratch = NewLabelled<MotionVectorRenderLoopScratch>(kMemTempJobAlloc);
        scratch->passContext.CopyFrom(passContext);
        scratch->context = loop.context;
        // The draws read the node queue through this context, so each job holds a reference of its
        // own until ReleaseJobResources.
        RetainRenderLoopContext(*loop.context);
        scratch->firstItem = int32_t(range.first);
        scratch->endItem = int32_t(range.end);
        scratches.push_back(scratch);
    }
    // The fence holds the draws back until the sort is done; without it a job could read items
    // while they are being moved.
    device.ExecuteAsyncCommands(
        int(scratches.size()),
        [](GfxDeviceAsyncCommand::ArgScratch& base, GfxDeviceAsyncCommand::Arg& arg)
        {
            auto& scratch = static_cast<MotionVectorRenderLoopScratch&>(base);
            DrawMotionVectorRange(static_cast<const MotionVectorRenderLoop&>(arg), scratch.firstItem, scratch.endItem,
                                  scratch.passContext, scratch.options[1]);
        },
        scratches.data(), loop, fence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        GfxDeviceAsyncCommand::Release(scratch);
    return int32_t(scratches.size());
}

namespace
{
void SortMotionVectorJob(void* userData)
{
    SortMotionVectorItems(*static_cast<MotionVectorRenderLoop*>(userData));
}
} // namespace

void RenderMotionVectors(RenderLoopContext& context, ShaderPassContext& passContext)
{
    Camera& camera = *context.camera;
    if (!CameraWantsMotionVectors(camera))
        return;
    Shader* shader = MotionVectorShader();
    ShaderLabSubShader* sub = ActiveSubShader(shader);
    if (!sub || int32_t(sub->passes.size()) < kMinimumPasses)
        return;
    Material* material = MotionVectorMaterial(shader);
    if (!material)
        return;
    MotionCameraMatrices matrices;
    ComputeMotionCameraMatrices(camera, matrices);
    const int32_t motionPass = FindMotionPass(*sub);
    if (motionPass < 0)
        return;

    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Without a target texture there is no depth surface to borrow, and a multisampled one is not
    // borrowed either. Antialiasing 1 shares the target's depth, clears colour only and uses pass
    // 1; antialiasing 4 makes a depth buffer, clears it too and uses pass 2.
    const bool ownDepth = !target || target->GetAntiAliasing() >= 2;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return;
    if (RenderTexture* old = camera.GetMotionVectorTexture())
        pool->ReleaseTempBuffer(old);
    int32_t width = 0, height = 0;
    camera.GetRenderTargetSize(width, height);
    RenderTexture* motion = pool->GetTempBuffer(width, height, ownDepth ? kDepthFormatMin24bits_Stencil : 0,
                                                kMotionVectorFormat, 0, 0, 1, 1, 0);
    // Stored before the checks below, even when null, so the camera does not keep pointing at the
    // texture just given back to the pool.
    camera.SetMotionVectorTexture(motion);
    // Leaving is still simple here: the device's targets and viewport have not been touched, so
    // nothing needs restoring.
    if (!motion || !motion->Create())
        return;
    motion->SetName("Camera MotionVectorsTexture");
    motion->SetFilterMode(0);
    RenderSurfaceBase* color = motion->GetColorSurface();
    RenderSurfaceBase* depth = ownDepth ? motion->GetDepthSurface() : target->GetDepthSurface();
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    SetRenderTargetsFromSurfaces(1, &color, depth, &motion, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, width, height});
    // Own depth starts empty: the scene's depth comes from the depth texture.
    const float zero[4] = {0, 0, 0, 0};
    // Borrowed depth must survive the clear, because it is the scene's own and the object draws
    // that follow are bound to it.
    device.Clear(ownDepth ? kGfxClearAll : kGfxClearColor, zero, 1.0f, 0);

    // The camera's own motion over the whole screen.
    SetCameraMatrices(*material, matrices);
    material->SetPassOfSubShader(ownDepth ? 2 : 1, passContext, 0);
    DrawScreenQuad(device, camera.GetFar());

    // The opaque objects that moved, that draw motion of their own or that
    // ask for it always, over it: sorted in a job, drawn in render jobs.
    MotionVectorRenderLoop* loop =
        CreateMotionVectorRenderLoop(context, *material->AcquireSharedMaterialData(), shader, motionPass, matrices);
    // The loop took its own reference on the builtin material's data.
    loop->material->Release();
    JobTicket sortTicket;
    SubmitJob(sortTicket, &SortMotionVectorJob, loop);
    ScheduleMotionVectorJobs(*loop, sortTicket, passContext);
    // The sort job has only a bare pointer to the loop, so it must finish before this function
    // lets go of the loop.
    WaitForJobTicket(sortTicket);
    device.ReleaseAsyncCommandArg(loop);

    // Back to the camera's target, with the texture for later draws.
    RenderTexture::SetActiveTarget(target, 0, -1, 0, 0);
    device.SetViewport(viewport);
    ShaderTexturePropertyName property{FastPropertyName("_CameraMotionVectorsTexture")};
    SetTextureFromObject(passContext.properties, property, motion->GetInstanceID());
    // Runs only when the pass got this far; the earlier returns leave the camera's stored matrices
    // as they were.
    StoreMotionCameraMatrices(camera, matrices);
}
