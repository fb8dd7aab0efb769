// Loading half of the persistent manager: objects read from their files on
// demand or in batches wait in the integration table until the main thread
// registers them and wakes them in bucket order.
#include <algorithm>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
// SetPersistentManagerScriptHooks replaces the whole set by copy. ProduceObject tests
// setupBehaviour before it calls it, so a set without that hook leaves behaviours without script
// setup.
PersistentManagerScriptHooks s_ScriptHooks;
}

void SetPersistentManagerScriptHooks(const PersistentManagerScriptHooks& hooks)
{
    s_ScriptHooks = hooks;
}

// Creates the bare object for one stored entry and ties its script to it; none of its fields are
// read here. The result is in neither the instance map nor the integration table, so the caller
// has to store it. Null means the file has no such id or the factory produced nothing. The
// integration mutex is taken inside for the script lookup.
Object* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, InstanceID id)
{
    const TypeRecord* type = nullptr;
    LocalSerializedObjectIdentifier script;
    MemoryLabel label;
    if (!file.GetObjectInfo(localID, &type, &script, &label))
        return nullptr;
    Object* object = Object::ProduceFromFactory(&Object::s_TypeRecord, type, id, label, kCreateObjectForLoading);
    if (object == nullptr)
    {
        // GetObjectInfo can succeed with a null type, which is how a stored class id of -1 comes
        // out, so the message may read the class id only after this test.
        if (type)
            LogReport(
                FormatString("Could not produce class with ID %d.\nThis could be caused by a class being stripped "
                             "from the build even though it is needed. Try disabling 'Strip Engine Code' in "
                             "Player Settings.",
                             type->classID)
                    .c_str(),
                0, __FILE__, __LINE__, kLogModeError);
        else
            LogReport("Could not produce class with NULL type.", 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    // GetObjectInfo reports an object without a script as {-1, 0}, so a local id of 0 ends the
    // work here.
    if (script.localID == 0)
        return object;

    // The script's file index is relative to this file, so the current file is switched for the
    // translation. The earlier value is put back rather than -1, which keeps a read already in
    // progress on its own file.
    int32_t savedRead = m_CurrentReadFile;
    m_CurrentReadFile = fileIndex;
    InstanceID scriptID = LocalReferenceToInstanceID(script.fileIndex, script.localID);
    m_CurrentReadFile = savedRead;
    Object* scriptObject = nullptr;
    {
        // A script read in the same batch waits in the table and is not registered yet, so the
        // table is asked before the instance map.
        MutexLockGuard integration(m_IntegrationMutex);
        auto it = m_Integration.find(scriptID);
        if (it != m_Integration.end())
            scriptObject = it->second.object;
    }
    if (scriptObject == nullptr && scriptID != 0)
    {
        ObjectCreationLock lock;
        scriptObject = GetInstanceIDMap().FindObject(scriptID);
    }
    const TypeRecord* scriptClass = TypeRegistry::FindByClassID(kClassID_NovaScript);
    // An id that leads to an object of another class counts as no script object; scriptID itself
    // is kept.
    if (scriptObject && !(scriptClass && scriptObject->IsDerivedFrom(scriptClass)))
        scriptObject = nullptr;

    const TypeRecord* behaviour = TypeRegistry::FindByClassID(kClassID_NovaBehaviour);
    // The two branches treat a missing script differently: the hook gets scriptID together with a
    // null scriptObject, while the attribute's interface gets 0.
    if (behaviour && type->IsDerivedFrom(behaviour))
    {
        if (s_ScriptHooks.setupBehaviour)
            s_ScriptHooks.setupBehaviour(object, scriptID, scriptObject);
    }
    else if (const void* attr = type->FindAttribute(kTypeAttributeScriptReference))
    {
        // The attribute's value is the interface that takes the script's id.
        auto* iface = static_cast<ScriptReferenceInterface*>(const_cast<void*>(attr));
        iface->SetScriptByInstanceID(scriptObject ? scriptID : 0);
    }
    return object;
}

// Returns the table entry for an id, producing the object if there is none. Callers hold the main
// mutex, so no second producer can slip in between the lookup and the insert, although the
// integration mutex is dropped while ProduceObject runs.
PersistentManager::IntegrationEntry* PersistentManager::FindOrProduceEntry(SerializedFile& file, int32_t fileIndex,
                                                                           int64_t localID, InstanceID id, bool loaded)
{
    {
        MutexLockGuard integration(m_IntegrationMutex);
        auto it = m_Integration.find(id);
        if (it != m_Integration.end())
        {
            // The flag is raised but not lowered: asking with false for an entry whose read was
            // already requested leaves it requested.
            if (loaded)
                it->second.loaded = true;
            return &it->second;
        }
    }
    Object* object = ProduceObject(file, fileIndex, localID, id);
    if (object == nullptr)
        return nullptr;
    MutexLockGuard integration(m_IntegrationMutex);
    IntegrationEntry& entry = m_Integration[id];
    entry.object = object;
    // False marks an object that exists but was not read; LoadPendingObjects looks for exactly
    // these entries.
    entry.loaded = loaded;
    return &entry;
}

// Reads one object under the main mutex its callers hold, and leaves it in the table for
// integration. An object that is already live is returned as it is, without reading. Null means
// the file, the entry or the object could not be had.
Object* PersistentManager::LoadFromFile(InstanceID id, const PersistentObjectID& pid, bool persistent)
{
    // A batch decides what to read before it reads it; the main thread may
    // register one of its objects meanwhile. Reading that object again would
    // make a second copy that, once integrated, takes the first one's place
    // in the instance map and leaves it unowned.
    if (Object* live = InstanceIDToObjectLocked(id))
    {
        // A copy produced for it earlier stays unread (someone may hold it)
        // and is no longer asked for; shut-down frees it.
        MutexLockGuard integration(m_IntegrationMutex);
        auto it = m_Integration.find(id);
        if (it != m_Integration.end())
            it->second.loaded = true;
        return live;
    }
    SerializedFile* file = OpenFileByIndex(pid.fileIndex).file;
    if (file == nullptr || !file->HasObject(pid.localID) || IsUnpersistent(pid.fileIndex, pid.localID))
        return nullptr;
    // The entry is marked as loaded before its bytes are read. If A refers to B and B back to A,
    // the request for A made while B is read finds this entry and returns A instead of starting a
    // second read.
    IntegrationEntry* entry = FindOrProduceEntry(*file, pid.fileIndex, pid.localID, id, true);
    if (entry == nullptr)
        return nullptr;
    // The pointer is copied out because the table can change during the read, when references add
    // entries of their own; the entry itself is looked up again afterwards.
    Object* object = entry->object;
    // References in the object's bytes hold file indices relative to this file, so it has to be
    // the current one for as long as the read lasts. LoadObjectByID also takes a value other than
    // -1 as the sign of a read in progress.
    m_CurrentReadFile = pid.fileIndex;
    bool converted = false;
    const TypeTree* tree = file->ReadObject(pid.localID, 1, persistent, *object, &converted);
    m_CurrentReadFile = -1;
    MutexLockGuard integration(m_IntegrationMutex);
    object->AwakeFromLoadOnLoadingThread();
    auto it = m_Integration.find(id);
    if (it != m_Integration.end())
    {
        it->second.tree = tree;
        it->second.converted = converted;
        // Set last and under the mutex, after the loading-thread wake-up: from here on
        // IntegrateLoadedObject on another thread may take the object.
        it->second.ready = true;
    }
    return object;
}

// Gives the object for an id, from the table or from its file, without registering or waking it.
// Null means the id has no stored place or could not be read.
Object* PersistentManager::FindOrLoadObjectOnThread(InstanceID id)
{
    MutexLockGuard guard(m_MainMutex);
    {
        MutexLockGuard integration(m_IntegrationMutex);
        auto it = m_Integration.find(id);
        // Tests loaded rather than ready, so an object whose read is still under way is returned
        // too; that ends reference cycles.
        if (it != m_Integration.end() && it->second.loaded)
            return it->second.object;
    }
    PersistentObjectID pid;
    if (!m_Remapper.InstanceIDToObjectID(id, pid))
        return nullptr;
    return LoadFromFile(id, pid, true);
}

// Loads, registers and wakes one object. An object that is already read is integrated without the
// main mutex, so the caller does not wait for a batch that holds it.
Object* PersistentManager::LoadObjectByID(InstanceID id)
{
    // Locked by hand because IntegrateLoadedObject releases it on both of its paths; a guard here
    // would unlock it a second time.
    m_IntegrationMutex.Lock();
    if (Object* object = IntegrateLoadedObject(id))
        return object;
    MutexLockGuard guard(m_MainMutex);
    if (m_CurrentReadFile != -1)
    {
        LogReport("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors "
                  "of C# classes may not load objects either. See stacktrace.)",
                  0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    Object* object = FindOrLoadObjectOnThread(id);
    // The read may have produced or read other objects through references; they are integrated
    // together with this one before the caller sees it.
    if (object)
        LoadAndIntegratePending();
    return object;
}

// Must be entered with the integration mutex held and returns with it released, whatever the
// result. Null means there is no entry or its read has not finished.
Object* PersistentManager::IntegrateLoadedObject(InstanceID id)
{
    auto it = m_Integration.find(id);
    if (it == m_Integration.end() || !it->second.ready)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = it->second.object;
    // Erased while the mutex is still held, so no other thread can take the same object and wake
    // it twice.
    m_Integration.erase(it);
    Object* live = nullptr;
    {
        ObjectCreationLock lock;
        // The lookup and the insert share one creation lock; otherwise another object could be
        // registered under the id between them.
        live = GetInstanceIDMap().FindObject(id);
        if (live == nullptr)
            GetInstanceIDMap().Insert(id, object);
    }
    // Released before the destruction and the wake-up below, which run the object's own code and
    // may need the table again.
    m_IntegrationMutex.Unlock();
    if (live != nullptr && live != object)
    {
        // The id is taken by an object registered while this copy was read:
        // the registered one stays, the copy was never seen by anyone.
        DestroyUnregisteredObject(object);
        return live;
    }
    AwakeObject(*object, kAwakeAfterFileLoad);
    return object;
}

void PersistentManager::DestroyUnregisteredObject(Object* object)
{
    // Never awakened nor registered: no listener, no clean-up that would look
    // up other objects, only what its destructor frees.
    Object::DestructAndFree(object);
}

// Frees what still waits in the table, read or not, and returns how many objects that were. The
// table is emptied under the mutex first and the destructors run after it is released.
size_t PersistentManager::DestroyPendingObjects()
{
    MutexLockGuard guard(m_MainMutex);
    std::vector<Object*> objects;
    {
        MutexLockGuard integration(m_IntegrationMutex);
        for (auto& e : m_Integration)
            if (e.second.object)
                objects.push_back(e.second.object);
        m_Integration.clear();
    }
    for (Object* object : objects)
        DestroyUnregisteredObject(object);
    return objects.size();
}

void PersistentManager::LoadOne(InstanceID id, const PersistentObjectID& pid, bool persistent, LoadProgress& progress)
{
    // Progress moves before the read and also for skipped entries, so a batch with holes still
    // reaches its total. With total 4, weight 0.5 and done going from 1 to 2, the value is 2 * 0.5
    // / 4 = 0.25. A total of 0 gives 1 and avoids the division.
    progress.done = std::min(progress.done + 1.0f, progress.total);
    float value = progress.total == 0.0f ? 1.0f : progress.done * progress.weight / progress.total;
    if (progress.output)
        *progress.output = value;
    if (progress.sharedOutput)
        progress.sharedOutput->store(value, std::memory_order_release);
    if (id == 0)
        return;
    // The callbacks run right after the read, so a freshly read object is not yet registered or
    // awakened when they get it.
    if (Object* object = LoadFromFile(id, pid, persistent))
        for (auto& cb : progress.callbacks)
            cb.first(object, cb.second);
}

// Reads a batch of ids and the objects they lead to, but integrates none of them; the caller does
// that. Ids that are pending, live or unknown become 0 and keep their place, so LoadOne still
// counts them as progress.
void PersistentManager::LoadObjectsWithProgress(const InstanceID* ids, size_t count, LoadProgress& progress, bool sort)
{
    MutexLockGuard guard(m_MainMutex);
    std::vector<std::pair<PersistentObjectID, InstanceID>> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        InstanceID id = ids[i];
        {
            MutexLockGuard integration(m_IntegrationMutex);
            if (m_Integration.count(id))
                id = 0;
        }
        if (id != 0 && InstanceIDToObjectLocked(id))
            id = 0;
        PersistentObjectID pid;
        if (id != 0 && !m_Remapper.InstanceIDToObjectID(id, pid))
            id = 0;
        items.push_back({pid, id});
    }
    if (sort)
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& item : items)
        LoadOne(item.second, item.first, true, progress);
    LoadPendingObjects();
}

// Returns true on failure, which here means that the file could not be opened. A negative count
// asks for the file's collected ids and adds their number to progress.total; otherwise the total
// is the caller's to set. With outIDs and a negative count, the array must have room for the
// collected ids.
bool PersistentManager::LoadFileObjectsWithProgress(const char* path, const int64_t* localIDs, InstanceID* outIDs,
                                                    int64_t count, bool preallocate, LoadProgress& progress)
{
    MutexLockGuard guard(m_MainMutex);
    int32_t index = InsertPathName(path, true);
    if (OpenFileByIndex(index).file == nullptr)
        return true;
    std::vector<int64_t> ids;
    if (count < 0)
    {
        dynamic_array<int64_t> all(kMemTempAlloc);
        CollectLocalIDs(path, all);
        ids.assign(all.begin(), all.end());
        progress.total += static_cast<float>(ids.size());
    }
    else
        ids.assign(localIDs, localIDs + count);
    std::vector<InstanceID> instanceIDs(ids.size(), 0);
    if (!preallocate)
    {
        for (size_t i = 0; i < ids.size(); ++i)
        {
            InstanceID id = m_Remapper.ObjectIDToInstanceID({index, ids[i]});
            bool pending;
            {
                MutexLockGuard integration(m_IntegrationMutex);
                pending = m_Integration.count(id) != 0;
            }
            // An object that is already pending or live gets 0, so it is not read again and outIDs
            // shows 0 in its place.
            instanceIDs[i] = (pending || InstanceIDToObjectLocked(id)) ? 0 : id;
        }
    }
    else
    {
        int64_t largest = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
        // The block of ids is laid out in steps of two from the local ids. With a highest id of
        // 100 and a largest local id of 5, first is 102 and last is 112, and local id 3 becomes
        // 102 + 2 * 3 = 108. The sums are unsigned, where wrapping is defined.
        InstanceID first = m_Remapper.GetHighestID() + 2;
        InstanceID last = static_cast<InstanceID>(static_cast<uint32_t>(first) + 2u * static_cast<uint32_t>(largest));
        m_Remapper.SetHighestID(last);
        m_Remapper.SetPreallocatedRange(first, last, index);
        for (size_t i = 0; i < ids.size(); ++i)
            instanceIDs[i] = static_cast<InstanceID>(static_cast<uint32_t>(first) + 2u * static_cast<uint32_t>(ids[i]));
    }
    // Objects read into a preallocated range are not marked persistent.
    for (size_t i = 0; i < ids.size(); ++i)
        LoadOne(instanceIDs[i], {index, ids[i]}, !preallocate, progress);
    if (outIDs)
        std::copy(instanceIDs.begin(), instanceIDs.end(), outIDs);
    // Runs before the preallocated range is cleared, so the range still stands while the objects
    // reached through references are read.
    LoadPendingObjects();
    if (preallocate)
        m_Remapper.SetPreallocatedRange(0, 0, -1);
    return false;
}

// Passes on the inverted result: true means the file could not be opened. The main mutex is held
// across reading and integrating, so no other loading can come between them.
bool PersistentManager::LoadAndAwakeFile(const char* path)
{
    MutexLockGuard guard(m_MainMutex);
    LoadProgress progress;
    bool failed = LoadFileObjectsWithProgress(path, nullptr, nullptr, -1, false, progress);
    IntegratePending();
    return failed;
}

// Reads the entries that were produced but not read. Reading one can produce more, so the table is
// scanned again until a round finds nothing.
void PersistentManager::LoadPendingObjects()
{
    MutexLockGuard guard(m_MainMutex);
    for (;;)
    {
        std::vector<std::pair<PersistentObjectID, InstanceID>> pending;
        {
            MutexLockGuard integration(m_IntegrationMutex);
            for (auto& e : m_Integration)
                if (!e.second.loaded)
                {
                    PersistentObjectID pid;
                    m_Remapper.InstanceIDToObjectID(e.first, pid);
                    pending.push_back({pid, e.first});
                }
        }
        if (pending.empty())
            return;
        std::sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& p : pending)
        {
            // An id without a stored place has no valid file index and goes straight to the
            // removal below.
            if (p.first.fileIndex >= 0 && LoadFromFile(p.second, p.first, true))
                continue;
            // The object can no longer be read (made unpersistent or its file
            // gone after it was produced): drop it, or it would be found again
            // on every round.
            Object* orphan = nullptr;
            {
                MutexLockGuard integration(m_IntegrationMutex);
                auto it = m_Integration.find(p.second);
                // Another thread may have taken the entry since the scan, and a finished one
                // belongs to integration, so an unfinished entry is the one that may be dropped.
                if (it != m_Integration.end() && !it->second.ready)
                {
                    orphan = it->second.object;
                    m_Integration.erase(it);
                }
            }
            if (orphan)
                Object::DestructAndFree(orphan);
        }
    }
}

// Empties the table in one go and registers and wakes what was in it. It does not test ready, so
// LoadAndIntegratePending runs LoadPendingObjects first.
void PersistentManager::IntegratePending()
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    std::vector<Object*> copies;
    {
        MutexLockGuard integration(m_IntegrationMutex);
        for (auto& e : m_Integration)
            if (e.second.object)
            {
                // A copy of an object registered meanwhile must not replace it.
                Object* live = InstanceIDToObjectLocked(e.first);
                if (live != nullptr && live != e.second.object)
                    copies.push_back(e.second.object);
                else
                    queue.Add(*e.second.object);
            }
        m_Integration.clear();
        m_Integration.reserve(32);
    }
    for (Object* copy : copies)
        DestroyUnregisteredObject(copy);
    // The whole set is registered before the first wake-up, so an object that looks up another of
    // the same set while waking finds it in the instance map.
    queue.RegisterObjects();
    queue.AwakeAll(kAwakeAfterFileLoad);
}

