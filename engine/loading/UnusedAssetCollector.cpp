/*
 * Runs a mark-and-sweep over a snapshot of the live objects. Run sorts the snapshot by id, marks
 * the roots, then scans pending objects until none is left; a scan reports references through
 * MarkFunctor to MarkReachable, which may add more pending objects. Marks, index and pending list
 * all refer to positions in m_Objects, so the snapshot must stay unchanged until the sweep has
 * gathered its ids.
 */
#include "engine/loading/UnusedAssetCollector.h"

#include <algorithm>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/time/EngineClock.h"
#include "engine/loading/AssetBundleManager.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/transfer/ReferenceRemapTransfer.h"

namespace
{
// The transfer flags of the reachability walk.
constexpr TransferFlags kCollectorTransferFlags = 0x2002000;

class MarkFunctor : public GenerateIDFunctor
{
public:
    explicit MarkFunctor(GenericSlowGarbageCollector& collector) : m_Collector(collector) {}
    // Returning the id unchanged turns the remap transfer into a mere visit: references are
    // reported but keep their values.
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
    {
        m_Collector.MarkReachable(oldID);
        return oldID;
    }

private:
    GenericSlowGarbageCollector& m_Collector;
};

bool IsSceneObject(Object& object)
{
    return !object.IsPersistent() && (object.Is<GameObject>() || object.Is<Orvex::Component>());
}

// Run uses this test twice: to choose roots and to exempt objects from the sweep.
bool IsNeverCollected(Object& object)
{
    return object.Is<GameObject>() || object.Is<Orvex::Component>() || object.Is<GameManager>() ||
           (object.GetHideFlags() & kDontUnloadUnusedAsset) != 0;
}
} // namespace

GenericSlowGarbageCollector::GenericSlowGarbageCollector() {}

void GenericSlowGarbageCollector::MarkReachable(InstanceID id)
{
    if (id == 0)
        return;
    // Position 0 is the lowest possible, so lower_bound lands on the id's entry if there is one.
    // Ids outside the snapshot are ignored.
    auto it = std::lower_bound(m_Index.begin(), m_Index.end(), std::make_pair(id, size_t(0)));
    if (it == m_Index.end() || it->first != id || m_Marked[it->second])
        return;
    // Marking before queueing puts an object on the pending list at most once, so two assets that
    // refer to each other do not loop.
    m_Marked[it->second] = 1;
    m_Pending.push_back(it->second);
}

void MarkInstanceIDReachable(InstanceID id, GenericSlowGarbageCollector* collector)
{
    if (collector)
        collector->MarkReachable(id);
}

void GenericSlowGarbageCollector::Scan(Object& object)
{
    if (object.KeepsReferencesAlive())
        return;
    MarkFunctor functor(*this);
    ReferenceRemapTransfer transfer(kCollectorTransferFlags, functor, false);
    object.TransferRemap(transfer);
}

int GenericSlowGarbageCollector::Run()
{
    double start = ReadEngineClock();
    // Every live entry of the id map, not the objects of the Object type: a
    // class that is never registered (the code-only ones) has no runtime type
    // index, so a type query passes its objects by, while they are live,
    // counted and may hold references like any other.
    {
        ObjectCreationLock lock;
        InstanceIDMap& map = GetInstanceIDMap();
        m_Objects.clear();
        m_Objects.reserve(map.LiveCount());
        for (auto it = map.begin(); it != map.end(); ++it)
            if (Object* object = it.object())
                m_Objects.push_back(object);
    }
    // m_Index is built in this order, and the binary search in MarkReachable needs it sorted by
    // id.
    std::sort(m_Objects.begin(), m_Objects.end(),
              [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    size_t countBefore = m_Objects.size();
    m_Marked.assign(countBefore, 0);
    m_Index.clear();
    for (size_t i = 0; i < countBefore; ++i)
        m_Index.push_back({m_Objects[i]->GetInstanceID(), i});

    for (Object* object : m_Objects)
        if (IsSceneObject(*object) || IsNeverCollected(*object))
            MarkReachable(object->GetInstanceID());
    GetEngineEventCallbacks().collectUnusedAssetRoots().Invoke<GenericSlowGarbageCollector*>(this);
    if (AssetBundleManager* bundles = GetAssetBundleManager())
    {
        dynamic_array<InstanceID> kept(kMemTempAlloc);
        bundles->CollectReferencedInstanceIDs(kept);
        for (InstanceID id : kept)
            MarkReachable(id);
    }
    // An explicit stack instead of recursion from object to object: long reference chains do not
    // deepen the call stack.
    while (!m_Pending.empty())
    {
        size_t index = m_Pending.back();
        m_Pending.pop_back();
        Scan(*m_Objects[index]);
    }
    // The walk must not load anything. Only totals are compared, and a mismatch is logged without
    // stopping the sweep, which still covers the snapshot alone.
    if (GetInstanceIDMap().LiveCount() != countBefore)
        LogReport(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.", 0,
            __FILE__, __LINE__, kLogModeError);

    // Ids are gathered before the first destruction and looked up again one by one, so an object
    // that went away with an earlier one is skipped rather than reached through a stale pointer.
    std::vector<InstanceID> unused;
    for (size_t i = 0; i < countBefore; ++i)
        if (!m_Marked[i] && !IsNeverCollected(*m_Objects[i]))
            unused.push_back(m_Objects[i]->GetInstanceID());
    for (InstanceID id : unused)
        if (Object* object = InstanceIDToLoadedObject(id))
        {
            // Kept known to the persistent manager: a later reference reloads it.
            object->SetIsPersistent(false);
            Object::DestroyObject(object);
        }
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  static_cast<int>(unused.size()), static_cast<int>(GetInstanceIDMap().LiveCount()));
    ConsolePrintf("Total: %f ms\n", (ReadEngineClock() - start) * 1000.0);
    m_Objects.clear();
    // Counts the ids gathered, including any whose object was already gone at its turn.
    return static_cast<int>(unused.size());
}

int UnloadUnusedAssetsImmediate(int)
{
    GenericSlowGarbageCollector collector;
    return collector.Run();
}
