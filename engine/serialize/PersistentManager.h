#pragma once
// The single owner of every opened serialized file and of the mapping between
// the positive instance ids of objects that live in files and their place in
// those files. Files open on first use; references stored in files convert to
// instance ids and back; objects read on any thread wait in the integration
// table until the main thread registers and awakens them.
//
// Lock order: main mutex, then integration mutex, then the object mutex; the
// kept-streams mutex is taken alone or innermost.
//
// Sections: 1. identities  2. files  3. the manager  4. global access
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/objects/Object.h"
#include "engine/serialize/SerializedFile.h"

class AwakeAfterLoadQueue;

// ---------------------------------------------------------------------------
// 1. Identities
struct PersistentObjectID
{
    int32_t fileIndex = -1;
    int64_t localID = 0;
    bool operator<(const PersistentObjectID& o) const
    {
        return fileIndex != o.fileIndex ? fileIndex < o.fileIndex : localID < o.localID;
    }
    bool operator==(const PersistentObjectID& o) const { return fileIndex == o.fileIndex && localID == o.localID; }
};

class InstanceIDRemapper
{
public:
    bool InstanceIDToObjectID(InstanceID id, PersistentObjectID& out) const;
    InstanceID ObjectIDToInstanceID(const PersistentObjectID& id);
    void Remove(InstanceID id);
    InstanceID GetHighestID() const { return m_HighestID; }
    void SetHighestID(InstanceID id) { m_HighestID = id; }
    void SetPreallocatedRange(InstanceID first, InstanceID last, int32_t fileIndex)
    {
        m_RangeFirst = first;
        m_RangeLast = last;
        m_RangeFile = fileIndex;
    }

private:
    std::map<PersistentObjectID, InstanceID> m_IDByObject;
    std::map<InstanceID, PersistentObjectID> m_ObjectByID;
    InstanceID m_HighestID = 0;
    InstanceID m_RangeFirst = 0;
    InstanceID m_RangeLast = 0;
    int32_t m_RangeFile = -1;
};

// ---------------------------------------------------------------------------
// 2. Files
struct OpenFileRecord
{
    SerializedFile* file = nullptr;
    int64_t highestLocalID = 0;
    dynamic_array<int64_t>* unpersistent = nullptr;
    int32_t openResult = 0;
};

// Progress of a batch load.
struct LoadProgress
{
    typedef void (*ObjectCallback)(Object* object, void* userData);
    float* output = nullptr;
    // Receives the same value for a reader on another thread (a loading
    // operation's progress, read by the main thread while the batch runs).
    std::atomic<float>* sharedOutput = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    std::vector<std::pair<ObjectCallback, void*>> callbacks;
};

// The scripting bridge's part of producing a script behaviour: it receives
// the behaviour, its script's instance id and the script object (or null).
struct PersistentManagerScriptHooks
{
    void (*setupBehaviour)(Object* behaviour, InstanceID scriptID, Object* script) = nullptr;
};
void SetPersistentManagerScriptHooks(const PersistentManagerScriptHooks& hooks);

