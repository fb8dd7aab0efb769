#pragma once
// The lights a camera's culling found: one record per light that reaches the
// view, each holding a counted reference on its light's shared data, then the
// light-kind counters and flags. Lighting fills the list (it owns the shared
// data and the meaning of the record's fields); the camera's culling results
// hold it, copy it for the render loops and release it.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/AABB.h"
#include "engine/shaders/materials/TextureBinding.h"

struct SharedLightData;

struct ActiveLight
{
    SharedLightData* light = nullptr;
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmappingMask = 0;
    // Index into the camera's shadowed lights, -1 when the light casts none.
    int32_t shadowedLightIndex = -1;
    // The two shadow-eligibility flags: may cast visible shadows, on screen.
    uint8_t isInShadowRange = 0;
    uint8_t visible = 0;
    int32_t bakeMode = 0;
    uint32_t cullingMask = 0;
    uint8_t intersectsNear = 0;
    uint8_t intersectsFar = 0;
    AABB bounds;
    float screenRect[2][4] = {};
    uint8_t stereo = 0;
    uint8_t hasCookie = 0;
    TextureBindingInfo cookieBinding;
    int32_t renderMode = 0;
    int32_t type = 2; // point
    float boundingSphere[4] = {};
    float positionAndRange[4] = {};
    float luminance = 0.0f;
    uint8_t offscreen = 0;
    float fade = 1.0f;
};

struct ForwardLightListTable;
struct RankedLight;
struct RenderNode;

struct ActiveLights
{
    explicit ActiveLights(MemoryLabel label = kMemDefault) : lights(label) {}
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;
    ~ActiveLights() { Release(); }
    // Drops the records' references and empties the list (counters and flags
    // cleared, the per-object lists let go).
    void Clear();
    // Copies the records, counters and flags into `out` (emptied first); every
    // record's shared data gains a reference.
    void CopyTo(ActiveLights& out) const;
    // Drops every record's reference (the last one destroys the shared data)
    // and frees the array.
    void Release();
    // The range of records shadows are considered for: [first, first +
    // count A + count B), the directional lights, then the visible local ones.
    int64_t ShadowRangeBegin() const { return 0; }
    int64_t ShadowRangeEnd() const { return int64_t(numDirLights) + numSpotLights + numPointLights; }

    dynamic_array<ActiveLight> lights;
    uint8_t hasMainLight = 0;
    int32_t numDirLights = 0;
    int32_t numSpotLights = 0;
    int32_t numPointLights = 0;
    int32_t numOffScreenSpotLights = 0;
    int32_t numOffScreenPointLights = 0;
    uint8_t hasDirectionalShadowLights = 0;
    uint8_t directionalBit3 = 0;
    uint8_t localBit3 = 0;
    // Some visible light's shadow type is not none (set by the culling's
    // completion).
    uint8_t hasShadowLights = 0;
    // The lights of each of the camera's render nodes (`listNodes`, its
    // queue's nodes), most important first, built in jobs once the nodes are
    // prepared; the forward and vertex-lit loops read them after
    // `listTicket`. Null when none were built.
    ForwardLightListTable* perObjectLists = nullptr;
    const RenderNode* listNodes = nullptr;
    int32_t listNodeCount = 0;
    JobTicket listTicket;
    // Node `node`'s list (waiting for the jobs first): its first entry and
    // count, false when `node` is not one of `listNodes`.
    bool FindNodeLights(const RenderNode* node, const RankedLight*& first, int32_t& count, bool& offscreen) const;
};

// The culling results' name for the list.
using VisibleLightList = ActiveLights;

// What the list needs of lighting, which owns the shared light data and the
// per-object lists: lighting registers these when it loads (before it makes
// any record). `releaseSharedLightData` drops one reference atomically and
// destroys the data with the last.
struct VisibleLightServices
{
    void (*retainSharedLightData)(SharedLightData* data) = nullptr;
    void (*releaseSharedLightData)(SharedLightData* data) = nullptr;
    // The light's shadow type (0 none).
    int32_t (*shadowType)(const SharedLightData* data) = nullptr;
    // Waits for the per-object list jobs and frees the table.
    void (*destroyPerObjectLists)(ForwardLightListTable* table, JobTicket& ticket) = nullptr;
};
VisibleLightServices& GetVisibleLightServices();
