// The object half of the deferred paths. Index:
//   - the order of the objects and the stencil references
//   - the loop and its scratches
//   - the preparation (a job) and the sort job
//   - the draws of one range of objects
//   - the G-buffer jobs
#include "engine/camera/renderloops/DeferredGBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/camera/SharedRenderData.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

namespace
{
// Turns a camera's list of render objects into the draws that fill the G-buffer.
// CreateDeferredRenderLoop copies the list into a loop; one job sorts the copy, and a second,
// waiting for it, picks each object's subshader, marks whether it lies within the shadow distance
// and sends what has to be drawn forward to the leftovers. RenderDeferredGBuffer splits the
// objects into ranges, each drawn by a job with its own scratch. Those jobs share the loop and
// only read it, so the preparation has to be finished before they start.
template <class T> T* NewLabelled(MemoryLabel label)
{
    void* memory = ORVEX_MALLOC_ALIGNED(label, sizeof(T), 16);
    return new (memory) T(label);
}

// Keeps the sign and the upper seven of the eight exponent bits, so one step spans a factor of
// four: 2.0 up to just below 8.0 gives 0x40, and 8.0 gives 0x41.
uint32_t TopByte(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits >> 24;
}

bool IsNoLightmap(uint16_t index)
{
    // The alternative marker and every index above it count as no lightmap.
    return index >= kLightmapIndexNoneAlt;
}

// Lit by the scene's light probes: the node samples them and has no lightmap
// of either kind.
bool IsProbeLit(const DeferredRenderLoop& loop, const RenderNode& node, uint32_t lightmapWord)
{
    return loop.lighting.tetrahedra != nullptr && node.lightProbeTetrahedron >= 0 &&
           IsNoLightmap(uint16_t(lightmapWord)) && IsNoLightmap(uint16_t(lightmapWord >> 16));
}

int32_t SubShaderOf(const RenderObjectData& object, int32_t pathSlot)
{
    // The object's own choice wins; -1 means that it has none and the shader's subshader for this
    // path is used. A negative result makes PrepareDeferredObjects leave the object to the forward
    // pass.
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    ShaderLabShader* lab = object.shader ? object.shader->GetShaderLabShader() : nullptr;
    return lab ? lab->pathSubShaders[pathSlot] : -1;
}

void SortJob(void* userData)
{
    SortDeferredObjects(*static_cast<DeferredRenderLoop*>(userData));
}
} // namespace

// ---------------------------------------------------------------- order and stencil

bool CompareDeferredObjects(const RenderObjectData& a, const RenderObjectData& b, bool coarseDistance)
{
    // Sorting value and queue decide before anything else; the keys after them mostly bring
    // objects with shared state together, so that draws can be batched.
    if (uint32_t(a.sortingValue) != uint32_t(b.sortingValue))
        return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
    if (int16_t(a.renderQueue) != int16_t(b.renderQueue))
        return int16_t(a.renderQueue) < int16_t(b.renderQueue);
    const bool sa = a.staticSubMeshCount != 0, sb = b.staticSubMeshCount != 0;
    // Static objects line up by batch, geometry and rising submesh; distance plays no part among
    // them.
    if (sa && sb)
    {
        if (a.batchKey != b.batchKey)
            return a.batchKey < b.batchKey;
        if (a.geometryKey != b.geometryKey)
            return int32_t(a.geometryKey) < int32_t(b.geometryKey);
        return a.subMeshIndex < b.subMeshIndex;
    }
    // Objects with static submeshes go before the rest. Without this split the two kinds would be
    // compared by different keys and the order would contradict itself.
    if (sa != sb)
        return sa;
    // Comparing coarse steps instead of full distances lets objects in the same step still be
    // grouped by lightmap, batch and geometry.
    if (coarseDistance && TopByte(a.sortDistance) != TopByte(b.sortDistance))
        return TopByte(a.sortDistance) < TopByte(b.sortDistance);
    if (a.lightmapWord != b.lightmapWord)
        return a.lightmapWord < b.lightmapWord;
    if (a.batchKey != b.batchKey)
        return a.batchKey < b.batchKey;
    if (a.geometryKey != b.geometryKey)
        return a.geometryKey > b.geometryKey;
    // Equal objects compare false both ways, as a sort requires.
    return a.sortDistance > b.sortDistance;
}

