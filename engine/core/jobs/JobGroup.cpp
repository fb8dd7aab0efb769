// The job-group pool and the steps every submit function is made of:
// dependency attachment, readiness, execution and completion.
#include "engine/core/jobs/JobGroup.h"

#include "engine/core/jobs/JobDeque.h"
#include "engine/core/jobs/WorkerJobQueue.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/CpuHints.h"
#include "engine/core/threads/LockFreeStack.h"

#include <cstdlib>
#include <new>

namespace jobs
{
namespace
{
// Groups are carved in chunks that live as long as the process: tickets are
// plain values and may be checked long after their work ended.
constexpr uint32_t kChunkShift = 9;
constexpr uint32_t kChunkSize = 1u << kChunkShift;
constexpr uint32_t kMaxChunks = 16384;

// Free groups move between threads in arrays, not chains: a group freed on a
// worker was last written there, and walking a chain of such groups misses
// the cache once per link with nothing to overlap it. An array lets the taker
// prefetch the groups it hands out next. Each free group travels with its
// tag, so handing one out reads nothing from its line: the line may still sit
// in the cache of the thread that ran it, and the writes of the new use only
// need it later.
constexpr uint32_t kBatchSize = 256;
constexpr uint32_t kCacheSize = 3 * kBatchSize; // a thread hands back a batch when full
constexpr uint32_t kPrefetchAhead = 16;

struct FreeBatch
{
    void* link; // first word: link of the shared stacks
    uint32_t count;
    JobGroup* items[kBatchSize];
    uint32_t tags[kBatchSize];
    FreeBatch* allNext; // the list of every batch record ever made
};

std::atomic<JobGroup*> s_Chunks[kMaxChunks];
std::atomic<uint32_t> s_ChunkCount{0};
LockFreeStack s_FullBatches;
// Batch records are never freed either, so a stale pop stays readable.
LockFreeStack s_EmptyBatches;
// The shared stacks hold tagged pointers, which a leak checker does not
// recognise; this plain list keeps every batch record visibly reachable.
std::atomic<FreeBatch*> s_AllBatches{nullptr};

FreeBatch* TakeEmptyBatch()
{
    if (void* node = s_EmptyBatches.Pop())
        return static_cast<FreeBatch*>(node);
    void* block = AllocateWithLabel(sizeof(FreeBatch), alignof(FreeBatch), kMemJobScheduler, 0, __FILE__, __LINE__);
    if (block == nullptr)
        std::abort();
    FreeBatch* batch = new (block) FreeBatch();
    batch->allNext = s_AllBatches.load(std::memory_order_relaxed);
    while (!s_AllBatches.compare_exchange_weak(batch->allNext, batch, std::memory_order_release,
                                               std::memory_order_relaxed))
    {
    }
    return batch;
}

void HandBack(JobGroup* const* groups, const uint32_t* tags, uint32_t count)
{
    FreeBatch* batch = TakeEmptyBatch();
    batch->count = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        batch->items[i] = groups[i];
        batch->tags[i] = tags[i];
    }
    s_FullBatches.Push(batch);
}

struct GroupCache
{
    JobGroup* items[kCacheSize];
    uint32_t tags[kCacheSize];
    uint32_t count = 0;
    ~GroupCache()
    {
        for (uint32_t done = 0; done < count; done += kBatchSize)
            HandBack(items + done, tags + done, count - done < kBatchSize ? count - done : kBatchSize);
        count = 0;
    }
};
thread_local GroupCache t_Cache;

__attribute__((noinline)) void CarveChunk(GroupCache& cache)
{
    uint32_t chunk = s_ChunkCount.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= kMaxChunks)
    {
        LogReport("Job system: out of job groups (too much work in flight)", 0, __FILE__, __LINE__, kLogModeError);
        std::abort();
    }
    JobGroup* groups = static_cast<JobGroup*>(
        AllocateWithLabel(sizeof(JobGroup) * kChunkSize, alignof(JobGroup), kMemJobScheduler, 0, __FILE__, __LINE__));
    if (groups == nullptr)
        std::abort();
    for (uint32_t i = 0; i < kChunkSize; ++i)
    {
        JobGroup* g = new (&groups[i]) JobGroup();
        g->poolIndex = (chunk << kChunkShift) | i;
        g->state.store(0, std::memory_order_relaxed);
    }
    s_Chunks[chunk].store(groups, std::memory_order_release);
    // Keep one batch, share the rest.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < kBatchSize; ++i)
    {
        cache.items[kept] = &groups[kChunkSize - 1 - i];
        cache.tags[kept++] = 0;
    }
    cache.count = kept;
    const uint32_t zeroTags[kBatchSize] = {};
    for (uint32_t first = 0; first + kBatchSize <= kChunkSize - kBatchSize; first += kBatchSize)
    {
        JobGroup* batch[kBatchSize];
        for (uint32_t i = 0; i < kBatchSize; ++i)
            batch[i] = &groups[first + i];
        HandBack(batch, zeroTags, kBatchSize);
    }
}

