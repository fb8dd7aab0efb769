/*
 * Owns what one camera's culling produces and runs the jobs that fill it. Per-list visible index
 * arrays are allocated to the size of their node lists, parallel ranges write survivors into their
 * own slices, and a completion step closes the gaps in node order. Later steps read those arrays:
 * the split by renderer type, the numbering of shadow casters and the render data shared by a
 * camera's loops. The jobs keep raw pointers to the results and parameters, so both must stay in
 * place until the tickets are waited for, as the destructor does before it frees the lists. Light
 * culling ends here too, by linking visible lights to shadow records.
 */
#include "engine/camera/CameraCullingResults.h"

#include "engine/camera/OcclusionCulling.h"
#include "engine/camera/ReflectionProbeCulling.h"
#include "engine/camera/RenderNodePreparation.h"
#include "engine/camera/SharedRenderData.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"

// The old array goes first, so a list can be allocated again for another cull. A count of 0 or a
// null allocation leaves capacity 0, which ScheduleSceneNodeCulling takes as no room and culls
// nothing. The new entries are uninitialised; only those below size may be read.
void VisibleIndexList::Allocate(uint32_t count)
{
    Free();
    indices =
        count ? static_cast<int32_t*>(AllocateWithLabel(size_t(count) * 4, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__))
              : nullptr;
    capacity = indices ? count : 0;
    size = 0;
}

void VisibleIndexList::Free()
{
    if (indices)
        FreeWithLabel(indices, kMemTempJobAlloc);
    indices = nullptr;
    size = capacity = 0;
}

void AllocateVisibleIndexLists(VisibleIndexList (&lists)[kVisibleListCount],
                               const uint32_t (&counts)[kVisibleListCount])
{
    for (int i = 0; i < kVisibleListCount; ++i)
        lists[i].Allocate(counts[i]);
}

// Resets the layer mode, the LOD fields and the scene mask as well as storing its arguments, so it
// has to run before the caller fills those, as Camera::PrepareCullingParameters does.
void SceneCullingParameters::SetCameraParameters(const LODParameters& lod, uint32_t mask, const Plane* planes,
                                                 int32_t planeCount)
{
    lodParameters = lod;
    // Planes beyond the fixed array are dropped, which can only let more through, since each plane
    // only rejects.
    if (planeCount > kMaxCullingPlanes)
        planeCount = kMaxCullingPlanes;
    for (int32_t i = 0; i < planeCount; ++i)
        cullingPlanes[i] = planes[i];
    cullingPlaneCount = planeCount;
    cullingMask = mask;
    // Only bit 63 is set, so a node or probe whose sceneHandle lacks that bit is rejected until
    // the caller puts another scene's mask here.
    sceneCullingMask = uint64_t(1) << 63;
    layerCullMode = kLayerCullNone;
    lodData = nullptr;
    lodDataCount = 0;
    lodManagers = nullptr;
    lodManagerCount = 0;
}

CameraCullingResults::CameraCullingResults() : flaggedRenderers(kMemTempJobAlloc), newlyVisible(kMemTempJobAlloc)
{
    // The array's lists are default-constructed, so each gets its memory label here, before it
    // holds anything.
    for (auto& list : perTypeRenderers)
        list.set_memory_label(kMemTempJobAlloc);
    parameters = SceneCullingParameters();
}

CameraCullingResults::~CameraCullingResults()
{
    // The jobs write into the arrays released below and hold pointers to this object, so the waits
    // come before any release.
    WaitForCullingJobs();
    ReleaseSharedRenderData();
    IOcclusionCulling* occlusion = GetOcclusionCullingInterface();
    if (occlusionQuery && occlusion)
        occlusion->ReleaseQuery(occlusionQuery);
    occlusionQuery = nullptr;
    for (size_t i = 0; i < shadowedLights.size(); ++i)
    {
        ShadowedLight& light = shadowedLights[i];
        for (VisibleIndexList& list : light.casterLists)
            list.Free();
        if (light.occlusionHandle && occlusion)
            occlusion->ReleaseHandle(light.occlusionHandle);
        light.occlusionHandle = nullptr;
    }
    for (VisibleIndexList& list : visible)
        list.Free();
    if (shadowCullingData)
    {
        // The object was built by placement new in labelled memory, so it is destroyed by hand and
        // its memory returned under the same label.
        shadowCullingData->~ShadowCullingData();
        FreeWithLabel(shadowCullingData, kMemTempJobAlloc);
        shadowCullingData = nullptr;
    }
    // The arrays go in reverse field order with the members; the visible
    // lights drop their references as they go.
}

