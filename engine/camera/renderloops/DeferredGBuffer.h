#pragma once
// The object half of the deferred paths: the order of the opaque objects,
// the preparation that decides which of them the path draws (and hands the
// rest back for the forward loop), and the draws of their G-buffer passes
// in batches with stencil marks. The deferred shading path sorts and
// prepares in jobs and draws in render jobs; the light pre-pass path draws
// its normals pass the same way on the main thread.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/DeferredLightShadows.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/shaders/ShaderPassContext.h"

struct DeviceStencilState;

// Per-object flags of the preparation.
constexpr uint8_t kDeferredObjectInShadowDistance = 1;
constexpr uint8_t kDeferredObjectLeftover = 2;

// Loop flags: bit 0 deferred reflections on, bit 1 dynamic batching allowed.
constexpr uint8_t kDeferredLoopReflections = 1;
constexpr uint8_t kDeferredLoopDynamicBatching = 2;

// The sort order of the G-buffer draws (true: a before b).
bool CompareDeferredObjects(const RenderObjectData& a, const RenderObjectData& b, bool coarseDistance);
// The stencil reference of a G-buffer draw: bit 7 always, bit 6 without baked
// lighting, bit 5 beyond the shadow distance, bits 0-3 the layer's bit.
uint32_t DeferredStencilReference(bool bakedLighting, bool insideShadowDistance, uint32_t layer,
                                  const LightLayerStencilBits& bits);

// One deferred pass over an opaque list, shared read-only by its jobs once
// the preparation is done.
struct DeferredRenderLoop : GfxDeviceAsyncCommand::Arg
{
    RenderLoopContext* context = nullptr;
    // The scene's lightmaps as the draws bind them (a snapshot held until
    // the loop goes).
    ForwardLightmaps lightmaps;
    DrawLightmapData lightmapData;
    // The list's copy, sorted in place by the sort job.
    dynamic_array<RenderObjectData> objects;
    // Written by the preparation: per object its flags and the sub-shader it
    // draws with (-1: none, a leftover).
    dynamic_array<uint8_t> objectFlags;
    dynamic_array<int32_t> subShaders;
    // Minimum and maximum corners of the shadow receivers (+inf / -inf at start).
    float receiverBounds[6];
    std::atomic<int32_t> hasReceivers{0};
    // The caller's leftover list, filled by the preparation.
    dynamic_array<RenderObjectData>* leftovers = nullptr;
    // Object order for the jobs: 0, 1, 2 ... (the objects themselves are sorted).
    dynamic_array<int32_t> order;
    LightLayerStencilBits layerStencilBits;
    SceneLightingEnvironment lighting;
    uint8_t flags = 0;
    // The shaders' sub-shader slot of the path and the light mode of the
    // passes drawn (deferred, or the light pre-pass base).
    int32_t pathSlot = 0;
    int32_t passType = 0;
    float shadowDistance = 0.0f;
    bool coarseDistance = true;
    // What the surfaces reflect while deferred reflections are on (looked up
    // here, on the main thread).
    TextureID blackCube;

    explicit DeferredRenderLoop(MemoryLabel l);
    ~DeferredRenderLoop() override;
};

// One G-buffer job: its pass context, its range of objects and what the
// prototype scratch decided for all of them.
struct DeferredRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    ShaderPassContext passContext;
    RenderLoopContext* context = nullptr;
    const DeviceStencilState* gbufferStencil = nullptr;
    // 0 none, 1 shadow mask kept in the G-buffer, 2 shadow mask without a
    // G-buffer target.
    int32_t shadowmaskMode = 0;
    // The main light is a mixed directional light with baked shadows.
    uint8_t mainLightMixedBaked = 0;
    uint32_t first = 0;
    uint32_t end = 0;

    explicit DeferredRenderLoopScratch(MemoryLabel l) : ArgScratch(l) {}
    ~DeferredRenderLoopScratch() override { ReleaseJobResources(); }
    void ReleaseJobResources() override;
};

// Creates the loop over a copy of `list` (main thread): its context
// reference, order, lighting snapshot and lightmaps. Dynamic batching per
// `dynamicBatching`.
DeferredRenderLoop* CreateDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& list,
                                             dynamic_array<RenderObjectData>& leftovers, int32_t pathSlot,
                                             int32_t passType, bool dynamicBatching);
// The prototype scratch the preparation and the G-buffer jobs read: the
// whole range, the shadow-mask mode and the main-light flag.
DeferredRenderLoopScratch* CreateDeferredPrototypeScratch(DeferredRenderLoop& loop, int32_t shadowmaskMode,
                                                          bool mainLightMixedBaked);

// The prototype's main-light flag: the lights list a main light that mixes
// with shadows baked into the lightmaps.
bool DeferredMainLightMixedBaked(const dynamic_array<DeferredLight>& lights);

// What the preparation job is given.
struct DeferredPrepareJobData
{
    DeferredRenderLoopScratch* scratch = nullptr;
    DeferredRenderLoop* loop = nullptr;
    uint32_t excludedLayers = 0;
};
// The preparation (a job, or called directly): per object whether it lies
// inside the shadow distance, its sub-shader, whether it is drawn forward
// instead (appended to the leftovers, flag bit 1), the receiver bounds and
// the light-layer stencil bits. Frees nothing; runs alone.
void PrepareDeferredObjects(void* jobData);
// The receiver bounds a prepared loop found, for the lights' caster
// culling; leftover receivers when the forward passes after the path draw
// receivers of their own.
DeferredReceiverBounds DeferredReceiversOf(const DeferredRenderLoop& loop);
// Sorts the loop's objects by CompareDeferredObjects (in place).
void SortDeferredObjects(DeferredRenderLoop& loop);
// Schedules the sort job, then the preparation after it; `data` stays valid
// until `prepareTicket` has been waited for.
void ScheduleDeferredPreparation(DeferredPrepareJobData& data, JobTicket& sortTicket, JobTicket& prepareTicket);

// The G-buffer stencil state: enabled, read mask 0xFF, write mask 0xEF,
// always passing, replacing on pass, keeping on failures.
const DeviceStencilState* CreateDeferredGBufferStencilState();

// Draws the passes of light mode `passType` (the loop's own with -1) of the
// objects [first, end) of a prepared loop with one batcher on the current
// device: lightmap and probe state per object, one pass application per
// change of draw state or stencil reference, batches where the batcher can
// join the nodes. Without a stencil state no stencil marks are set.
void DrawDeferredObjectRange(const DeferredRenderLoop& loop, uint32_t first, uint32_t end,
                             ShaderPassContext& passContext, const DeviceStencilState* stencil, int32_t shadowmaskMode,
                             int32_t passType = -1);
// The job body handed to GfxDevice::ExecuteAsyncCommands.
void DeferredGBufferJob(DeferredRenderLoopScratch& scratch, DeferredRenderLoop& loop);
// Splits the loop's objects into G-buffer jobs as the forward loop splits
// its entries (at least one job) and hands them to the device after
// `prepareTicket`. Returns the number of jobs.
int32_t RenderDeferredGBuffer(DeferredRenderLoop& loop, const DeferredRenderLoopScratch& prototype,
                              const JobTicket& prepareTicket, ShaderPassContext& passContext);
