#pragma once
// The registry through which the engine finds loaded asset bundles: by
// bundle name, by scene path and by scene name. A scene load expands its
// preload list through the bundles it depends on, the scene manager asks
// where a scene outside the build list lives, and the unused-asset collector
// asks which objects the bundles keep alive. Queries hold the lock for
// reading (they come from the preload thread and the main thread at once);
// registering and unregistering hold it for writing.
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/files/ReadWriteLock.h"
#include "engine/objects/Object.h"

// What the registry reads of a loaded bundle. The bundle loader owns it and
// keeps it alive while it is registered.
struct AssetBundle
{
    CoreString name;
    // Preload ranges: an object's id -> {first position, count} in the table.
    dynamic_array<InstanceID> preloadTable;
    std::unordered_map<InstanceID, std::pair<int32_t, int32_t>> preloadIndex;
    // Names of the bundles this one needs.
    std::vector<CoreString> dependencies;
    // Whether the bundle keeps its objects alive, and which.
    bool keepsObjectsAlive = false;
    dynamic_array<InstanceID> keptAlive[2];
    // Full paths of the scenes it holds.
    std::vector<CoreString> scenePaths;
    // Its archive record: a flag and the files in the archive.
    bool archiveFlag = false;
    std::vector<CoreString> archiveFiles;
};

class AssetBundleManager
{
public:
    AssetBundleManager() = default;
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // Registry changes. A second bundle of the same name is refused (false).
    bool RegisterBundle(AssetBundle* bundle);
    void UnregisterBundle(AssetBundle* bundle);

    // The bundle of exactly that name, or null.
    const AssetBundle* FindBundleByName(const char* name);
    // Expands the id list through the preload ranges of `bundle` (or, without
    // one, of the bundles named), recursively through each found bundle's own
    // dependencies, de-duplicates it and orders it for loading. Ids of live
    // objects stay in the list but are not expanded.
    void CollectPreloadDependencies(const AssetBundle* bundle, const std::vector<CoreString>& dependencyNames,
                                    dynamic_array<InstanceID>& ids);
    // Appends, in ascending order and once each, the ids the bundles keep alive.
    void CollectReferencedInstanceIDs(dynamic_array<InstanceID>& out);
    // Where a scene (by name, or by path with "/") lives inside a loaded bundle.
    bool FindSceneInBundles(const char* nameOrPath, CoreString& outScenePath, CoreString& outFilePath);

private:
    const AssetBundle* FindBundleByNameLocked(const char* name) const;

    ReadWriteLock m_Lock;
    std::vector<std::pair<CoreString, AssetBundle*>> m_BundlesByName; // sorted byte-wise
    std::vector<AssetBundle*> m_Loaded;
    std::map<std::string, AssetBundle*> m_ScenesByPath;
    std::map<std::string, AssetBundle*> m_ScenesByName; // lower-cased names
};

// Null before engine initialisation created it.
AssetBundleManager* GetAssetBundleManager();
void CreateAssetBundleManager();
void DestroyAssetBundleManager();

// Scripts first, then by file, then by position in the file; asks the
// persistent manager without loading anything.
void SortInstanceIDsForLoading(dynamic_array<InstanceID>& ids);
// "CustomAssetBundle..." and "CAB..." give the name plus "/"; "BuildPlayer..."
// its last component without extension plus "/"; anything else "".
CoreString GetArchiveFolderForFile(const char* fileName);
// ASCII case-insensitive prefix test that ends at a path boundary.
bool PathBeginsWithNoCase(const char* text, const char* prefix);
// A scene path as the build list stores it: "Assets/" in front and ".orvex" at the end.
CoreString NormalizeScenePath(const char* path);