// Also clears the light counters and the occlusion state for a new cull. Without occlusion data it
// returns with list 0 unallocated; AllocateSceneVisibleLists must follow, since it reads
// occlusionQuery to decide who sizes that list.
void AllocateOcclusionVisibleList(CameraCullingResults& results, const void* occlusionData)
{
    VisibleLightList& lights = results.visibleLights;
    lights.numDirLights = lights.numSpotLights = lights.numPointLights = 0;
    lights.numOffScreenSpotLights = lights.numOffScreenPointLights = 0;
    results.occlusionQuery = nullptr;
    results.occlusionEnabled = 0;
    IOcclusionCulling* occlusion = occlusionData ? GetOcclusionCullingInterface() : nullptr;
    if (!occlusion)
        return;
    // Sized by what the occlusion query may return, not by a node count. If no query comes of it,
    // AllocateSceneVisibleLists replaces this array with one of the scene's size.
    results.visible[0].Allocate(occlusion->GetMaxVisibleCount(occlusionData));
    results.occlusionQuery = occlusion->CreateQuery(occlusionData);
    results.occlusionEnabled = results.occlusionQuery ? 1 : 0;
}

namespace
{
// Flattens lists 1 and up into one numbering: a node's number is its index plus the node counts of
// the lists before it. With 100 nodes in list 1 and 20 in list 2, node 5 of list 2 becomes 105 and
// node 3 of list 3 becomes 123. List 0 takes no part.
void PrepareShadowCasterLists(void* userData)
{
    CameraCullingResults& results = *static_cast<CameraCullingResults*>(userData);
    const SceneCullingParameters& p = results.parameters;
    uint32_t total = 0;
    for (int l = 1; l < kVisibleListCount; ++l)
        total += results.visible[l].size;
    results.shadowCasterIndices.resize_uninitialized(total);
    // Two corners per caster: the one at position 4 has its minimum at 8 and its maximum at 9.
    results.shadowCasterBounds.resize_uninitialized(size_t(total) * 2);
    uint32_t at = 0, offset = 0;
    for (int l = 1; l < kVisibleListCount; ++l)
    {
        const VisibleIndexList& list = results.visible[l];
        const SceneNodeList& nodes = p.renderers[l];
        for (uint32_t i = 0; i < list.size; ++i, ++at)
        {
            const int32_t node = list.indices[i];
            results.shadowCasterIndices[at] = node + int32_t(offset);
            const AABB& box = nodes.bounds[node];
            results.shadowCasterBounds[size_t(at) * 2] = box.GetMin();
            results.shadowCasterBounds[size_t(at) * 2 + 1] = box.GetMax();
        }
        // Advances by all nodes of the list, not just the visible ones, so numbers from different
        // lists cannot collide.
        offset += nodes.count;
    }
}
} // namespace

// The job reads the visible lists and the nodes' bounds when it runs, so the dependency must cover
// whatever still writes them, and the bounds must not move before the ticket is done.
void ScheduleShadowCasterListPreparation(CameraCullingResults& results, const JobTicket& dependency)
{
    SubmitJobAfter(results.shadowListPreparationTicket, &PrepareShadowCasterLists, &results, dependency);
}