// ---------------------------------------------------------------------------
// 3. The manager
class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    virtual int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create);
    virtual int32_t InsertPathName(const char* path, bool create) = 0;
    virtual CoreString PathIndexToPathName(int32_t index) = 0;
    virtual FileIdentifier PathIndexToFileIdentifier(int32_t index) = 0;

    // --- paths and files ---
    void SetPathRemap(const char* path, const char* replacement);
    void Lock() { m_MainMutex.Lock(); }
    void Unlock() { m_MainMutex.Unlock(); }
    OpenFileRecord& OpenFileByIndex(int32_t index);
    SerializedFile* FindSerializedFile(const char* path);
    CoreString GetFileLoadError(const char* path);
    void UnloadStream(const char* path, bool freeUnpersistent);
    bool IsStreamKept(const char* path);
    void UnloadUnusedSerializedFiles();

    // --- identities ---
    InstanceID InstanceIDForPathAndLocalID(const char* path, int64_t localID);
    bool InstanceIDToObjectID(InstanceID id, PersistentObjectID& out);
    InstanceID ObjectIDToInstanceID(const PersistentObjectID& id);
    InstanceID LocalReferenceToInstanceID(int32_t localFileID, int64_t localID);
    // Writes (0, 0) for id 0, an unknown id, or when no write file is set.
    bool InstanceIDToLocalReference(InstanceID id, int32_t* localFileID, int64_t* localID);
    // The file whose externals receive the files that written references point
    // into. Nothing in the player writes files; the data tools set this before
    // writing with file references and reset it to -1 afterwards.
    void SetCurrentWriteFile(int32_t fileIndex) { m_CurrentWriteFile = fileIndex; }
    int32_t GetCurrentWriteFile() const { return m_CurrentWriteFile; }
    void MakeObjectUnpersistent(InstanceID id, int mode);
    const TypeRecord* GetTypeRecordWithoutLoading(InstanceID id);
    void GetTypeRecordsWithoutLoading(const InstanceID* ids, size_t count, const TypeRecord** types,
                                      PersistentObjectID* objectIDs);
    bool CanLoadObject(InstanceID id);
    void CollectLocalIDs(const char* path, dynamic_array<int64_t>& out);
    void ListFileObjects(const char* path, dynamic_array<int64_t>& ids, dynamic_array<const TypeRecord*>& types);
    int32_t GetCurrentReadFile() const { return m_CurrentReadFile; }
    InstanceIDRemapper& GetRemapper() { return m_Remapper; }

    // --- loading and integration ---
    Object* LoadObjectByID(InstanceID id);
    Object* FindOrLoadObjectOnThread(InstanceID id);
    void LoadObjectsWithProgress(const InstanceID* ids, size_t count, LoadProgress& progress, bool sort);
    // Returns true on failure. localIDs null with count -1 loads every
    // producible object of the file; outIDs (may be null) receives the ids.
    bool LoadFileObjectsWithProgress(const char* path, const int64_t* localIDs, InstanceID* outIDs, int64_t count,
                                     bool preallocate, LoadProgress& progress);
    bool LoadAndAwakeFile(const char* path);
    // Called with the integration mutex held; releases it.
    Object* IntegrateLoadedObject(InstanceID id);
    void LockIntegration() { m_IntegrationMutex.Lock(); }
    bool TryLockIntegration() { return m_IntegrationMutex.TryLock(); }
    void QueueLoadedObjectsForIntegration(dynamic_array<InstanceID>& queue);
    void MoveLoadedObjectsToAwakeQueue(const InstanceID* ids, size_t count, AwakeAfterLoadQueue& queue);
    Object* FindReadyObject(InstanceID id);
    Object* FindPendingObject(InstanceID id);
    Object* ProduceWithoutLoading(InstanceID id);
    bool ReloadFromDisk(Object& object);
    void IntegratePending();
    size_t GetPendingCount();
    // Frees, without awakening them, the objects produced for loading that
    // were never registered (their load was not integrated); returns how
    // many. Shut-down calls it once no thread loads any more.
    size_t DestroyPendingObjects();

private:
    struct IntegrationEntry
    {
        const TypeTree* tree = nullptr;
        Object* object = nullptr;
        bool converted = false;
        bool ready = false;
        bool loaded = false;
    };

    void CloseFile(int32_t index, bool freeUnpersistent);
    bool IsUnpersistent(int32_t fileIndex, int64_t localID);
    Object* LoadFromFile(InstanceID id, const PersistentObjectID& pid, bool persistent);
    IntegrationEntry* FindOrProduceEntry(SerializedFile& file, int32_t fileIndex, int64_t localID, InstanceID id,
                                         bool loaded);
    Object* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, InstanceID id);
    void LoadPendingObjects();
    void LoadAndIntegratePending();
    void LoadOne(InstanceID id, const PersistentObjectID& pid, bool persistent, LoadProgress& progress);
    static void DestroyUnregisteredObject(Object* object);

protected:
    void AddFileSlot();

    dynamic_array<OpenFileRecord> m_Files;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;
    InstanceIDRemapper m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemaps; // keys lower-cased
    int32_t m_CurrentReadFile = -1;
    int32_t m_CurrentWriteFile = -1;
    std::set<std::string> m_KeptStreams;
    bool m_EagerReferenceLoading = false;
    std::unordered_map<InstanceID, IntegrationEntry> m_Integration;
    Mutex m_MainMutex;
    Mutex m_IntegrationMutex;
    Mutex m_KeptStreamsMutex;
};

class PathNamePersistentManager : public PersistentManager
{
public:
    int32_t InsertPathName(const char* path, bool create) override;
    CoreString PathIndexToPathName(int32_t index) override;
    FileIdentifier PathIndexToFileIdentifier(int32_t index) override;

private:
    std::vector<std::string> m_Paths;
    std::map<std::string, int32_t> m_IndexByLowerPath;
};

// ---------------------------------------------------------------------------
// 4. Global access
void CreatePersistentManager();
void DestroyPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
