#pragma once
// The forward render loop: one draw list of a camera render drawn with its
// objects' forward passes. Preparation picks sub-shaders, light blocks and
// passes on the main thread, a job sorts the pass entries, and render jobs
// draw contiguous ranges of them, each with its own batcher and pass context.
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/containers/dynamic_array.h"

class ShaderLabPass;

// One pass of one object. Flag bits: 0-7 pass index in its sub-shader, 8-15
// light mode, 24 first enabled pass of the object, 25 the object has more than
// one enabled pass, 26 a grab pass, 27 lightmapped or lit by light probes.
struct ForwardPassEntry
{
    const ShaderLabPass* pass;
    int32_t objectIndex;
    uint32_t flags;
};

constexpr uint32_t kForwardEntryFirstPass = 1u << 24;
constexpr uint32_t kForwardEntryMultiPass = 1u << 25;
constexpr uint32_t kForwardEntryGrabPass = 1u << 26;
constexpr uint32_t kForwardEntryLightmapped = 1u << 27;

class GrabPassCache;

// The render jobs' shared argument: read-only while they run.
struct ForwardShaderRenderLoop : GfxDeviceAsyncCommand::Arg
{
    RenderLoopContext* context = nullptr;
    const struct ActiveLight* mainLight = nullptr;
    dynamic_array<RenderObjectData> objects;
    // The sub-shader each object draws with (the copy in objects keeps -1).
    dynamic_array<int32_t> subShaders;
    dynamic_array<uint32_t> lightBlockOffsets;
    dynamic_array<uint8_t> lightBlocks;
    dynamic_array<ForwardPassEntry> passEntries;
    SceneLightingEnvironment lighting;
    // Bit 0 some light casts shadows, 1 dynamic batching allowed, 2 instancing
    // allowed, 3 soft shadows usable, 4 run as a single job.
    uint8_t flags = 0;
    bool coarseDistance = true;
    ForwardShadowData shadows;
    // The scene's lightmaps for this pass: the snapshot held until the loop
    // goes, and its entries as the draws bind them.
    ForwardLightmaps lightmaps;
    DrawLightmapData lightmapData;
    // The grabs prepared for the loop's grab passes ahead of the draws
    // (made with the loop, freed with it).
    GrabPassCache* grabs = nullptr;

    explicit ForwardShaderRenderLoop(MemoryLabel l)
        : Arg(l), objects(l), subShaders(l), lightBlockOffsets(l), lightBlocks(l), passEntries(l)
    {
    }
    ~ForwardShaderRenderLoop() override;
};

// How the loop spreads its work. Zero means the device's answer (render jobs
// only when the pass context allows parallel render jobs); the project switch
// for dynamic batching lives here until the build settings carry it.
struct ForwardRenderLoopSettings
{
    int32_t renderJobCount = 0;
    int32_t minItemsPerRenderJob = 0;
    bool enableDynamicBatching = true;
};
ForwardRenderLoopSettings& GetForwardRenderLoopSettings();
// The render jobs a list of `count` items is drawn in by these settings: the
// settings' count, else the device's when the pass context allows render
// jobs, else one; and the least items a job takes (the settings', else the
// device's). The deferred G-buffer splits its objects by the same rule.
int32_t ChooseRenderJobCount(uint32_t count, const ShaderPassContext& passContext);
int32_t ChooseMinItemsPerRenderJob();

// What a forward pass does with the list it draws: it copies it and writes
// each object's sub-shader back into it (later passes over the list start
// from those), or, when nothing reads the list after it, takes its items and
// leaves it empty.
enum ForwardListUse : uint8_t
{
    kForwardListKept = 0,
    kForwardListTaken = 1,
};

// Draws `drawList` of the render. `opaque` selects the front-to-back order
// and the opaque queue range; `clearCamera` clears the camera's target first.
void ForwardRenderPass(RenderLoopContext& context, dynamic_array<RenderObjectData>& drawList,
                       ShaderPassContext& passContext, int32_t renderPath, bool opaque, bool noDynamicBatching,
                       bool clearCamera, ForwardListUse list = kForwardListKept);

// Entry order for the sort job (true: a before b).
bool CompareForwardOpaqueEntries(const ForwardShaderRenderLoop& loop, const ForwardPassEntry& a,
                                 const ForwardPassEntry& b);
bool CompareForwardTransparentEntries(const ForwardShaderRenderLoop& loop, const ForwardPassEntry& a,
                                      const ForwardPassEntry& b);

// Whether a pass of the given light mode draws in the forward loop; a pass
// whose flags ask for soft vegetation (bit 0) draws only with that quality
// option on.
bool IsForwardPassEnabled(bool softVegetation, int32_t passFlags, int32_t lightMode, bool lightmapped, bool rgbm,
                          bool vertexLit, bool hasPixelLights);
