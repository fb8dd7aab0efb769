// Shadow caster drawing. Sections: keys and splits, gathering the casters,
// drawing, the render jobs.
#include "Runtime/GI/shadows/ShadowCasterDrawing.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/SharedMaterialData.h"

namespace
{
// The built-in vector slot through which DrawShadowCasters hands the batcher a view's bias, either
// whole or with its third component zeroed.
constexpr int32_t kVectorLightShadowBias = 52;
// The transform-type bit of a node whose scale mirrors it.
constexpr uint32_t kTransformOddNegativeScale = 4;
// Read each time a view is split into jobs; SetShadowCastersPerRenderJob is what changes it.
int32_t s_CastersPerJob = 128;

// Allocation and construction are separate steps, so the objects are given back through
// GfxDeviceAsyncCommand::Release and not with a plain delete.
template <class T> T* NewLabelled(MemoryLabel label)
{
    void* memory = ORVEX_MALLOC_ALIGNED(label, sizeof(T), 16);
    return new (memory) T(label);
}
} // namespace

// ---------------------------------------------------------------- keys and splits

uint64_t ShadowCasterSortKey(bool twoSided, uint32_t batchingID, uint32_t meshKey, uint32_t subMesh, uint32_t depth)
{
    // Each field is masked to its width before the shift, so an oversized value loses its top bits
    // instead of spilling into its neighbour. A one-sided caster with batching id 3, mesh key 2,
    // sub-mesh 1 and depth 500 gives 0x300020101F4.
    return (uint64_t(twoSided ? 1 : 0) << 63) | (uint64_t(batchingID & 0x7FFFFFu) << 40) |
           (uint64_t(meshKey & 0xFFFFu) << 24) | (uint64_t(subMesh & 0xFFu) << 16) | uint64_t(depth & 0xFFFFu);
}

uint32_t ShadowCasterDepthValue(const Matrix4x4f& m, const Vector3f& c)
{
    // Only the matrix rows that yield z and w are multiplied out, since x and y play no part in
    // the order.
    const float z = m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * c.x + m.Get(3, 1) * c.y + m.Get(3, 2) * c.z + m.Get(3, 3);
    // A zero w would divide by zero; such a centre counts as nearest instead.
    const float d = w != 0.0f ? z / w : 0.0f;
    // Written as a negated test so that NaN, which fails every comparison, also ends here and
    // never reaches the integer conversion below.
    if (!(d >= 0.0f))
        return 0;
    // Clamping comes before scaling, so the result fits the key's 16 depth bits. A depth of 0.5
    // gives 8191.5, cut to 8191.
    return uint32_t(std::min(d, 1.0f) * 16383.0f);
}

int32_t ShadowRenderJobsPerView(int32_t casterCount, int32_t deviceJobCount, int32_t minimumPerJob)
{
    const int32_t minimum = std::max(1, minimumPerJob);
    // Rounds up: 300 casters at 128 per job give (300 + 127) / 128 = 3 jobs, which a device count
    // of 8 leaves at 3 and a device count of 2 cuts to 2. No casters give 0 here, raised to 1
    // below.
    const int32_t byItems = (std::max(0, casterCount) + minimum - 1) / minimum;
    return std::max(1, std::min(std::max(1, deviceJobCount), byItems));
}

void SetShadowCastersPerRenderJob(int32_t minimum)
{
    // Zero or a negative value restores the default, which is how a caller undoes its own setting.
    s_CastersPerJob = minimum > 0 ? minimum : 128;
}

int32_t GetShadowCastersPerRenderJob()
{
    return s_CastersPerJob;
}

// ---------------------------------------------------------------- gathering the casters

