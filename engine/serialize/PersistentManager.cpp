// Files and identities of the persistent manager (loading: PersistentManagerLoading.cpp).
#include "engine/serialize/PersistentManager.h"

#include <algorithm>

#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/StringCompare.h"
#include "engine/files/FileHelpers.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/transfer/ConvertingReadTransfer.h"

namespace
{
PersistentManager* s_Manager = nullptr;

// Used to build case-insensitive keys. A null pointer gives an empty string instead of undefined
// behaviour in the std::string constructor.
std::string LowerAscii(const char* text)
{
    std::string s(text ? text : "");
    for (char& c : s)
        c = ToLowerAscii(c);
    return s;
}

// The four hooks test s_Manager on each call, so a call that comes before creation or during
// destruction gets a neutral answer (null, 0 or false) instead of touching a dead manager.
Object* HookLoadObjectByID(InstanceID id)
{
    return s_Manager ? s_Manager->LoadObjectByID(id) : nullptr;
}
void HookMakeUnpersistent(InstanceID id, int mode)
{
    if (s_Manager)
        s_Manager->MakeObjectUnpersistent(id, mode);
}
InstanceID HookLocalReference(int32_t fileID, int64_t localID)
{
    return s_Manager ? s_Manager->LocalReferenceToInstanceID(fileID, localID) : 0;
}
bool HookWriteReference(InstanceID id, int32_t* fileID, int64_t* localID)
{
    // With no manager the result is false and the two outputs are left untouched, so a caller
    // can't read them before checking the result.
    return s_Manager && s_Manager->InstanceIDToLocalReference(id, fileID, localID);
}
} // namespace

// --- remapper --------------------------------------------------------------------------

bool InstanceIDRemapper::InstanceIDToObjectID(InstanceID id, PersistentObjectID& out) const
{
    // Ids of the preallocated range are computed and never stored in the maps. With a first id of
    // 100, id 106 gives local id (106 - 100) / 2 = 3. A file index of -1 means that no range is
    // set.
    if (m_RangeFile != -1 && id >= m_RangeFirst && id <= m_RangeLast)
    {
        out = {m_RangeFile, (static_cast<int64_t>(id) - m_RangeFirst) / 2};
        return true;
    }
    auto it = m_ObjectByID.find(id);
    if (it == m_ObjectByID.end())
    {
        out = {-1, 0};
        return false;
    }
    out = it->second;
    return true;
}

// Gives the object its existing id or makes a new one, so the same object keeps one id until
// Remove is called for it. It doesn't check that the object or its file exists.
InstanceID InstanceIDRemapper::ObjectIDToInstanceID(const PersistentObjectID& id)
{
    if (id.fileIndex == -1)
        return 0;
    // Inverse of the range case in InstanceIDToObjectID: first id 100 and local id 3 give 100 + 2
    // * 3 = 106. The sum is done unsigned because signed overflow would be undefined.
    if (id.fileIndex == m_RangeFile)
        return static_cast<InstanceID>(static_cast<uint32_t>(m_RangeFirst) + 2u * static_cast<uint32_t>(id.localID));
    auto it = m_IDByObject.find(id);
    if (it != m_IDByObject.end())
        return it->second;
    // New ids go up in steps of two, so a fresh remapper hands out 2, 4, 6. Both maps must be
    // written together, since Remove finds the key of one through the other.
    m_HighestID += 2;
    m_IDByObject[id] = m_HighestID;
    m_ObjectByID[m_HighestID] = id;
    return m_HighestID;
}

// Forgets an id in both directions. The counter doesn't go back, so asking for the same object
// later yields a new id. Ids of the preallocated range aren't in the maps and pass through here
// unchanged.
void InstanceIDRemapper::Remove(InstanceID id)
{
    auto it = m_ObjectByID.find(id);
    if (it == m_ObjectByID.end())
        return;
    m_IDByObject.erase(it->second);
    m_ObjectByID.erase(it);
}

// --- life cycle ---------------------------------------------------------------------------

PersistentManager::PersistentManager() : m_Files(kMemSerialization)
{
    m_Integration.reserve(32);
}

PersistentManager::~PersistentManager()
{
    // What is still waiting for integration belongs to no one else.
    DestroyPendingObjects();
    // The derived class is already destroyed at this point, so nothing below may call the virtual
    // path functions. CloseFile works on members of the base class only.
    MutexLockGuard guard(m_MainMutex);
    for (size_t i = 0; i < m_Files.size(); ++i)
        CloseFile(static_cast<int32_t>(i), true);
}