// Waking objects may load further ones, so reading and integrating repeat until the table is
// empty.
void PersistentManager::LoadAndIntegratePending()
{
    MutexLockGuard guard(m_MainMutex);
    for (;;)
    {
        {
            MutexLockGuard integration(m_IntegrationMutex);
            if (m_Integration.empty())
                return;
        }
        LoadPendingObjects();
        IntegratePending();
    }
}

// Lists the waiting ids bucket by bucket and leaves the entries in the table. A caller can then
// hand the list on in slices to MoveLoadedObjectsToAwakeQueue and keep the bucket order across
// them.
void PersistentManager::QueueLoadedObjectsForIntegration(dynamic_array<InstanceID>& queue)
{
    MutexLockGuard integration(m_IntegrationMutex);
    std::vector<InstanceID> buckets[AwakeAfterLoadQueue::kBucketCount];
    for (auto& e : m_Integration)
        if (e.second.object)
            buckets[AwakeAfterLoadQueue::DetermineBucket(e.second.object->GetTypeRecord())].push_back(e.first);
    for (auto& bucket : buckets)
        for (InstanceID id : bucket)
            queue.push_back(id);
}

// Moves the named entries from the table to the queue; registering and waking them is then up to
// the queue's owner. Ids that were integrated meanwhile are no longer in the table and are passed
// over.
void PersistentManager::MoveLoadedObjectsToAwakeQueue(const InstanceID* ids, size_t count, AwakeAfterLoadQueue& queue)
{
    MutexLockGuard integration(m_IntegrationMutex);
    for (size_t i = 0; i < count; ++i)
    {
        auto it = m_Integration.find(ids[i]);
        if (it == m_Integration.end())
            continue;
        if (it->second.object)
            queue.Add(*it->second.object);
        m_Integration.erase(it);
    }
}

