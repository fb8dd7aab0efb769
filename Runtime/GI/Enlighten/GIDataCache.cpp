/*
 * Reads precomputed GI data from files into two maps keyed by hash, and frees it again. A complete
 * load also puts its hash in a newly loaded set, FoldNewlyLoaded moves that into the present set,
 * and the ReleaseUnrequested calls compare only the present set with what is wanted. An entry
 * therefore has to be folded before those calls can drop it. The maps own the raw pointers in
 * their entries.
 */
#include "Runtime/GI/Enlighten/GIDataCache.h"

#include <chrono>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"

namespace
{
// A steady clock never runs backwards, so a change of the system time cannot stretch or cut a load
// budget.
double SteadyClockMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whole milliseconds since `start`.
int Elapsed(GIDataCache::Clock clock, double start)
{
    // The cast drops the fraction: 9.9 ms counts as 9, so a budget of 10 is used up only after 10
    // full milliseconds.
    return int(clock() - start);
}
} // namespace

GIDataCache::GIDataCache() : m_Clock(&SteadyClockMs) {}

// The entries hold raw pointers, which the maps' own destructors would not free.
GIDataCache::~GIDataCache()
{
    ReleaseAll();
}

// Each part goes back the way it is owned: plain delete, a Release on the texture, a labelled
// delete for the chart image. Parts may be null, as in a partly read entry. The final reset leaves
// no stale pointers, so freeing the same entry twice does nothing more.
void GIDataCache::Free(RadiosityData& d)
{
    delete d.inputWorkspace;
    delete d.visibilityData;
    delete d.systemCore;
    delete d.materialData;
    if (d.rgbxTexture)
        d.rgbxTexture->Release();
    if (d.chartImage)
        DeleteWithLabel(d.chartImage, kMemGI);
    d = RadiosityData();
}

void GIDataCache::Free(ProbeSetData& d)
{
    delete d.core;
    if (d.positions)
        DeleteWithLabel(d.positions, kMemGI);
    d = ProbeSetData();
}

// The answer is true only when every part was read, but an entry can stay after a false: if just
// the visibility file fails, the other parts are kept and the hash still counts as newly loaded,
// because that depends on the core, texture and chart alone.
bool GIDataCache::LoadSystemData(const CoreString& folder, const Hash128& hash)
{
    // Each part read makes the entry; what failed stays empty.
    auto entry = [&]() -> RadiosityData& { return m_SystemData[hash]; };
    bool all = true;
    Enlighten::InputWorkspace* input = nullptr;
    if (ReadInputWorkspaceFile(input, folder, hash, false, -1) && input)
        entry().inputWorkspace = input;
    else
        all = false;
    Enlighten::PrecomputedVisibilityData* visibility = nullptr;
    if (ReadVisibilityDataFile(visibility, folder, hash, false) && visibility)
        entry().visibilityData = visibility;
    else
        all = false;
    Enlighten::RadSystemCore* core = nullptr;
    if (ReadRadSystemCoreFile(core, folder, hash, false, -1) && core)
    {
        entry().systemCore = core;
        Geo::GeoRGBXTexture* rgbx = nullptr;
        GIFloatImage* chart = nullptr;
        const bool rgbxRead = ReadRGBXTextureFile(rgbx, folder, hash, false) && rgbx;
        // The chart file is not tried when the texture failed, since the core would be dropped
        // anyway.
        const bool chartRead = rgbxRead && ReadFloatImageFile(chart, folder, hash, false) && chart;
        // Stored before the check below, so that Free also releases a texture whose chart could
        // not be read.
        entry().rgbxTexture = rgbx;
        entry().chartImage = chart;
        if (rgbxRead && chartRead)
            m_SystemsNewlyLoaded.Add(HashSetKey{hash});
        else
        {
            // A core without its texture and chart is no use: the whole entry goes.
            Free(m_SystemData[hash]);
            m_SystemData.erase(hash);
            all = false;
        }
    }
    else
        all = false;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* material = nullptr;
    if (ReadClusterAlbedoFile(material, folder, hash, false) && material)
        entry().materialData = material;
    else
        all = false;
    return all;
}

// All or nothing: the map is touched only once both files are read, so a failed probe set leaves
// no entry and the next LoadRequestedProbeSets tries it again.
bool GIDataCache::LoadProbeSetData(const CoreString& folder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadRadProbeSetCoreFile(core, folder, hash, false, -1) || core == nullptr)
        return false;
    ProbeSetPositions* positions = nullptr;
    if (!ReadProbeSetPositionsFile(positions, folder, hash, false) || positions == nullptr)
    {
        delete core;
        return false;
    }
    ProbeSetData& entry = m_ProbeSetData[hash];
    // The entry may be new and empty or hold an earlier load; freeing it first covers both.
    Free(entry);
    entry.core = core;
    entry.positions = positions;
    m_ProbeSetsNewlyLoaded.Add(HashSetKey{hash});
    return true;
}

// `hash` is read again after the erase, so it must not refer to the key inside the map. The
// callers here pass copies from temporary arrays.
void GIDataCache::ReleaseSystemData(const Hash128& hash)
{
    if (auto it = m_SystemData.find(hash); it != m_SystemData.end())
    {
        Free(it->second);
        m_SystemData.erase(it);
    }
    m_SystemsPresent.Remove(hash);
    m_SystemsNewlyLoaded.Remove(hash);
}

