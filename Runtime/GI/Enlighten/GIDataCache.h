#pragma once
// The precomputed GI data the runtime holds: per system (by radiosity hash)
// its input workspace, visibility, system core, material data, RGBX texture
// and chart image; per probe set its core and probe positions. Entries are
// loaded by hash from a scene's GI folder, within a time budget when asked,
// and released when their systems or probe sets go.
#include <cstdint>
#include <map>

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HashSet128.h"

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    GIFloatImage* chartImage = nullptr;
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;
    ProbeSetPositions* positions = nullptr;
};

class GIDataCache
{
public:
    // No time limit for LoadRequested.
    static constexpr int kNoTimeLimit = 0x7FFFFFFF;
    // The clock budgets are measured against, in milliseconds.
    typedef double (*Clock)();

    GIDataCache();
    ~GIDataCache();
    GIDataCache(const GIDataCache&) = delete;
    GIDataCache& operator=(const GIDataCache&) = delete;

    // One entry; true when everything of it was read.
    bool LoadSystemData(const CoreString& folder, const Hash128& hash);
    bool LoadProbeSetData(const CoreString& folder, const Hash128& hash);
    // Drops an entry and its hash from both sets of its kind.
    void ReleaseSystemData(const Hash128& hash);
    void ReleaseProbeSetData(const Hash128& hash);
    void ReleaseAll();

    // Loads, in hash order, every requested entry the cache lacks. Answers the
    // budget left (whole milliseconds), or -1 once the budget was used up:
    // the call stops after the entry that used it up, and a later call
    // resumes with what is still missing.
    int LoadRequestedSystems(const CoreString& folder, const HashSet128<HashSetKey>& requested, int budgetMs);
    int LoadRequestedProbeSets(const CoreString& folder, const HashSet128<HashSetKey>& requested, int budgetMs);

    // Newly loaded hashes join the present ones.
    void FoldNewlyLoaded();
    // Releases present entries that are not requested.
    void ReleaseUnrequestedSystems(const HashSet128<HashSetKey>& requested);
    void ReleaseUnrequestedProbeSets(const HashSet128<HashSetKey>& requested);
    // Releases every system entry the predicate does not hold.
    void ReleaseNotHeld(bool (*held)(void* context, const Hash128& hash), void* context);

    const RadiosityData* FindSystem(const Hash128& hash) const;
    const ProbeSetData* FindProbeSet(const Hash128& hash) const;
    size_t GetSystemEntryCount() const { return m_SystemData.size(); }
    size_t GetProbeSetEntryCount() const { return m_ProbeSetData.size(); }
    const HashSet128<HashSetKey>& GetSystemsPresent() const { return m_SystemsPresent; }
    const HashSet128<HashSetKey>& GetSystemsNewlyLoaded() const { return m_SystemsNewlyLoaded; }
    const HashSet128<HashSetKey>& GetProbeSetsPresent() const { return m_ProbeSetsPresent; }
    const HashSet128<HashSetKey>& GetProbeSetsNewlyLoaded() const { return m_ProbeSetsNewlyLoaded; }

    void SetClock(Clock clock) { m_Clock = clock; }

private:
    static void Free(RadiosityData& data);
    static void Free(ProbeSetData& data);

    HashSet128<HashSetKey> m_SystemsPresent, m_SystemsNewlyLoaded;
    HashSet128<HashSetKey> m_ProbeSetsPresent, m_ProbeSetsNewlyLoaded;
    std::map<Hash128, RadiosityData, Hash128WordOrder> m_SystemData;
    std::map<Hash128, ProbeSetData, Hash128WordOrder> m_ProbeSetData;
    Clock m_Clock;
};
