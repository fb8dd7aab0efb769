// Shadow caster culling. Sections: the per-renderer test, the main-thread
// form, the jobs.
#include "Runtime/GI/shadows/ShadowCasterCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/jobs/JobTicketList.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"

namespace
{
// Adds up the squared distance from the centre to the nearest point of the box, axis by axis; an
// axis on which the centre lies within the box adds nothing. If the box starts 3 away in x and 4
// away in y, the sum is 25, and a radius of 5 just touches.
bool SphereTouchesBox(const Vector3f& center, float radius, const AABB& box)
{
    const Vector3f mn = box.GetMin(), mx = box.GetMax();
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float v = center[i] < mn[i] ? mn[i] - center[i] : (center[i] > mx[i] ? center[i] - mx[i] : 0.0f);
        d2 += v * v;
    }
    return d2 <= radius * radius;
}

void Grow(MinMaxBounds& into, const AABB& box)
{
    into.Encapsulate(box.GetMin());
    into.Encapsulate(box.GetMax());
}

// Empty bounds are skipped, because their placeholder corners would otherwise be taken for real
// points and spoil the union.
void Unite(MinMaxBounds& into, const MinMaxBounds& from)
{
    if (!from.IsValid())
        return;
    into.Encapsulate(from.m_Min);
    into.Encapsulate(from.m_Max);
}

// Gives each usable list room for all its nodes, the worst case, so culling can write without
// checking capacity. Lists without nodes or bounds keep null indices, which is how the later steps
// know to skip them.
void PrepareOutput(const ShadowCasterCullInput& input, ShadowCasterCullOutput& output)
{
    output.Free();
    output.bounds = MinMaxBounds();
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const SceneNodeList& list = input.lists[l];
        if (list.nodes && list.bounds && list.count > 0)
            output.casters[l].Allocate(list.count);
    }
}
} // namespace

// ---------------------------------------------------------------- the per-renderer test

int32_t ShadowCasterCullOutput::CasterCount() const
{
    int32_t n = 0;
    for (const VisibleIndexList& list : casters)
        n += int32_t(list.size);
    return n;
}

void ShadowCasterCullOutput::Free()
{
    for (VisibleIndexList& list : casters)
        if (list.indices)
            list.Free();
}

// A distance of 0 means no limit for that layer. The spherical form measures to the centre of the
// bounds and ignores their size, while the planar form uses the point nearest along the view. With
// a limit of 100 and no offset, a box centred 110 ahead with a half depth of 15 passes the planar
// test (95) and fails the spherical one (110).
bool PassesShadowCullDistance(const ShadowCasterCullInput& input, uint32_t layer, const AABB& bounds)
{
    const float d = input.shadowCullDistances[layer & 31];
    if (d == 0.0f)
        return true;
    if (input.shadowCullSpherical)
        return SqrMagnitude(bounds.m_Center - input.cameraPosition) <= d * d;
    // Not wholly beyond the forward plane moved out to the distance.
    const Vector3f& f = input.cameraForward;
    const float nearest =
        Dot(f, bounds.m_Center - input.cameraPosition) -
        (std::fabs(f.x) * bounds.m_Extent.x + std::fabs(f.y) * bounds.m_Extent.y + std::fabs(f.z) * bounds.m_Extent.z);
    return nearest <= d + input.shadowCullOffset;
}

// Moves each plane into the box's space instead of moving the box, so the box stays tight however
// the renderer is rotated. It fails only when the box is wholly behind one plane, so a box outside
// near a corner can still pass.
bool LocalBoxInsidePlanes(const AABB& localBox, const Matrix4x4f& m, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The plane n.x + d over x = M y: (M^T n).y + (n.t + d).
        const Vector3f& n = planes[i].normal;
        const Vector3f ln(m.Get(0, 0) * n.x + m.Get(1, 0) * n.y + m.Get(2, 0) * n.z,
                          m.Get(0, 1) * n.x + m.Get(1, 1) * n.y + m.Get(2, 1) * n.z,
                          m.Get(0, 2) * n.x + m.Get(1, 2) * n.y + m.Get(2, 2) * n.z);
        const float ld = n.x * m.Get(0, 3) + n.y * m.Get(1, 3) + n.z * m.Get(2, 3) + planes[i].d;
        const Vector3f& c = localBox.m_Center;
        const Vector3f& e = localBox.m_Extent;
        const float centre = ln.x * c.x + ln.y * c.y + ln.z * c.z + ld;
        // The most the box extends along the plane's normal from its centre. A centre at -2 with a
        // reach of 1 is wholly outside, while a reach of 2 touches the plane and passes.
        const float reach = std::fabs(ln.x) * e.x + std::fabs(ln.y) * e.y + std::fabs(ln.z) * e.z;
        if (centre + reach < 0.0f)
            return false;
    }
    return true;
}

