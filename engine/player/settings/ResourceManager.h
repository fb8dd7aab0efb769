#pragma once
// ResourceManager (manager-table entry 12): the project's Resources-folder
// index: lower-case resource paths to objects ("m_Container", a multimap kept
// as a vector sorted by key, equal keys in stored order) and each object's
// dependencies ("m_DependentAssets", sorted by object id), so that loading a
// resource can load what it needs first.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"
#include "engine/player/settings/SettingsReferences.h"
#include "engine/player/settings/StoredMap.h"
#include "engine/transfer/TransferMacros.h"

struct ResourceEntry
{
    core::string first; // lower-case path
    ObjectReference second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct ResourceDependency
{
    ObjectReference m_Object;
    std::vector<ObjectReference> m_Dependencies;
    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class ResourceManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    typedef StoredMap<ResourceEntry>::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    // The index does not keep the resources it lists alive.
    bool KeepsReferencesAlive() const override { return true; }

    // Entries whose key equals the ASCII lower-case copy of `path`, in stored order.
    range FindByPath(const char* path) const;
    range GetAllResources() const { return range(m_Container.begin(), m_Container.end()); }
    // Loads the dependencies of `id` (recursively): first only the script
    // objects among them, then everything.
    void PreloadDependencies(InstanceID id) const;
    // Appends `id` and everything it depends on (each once) to `out`.
    void CollectDependencies(InstanceID id, std::vector<InstanceID>& out) const;

    // Adds an entry (the path is lower-cased) and keeps the order; for code
    // that builds the index.
    void AddResource(const char* path, InstanceID id);
    void AddDependencies(InstanceID id, const std::vector<InstanceID>& dependencies);

    StoredMap<ResourceEntry> m_Container;
    std::vector<ResourceDependency> m_DependentAssets;

private:
    void SortAfterRead();
    const ResourceDependency* FindDependencies(InstanceID id) const;
    void PreloadPass(InstanceID id, bool scriptsOnly, std::vector<InstanceID>& visited) const;
};

// Null before the global managers are loaded.
ResourceManager* GetResourceManagerIfLoaded();
ResourceManager& GetResourceManager();
