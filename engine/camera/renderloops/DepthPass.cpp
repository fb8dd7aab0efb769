/*
 * Turns a render queue, or a list of its objects, into shadow-caster draws that fill the bound
 * depth target. RenderDepthPass gathers the items on the calling thread into a shared DepthPass, a
 * job sorts them, and render jobs then draw consecutive ranges of the sorted array. The jobs read
 * the queue through the DepthPass, while their keyword changes go to a pass context of their own.
 * Drawing must wait for the sort, since a job knows its items by index alone. The sort key merely
 * brings similar draws together; what may share a batch is decided again while drawing.
 */
#include "engine/camera/renderloops/DepthPass.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/camera/renderloops/ReplacementPass.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/SharedMaterialData.h"

namespace
{
// Value of the two-bit field in bits 6 and 7 of a node's renderer flags.
constexpr uint32_t kShadowsOnly = 3;
constexpr uint32_t kTransformOddNegativeScale = 4;
// Inclusive: a material in queue 2500 still draws, one in 2501 does not.
constexpr int32_t kOpaqueQueueLast = 2500;
// Upper limit on the jobs of one pass; it sizes the stack arrays that hold their ranges and
// scratches.
constexpr int32_t kStackScratches = 249;
constexpr int32_t kShadowLightDirectionalType = 1;
constexpr int32_t kHardShadows = 1;

template <class T> T* NewLabelled(MemoryLabel label)
{
    void* memory = ORVEX_MALLOC_ALIGNED(label, sizeof(T), 16);
    return new (memory) T(label);
}

// What the render jobs share: the sorted items and the state the pass was
// built with. The last release destroys it.
struct DepthPass : GfxDeviceAsyncCommand::Arg
{
    explicit DepthPass(MemoryLabel l) : Arg(l), items(l) {}
    // Not owned: the queue has to stay alive and unchanged until the last render job has drawn.
    const RenderNodeQueue* queue = nullptr;
    dynamic_array<DepthPassItem> items;
    JobTicket sortFence;
    Matrix4x4f worldToCamera;
    int32_t shadowProjection = 0;
    uint8_t dynamicBatching = 0;
    uint8_t passOption = 1;
};

// One render job: its range of the items and its own pass context.
struct DepthOrReplacementPassScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit DepthOrReplacementPassScratch(MemoryLabel l) : ArgScratch(l) {}
    void ReleaseJobResources() override { device = nullptr; }
    // A copy for this job, because drawing switches keywords in it while other jobs do the same in
    // theirs.
    ShaderPassContext passContext;
    uint8_t flag = 0;
    int32_t firstItem = 0;
    int32_t itemCount = 0;
};

// The key keeps just a few bits of each value, so different materials of one node can tie; the
// material index then gives them a fixed order.
bool DepthItemLess(const DepthPassItem& a, const DepthPassItem& b)
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return a.materialIndex < b.materialIndex;
}

void SortDepthPassJob(void* userData)
{
    DepthPass& pass = *static_cast<DepthPass*>(userData);
    SortDepthPassItems(pass.items.data(), pass.items.size());
}

// Materials beyond the node's last sub-mesh draw that last one again: with firstSubMesh 3,
// subMeshCount 2 and material index 4 the result is 3 + 1 = 4. A count of zero skips the clamp.
uint32_t ClampedSubMesh(const RenderNode& node, uint32_t materialIndex)
{
    uint32_t subMesh = materialIndex;
    if (node.subMeshCount != 0 && subMesh >= node.subMeshCount)
        subMesh = node.subMeshCount - 1u;
    return node.firstSubMesh + subMesh;
}

// Adds one item, or none when the material does not qualify. The sub-shader index counts within
// the replacement shader if there is one, else within the material's own, so the item stores index
// and shader together.
void AppendDepthItem(const RenderNode& node, uint32_t nodeIndex, int32_t j, float depth,
                     const ShaderReplacement& replacement, dynamic_array<DepthPassItem>& out)
{
    const RenderNodeMaterialSlot& slot = node.materialSlots[j];
    SharedMaterialData* material = slot.sharedMaterial;
    Shader* own = material ? material->shader : nullptr;
    if (!own || MaterialRenderQueue(slot) > kOpaqueQueueLast)
        return;
    const int32_t sub =
        FindReplacementSubShader(*own, replacement.shader, replacement.tagNameId,
                                 replacement.shader ? material->FindTagOverride(replacement.tagNameId) : 0);
    if (sub < 0)
        return;
    Shader* shader = replacement.shader ? replacement.shader : own;
    int32_t casterIndex = 0;
    if (!GetShadowCasterPass(shader->GetShaderLabShader(), sub, &casterIndex))
        return;
    DepthPassItem item;
    item.sortKey = DepthPassSortKey(sub, node, depth, int32_t(material->ownerMaterial));
    item.nodeIndex = nodeIndex;
    item.subShaderIndex = sub;
    item.shader = shader;
    item.materialIndex = uint32_t(j);
    out.push_back(item);
}