// Tests run from cheap flag checks to the box tests, and the first failure ends them. Several
// culling jobs call this at once on the same input, so it must stay free of writes.
bool IsShadowCaster(const ShadowCasterCullInput& input, const SceneNodeList& list, uint32_t i)
{
    const SceneNode& node = list.nodes[i];
    // The layer is checked against 32 before the shift, since shifting a 32-bit value by 32 or
    // more is undefined.
    if (!node.renderer || (node.flags >> SceneNodeFlags::kShadowCastingShift) == 0 || node.layer >= 32 ||
        (input.lightCullingMask & (1u << node.layer)) == 0)
        return false;
    // A baked light's shadows of a lightmapped renderer are in its lightmap.
    if (input.lightIsBaked && node.renderer->GetLightmapIndex() < 0xFFFE)
        return false;
    const AABB& bounds = list.bounds[i];
    if (!PassesShadowCullDistance(input, node.layer, bounds))
        return false;
    if (!AABBInsidePlanes(bounds, input.planes.planes, input.planes.count))
        return false;
    // Directional lights need nothing more: their planes bound the casters.
    // A spot light's frustum also meets the renderer's own box in its space.
    if (input.lightType == 0)
    {
        // The world box comes first because it is already at hand. The local box is the finer
        // test, as a rotated renderer's world box can reach into the frustum where the renderer
        // does not.
        if (!AABBInsidePlanes(bounds, input.spotPlanes, 6))
            return false;
        if (!input.testLocalBounds)
            return true;
        const TransformInfo& info = node.renderer->GetTransformInfoRaw();
        return LocalBoxInsidePlanes(info.localAABB, info.worldMatrix, input.spotPlanes, 6);
    }
    if (input.lightType == 2)
        return SphereTouchesBox(input.lightPosition, input.lightRange, bounds);
    return true;
}

// ---------------------------------------------------------------- the main-thread form

void CullShadowCastersOnMainThread(const ShadowCasterCullInput& input, ShadowCasterCullOutput& output)
{
    // Walks the nodes in order, so each list ends up with rising node indices, the same order the
    // job form produces.
    PrepareOutput(input, output);
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const SceneNodeList& list = input.lists[l];
        VisibleIndexList& out = output.casters[l];
        if (!out.indices)
            continue;
        for (uint32_t i = 0; i < list.count; ++i)
            if (IsShadowCaster(input, list, i))
            {
                out.indices[out.size++] = int32_t(i);
                Grow(output.bounds, list.bounds[i]);
            }
    }
}

// ---------------------------------------------------------------- the jobs