uint32_t DeferredStencilReference(bool bakedLighting, bool insideShadowDistance, uint32_t layer,
                                  const LightLayerStencilBits& bits)
{
    // Bit 7 is set for every object, bit 6 for one without baked lighting and bit 5 for one beyond
    // the shadow distance. Before the layer's bit, baked and inside gives 0x80, unbaked and
    // outside 0xE0.
    return 0x80u | (bakedLighting ? 0u : 0x40u) | (insideShadowDistance ? 0u : 0x20u) | LayerStencilBit(bits, layer);
}

// ---------------------------------------------------------------- loop and scratches

DeferredRenderLoop::DeferredRenderLoop(MemoryLabel l) : Arg(l), objects(l), objectFlags(l), subShaders(l), order(l)
{
    // An inside-out box: the first receiver replaces both ends, and without one the minimum stays
    // above the maximum, which DeferredReceiversOf takes as empty.
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        receiverBounds[i] = inf;
        receiverBounds[i + 3] = -inf;
    }
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    ReleaseDrawLightmaps(lightmaps);
    ReleaseRenderLoopContext(context);
}

void DeferredRenderLoopScratch::ReleaseJobResources()
{
    // Gives back the reference taken when the scratch was made; the pointer is cleared so that the
    // context is not reached through it afterwards.
    ReleaseRenderLoopContext(context);
    context = nullptr;
}