void GIDataCache::ReleaseProbeSetData(const Hash128& hash)
{
    if (auto it = m_ProbeSetData.find(hash); it != m_ProbeSetData.end())
    {
        Free(it->second);
        m_ProbeSetData.erase(it);
    }
    m_ProbeSetsPresent.Remove(hash);
    m_ProbeSetsNewlyLoaded.Remove(hash);
}

void GIDataCache::ReleaseAll()
{
    for (auto& [hash, data] : m_SystemData)
        Free(data);
    for (auto& [hash, data] : m_ProbeSetData)
        Free(data);
    m_SystemData.clear();
    m_ProbeSetData.clear();
    m_SystemsPresent.Clear();
    m_SystemsNewlyLoaded.Clear();
    m_ProbeSetsPresent.Clear();
    m_ProbeSetsNewlyLoaded.Clear();
}

int GIDataCache::LoadRequestedSystems(const CoreString& folder, const HashSet128<HashSetKey>& requested, int budgetMs)
{
    const double start = m_Clock();
    for (const HashSetKey& k : requested.Entries())
    {
        if (m_SystemData.count(k.key))
            continue;
        const bool loaded = LoadSystemData(folder, k.key);
        // Checked after the load, so each call with something missing makes progress even on a
        // budget of 0. With a budget of 10 and loads of 4 ms, the third ends at 12 and the answer
        // is -1.
        if (budgetMs != kNoTimeLimit && Elapsed(m_Clock, start) >= budgetMs)
            return -1;
        if (!loaded)
            LogReport(
                FormatString("Failed loading Enlighten system data for hash: 0x%s", Hash128ToString(k.key).c_str())
                    .c_str(),
                0, "", 0, kLogModeError);
    }
    // No limit is handed back unchanged, so the result can serve as the budget of a following
    // call.
    return budgetMs == kNoTimeLimit ? budgetMs : budgetMs - Elapsed(m_Clock, start);
}

int GIDataCache::LoadRequestedProbeSets(const CoreString& folder, const HashSet128<HashSetKey>& requested, int budgetMs)
{
    const double start = m_Clock();
    bool first = true;
    for (const HashSetKey& k : requested.Entries())
    {
        if (m_ProbeSetData.count(k.key))
            continue;
        // Checked before each load except the first. With a budget of 10 and three missing sets of
        // 6 ms each, two are loaded and the third finds 12 ms gone.
        if (!first && budgetMs != kNoTimeLimit && Elapsed(m_Clock, start) >= budgetMs)
            return -1;
        first = false;
        LoadProbeSetData(folder, k.key);
    }
    return budgetMs == kNoTimeLimit ? budgetMs : budgetMs - Elapsed(m_Clock, start);
}

// Afterwards both newly loaded sets are empty, so whoever needs to know what has just arrived must
// read them first.
void GIDataCache::FoldNewlyLoaded()
{
    for (const HashSetKey& k : m_SystemsNewlyLoaded.Entries())
        m_SystemsPresent.Add(k);
    m_SystemsNewlyLoaded.Clear();
    for (const HashSetKey& k : m_ProbeSetsNewlyLoaded.Entries())
        m_ProbeSetsPresent.Add(k);
    m_ProbeSetsNewlyLoaded.Clear();
}

void GIDataCache::ReleaseUnrequestedSystems(const HashSet128<HashSetKey>& requested)
{
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<HashSetKey> removed(kMemTempAlloc);
    // `removed` receives the hashes present but not requested; `added` is not used. The list is
    // complete before the releases start, because each of them changes m_SystemsPresent.
    HashSet128<HashSetKey>::Difference(m_SystemsPresent, requested, added, removed);
    for (const HashSetKey& k : removed)
        ReleaseSystemData(k.key);
}

void GIDataCache::ReleaseUnrequestedProbeSets(const HashSet128<HashSetKey>& requested)
{
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<HashSetKey> removed(kMemTempAlloc);
    HashSet128<HashSetKey>::Difference(m_ProbeSetsPresent, requested, added, removed);
    for (const HashSetKey& k : removed)
        ReleaseProbeSetData(k.key);
}

void GIDataCache::ReleaseNotHeld(bool (*held)(void* context, const Hash128& hash), void* context)
{
    // Hashes are gathered first, since erasing from the map inside the loop would invalidate its
    // iterator. Walking the map rather than the present set also reaches entries that are partly
    // read or not yet folded.
    dynamic_array<Hash128> drop(kMemTempAlloc);
    for (const auto& [hash, data] : m_SystemData)
        if (!held(context, hash))
            drop.push_back(hash);
    for (const Hash128& hash : drop)
        ReleaseSystemData(hash);
}

// The pointer leads into the map's node: it survives loads and releases of other hashes, but not
// the release of its own. Parts that could not be read are null.
const RadiosityData* GIDataCache::FindSystem(const Hash128& hash) const
{
    auto it = m_SystemData.find(hash);
    return it == m_SystemData.end() ? nullptr : &it->second;
}

const ProbeSetData* GIDataCache::FindProbeSet(const Hash128& hash) const
{
    auto it = m_ProbeSetData.find(hash);
    return it == m_ProbeSetData.end() ? nullptr : &it->second;
}
