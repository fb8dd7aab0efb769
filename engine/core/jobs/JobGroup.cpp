// The job-group pool and the steps every submit function is made of:
// dependency attachment, readiness, execution and completion.
#include "engine/core/jobs/JobGroup.h"

#include "engine/core/jobs/WorkerJobQueue.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/LockFreeStack.h"

#include <cstdlib>
#include <new>

namespace jobs
{
namespace
{
// Groups are carved in chunks that live as long as the process: tickets are
// plain values and may be checked long after their work ended.
constexpr uint32_t kChunkShift = 8;
constexpr uint32_t kChunkSize = 1u << kChunkShift;
constexpr uint32_t kMaxChunks = 16384;
constexpr uint32_t kCacheHigh = 64; // a thread keeps at most this many free groups
constexpr uint32_t kBatchSize = 32; // ... and hands back the surplus in batches

std::atomic<JobGroup*> s_Chunks[kMaxChunks];
std::atomic<uint32_t> s_ChunkCount{0};
LockFreeStack s_FreeBatches;

struct GroupCache
{
    JobGroup* head = nullptr;
    uint32_t count = 0;
    ~GroupCache()
    {
        if (head != nullptr)
        {
            head->batchCount = count;
            s_FreeBatches.Push(head);
        }
    }
};
thread_local GroupCache t_Cache;

void RefillCache(GroupCache& cache)
{
    if (JobGroup* batch = static_cast<JobGroup*>(s_FreeBatches.Pop()))
    {
        cache.head = batch;
        cache.count = batch->batchCount;
        return;
    }
    uint32_t chunk = s_ChunkCount.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= kMaxChunks)
    {
        LogReport("Job system: out of job groups (too much work in flight)", 0, __FILE__, __LINE__, kLogModeError);
        std::abort();
    }
    JobGroup* groups = static_cast<JobGroup*>(AllocateWithLabel(sizeof(JobGroup) * kChunkSize, alignof(JobGroup),
                                                                kMemJobScheduler, 0, __FILE__, __LINE__));
    if (groups == nullptr)
        std::abort();
    for (uint32_t i = 0; i < kChunkSize; ++i)
    {
        JobGroup* g = new (&groups[i]) JobGroup();
        g->poolLink = nullptr;
        g->poolIndex = (chunk << kChunkShift) | i;
        g->state.store(0, std::memory_order_relaxed);
        g->nextFree = i + 1 < kChunkSize ? &groups[i + 1] : nullptr;
    }
    s_Chunks[chunk].store(groups, std::memory_order_release);
    cache.head = groups;
    cache.count = kChunkSize;
}
} // namespace

JobGroup* GroupFromIndex(uint32_t poolIndex)
{
    return s_Chunks[poolIndex >> kChunkShift].load(std::memory_order_acquire) + (poolIndex & (kChunkSize - 1));
}

JobGroup* AllocateGroup(WorkerJobQueue* queue)
{
    GroupCache& cache = t_Cache;
    if (cache.head == nullptr)
        RefillCache(cache);
    JobGroup* g = cache.head;
    cache.head = g->nextFree;
    --cache.count;
    g->queue.store(queue, std::memory_order_relaxed);
    g->kind = kJobGroupSingle;
    g->nextContinuation = 0;
    g->pendingDependencies.store(1, std::memory_order_relaxed);
    g->func = nullptr;
    g->userData = nullptr;
    return g;
}

void RecycleGroup(JobGroup* group)
{
    GroupCache& cache = t_Cache;
    group->nextFree = cache.head;
    cache.head = group;
    if (++cache.count < kCacheHigh)
        return;
    // Hand the older half back so groups freed on workers reach the submitters.
    JobGroup* keepLast = cache.head;
    for (uint32_t i = 1; i < cache.count - kBatchSize; ++i)
        keepLast = keepLast->nextFree;
    JobGroup* batch = keepLast->nextFree;
    keepLast->nextFree = nullptr;
    batch->batchCount = kBatchSize;
    cache.count -= kBatchSize;
    s_FreeBatches.Push(batch);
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

void ReleaseReference(JobGroup* group)
{
    if (group->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        RecycleGroup(group);
}
} // namespace

void FinishEmptyGroup(JobGroup* group)
{
    if (group->completion)
        group->completion(group->userData);
    Complete(group);
    RecycleGroup(group);
}

void Execute(JobGroup* group)
{
    if (group->kind == kJobGroupSingle)
    {
        group->func(group->userData);
        Complete(group);
        RecycleGroup(group);
        return;
    }
    const uint32_t count = group->count;
    const uint32_t block = group->claimBlock;
    uint32_t done = 0;
    for (;;)
    {
        uint32_t first = group->nextIndex.fetch_add(block, std::memory_order_relaxed);
        if (first >= count)
            break;
        uint32_t end = count - first < block ? count : first + block;
        for (uint32_t index = first; index < end; ++index)
        {
            if (group->kind == kJobGroupParallel)
                group->parallelFunc(group->userData, index);
            else
                group->list[index].func(group->list[index].userData);
        }
        done += end - first;
    }
    if (done != 0 && group->remaining.fetch_sub(done, std::memory_order_acq_rel) == done)
    {
        if (group->completion)
            group->completion(group->userData);
        Complete(group);
        ReleaseReference(group);
    }
    ReleaseReference(group);
}
} // namespace jobs
