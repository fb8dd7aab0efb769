#pragma once
// Turning a camera's culling results into render nodes: jobs over the five
// visible lists taken as one concatenation, each writing its own range of the
// queue, a compaction that fills the gaps the jobs left, then a main-thread
// pass for the entries the jobs deferred.
#include <cstdint>

#include "engine/camera/CameraCullingResults.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/meshes/renderers/RenderNodePrepare.h"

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
};

// Runs a whole preparation for the results into the queue; true when the
// queue's node count changed.
bool PrepareCameraRenderNodes(const CameraCullingResults& results, uint32_t flags, RenderNodeQueue& queue);
// Null when nothing is visible (nothing scheduled, queue unchanged).
RenderNodePrepareData* ScheduleRenderNodePreparation(RenderNodeQueue& queue,
                                                     const SceneNodeList lists[kVisibleListCount],
                                                     const VisibleIndexList visible[kVisibleListCount], void* extraData,
                                                     uint32_t flags);
void RenderNodePreparationJob(RenderNodePrepareData* data, unsigned jobIndex);
void CombineRenderNodePreparation(RenderNodePrepareData* data);
bool FinishRenderNodePreparation(RenderNodePrepareData* data);
