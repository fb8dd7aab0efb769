/*
 * Keeps the lookup tables that tie renderers, systems, atlases and terrain chunks together as flat
 * arrays pointing at each other by index. A system names a run of renderers and one atlas, while
 * renderers, atlases and terrains point back at systems. Scenes occupy consecutive runs of
 * systems: appending a mapping offsets its indices by the counts already held, and removing a
 * range closes the gaps and lowers whatever pointed past them. Queries by renderer ID go through a
 * sorted side index, which has to be rebuilt after m_Renderers changes; queries by hash scan the
 * systems.
 */
#include "Runtime/GI/scene/EnlightenSceneMapping.h"

#include <algorithm>

#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/Object.h"

// ---------------------------------------------------------------------------
// 1. Scene ranges
int FindSceneRange(const SceneIndexRanges& ranges, int32_t sceneHandle)
{
    // Linear scan; if a handle was added twice, the earlier range wins. The -1 for an unknown
    // handle can go straight to RemoveSceneRange, which treats it as nothing to remove.
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].sceneHandle == sceneHandle)
            return static_cast<int>(i);
    return -1;
}

void AddSceneRange(SceneIndexRanges& ranges, int32_t sceneHandle, int32_t first, int32_t count)
{
    SceneIndexRange range;
    range.sceneHandle = sceneHandle;
    range.first = first;
    range.count = count;
    ranges.push_back(range);
}

// Replaces the whole list by one range starting at 0. A zero count returns before the clear, so
// the old ranges stay, unlike ResetSceneRanges, which empties its list even when there are no
// systems.
void ResetRangeList(SceneIndexRanges& ranges, int32_t sceneHandle, int32_t count)
{
    if (count == 0)
        return;
    ranges.clear();
    AddSceneRange(ranges, sceneHandle, 0, count);
}

// Appends to `out` without clearing it, so earlier contents survive. Persistent objects are
// skipped, and the cast holds because the search is restricted to the Renderer type.
void CollectSceneRenderers(dynamic_array<Renderer*>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Renderer::s_TypeRecord, objects, false);
    for (Object* object : objects)
        if (!object->IsPersistent())
            out.push_back(static_cast<Renderer*>(object));
}

// ---------------------------------------------------------------------------
// 2. The mapping
EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemDynamicArray), m_Systems(kMemDynamicArray), m_Probesets(kMemDynamicArray),
      m_SceneRanges(kMemDynamicArray), m_SystemAtlases(kMemDynamicArray), m_TerrainChunks(kMemDynamicArray),
      m_RendererIndex(kMemDynamicArray)
{
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererIndex.clear();
}

// Checks that the cross-array indices stay in bounds. The checks don't stop at the first failure,
// so `problem` receives the last one found, or null when all pass. Scene ranges and the sorted
// renderer index are not covered.
bool EnlightenSceneMapping::IsConsistent(const char** problem) const
{
    const char* found = nullptr;
    const int64_t systems = int64_t(m_Systems.size());
    for (const EnlightenRendererInformation& r : m_Renderers)
        if (r.systemId < 0 || r.systemId >= systems)
            found = "a renderer's system index";
    for (const EnlightenSystemInformation& s : m_Systems)
    {
        // Widened to 64 bits so that a large start plus size cannot wrap around in 32 bits and
        // pass as a small value.
        if (uint64_t(s.rendererIndex) + s.rendererSize > m_Renderers.size())
            found = "a system's renderer run";
        if (s.atlasIndex < 0 || size_t(s.atlasIndex) >= m_SystemAtlases.size())
            found = "a system's atlas index";
    }
    for (const EnlightenSystemAtlasInformation& a : m_SystemAtlases)
        if (a.firstSystemId < 0 || a.firstSystemId >= systems)
            found = "an atlas's first system";
    // The chunks of a terrain are consecutive systems, so the run's end is first + X * Y: a 4 by 2
    // terrain starting at system 3 needs at least 11 systems. A grid with a zero side passes as an
    // empty run.
    for (const EnlightenTerrainChunksInformation& t : m_TerrainChunks)
        if (t.firstSystemId < 0 || t.numChunksInX < 0 || t.numChunksInY < 0 ||
            t.firstSystemId + int64_t(t.numChunksInX) * t.numChunksInY > systems)
            found = "a terrain's chunk systems";
    if (problem)
        *problem = found;
    return found == nullptr;
}