namespace
{
// Where one light's culling writes: the five lists, then the union of their
// casters' bounds (and, for a shadowed light's record, its caster count).
struct CasterCullingTarget
{
    VisibleIndexList* casters = nullptr;
    // Each scheduler fills in just one of `output` and `shadowed`, and UniteListBounds writes to
    // the one that is set.
    ShadowCasterCullOutput* output = nullptr;
    ShadowedLight* shadowed = nullptr;
};

struct CasterCullingJobs;

// One list's split: each range culls into its own stretch of the output
// list with bounds of its own; the completion packs them.
struct CasterCullingJob
{
    // Stays null for a list that was not scheduled, which UniteListBounds uses to leave it out.
    CasterCullingJobs* owner = nullptr;
    int32_t list = 0;
    JobRange ranges[kMaxJobRanges];
    uint32_t counts[kMaxJobRanges] = {};
    MinMaxBounds bounds[kMaxJobRanges];
    int32_t rangeCount = 0;
    // The list's casters' bounds, once packed.
    MinMaxBounds listBounds;
};

// Every list of one light with the input they read (a copy, so the caller's
// may go), freed by the last job.
struct CasterCullingJobs
{
    ShadowCasterCullInput input;
    CasterCullingTarget target;
    CasterCullingJob lists[kVisibleListCount];
};

// Culls one range. It finds at most r.count casters and writes from r.startIndex on, so it cannot
// run into the next range's stretch and needs no lock.
void CullCasterRange(void* userData, unsigned index)
{
    auto* job = static_cast<CasterCullingJob*>(userData);
    const ShadowCasterCullInput& input = job->owner->input;
    const SceneNodeList& list = input.lists[job->list];
    const JobRange& r = job->ranges[index];
    int32_t* write = job->owner->target.casters[job->list].indices + r.startIndex;
    uint32_t n = 0;
    MinMaxBounds bounds;
    const int end = r.startIndex + r.count;
    for (int i = r.startIndex; i < end; ++i)
        if (IsShadowCaster(input, list, uint32_t(i)))
        {
            write[n++] = i;
            Grow(bounds, list.bounds[i]);
        }
    job->counts[index] = n;
    job->bounds[index] = bounds;
}

// Closes the gaps the ranges left, in range order, so the node indices stay sorted. If ranges
// starting at 0 and 100 found 30 and 40 casters, the second 40 move from 100 down to 30 and the
// size becomes 70.
void CompleteCasterRanges(void* userData)
{
    auto* job = static_cast<CasterCullingJob*>(userData);
    VisibleIndexList& out = job->owner->target.casters[job->list];
    uint32_t size = 0;
    for (int i = 0; i < job->rangeCount; ++i)
    {
        const int32_t* from = out.indices + job->ranges[i].startIndex;
        // memmove is needed because the two stretches can overlap: with 95 casters in the first
        // range, the second range's entries move down by only 5.
        if (out.indices + size != from)
            std::memmove(out.indices + size, from, job->counts[i] * sizeof(int32_t));
        size += job->counts[i];
        Unite(job->listBounds, job->bounds[i]);
    }
    out.size = size;
}

// After every list: the lists' bounds, in list order, into the light's.
void UniteListBounds(void* userData)
{
    auto* jobs = static_cast<CasterCullingJobs*>(userData);
    MinMaxBounds all;
    for (CasterCullingJob& job : jobs->lists)
        if (job.owner)
            Unite(all, job.listBounds);
    const CasterCullingTarget& target = jobs->target;
    if (target.output)
        Unite(target.output->bounds, all);
    if (ShadowedLight* shadowed = target.shadowed)
    {
        shadowed->casterBoundsMin = all.m_Min;
        shadowed->casterBoundsMax = all.m_Max;
        uint32_t count = 0;
        for (const VisibleIndexList& list : shadowed->casterLists)
            count += list.size;
        // The sum is right only because every list has been packed by now and has its final size.
        shadowed->casterCount = count;
        shadowed->hasCasters = count > 0 ? 1 : 0;
    }
    // This is the last job to use the block, so it frees it; nothing scheduled here may touch
    // `jobs` afterwards.
    DeleteWithLabel(jobs, kMemTempJobAlloc);
}

// Splits each allocated list into ranges and chains range jobs, packing and the final union. The
// input struct is copied, but the node and bounds arrays it points to are not, so they and the
// target must stay in place until `ticket` completes.
void ScheduleCasterCullingJobs(const ShadowCasterCullInput& input, const CasterCullingTarget& target, JobTicket& ticket)
{
    auto* jobs = NewWithLabel(CasterCullingJobs, kMemTempJobAlloc);
    jobs->input = input;
    jobs->target = target;
    JobTicketList* lists = JobTicketList::Create(kVisibleListCount);
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        if (!target.casters[l].indices)
            continue;
        CasterCullingJob& job = jobs->lists[l];
        job.owner = jobs;
        job.list = l;
        job.rangeCount = SplitJobRanges(job.ranges, int(input.lists[l].count), kShadowCasterCullingGranularity);
        JobTicket listTicket;
        SubmitParallelJob(listTicket, &CullCasterRange, &job, int(job.rangeCount), &CompleteCasterRanges);
        lists->Add(listTicket);
    }
    const JobTicket all = lists->SubmitWaitAll();
    // Submitted even when no list was scheduled, since this job also frees `jobs`. `ticket`
    // belongs to it, so waiting on that one ticket covers the whole chain.
    SubmitJobAfter(ticket, &UniteListBounds, jobs, all);
}
} // namespace