ShadowMapDrawData* CreateShadowMapDrawData(const RenderNodeQueue& queue, Shader* replacement)
{
    auto* data = NewLabelled<ShadowMapDrawData>(kMemTempJobAlloc);
    // The queue is referenced, not copied, and the casters store indices into its nodes, so it
    // must outlive the data and keep its node order until the jobs are done.
    data->queue = &queue;
    for (size_t n = 0; n < queue.GetRendererNodeCount(); ++n)
    {
        const RenderNode& node = queue.nodes[n];
        if (node.kind != kRenderNodeRenderer)
            continue;
        ShadowCasterRecord record;
        record.node = uint32_t(n);
        // All casters share one flat sub-item array; a caster owns the stretch appended between
        // this size and the one read after the material loop.
        record.firstSub = uint32_t(data->subItems.size());
        for (int32_t m = 0; m < node.materialCount; ++m)
        {
            SharedMaterialData* material = node.materialSlots ? node.materialSlots[m].sharedMaterial : nullptr;
            // A replacement shader takes the place of every material's own, yet a slot without a
            // material is still skipped below, because the sort key and the pass setup both read
            // the material.
            Shader* shader = replacement ? replacement : (material ? material->shader : nullptr);
            ShaderLabShader* lab = shader ? shader->GetShaderLabShader() : nullptr;
            if (!material || !lab || lab->subShaders.empty())
                continue;
            // Only the active sub-shader is searched; its index is stored with the pass, since the
            // pass number has meaning only inside that sub-shader.
            const int32_t pass = lab->GetActiveSubShader().FindShadowCasterPass();
            if (pass < 0)
                continue;
            ShadowCasterSubItem sub;
            // Materials beyond the last sub-mesh draw the last one again: with 3 sub-meshes and 5
            // materials the slots map to 0, 1, 2, 2, 2. A sub-mesh count of 0 is treated as 1.
            sub.subMesh = uint32_t(std::min<int32_t>(m, std::max<int32_t>(node.subMeshCount, 1) - 1));
            sub.subShader = lab->activeSubShader;
            sub.pass = pass;
            sub.shader = shader;
            sub.material = material;
            data->subItems.push_back(sub);
        }
        record.endSub = uint32_t(data->subItems.size());
        // Nodes that gained no sub-item are left out, so the job split counts only casters that
        // have something to draw.
        if (record.endSub > record.firstSub)
            data->casters.push_back(record);
    }
    return data;
}

// ---------------------------------------------------------------- drawing

namespace
{
inline bool KeyLess(const ShadowSortRecord& a, const ShadowSortRecord& b)
{
    return a.key < b.key;
}

// Expects at least one record, which SortShadowRecords ensures. The value is held aside while
// larger keys move up one place.
void InsertionSort(ShadowSortRecord* first, ShadowSortRecord* last)
{
    for (ShadowSortRecord* i = first + 1; i < last; ++i)
    {
        const ShadowSortRecord value = *i;
        ShadowSortRecord* j = i;
        for (; j > first && KeyLess(value, j[-1]); --j)
            *j = j[-1];
        *j = value;
    }
}

// Orders *a <= *b <= *c.
void MedianOfThree(ShadowSortRecord* a, ShadowSortRecord* b, ShadowSortRecord* c)
{
    if (KeyLess(*b, *a))
        std::swap(*a, *b);
    if (KeyLess(*c, *b))
    {
        std::swap(*b, *c);
        // The record just moved into the middle was never compared with *a. Keys 3, 2, 1 become 2,
        // 3, 1, then 2, 1, 3, and only this last swap gives 1, 2, 3.
        if (KeyLess(*b, *a))
            std::swap(*a, *b);
    }
}

void HeapSort(ShadowSortRecord* first, ShadowSortRecord* last)
{
    // Works in place and keeps its n log n bound for any input, which is why it takes over when
    // partitions go badly.
    std::make_heap(first, last, KeyLess);
    std::sort_heap(first, last, KeyLess);
}
} // namespace

