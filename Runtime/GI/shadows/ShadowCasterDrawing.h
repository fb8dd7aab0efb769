#pragma once
// Drawing a shadow map's casters: the casters with a shadow-caster pass are
// gathered from the map's render nodes once, then every view of the map
// (a cascade, a cube face, the spot view) splits them into render jobs that
// run on the job workers, each recording its draws for the device to play
// in order. Inside a job the casters' sub-meshes are sorted by one 64-bit
// key (two-sided last, then by material, mesh, sub-mesh and depth from the
// light) so that draws of one material and mesh follow each other, near to
// far.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/math/Vector4f.h"

class Shader;
struct RenderNodeQueue;
class SharedMaterialData;
struct ShaderPassContext;

// One material slot of a caster that has a shadow-caster pass.
struct ShadowCasterSubItem
{
    // Relative to the node's first sub-mesh.
    uint32_t subMesh = 0;
    int32_t subShader = 0;
    int32_t pass = 0;
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
};

// One caster: its render node and its sub-items [firstSub, endSub).
struct ShadowCasterRecord
{
    uint32_t node = 0;
    uint32_t firstSub = 0;
    uint32_t endSub = 0;
    // The cascades whose slice the caster can shadow (bit i: cascade i).
    uint32_t cascadeMask = ~0u;
};

// The key, most significant first: bit 63 two-sided, bits 40 to 62 the
// material's batching id, 24 to 39 the mesh key, 16 to 23 the sub-mesh
// byte, 0 to 15 the depth value.
uint64_t ShadowCasterSortKey(bool twoSided, uint32_t batchingID, uint32_t meshKey, uint32_t subMesh, uint32_t depth);
// 0 to 16383 across the light's depth range: z / w of the shadow matrix
// at the centre, 0 below 0 and 16383 from 1 on.
uint32_t ShadowCasterDepthValue(const Matrix4x4f& shadowMatrix, const Vector3f& center);

// Render jobs of one view for n casters: min(the device's job count,
// ceil(n / minimum per job)), at least 1.
int32_t ShadowRenderJobsPerView(int32_t casterCount, int32_t deviceJobCount, int32_t minimumPerJob);
// The least casters a render job takes (128 unless set; tests and
// benchmarks set it to see the jobs split).
void SetShadowCastersPerRenderJob(int32_t minimum);
int32_t GetShadowCastersPerRenderJob();

// What every render job of one shadow map reads: the casters, their
// sub-items, and per view the light's matrix and, for cube faces, the
// four side planes casters are culled against.
struct ShadowMapDrawData : GfxDeviceAsyncCommand::Arg
{
    explicit ShadowMapDrawData(MemoryLabel label) : Arg(label) {}
    const RenderNodeQueue* queue = nullptr;
    dynamic_array<ShadowCasterRecord> casters{kMemTempJobAlloc};
    dynamic_array<ShadowCasterSubItem> subItems{kMemTempJobAlloc};
    struct View
    {
        Matrix4x4f shadowMatrix;
        Plane sidePlanes[4];
        bool cullBySidePlanes = false;
        // A cascade draws only the casters whose mask has its bit (-1: all).
        int32_t cascade = -1;
        // The bias vector of the view; nodes drawn without normal offset
        // take it with its third component 0.
        Vector4f bias;
    };
    View views[6];
    bool dynamicBatching = false;
};
// Shadow casters join dynamic batches when the build allows it and the pass
// context they are drawn for does not forbid batching.
struct ShaderPassContext;
bool ShadowCastersBatchDynamically(bool buildAllowsBatching, const ShaderPassContext& passContext);

// Allocated with one reference for the caller (released through
// GfxDeviceAsyncCommand::Release).
ShadowMapDrawData* CreateShadowMapDrawData(const RenderNodeQueue& queue, Shader* replacement);

// One draw of the sort: a caster sub-item and its key.
struct ShadowSortRecord
{
    uint64_t key;
    int32_t caster;
    int32_t subItem;
};

// Sorts records by key, ascending: insertion sort for ranges of at most 31
// records, else a quicksort partition around the median of three (of three
// medians of three above 65 records), and heap sort once the depth budget is
// spent. The budget starts at `depthBudget` (the record count when negative)
// and becomes b / 2 + b / 4 at each partition. Equal keys keep no order.
void SortShadowRecords(ShadowSortRecord* records, size_t count, ptrdiff_t depthBudget = -1);

// The run of sorted casters a batch is collecting: the key's top 24 bits
// (two-sided flag and material id), whether its transforms mirror and which
// shadow-bias vector it draws with.
struct ShadowDrawRun
{
    bool running = false;
    uint64_t keyHigh = 0;
    bool mirrored = false;
    int32_t biasChoice = -1;
};
// Whether the next caster only joins the run (no new pass): the run is
// going, its key's bits 40 to 63 match, its handedness and bias choice are
// the run's, and the batcher takes the node.
bool ShadowCasterContinuesRun(const ShadowDrawRun& run, uint64_t sortKey, bool mirrored, int32_t biasChoice,
                              bool batcherTakesNode);

// The records of one draw: up to 1999 bytes in the array itself, larger
// counts from the thread's temporary allocator.
class ShadowSortArray
{
public:
    static constexpr size_t kStackBytes = 1999;
    static constexpr size_t kStackRecords = kStackBytes / sizeof(ShadowSortRecord);
    explicit ShadowSortArray(size_t capacity);
    ~ShadowSortArray();
    ShadowSortArray(const ShadowSortArray&) = delete;
    ShadowSortArray& operator=(const ShadowSortArray&) = delete;
    void push_back(const ShadowSortRecord& record) { m_Data[m_Size++] = record; }
    ShadowSortRecord* data() { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    bool OnStack() const { return m_Data == m_Stack; }

private:
    ShadowSortRecord m_Stack[kStackRecords];
    ShadowSortRecord* m_Data;
    size_t m_Size = 0;
};

// Draws the casters (all, or those whose visibility flag is set) under the
// device's current view, sorted by their keys; the number of sub-items drawn.
int32_t DrawShadowCasters(const ShadowMapDrawData& data, const ShadowMapDrawData::View& view,
                          const ShadowCasterRecord* casters, size_t count, ShaderPassContext& passContext);

// Splits the casters of view `view` into render jobs and runs them (each
// with its own copy of the pass context); returns once the device has played
// every job's draws.
void RenderShadowViewInJobs(ShadowMapDrawData& data, int32_t view, ShaderPassContext& passContext);