SharedRenderData& CameraCullingResults::GetSharedRenderData(uint32_t prepareFlags, const RenderListSortView* listView)
{
    // The data is built once. Later calls get the same object whatever flags or list view they
    // pass, until ReleaseSharedRenderData clears it.
    if (sharedRenderData)
        return *sharedRenderData;
    sharedRenderData = CreateSharedRenderData();
    PrepareCameraRenderNodes(*this, prepareFlags, sharedRenderData->queue, listView);
    // The visible lights are complete once light culling's completion ran;
    // the copy holds its own references.
    WaitForJobTicket(lightCullingCompletionTicket);
    visibleLights.CopyTo(sharedRenderData->visibleLights);
    // The lighting jobs: each main-queue node's lights, from the lights the
    // camera's culling kept (the forward and vertex-lit paths read them).
    if (const auto schedule = GetCameraLightingServices().schedulePerObjectLights)
    {
        // The scheduler gets a raw pointer to the nodes, so the queue is filled before this point
        // and must not be resized while the lighting jobs run.
        RenderNodeQueue& queue = sharedRenderData->queue;
        schedule(*this, queue.nodes.data(), int32_t(queue.nodes.size()));
        // Copied after the scheduler ran, so the render data holds the ticket as the scheduler
        // left it.
        sharedRenderData->lightingJobTicket = visibleLights.listTicket;
    }
    // The reflection probes as the manager holds them now, each marked seen
    // or not by this camera's parameters; without a manager, the culling's
    // copy.
    CameraReflectionProbes& probes = sharedRenderData->reflectionProbes;
    const auto copyProbes = GetCameraLightingServices().copyReflectionProbes;
    if (!copyProbes || !copyProbes(parameters, probes))
    {
        probes.boxes.assign(reflectionProbes.boxes.begin(), reflectionProbes.boxes.end());
        probes.data.assign(reflectionProbes.data.begin(), reflectionProbes.data.end());
        probes.visible.assign(reflectionProbes.visible.begin(), reflectionProbes.visible.end());
        probes.defaultBlend = reflectionProbes.defaultBlend;
        probes.filled = reflectionProbes.filled;
    }
    // The scene's lightmaps as they stand now, held for the render's loops.
    if (const auto acquire = GetForwardLightingServices().acquireLightmaps)
        acquire(sharedRenderData->lightmaps);
    sharedRenderData->sortingGroups.assign(sortingGroups.begin(), sortingGroups.end());
    return *sharedRenderData;
}

void CameraCullingResults::ReleaseSharedRenderData()
{
    // The member is cleared before the release, so this object no longer leads to data being torn
    // down, and a later GetSharedRenderData builds afresh. The call below names the global
    // function; without the leading colons it would find this method. It is made with null too
    // when nothing was built.
    SharedRenderData* data = sharedRenderData;
    sharedRenderData = nullptr;
    ::ReleaseSharedRenderData(data);
}

// The reference holds only until the next Append, which may move the records as the array grows.
ShadowedLight& ShadowedLightArray::Append()
{
    records.push_back(ShadowedLight());
    return records.back();
}

// Links lights in [first, end) with new shadow records, both ways by index. With two records
// already present and lights 4, 5 and 6 of which 5 does not cast, light 4 gets record 2, light 5
// gets -1 and light 6 gets record 3. Lights outside the range keep the index they had.
void AddShadowedLights(VisibleLightList& lights, ShadowedLightArray& shadowed, int64_t first, int64_t end)
{
    const VisibleLightServices& services = GetVisibleLightServices();
    // The range is clamped to the list, and one that ends before it begins adds nothing.
    if (first < 0)
        first = 0;
    if (end > int64_t(lights.lights.size()))
        end = int64_t(lights.lights.size());
    for (int64_t i = first; i < end; ++i)
    {
        ActiveLight& light = lights.lights[size_t(i)];
        // Without a registered shadowType service no light counts as casting.
        const bool casts = light.isInShadowRange && light.visible && light.light && services.shadowType &&
                           services.shadowType(light.light) != 0;
        if (!casts)
        {
            light.shadowedLightIndex = -1;
            continue;
        }
        // The index is read before Append, so it is the position the new record will take.
        light.shadowedLightIndex = int32_t(shadowed.size());
        shadowed.Append().lightIndex = int32_t(i);
    }
}