// The three arrays share one index per file and must grow together. Growing them can move their
// elements, so a reference to a record or a map doesn't survive this call.
void PersistentManager::AddFileSlot()
{
    m_Files.push_back(OpenFileRecord());
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

int32_t PersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.path.c_str(), create);
}

// Finds or adds a path, ignoring ASCII case. After "Data/A", the path "data/a" gets the same
// index, and the first spelling is the one PathIndexToPathName returns. With create false an
// unknown path gives -1 and adds nothing.
int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    MutexLockGuard guard(m_MainMutex);
    std::string lower = LowerAscii(path);
    auto it = m_IndexByLowerPath.find(lower);
    if (it != m_IndexByLowerPath.end())
        return it->second;
    if (!create)
        return -1;
    // The index is the size before the push, and AddFileSlot then adds the matching record. Paths
    // and records stay in step only if slots are added nowhere else.
    int32_t index = static_cast<int32_t>(m_Paths.size());
    m_Paths.emplace_back(path);
    m_IndexByLowerPath.emplace(lower, index);
    AddFileSlot();
    return index;
}

// An index out of range gives an empty string, which OpenFileByIndex treats as having no file to
// open.
CoreString PathNamePersistentManager::PathIndexToPathName(int32_t index)
{
    MutexLockGuard guard(m_MainMutex);
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return CoreString();
    return CoreString(m_Paths[index].c_str());
}

FileIdentifier PathNamePersistentManager::PathIndexToFileIdentifier(int32_t index)
{
    FileIdentifier id;
    id.path = PathIndexToPathName(index);
    return id;
}

// Adds a replacement for a path, or drops the existing one when the replacement is null or empty.
// A file that is already open isn't affected, because OpenFileByIndex returns its record before it
// looks at the remaps.
void PersistentManager::SetPathRemap(const char* path, const char* replacement)
{
    std::string key = LowerAscii(path);
    auto it = std::find_if(m_PathRemaps.begin(), m_PathRemaps.end(), [&](const auto& p) { return p.first == key; });
    if (replacement == nullptr || replacement[0] == 0)
    {
        if (it != m_PathRemaps.end())
            m_PathRemaps.erase(it);
        return;
    }
    if (it == m_PathRemaps.end())
    {
        m_PathRemaps.emplace_back(key, replacement);
        std::sort(m_PathRemaps.begin(), m_PathRemaps.end());
    }
}

// --- files ------------------------------------------------------------------------------------

OpenFileRecord& PersistentManager::OpenFileByIndex(int32_t index)
{
    static OpenFileRecord s_None;
    s_None = OpenFileRecord();
    // The mutex is released on return, so a caller that goes on using the returned record holds it
    // itself. Otherwise another thread could close the file or move the records.
    MutexLockGuard guard(m_MainMutex);
    if (index < 0 || static_cast<size_t>(index) >= m_Files.size())
        return s_None;
    if (m_Files[index].file)
        return m_Files[index];
    CoreString path = PathIndexToPathName(index);
    if (path.empty())
        return m_Files[index];
    std::string key = LowerAscii(path.c_str());
    auto remap = std::find_if(m_PathRemaps.begin(), m_PathRemaps.end(), [&](const auto& p) { return p.first == key; });
    // A replacement is used exactly as it was given; only paths without one go through
    // ResolvePath.
    CoreString resolved = remap != m_PathRemaps.end() ? CoreString(remap->second.c_str()) : ResolvePath(path.c_str());
    // A missing file leaves openResult as it was and nothing marks the attempt, so the next call
    // looks on disk again.
    if (!FileExists(resolved.c_str()))
        return m_Files[index];
    // The test uses the lower-cased requested path, not the resolved one, so a remapped built-in
    // file still gets the option.
    uint32_t options = (key == "library/orvex default resources" || key == "library/orvex editor resources")
                           ? kSerializedFileBuiltinResources
                           : 0;
    SerializedFile* file = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
    // Only the first two entries can be filled, by files lying next to the resolved one: "level0"
    // looks for "level0.resG" and "level0.res". An absent companion leaves its entry null.
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    const char* extensions[2] = {"resG", "res"};
    for (int kind = 0; kind < 2; ++kind)
    {
        CoreString companion = resolved + "." + extensions[kind];
        if (FileExists(companion.c_str()))
            images[kind] = LoadResourceImage(companion.c_str());
    }
    int32_t result = file->InitializeRead(resolved.c_str(), images, 7168, false, options, 0, -1);
    // Stored before the failure check so that GetFileLoadError can tell why the file didn't open.
    // The file pointer stays null on failure, and a later call tries again.
    m_Files[index].openResult = result;
    if (result != 0)
    {
        file->Release();
        return m_Files[index];
    }
    m_Files[index].file = file;
    // CloseFile keeps this value, so taking the maximum stops a reopened file from lowering a mark
    // reached earlier.
    m_Files[index].highestLocalID = std::max(m_Files[index].highestLocalID, file->GetHighestLocalID());
    // Inserting the externals may add file slots: refer to records by index from here.
    const dynamic_array<FileIdentifier>& externals = file->GetExternals();
    // Local file ids start at 1 because 0 stands for the file itself. If the first external has
    // global index 7, local 1 maps to 7 and global 7 maps to 1. Externals only get a slot here;
    // they are opened when first asked for.
    for (size_t n = 1; n <= externals.size(); ++n)
    {
        // Fetched into a local first: the call may reallocate the map arrays, so they are indexed
        // only after it returns.
        int32_t global = InsertFileIdentifier(externals[n - 1], true);
        m_LocalToGlobal[index][static_cast<int32_t>(n)] = global;
        m_GlobalToLocal[index][global] = static_cast<int32_t>(n);
    }
    // Written after the externals, so that a file listing itself among them still maps to local id
    // 0 when references are written.
    m_LocalToGlobal[index][0] = index;
    m_GlobalToLocal[index][index] = 0;
    return m_Files[index];
}

