/*
 * Draws a camera's nodes with the passes of a replacement shader while each material slot keeps
 * its own material. The path is build, split, draw: the slots that have a matching sub-shader
 * become items, the items are sorted, the sorted array is cut into contiguous ranges, and the
 * ranges are drawn in order. Items refer to nodes by index and to materials by pointer, so the
 * queue and its materials must stay unchanged until the last range is drawn.
 */
#include "engine/camera/renderloops/ReplacementPass.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/strings/CoreString.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/SharedMaterialData.h"

namespace
{
constexpr uint32_t kItemsPerJob = 256;
constexpr int32_t kMaxReplacementJobs = 64;

// An order of the float's bits that sorts as the float does.
uint64_t DepthSortKey(float depth)
{
    // Flipping all bits of a negative and only the sign bit of the rest makes unsigned order match
    // float order: -2 gives 0x3FFFFFFF, -1 gives 0x407FFFFF and 1 gives 0xBF800000. Comparing
    // integers also keeps the sort's ordering valid if a depth is NaN.
    uint32_t bits;
    std::memcpy(&bits, &depth, sizeof bits);
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return bits;
}
} // namespace

namespace
{
void AppendReplacementItem(const RenderNode& node, uint32_t nodeIndex, int32_t j, float depth, Shader& replacement,
                           ShaderTagID tag, dynamic_array<ReplacementPassItem>& out)
{
    SharedMaterialData* material = node.materialSlots[j].sharedMaterial;
    Shader* own = material ? material->shader : nullptr;
    if (!own)
        return;
    // The slot's own shader and the material's override of the tag decide which sub-shader of the
    // replacement is used; a negative result leaves the slot undrawn.
    const int32_t sub = FindReplacementSubShader(*own, &replacement, tag, material->FindTagOverride(tag));
    if (sub < 0)
        return;
    // Slots beyond the last sub-mesh draw that last one again: with 2 sub-meshes starting at 4,
    // slots 0, 1 and 2 draw sub-meshes 4, 5 and 5.
    uint32_t subMesh = uint32_t(j);
    if (node.subMeshCount != 0 && subMesh >= node.subMeshCount)
        subMesh = node.subMeshCount - 1u;
    ReplacementPassItem item;
    // The item's sortKey holds depth, while the node's own sortKey goes into sortingValue, which
    // is compared first.
    item.sortKey = DepthSortKey(depth);
    item.nodeIndex = nodeIndex;
    item.subShaderIndex = sub;
    item.shader = &replacement;
    item.material = material;
    item.materialIndex = uint32_t(j);
    item.lodFade = node.lodFade;
    item.sortingValue = node.sortKey;
    item.sortingGroupWord = node.sortingGroupWord;
    item.intermediateOrder = node.sortField;
    item.subMesh = uint16_t(node.firstSubMesh + subMesh);
    out.push_back(item);
}
} // namespace

void BuildReplacementPassItems(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                               const Matrix4x4f& worldToCamera, Shader& replacement, ShaderTagID tag,
                               dynamic_array<ReplacementPassItem>& out)
{
    out.clear();
    // Nodes from this index on are skipped in both branches.
    const uint32_t nodeCount = queue.GetCallbackNodeFirst();
    if (list)
    {
        // A draw list names its node and material: only those are drawn.
        out.reserve(list->size());
        for (const RenderObjectData& object : *list)
        {
            if (object.nodeIndex >= nodeCount)
                continue;
            const RenderNode& node = queue.nodes[object.nodeIndex];
            if (!node.materialSlots || int32_t(object.materialIndex) >= node.materialCount)
                continue;
            AppendReplacementItem(node, object.nodeIndex, object.materialIndex,
                                  worldToCamera.MultiplyPoint3(node.worldAABB.m_Center).z, replacement, tag, out);
        }
    }
    else
    {
        out.reserve(nodeCount);
        for (uint32_t i = 0; i < nodeCount; ++i)
        {
            const RenderNode& node = queue.nodes[i];
            if (node.materialCount < 1 || !node.materialSlots)
                continue;
            // Shadows-only renderers are not left out here.
            const float depth = worldToCamera.MultiplyPoint3(node.worldAABB.m_Center).z;
            for (int32_t j = 0; j < node.materialCount; ++j)
                AppendReplacementItem(node, i, j, depth, replacement, tag, out);
        }
    }
    // Smaller view-space z comes first within one sortingValue. Slots of one node share a depth,
    // so they tie on all three keys, and the stable sort keeps them in the order they were
    // appended.
    std::stable_sort(out.begin(), out.end(),
                     [](const ReplacementPassItem& a, const ReplacementPassItem& b)
                     {
                         if (a.sortingValue != b.sortingValue)
                             return a.sortingValue < b.sortingValue;
                         if (a.sortKey != b.sortKey)
                             return a.sortKey < b.sortKey;
                         return a.intermediateOrder < b.intermediateOrder;
                     });
}

