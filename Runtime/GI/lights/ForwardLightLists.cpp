/*
 * Decides which render nodes of a camera need their own light lists and builds those lists in
 * parallel. SchedulePerObjectLightLists marks the nodes, cuts them into ranges and hands one
 * allocated ListWork to the jobs. Each job tests its marked nodes against the lights, ranks the
 * hits and keeps them in its own array, with offsets counted from that array's start. MergeLists
 * then joins the arrays, rebases the offsets and frees the shared work, so it has to run after the
 * last job.
 */
#include "Runtime/GI/lights/ForwardLightLists.h"

#include <algorithm>

#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_bitset.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/Plane.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/SharedMaterialData.h"

namespace
{
constexpr int32_t kPairsPerJob = 500;

// 0xFFFE and 0xFFFF both count as not lightmapped here, while the test for few targets in
// NodeTakesPerObjectLights leaves out 0xFFFF alone.
bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < 0xFFFE;
}

// Turns the spot's cone into frustum planes in world space and tests the world box against them.
// It dereferences light.light, so the caller has to check that first.
bool BoxInsideSpot(const ActiveLight& light, const AABB& box)
{
    const SharedLightData& data = *light.light;
    const float range = data.type == kLightArea ? data.areaRange : data.range;
    // The two planes stay apart and off zero even without a range: range 10 gives 1e-4 and 10,
    // range 0 gives 1e-4 and 2e-4.
    const float nearPlane = std::max(range * 1e-5f, 1e-4f);
    const float farPlane = std::max(nearPlane + 1e-4f, range);
    Matrix4x4f clip;
    clip.MakePerspectiveCotangent(data.spotCotangent, nearPlane, farPlane);
    Matrix4x4f flip;
    // Negates z between the light's own space, where it shines along +z, and the projection, which
    // looks down -z.
    flip.MakeScale(Vector3f{1.0f, 1.0f, -1.0f});
    clip.MultiplyInto(flip);
    clip.MultiplyInto(data.worldToLocal);
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(clip, planes);
    return AABBInsidePlanes(box, planes, kPlaneFrustumCount);
}

// One job's node range and its results. Each job appends to its own array, so the jobs need no
// lock.
struct ListJob
{
    dynamic_array<RankedLight> entries{kMemTempJobAlloc};
    int32_t first = 0;
    int32_t count = 0;
};

struct ListWork
{
    explicit ListWork(int32_t nodeCount) : wanted(size_t(nodeCount), false, kMemTempJobAlloc) {}
    // One bit per node: whether it takes a list at all.
    dynamic_bitset wanted;
    // Borrowed, not copied: the nodes, the lights and the table must stay in place until
    // MergeLists has run.
    const RenderNode* nodes = nullptr;
    const ActiveLights* lights = nullptr;
    ForwardLightListTable* out = nullptr;
    // One slice of N offsets, the jobs writing their own ranges of it.
    dynamic_array<uint32_t> offsets = dynamic_array<uint32_t>(kMemTempJobAlloc);
    // Running totals of the five group sizes: group g ends just before light groupEnd[g] and
    // starts where the group before it ended.
    int32_t groupEnd[5] = {};
    int32_t jobCount = 0;
    ListJob jobs[kMaxJobRanges];
};

// Steps over empty groups: counts 1, 2, 3, 0, 1 give the ends 1, 3, 6, 6, 7, so index 6 belongs to
// group 4. An index past the last end also gives 4.
int32_t GroupOf(const ListWork& work, int32_t index)
{
    int32_t g = 0;
    while (g < 4 && index >= work.groupEnd[g])
        ++g;
    return g;
}