SerializedFile* PersistentManager::FindSerializedFile(const char* path)
{
    // OpenFileByIndex and InsertPathName lock the main mutex again on the same thread, here and in
    // many methods below, so it has to stay recursive.
    MutexLockGuard guard(m_MainMutex);
    return OpenFileByIndex(InsertPathName(path, true)).file;
}

// Asking for the error opens the file if it isn't open, so the answer reflects a fresh attempt.
// The string is empty on success and also when neither known error code was recorded.
CoreString PersistentManager::GetFileLoadError(const char* path)
{
    MutexLockGuard guard(m_MainMutex);
    int32_t result = OpenFileByIndex(InsertPathName(path, true)).openResult;
    if (result == kSerializedFileTooNew)
        return FormatString(
            "Failed to load '%s' because its serialized file version is higher than what this version of "
            "Orvex supports.",
            path);
    if (result == kSerializedFileInvalid)
        return FormatString("Unknown error occurred while loading '%s'.", path);
    return CoreString();
}

// The caller holds the main mutex and passes a valid index. The slot stays, so the index and the
// instance ids built on it remain valid and the file can reopen later. Both maps are rebuilt at
// that point.
void PersistentManager::CloseFile(int32_t index, bool freeUnpersistent)
{
    OpenFileRecord& record = m_Files[index];
    if (record.file)
    {
        record.file->Release();
        record.file = nullptr;
    }
    // When the list is kept, its objects remain excluded from loading even after the file is
    // reopened.
    if (freeUnpersistent && record.unpersistent)
    {
        DeleteWithLabel(record.unpersistent, kMemSerialization);
        record.unpersistent = nullptr;
    }
    m_GlobalToLocal[index].clear();
    m_LocalToGlobal[index].clear();
}

void PersistentManager::UnloadStream(const char* path, bool freeUnpersistent)
{
    MutexLockGuard guard(m_MainMutex);
    // Looked up without creating, so unloading a path that was never used doesn't add a slot for
    // it.
    int32_t index = InsertPathName(path, false);
    if (index >= 0 && m_Files[index].file)
        CloseFile(index, freeUnpersistent);
    MutexLockGuard kept(m_KeptStreamsMutex);
    m_KeptStreams.erase(path);
}

bool PersistentManager::IsStreamKept(const char* path)
{
    MutexLockGuard kept(m_KeptStreamsMutex);
    return m_KeptStreams.count(path) != 0;
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    MutexLockGuard guard(m_MainMutex);
    int closed = 0, open = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        OpenFileRecord& r = m_Files[i];
        if (!r.file)
            continue;
        // Closing here also frees the list of unpersistent objects. A file with entries in it
        // stays open, since losing them would make those objects loadable again.
        if (r.unpersistent == nullptr || r.unpersistent->empty())
        {
            CloseFile(static_cast<int32_t>(i), true);
            ++closed;
        }
        else
            ++open;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, open);
}

// --- identities ---------------------------------------------------------------------------

InstanceID PersistentManager::InstanceIDForPathAndLocalID(const char* path, int64_t localID)
{
    MutexLockGuard guard(m_MainMutex);
    return m_Remapper.ObjectIDToInstanceID({InsertPathName(path, true), localID});
}