// Answers the first entry of the system's renderer run; the run's length comes from
// GetRendererCountOfSystem. The pointer goes into m_Renderers, so don't keep it across an append,
// removal or clear.
const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformationOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    uint32_t first = m_Systems[systemIndex].rendererIndex;
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

uint32_t EnlightenSceneMapping::GetRendererCountOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[systemIndex].rendererSize;
}

// Binary search, valid only while m_RendererIndex is sorted and matches m_Renderers. A renderer
// listed several times answers its earliest entry, the one RebuildRendererIndex keeps.
const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(InstanceID renderer) const
{
    auto it = std::lower_bound(m_RendererIndex.begin(), m_RendererIndex.end(), renderer,
                               [](const IndexEntry& e, InstanceID id) { return e.renderer < id; });
    if (it == m_RendererIndex.end() || it->renderer != renderer)
        return nullptr;
    // Guards against an index entry that outlived a shrink of m_Renderers.
    return size_t(it->index) < m_Renderers.size() ? &m_Renderers[it->index] : nullptr;
}

// A default-constructed hash stands for both an unknown renderer and one whose system index is out
// of range.
Hash128 EnlightenSceneMapping::GetSystemHashOfRenderer(InstanceID renderer) const
{
    const EnlightenRendererInformation* info = FindRendererInformation(renderer);
    if (!info || info->systemId < 0 || size_t(info->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[info->systemId].inputSystemHash;
}

int EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return static_cast<int>(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    int index = FindSystemIndex(inputSystemHash);
    return index < 0 ? nullptr : &m_Systems[index];
}

// Accepts null, which lets FindSystemAtlas pass on a failed FindSystem unchecked.
const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (!system || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[system->atlasIndex];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    // Uninitialized storage is enough because the loop writes each slot. Position i in the result
    // is system index i.
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

// A terrain is recognised by the first renderer of its first chunk's system. Each output pointer
// may be null, and none is written when the answer is false.
bool EnlightenSceneMapping::FindTerrainOfRenderer(InstanceID renderer, int32_t* firstSystem, int32_t* chunksX,
                                                  int32_t* chunksY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetRendererInformationOfSystem(terrain.firstSystemId);
        if (!first || first->renderer != renderer)
            continue;
        if (firstSystem)
            *firstSystem = terrain.firstSystemId;
        if (chunksX)
            *chunksX = terrain.numChunksInX;
        if (chunksY)
            *chunksY = terrain.numChunksInY;
        return true;
    }
    return false;
}

// Only the hash of a terrain's first chunk matches; the hash of a later chunk answers false and
// leaves both counts untouched.
bool EnlightenSceneMapping::FindTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& chunksX,
                                                   int32_t& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (terrain.firstSystemId < 0 || size_t(terrain.firstSystemId) >= m_Systems.size())
            continue;
        if (m_Systems[terrain.firstSystemId].inputSystemHash == inputSystemHash)
        {
            chunksX = terrain.numChunksInX;
            chunksY = terrain.numChunksInY;
            return true;
        }
    }
    return false;
}

// Finds which chunk of the renderer's terrain has the given hash and answers the part of the
// terrain it covers: scale in x and y, offset in z and w. `out` is written only on success.
bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(InstanceID renderer, const Hash128& inputSystemHash,
                                                       Vector4f& out) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetRendererInformationOfSystem(terrain.firstSystemId);
        if (!first || first->renderer != renderer || terrain.numChunksInX <= 0 || terrain.numChunksInY <= 0)
            continue;
        int64_t chunks = int64_t(terrain.numChunksInX) * terrain.numChunksInY;
        for (int64_t j = 0; j < chunks; ++j)
        {
            // Chunk j lives in system firstSystemId + j, row by row along X.
            int64_t system = terrain.firstSystemId + j;
            if (system >= int64_t(m_Systems.size()))
                break;
            if (m_Systems[system].inputSystemHash != inputSystemHash)
                continue;
            float cx = float(terrain.numChunksInX), cy = float(terrain.numChunksInY);
            // With 4 by 2 chunks and j = 6, the column is 6 % 4 = 2 and the row 6 / 4 = 1, giving
            // scale (0.25, 0.5) and offset (0.5, 0.5). The row division has to stay in integers,
            // before the cast to float.
            out = Vector4f{1.0f / cx, 1.0f / cy, float(j % terrain.numChunksInX) / cx,
                           float(j / terrain.numChunksInX) / cy};
            return true;
        }
    }
    return false;
}

