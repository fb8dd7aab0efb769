// Sections: the manager, linked binaries, budgets, the kit's callbacks,
// queues and dispatch, the main-thread step, requests.
#include "engine/textures/procedural/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/objects/Object.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageClearFlip.h"
#include "engine/textures/images/ImageFormatConversion.h"
#include "engine/textures/images/ImageRecords.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/proceduralkit/ProceduralKit.h"

namespace
{
// The single instance, created by CreateProceduralMaterialManager and null again once destruction
// starts. Code that can outlive the system, such as LinkedSubstance::Release, has to test for
// null.
SubstanceSystem* s_System = nullptr;
// Stored as a bare pointer and not deleted here, so the caller keeps the object alive until it
// sets another pointer or null.
const SubstanceCacheServices* s_CacheServices = nullptr;

void* KitAllocate(void*, size_t size, size_t alignment)
{
    return SubstanceSystem::OnMalloc(size, alignment);
}

void KitRelease(void*, void* block)
{
    SubstanceSystem::OnFree(block);
}

// A computed output: kept under its texture while the computation runs.
void KitOutputReady(void* user, proceduralkit::Handle*, const proceduralkit::OutputImage& image)
{
    auto& system = *static_cast<SubstanceSystem*>(user);
    auto found = system.OutputsByLinkedUID().find(image.uid);
    // The sizes are stored below as uint16_t, so 65535 is the largest side that fits. The callback
    // owns the kit's pixels on every path: a rejected image is freed here, an accepted one is
    // handed to the map.
    if (found == system.OutputsByLinkedUID().end() || image.width <= 0 || image.height <= 0 || image.width > 65535 ||
        image.height > 65535)
    {
        SubstanceSystem::OnFree(image.pixels);
        return;
    }
    GeneratedImage& out = system.GeneratedOutputs()[found->second.texture];
    // A second result for the same texture replaces the first, whose pixels would leak without
    // this call.
    SubstanceSystem::OnFree(out.pixels);
    out.width = uint16_t(image.width);
    out.height = uint16_t(image.height);
    out.format = 0; // the kit computes RGBA8
    out.descriptor = 0;
    out.mipCount = 1;
    out.pixels = image.pixels;
    out.size = uint32_t(image.size);
}
} // namespace

// ---------------------------------------------------------------- the manager

SubstanceSystem* GetProceduralMaterialManager()
{
    return s_System;
}

// The usage value counts only for the call that creates the system; later calls return the
// existing instance and ignore their argument.
SubstanceSystem* CreateProceduralMaterialManager(int32_t processorUsage)
{
    if (s_System == nullptr)
        s_System = NewWithLabel(SubstanceSystem, kMemSubstance, processorUsage);
    return s_System;
}

// Pending work is drained first, because the destructor drops whatever is still queued. The
// pointer is cleared before the object dies, so a LinkedSubstance released during destruction
// takes the path that needs no system.
void DestroyProceduralMaterialManager()
{
    if (s_System == nullptr)
        return;
    s_System->WaitForAll();
    DeleteWithLabel(std::exchange(s_System, nullptr), kMemSubstance);
}

void SetSubstanceCacheServices(const SubstanceCacheServices* services)
{
    s_CacheServices = services;
}

const SubstanceCacheServices* GetSubstanceCacheServices()
{
    return s_CacheServices;
}

// The kit context must exist before the worker starts, since WorkerMain reads m_Kit once to decide
// whether to report ready. If the context could not be created, no such report is sent, and the
// loop below is skipped instead of waiting forever.
SubstanceSystem::SubstanceSystem(int32_t processorUsage) : m_ProcessorUsage(processorUsage)
{
    m_Wake.Create();
    m_ResponseSemaphore.Create();
    proceduralkit::HostCallbacks callbacks;
    callbacks.user = this;
    callbacks.allocate = &KitAllocate;
    callbacks.release = &KitRelease;
    callbacks.outputReady = &KitOutputReady;
    if (proceduralkit::CreateContext(callbacks, &m_Kit) != 0)
        m_Kit = nullptr;
    m_Worker.Run(&WorkerMain, this);
    // The worker tells when the kit is ready; take that before any request.
    while (m_Ready.load() < 1 && m_Kit != nullptr)
    {
        // Swap the list out under the lock and dispatch it after unlocking, so the worker can post
        // again while the handlers run.
        LockResponses();
        std::vector<SubstanceCommand> responses;
        responses.swap(m_Responses);
        UnlockResponses();
        Dispatch(responses);
        if (m_Ready.load() < 1)
            ThreadSleep(0.001);
    }
}