void ScheduleShadowCasterCulling(const ShadowCasterCullInput& input, ShadowCasterCullOutput& output, JobTicket& ticket)
{
    // An earlier culling under this ticket may still be writing to `output`, and PrepareOutput is
    // about to free those lists.
    WaitForJobTicket(ticket);
    PrepareOutput(input, output);
    CasterCullingTarget target;
    target.casters = output.casters;
    target.output = &output;
    ScheduleCasterCullingJobs(input, target, ticket);
}

void ScheduleShadowCasterCulling(const ShadowCasterCullInput& input, ShadowedLight& light)
{
    // The light's previous culling has to finish before its lists are allocated again.
    WaitForJobTicket(light.casterCullingTicket);
    uint32_t counts[kVisibleListCount] = {};
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const SceneNodeList& list = input.lists[l];
        // A list lacking either array counts as empty, so no job will read through a null pointer.
        counts[l] = list.nodes && list.bounds ? list.count : 0;
    }
    AllocateVisibleIndexLists(light.casterLists, counts);
    // The record starts out as having no casters; UniteListBounds overwrites these values when the
    // culling ends.
    light.casterBoundsMin = Vector3f(ShadowedLight::kShadowBoundsEmptyMin, ShadowedLight::kShadowBoundsEmptyMin,
                                     ShadowedLight::kShadowBoundsEmptyMin);
    light.casterBoundsMax = Vector3f(ShadowedLight::kShadowBoundsEmptyMax, ShadowedLight::kShadowBoundsEmptyMax,
                                     ShadowedLight::kShadowBoundsEmptyMax);
    light.casterCount = 0;
    light.hasCasters = 0;
    CasterCullingTarget target;
    target.casters = light.casterLists;
    target.shadowed = &light;
    ScheduleCasterCullingJobs(input, target, light.casterCullingTicket);
}

namespace
{
ShadowCasterPrepareCallback s_PrepareCallbacks[kRendererTypeCount] = {};
} // namespace

// A second registration for the same type replaces the first, and a null callback removes it. A
// type outside the table is refused with false.
bool RegisterShadowCasterPrepareCallback(uint32_t rendererType, ShadowCasterPrepareCallback callback)
{
    if (rendererType >= kRendererTypeCount)
        return false;
    s_PrepareCallbacks[rendererType] = callback;
    return true;
}

ShadowCasterPrepareCallback GetShadowCasterPrepareCallback(uint32_t rendererType)
{
    return rendererType < kRendererTypeCount ? s_PrepareCallbacks[rendererType] : nullptr;
}

// Gathers the casters by renderer type and calls each registered callback once with its whole
// group. It reads the finished lists, so the culling must have completed. A renderer found in more
// than one list is passed on more than once.
void PrepareShadowCasterRenderers(const SceneNodeList (&lists)[kVisibleListCount],
                                  const VisibleIndexList (&casters)[kVisibleListCount],
                                  const SceneCullingParameters& parameters, const Matrix4x4f& lightWorldToLocal)
{
    bool any = false;
    for (ShadowCasterPrepareCallback callback : s_PrepareCallbacks)
        any = any || callback != nullptr;
    // With no callback registered, the grouping would be wasted work.
    if (!any)
        return;
    dynamic_array<BaseRenderer*> byType[kRendererTypeCount];
    for (auto& group : byType)
        group.set_memory_label(kMemTempJobAlloc);
    for (int k = 0; k < kVisibleListCount; ++k)
    {
        const VisibleIndexList& visible = casters[k];
        const SceneNodeList& list = lists[k];
        for (uint32_t i = 0; i < visible.size; ++i)
        {
            const int32_t node = visible.indices[i];
            // Skips an index that does not fit the node list given here, so that a mismatch
            // between the two arguments is not read out of bounds.
            if (node < 0 || uint32_t(node) >= list.count || list.nodes == nullptr)
                continue;
            BaseRenderer* renderer = list.nodes[node].renderer;
            if (renderer == nullptr)
                continue;
            const uint32_t type = renderer->GetRendererType();
            if (type < kRendererTypeCount && s_PrepareCallbacks[type] != nullptr)
                byType[type].push_back(renderer);
        }
    }
    // Callbacks run in rising type order. The arrays they receive are local to this function, so a
    // callback must not keep the pointer.
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        if (!byType[type].empty())
            s_PrepareCallbacks[type](byType[type].data(), int32_t(byType[type].size()), parameters, lightWorldToLocal);
}