// Cuts the items into contiguous ranges that cover each item once. Both arrays need room for
// maxJobs entries and at least one, since an empty list still yields one range of zero items.
int32_t SplitReplacementPassJobs(uint32_t itemCount, int32_t deviceJobs, uint32_t* first, uint32_t* count,
                                 int32_t maxJobs)
{
    int32_t jobs = std::min<int32_t>(deviceJobs, int32_t(itemCount / kItemsPerJob + 1));
    // The lower bound of one also keeps the division below from dividing by zero.
    jobs = std::max(1, std::min(jobs, maxJobs));
    const uint32_t per = itemCount / uint32_t(jobs);
    for (int32_t i = 0; i < jobs; ++i)
    {
        first[i] = uint32_t(i) * per;
        // The last range takes the remainder: 1000 items with 3 device jobs give 333, 333 and 334.
        count[i] = i + 1 == jobs ? itemCount - first[i] : per;
    }
    return jobs;
}

void RenderReplacementPassForNodes(Camera& camera, const RenderNodeQueue& queue, Shader& replacement,
                                   const char* tagName, ShaderPassContext& passContext)
{
    RenderReplacementPass(camera, queue, nullptr, replacement, tagName, passContext);
}

void RenderReplacementPass(Camera& camera, const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>* list,
                           Shader& replacement, const char* tagName, ShaderPassContext& passContext)
{
    ShaderLabShader* runtime = replacement.GetShaderLabShader();
    // The device check must come before the device is fetched further down.
    if (!runtime || runtime->GetSubShaderCount() == 0 || !IsGfxDeviceCreated())
        return;
    const ShaderTagID tag = GetShaderTagID(CoreString(tagName ? tagName : ""));
    dynamic_array<ReplacementPassItem> items(kMemTempJobAlloc);
    BuildReplacementPassItems(queue, list, camera.GetWorldToCameraMatrixOnly(), replacement, tag, items);
    if (items.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    uint32_t first[kMaxReplacementJobs], count[kMaxReplacementJobs];
    const int32_t jobs = SplitReplacementPassJobs(
        uint32_t(items.size()), device.GetRenderJobCount(uint32_t(items.size())), first, count, kMaxReplacementJobs);
    // The ranges draw one after another on this thread, each with a batcher
    // of its own, as the jobs would on their devices: the same pixels.
    for (int32_t job = 0; job < jobs; ++job)
    {
        RenderBatcher batcher(queue, false, false, 0);
        device.SetViewMatrix(camera.GetWorldToCameraMatrixOnly());
        for (uint32_t k = first[job]; k < first[job] + count[job]; ++k)
        {
            const ReplacementPassItem& item = items[k];
            // LOD fade and transform sign are device state shared by draws, so anything pending
            // must be drawn before they change for this item.
            batcher.Flush();
            ApplyNodeLODFade(device, passContext, item.lodFade);
            SetWorldTransformSign(device, (queue.nodes[item.nodeIndex].transformType & 4u) != 0);
            // The index was found in this same replacement shader, and negative results never
            // became items.
            ShaderLabSubShader& sub = runtime->GetSubShader(item.subShaderIndex);
            for (size_t pass = 0; pass < sub.passes.size(); ++pass)
                batcher.ApplyPassAndRenderNode(passContext, *item.material, item.shader, item.subShaderIndex,
                                               int32_t(pass), item.nodeIndex, item.subMesh);
        }
        batcher.Flush();
        // The pass context outlives this batcher, so the keyword is cleared to keep it from
        // carrying into the next range or the caller's later draws.
        passContext.keywords.Disable(kKeywordInstancingOn);
    }
}