// The order matters: raise the quit flag, wake the worker from both semaphores it can sleep on,
// and join it. Only then are the queues, images and kit context free of a second user and fit to
// be released.
SubstanceSystem::~SubstanceSystem()
{
    m_Quit.store(true);
    m_Wake.Signal();
    m_ResponseSemaphore.Signal(); // a worker waiting for a read-back gives up
    m_Worker.WaitForExit(false);
    for (ProceduralMaterialData* data : m_LinkList)
        DeleteWithLabel(data, kMemSubstance);
    for (std::vector<SubstanceCommand>* queue : {&m_Commands, &m_WorkerBatch, &m_Responses})
        for (SubstanceCommand& c : *queue)
        {
            DeleteWithLabel(c.data, kMemSubstance);
            OnFree(c.image.pixels);
        }
    for (auto& [material, list] : m_ResultsWaiting)
        for (auto& [texture, image] : list)
            OnFree(image.pixels);
    for (auto& [texture, image] : m_Generated)
        OnFree(image.pixels);
    if (m_Kit)
        proceduralkit::ReleaseContext(m_Kit);
    m_Wake.Destroy();
    m_ResponseSemaphore.Destroy();
}

// Each wake signal from Update stands for one batch. The quit flag is tested before dispatching,
// so a batch handed over just before shutdown is not run, and the destructor frees what its
// commands own.
void* SubstanceSystem::WorkerMain(void* self)
{
    auto& system = *static_cast<SubstanceSystem*>(self);
    if (system.m_Kit != nullptr)
    {
        SubstanceCommand ready;
        ready.kind = kSubstanceReady;
        system.PostResponse(std::move(ready), true);
    }
    for (;;)
    {
        system.m_Wake.WaitForSignal();
        if (system.m_Quit.load())
            break;
        system.Dispatch(system.m_WorkerBatch);
        // From here Update may swap a new batch into m_WorkerBatch, so the worker must not touch
        // the vector again until the next signal.
        system.m_BatchInFlight.store(0);
    }
    return nullptr;
}

// ---------------------------------------------------------------- linked binaries

void LinkedSubstance::Release()
{
    // fetch_sub returns the old count, so only the caller that sees 1 goes on to destroy the
    // object. The acquire-release order makes writes by earlier holders visible to it.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (SubstanceSystem* system = GetProceduralMaterialManager())
    {
        // Drop both references to this object from the system before its handle goes, so neither
        // the user table nor the active slot keeps a dangling pointer.
        system->RemoveUsersOf(handle);
        system->ForgetActiveHolder(this);
        if (handle)
            system->ReleaseHandle(handle);
    }
    else if (handle)
        proceduralkit::ReleaseHandle(handle);
    // Shared bytes belong to someone else; only a private copy made by CopyLinkedData is freed
    // here.
    if (!shared)
        ORVEX_FREE(kMemSubstance, bytes);
    DeleteWithLabel(this, kMemSubstance);
}