Vector4f EnlightenSceneMapping::GetRendererLightmapScaleOffset(const BaseRenderer* renderer,
                                                               const EnlightenRendererInformation& info)
{
    const Vector4f& st = info.dynamicLightmapSTInSystem;
    if (!renderer || !renderer->HasLightmapUVTransform())
        return st;
    Vector4f uv = renderer->GetLightmapUVTransform();
    // Undoes the renderer's own UV transform before applying the system's, so that applying both
    // in turn equals `st` alone. In x, with st scale 0.5 and offset 0.25 and uv scale 2 and offset
    // 0.5, the result is scale 0.25 and offset 0.125: coordinate 1 becomes 2.5, then 0.75, the
    // same as 1 * 0.5 + 0.25.
    return Vector4f{st.x / uv.x, st.y / uv.y, st.z - st.x * uv.z / uv.x, st.w - st.y * uv.w / uv.y};
}

void EnlightenSceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.clear();
    m_RendererIndex.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex.push_back(IndexEntry{m_Renderers[i].renderer, static_cast<int32_t>(i)});
    // The sort must be stable: equal IDs stay in array order, so the unique step below keeps the
    // lowest index. Renderers 7, 3, 7 yield the pairs (3, 1) and (7, 0).
    std::stable_sort(m_RendererIndex.begin(), m_RendererIndex.end(),
                     [](const IndexEntry& a, const IndexEntry& b) { return a.renderer < b.renderer; });
    auto end = std::unique(m_RendererIndex.begin(), m_RendererIndex.end(),
                           [](const IndexEntry& a, const IndexEntry& b) { return a.renderer == b.renderer; });
    m_RendererIndex.resize_uninitialized(size_t(end - m_RendererIndex.begin()));
}

void EnlightenSceneMapping::ResetSceneRanges(int32_t sceneHandle)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty())
        AddSceneRange(m_SceneRanges, sceneHandle, 0, static_cast<int32_t>(m_Systems.size()));
}

namespace
{
template <class T> void AppendAll(dynamic_array<T>& to, const dynamic_array<T>& from)
{
    // Reserving once up front keeps the pushes from reallocating, and at least doubling the
    // capacity keeps repeated scene appends cheap. Adding 1 item to a full array of 10 reserves
    // 20.
    size_t needed = to.size() + from.size();
    if (needed > to.capacity())
        to.reserve(std::max(needed, to.capacity() * 2));
    for (const T& item : from)
        to.push_back(item);
}

// Erases [first, end) after clamping both to the array; a reversed or out-of-range run becomes an
// empty one.
template <class T> void EraseRun(dynamic_array<T>& array, size_t first, size_t end)
{
    first = std::min(first, array.size());
    end = std::clamp(end, first, array.size());
    array.erase(array.begin() + first, array.begin() + end);
}
} // namespace

