#pragma once
// The per-object light lists of a camera's render nodes, built in job ranges
// of about 500 node-light pairs each and merged into one table: node i's
// lights, most important first, are entries [offsets[i] & 0x7FFFFFFF,
// offsets[i + 1] & 0x7FFFFFFF); bit 31 of offsets[i] marks a node that one
// of the offscreen lights reaches.
#include <cstdint>

#include "Runtime/GI/lights/ForwardLightSelection.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"

struct ActiveLights;
struct RenderNode;

constexpr uint32_t kLightListOffscreenBit = 0x80000000u;

struct ForwardLightListTable
{
    dynamic_array<RankedLight> entries{kMemTempJobAlloc};
    dynamic_array<uint32_t> offsets = dynamic_array<uint32_t>(kMemTempJobAlloc);
};

// The smallest number of nodes a job takes: N / ceil(N x L / 500), at least 1.
int32_t PerObjectLightListMinimumRange(int32_t nodeCount, int32_t lightCount);
// Whether `light` (a record of `lights`' group `group`: 0 directional, 1 and
// 3 spot, 2 and 4 point) reaches `node` as a per-object light.
bool LightListTakesLight(const ActiveLight& light, int32_t group, const RenderNode& node);
// Whether `node` takes a list under `renderingPath` (0 vertex-lit, 1
// forward: every node; 2 and 3, the deferred paths: a lightmapped node where
// the device draws into at most 4 targets at once, a lightmapped node under
// a mixed main light, or a material past queue 2500 or without a pass for
// the path). The others get empty lists.
bool NodeTakesPerObjectLights(int32_t renderingPath, const RenderNode& node, bool mainLightMixed,
                              int32_t simultaneousTargets);
// Schedules the lists of `nodes` (which, like `lights`, nobody changes until
// the ticket completes) into `out` for a camera of `renderingPath`; returns
// the ticket, empty when there are no nodes or no lights (then `out` is left
// cleared, with nodeCount + 1 zero offsets).
JobTicket SchedulePerObjectLightLists(int32_t renderingPath, const RenderNode* nodes, int32_t nodeCount,
                                      const ActiveLights& lights, ForwardLightListTable& out);
