#pragma once
// Turning a camera's culling results into render nodes: jobs over the five
// visible lists taken as one concatenation, each writing its own range of the
// queue, a compaction that fills the gaps the jobs left, then a main-thread
// pass for the entries the jobs deferred.
#include <cstdint>

#include "engine/camera/CameraCullingResults.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/meshes/renderers/RenderNodePrepare.h"

struct PreparedRenderObjectLists;
struct RenderListSortView;

enum RenderNodePrepareFlags : uint32_t
{
    kPrepareAddProjectors = 1,
};

struct RenderNodePrepareData
{
    RenderNodeQueue* queue = nullptr;
    int32_t previousJobNodeCount = 0;
    SceneNodeList lists[kVisibleListCount] = {};
    VisibleIndexList visible[kVisibleListCount];
    void* extraData = nullptr;
    int32_t jobCount = 0;
    RenderNodePrepareContext* contexts[kMaxRenderNodePrepareJobs] = {};
    JobTicket ticket;
    JobRange ranges[kMaxRenderNodePrepareJobs] = {};
    uint32_t flags = 0;
    void* scratch[kRenderNodePrepareTypeCount] = {};
    // The draw lists each job makes of the nodes it wrote (null: none asked
    // for), and whether the compaction moved nodes, leaving them stale.
    PreparedRenderObjectLists* drawLists = nullptr;
    bool drawListsStale = false;
};

// Runs a whole preparation for the results into the queue; true when the
// queue's node count changed. With `listFor`, the jobs also make the draw
// lists of the nodes they write, sorted by that view, and the queue keeps
// them for the render (the nodes the main thread builds are left to it).
bool PrepareCameraRenderNodes(const CameraCullingResults& results, uint32_t flags, RenderNodeQueue& queue,
                              const RenderListSortView* listFor = nullptr);
// Null when nothing is visible (nothing scheduled, queue unchanged).
RenderNodePrepareData* ScheduleRenderNodePreparation(RenderNodeQueue& queue,
                                                     const SceneNodeList lists[kVisibleListCount],
                                                     const VisibleIndexList visible[kVisibleListCount], void* extraData,
                                                     uint32_t flags, const RenderListSortView* listFor = nullptr,
                                                     const LODDataRecord* lodData = nullptr, uint32_t lodDataCount = 0);
void RenderNodePreparationJob(RenderNodePrepareData* data, unsigned jobIndex);
void CombineRenderNodePreparation(RenderNodePrepareData* data);
bool FinishRenderNodePreparation(RenderNodePrepareData* data);
// Lighting's projectors add their callback nodes to a queue prepared with
// kPrepareAddProjectors, after its renderer nodes (null: none).
void SetProjectorNodeHook(void (*hook)(RenderNodeQueue& queue));
