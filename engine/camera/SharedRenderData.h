#pragma once
// What one camera render shares with the render loops and their jobs: the
// camera's render node queues, copies of its visible lights and reflection
// probes, the lighting jobs' ticket, the scene's lightmaps as they stood
// (with a counted hold on lighting's snapshot) and the sorting groups its
// nodes index. One block with a reference count; the last holder
// frees it, so a loop job may outlive the culling results that made it.
#include <atomic>
#include <cstdint>

#include "engine/camera/ReflectionProbeCulling.h"
#include "engine/camera/VisibleLightList.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"

struct SharedRenderData
{
    // The block's label (first word) and its holders (second; 1 when made).
    MemoryLabel label;
    std::atomic<int32_t> refCount{1};
    // The camera's main queue, then a second one for the loops' own nodes.
    RenderNodeQueue queue{kMemRenderer};
    RenderNodeQueue secondQueue{kMemRenderer};
    VisibleLightList visibleLights{kMemTempJobAlloc};
    // The jobs that give the main queue's nodes their lights (the lists stay
    // with the culling results' visible lights); waited for before the block
    // goes.
    JobTicket lightingJobTicket;
    // The reflection probes as the camera's culling copied and marked them.
    CameraReflectionProbes reflectionProbes;
    // The scene's lightmaps when the block was made: their texture ids and
    // decode values, and the counted holder of lighting's snapshot they
    // point into (dropped when the block goes).
    ForwardLightmaps lightmaps;
    dynamic_array<SortingGroupRecord> sortingGroups{kMemTempJobAlloc};

    explicit SharedRenderData(MemoryLabel l) : label(l) {}
    ~SharedRenderData();
    SharedRenderData(const SharedRenderData&) = delete;
    SharedRenderData& operator=(const SharedRenderData&) = delete;
};

// Made under "TempJobAlloc" (alignment 16) with one reference.
SharedRenderData* CreateSharedRenderData();
void RetainSharedRenderData(SharedRenderData& data);
// An atomic -1; the last reference destroys the block and frees it under its label.
void ReleaseSharedRenderData(SharedRenderData* data);