DeferredRenderLoop* CreateDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& list,
                                             dynamic_array<RenderObjectData>& leftovers, int32_t pathSlot,
                                             int32_t passType, bool dynamicBatching)
{
    DeferredRenderLoop* loop = NewLabelled<DeferredRenderLoop>(kMemTempJobAlloc);
    loop->context = &context;
    // Jobs use the loop after this function has returned, so it holds its own reference to the
    // context until its destructor.
    RetainRenderLoopContext(context);
    loop->coarseDistance = CameraOpaqueSortByDistance(context.camera);
    // The objects are copied as bytes into uninitialised storage, so RenderObjectData has to stay
    // trivially copyable. The test for an empty list keeps null pointers away from memcpy.
    loop->objects.resize_uninitialized(list.size());
    if (!list.empty())
        std::memcpy(loop->objects.data(), list.data(), list.size() * sizeof(RenderObjectData));
    // The order starts as the identity and can stay so, because the sort moves the objects
    // themselves.
    loop->order.resize_uninitialized(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        loop->order[i] = int32_t(i);
    // Just the address is kept, so the caller's list has to live until the preparation has run.
    loop->leftovers = &leftovers;
    loop->pathSlot = pathSlot;
    loop->passType = passType;
    // Every object counts as inside the shadow distance until the culling
    // results carry one.
    loop->shadowDistance = std::numeric_limits<float>::infinity();
    loop->flags = dynamicBatching ? kDeferredLoopDynamicBatching : 0;
    CaptureSceneLightingEnvironment(loop->lighting);
    CaptureDrawLightmaps(loop->lightmaps, loop->lightmapData,
                         context.sharedRenderData ? &context.sharedRenderData->lightmaps : nullptr);
    if (Texture2D* cube = GetBlackCubeTexture())
        loop->blackCube = cube->GetTextureID();
    return loop;
}

DeferredRenderLoopScratch* CreateDeferredPrototypeScratch(DeferredRenderLoop& loop, int32_t shadowmaskMode,
                                                          bool mainLightMixedBaked)
{
    // Spans the whole list. It carries the lighting settings that the preparation tests, and
    // RenderDeferredGBuffer copies them into the scratch of each range.
    DeferredRenderLoopScratch* scratch = NewLabelled<DeferredRenderLoopScratch>(kMemTempJobAlloc);
    scratch->context = loop.context;
    RetainRenderLoopContext(*loop.context);
    scratch->first = 0;
    scratch->end = uint32_t(loop.objects.size());
    scratch->shadowmaskMode = shadowmaskMode;
    scratch->mainLightMixedBaked = mainLightMixedBaked ? 1 : 0;
    return scratch;
}

bool DeferredMainLightMixedBaked(const dynamic_array<DeferredLight>& lights)
{
    // The first light marked as main decides; without one the answer is false.
    for (const DeferredLight& light : lights)
        if (light.isMainLight)
            return light.mixedBakedShadows != 0;
    return false;
}

// ---------------------------------------------------------------- preparation and sort

void SortDeferredObjects(DeferredRenderLoop& loop)
{
    // Sorts in place, so it has to run before the preparation: flags and subshaders are stored by
    // position and would otherwise end up with other objects.
    const bool coarse = loop.coarseDistance;
    RenderObjectData* first = loop.objects.data();
    SortRangeWithBudget(first, first + loop.objects.size(), int64_t(loop.objects.size()),
                        [coarse](const RenderObjectData& a, const RenderObjectData& b)
                        { return CompareDeferredObjects(a, b, coarse); });
}

void PrepareDeferredObjects(void* jobData)
{
    const DeferredPrepareJobData& data = *static_cast<const DeferredPrepareJobData*>(jobData);
    DeferredRenderLoop& loop = *data.loop;
    const DeferredRenderLoopScratch& scratch = *data.scratch;
    const RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.nodeQueue;
    const size_t count = loop.objects.size();
    dynamic_array<RenderObjectData>& leftovers = *loop.leftovers;
    // Room for the worst case, in which every object is left over, so that the loop does not
    // reallocate. Entries already in the list are kept.
    leftovers.reserve(leftovers.size() + count);
    loop.hasReceivers.store(0, std::memory_order_relaxed);
    // Both arrays start uninitialised, so every path through the loop has to write entry i of
    // each.
    loop.objectFlags.resize_uninitialized(count);
    loop.subShaders.resize_uninitialized(count);
    // The camera looks down its negative z axis.
    const Vector3f axis(-context.worldToCamera.Get(2, 0), -context.worldToCamera.Get(2, 1),
                        -context.worldToCamera.Get(2, 2));
    const float s = loop.shadowDistance;
    float* bounds = loop.receiverBounds;
    bool leftoverReceivers = false;
    uint32_t layerMask = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectData& object = loop.objects[i];
        const RenderNode& node = queue.nodes[object.nodeIndex];
        const Vector3f ext = node.worldAABB.m_Extent;
        const bool inside = DeferredObjectInShadowDistance(s, object.cameraDepth, axis, ext);
        uint8_t flags = inside ? kDeferredObjectInShadowDistance : 0;
        const bool grows = inside && (node.rendererFlags & RendererFlags::kReceiveShadows) != 0;
        // This comes before the object is classified, so leftovers widen the bounds too; they can
        // still receive shadows in the forward pass.
        if (grows)
        {
            const Vector3f c = node.worldAABB.m_Center;
            const float lo[3] = {c.x - ext.x, c.y - ext.y, c.z - ext.z};
            const float hi[3] = {c.x + ext.x, c.y + ext.y, c.z + ext.z};
            for (int k = 0; k < 3; ++k)
            {
                bounds[k] = std::min(bounds[k], lo[k]);
                bounds[k + 3] = std::max(bounds[k + 3], hi[k]);
            }
        }
        const int32_t sub = SubShaderOf(object, loop.pathSlot);
        loop.subShaders[i] = sub;
        // The negative subshader index is enough to make the draw loop skip this object, so the
        // leftover flag is not set here.
        if (sub < 0)
        {
            loop.objectFlags[i] = flags;
            leftovers.push_back(object);
            leftoverReceivers |= grows;
            continue;
        }
        // Objects with baked lighting the G-buffer cannot keep for the
        // chosen mixed lighting are drawn forward.
        const uint16_t staticIndex = uint16_t(object.lightmapWord);
        // Baked means a static lightmap or light probes; a dynamic lightmap alone does not count.
        const bool baked = IsProbeLit(loop, node, object.lightmapWord) || staticIndex < kLightmapIndexNoneAlt;
        if ((baked && scratch.mainLightMixedBaked) ||
            (staticIndex != kLightmapIndexNone && scratch.shadowmaskMode == 2))
        {
            loop.objectFlags[i] = uint8_t(flags | kDeferredObjectLeftover);
            leftovers.push_back(object);
            leftoverReceivers |= grows;
            continue;
        }
        loop.objectFlags[i] = flags;
        // A shift by 32 or more would be undefined. Leftovers do not get this far, so the stencil
        // bits are chosen from the layers of the objects that stay deferred.
        if (node.layer < 32)
            layerMask |= 1u << node.layer;
    }
    loop.layerStencilBits = BuildLightLayerStencilBits(layerMask, data.excludedLayers);
    // The lights keep their shadow maps for the leftovers' forward pass.
    if (leftoverReceivers)
        loop.hasReceivers.store(1, std::memory_order_release);
}