void SortShadowRecords(ShadowSortRecord* records, size_t count, ptrdiff_t depthBudget)
{
    if (count < 2)
        return;
    ptrdiff_t budget = depthBudget < 0 ? ptrdiff_t(count) : depthBudget;
    ShadowSortRecord* first = records;
    ShadowSortRecord* last = records + count;
    for (;;)
    {
        const ptrdiff_t n = last - first;
        if (n <= 31)
        {
            InsertionSort(first, last);
            return;
        }
        if (budget <= 0)
        {
            HeapSort(first, last);
            return;
        }
        // Integer halves make the budget shrink on every pass, 100 to 75 to 55 and finally 1 to 0,
        // so a run of poor pivots is bound to end in the heap sort.
        budget = budget / 2 + budget / 4;
        ShadowSortRecord* mid = first + n / 2;
        if (n > 65)
        {
            // With 80 records the step is 10: the trios are 0, 10, 20, then 30, 40, 50, then 59,
            // 69, 79. Their medians land at 10, 40 and 69, and the last call puts the median of
            // those at 40, which is mid.
            const ptrdiff_t step = n / 8;
            MedianOfThree(first, first + step, first + 2 * step);
            MedianOfThree(mid - step, mid, mid + step);
            MedianOfThree(last - 1 - 2 * step, last - 1 - step, last - 1);
            MedianOfThree(first + step, mid, last - 1 - step);
        }
        else
            MedianOfThree(first, mid, last - 1);
        // Hoare partition around the median's key.
        const uint64_t pivot = mid->key;
        // Both cursors start one place outside the range because the loops below move before they
        // read. The pivot is kept as a key, since a swap may carry the mid record away.
        ShadowSortRecord* i = first - 1;
        ShadowSortRecord* j = last;
        for (;;)
        {
            // Neither scan checks bounds: the median step leaves a key no greater than the pivot
            // at or before mid and one no smaller at or after it, and later each swap leaves such
            // stops behind. Scans also halt on equal keys, which keeps splits balanced when many
            // keys repeat.
            do
                ++i;
            while (i->key < pivot);
            do
                --j;
            while (pivot < j->key);
            if (i >= j)
                break;
            std::swap(*i, *j);
        }
        // Keys before the split are at most the pivot and keys from it on at least the pivot. Both
        // sides hold at least one record, so every pass makes progress.
        ShadowSortRecord* split = j + 1;
        // The smaller side recursively, the larger one in this loop.
        if (split - first < last - split)
        {
            // Recursing into the smaller side keeps the call depth logarithmic. The budget passed
            // on is never negative here, which matters because a negative one would be read as a
            // request for a fresh budget.
            SortShadowRecords(first, size_t(split - first), budget);
            first = split;
        }
        else
        {
            SortShadowRecords(split, size_t(last - split), budget);
            last = split;
        }
    }
}

ShadowSortArray::ShadowSortArray(size_t capacity) : m_Data(m_Stack)
{
    // A record takes 16 bytes, so 124 records (1984 bytes) stay in the array and 125 (2000 bytes)
    // are allocated. The capacity is final: push_back neither grows nor checks, so it must cover
    // every record to come.
    if (capacity * sizeof(ShadowSortRecord) > kStackBytes)
        m_Data = static_cast<ShadowSortRecord*>(
            ORVEX_MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(ShadowSortRecord), alignof(ShadowSortRecord)));
}

ShadowSortArray::~ShadowSortArray()
{
    // The pointer itself tells where the records live; only the allocated block is freed, under
    // the label it was taken with.
    if (m_Data != m_Stack)
        ORVEX_FREE(kMemTempAlloc, m_Data);
}

namespace
{
// Particles, trails, lines and their kin take no normal offset.
bool DrawsWithoutNormalBias(const RenderNode& node)
{
    const uint32_t type = node.rendererFlags & RendererFlags::kTypeMask;
    return type >= 5 && type <= 8;
}
} // namespace

