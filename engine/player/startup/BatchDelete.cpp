#include "engine/player/startup/BatchDelete.h"

#include <atomic>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/threads/ThreadedStreamBuffer.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/serialize/PersistentManager.h"

namespace
{
struct BatchDeleteState
{
    Thread thread;
    ThreadedStreamBuffer stream{kMemGarbageCollector};
};

// Written and read on the main thread only; the thread gets the record as
// its user data.
BatchDeleteState* s_State = nullptr;
std::atomic<BatchDelete::BatchObserver> s_Observer{nullptr};

void* BatchDeleteThreadMain(void* userData)
{
    ThreadedStreamBuffer& stream = static_cast<BatchDeleteState*>(userData)->stream;
    for (;;)
    {
        const int32_t count = stream.ReadValueType<int32_t>();
        if (count <= 0)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        Object* const* entries =
            static_cast<Object* const*>(stream.GetReadDataPointer(uint32_t(count) * sizeof(Object*), 8));
        uint32_t deleted = 0;
        for (int32_t i = 0; entries != nullptr && i < count; ++i)
            if (Object* object = entries[i])
            {
                Object::DestructAndFree(object);
                ++deleted;
            }
        stream.ReadReleaseData();
        if (BatchDelete::BatchObserver observer = s_Observer.load(std::memory_order_acquire))
            observer(uint32_t(count), deleted);
    }
}

// The hierarchy destruction's hand-over: already told and deactivated, so
// only unregistering and deleting remain.
void DeleteHierarchyObjects(Object** objects, size_t count)
{
    if (count == 0)
        return;
    BatchDelete::Batch batch;
    BatchDelete::CreateBatch(batch,
                             count < BatchDelete::kMaxBatchCount ? uint32_t(count) : BatchDelete::kMaxBatchCount);
    for (size_t i = 0; i < count; ++i)
        BatchDelete::AddObject(batch, objects[i]);
    BatchDelete::CommitBatch(batch);
}
} // namespace

void BatchDelete::Start()
{
    if (s_State != nullptr)
        return;
    void* memory = ORVEX_MALLOC_ALIGNED(kMemGarbageCollector, sizeof(BatchDeleteState), 16);
    s_State = new (memory) BatchDeleteState();
    s_State->stream.Create(ThreadedStreamBuffer::kModeRing, kStreamSize);
    s_State->thread.SetName("BatchDeleteObjects");
    s_State->thread.SetPriority(Thread::kPriorityBelowNormal);
    s_State->thread.Run(&BatchDeleteThreadMain, s_State, 0, Thread::kAnyProcessor);
    SetBatchDeleteObjectsFunction(&DeleteHierarchyObjects);
}

void BatchDelete::Stop()
{
    if (s_State == nullptr)
        return;
    SetBatchDeleteObjectsFunction(nullptr);
    s_State->stream.WriteValueType<int32_t>(0);
    s_State->stream.WriteSubmitData();
    s_State->thread.WaitForExit(true);
    DeleteWithLabel(s_State, kMemGarbageCollector);
    s_State = nullptr;
}

bool BatchDelete::IsRunning()
{
    return s_State != nullptr;
}

void BatchDelete::SetBatchObserver(BatchObserver observer)
{
    s_Observer.store(observer, std::memory_order_release);
}

void BatchDelete::CreateBatch(Batch& batch, uint32_t requested)
{
    batch = Batch();
    if (s_State == nullptr || requested == 0)
        return;
    batch.capacity = requested < kMaxBatchCount ? requested : kMaxBatchCount;
    s_State->stream.WriteValueType<int32_t>(int32_t(batch.capacity));
    batch.entries = static_cast<Object**>(s_State->stream.GetWriteDataPointer(batch.capacity * sizeof(Object*), 8));
}

void BatchDelete::AddObject(Batch& batch, Object* object)
{
    if (object == nullptr)
        return;
    if (s_State == nullptr)
    {
        // Without the thread the object goes on the spot.
        Object::DeleteObject(object);
        return;
    }
    if (object->IsPersistent())
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(object->GetInstanceID(), 1);
    if (batch.filled == batch.capacity)
    {
        if (batch.capacity != 0)
            CommitBatch(batch);
        CreateBatch(batch, kMaxBatchCount);
    }
    batch.entries[batch.filled++] = object;
}

void BatchDelete::CommitBatch(Batch& batch)
{
    if (s_State == nullptr || batch.capacity == 0)
        return;
    {
        ObjectCreationLock lock;
        for (uint32_t i = 0; i < batch.filled; ++i)
        {
            Object* object = batch.entries[i];
            // An object named twice is unregistered (id 0) by its first entry;
            // the second must not reach the thread, or it would be freed twice.
            if (object != nullptr && object->GetInstanceID() == 0)
                batch.entries[i] = nullptr;
            else if (object != nullptr)
                Object::PrepareForDelete(object);
        }
    }
    for (uint32_t i = batch.filled; i < batch.capacity; ++i)
        batch.entries[i] = nullptr;
    s_State->stream.WriteSubmitData();
    batch = Batch();
}

void BatchDelete::DeleteObjects(const InstanceID* ids, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        const size_t remaining = count - done;
        Batch batch;
        CreateBatch(batch, remaining < kMaxBatchCount ? uint32_t(remaining) : kMaxBatchCount);
        if (batch.capacity == 0)
        {
            // Not running: delete on the spot.
            for (; done < count; ++done)
                Object::DeleteObject(InstanceIDToLoadedObject(ids[done]));
            return;
        }
        for (uint32_t i = 0; i < batch.capacity; ++i, ++done)
            batch.entries[batch.filled++] = InstanceIDToLoadedObject(ids[done]);
        CommitBatch(batch);
    }
}