// Call this once the preparation has finished, since the bounds are plain floats that the job
// writes. Bounds no receiver has touched fail the comparison, and the result then keeps the box it
// was constructed with.
DeferredReceiverBounds DeferredReceiversOf(const DeferredRenderLoop& loop)
{
    DeferredReceiverBounds r;
    const float* b = loop.receiverBounds;
    if (b[0] <= b[3] && b[1] <= b[4] && b[2] <= b[5])
        r.Grow(Vector3f(b[0], b[1], b[2]), Vector3f(b[3], b[4], b[5]));
    r.leftoverReceivers = loop.hasReceivers.load(std::memory_order_acquire) != 0;
    return r;
}

void ScheduleDeferredPreparation(DeferredPrepareJobData& data, JobTicket& sortTicket, JobTicket& prepareTicket)
{
    // The jobs are given addresses, so data and its loop have to live until the preparation is
    // done.
    SubmitJob(sortTicket, &SortJob, data.loop);
    SubmitJobAfter(prepareTicket, &PrepareDeferredObjects, &data, sortTicket);
}

const DeviceStencilState* CreateDeferredGBufferStencilState()
{
    StencilStateDesc desc;
    desc.stencilEnable = true;
    desc.readMask = 0xFF;
    // 0xEF leaves out bit 4 (0x10), so these draws keep whatever that bit holds, while the other
    // seven bits take the reference.
    desc.writeMask = 0xEF;
    // The stencil test lets everything pass, so each pixel that also passes the depth test takes
    // the object's reference, and the last such draw decides.
    desc.stencilFuncFront = desc.stencilFuncBack = kFuncAlways;
    desc.stencilPassOpFront = desc.stencilPassOpBack = kStencilOpReplace;
    return GetGfxDevice().CreateStencilState(desc);
}

// ---------------------------------------------------------------- one range