// Takes a private, 32-byte aligned copy. A zero-length source still allocates one byte, so a null
// block can only mean out of memory; in that case the fields stay as they were and false is
// returned.
bool LinkedSubstance::CopyLinkedData(const uint8_t* source, size_t byteCount)
{
    auto* copy = static_cast<uint8_t*>(AllocateWithLabel(byteCount ? byteCount : 1, 32, kMemSubstance,
                                                         kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
        return false;
    if (byteCount)
        std::memcpy(copy, source, byteCount);
    bytes = copy;
    size = byteCount;
    shared = false;
    return true;
}

void SubstanceSystem::RemoveUsersOf(proceduralkit::Handle* handle)
{
    MutexLockGuard guard(m_UsersMutex);
    m_UsersByHandle.erase(handle);
}

// Erases one material but keeps the handle's entry even when its set becomes empty; RemoveUsersOf
// drops the entry itself.
void SubstanceSystem::RemoveUser(proceduralkit::Handle* handle, InstanceID material)
{
    MutexLockGuard guard(m_UsersMutex);
    auto found = m_UsersByHandle.find(handle);
    if (found != m_UsersByHandle.end())
        found->second.erase(material);
}

// Clears the slot only if it still holds this object. A plain store of null could wipe out another
// holder installed in the meantime.
void SubstanceSystem::ForgetActiveHolder(LinkedSubstance* linked)
{
    LinkedSubstance* expected = linked;
    m_ActiveHolder.compare_exchange_strong(expected, nullptr);
}

// On the main thread with a batch in flight, the release becomes a command, which runs after the
// current batch because the worker takes commands in order. In other cases the handle is released
// at once.
void SubstanceSystem::ReleaseHandle(proceduralkit::Handle* handle)
{
    if (CurrentThreadIsMainThread() && m_BatchInFlight.load() == 1)
    {
        // The worker may be computing with it.
        SubstanceCommand c;
        c.kind = kSubstanceReleaseHandle;
        c.handle = handle;
        Queue(std::move(c));
        return;
    }
    proceduralkit::ReleaseHandle(handle);
}

// ---------------------------------------------------------------- budgets

uint64_t SubstanceActiveBudget(int32_t index)
{
    static const uint64_t kBudgets[] = {64ull << 20, 128ull << 20, 256ull << 20, 0};
    if (index < 0 || index > 3 || index == 1)
        return 64ull << 20;
    return kBudgets[index];
}

// Unlike the active budget, index 1 gives 128 MB here, and an index out of range gives 1 instead
// of 64 MB.
uint64_t SubstanceInactiveBudget(int32_t index)
{
    static const uint64_t kBudgets[] = {64ull << 20, 128ull << 20, 256ull << 20, 0};
    if (index < 0 || index > 3)
        return 1;
    return kBudgets[index];
}

// Usage 1 selects slot 0 alone, usage 2 the first half of the processors, and other values every
// slot. With usage 2, 8 processors select slots 0 to 3, while 1 processor still selects slot 0
// because half is kept at 1 or more.
bool SubstanceProcessorSlotUsed(int32_t usage, int32_t processors, int32_t slot)
{
    const int32_t half = std::max(1, std::max(1, processors) / 2);
    if (usage == 1)
        return slot == 0;
    if (usage == 2)
        return slot < half;
    return true;
}

// Bytes 4 to 35 hold one value per slot and the budget sits at offset 72. For usage 2 on 8
// processors, bytes 4 to 7 become 9 and bytes 8 to 35 become 1. The budget is copied with memcpy
// because the byte array promises no alignment for a 64-bit store.
proceduralkit::MemoryBudgetRecord MakeSubstanceBudgetRecord(int32_t usage, int32_t processors, uint64_t bytes)
{
    proceduralkit::MemoryBudgetRecord record;
    for (int32_t slot = 0; slot < 32; ++slot)
        record.bytes[4 + slot] = SubstanceProcessorSlotUsed(usage, processors, slot) ? 9 : 1;
    std::memcpy(record.bytes + 72, &bytes, sizeof bytes);
    return record;
}

// Does nothing before a handle exists. A nonzero result from the kit is only logged, and Start is
// called even when setting the budget failed.
void SubstanceSystem::ApplyMemoryBudget(LinkedSubstance& linked, bool active)
{
    if (linked.handle == nullptr)
        return;
    const uint64_t bytes =
        active ? SubstanceActiveBudget(linked.activeBudgetIndex) : SubstanceInactiveBudget(linked.inactiveBudgetIndex);
    const proceduralkit::MemoryBudgetRecord record =
        MakeSubstanceBudgetRecord(m_ProcessorUsage, GetProcessorCount(), bytes);
    if (proceduralkit::SetMemoryBudget(linked.handle, record) != 0)
        ErrorString("Failed to set substance memory budget");
    if (proceduralkit::Start(linked.handle) != 0)
        ErrorString("Failed to update substance memory budget");
}

// Emptying the slot first gives this thread sole charge of the previous holder. If A is active and
// B arrives, A gets its inactive budget, B its active one, and then B enters the slot. When both
// share a handle the demotion is skipped, as the same handle is raised right after.
void SubstanceSystem::ActivateBudget(LinkedSubstance& linked)
{
    LinkedSubstance* previous = m_ActiveHolder.exchange(nullptr);
    if (previous && previous->handle != linked.handle)
        ApplyMemoryBudget(*previous, false);
    ApplyMemoryBudget(linked, true);
    LinkedSubstance* expected = nullptr;
    // The slot is filled only from null. A failed exchange writes the current value into expected,
    // so it must be reset before the next try, or the loop would replace another holder without
    // lowering its budget.
    while (!m_ActiveHolder.compare_exchange_weak(expected, &linked))
        expected = nullptr;
}

// ---------------------------------------------------------------- the kit's callbacks

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* block = AllocateWithLabel(size, alignment < 16 ? 16 : alignment, kMemSubstance,
                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        ErrorString(FormatString("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size)).c_str());
    return block;
}

void SubstanceSystem::OnFree(void* block)
{
    ORVEX_FREE(kMemSubstance, block);
}

// ---------------------------------------------------------------- queues and dispatch

void SubstanceSystem::Queue(SubstanceCommand&& command)
{
    m_PendingWork.fetch_add(1);
    m_Commands.push_back(std::move(command));
}

// Pass lock as false only when the caller already holds the response lock; taking it twice on one
// thread would never return.
void SubstanceSystem::PostResponse(SubstanceCommand&& command, bool lock)
{
    if (lock)
        LockResponses();
    m_PendingWork.fetch_add(1);
    m_Responses.push_back(std::move(command));
    if (lock)
        UnlockResponses();
}

void SubstanceSystem::LockResponses()
{
    int32_t expected = 0;
    // The waiter flag is set before the lock is tested again. If the lock still reads 1 after
    // that, the holder has yet to release it and will then see the flag and signal, so the sleep
    // is not missed.
    while (!m_ResponseLock.compare_exchange_strong(expected, 1))
    {
        expected = 0;
        m_ResponseWaiter.store(1);
        // The holder signals on release; a lost race only costs one more turn.
        if (m_ResponseLock.load() == 1)
            m_ResponseSemaphore.WaitForSignal();
    }
}

void SubstanceSystem::UnlockResponses()
{
    // Free the lock before looking at the waiter flag. In the other order, a thread could set the
    // flag after the check, see the lock still held and sleep with no signal to come.
    m_ResponseLock.store(0);
    int32_t waiter = 1;
    if (m_ResponseWaiter.compare_exchange_strong(waiter, 0))
        m_ResponseSemaphore.Signal();
}

// Runs both the worker's batches and the main thread's responses. Handlers may call Queue, which
// appends to m_Commands, so that vector must not be passed in directly: growth would invalidate
// the reference c.
void SubstanceSystem::Dispatch(std::vector<SubstanceCommand>& queue)
{
    for (size_t i = 0; i < queue.size(); ++i)
    {
        SubstanceCommand& c = queue[i];
        switch (c.kind)
        {
        case kSubstanceAddUser:
        {
            MutexLockGuard guard(m_UsersMutex);
            m_UsersByHandle[c.handle].insert(c.material);
            break;
        }
        case kSubstanceFlushMemory:
            if (c.data->linked)
                ApplyMemoryBudget(*c.data->linked, false);
            DeleteWithLabel(std::exchange(c.data, nullptr), kMemSubstance);
            break;
        case kSubstanceReportError:
        {
            // The material may have been destroyed since the error was posted; the log then shows
            // INVALID and object id 0.
            Object* material = InstanceIDToObject(c.material);
            LogReport(FormatString("%s Material(%s) Error Code (%u)", c.message.c_str(),
                                   material ? material->GetName() : "INVALID", c.value)
                          .c_str(),
                      0, __FILE__, __LINE__, kLogModeError, material ? c.material : 0);
            break;
        }
        case kSubstanceLink:
            LinkPending();
            break;
        case kSubstanceReady:
            // Ends the wait loop in the constructor.
            m_Ready.store(1);
            break;
        case kSubstanceCompute:
            // Ownership moves to ComputeCommand. Clearing c.data keeps the destructor's sweep over
            // the queues from deleting it a second time.
            ComputeCommand(std::exchange(c.data, nullptr));
            break;
        case kSubstanceRequeue:
            if (auto* m = dynamic_object_cast<ProceduralMaterial>(InstanceIDToObject(c.material)))
                QueueSubstance(*m, true);
            break;
        case kSubstanceAddToLinkList:
            m_LinkList.push_back(std::exchange(c.data, nullptr));
            break;
        case kSubstanceLinked:
            // The material is submitted again after linking. If it now has a handle,
            // QueueSubstance queues the computation this time instead of another link request.
            if (ProceduralMaterial* m = TakeBackData(std::exchange(c.data, nullptr)))
                QueueSubstance(*m, false);
            break;
        case kSubstanceReleaseHandle:
            proceduralkit::ReleaseHandle(c.handle);
            break;
        case kSubstanceTakeBack:
            TakeBackData(std::exchange(c.data, nullptr));
            break;
        case kSubstanceOutput:
            // The waiting list takes over the pixels, hence the null that follows. The output
            // count rises before the work count falls at the end of the loop, so IsBusy cannot
            // briefly report idle between the two.
            m_ResultsWaiting[c.material].push_back({c.texture, c.image});
            c.image.pixels = nullptr;
            m_PendingOutputs.fetch_add(1);
            break;
        case kSubstanceWaitFence:
            if (IsGfxDeviceCreated())
                GetGfxDevice().WaitOnCPUFence(c.value);
            // Matches the increment Update made when it queued this fence.
            m_PendingFences.fetch_sub(1);
            break;
        case kSubstanceNoResults:
            // A computation without outputs never reaches the upload loop in Update, so its
            // pending generation is taken back here.
            if (auto* m = dynamic_object_cast<ProceduralMaterial>(InstanceIDToLoadedObject(c.material)))
                m->AddPendingGenerations(-1);
            break;
        default:
            break;
        }
        // Unknown kinds are counted down as well; a command that skipped this line would keep
        // IsBusy true and WaitForAll looping.
        m_PendingWork.fetch_sub(1);
    }
    // clear keeps the capacity for the next batch; after more than 32 commands the swap with an
    // empty vector gives the memory back.
    if (queue.size() > 32)
        std::vector<SubstanceCommand>().swap(queue);
    else
        queue.clear();
}

// ---------------------------------------------------------------- the main-thread step

bool SubstanceSystem::IsBusy() const
{
    return m_PendingWork.load() > 0 || m_PendingOutputs.load() > 0 || m_PendingFences.load() > 0;
}

// One step takes in responses, hands a batch to the worker, serves its texture request, advances
// animated materials and uploads results. The worker gets new batches only from here, so this has
// to be called regularly for requests to finish.
void SubstanceSystem::Update(bool noAnimation)
{
    // Any number of link requests since the last step collapse into one link command. It is queued
    // behind their add-to-list commands, so the worker has the full list when it starts linking.
    if (m_LinkRequests.exchange(0) > 0)
    {
        SubstanceCommand c;
        c.kind = kSubstanceLink;
        Queue(std::move(c));
    }
    int32_t expected = 0;
    // A single try: if the worker holds the lock, the responses wait for the next step and the
    // main thread does not block.
    if (m_ResponseLock.compare_exchange_strong(expected, 1))
    {
        std::vector<SubstanceCommand> responses;
        responses.swap(m_Responses);
        UnlockResponses();
        Dispatch(responses);
    }
    if (!m_Commands.empty())
    {
        int32_t idle = 0;
        // Only one batch is out at a time. Later commands stay in m_Commands, where QueueSubstance
        // can still merge them, until the worker sets the flag back to 0.
        if (m_BatchInFlight.compare_exchange_strong(idle, 1))
        {
            m_WorkerBatch.swap(m_Commands);
            m_Wake.Signal();
        }
    }
    // Needed in every step, even with a batch in flight, because the worker may be asleep in the
    // middle of that batch until its texture is read.
    ServeTextureReadback();
    // Animation pauses during WaitForAll, since each time step could create new work and keep the
    // wait from ending.
    if (!m_Waiting && !noAnimation && IsInPlayMode() && m_TimeSource)
    {
        const float t = float(m_TimeSource());
        // Iterate over a copy, as the loop erases dead ids from m_Animated.
        const std::vector<InstanceID> animated = m_Animated;
        for (InstanceID id : animated)
        {
            if (auto* m = dynamic_object_cast<ProceduralMaterial>(InstanceIDToObject(id)))
                m->UpdateTime(t);
            else
                m_Animated.erase(std::find(m_Animated.begin(), m_Animated.end(), id));
        }
    }
    // At most 40 materials, not textures, are handled per step, which spreads the upload cost: 100
    // waiting materials take three steps of 40, 40 and 20.
    const size_t n = std::min<size_t>(m_ResultsWaiting.size(), 40);
    for (size_t k = 0; k < n; ++k)
    {
        auto entry = m_ResultsWaiting.begin();
        auto* material = dynamic_object_cast<ProceduralMaterial>(InstanceIDToLoadedObject(entry->first));
        if (material)
        {
            for (auto& [textureID, image] : entry->second)
            {
                if (auto* texture = dynamic_object_cast<ProceduralTexture>(InstanceIDToLoadedObject(textureID)))
                    texture->UploadGeneratedImage(image);
                // The image is freed whether or not its texture is still loaded.
                OnFree(std::exchange(image.pixels, nullptr));
                m_PendingOutputs.fetch_sub(1);
            }
            if (material->GetFlags() & kProcLinkedPending)
            {
                material->SetFlags(material->GetFlags() & ~kProcLinkedPending);
                if (material->GetData().linked)
                    material->GetData().linked->resultsPending.fetch_sub(1);
            }
            material->AddPendingGenerations(-1);
        }
        else
        {
            // The material is no longer loaded, so its images are dropped unused, but the output
            // count must still come down by their number.
            for (auto& [textureID, image] : entry->second)
                OnFree(std::exchange(image.pixels, nullptr));
            m_PendingOutputs.fetch_sub(int32_t(entry->second.size()));
        }
        m_ResultsWaiting.erase(entry);
    }
    // Once the last waiting output is handled, a fence goes to the worker, so IsBusy stays true
    // until the device has passed that point. Without a device the value is 0 and the handler
    // skips the wait.
    if (n > 0 && m_PendingOutputs.load() == 0)
    {
        m_PendingFences.fetch_add(1);
        SubstanceCommand c;
        c.kind = kSubstanceWaitFence;
        c.value = IsGfxDeviceCreated() ? GetGfxDevice().InsertCPUFence() : 0;
        Queue(std::move(c));
    }
}

// On the main thread this loop must run Update itself, or no batch would be handed over. On
// another thread it only sleeps and depends on the main thread to keep stepping.
void SubstanceSystem::WaitForAll(WaitProgress* progress)
{
    m_Waiting = true;
    float before = float(m_LinkList.size());
    if (progress)
        progress->total += before;
    while (IsBusy())
    {
        if (CurrentThreadIsMainThread())
            Update(false);
        if (progress)
        {
            const float now = float(m_LinkList.size());
            // Progress follows the shrinking link list. With 10 entries at the start and 7 now,
            // done grows by 3 and the output is 0.3 times scale. Growth of the list makes the
            // difference negative, so done can also fall; it is capped at total.
            progress->done = std::min(progress->done + (before - now), progress->total);
            if (progress->output)
                *progress->output = progress->total == 0 ? 1.0f : progress->done * progress->scale / progress->total;
            before = now;
        }
        ThreadSleep(0.001);
    }
    m_Waiting = false;
}

// ---------------------------------------------------------------- requests

ProceduralMaterialData* SubstanceSystem::NewDataCopy(ProceduralMaterial& material)
{
    ProceduralMaterialData* copy = NewWithLabel(ProceduralMaterialData, kMemSubstance);
    *copy = material.GetData();
    for (TextureOutputRecord& output : copy->outputs)
        output.hasContent = InstanceIDToObject(output.texture) != nullptr;
    return copy;
}

// With a handle, a reset queues a memory flush and a normal request queues a computation; without
// one, the material is first sent to be linked. Requests still in m_Commands are merged, but a
// batch already handed to the worker is left alone.
void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool reset)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.flags & kProcLinkFailed)
        return;
    if (data.flags & kProcFrozen)
        RaiseInvalidOperationException("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and "
                                       "%s() cannot be used anymore.",
                                       material.GetName(), "QueueSubstance");
    if (data.linked && data.linked->handle)
    {
        if (reset)
        {
            ReleaseImageInputs(data.linked->handle);
            // Flushes are matched by linked binary, not by material, so several materials sharing
            // one binary need a single flush.
            for (const SubstanceCommand& c : m_Commands)
                if (c.kind == kSubstanceFlushMemory && c.data && c.data->linked == data.linked)
                    return;
            SubstanceCommand c;
            c.kind = kSubstanceFlushMemory;
            c.data = NewDataCopy(material);
            Queue(std::move(c));
            return;
        }
        for (SubstanceCommand& c : m_Commands)
            if (c.kind == kSubstanceCompute && c.data && c.data->materialID == material.GetInstanceID())
            {
                // The queued computation gets the newest data and keeps its place. Two requests
                // now lead to one computation, which takes back only one pending generation on
                // completion, so the other is taken back here.
                ProceduralMaterialData* fresh = NewDataCopy(material);
                DeleteWithLabel(std::exchange(c.data, fresh), kMemSubstance);
                material.AddPendingGenerations(-1);
                return;
            }
        SubstanceCommand c;
        c.kind = kSubstanceCompute;
        c.data = NewDataCopy(material);
        Queue(std::move(c));
        return;
    }
    const int32_t b = data.loadingBehavior;
    if (IsInPlayMode() && (b == kProcLoadNothing || b == kProcLoadNothingCached))
        data.flags |= kProcGenerateRequested;
    // True means a link was already queued for this material, so this request adds no work of its
    // own and its pending generation is taken back, except for bake-and-discard in play mode.
    if (RequestLink(material))
    {
        if (!(IsInPlayMode() && b == kProcLoadBakeAndDiscard))
            material.AddPendingGenerations(-1);
    }
}

// Returns true only for a duplicate still waiting in m_Commands. False covers three cases: linking
// failed earlier, a handle already exists, or a new request was just queued.
bool SubstanceSystem::RequestLink(ProceduralMaterial& material)
{
    ProceduralMaterialData& data = material.GetData();
    if (data.flags & kProcLinkFailed)
        return false;
    if (data.linked && data.linked->handle)
        return false;
    for (const SubstanceCommand& c : m_Commands)
        if (c.kind == kSubstanceAddToLinkList && c.data && c.data->materialID == material.GetInstanceID())
            return true;
    SubstanceCommand c;
    c.kind = kSubstanceAddToLinkList;
    c.data = NewDataCopy(material);
    Queue(std::move(c));
    m_LinkRequests.fetch_add(1);
    return false;
}

// Consumes the copy in all cases. The result is null when the material has been destroyed, in
// which case the data is simply discarded.
ProceduralMaterial* SubstanceSystem::TakeBackData(ProceduralMaterialData* copy)
{
    auto* material = dynamic_object_cast<ProceduralMaterial>(InstanceIDToObject(copy->materialID));
    if (material)
        material->ApplyResults(*copy);
    DeleteWithLabel(copy, kMemSubstance);
    return material;
}

void SubstanceSystem::AddAnimatedMaterial(ProceduralMaterial& material)
{
    // The search keeps ids unique; a duplicate would advance the material twice per step.
    if ((material.GetFlags() & kProcAnimated) &&
        std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()) == m_Animated.end())
        m_Animated.push_back(material.GetInstanceID());
}

