#include "engine/loading/AssetBundleManager.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/text/PathText.h"
#include "engine/core/text/StringCompare.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
AssetBundleManager* s_Manager = nullptr;

std::string LowerCopy(const CoreString& text)
{
    std::string out(text.c_str(), text.size());
    for (char& c : out)
        c = ToLowerAscii(c);
    return out;
}

CoreString SceneNameOf(const CoreString& path)
{
    return StripPathExtension(LastPathComponent(path));
}

bool EqualNoCase(const CoreString& a, const CoreString& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

void InitAssetBundleManager(void*)
{
    CreateAssetBundleManager();
}
void CleanupAssetBundleManager(void*)
{
    DestroyAssetBundleManager();
}
RegisterRuntimeInitializeAndCleanup s_Registration(&InitAssetBundleManager, &CleanupAssetBundleManager, 1);
} // namespace

AssetBundleManager* GetAssetBundleManager()
{
    return s_Manager;
}

void CreateAssetBundleManager()
{
    if (s_Manager == nullptr)
        s_Manager = NewWithLabelImpl<AssetBundleManager>(kMemManager, 16, __FILE__, __LINE__);
}

void DestroyAssetBundleManager()
{
    DeleteWithLabel(s_Manager, kMemManager);
    s_Manager = nullptr;
}

bool PathBeginsWithNoCase(const char* text, const char* prefix)
{
    size_t textLength = std::strlen(text);
    size_t prefixLength = std::strlen(prefix);
    if (textLength < prefixLength)
        return false;
    if (prefixLength == 0)
        return true;
    for (size_t i = 0; i < prefixLength; ++i)
        if (ToLowerAscii(text[i]) != ToLowerAscii(prefix[i]))
            return false;
    return textLength == prefixLength || text[prefixLength] == '/' || prefix[prefixLength - 1] == '/';
}

CoreString NormalizeScenePath(const char* path)
{
    CoreString out(path);
    if (!PathBeginsWithNoCase(path, "Assets"))
        out = CoreString("Assets/") + out;
    if (!EndsWithNoCase(out.c_str(), ".orvex"))
        out += ".orvex";
    return out;
}

CoreString GetArchiveFolderForFile(const char* fileName)
{
    if (BeginsWith(fileName, "CustomAssetBundle") || BeginsWith(fileName, "CAB"))
        return CoreString(fileName) + "/";
    if (BeginsWith(fileName, "BuildPlayer"))
        return StripPathExtension(LastPathComponent(CoreString(fileName))) + "/";
    return CoreString();
}

bool AssetBundleManager::RegisterBundle(AssetBundle* bundle)
{
    ReadWriteLock::WriteGuard guard(m_Lock);
    auto byName = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), bundle->name,
                                   [](const auto& entry, const CoreString& name) { return entry.first < name; });
    if (byName != m_BundlesByName.end() && byName->first == bundle->name)
        return false;
    m_BundlesByName.insert(byName, {bundle->name, bundle});
    m_Loaded.push_back(bundle);
    for (const CoreString& path : bundle->scenePaths)
    {
        m_ScenesByPath[std::string(path.c_str(), path.size())] = bundle;
        m_ScenesByName[LowerCopy(SceneNameOf(path))] = bundle;
    }
    return true;
}

void AssetBundleManager::UnregisterBundle(AssetBundle* bundle)
{
    ReadWriteLock::WriteGuard guard(m_Lock);
    m_BundlesByName.erase(std::remove_if(m_BundlesByName.begin(), m_BundlesByName.end(),
                                         [&](const auto& entry) { return entry.second == bundle; }),
                          m_BundlesByName.end());
    m_Loaded.erase(std::remove(m_Loaded.begin(), m_Loaded.end(), bundle), m_Loaded.end());
    for (auto* map : {&m_ScenesByPath, &m_ScenesByName})
        for (auto it = map->begin(); it != map->end();)
            it = it->second == bundle ? map->erase(it) : std::next(it);
}

const AssetBundle* AssetBundleManager::FindBundleByNameLocked(const char* name) const
{
    CoreString key(name);
    auto it = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), key,
                               [](const auto& entry, const CoreString& n) { return entry.first < n; });
    return it != m_BundlesByName.end() && it->first == key ? it->second : nullptr;
}

const AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    ReadWriteLock::ReadGuard guard(m_Lock);
    return FindBundleByNameLocked(name);
}