// Hands the oldest batch back so groups freed on workers reach the submitters.
__attribute__((noinline)) void HandBackOldest(GroupCache& cache)
{
    HandBack(cache.items, cache.tags, kBatchSize);
    for (uint32_t i = kBatchSize; i < kCacheSize; ++i)
    {
        cache.items[i - kBatchSize] = cache.items[i];
        cache.tags[i - kBatchSize] = cache.tags[i];
    }
    cache.count -= kBatchSize;
}

__attribute__((noinline)) void RefillCache(GroupCache& cache)
{
    if (FreeBatch* batch = static_cast<FreeBatch*>(s_FullBatches.Pop()))
    {
        uint32_t n = batch->count;
        for (uint32_t i = 0; i < n; ++i)
        {
            cache.items[i] = batch->items[i];
            cache.tags[i] = batch->tags[i];
        }
        // Handed out from the end: start on the lines of the first few.
        for (uint32_t i = n > kPrefetchAhead ? n - kPrefetchAhead : 0; i < n; ++i)
            PrefetchForWrite(cache.items[i]);
        cache.count = n;
        s_EmptyBatches.Push(batch);
        return;
    }
    CarveChunk(cache);
}
} // namespace

JobGroup* GroupFromIndex(uint32_t poolIndex)
{
    return s_Chunks[poolIndex >> kChunkShift].load(std::memory_order_acquire) + (poolIndex & (kChunkSize - 1));
}

JobGroup* AllocateGroup(WorkerJobQueue* queue)
{
    GroupCache& cache = t_Cache;
    if (cache.count == 0)
        RefillCache(cache);
    JobGroup* g = cache.items[--cache.count];
    g->freshTag = cache.tags[cache.count];
    // The groups handed out next were likely last written by another thread.
    if (cache.count >= kPrefetchAhead)
        PrefetchForWrite(cache.items[cache.count - kPrefetchAhead]);
    g->queue.store(queue, std::memory_order_relaxed);
    g->kind = kJobGroupSingle;
    g->nextContinuation = 0;
    g->pendingDependencies.store(1, std::memory_order_relaxed);
    g->func = nullptr;
    g->userData = nullptr;
    return g;
}

void SplitIndices(JobGroup* group, uint32_t takers)
{
    if (group->ranges == nullptr)
    {
        void* block = AllocateWithLabel(sizeof(JobIndexRange) * kMaxIndexRanges, alignof(JobIndexRange),
                                        kMemJobScheduler, 0, __FILE__, __LINE__);
        if (block == nullptr)
            std::abort();
        group->ranges = new (block) JobIndexRange[kMaxIndexRanges];
    }
    const uint64_t count = group->count;
    uint32_t shares = takers < kMaxIndexRanges ? takers : kMaxIndexRanges;
    if (shares > count)
        shares = static_cast<uint32_t>(count);
    if (shares == 0)
        shares = 1;
    for (uint32_t r = 0; r < shares; ++r)
    {
        group->ranges[r].next.store(count * r / shares, std::memory_order_relaxed);
        group->ranges[r].end = count * (r + 1) / shares;
    }
    group->rangeCount = shares;
    // About 16 claims a share: cheap while a taker works through its own,
    // and small enough for the others to balance the end.
    uint64_t block = count / (static_cast<uint64_t>(shares) * 16);
    group->claimBlock = block < 1 ? 1 : (block > 64 ? 64 : static_cast<uint32_t>(block));
}

void RecycleGroup(JobGroup* group)
{
    GroupCache& cache = t_Cache;
    if (cache.count == kCacheSize)
        HandBackOldest(cache);
    // Only completion moves the tag, and a free group is complete: this read
    // is settled, and the recycling thread just wrote the line.
    cache.tags[cache.count] = TagOf(group->state.load(std::memory_order_relaxed));
    cache.items[cache.count++] = group;
}