int32_t DrawShadowCasters(const ShadowMapDrawData& data, const ShadowMapDrawData::View& view,
                          const ShadowCasterRecord* casters, size_t count, ShaderPassContext& passContext)
{
    const RenderNodeQueue& queue = *data.queue;
    // Counted beforehand because the sort array cannot grow; the loop below pushes exactly this
    // many records.
    size_t subItems = 0;
    for (size_t c = 0; c < count; ++c)
        subItems += casters[c].endSub - casters[c].firstSub;
    ShadowSortArray records(subItems);
    for (size_t c = 0; c < count; ++c)
    {
        const ShadowCasterRecord& caster = casters[c];
        const RenderNode& node = queue.nodes[caster.node];
        // One depth, from the centre of the world box, serves all sub-items of the caster.
        const uint32_t depth = ShadowCasterDepthValue(view.shadowMatrix, node.worldAABB.m_Center);
        const bool twoSided =
            ((node.rendererFlags & RendererFlags::kShadowCastingMask) >> RendererFlags::kShadowCastingShift) == 2;
        for (uint32_t s = caster.firstSub; s < caster.endSub; ++s)
        {
            const ShadowCasterSubItem& sub = data.subItems[s];
            // The material enters by its shadow caster hash, so different materials with the same
            // hash become neighbours and can share one pass setup.
            const uint64_t key =
                ShadowCasterSortKey(twoSided, sub.material->shadowCasterHash, node.meshID, sub.subMesh, depth);
            // The first index counts within the casters passed in, which may be a job's culled
            // copy, while the second counts within the shared sub-item array.
            records.push_back({key, int32_t(c), int32_t(s)});
        }
    }
    if (records.empty())
        return 0;
    // Returning before this point leaves the device untouched, as no state has been changed yet.
    SortShadowRecords(records.data(), records.size());

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix(), savedWorld = device.GetWorldMatrix();
    // A map has no LOD blend: whatever fade the last draw left, every caster
    // writes its full depth.
    ApplyNodeLODFade(device, passContext, 0.0f);
    // Casters are pushed back by one unit and one slope step, whatever bias
    // the device had, so that a surface does not shadow itself.
    device.SetDepthBias(1.0f, 1.0f);
    RenderBatcher batcher(queue, data.dynamicBatching, false, 0);
    const Vector4f withoutNormalBias(view.bias.x, view.bias.y, 0.0f, view.bias.w);
    // Mirrors the device's forced cull mode, -1 meaning none. Two-sided records sort last, so the
    // mode changes at most once per call.
    int cullMode = -1;
    ShadowDrawRun run;
    for (size_t k = 0; k < records.size(); ++k)
    {
        const ShadowSortRecord& r = records.data()[k];
        const ShadowCasterRecord& caster = casters[r.caster];
        const RenderNode& node = queue.nodes[caster.node];
        const ShadowCasterSubItem& sub = data.subItems[size_t(r.subItem)];
        const int32_t choice = DrawsWithoutNormalBias(node) ? 1 : 0;
        const bool mirrored = (node.transformType & kTransformOddNegativeScale) != 0;
        // A change of mesh or sub-mesh does not by itself end the run, since only the key's upper
        // bits are compared; whether the node fits is the batcher's answer.
        if (ShadowCasterContinuesRun(run, r.key, mirrored, choice, batcher.CanJoin(node)))
        {
            batcher.Add(caster.node, sub.subMesh);
            continue;
        }
        // The collected nodes must be drawn before any state below changes, or they would take the
        // next run's bias, winding, culling and pass.
        batcher.Flush();
        // A new run starts with choice -1, so the first record always sets the vector.
        if (choice != run.biasChoice)
            batcher.SetBuiltinVector(kVectorLightShadowBias, choice ? withoutNormalBias : view.bias);
        SetWorldTransformSign(device, mirrored);
        // Two-sided casters draw both faces whatever their pass culls.
        const int wantedCull = (r.key >> 63) != 0 ? int(kCullOff) : -1;
        if (wantedCull != cullMode)
        {
            device.SetForcedCullMode(wantedCull);
            cullMode = wantedCull;
        }
        batcher.ApplyPass(passContext, *sub.material, sub.shader, sub.subShader, sub.pass, uint8_t(node.batchFlags),
                          false);
        batcher.Add(caster.node, sub.subMesh);
        run.running = true;
        run.keyHigh = r.key >> 40;
        run.mirrored = mirrored;
        run.biasChoice = choice;
    }
    // The last run is still pending here and has to be drawn before the matrices, bias and cull
    // mode are put back.
    batcher.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetDepthBias(0.0f, 0.0f);
    device.SetForcedCullMode(-1);
    // The next view starts from the whole bias vector again.
    if (run.biasChoice == 1)
        batcher.SetBuiltinVector(kVectorLightShadowBias, view.bias);
    return int32_t(records.size());
}

// ---------------------------------------------------------------- the render jobs

namespace
{
// One render job of one view: its range of the casters and its own pass context.
struct ShadowMapJobScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit ShadowMapJobScratch(MemoryLabel l) : ArgScratch(l) {}
    ShaderPassContext passContext;
    uint32_t first = 0;
    uint32_t end = 0;
    int32_t view = 0;
    // The caster sub-meshes this job handed to the draw.
    int32_t drawn = 0;
};