bool PersistentManager::InstanceIDToObjectID(InstanceID id, PersistentObjectID& out)
{
    MutexLockGuard guard(m_MainMutex);
    return m_Remapper.InstanceIDToObjectID(id, out);
}

InstanceID PersistentManager::ObjectIDToInstanceID(const PersistentObjectID& id)
{
    MutexLockGuard guard(m_MainMutex);
    return m_Remapper.ObjectIDToInstanceID(id);
}

// Turns a reference stored in the file being read into an instance id. It depends on
// m_CurrentReadFile, and gives 0 for local id 0, when no file is being read, or for a file id the
// current file doesn't list.
InstanceID PersistentManager::LocalReferenceToInstanceID(int32_t localFileID, int64_t localID)
{
    if (localID == 0)
        return 0;
    MutexLockGuard guard(m_MainMutex);
    if (m_CurrentReadFile < 0)
        return 0;
    int32_t global = m_CurrentReadFile;
    // File id 0 is the current file and needs no lookup. With 1 mapped to global index 7, the
    // reference (1, 3) means local id 3 in file 7.
    if (localFileID != 0)
    {
        const auto& map = m_LocalToGlobal[m_CurrentReadFile];
        auto it = map.find(localFileID);
        if (it == map.end())
            return 0;
        global = it->second;
    }
    // The id is assigned even if the target isn't loaded, so references can be resolved in any
    // order.
    InstanceID id = m_Remapper.ObjectIDToInstanceID({global, localID});
    if (m_EagerReferenceLoading)
        ProduceWithoutLoading(id);
    return id;
}

// The result is true on every path; a reference that can't be expressed is written as (0, 0),
// which LocalReferenceToInstanceID reads back as 0.
bool PersistentManager::InstanceIDToLocalReference(InstanceID id, int32_t* localFileID, int64_t* localID)
{
    *localFileID = 0;
    *localID = 0;
    MutexLockGuard guard(m_MainMutex);
    PersistentObjectID pid;
    if (id == 0 || !m_Remapper.InstanceIDToObjectID(id, pid))
        return true;
    int32_t writeFile = m_CurrentWriteFile;
    if (writeFile < 0 || static_cast<size_t>(writeFile) >= m_Files.size())
        return true;
    auto& globalToLocal = m_GlobalToLocal[writeFile];
    auto it = globalToLocal.find(pid.fileIndex);
    int32_t local;
    if (it != globalToLocal.end())
        local = it->second;
    else
    {
        SerializedFile* file = m_Files[writeFile].file;
        if (file == nullptr)
            return true;
        // The target isn't listed yet, so it is appended, and the size after the push is its local
        // id: with two externals present it becomes 3. Both maps are updated so that the next
        // reference to the same file reuses the entry.
        file->GetExternals().push_back(PathIndexToFileIdentifier(pid.fileIndex));
        local = static_cast<int32_t>(file->GetExternals().size());
        globalToLocal[pid.fileIndex] = local;
        m_LocalToGlobal[writeFile][local] = pid.fileIndex;
    }
    *localFileID = local;
    *localID = pid.localID;
    return true;
}

// Expects the main mutex held and a valid file index. A null list means that no object of the file
// was made unpersistent.
bool PersistentManager::IsUnpersistent(int32_t fileIndex, int64_t localID)
{
    const dynamic_array<int64_t>* list = m_Files[fileIndex].unpersistent;
    return list && std::find(list->begin(), list->end(), localID) != list->end();
}

void PersistentManager::MakeObjectUnpersistent(InstanceID id, int mode)
{
    // An object that isn't loaded still goes on, since its id may be mapped; only a loaded object
    // that is already unpersistent ends the call.
    Object* object = InstanceIDToLoadedObject(id);
    if (object && !object->IsPersistent())
        return;
    MutexLockGuard guard(m_MainMutex);
    PersistentObjectID pid;
    // Mode 1 also records the local id, so that CanLoadObject and CollectLocalIDs leave the object
    // out from now on. Other modes only drop the mapping. The lookup has to come before Remove,
    // which forgets where the object lives.
    if (mode == 1 && m_Remapper.InstanceIDToObjectID(id, pid))
    {
        OpenFileRecord& record = OpenFileByIndex(pid.fileIndex);
        if (record.file)
        {
            if (record.unpersistent == nullptr)
                record.unpersistent = NewWithLabel(dynamic_array<int64_t>, kMemSerialization, kMemSerialization);
            record.unpersistent->push_back(pid.localID);
        }
    }
    m_Remapper.Remove(id);
    if (object)
        object->SetIsPersistent(false);
}