// One job's range: each item's shadow-caster pass, runs of the same draw
// state joined into the batcher's batches.
void DrawDepthPassJob(GfxDeviceAsyncCommand::ArgScratch& argScratch, GfxDeviceAsyncCommand::Arg& arg)
{
    auto& scratch = static_cast<DepthOrReplacementPassScratch&>(argScratch);
    const DepthPass& pass = static_cast<const DepthPass&>(arg);
    const RenderNodeQueue& queue = *pass.queue;
    ShaderPassContext& passContext = scratch.passContext;
    GfxDevice& device = GetGfxDevice();
    RenderBatcher batcher(queue, pass.dynamicBatching != 0, true, pass.passOption);
    LODFadeTracker fade;
    StartLODFadeTracker(fade, batcher);
    device.SetViewMatrix(pass.worldToCamera);
    static const int32_t s_ShadowBias = FindBuiltinVectorParam("orvex_LightShadowBias");
    // With a zero bias the caster passes leave surfaces where they are instead of shifting them as
    // for a shadow map. A negative index means the parameter name was not found.
    if (s_ShadowBias >= 0)
        device.SetBuiltinVectorParam(s_ShadowBias, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    SetShadowKeywordBits(passContext, kShadowLightDirectionalType, kHardShadows, pass.shadowProjection, false, true);
    DrawStateKey last;
    // Makes the first item apply its pass whatever an empty key compares equal to.
    bool haveLast = false;
    for (int32_t k = scratch.firstItem; k < scratch.firstItem + scratch.itemCount; ++k)
    {
        const DepthPassItem& item = pass.items[size_t(k)];
        const RenderNode& node = queue.nodes[item.nodeIndex];
        SharedMaterialData* material = node.materialSlots[item.materialIndex].sharedMaterial;
        int32_t casterIndex = 0;
        const ShaderLabPass* caster =
            GetShadowCasterPass(item.shader->GetShaderLabShader(), item.subShaderIndex, &casterIndex);
        const bool mirrored = (node.transformType & kTransformOddNegativeScale) != 0;
        DrawStateKey state;
        state.material = material;
        state.shader = item.shader;
        state.pass = caster;
        // The low 15 bits hold the sub-shader and the rest are flags. A fade of -0.5 sets both
        // fade flags, 0.5 just the first and 0 neither, so nodes fading in opposite directions
        // never share a state.
        state.flagWord = (uint32_t(item.subShaderIndex) & 0x7FFFu) | (mirrored ? kDrawStateOddNegativeScale : 0u) |
                         (node.lodFade != 0.0f ? kDrawStateLODFade : 0u) |
                         (node.lodFade < 0.0f ? kDrawStateLODFadeNegative : 0u);
        TrackNodeLODFade(fade, node.lodFade);
        if (!haveLast || CompareDrawState(state, last) != 0 || !batcher.CanJoin(node))
        {
            // The nodes collected so far belong to the previous state and must go out before
            // keywords, transform sign or pass change.
            batcher.Flush();
            last = state;
            haveLast = true;
            SetLODFadeKeywords(passContext, node.lodFade > 0.0f ? 1 : node.lodFade < 0.0f ? -1 : 0);
            SetWorldTransformSign(device, mirrored);
            batcher.ApplyPass(passContext, *material, item.shader, item.subShaderIndex, casterIndex,
                              uint8_t(node.batchFlags), false);
        }
        // Reached by joining nodes too: they add their geometry to the open batch without applying
        // the pass again.
        batcher.Add(item.nodeIndex, ClampedSubMesh(node, item.materialIndex));
    }
    batcher.Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
}

void ScheduleDepthOrReplacementJobs(DepthPass& pass, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    SubmitJob(pass.sortFence, &SortDepthPassJob, &pass, kJobFlagNoGlobalDependency);
    // Can be read while the sort runs, as sorting reorders the items but does not change their
    // number.
    const uint32_t itemCount = uint32_t(pass.items.size());
    uint32_t first[kStackScratches], count[kStackScratches];
    const int32_t jobs =
        SplitReplacementPassJobs(itemCount, device.GetRenderJobCount(itemCount), first, count, kStackScratches);
    GfxDeviceAsyncCommand::ArgScratch* scratches[kStackScratches];
    for (int32_t i = 0; i < jobs; ++i)
    {
        auto* scratch = NewLabelled<DepthOrReplacementPassScratch>(kMemTempJobAlloc);
        scratch->passContext.CopyFrom(passContext);
        scratch->firstItem = int32_t(first[i]);
        scratch->itemCount = int32_t(count[i]);
        scratches[i] = scratch;
    }
    // The fence holds the draws back until the items are in their final order.
    device.ExecuteAsyncCommands(jobs, &DrawDepthPassJob, scratches, pass, pass.sortFence);
    // The sort job works on a plain pointer and takes no reference, so it must be over before the
    // caller releases the pass.
    WaitForJobTicket(pass.sortFence);
    for (int32_t i = 0; i < jobs; ++i)
        GfxDeviceAsyncCommand::Release(scratches[i]);
}
} // namespace