void DrawDeferredObjectRange(const DeferredRenderLoop& loop, uint32_t first, uint32_t end,
                             ShaderPassContext& passContext, const DeviceStencilState* stencil, int32_t shadowmaskMode,
                             int32_t passType)
{
    // A negative passType selects the loop's own pass type.
    const int32_t drawnType = passType >= 0 ? passType : loop.passType;
    GfxDevice& device = GetGfxDevice();
    const RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.nodeQueue;
    SetLightmapDecodeValues(loop.lightmaps.decode, loop.lightmaps.realtimeDecode, passContext);
    RenderBatcher batcher(queue, (loop.flags & kDeferredLoopDynamicBatching) != 0, true, 0);
    RenderJobProbeState probeState;
    const bool deferredReflections = (loop.flags & kDeferredLoopReflections) != 0;
    StartRenderJobProbeState(probeState, batcher, context.lightProbeVolumes, context.lightProbeVolumeCount,
                             deferredReflections ? nullptr : context.reflectionProbes,
                             loop.lighting.tetrahedra != nullptr);
    if (deferredReflections)
    {
        // The reflections pass adds the probes afterwards: the surfaces take
        // none (a black cube without decode) once for the whole range.
        ReflectionProbeBlend black;
        std::memset(static_cast<void*>(&black), 0, sizeof black);
        black.cube0 = black.cube1 = loop.blackCube;
        probeState.defaultBlend = black;
        probeState.defaultReflectionsOnly = true;
    }
    // With the shadow mask kept in the G-buffer, what lights no lightmap
    // masks comes from the probes' baked occlusion.
    const bool maskInGBuffer = shadowmaskMode == 1;
    ProbesOcclusionTracker occlusion;
    if (maskInGBuffer)
        StartProbesOcclusionTracker(occlusion, batcher);
    LightmapScaleOffsetState lightmapScaleOffsets;
    StartLightmapScaleOffsetState(lightmapScaleOffsets, batcher);
    DrawStateKey last;
    // The range counts positions in loop.order, with end excluded, so neighbouring ranges do not
    // draw an object twice.
    for (uint32_t o = first; o < end; ++o)
    {
        const size_t i = size_t(loop.order[o]);
        const int32_t subShader = loop.subShaders[i];
        // Either mark means that the object was put among the leftovers; drawing it here as well
        // would draw it twice.
        if (subShader < 0 || (loop.objectFlags[i] & kDeferredObjectLeftover))
            continue;
        const RenderObjectData& object = loop.objects[i];
        ShaderLabShader* lab = object.shader ? object.shader->GetShaderLabShader() : nullptr;
        // The index may come from the object itself rather than the shader, so it is checked
        // against the shader's count before use.
        if (!lab || subShader >= lab->GetSubShaderCount() || !object.material)
            continue;
        const RenderNode& node = queue.nodes[object.nodeIndex];
        const uint16_t staticIndex = uint16_t(object.lightmapWord);
        const uint16_t dynamicIndex = uint16_t(object.lightmapWord >> 16);
        const bool lightmapped = !IsNoLightmap(staticIndex);
        const bool probeLit = IsProbeLit(loop, node, object.lightmapWord);
        const bool baked = lightmapped || probeLit;
        // A node with a lightmap of either kind draws on its own: its
        // scale-offsets are its own.
        const bool ownLightmap = lightmapped || !IsNoLightmap(dynamicIndex);
        ApplyRenderJobNodeState(probeState, node, loop.lighting, probeLit);
        // A node without a lightmap that takes no probes is occluded by
        // nothing: the target it writes holds what the last one wrote
        // otherwise.
        if (maskInGBuffer && !lightmapped)
            ApplyNodeProbesOcclusion(occlusion, loop.lighting.probeData, node, probeLit);
        // Instanced draws carry no lightmap or probe values of their own.
        uint8_t batchFlags = uint8_t(node.batchFlags);
        if (baked)
            batchFlags = uint8_t(batchFlags & ~kNodeBatchInstancing);
        // Bit 5 marks what lies beyond the shadow distance; the light
        // pre-pass marks every object that is no receiver within it.
        bool inside = (loop.objectFlags[i] & kDeferredObjectInShadowDistance) != 0;
        // This asks for the loop's pass type and not drawnType, so a caller's passType does not
        // change the marks.
        if (loop.passType == kPassLightPrePassBase)
            inside = inside && (node.rendererFlags & RendererFlags::kReceiveShadows) != 0;
        // The reference also goes into the draw key below: the stencil state is set once per
        // batch, so objects with different marks must not share one.
        const uint32_t reference =
            stencil ? DeferredStencilReference(baked, inside, node.layer, loop.layerStencilBits) : 0u;
        // The sign picks the fade keywords; 0 stands for no fade.
        const int lodSign = node.lodFade > 0.0f ? 1 : (node.lodFade < 0.0f ? -1 : 0);
        DrawStateKey current;
        current.material = object.material;
        current.shader = object.shader;
        // The low 15 bits hold the subshader, the flags above them the mirroring and the fade's
        // presence and sign. The amount of fade is left out, so the key does not part nodes that
        // are at different points of a fade.
        current.flagWord =
            (uint32_t(subShader) & 0x7FFFu) | ((node.transformType & 4u) ? kDrawStateOddNegativeScale : 0u) |
            (node.lodFade != 0.0f ? kDrawStateLODFade : 0u) | (node.lodFade < 0.0f ? kDrawStateLODFadeNegative : 0u);
        current.lightmapWord = object.lightmapWord;
        // Without stencil marks the word still parts baked objects from the
        // others: they never join an instanced batch.
        current.extraWord = stencil ? reference : (baked ? 0u : 0x40u);
        // The object's submesh index is turned into one counted from the node's first submesh: 7
        // with a first submesh of 5 gives 2.
        const uint32_t subMesh = uint32_t(object.subMeshIndex - node.firstSubMesh);
        const ShaderLabSubShader& sub = lab->GetSubShader(subShader);
        // Every pass of the wanted type is drawn, not just the first, unless the material disables
        // it.
        for (size_t j = 0; j < sub.passes.size(); ++j)
        {
            const ShaderLabPass& pass = *sub.passes[j];
            if (pass.passType != drawnType || DeferredMaterialDisablesPass(*object.material, pass))
                continue;
            current.pass = &pass;
            // A batch ends when the node has a lightmap of its own, when the state key differs or
            // when the batcher refuses the node. Otherwise the node joins under the state already
            // set.
            if (ownLightmap || CompareDeferredDrawState(current, last) != 0 || !batcher.CanJoin(node))
            {
                // The flush has to come first: the pending nodes must be drawn with the state they
                // were gathered under, and the calls below replace it.
                batcher.Flush();
                last = current;
                SetLODFadeKeywords(passContext, lodSign);
                // An odd number of negative scale axes reverses the triangles' winding, so the
                // device has to know the sign. The key holds the same bit, which keeps both kinds
                // out of one batch.
                SetWorldTransformSign(device, (node.transformType & 4u) != 0);
                SetNodeLightmapState(loop.lightmapData, staticIndex, dynamicIndex, passContext);
                // Every draw writes the mask target (a target a program
                // leaves unwritten is undefined): the lightmap's mask, or
                // (the default texture bound) the probes' occlusion.
                if (maskInGBuffer)
                    SetShadowMaskTexture(true, loop.lightmapData, staticIndex, passContext);
                SetNodeLightmapScaleOffsets(lightmapScaleOffsets, node);
                // The stencil state is set after the pass and only if the pass was applied. One
                // reference serves the whole batch because the key contains it.
                if (batcher.ApplyPass(passContext, *object.material, object.shader, subShader, int32_t(j), batchFlags,
                                      false) != RenderBatcher::kPassNotApplied &&
                    stencil)
                    device.SetStencilState(stencil, int(reference));
            }
            // Nothing is drawn under a pass that could not be applied.
            batcher.Add(object.nodeIndex, subMesh);
        }
    }
    // The last batch is still pending when the loop ends and would be lost without this.
    batcher.Flush();
    // An instanced batch may have left the keyword on, and the context belongs to the caller,
    // whose next draws must not inherit it.
    passContext.keywords.Disable(kKeywordInstancingOn);
}