Object* PersistentManager::FindReadyObject(InstanceID id)
{
    MutexLockGuard integration(m_IntegrationMutex);
    auto it = m_Integration.find(id);
    return it != m_Integration.end() && it->second.ready ? it->second.object : nullptr;
}

// Unlike FindReadyObject, this also returns objects that are unread or in the middle of their
// read, so their fields may not be filled.
Object* PersistentManager::FindPendingObject(InstanceID id)
{
    MutexLockGuard integration(m_IntegrationMutex);
    auto it = m_Integration.find(id);
    return it != m_Integration.end() ? it->second.object : nullptr;
}

size_t PersistentManager::GetPendingCount()
{
    MutexLockGuard integration(m_IntegrationMutex);
    return m_Integration.size();
}

// Gives an object to point at before its data is read. Live and pending objects are found without
// the main mutex; a new one enters the table as not loaded, and a later LoadPendingObjects reads
// it.
Object* PersistentManager::ProduceWithoutLoading(InstanceID id)
{
    if (Object* live = InstanceIDToObjectLocked(id))
        return live;
    if (Object* pending = FindPendingObject(id))
        return pending;
    MutexLockGuard guard(m_MainMutex);
    PersistentObjectID pid;
    if (!m_Remapper.InstanceIDToObjectID(id, pid))
        return nullptr;
    SerializedFile* file = OpenFileByIndex(pid.fileIndex).file;
    if (file == nullptr || !file->HasObject(pid.localID))
        return nullptr;
    IntegrationEntry* entry = FindOrProduceEntry(*file, pid.fileIndex, pid.localID, id, false);
    return entry ? entry->object : nullptr;
}

