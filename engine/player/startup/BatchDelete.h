#pragma once
// The batch-delete thread "BatchDeleteObjects": destroying many objects costs
// the main thread one lock and one unregister per object; their destructors
// and the freeing of their memory run on this thread at low priority.
//
// The main thread writes batches into a 1 MB single-producer single-consumer
// ring: an int32 count (1..256; 0 ends the thread), padding to 8, then count
// object addresses (null entries are skipped). Objects are unregistered when
// their batch is committed, so the thread only ever sees objects no instance
// id reaches any more.
#include <cstddef>
#include <cstdint>

#include "engine/objects/Object.h"

class BatchDelete
{
public:
    static constexpr uint32_t kMaxBatchCount = 256;
    static constexpr uint32_t kStreamSize = 0x100000;

    struct Batch
    {
        uint32_t capacity = 0;
        uint32_t filled = 0;
        Object** entries = nullptr; // inside the stream
    };

    // Starts the thread and routes hierarchy destruction through it.
    static void Start();
    // Ends the thread after everything committed so far is deleted.
    static void Stop();
    static bool IsRunning();

    // Main thread only. `requested` at least 1; capacity = min(requested, 256).
    // Waits for space when the ring is full.
    static void CreateBatch(Batch& batch, uint32_t requested);
    // A full batch is committed first and a new one of 256 begins.
    static void AddObject(Batch& batch, Object* object);
    // Unregisters the filled entries, nulls the rest and hands the batch over.
    static void CommitBatch(Batch& batch);
    // Deletes the live objects among `ids`; ids whose object is gone become
    // null entries.
    static void DeleteObjects(const InstanceID* ids, size_t count);

    // Told on the batch-delete thread of each batch it finished: its capacity
    // and the number of objects it deleted (tests and statistics).
    typedef void (*BatchObserver)(uint32_t capacity, uint32_t deleted);
    static void SetBatchObserver(BatchObserver observer);
};