void ListJobRun(void* userData, unsigned index)
{
    ListWork& work = *static_cast<ListWork*>(userData);
    ListJob& job = work.jobs[index];
    const int32_t lightCount = int32_t(work.lights->lights.size());
    // Room for five lights per node up front; the array still grows if the nodes take more.
    job.entries.reserve(size_t(job.count) * 5);
    for (int32_t n = job.first; n < job.first + job.count; ++n)
    {
        const RenderNode& node = work.nodes[n];
        const size_t start = job.entries.size();
        bool offscreen = false;
        if (!work.wanted.test(size_t(n)))
        {
            // Storing the start without adding entries makes the list empty, since the next node
            // starts at the same place.
            work.offsets[size_t(n)] = uint32_t(start);
            continue;
        }
        for (int32_t k = 0; k < lightCount; ++k)
        {
            const ActiveLight& light = work.lights->lights[size_t(k)];
            const int32_t group = GroupOf(work, k);
            if (!light.light || !LightListTakesLight(light, group, node))
                continue;
            job.entries.push_back({uint32_t(k), ComputeLightImportance(light, node.worldAABB.m_Center)});
            offscreen |= group >= 3;
        }
        // Sorts this node's entries alone, leaving earlier nodes' lists untouched. Equal
        // importances keep the order of the lights.
        std::stable_sort(job.entries.begin() + start, job.entries.end(),
                         [](const RankedLight& a, const RankedLight& b) { return a.importance > b.importance; });
        // The start counts from this job's own array, as the sizes of the earlier jobs' arrays are
        // not known yet; MergeLists adds them.
        work.offsets[size_t(n)] = uint32_t(start) | (offscreen ? kLightListOffscreenBit : 0u);
    }
}

// Joins the jobs' arrays in job order and takes over ownership of the work, which it destroys at
// the end.
void MergeLists(void* userData)
{
    ListWork* work = static_cast<ListWork*>(userData);
    ForwardLightListTable& out = *work->out;
    size_t total = 0;
    for (int32_t j = 0; j < work->jobCount; ++j)
        total += work->jobs[j].entries.size();
    const size_t nodeCount = work->offsets.size();
    out.entries.reserve(total);
    out.offsets.resize_uninitialized(nodeCount + 1);
    for (int32_t j = 0; j < work->jobCount; ++j)
    {
        const ListJob& job = work->jobs[j];
        // Entries of the earlier jobs come first, so their number shifts this job's offsets. With
        // 12 entries already merged, a local 0x80000003 becomes 0x8000000F: the bit is taken off,
        // 12 is added, and the bit is put back.
        const uint32_t base = uint32_t(out.entries.size());
        for (int32_t n = job.first; n < job.first + job.count; ++n)
        {
            const uint32_t o = work->offsets[size_t(n)];
            out.offsets[size_t(n)] = ((o & ~kLightListOffscreenBit) + base) | (o & kLightListOffscreenBit);
        }
        out.entries.insert(out.entries.end(), job.entries.begin(), job.entries.end());
    }
    // The closing offset gives the last node's list its end, so readers need no special case for
    // it.
    out.offsets[nodeCount] = uint32_t(out.entries.size());
    // The work was built by placement new in raw memory, so its destructor must run by hand to
    // release the arrays before the block itself is freed.
    work->~ListWork();
    ORVEX_FREE(kMemTempJobAlloc, work);
}
} // namespace

// 1000 nodes and 10 lights make 10000 pairs, 20 batches and so 50 nodes a job. 3 nodes and 1000
// lights make 6 batches; 3 / 6 rounds down to 0 and is raised to 1. The product is 64-bit so that
// large counts do not overflow.
int32_t PerObjectLightListMinimumRange(int32_t nodeCount, int32_t lightCount)
{
    if (nodeCount <= 0 || lightCount <= 0)
        return 1;
    const int64_t pairs = int64_t(nodeCount) * int64_t(lightCount);
    const int64_t batches = (pairs + kPairsPerJob - 1) / kPairsPerJob;
    return std::max<int32_t>(int32_t(nodeCount / batches), 1);
}

// Runs the cheap rejections first and the exact shape test last.
bool LightListTakesLight(const ActiveLight& light, int32_t group, const RenderNode& node)
{
    // The layer is checked before the shift, because shifting a 32-bit value by 32 or more is
    // undefined.
    if (node.layer >= 32 || (light.cullingMask & (1u << node.layer)) == 0)
        return false;
    // A light with a non-zero bakeMode is left out for lightmapped nodes.
    if (IsLightmapped(node) && light.bakeMode != 0)
        return false;
    if (group == 0)
        return true;
    // The box overlap spares most distant spots the cost of building planes, and the pointer check
    // has to come before BoxInsideSpot.
    if (group == 1 || group == 3)
        return AABBOverlap(light.bounds, node.worldAABB) && light.light && BoxInsideSpot(light, node.worldAABB);
    Sphere sphere;
    sphere.center = Vector3f{light.boundingSphere[0], light.boundingSphere[1], light.boundingSphere[2]};
    sphere.radius = light.boundingSphere[3];
    if (!SphereIntersectsAABB(node.worldAABB, sphere))
        return false;
    // The world box of a turned object reaches past its corners: the exact
    // test is against the object's own box under its world matrix. Nodes
    // that keep no local box (particles build theirs in world space) have
    // only the world box to go by.
    if (!node.renderer)
        return true;
    const AABB& local = node.renderer->GetTransformInfoRaw().localAABB;
    // Without a usable local extent, the world box test that has just passed decides.
    if (!(SqrMagnitude(local.m_Extent) > 0.0f))
        return true;
    return SphereIntersectsOrientedBox(local, node.worldMatrix, int(node.transformType), sphere);
}