void FinishLightCulling(CameraCullingResults& results, bool shadowsAllowed)
{
    VisibleLightList& lights = results.visibleLights;
    const VisibleLightServices& services = GetVisibleLightServices();
    // Looks at every visible light, in the shadow range or not, and is set even when the shadow
    // records below are skipped.
    lights.hasShadowLights = 0;
    for (const ActiveLight& light : lights.lights)
        if (light.visible && light.light && services.shadowType && services.shadowType(light.light) != 0)
            lights.hasShadowLights = 1;
    if (shadowsAllowed && results.parameters.renderingPath != 0)
    {
        // The records' caster jobs write into them: none may run while the
        // array grows.
        const size_t before = results.shadowedLights.size();
        for (size_t i = 0; i < before; ++i)
            WaitForJobTicket(results.shadowedLights[i].casterCullingTicket);
        AddShadowedLights(lights, results.shadowedLights, lights.ShadowRangeBegin(), lights.ShadowRangeEnd());
        auto setup = GetCameraLightingServices().cullShadowCastersOfLights;
        // `before` is the index of the first new record, so the set-up can leave alone the records
        // whose caster culling was started earlier.
        if (results.shadowedLights.size() > before && setup)
            setup(results, before);
    }
    // Starts as the identity: three lights give 0, 1, 2.
    results.visibleLightIndices.resize_uninitialized(lights.lights.size());
    for (size_t i = 0; i < lights.lights.size(); ++i)
        results.visibleLightIndices[i] = int32_t(i);
}