// Adds another mapping as a new scene at the end. Its indices count from its own zero, so each is
// raised by what this mapping held before: with 5 systems present, its system 0 becomes 5. A scene
// without systems still gets a range, with count 0.
void EnlightenSceneMapping::AppendSceneMapping(int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // These counts must be read before the arrays grow, since they serve both as offsets and as
    // the start of the new entries in the loops below.
    const int32_t renderers = static_cast<int32_t>(m_Renderers.size());
    const int32_t systems = static_cast<int32_t>(m_Systems.size());
    const int32_t atlases = static_cast<int32_t>(m_SystemAtlases.size());
    const size_t terrains = m_TerrainChunks.size();
    AddSceneRange(m_SceneRanges, sceneHandle, systems, static_cast<int32_t>(other.m_Systems.size()));
    AppendAll(m_Renderers, other.m_Renderers);
    AppendAll(m_Systems, other.m_Systems);
    AppendAll(m_SystemAtlases, other.m_SystemAtlases);
    AppendAll(m_TerrainChunks, other.m_TerrainChunks);
    for (size_t i = size_t(renderers); i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += systems;
    for (size_t i = size_t(systems); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += uint32_t(renderers);
        m_Systems[i].atlasIndex += atlases;
    }
    for (size_t i = size_t(atlases); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += systems;
    for (size_t i = terrains; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += systems;
    RebuildRendererIndex();
}

// Removes one scene's systems with their renderers, atlases and terrains, then renumbers what
// followed. Relies on each scene's entries being contiguous and in scene order in each array. The
// answer tells callers how atlas indices moved; a bad position changes nothing.
IndexShift EnlightenSceneMapping::RemoveSceneRange(int rangeIndex)
{
    if (rangeIndex < 0 || size_t(rangeIndex) >= m_SceneRanges.size())
        return kNoIndexShift;
    const bool wasLast = size_t(rangeIndex) + 1 == m_SceneRanges.size();
    const SceneIndexRange range = m_SceneRanges[rangeIndex];
    // Ranges come from stored data and appends; clamp them to the systems held.
    const int32_t systemCount = static_cast<int32_t>(m_Systems.size());
    const int32_t s0 = std::clamp(range.first, 0, systemCount);
    const int32_t s1 = std::clamp(range.first + std::max(range.count, 0), s0, systemCount);
    const int32_t n = s1 - s0;

    size_t r0 = 0, r1 = 0;
    int32_t a0 = 0, a1 = 0;
    // An empty range has no first or last system to read. All runs then stay empty and the shifts
    // below subtract 0, so just the range entry goes.
    if (n > 0)
    {
        // The renderer run spans from the first system's start to the last system's end, which
        // requires runs stored in system order.
        r0 = m_Systems[s0].rendererIndex;
        r1 = size_t(m_Systems[s1 - 1].rendererIndex) + m_Systems[s1 - 1].rendererSize;
        r1 = std::max(r1, r0);
        const int32_t atlasCount = static_cast<int32_t>(m_SystemAtlases.size());
        a0 = atlasCount;
        int32_t largest = 0;
        // Systems can share an atlas and need not be ordered by it, so the run comes from the
        // smallest and largest index. Atlas indices 2, 3, 2 give a0 = 2 and a1 = 4.
        for (int32_t s = s0; s < s1; ++s)
        {
            a0 = std::min(a0, m_Systems[s].atlasIndex);
            largest = std::max(largest, m_Systems[s].atlasIndex);
        }
        a0 = std::clamp(a0, 0, atlasCount);
        a1 = std::clamp(largest + 1, a0, atlasCount);
    }
    r0 = std::min(r0, m_Renderers.size());
    r1 = std::clamp(r1, r0, m_Renderers.size());
    const uint32_t g = uint32_t(r1 - r0);

    EraseRun(m_Renderers, r0, r1);
    EraseRun(m_Systems, size_t(s0), size_t(s1));
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    EraseRun(m_SystemAtlases, size_t(a0), size_t(a1));

    // After the erase, position r0 holds the first renderer of the following scenes, so entries
    // before it keep their system index.
    for (size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (size_t i = size_t(s0); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= g;
        m_Systems[i].atlasIndex -= (a1 - a0);
    }
    // The erased range's position now holds the next scene, whose systems moved down by n.
    for (size_t i = size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first -= n;
    for (size_t i = size_t(a0); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;
    // Compacts in place: terrains starting inside the removed systems are dropped, later ones move
    // down by n, earlier ones stay as they are.
    size_t kept = 0;
    for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation terrain = m_TerrainChunks[i];
        if (terrain.firstSystemId >= s0 && terrain.firstSystemId < s1)
            continue;
        if (terrain.firstSystemId >= s1)
            terrain.firstSystemId -= n;
        m_TerrainChunks[kept++] = terrain;
    }
    m_TerrainChunks.resize_uninitialized(kept);
    RebuildRendererIndex();
    // Nothing follows the last scene, so no surviving atlas index moved.
    if (wasLast)
        return kNoIndexShift;
    // The first value is the old index just past the removed atlases, the second the negative
    // number removed. With a0 = 2 and a1 = 4 that is {4, -2}: old atlas 4 is now atlas 2.
    return IndexShift{a1, a0 - a1};
}