void SubstanceSystem::RemoveAnimatedMaterial(ProceduralMaterial& material)
{
    auto found = std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID());
    if (found != m_Animated.end())
        m_Animated.erase(found);
}

// ---------------------------------------------------------------- image inputs

void SubstanceSystem::RequestTextureReadback(InstanceID material, InstanceID texture, ImageInputRecord& record)
{
    m_Readback = ReadbackRequest{material, texture, &record};
    m_ReadbackFlag.store(1);
    // Other signals of the semaphore (the response lock's) only cost one more turn.
    while (m_ReadbackFlag.load() != 0 && !m_Quit.load())
        m_ResponseSemaphore.WaitForSignal();
}

void SubstanceSystem::ServeTextureReadback()
{
    int32_t asked = 1;
    // The flag runs from 0 (idle) through 1 (asked) to 2 (being served), and back to 0 when the
    // record is ready.
    if (!m_ReadbackFlag.compare_exchange_strong(asked, 2))
        return;
    ImageInputRecord& record = *m_Readback.record;
    Texture* texture = dynamic_object_cast<Texture>(InstanceIDToObject(m_Readback.texture));
    // A missing texture or a zero size falls back to 1 by 1, so the record always has at least one
    // pixel.
    const int32_t w = texture && texture->GetDataWidth() > 0 ? texture->GetDataWidth() : 1;
    const int32_t h = texture && texture->GetDataHeight() > 0 ? texture->GetDataHeight() : 1;
    record.texture = m_Readback.texture;
    record.width = w;
    record.height = h;
    // Four bytes per pixel: 256 by 128 needs 131072 bytes with rows of 1024. The casts make the
    // product use size_t instead of 32-bit int.
    record.pixels.assign(size_t(w) * size_t(h) * 4, 0);
    ImageReference image(w, h, w * 4, kTexFormatRGBA32, record.pixels.data());
    bool read = false;
    if (texture && texture->ExtractImage(image, kImageBlitBilinear))
    {
        if (texture->GetUsageMode() == 3)
            UnpackNormalMapImage(image);
        FlipImageY(image);
        read = true;
    }
    else if (texture)
    {
        // The message depends on whether a Texture2D still has its shared data: if so, the format
        // is blamed, otherwise the missing pixels. A texture that does not exist at all is not
        // logged.
        Object* material = InstanceIDToObject(m_Readback.material);
        auto* texture2D = dynamic_object_cast<Texture2D>(texture);
        const char* format = texture2D && texture2D->GetSharedData()
                                 ? "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, "
                                   "you should switch it to RAW, then reimport the material"
                                 : "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a "
                                   "reimport";
        LogReport(FormatString(format, material ? material->GetName() : "").c_str(), 0, __FILE__, __LINE__,
                  kLogModeError, m_Readback.texture);
    }
    // A failed read yields solid red instead of an empty image, so the computation can go on and
    // the problem shows in the result.
    if (!read)
    {
        const uint32_t red = 0xFF0000FFu; // R 255, G 0, B 0, A 255
        ClearImage(image, &red, kClearColorChannels | kClearAlphaChannel);
    }
    // Clear the flag before signalling. The worker tests it after waking and would go back to
    // sleep if it still read 2. From here on the record belongs to the worker again.
    m_ReadbackFlag.store(0);
    m_ResponseSemaphore.Signal();
}

void SubstanceSystem::ReleaseImageInputs(proceduralkit::Handle* handle)
{
    // The ids are copied under the mutex and resolved after it is released, so object lookups do
    // not run with the user table locked.
    std::vector<InstanceID> users;
    {
        MutexLockGuard guard(m_UsersMutex);
        auto found = m_UsersByHandle.find(handle);
        if (found != m_UsersByHandle.end())
            users.assign(found->second.begin(), found->second.end());
    }
    for (InstanceID id : users)
        if (auto* material = dynamic_object_cast<ProceduralMaterial>(InstanceIDToObject(id)))
            for (ImageInputRecord& record : material->GetData().imageInputs)
            {
                // Swapping with an empty vector frees the memory, whereas clear would keep the
                // capacity. The sizes go to zero along with it, so the record does not claim
                // pixels it no longer has.
                std::vector<uint8_t>().swap(record.pixels);
                record.width = record.height = 0;
            }
}