void AssetBundleManager::CollectPreloadDependencies(const AssetBundle* bundle,
                                                    const std::vector<CoreString>& dependencyNames,
                                                    dynamic_array<InstanceID>& ids)
{
    struct Work
    {
        InstanceID id;
        const AssetBundle* bundle;
        const std::vector<CoreString>* names;
    };
    std::set<InstanceID> visited;
    std::vector<Work> stack;
    auto seed = [&](const InstanceID* list, size_t count, const AssetBundle* b, const std::vector<CoreString>* names)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (!visited.insert(list[i]).second)
                continue;
            if (InstanceIDToObjectLocked(list[i]) == nullptr)
                stack.push_back({list[i], b, names});
        }
    };
    seed(ids.data(), ids.size(), bundle, &dependencyNames);
    dynamic_array<InstanceID> range(kMemTempAlloc);
    while (!stack.empty())
    {
        Work work = stack.back();
        stack.pop_back();
        const AssetBundle* found = nullptr;
        {
            ReadWriteLock::ReadGuard guard(m_Lock);
            auto holds = [&](const AssetBundle* b)
            {
                auto it = b->preloadIndex.find(work.id);
                if (it == b->preloadIndex.end())
                    return false;
                int64_t first = it->second.first, count = it->second.second;
                int64_t size = static_cast<int64_t>(b->preloadTable.size());
                // A range outside the table is taken as far as the table goes.
                for (int64_t i = std::max<int64_t>(first, 0); i < first + count && i < size; ++i)
                    range.push_back(b->preloadTable[static_cast<size_t>(i)]);
                return true;
            };
            // The given bundle first, then the bundles it names.
            if (work.bundle && holds(work.bundle))
                found = work.bundle;
            else if (work.names)
            {
                for (const CoreString& name : *work.names)
                {
                    const AssetBundle* b = FindBundleByNameLocked(name.c_str());
                    if (b && holds(b))
                    {
                        found = b;
                        break;
                    }
                }
            }
        }
        if (found)
            seed(range.data(), range.size(), found, &found->dependencies);
        range.clear();
    }
    ids.clear();
    for (InstanceID id : visited)
        ids.push_back(id);
    SortInstanceIDsForLoading(ids);
}

void AssetBundleManager::CollectReferencedInstanceIDs(dynamic_array<InstanceID>& out)
{
    ReadWriteLock::ReadGuard guard(m_Lock);
    if (m_Loaded.empty())
        return;
    std::set<InstanceID> kept;
    for (const AssetBundle* bundle : m_Loaded)
        if (bundle->keepsObjectsAlive)
            for (const auto& list : bundle->keptAlive)
                kept.insert(list.begin(), list.end());
    for (InstanceID id : kept)
        out.push_back(id);
}

bool AssetBundleManager::FindSceneInBundles(const char* nameOrPath, CoreString& outScenePath, CoreString& outFilePath)
{
    ReadWriteLock::ReadGuard guard(m_Lock);
    CoreString given(nameOrPath);
    const AssetBundle* bundle = nullptr;
    if (std::strchr(nameOrPath, '/') == nullptr)
    {
        auto it = m_ScenesByName.find(LowerCopy(given));
        if (it != m_ScenesByName.end())
            for (const CoreString& path : it->second->scenePaths)
                if (EqualNoCase(SceneNameOf(path), given))
                {
                    bundle = it->second;
                    outScenePath = path;
                    break;
                }
    }
    else
    {
        CoreString path = PathBeginsWithNoCase(nameOrPath, "Assets/") && EndsWithNoCase(nameOrPath, ".orvex")
                              ? given
                              : NormalizeScenePath(nameOrPath);
        auto it = m_ScenesByPath.find(std::string(path.c_str(), path.size()));
        if (it != m_ScenesByPath.end())
        {
            bundle = it->second;
            outScenePath = CoreString(it->first.c_str());
        }
    }
    if (bundle == nullptr || !bundle->archiveFlag || bundle->archiveFiles.empty())
        return false;
    CoreString file = CoreString("archive:/") + GetArchiveFolderForFile(bundle->archiveFiles[0].c_str());
    outFilePath = JoinPath(file, CoreString("BuildPlayer-") + SceneNameOf(given));
    return true;
}

void SortInstanceIDsForLoading(dynamic_array<InstanceID>& ids)
{
    size_t n = ids.size();
    std::vector<const TypeRecord*> types(n, nullptr);
    std::vector<PersistentObjectID> places(n);
    if (PersistentManager* pm = GetPersistentManagerPtr())
        pm->GetTypeRecordsWithoutLoading(ids.data(), n, types.data(), places.data());
    const TypeRecord* script = TypeRegistry::FindByClassID(kClassID_NovaScript);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     {
                         bool sa = script && types[a] == script, sb = script && types[b] == script;
                         if (sa != sb)
                             return sa;
                         return places[a] < places[b];
                     });
    dynamic_array<InstanceID> sorted(kMemTempAlloc);
    for (size_t i : order)
        sorted.push_back(ids[i]);
    for (size_t i = 0; i < n; ++i)
        ids[i] = sorted[i];
}