bool AttachToDependency(JobGroup* group, const JobTicket& dependency)
{
    JobGroup* dep = dependency.group;
    if (dep == nullptr)
        return false;
    uint64_t state = dep->state.load(std::memory_order_acquire);
    for (;;)
    {
        if (TagOf(state) != dependency.tag)
            return false;
        group->nextContinuation = static_cast<uint32_t>(state & kContinuationMask);
        uint64_t next = (state & ~kContinuationMask) | (group->poolIndex + 1);
        if (dep->state.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
}

void ReleaseDependency(JobGroup* group, JobGroup** ready)
{
    if (group->pendingDependencies.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (ready != nullptr)
        *ready = group;
    else
        group->queue.load(std::memory_order_relaxed)->EnqueueReady(group);
}

void ScheduleAfter(JobGroup* group, const JobTicket& dependency, JobGroup** ready)
{
    if (dependency.group != nullptr)
    {
        group->pendingDependencies.store(2, std::memory_order_relaxed);
        if (AttachToDependency(group, dependency))
        {
            ReleaseDependency(group, ready);
            return;
        }
    }
    // Nobody else knows the group yet: it is ready without a shared count.
    group->pendingDependencies.store(0, std::memory_order_relaxed);
    if (ready != nullptr)
        *ready = group;
    else
        group->queue.load(std::memory_order_relaxed)->EnqueueReady(group);
}

namespace
{
void Complete(JobGroup* group)
{
    WorkerJobQueue* queue = group->queue.load(std::memory_order_relaxed);
    // Only completion moves the tag, so it can be read first; waiters and
    // dependents only change the low bits, which the exchange takes over.
    uint32_t tag = TagOf(group->state.load(std::memory_order_relaxed));
    uint64_t state = group->state.exchange(static_cast<uint64_t>(tag + 1) << 32, std::memory_order_acq_rel);
    if (state & kWaiterBit)
        queue->WakeWaiters();
    uint32_t link = static_cast<uint32_t>(state & kContinuationMask);
    while (link != 0)
    {
        JobGroup* waiting = GroupFromIndex(link - 1);
        link = waiting->nextContinuation; // read first: once released it may run and be recycled
        ReleaseDependency(waiting);
    }
}

} // namespace

void FinishEmptyGroup(JobGroup* group)
{
    if (group->completion)
        group->completion(group->userData);
    Complete(group);
    RecycleGroup(group);
}

bool HasWorkLeft(JobGroup* entry)
{
    JobGroup* group = JobDeque::Unmarked(entry);
    if (group == entry || group->kind == kJobGroupSingle)
        return true;
    // A queued reference keeps the group from being recycled, so its shares
    // can be read. Its own share first: on a fresh job that one answers.
    const uint32_t shares = group->rangeCount;
    const uint32_t mine = JobDeque::EntryNumber(entry) % shares;
    for (uint32_t k = 0; k < shares; ++k)
    {
        const JobIndexRange& range = group->ranges[mine + k < shares ? mine + k : mine + k - shares];
        if (range.next.load(std::memory_order_relaxed) < range.end)
            return true;
    }
    return false;
}

void Execute(JobGroup* entry)
{
    JobGroup* group = JobDeque::Unmarked(entry);
    if (group->kind == kJobGroupSingle)
    {
        group->func(group->userData);
        Complete(group);
        RecycleGroup(group);
        return;
    }
    const uint32_t shares = group->rangeCount;
    const uint64_t block = group->claimBlock;
    const uint32_t mine = JobDeque::EntryNumber(entry) % shares;
    // Our own share first, then the others in turn.
    auto share = [&](uint32_t k) -> JobIndexRange&
    { return group->ranges[mine + k < shares ? mine + k : mine + k - shares]; };
    uint32_t done = 0;
    for (uint32_t k = 0; k < shares; ++k)
    {
        JobIndexRange& range = share(k);
        if (k == 1)
        {
            // Our own share is done: ask for the others' lines together.
            for (uint32_t o = 1; o < shares; ++o)
                __builtin_prefetch(&share(o));
        }
        const uint64_t end = range.end;
        // A share someone else finished costs a look, not a claim.
        if (k != 0 && range.next.load(std::memory_order_relaxed) >= end)
            continue;
        for (;;)
        {
            uint64_t first = range.next.fetch_add(block, std::memory_order_relaxed);
            if (first >= end)
                break;
            uint64_t stop = end - first < block ? end : first + block;
            for (uint64_t index = first; index < stop; ++index)
            {
                if (group->kind == kJobGroupParallel)
                    group->parallelFunc(group->userData, static_cast<unsigned>(index));
                else
                    group->list[index].func(group->list[index].userData);
            }
            done += static_cast<uint32_t>(stop - first);
        }
    }
    constexpr uint64_t kOneTaker = 1ull << 32;
    uint64_t before = group->progress.fetch_sub(kOneTaker + done, std::memory_order_acq_rel);
    if (done != 0 && static_cast<uint32_t>(before) == done)
    {
        // We ran the last indices: complete, then drop the completion's hold.
        if (group->completion)
            group->completion(group->userData);
        Complete(group);
        before = group->progress.fetch_sub(kOneTaker, std::memory_order_acq_rel);
    }
    if ((before >> 32) == 1)
        RecycleGroup(group);
}
} // namespace jobs
