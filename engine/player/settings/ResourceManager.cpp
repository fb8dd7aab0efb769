#include "engine/player/settings/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "engine/serialize/PersistentManager.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(ResourceManager, "ResourceManager", "", kClassID_ResourceManager, false, true)

namespace
{
core::string LowerCaseASCII(const char* text)
{
    core::string out(text ? text : "");
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out;
}

bool KeyLess(const core::string& a, const core::string& b)
{
    // Bytewise, shorter first on a common prefix.
    size_t n = std::min(a.size(), b.size());
    int c = memcmp(a.c_str(), b.c_str(), n);
    return c != 0 ? c < 0 : a.size() < b.size();
}

// The class of an object without loading it: the live object's, else what
// the persistent manager recorded for the id.
const TypeRecord* ClassWithoutLoading(InstanceID id)
{
    if (Object* live = InstanceIDToLoadedObject(id))
        return live->GetTypeRecord();
    PersistentManager& pm = GetPersistentManager();
    pm.Lock();
    const TypeRecord* type = pm.GetTypeRecordWithoutLoading(id);
    pm.Unlock();
    return type;
}
} // namespace

template <class TransferFunction> void ResourceEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

template <class TransferFunction> void ResourceDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        SortAfterRead();
}
ORVEX_IMPLEMENT_TRANSFERS(ResourceManager)

void ResourceManager::SortAfterRead()
{
    std::stable_sort(m_Container.begin(), m_Container.end(),
                     [](const ResourceEntry& a, const ResourceEntry& b) { return KeyLess(a.first, b.first); });
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceDependency& a, const ResourceDependency& b)
                     { return a.m_Object.id < b.m_Object.id; });
}

void ResourceManager::AddResource(const char* path, InstanceID id)
{
    ResourceEntry entry;
    entry.first = LowerCaseASCII(path);
    entry.second.id = id;
    auto at =
        std::upper_bound(m_Container.begin(), m_Container.end(), entry,
                         [](const ResourceEntry& a, const ResourceEntry& b) { return KeyLess(a.first, b.first); });
    m_Container.insert(at, entry);
}

void ResourceManager::AddDependencies(InstanceID id, const std::vector<InstanceID>& dependencies)
{
    ResourceDependency record;
    record.m_Object.id = id;
    for (InstanceID d : dependencies)
        record.m_Dependencies.push_back(ObjectReference{d});
    auto at = std::upper_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                               [](InstanceID key, const ResourceDependency& r) { return key < r.m_Object.id; });
    m_DependentAssets.insert(at, record);
}

ResourceManager::range ResourceManager::FindByPath(const char* path) const
{
    ResourceEntry key;
    key.first = LowerCaseASCII(path);
    return std::equal_range(m_Container.begin(), m_Container.end(), key,
                            [](const ResourceEntry& a, const ResourceEntry& b) { return KeyLess(a.first, b.first); });
}

const ResourceDependency* ResourceManager::FindDependencies(InstanceID id) const
{
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), id,
                               [](const ResourceDependency& r, InstanceID key) { return r.m_Object.id < key; });
    return it != m_DependentAssets.end() && it->m_Object.id == id ? &*it : nullptr;
}

void ResourceManager::PreloadPass(InstanceID id, bool scriptsOnly, std::vector<InstanceID>& visited) const
{
    if (std::find(visited.begin(), visited.end(), id) != visited.end())
        return;
    const ResourceDependency* record = FindDependencies(id);
    if (record == nullptr)
        return;
    visited.push_back(id);
    for (const ObjectReference& dependency : record->m_Dependencies)
    {
        if (scriptsOnly)
        {
            const TypeRecord* type = ClassWithoutLoading(dependency.id);
            if (type && type->classID == kClassID_NovaScript)
                PPtrToObject(dependency.id);
        }
        else
            PPtrToObject(dependency.id);
        PreloadPass(dependency.id, scriptsOnly, visited);
    }
}

void ResourceManager::PreloadDependencies(InstanceID id) const
{
    // Scripts first, so that whatever uses them finds them loaded.
    std::vector<InstanceID> visited;
    PreloadPass(id, true, visited);
    visited.clear();
    PreloadPass(id, false, visited);
}

void ResourceManager::CollectDependencies(InstanceID id, std::vector<InstanceID>& out) const
{
    if (std::find(out.begin(), out.end(), id) != out.end())
        return;
    out.push_back(id);
    const ResourceDependency* record = FindDependencies(id);
    if (record == nullptr)
        return;
    for (const ObjectReference& dependency : record->m_Dependencies)
        CollectDependencies(dependency.id, out);
}

ResourceManager* GetResourceManagerIfLoaded()
{
    return static_cast<ResourceManager*>(GetGameManagerByIndex(kManagerResourceManager));
}

ResourceManager& GetResourceManager()
{
    return *GetResourceManagerIfLoaded();
}
