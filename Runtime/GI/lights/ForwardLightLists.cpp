#include "Runtime/GI/lights/ForwardLightLists.h"

#include <algorithm>

#include "Runtime/GI/lights/LightCulling.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/Plane.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"

namespace
{
constexpr int32_t kPairsPerJob = 500;

bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < 0xFFFE;
}

bool BoxInsideSpot(const ActiveLight& light, const AABB& box)
{
    const SharedLightData& data = *light.light;
    const float range = data.type == kLightArea ? data.areaRange : data.range;
    const float nearPlane = std::max(range * 1e-5f, 1e-4f);
    const float farPlane = std::max(nearPlane + 1e-4f, range);
    Matrix4x4f clip;
    clip.MakePerspectiveCotangent(data.spotCotangent, nearPlane, farPlane);
    Matrix4x4f flip;
    flip.MakeScale(Vector3f{1.0f, 1.0f, -1.0f});
    clip.MultiplyInto(flip);
    clip.MultiplyInto(data.worldToLocal);
    Plane planes[kPlaneFrustumCount];
    ExtractFrustumPlanes(clip, planes);
    return AABBInsidePlanes(box, planes, kPlaneFrustumCount);
}

struct ListJob
{
    dynamic_array<RankedLight> entries{kMemTempJobAlloc};
    int32_t first = 0;
    int32_t count = 0;
};

struct ListWork
{
    const RenderNode* nodes = nullptr;
    const ActiveLights* lights = nullptr;
    ForwardLightListTable* out = nullptr;
    // One slice of N offsets, the jobs writing their own ranges of it.
    dynamic_array<uint32_t> offsets = dynamic_array<uint32_t>(kMemTempJobAlloc);
    int32_t groupEnd[5] = {};
    int32_t jobCount = 0;
    ListJob jobs[kMaxJobRanges];
};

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
    job.entries.reserve(size_t(job.count) * 5);
    for (int32_t n = job.first; n < job.first + job.count; ++n)
    {
        const RenderNode& node = work.nodes[n];
        const size_t start = job.entries.size();
        bool offscreen = false;
        for (int32_t k = 0; k < lightCount; ++k)
        {
            const ActiveLight& light = work.lights->lights[size_t(k)];
            const int32_t group = GroupOf(work, k);
            if (!light.light || !LightListTakesLight(light, group, node))
                continue;
            job.entries.push_back({uint32_t(k), ComputeLightImportance(light, node.worldAABB.m_Center)});
            offscreen |= group >= 3;
        }
        std::stable_sort(job.entries.begin() + start, job.entries.end(),
                         [](const RankedLight& a, const RankedLight& b) { return a.importance > b.importance; });
        work.offsets[size_t(n)] = uint32_t(start) | (offscreen ? kLightListOffscreenBit : 0u);
    }
}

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
        const uint32_t base = uint32_t(out.entries.size());
        for (int32_t n = job.first; n < job.first + job.count; ++n)
        {
            const uint32_t o = work->offsets[size_t(n)];
            out.offsets[size_t(n)] = ((o & ~kLightListOffscreenBit) + base) | (o & kLightListOffscreenBit);
        }
        out.entries.insert(out.entries.end(), job.entries.begin(), job.entries.end());
    }
    out.offsets[nodeCount] = uint32_t(out.entries.size());
    delete work;
}
} // namespace

int32_t PerObjectLightListMinimumRange(int32_t nodeCount, int32_t lightCount)
{
    if (nodeCount <= 0 || lightCount <= 0)
        return 1;
    const int64_t pairs = int64_t(nodeCount) * int64_t(lightCount);
    const int64_t batches = (pairs + kPairsPerJob - 1) / kPairsPerJob;
    return std::max<int32_t>(int32_t(nodeCount / batches), 1);
}

bool LightListTakesLight(const ActiveLight& light, int32_t group, const RenderNode& node)
{
    if (node.layer >= 32 || (light.cullingMask & (1u << node.layer)) == 0)
        return false;
    if (IsLightmapped(node) && light.bakeMode != 0)
        return false;
    if (group == 0)
        return true;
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
    if (!(SqrMagnitude(local.m_Extent) > 0.0f))
        return true;
    return SphereIntersectsOrientedBox(local, node.worldMatrix, int(node.transformType), sphere);
}

JobTicket SchedulePerObjectLightLists(const RenderNode* nodes, int32_t nodeCount, const ActiveLights& lights,
                                      ForwardLightListTable& out)
{
    out.entries.clear();
    out.offsets.clear();
    const int32_t lightCount = int32_t(lights.lights.size());
    if (nodeCount <= 0 || lightCount == 0 || !nodes)
    {
        out.offsets.resize_initialized(size_t(std::max(nodeCount, 0)) + 1, 0u);
        return JobTicket();
    }
    ListWork* work = new ListWork();
    work->nodes = nodes;
    work->lights = &lights;
    work->out = &out;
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
    SubmitParallelJob(ticket, &ListJobRun, work, work->jobCount, &MergeLists);
    return ticket;
}
