#pragma once
// The unused-asset collector: every live object that no root reaches is an
// unused asset and is unloaded. Roots are the objects of the scenes (game
// objects and components not stored in asset files), the managers, objects
// marked "don't unload", what the collectUnusedAssetRoots callbacks mark and
// what the loaded asset bundles keep alive. Reachability follows each
// marked object's references through its reference-remap transfer; objects
// that answer KeepsReferencesAlive (preload tables) are passed by: what they
// list stays only when something else uses it.
//
// An unloaded asset stays known to the persistent manager, so a later
// reference loads it again under the same id. Game objects and components
// stored in asset files are left alone.
#include <cstdint>
#include <vector>

#include "engine/objects/Object.h"

class GenericSlowGarbageCollector
{
public:
    GenericSlowGarbageCollector();
    // Marks an id reachable; live objects are queued for scanning.
    void MarkReachable(InstanceID id);
    // Runs the whole collection; answers the number of assets unloaded.
    int Run();

private:
    void Scan(Object& object);
    std::vector<Object*> m_Objects;
    std::vector<uint8_t> m_Marked;
    std::vector<size_t> m_Pending;
    std::vector<std::pair<InstanceID, size_t>> m_Index; // sorted by id
};

// The collectUnusedAssetRoots callbacks' marking call.
void MarkInstanceIDReachable(InstanceID id, GenericSlowGarbageCollector* collector);

// Runs a collection; the argument is accepted for the memory hooks it would
// toggle, which do nothing here. Answers the number of assets unloaded.
int UnloadUnusedAssetsImmediate(int argument);