// Geometry ranks above depth, so items of one mesh stay together and are ordered by depth among
// themselves. The depth bits are sign, exponent and top mantissa bit: -1 gives 0x2FE and -8 gives
// 0x304, so of two negative depths the one nearer zero comes first, while -8 and -11 tie. Mesh ids
// 0x0005 and 0x4005 share the 14-bit field and are told apart by the low 16 bits at the end.
uint64_t DepthPassSortKey(int32_t subShaderIndex, const RenderNode& node, float depth, int32_t materialInstanceID)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &depth, sizeof depthBits);
    const uint64_t geometryHigh = node.subMeshCount == 0 ? 0x3FFFu : (node.meshID & 0x3FFFu);
    return (uint64_t(uint32_t(subShaderIndex) & 0xFFu) << 56) | (geometryHigh << 42) |
           (uint64_t(depthBits >> 22) << 32) | (uint64_t((uint32_t(materialInstanceID) >> 1) & 0xFFu) << 24) |
           (uint64_t(node.firstSubMesh & 0xFFu) << 16) | uint64_t(node.meshID & 0xFFFFu);
}

void BuildDepthPassItems(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                         const Matrix4x4f& worldToCamera, const ShaderReplacement& replacement,
                         dynamic_array<DepthPassItem>& out)
{
    out.clear();
    // Ordinary nodes come before the callback nodes, so the index of the first callback node is
    // also the number of nodes that can be drawn here.
    const uint32_t nodeCount = queue.GetCallbackNodeFirst();
    if (list)
    {
        // A draw list names its node and material: only those are drawn, at
        // the list's own distance.
        out.reserve(list->size());
        for (const RenderObjectData& object : *list)
        {
            if (object.nodeIndex >= nodeCount)
                continue;
            const RenderNode& node = queue.nodes[object.nodeIndex];
            if (!node.materialSlots || int32_t(object.materialIndex) >= node.materialCount)
                continue;
            AppendDepthItem(node, object.nodeIndex, object.materialIndex, object.sortDistance, replacement, out);
        }
        return;
    }
    // A starting size, not a limit: a node with several materials can add several items.
    out.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = queue.nodes[i];
        // Tested on this walk alone; objects named by a list are taken without it.
        if (((node.rendererFlags >> 6) & 3u) == kShadowsOnly)
            continue;
        if (node.materialCount < 1 || !node.materialSlots)
            continue;
        // The centre of the bounds stands for the whole node, so its materials share one depth.
        const float depth = worldToCamera.MultiplyPoint3(node.worldAABB.m_Center).z;
        for (int32_t j = 0; j < node.materialCount; ++j)
            AppendDepthItem(node, i, j, depth, replacement, out);
    }
}

void SortDepthPassItems(DepthPassItem* items, size_t count)
{
    SortRangeWithBudget(items, items + count, int64_t(count), &DepthItemLess);
}

void RenderDepthPass(Camera& camera, const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                     ShaderPassContext& passContext)
{
    // An empty list draws nothing, whereas a null list stands for the whole queue; callers must
    // not pass one for the other.
    if (!IsGfxDeviceCreated() || (list && list->empty()))
        return;
    // A render with a replacement shader draws its depth with it too: each
    // object with its matching sub-shader's caster, one without a match not
    // at all.
    ShaderReplacement replacement;
    if (const CameraCullingResults* results = camera.GetCurrentCullingResults())
        if (results->replacementShader)
        {
            replacement.shader = const_cast<Shader*>(static_cast<const Shader*>(results->replacementShader));
            replacement.tagNameId = results->replacementTag;
        }
    auto* pass = NewLabelled<DepthPass>(kMemTempJobAlloc);
    pass->queue = &queue;
    pass->worldToCamera = camera.GetWorldToCameraMatrixOnly();
    pass->shadowProjection = GetShadowSystemServices().shadowProjection();
    // Needs both the loop setting and a context that does not forbid batching.
    pass->dynamicBatching =
        uint8_t(GetForwardRenderLoopSettings().enableDynamicBatching && passContext.noBatching == 0);
    BuildDepthPassItems(queue, list, pass->worldToCamera, replacement, pass->items);
    if (!pass->items.empty())
        ScheduleDepthOrReplacementJobs(*pass, passContext);
    // Gives up the creator's hold, also when there was nothing to schedule.
    GfxDeviceAsyncCommand::Release(pass);
}

void RenderDepthPassForNodes(Camera& camera, const RenderNodeQueue& queue, ShaderPassContext& passContext)
{
    if (queue.nodes.empty())
        return;
    RenderDepthPass(camera, queue, nullptr, passContext);
}