// ---------------------------------------------------------------- the G-buffer jobs

void DeferredGBufferJob(DeferredRenderLoopScratch& scratch, DeferredRenderLoop& loop)
{
    // Passes on the scratch's own context and not a shared one, because drawing changes keywords
    // and other ranges may run at the same time.
    DrawDeferredObjectRange(loop, scratch.first, scratch.end, scratch.passContext, scratch.gbufferStencil,
                            scratch.shadowmaskMode);
}

int32_t RenderDeferredGBuffer(DeferredRenderLoop& loop, const DeferredRenderLoopScratch& prototype,
                              const JobTicket& prepareTicket, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const DeviceStencilState* stencil = CreateDeferredGBufferStencilState();
    // The count can be read before the preparation has finished, since neither the sort nor the
    // preparation adds or removes objects in the loop.
    const uint32_t count = uint32_t(loop.objects.size());
    dynamic_array<RenderJobRange> ranges(kMemTempJobAlloc);
    SplitRenderJobRanges(count, ChooseRenderJobCount(count, passContext), ChooseMinItemsPerRenderJob(), ranges);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(ranges.size());
    for (const RenderJobRange& range : ranges)
    {
        DeferredRenderLoopScratch* scratch = NewLabelled<DeferredRenderLoopScratch>(kMemTempJobAlloc);
        // Each range starts from a copy of the caller's state, so the keywords it switches reach
        // neither the other ranges nor the caller.
        scratch->passContext.CopyFrom(passContext);
        scratch->context = loop.context;
        // One reference per scratch, given back in ReleaseJobResources, keeps the context alive
        // for as long as a range may need it.
        RetainRenderLoopContext(*loop.context);
        scratch->gbufferStencil = stencil;
        scratch->shadowmaskMode = prototype.shadowmaskMode;
        scratch->mainLightMixedBaked = prototype.mainLightMixedBaked;
        scratch->first = range.first;
        scratch->end = range.end;
        scratches.push_back(scratch);
    }
    // The preparation's ticket is handed over because the ranges read the flags and subshaders it
    // writes. The lambda captures nothing, so whatever a range needs has to travel in its scratch
    // or in the loop.
    device.ExecuteAsyncCommands(
        int(scratches.size()),
        [](GfxDeviceAsyncCommand::ArgScratch& scratch, GfxDeviceAsyncCommand::Arg& arg) {
            DeferredGBufferJob(static_cast<DeferredRenderLoopScratch&>(scratch), static_cast<DeferredRenderLoop&>(arg));
        },
        scratches.data(), loop, prepareTicket);
    // Gives up this function's hold on the scratches; after the loop the pointers must not be
    // followed, and just their number is still used.
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        GfxDeviceAsyncCommand::Release(scratch);
    return int32_t(scratches.size());
}
