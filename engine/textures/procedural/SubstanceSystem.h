#pragma once
// The SubstanceSystem: the manager of procedural materials. It owns the
// connection to the procedural kit, the queues that carry work between the
// main thread and its worker thread, the memory budget handed to the kit and
// the life of linked binaries; its main-thread step takes back processed
// material data, uploads computed outputs into their textures and animates
// "$time" inputs. Linking (SubstanceLinking.cpp), computing
// (SubstanceComputation.cpp) and the generated-texture cache
// (SubstanceCache.cpp) run on the worker side.
//
// Sections: linked binaries, commands, cache services, the system.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"
#include "engine/textures/procedural/GeneratedTextureCache.h"
#include "engine/textures/procedural/ProceduralRecords.h"

namespace proceduralkit
{
struct Context;
struct Handle;
struct LinkerHandle;
struct MemoryBudgetRecord;
} // namespace proceduralkit

class ProceduralMaterial;

// ---------------------------------------------------------------- linked binaries

// One linked binary and the kit handle computing from it, counted by the
// material data that use it.
struct LinkedSubstance
{
    uint8_t* bytes = nullptr;
    size_t size = 0;
    proceduralkit::Handle* handle = nullptr;
    std::atomic<int32_t> refCount{1};
    std::atomic<int32_t> resultsPending{0};
    bool shared = false; // the bytes belong to the package
    int32_t activeBudgetIndex = 0;
    int32_t inactiveBudgetIndex = 4;

    void Retain() { refCount.fetch_add(1, std::memory_order_acq_rel); }
    // At 0: forgets the handle's users, releases the handle (deferred while
    // the worker owns a batch), frees the bytes unless shared.
    void Release();
    // The bytes copied into a block of their own; false when memory runs out.
    bool CopyLinkedData(const uint8_t* source, size_t byteCount);
};

// ---------------------------------------------------------------- commands

enum SubstanceCommandKind : int32_t
{
    kSubstanceAddUser = 0,
    kSubstanceFlushMemory = 1,
    kSubstanceReportError = 2,
    kSubstanceLink = 3,
    kSubstanceNothing = 4,
    kSubstanceReady = 5,
    kSubstanceCompute = 6,
    kSubstanceRequeue = 7,
    kSubstanceAddToLinkList = 8,
    kSubstanceLinked = 9,
    kSubstanceReleaseHandle = 10,
    kSubstanceTakeBack = 11,
    kSubstanceOutput = 12,
    kSubstanceWaitFence = 13,
    kSubstanceNoResults = 14,
};

struct SubstanceCommand
{
    int32_t kind = kSubstanceNothing;
    ProceduralMaterialData* data = nullptr;
    InstanceID material = 0;
    InstanceID texture = 0;
    uint32_t value = 0; // error code, fence id
    proceduralkit::Handle* handle = nullptr;
    GeneratedImage image;
    CoreString message{kMemSubstance};
};

// ---------------------------------------------------------------- cache services

// The engine's on-disk asset cache as the generated-texture cache uses it;
// installed by the player (without it nothing is cached).
struct SubstanceCacheServices
{
    // The folder's path in the current cache, created when missing; empty on failure.
    CoreString (*getFolderPath)(const CoreString& name) = nullptr;
    // A folder's list of files (its "__info"); false when it has none.
    bool (*readFileList)(const CoreString& folder, uint64_t* time, dynamic_array<CoreString>* paths) = nullptr;
    bool (*writeFileList)(const CoreString& folder, const dynamic_array<CoreString>& paths, uint64_t time) = nullptr;
    // Counts the file's bytes in the cache's accounting.
    void (*addFile)(const CoreString& path, uint64_t size) = nullptr;
    // Records a use of the folder.
    void (*touch)(const CoreString& folder, uint64_t time) = nullptr;
    // Makes room (evicting the least recently used folders); false when refused.
    bool (*reserve)(uint64_t size) = nullptr;
    uint64_t (*now)() = nullptr;
};
void SetSubstanceCacheServices(const SubstanceCacheServices* services);
const SubstanceCacheServices* GetSubstanceCacheServices();

// ---------------------------------------------------------------- the system

struct WaitProgress
{
    float* output = nullptr;
    float scale = 1;
    float total = 0;
    float done = 0;
};

class SubstanceSystem
{
public:
    // processorUsage: 1 one slot, 2 half of them, anything else all.
    explicit SubstanceSystem(int32_t processorUsage = 0);
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // ---- main thread
    void Update(bool noAnimation);
    bool IsBusy() const;
    void WaitForAll(WaitProgress* progress = nullptr);
    void QueueSubstance(ProceduralMaterial& material, bool reset);
    bool RequestLink(ProceduralMaterial& material);
    ProceduralMaterial* TakeBackData(ProceduralMaterialData* copy);
    // Serves the read-back of an image input's texture the worker waits for:
    // its pixels as RGBA32 rows, top row first (normal maps unpacked), or a
    // solid red when the texture is missing or cannot be read.
    void ServeTextureReadback();
    // Forgets the pixels read for the image inputs of every material that uses the handle.
    void ReleaseImageInputs(proceduralkit::Handle* handle);
    void AddAnimatedMaterial(ProceduralMaterial& material);
    void RemoveAnimatedMaterial(ProceduralMaterial& material);
    const std::vector<InstanceID>& GetAnimatedMaterials() const { return m_Animated; }
    // The time the "$time" inputs follow (the player's clock); none stops animation.
    void SetTimeSource(double (*now)()) { m_TimeSource = now; }

    // ---- any thread
    // One more load performed on the loading thread (scene and resource
    // loads count one each as they begin); the count since the system began.
    void IncrementLoadGeneration() { m_LoadGeneration.fetch_add(1); }
    uint32_t GetLoadGeneration() const { return m_LoadGeneration.load(); }