bool NodeTakesPerObjectLights(int32_t renderingPath, const RenderNode& node, bool mainLightMixed,
                              int32_t simultaneousTargets)
{
    // The forward and vertex-lit paths light every node per object.
    if (renderingPath == 0 || renderingPath == 1)
        return true;
    // The deferred paths light per object only what they draw forward, or
    // what their buffers cannot light: baked lighting beyond what four
    // targets keep, the main light's mixed share, a node that asks for it,
    // a material past the opaque queues or without a pass for the path.
    if (simultaneousTargets <= 4 && node.lightmapIndex != 0xFFFF)
        return true;
    if (mainLightMixed && node.lightmapIndex < 0xFFFE)
        return true;
    // Path 2 looks up sub-shader slot 3; the remaining path looks up slot 4.
    const int32_t pathSlot = renderingPath == 2 ? 3 : 4;
    for (int32_t m = 0; m < node.materialCount && node.materialSlots; ++m)
    {
        const RenderNodeMaterialSlot& slot = node.materialSlots[m];
        // Queue 2500 itself can stay deferred; 2501 takes a list. One such material is enough for
        // the whole node.
        if (MaterialRenderQueue(slot) > 2500)
            return true;
        Shader* shader = slot.sharedMaterial ? slot.sharedMaterial->shader : nullptr;
        ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
        // A slot without a material or shader ends up here too and gives the node a list.
        if (!lab || lab->pathSubShaders[pathSlot] == -1)
            return true;
    }
    return false;
}

JobTicket SchedulePerObjectLightLists(int32_t renderingPath, const RenderNode* nodes, int32_t nodeCount,
                                      const ActiveLights& lights, ForwardLightListTable& out)
{
    out.entries.clear();
    out.offsets.clear();
    const int32_t lightCount = int32_t(lights.lights.size());
    if (nodeCount <= 0 || lightCount == 0 || !nodes)
    {
        // Zero offsets for each node plus the closing one let readers use offsets[i + 1] here as
        // well.
        out.offsets.resize_initialized(size_t(std::max(nodeCount, 0)) + 1, 0u);
        return JobTicket();
    }
    void* memory = ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ListWork), alignof(ListWork));
    ListWork* work = new (memory) ListWork(nodeCount);
    // Looks at the first light alone, as the directional group comes first in the array.
    const bool mainLightMixed = lights.hasMainLight && lights.numDirLights > 0 && lights.lights[0].bakeMode == 1;
    const int32_t targets = IsGfxDeviceCreated() ? GetGfxCaps().maxMRTs : 1;
    // Marks the nodes before the jobs start, so that the jobs read a finished bit set and do not
    // look at materials.
    for (int32_t n = 0; n < nodeCount; ++n)
        if (NodeTakesPerObjectLights(renderingPath, nodes[n], mainLightMixed, targets))
            work->wanted.set(size_t(n), true);
    work->nodes = nodes;
    work->lights = &lights;
    work->out = &out;
    // Sized before the jobs start: they write to separate elements, and the array must not move
    // under them.
    work->offsets.resize_initialized(size_t(nodeCount), 0u);
    const int32_t counts[5] = {lights.numDirLights, lights.numSpotLights, lights.numPointLights,
                               lights.numOffScreenSpotLights, lights.numOffScreenPointLights};
    int32_t end = 0;
    for (int g = 0; g < 5; ++g)
        work->groupEnd[g] = end += counts[g];
    JobRange ranges[kMaxJobRanges];
    work->jobCount = SplitJobRanges(ranges, nodeCount, PerObjectLightListMinimumRange(nodeCount, lightCount));
    for (int32_t j = 0; j < work->jobCount; ++j)
    {
        work->jobs[j].first = ranges[j].startIndex;
        work->jobs[j].count = ranges[j].count;
    }
    JobTicket ticket;
    // From here the work belongs to the jobs and MergeLists, which frees it, so it must not be
    // touched after this call.
    SubmitParallelJob(ticket, &ListJobRun, work, work->jobCount, &MergeLists);
    return ticket;
}