// Built on the first request and shared by later ones; the results own it and free it in their
// destructor.
ShadowCullingData& CreateShadowCullingData(CameraCullingResults& results)
{
    if (!results.shadowCullingData)
    {
        void* memory = AllocateWithLabel(sizeof(ShadowCullingData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
        results.shadowCullingData = new (memory) ShadowCullingData();
    }
    return *results.shadowCullingData;
}

// One table for the whole process, which others fill in. An entry may be unset, so callers test it
// before the call.
CameraLightingServices& GetCameraLightingServices()
{
    static CameraLightingServices s_Services;
    return s_Services;
}

// The light tickets come before the loop over the records: light culling appends records and
// starts their caster jobs, so an earlier loop could miss some or walk an array that is growing.
void CameraCullingResults::WaitForCullingJobs()
{
    WaitForJobTicket(sceneCullingTicket);
    WaitForJobTicket(extraCullingTicket);
    WaitForJobTicket(shadowListPreparationTicket);
    WaitForJobTicket(lightCullingCompletionTicket);
    WaitForJobTicket(lightCullingTicket);
    for (size_t i = 0; i < shadowedLights.size(); ++i)
        WaitForJobTicket(shadowedLights[i].casterCullingTicket);
}

// Each list gets room for all its nodes, because the culling jobs write at their range's own start
// index before the gaps are closed. List 0 is left alone when an occlusion query has already sized
// it.
void CameraCullingResults::AllocateSceneVisibleLists(const SceneNodeList lists[kVisibleListCount])
{
    for (int i = 1; i < kVisibleListCount; ++i)
        visible[i].Allocate(lists[i].count);
    if (!occlusionQuery)
        visible[0].Allocate(lists[0].count);
}

namespace
{
// False when the box lies entirely behind the plane (normal, d).
inline bool BoxBehindPlane(const AABB& box, const Vector3f& n, float d)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float centre = n.x * c.x + n.y * c.y + n.z * c.z + d;
    // The box's half size along the normal. With normal (1, 0, 0), d = 0 and centre x = -3, an
    // extent of 2 gives -1 and lies behind, while an extent of 3 gives 0 and counts as touching.
    // Only the sign matters, so the normal need not be unit length.
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return centre + reach < 0.0f;
}
} // namespace

// The planes are taken into the probe's space rather than the box into the world, so a rotated
// probe is tested by its own box and not by a larger world-aligned one.
bool IsReflectionProbeVisible(const SceneCullingParameters& p, const ProbeCullingBox& box, const ProbeShaderData& data)
{
    if ((data.sceneHandle & p.sceneCullingMask) == 0)
        return false;
    const Matrix4x4f& m = data.localToWorld;
    const AABB local(data.boxOffset, box.extents);
    for (int32_t i = 0; i < p.cullingPlaneCount; ++i)
    {
        // A world plane n.x + d = 0 over x = M y reads (M^T n).y + (n.t + d)
        // = 0 in the probe's space; scaled back to a unit normal.
        const Vector3f& n = p.cullingPlanes[i].normal;
        // For a probe scaled by 2 and moved 10 along x, the plane x - 4 = 0 gives normal (2, 0, 0)
        // and offset 10 - 4 = 6; divided by the length 2 that is (1, 0, 0) and 3.
        Vector3f ln(m.Get(0, 0) * n.x + m.Get(1, 0) * n.y + m.Get(2, 0) * n.z,
                    m.Get(0, 1) * n.x + m.Get(1, 1) * n.y + m.Get(2, 1) * n.z,
                    m.Get(0, 2) * n.x + m.Get(1, 2) * n.y + m.Get(2, 2) * n.z);
        float ld = n.x * m.Get(0, 3) + n.y * m.Get(1, 3) + n.z * m.Get(2, 3) + p.cullingPlanes[i].d;
        const float length = std::sqrt(ln.x * ln.x + ln.y * ln.y + ln.z * ln.z);
        // A matrix that flattens the normal to zero gives no usable plane, so the plane is skipped
        // and does not hide the probe. Written as a negation, the test also catches NaN.
        if (!(length > 0.0f))
            continue;
        ln = ln * (1.0f / length);
        ld /= length;
        if (BoxBehindPlane(local, ln, ld))
            return false;
    }
    return true;
}

bool IsNodeVisible(const SceneCullingParameters& p, const AABB& bounds, uint32_t layer)
{
    // Keeps the shift below 32 and the array index in range; layer 33 would count as layer 1.
    layer &= 31;
    if ((p.cullingMask & (1u << layer)) == 0)
        return false;
    const int32_t count = p.cullingPlaneCount;
    // layerFarCullDistances depends on the mode: here it holds plain distances from the camera, in
    // planar mode offsets that stand in for the far plane's d.
    if (p.layerCullMode == kLayerCullSpherical)
    {
        // Spherical distances measure to the box's centre: how large the
        // box is does not matter.
        const float d = p.layerFarCullDistances[layer];
        // A distance of 0 or less sets no limit for the layer. With a limit of 10, a box centred
        // 12 away is culled (144 > 100) even if it reaches closer. The far plane below still
        // applies.
        if (d > 0.0f && SqrMagnitude(bounds.m_Center - p.position) > d * d)
            return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // In planar mode the far plane sits at the layer's own distance.
        const float d = (i == kPlaneFrustumFar && p.layerCullMode == kLayerCullPlanar) ? p.layerFarCullDistances[layer]
                                                                                       : p.cullingPlanes[i].d;
        if (BoxBehindPlane(bounds, p.cullingPlanes[i].normal, d))
            return false;
    }
    return true;
}

// Tests what the node record alone tells, without its box: layer, scene, a live renderer, no
// pending removal, and its LOD level.
bool IsSceneNodeRecordVisible(const SceneCullingParameters& p, const SceneNode& node)
{
    if ((p.cullingMask & (1u << (node.layer & 31))) == 0 || (node.sceneHandle & p.sceneCullingMask) == 0 ||
        node.renderer == nullptr || (node.flags & SceneNodeFlags::kPendingRemoval) != 0)
        return false;
    const uint32_t group = node.flags & SceneNodeFlags::kLODMask;
    // Group 0 means no LOD group. A grouped node is hidden when the camera has no LOD data or none
    // for its group. Otherwise one shared bit is enough: active mask 2 shows a node with mask 6
    // and hides one with mask 1.
    return group == 0 || (p.lodData && group < p.lodDataCount && (p.lodData[group].activeMask & node.lodMask) != 0);
}

// The shift takes no mask, so the comparison works only while no other flag sits above the shadow
// casting bits.
bool IsSceneNodeVisible(const SceneCullingParameters& p, const SceneNode& node, const AABB& bounds)
{
    // Shadows-only renderers draw into shadow maps alone.
    if (!IsSceneNodeRecordVisible(p, node) || (node.flags >> SceneNodeFlags::kShadowCastingShift) == 3)
        return false;
    return IsNodeVisible(p, bounds, node.layer);
}

// Tests records only; boxes are left to the caller. With split set, nodes that are not occludees
// go to `second` untested, so the caller owes them the record test as well. `out` needs room for
// the whole range, and the returned count covers `out` alone.
uint32_t FilterVisibleRangeSplit(const SceneCullingParameters& p, const SceneNode* nodes, int32_t first, int32_t end,
                                 bool split, int32_t* out, dynamic_array<int32_t>& second)
{
    uint32_t n = 0;
    for (int32_t i = first; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if (split && node.dynamicOccludee == 0)
        {
            second.push_back(i);
            continue;
        }
        if (IsSceneNodeRecordVisible(p, node) && (node.flags >> SceneNodeFlags::kShadowCastingShift) != 3)
            out[n++] = i;
    }
    return n;
}

namespace
{
// Items per visibility job; below this a job costs more than it saves.
constexpr int kMinNodesPerCullingJob = 256;

// Allocated per schedule and deleted by CompactRanges. Each job writes only its own slots in
// counts and rangeNewlyVisible and its own slice of the output, so the jobs need no lock between
// them.
struct SceneCullingJobData
{
    const SceneCullingParameters* parameters;
    SceneNodeList list;
    VisibleIndexList* out;
    SceneNode* mark = nullptr;
    dynamic_array<int32_t>* newlyVisible = nullptr;
    // The nodes that take no occlusion test go around the occludees' path.
    bool splitOccludees = false;
    JobRange ranges[kMaxJobRanges];
    uint32_t counts[kMaxJobRanges];
    // Per range, in node order: its nodes first seen this frame (when
    // marking).
    dynamic_array<int32_t> rangeNewlyVisible[kMaxJobRanges];
    int rangeCount;

    SceneCullingJobData()
    {
        for (int r = 0; r < kMaxJobRanges; ++r)
            rangeNewlyVisible[r].set_memory_label(kMemTempJobAlloc);
    }
};

// A visible node of a marking job: seen this frame.
inline void MarkVisibleNode(SceneCullingJobData& d, unsigned range, int32_t i)
{
    // Only the index is noted here, in the range's own list. The renderers are told later by
    // Camera::CustomCull, once the jobs are done.
    if (RendererScene::MarkVisibleWithoutNotifying(d.mark[i]))
        d.rangeNewlyVisible[range].push_back(i);
}

template <class T> void AppendList(dynamic_array<T>& into, const dynamic_array<T>& from)
{
    if (!from.empty())
        into.insert(into.end(), from.begin(), from.end());
}

// The range's visible nodes with the occludees split from the others: the
// occludees pass the record test here and then the boxes (where an
// occlusion test would follow them); the others go around that path, and
// take the record and box tests of their own, so that a node that opted out
// of occlusion is still held to the camera's layers, scenes and view. The
// two lists join again in node order.
uint32_t CullRangeSplit(const SceneCullingJobData& d, const JobRange& r, int32_t* write)
{
    const SceneCullingParameters& p = *d.parameters;
    dynamic_array<int32_t> second(kMemTempJobAlloc);
    const uint32_t kept =
        FilterVisibleRangeSplit(p, d.list.nodes, r.startIndex, r.startIndex + r.count, true, write, second);
    uint32_t n = 0;
    // Compacts in place: n cannot pass k, so an entry is overwritten only after it was read. The
    // loop over `second` relies on the same, and leaves only its first s entries valid.
    for (uint32_t k = 0; k < kept; ++k)
    {
        const int32_t i = write[k];
        if (IsNodeVisible(p, d.list.bounds[i], d.list.nodes[i].layer))
            write[n++] = i;
    }
    uint32_t s = 0;
    for (int32_t i : second)
        if (IsSceneNodeVisible(p, d.list.nodes[i], d.list.bounds[i]))
            second[s++] = i;
    // Both lists ascend; merged from the top, nothing unread is overwritten.
    const uint32_t total = n + s;
    uint32_t w = total, k = n;
    // For 2, 7 in write and 4, 9 in second, the slots from the top become 9, 7, 4; then second is
    // used up and the 2 already stands in its place. That is why the loop need not run until write
    // is empty too.
    while (s > 0)
    {
        if (k > 0 && write[k - 1] > second[s - 1])
            write[--w] = write[--k];
        else
            write[--w] = second[--s];
    }
    return total;
}

void CullRange(void* userData, unsigned index)
{
    auto* d = static_cast<SceneCullingJobData*>(userData);
    const JobRange& r = d->ranges[index];
    // The output slice starts at the range's first node index, so slices cannot overlap however
    // many nodes survive.
    int32_t* write = d->out->indices + r.startIndex;
    uint32_t n = 0;
    const SceneCullingParameters& p = *d->parameters;
    const int end = r.startIndex + r.count;
    if (d->splitOccludees)
    {
        // Marking waits for the merged list, so newly seen nodes are recorded in node order and
        // only after passing their box test.
        n = CullRangeSplit(*d, r, write);
        if (d->mark)
            for (uint32_t k = 0; k < n; ++k)
                MarkVisibleNode(*d, index, write[k]);
    }
    else if (!d->mark)
    {
        for (int i = r.startIndex; i < end; ++i)
            if (IsSceneNodeVisible(p, d->list.nodes[i], d->list.bounds[i]))
                write[n++] = i;
    }
    else
    {
        // The node's line is in this processor's cache now: it is marked
        // here rather than in a pass of its own after the jobs.
        for (int i = r.startIndex; i < end; ++i)
            if (IsSceneNodeVisible(p, d->list.nodes[i], d->list.bounds[i]))
            {
                write[n++] = i;
                MarkVisibleNode(*d, index, i);
            }
    }
    d->counts[index] = n;
}

// Moves every range's survivors down behind the previous ones, keeping node order.
void CompactRanges(void* userData)
{
    auto* d = static_cast<SceneCullingJobData*>(userData);
    uint32_t size = 0;
    for (int i = 0; i < d->rangeCount; ++i)
    {
        // With ranges starting at 0 and 300 that kept 120 and 200, the second block moves from 300
        // down to 120 and the size becomes 320. Source and target overlap there, hence memmove.
        // Going through the ranges in ascending order keeps a move from overwriting a later
        // range's block.
        const int32_t* from = d->out->indices + d->ranges[i].startIndex;
        if (d->out->indices + size != from)
            std::memmove(d->out->indices + size, from, d->counts[i] * sizeof(int32_t));
        size += d->counts[i];
        if (d->newlyVisible)
            AppendList(*d->newlyVisible, d->rangeNewlyVisible[i]);
    }
    d->out->size = size;
    DeleteWithLabel(d, kMemTempJobAlloc);
}
} // namespace

// Nothing is scheduled for an empty list or an output too small for every node; the output then
// stands at size 0 and the ticket is untouched. The parameters and the output are kept by pointer
// and must outlive the jobs. `mark` is indexed like list.nodes, so it must be the same node array.
void ScheduleSceneNodeCulling(const SceneCullingParameters& parameters, const SceneNodeList& list,
                              VisibleIndexList& out, JobTicket& ticket, SceneNode* mark,
                              dynamic_array<int32_t>* newlyVisible, bool splitOccludees)
{
    out.size = 0;
    if (list.count == 0 || out.capacity < list.count)
        return;
    auto* d = NewWithLabel(SceneCullingJobData, kMemTempJobAlloc);
    d->parameters = &parameters;
    d->list = list;
    d->out = &out;
    d->mark = mark;
    // Without nodes to mark there is no news to collect, so the list is ignored.
    d->newlyVisible = mark ? newlyVisible : nullptr;
    d->splitOccludees = splitOccludees;
    d->rangeCount = SplitJobRanges(d->ranges, int(list.count), kMinNodesPerCullingJob);
    SubmitParallelJob(ticket, &CullRange, d, d->rangeCount, &CompactRanges);
}

namespace
{
// The split of every visible list's renderers: ranges of at least
// kMinRenderersPerSplitJob visible indices, each with its own lists, joined
// in list and range order by the completion.
struct RendererSplitJobData
{
    // A range stays within one visible list, so its job looks up all its indices in a single node
    // array.
    struct Range
    {
        int32_t list;
        JobRange range;
    };
    CameraCullingResults* results = nullptr;
    bool typeWanted[kRendererTypeCount] = {};
    bool anyType = false;
    // Room for the worst case, every list cut into the most ranges, which is why the scheduling
    // loop adds ranges without a bounds check.
    Range ranges[kVisibleListCount * kMaxJobRanges];
    dynamic_array<BaseRenderer*> flagged[kVisibleListCount * kMaxJobRanges];
    dynamic_array<BaseRenderer*> perType[kVisibleListCount * kMaxJobRanges][kRendererTypeCount];
    int32_t rangeCount = 0;

    RendererSplitJobData()
    {
        for (int r = 0; r < kVisibleListCount * kMaxJobRanges; ++r)
        {
            flagged[r].set_memory_label(kMemTempJobAlloc);
            for (dynamic_array<BaseRenderer*>& list : perType[r])
                list.set_memory_label(kMemTempJobAlloc);
        }
    }
};

void SplitRendererRange(void* userData, unsigned index)
{
    auto* d = static_cast<RendererSplitJobData*>(userData);
    const RendererSplitJobData::Range& r = d->ranges[index];
    const VisibleIndexList& visible = d->results->visible[r.list];
    const SceneNode* nodes = d->results->parameters.renderers[r.list].nodes;
    const int end = r.range.startIndex + r.range.count;
    for (int i = r.range.startIndex; i < end; ++i)
    {
        // Two steps: the visible list gives a node index, and that index is valid only in the node
        // list of the same number.
        const SceneNode& node = nodes[visible.indices[i]];
        if (!node.renderer)
            continue;
        // Independent of the type test below, so a renderer may end up in both kinds of list.
        if (node.flags & SceneNodeFlags::kWillRenderObject)
            d->flagged[index].push_back(node.renderer);
        // The renderer itself is only read when some type listens.
        if (!d->anyType)
            continue;
        // The low six bits are the type; the range test then keeps larger values from indexing
        // typeWanted.
        const uint32_t type = node.renderer->GetRendererType() & 0x3Fu;
        if (type < kRendererTypeCount && d->typeWanted[type])
            d->perType[index][type].push_back(node.renderer);
    }
}

void JoinRendererSplit(void* userData)
{
    auto* d = static_cast<RendererSplitJobData*>(userData);
    // Ranges were numbered by list and then by start, so the joined lists keep the order of the
    // visible lists whichever job finished first.
    for (int32_t i = 0; i < d->rangeCount; ++i)
    {
        AppendList(d->results->flaggedRenderers, d->flagged[i]);
        for (uint32_t t = 0; t < kRendererTypeCount; ++t)
            AppendList(d->results->perTypeRenderers[t], d->perType[i][t]);
    }
    DeleteWithLabel(d, kMemTempJobAlloc);
}
} // namespace

// The visible sizes are read here to cut the ranges, not when the jobs run, so visibility culling
// must have finished before this call; the dependency does not cover that. The wanted types are
// copied, so the caller's array may be a local one.
void ScheduleRendererTypeSplit(CameraCullingResults& results, const bool* typeWanted, const JobTicket& dependency)
{
    results.flaggedRenderers.clear();
    for (auto& list : results.perTypeRenderers)
        list.clear();
    auto* d = NewWithLabel(RendererSplitJobData, kMemTempJobAlloc);
    d->results = &results;
    // A null typeWanted means that no type listens; the flagged renderers are still collected.
    for (uint32_t t = 0; t < kRendererTypeCount && typeWanted; ++t)
    {
        d->typeWanted[t] = typeWanted[t];
        d->anyType = d->anyType || typeWanted[t];
    }
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const VisibleIndexList& visible = results.visible[l];
        if (visible.size == 0 || !visible.indices || !results.parameters.renderers[l].nodes)
            continue;
        JobRange ranges[kMaxJobRanges];
        const int n = SplitJobRanges(ranges, int(visible.size), kMinRenderersPerSplitJob);
        for (int i = 0; i < n; ++i)
            d->ranges[d->rangeCount++] = RendererSplitJobData::Range{int32_t(l), ranges[i]};
    }
    if (d->rangeCount == 0)
    {
        // No job will run, so no completion would free the data. The result lists were already
        // cleared above and stay empty.
        DeleteWithLabel(d, kMemTempJobAlloc);
        return;
    }
    SubmitParallelJobAfter(results.perTypeSplitTicket, &SplitRendererRange, d, d->rangeCount, dependency,
                           &JoinRendererSplit);
}