    // ---- either side
    void PostResponse(SubstanceCommand&& command, bool lock);
    void LockResponses();
    void UnlockResponses();
    void ReleaseHandle(proceduralkit::Handle* handle);
    void ApplyMemoryBudget(LinkedSubstance& linked, bool active);
    void ActivateBudget(LinkedSubstance& linked);
    void RemoveUsersOf(proceduralkit::Handle* handle);
    void ForgetActiveHolder(LinkedSubstance* linked);
    void RemoveUser(proceduralkit::Handle* handle, InstanceID material);

    // ---- worker side (SubstanceLinking.cpp, SubstanceComputation.cpp, SubstanceCache.cpp)
    void LinkPending();
    void PackSubstances(std::vector<ProceduralMaterialData*>& list);
    uint32_t ShuffleOutputs(proceduralkit::LinkerHandle* handle, ProceduralMaterialData& data);
    void ComputeCommand(ProceduralMaterialData* data);
    bool ComputeSubstance(ProceduralMaterialData& data);
    void ApplyInputs(ProceduralMaterialData& data, bool& changed, int pass, std::set<uint32_t>& touched);
    void SelectOutputs(ProceduralMaterialData& data, bool& changed, int pass, std::set<uint32_t>& touched,
                       const std::set<uint32_t>& cached);
    bool ReadCache(ProceduralMaterialData& data, std::set<uint32_t>& cached);
    void WriteCache(ProceduralMaterialData& data, const std::set<uint32_t>& cached);
    // Asks the main thread for the pixels of `texture` into `record` and
    // waits until they are there (ServeTextureReadback).
    void RequestTextureReadback(InstanceID material, InstanceID texture, ImageInputRecord& record);

    // The kit's allocator: label "Substance", null with the message on failure.
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* block);

    // ---- state the tests look at
    int32_t GetPendingWork() const { return m_PendingWork.load(); }
    int32_t GetPendingOutputs() const { return m_PendingOutputs.load(); }
    int32_t GetPendingFences() const { return m_PendingFences.load(); }
    size_t GetResultsWaiting() const { return m_ResultsWaiting.size(); }
    proceduralkit::Context* GetKitContext() const { return m_Kit; }
    // The computation's selected and delivered outputs (worker side).
    std::map<uint32_t, TextureOutputRecord>& OutputsByLinkedUID() { return m_OutputsByLinkedUID; }
    std::map<InstanceID, GeneratedImage>& GeneratedOutputs() { return m_Generated; }
    ProceduralMaterialData* GetCurrentData() const { return m_CurrentData; }

private:
    static void* WorkerMain(void* self);
    void Dispatch(std::vector<SubstanceCommand>& queue);
    void Queue(SubstanceCommand&& command);
    ProceduralMaterialData* NewDataCopy(ProceduralMaterial& material);

    proceduralkit::Context* m_Kit = nullptr;
    std::map<uint32_t, TextureOutputRecord> m_OutputsByLinkedUID;
    Semaphore m_Wake;
    Semaphore m_ResponseSemaphore;
    std::atomic<int32_t> m_PendingWork{0};
    std::atomic<int32_t> m_BatchInFlight{0};
    std::vector<SubstanceCommand> m_Commands;
    std::vector<SubstanceCommand> m_WorkerBatch;
    std::vector<SubstanceCommand> m_Responses;
    std::atomic<int32_t> m_ResponseLock{0};
    std::atomic<int32_t> m_ResponseWaiter{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::vector<ProceduralMaterialData*> m_LinkList;
    ProceduralMaterialData* m_CurrentData = nullptr;
    std::map<InstanceID, GeneratedImage> m_Generated;
    std::map<InstanceID, std::vector<std::pair<InstanceID, GeneratedImage>>> m_ResultsWaiting;
    std::atomic<int32_t> m_PendingOutputs{0};
    std::atomic<int32_t> m_PendingFences{0};
    std::atomic<int32_t> m_Ready{0};
    struct ReadbackRequest
    {
        InstanceID material = 0;
        InstanceID texture = 0;
        ImageInputRecord* record = nullptr;
    };
    ReadbackRequest m_Readback;
    std::atomic<int32_t> m_ReadbackFlag{0}; // 1 asked for, 2 being served
    std::vector<InstanceID> m_Animated;
    std::atomic<LinkedSubstance*> m_ActiveHolder{nullptr};
    int32_t m_ProcessorUsage;
    bool m_Waiting = false;
    Mutex m_UsersMutex;
    std::map<proceduralkit::Handle*, std::set<InstanceID>> m_UsersByHandle;
    std::atomic<bool> m_Quit{false};
    std::atomic<uint32_t> m_LoadGeneration{0};
    double (*m_TimeSource)() = nullptr;
    Thread m_Worker;
};

// The system when it exists (it does once CreateProceduralMaterialManager ran).
SubstanceSystem* GetProceduralMaterialManager();
SubstanceSystem* CreateProceduralMaterialManager(int32_t processorUsage = 0);
// Waits for the work in flight, then stops the worker.
void DestroyProceduralMaterialManager();

// Memory budgets the kit gets: the active binary's by its index, the others'.
uint64_t SubstanceActiveBudget(int32_t index);
uint64_t SubstanceInactiveBudget(int32_t index);
// Whether processor slot `slot` is used for the usage setting on `processors` processors.
bool SubstanceProcessorSlotUsed(int32_t usage, int32_t processors, int32_t slot);
// The record the kit takes: a slot byte per processor slot (9 used, 1 not)
// for the usage setting on `processors` processors, and the byte budget.
proceduralkit::MemoryBudgetRecord MakeSubstanceBudgetRecord(int32_t usage, int32_t processors, uint64_t bytes);