// Reads the stored bytes over an existing object, in place and without a table entry, then wakes
// it again. Pointers to the object therefore stay good.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    MutexLockGuard guard(m_MainMutex);
    InstanceID id = object.GetInstanceID();
    PersistentObjectID pid;
    if (!m_Remapper.InstanceIDToObjectID(id, pid))
    {
        LogReport("Trying to reload asset from disk that is not stored on disk", 0, __FILE__, __LINE__, kLogModeError,
                  id);
        return false;
    }
    SerializedFile* file = OpenFileByIndex(pid.fileIndex).file;
    if (file == nullptr || !file->HasObject(pid.localID) || IsUnpersistent(pid.fileIndex, pid.localID))
    {
        LogReport("Trying to reload asset but can't find object on disk", 0, __FILE__, __LINE__, kLogModeError, id);
        return false;
    }
    m_CurrentReadFile = pid.fileIndex;
    bool converted = false;
    file->ReadObject(pid.localID, 1, true, object, &converted);
    object.AwakeFromLoadOnLoadingThread();
    m_CurrentReadFile = -1;
    AwakeObject(object, kAwakeAfterFileLoad);
    // The fresh bytes may refer to objects that were not loaded before; they are read and awakened
    // before the call returns.
    LoadAndIntegratePending();
    return true;
}