void RenderShadowMapJob(ShadowMapJobScratch& scratch, const ShadowMapDrawData& data)
{
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    // Maps are drawn filled even when the scene is shown as wireframe; the earlier setting returns
    // at the end of the job.
    device.SetWireframe(false);
    const ShadowMapDrawData::View& view = data.views[scratch.view];
    const ShadowCasterRecord* casters = data.casters.data() + scratch.first;
    size_t count = scratch.end - scratch.first;
    // A cube face draws only the casters inside its four side planes, a
    // cascade only those that can shadow its slice.
    dynamic_array<ShadowCasterRecord> inside(kMemTempAlloc);
    // The cascade test comes first, so a view with a cascade index ignores its side planes. A
    // caster with mask 6 (bits 1 and 2) is drawn in cascades 1 and 2 but not in 0.
    if (view.cascade >= 0)
    {
        for (size_t i = 0; i < count; ++i)
            if ((casters[i].cascadeMask >> view.cascade) & 1u)
                inside.push_back(casters[i]);
        // The draw reads from this copied list, so it has to live until DrawShadowCasters returns.
        // If nothing passed, the count is 0 and the draw returns at once.
        casters = inside.data();
        count = inside.size();
    }
    else if (view.cullBySidePlanes)
    {
        for (size_t i = 0; i < count; ++i)
            if (AABBInsidePlanes(data.queue->nodes[casters[i].node].worldAABB, view.sidePlanes, 4))
                inside.push_back(casters[i]);
        casters = inside.data();
        count = inside.size();
    }
    scratch.drawn = DrawShadowCasters(data, view, casters, count, scratch.passContext);
    device.SetWireframe(wireframe);
}
} // namespace

void RenderShadowViewInJobs(ShadowMapDrawData& data, int32_t view, ShaderPassContext& passContext)
{
    const int32_t n = int32_t(data.casters.size());
    if (n == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t jobs = ShadowRenderJobsPerView(n, device.GetRenderJobCount(uint32_t(n)), s_CastersPerJob);
    // Rounded down, with the last job taking the rest: 302 casters in 3 jobs split into 100, 100
    // and 102. There are never more jobs than casters, so no range is empty.
    const int32_t perJob = n / jobs;
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    for (int32_t j = 0; j < jobs; ++j)
    {
        auto* scratch = NewLabelled<ShadowMapJobScratch>(kMemTempJobAlloc);
        // Every job changes its context while drawing, so each gets a copy and the caller's
        // keywords stay as they were.
        scratch->passContext.CopyFrom(passContext);
        scratch->passContext.commandBufferActive = 0;
        // A shadow map has one view: no caster draws for two eyes.
        scratch->passContext.keywords.Disable(GetOrCreateShaderKeyword("STEREO_INSTANCING_ON"));
        scratch->passContext.keywords.Disable(GetOrCreateShaderKeyword("STEREO_MULTIVIEW_ON"));
        scratch->first = uint32_t(j * perJob);
        scratch->end = j == jobs - 1 ? uint32_t(n) : uint32_t((j + 1) * perJob);
        scratch->view = view;
        scratches.push_back(scratch);
    }
    // All jobs share the draw data and only read it; what they write goes into their own scratch.
    // The casts hold because every scratch was created above as a ShadowMapJobScratch.
    device.ExecuteAsyncCommands(
        int(scratches.size()),
        [](GfxDeviceAsyncCommand::ArgScratch& scratch, GfxDeviceAsyncCommand::Arg& arg)
        { RenderShadowMapJob(static_cast<ShadowMapJobScratch&>(scratch), static_cast<ShadowMapDrawData&>(arg)); },
        scratches.data(), data, JobTicket());
    // The jobs are done: their counts go to the device that shows the frame.
    uint32_t drawn = 0;
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
    {
        // The count is read before the release, after which the scratch may no longer exist.
        drawn += uint32_t(static_cast<ShadowMapJobScratch*>(scratch)->drawn);
        GfxDeviceAsyncCommand::Release(scratch);
    }
    device.RecordShadowCasterDraws(drawn);
}

bool ShadowCastersBatchDynamically(bool buildAllowsBatching, const ShaderPassContext& passContext)
{
    return buildAllowsBatching && passContext.noBatching == 0;
}

bool ShadowCasterContinuesRun(const ShadowDrawRun& run, uint64_t sortKey, bool mirrored, int32_t biasChoice,
                              bool batcherTakesNode)
{
    // The running flag is needed beside the key: a fresh run's keyHigh of 0 could equal that of a
    // real one-sided caster whose masked batching id is 0.
    return run.running && (sortKey >> 40) == run.keyHigh && mirrored == run.mirrored && biasChoice == run.biasChoice &&
           batcherTakesNode;
}