// May open the file that holds the object, but doesn't produce the object. Null means an unknown
// id or a file that couldn't be opened.
const TypeRecord* PersistentManager::GetTypeRecordWithoutLoading(InstanceID id)
{
    MutexLockGuard guard(m_MainMutex);
    PersistentObjectID pid;
    if (!m_Remapper.InstanceIDToObjectID(id, pid))
        return nullptr;
    SerializedFile* file = OpenFileByIndex(pid.fileIndex).file;
    return file ? file->GetTypeRecord(pid.localID) : nullptr;
}

void PersistentManager::GetTypeRecordsWithoutLoading(const InstanceID* ids, size_t count, const TypeRecord** types,
                                                     PersistentObjectID* objectIDs)
{
    // Held across the whole batch, so the answers are consistent with each other and the ids
    // aren't remapped halfway.
    MutexLockGuard guard(m_MainMutex);
    for (size_t i = 0; i < count; ++i)
    {
        PersistentObjectID pid;
        types[i] = nullptr;
        if (m_Remapper.InstanceIDToObjectID(ids[i], pid))
            if (SerializedFile* file = OpenFileByIndex(pid.fileIndex).file)
                types[i] = file->GetTypeRecord(pid.localID);
        // The array of object ids is optional. An unknown id leaves the entry at file index -1 and
        // local id 0, with a null type.
        if (objectIDs)
            objectIDs[i] = pid;
    }
}

bool PersistentManager::CanLoadObject(InstanceID id)
{
    MutexLockGuard guard(m_MainMutex);
    PersistentObjectID pid;
    if (!m_Remapper.InstanceIDToObjectID(id, pid))
        return false;
    SerializedFile* file = OpenFileByIndex(pid.fileIndex).file;
    if (!file || !file->HasObject(pid.localID) || IsUnpersistent(pid.fileIndex, pid.localID))
        return false;
    const TypeRecord* type = file->GetTypeRecord(pid.localID);
    return type && !type->isAbstract;
}

// Appends to the output without clearing it, and adds nothing if the file can't be opened.
void PersistentManager::CollectLocalIDs(const char* path, dynamic_array<int64_t>& out)
{
    MutexLockGuard guard(m_MainMutex);
    int32_t index = InsertPathName(path, true);
    SerializedFile* file = OpenFileByIndex(index).file;
    if (!file)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    file->CollectProducibleLocalIDs(all);
    for (int64_t id : all)
        if (!IsUnpersistent(index, id))
            out.push_back(id);
}

void PersistentManager::ListFileObjects(const char* path, dynamic_array<int64_t>& ids,
                                        dynamic_array<const TypeRecord*>& types)
{
    MutexLockGuard guard(m_MainMutex);
    // The list may already hold ids from an earlier call. Types are added only for the new ones,
    // so the two arrays match by index if they had equal sizes on entry.
    size_t first = ids.size();
    CollectLocalIDs(path, ids);
    SerializedFile* file = FindSerializedFile(path);
    for (size_t i = first; i < ids.size(); ++i)
        types.push_back(file ? file->GetTypeRecord(ids[i]) : nullptr);
}

// --- global access ----------------------------------------------------------------------

void CreatePersistentManager()
{
    if (s_Manager)
        return;
    s_Manager = NewWithLabel(PathNamePersistentManager, kMemManager);
    ObjectPersistenceHooks hooks;
    hooks.loadObjectByID = &HookLoadObjectByID;
    hooks.makeObjectUnpersistent = &HookMakeUnpersistent;
    hooks.localReferenceToInstanceID = &HookLocalReference;
    hooks.instanceIDToLocalReference = &HookWriteReference;
    // Installed after the manager exists, so that object code reaches it from the first hook call
    // on. A second CreatePersistentManager returns early and leaves manager and hooks alone.
    SetObjectPersistenceHooks(hooks);
    ConverterRegistry::RegisterBuiltinConverters();
}

void DestroyPersistentManager()
{
    SetObjectPersistenceHooks(ObjectPersistenceHooks());
    PersistentManager* m = s_Manager;
    // The pointer is cleared before the delete, so code run by the destructor sees no manager
    // instead of a half-destroyed one.
    s_Manager = nullptr;
    DeleteWithLabel(m, kMemManager);
}

// Valid only between creation and destruction, as it dereferences the pointer unchecked. Code that
// may run outside that time uses GetPersistentManagerPtr and tests for null.
PersistentManager& GetPersistentManager()
{
    return *s_Manager;
}
PersistentManager* GetPersistentManagerPtr()
{
    return s_Manager;
}
