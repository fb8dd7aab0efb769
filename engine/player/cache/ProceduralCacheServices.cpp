// The generated-texture cache's view of the engine's asset cache: folders of
// the current cache, their file lists ("__info"), the cache's accounting and
// its room-making, handed to the procedural material system.
#include "engine/player/cache/ProceduralCacheServices.h"

#include "engine/player/cache/CachingManager.h"
#include "engine/player/time/TimeManager.h"
#include "engine/textures/procedural/SubstanceSystem.h"

namespace
{
// Looked up again on every call, so a change of current cache takes effect at the next request.
// Null when there is none, which each caller below must handle.
AssetCache* CurrentCache()
{
    return GetCachingManager().GetCurrentCache();
}

// Passes true for create, so asking for a path also asks for the folder itself. Without a current
// cache the result is an empty path.
CoreString FolderPath(const CoreString& name)
{
    AssetCache* cache = CurrentCache();
    return cache ? cache->GetFolderPath(name, true) : CoreString();
}

bool ReadList(const CoreString& folder, uint64_t* time, dynamic_array<CoreString>* paths)
{
    return ReadFolderInfoFile(folder, time, paths);
}

bool WriteList(const CoreString& folder, const dynamic_array<CoreString>& paths, uint64_t time)
{
    return WriteFolderInfoFile(folder, paths, time);
}

void AddFile(const CoreString& path, uint64_t size)
{
    if (AssetCache* cache = CurrentCache())
        cache->AddEntry(path, size);
}

void Touch(const CoreString& folder, uint64_t time)
{
    if (AssetCache* cache = CurrentCache())
        cache->Touch(folder, time);
}

// False also covers having no current cache, so the caller sees one answer for "no room" and
// "nowhere to store".
bool Reserve(uint64_t size)
{
    AssetCache* cache = CurrentCache();
    return cache && cache->FreeSpace(int64_t(size));
}

double PlayerTime()
{
    return GetTimeManager().GetCurTime();
}

// Filled by position, so the order must follow the members of SubstanceCacheServices. Static,
// because its address is handed out below.
const SubstanceCacheServices kServices = {&FolderPath, &ReadList, &WriteList,      &AddFile,
                                          &Touch,      &Reserve,  &GetCacheTimeNow};
} // namespace

void InstallProceduralMaterialServices()
{
    SetSubstanceCacheServices(&kServices);
    if (SubstanceSystem* system = CreateProceduralMaterialManager())
        system->SetTimeSource(&PlayerTime);
}
