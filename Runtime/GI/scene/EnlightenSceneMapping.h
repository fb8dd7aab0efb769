#pragma once
// The scene's real-time GI mapping: which renderers form which GI system,
// where each system sits in its atlas, the probe sets and the terrain chunk
// grids, all related by index. Additive loads append another scene's
// mapping (moving its indices past ours); unloads cut a scene's share out
// again and answer how the real-time lightmap indices of the remaining
// renderers must move. A sorted renderer index answers lookups by renderer.
//
// Sections: 1. records and scene ranges, 2. the mapping, 3. stored form.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/InstanceIDMap.h"

class BaseRenderer;
class Renderer;

// ---------------------------------------------------------------------------
// 1. Records and scene ranges
struct EnlightenRendererInformation
{
    InstanceID renderer = 0;
    // Scale x, scale y, offset x, offset y of the renderer's real-time
    // lightmap coordinates inside its system.
    Vector4f dynamicLightmapSTInSystem{1.0f, 1.0f, 0.0f, 0.0f};
    int32_t systemId = 0;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

// What one scene contributed: systems of the mapping, or lightmaps of the
// lightmap settings. The leading 16 bytes are kept zero.
struct SceneIndexRange
{
    uint8_t reserved[16] = {};
    int32_t sceneHandle = 0;
    int32_t first = 0;
    int32_t count = 0;
};

// How indices at or past `threshold` move after a removal; delta 0 is no move.
struct IndexShift
{
    int32_t threshold = -1;
    int32_t delta = 0;
    bool operator==(const IndexShift& o) const { return threshold == o.threshold && delta == o.delta; }
};
constexpr IndexShift kNoIndexShift{};

typedef dynamic_array<SceneIndexRange> SceneIndexRanges;
// The first range of that scene, or -1.
int FindSceneRange(const SceneIndexRanges& ranges, int32_t sceneHandle);
// With count 0 the list stays as it is; otherwise it becomes the single range.
void ResetRangeList(SceneIndexRanges& ranges, int32_t sceneHandle, int32_t count);
void AddSceneRange(SceneIndexRanges& ranges, int32_t sceneHandle, int32_t first, int32_t count);

// Every live renderer that is not a persistent object, in registry order.
void CollectSceneRenderers(dynamic_array<Renderer*>& out);

// ---------------------------------------------------------------------------
// 2. The mapping
class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    // --- lookups; an index outside the systems gives the empty answer ---
    const EnlightenRendererInformation* GetRendererInformationOfSystem(int systemIndex) const;
    uint32_t GetRendererCountOfSystem(int systemIndex) const;
    const EnlightenRendererInformation* FindRendererInformation(InstanceID renderer) const;
    Hash128 GetSystemHashOfRenderer(InstanceID renderer) const;
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbesetHashes(dynamic_array<Hash128>& out) const;
    bool FindTerrainOfRenderer(InstanceID renderer, int32_t* firstSystem, int32_t* chunksX = nullptr,
                               int32_t* chunksY = nullptr) const;
    bool FindTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksX, int32_t& chunksY) const;
    bool GetTerrainChunkScaleOffset(InstanceID renderer, const Hash128& inputSystemHash, Vector4f& out) const;
    static Vector4f GetRendererLightmapScaleOffset(const BaseRenderer* renderer,
                                                   const EnlightenRendererInformation& info);
    int FindSceneRange(int32_t sceneHandle) const { return ::FindSceneRange(m_SceneRanges, sceneHandle); }

    // --- changes ---
    void RebuildRendererIndex();
    // The ranges become one range over every system (none without systems).
    void ResetSceneRanges(int32_t sceneHandle);
    void AppendSceneMapping(int32_t sceneHandle, const EnlightenSceneMapping& other);
    // Cuts the scene of range `rangeIndex` out; answers how the real-time
    // lightmap (atlas) indices of the remaining renderers move.
    IndexShift RemoveSceneRange(int rangeIndex);
    void Clear();
    // Whether every cross index lies inside its array and every system's
    // renderers inside the renderers; `problem` names the first that does not.
    bool IsConsistent(const char** problem = nullptr) const;

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    SceneIndexRanges m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;

private:
    struct IndexEntry
    {
        InstanceID renderer;
        int32_t index;
    };
    dynamic_array<IndexEntry> m_RendererIndex;
};
