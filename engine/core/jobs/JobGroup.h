#pragma once
// Internal to the job system: the pooled job group and the scheduling steps
// the submit functions are made of.
//
// A group is one unit of scheduling: a single job, or `count` indices of a
// parallel job (or job list) followed by an optional completion. A group waits
// for at most one other group (its dependency) by sitting in that group's
// continuation chain; further dependencies go through small proxy jobs.
//
// state word: tag (high 32 bits) | waiter bit (bit 31) | continuation head
// (pool index + 1 of the first group waiting for this one, 31 bits). Completing
// a group bumps the tag and takes the chain in one compare-and-swap, so a
// dependency can never attach to a later use of a recycled group.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/jobs/JobTypes.h"

class WorkerJobQueue;

enum JobGroupKind : uint32_t
{
    kJobGroupSingle = 0,
    kJobGroupParallel = 1,
    kJobGroupList = 2,
};

// One taker's share of a parallel group's indices, alone in its line so that
// a taker working through its own share moves no line another taker uses.
struct alignas(64) JobIndexRange
{
    std::atomic<uint64_t> next;
    uint64_t end;
};

struct alignas(64) JobGroup
{
    // First cache line: everything a single job needs, so that scheduling,
    // running and completing one touches one line only.
    std::atomic<uint64_t> state;
    std::atomic<WorkerJobQueue*> queue;
    union
    {
        JobFunc func;                 // kJobGroupSingle
        ParallelJobFunc parallelFunc; // kJobGroupParallel
        const JobListEntry* list;     // kJobGroupList
    };
    void* userData;
    uint32_t poolIndex;
    uint32_t kind;
    uint32_t nextContinuation; // pool index + 1 of the next group in a continuation chain
    std::atomic<uint32_t> pendingDependencies;
    // The tag at allocation, written by the allocating thread: its ticket is
    // made from this copy, which that thread's own store hands back at once.
    uint32_t freshTag;

    // Second line: parallel groups and job lists only (set up when queued).
    alignas(64) JobCompletionFunc completion;
    // The indices split into rangeCount shares; made on first use and kept
    // with the group.
    JobIndexRange* ranges;
    uint32_t count;
    uint32_t claimBlock; // indices a taker claims at a time
    uint32_t rangeCount;
    // Takers still to let go of the group, plus one for its completion (high
    // 32 bits), and indices not yet run (low 32 bits): a taker settles both
    // with one read-modify-write as it leaves.
    std::atomic<uint64_t> progress;
};
static_assert(sizeof(JobGroup) == 128, "a job group is two cache lines");
static_assert(std::is_standard_layout<JobGroup>::value && offsetof(JobGroup, state) == 0,
              "tickets read the state word at the start of the group");

namespace jobs
{
constexpr uint64_t kWaiterBit = 1ull << 31;
constexpr uint64_t kContinuationMask = kWaiterBit - 1;

inline uint32_t TagOf(uint64_t state)
{
    return static_cast<uint32_t>(state >> 32);
}

// A fresh group bound to the queue, held once by the caller (release with
// ReleaseDependency once its dependencies are attached).
JobGroup* AllocateGroup(WorkerJobQueue* queue);
// Turns a fresh group into `count` indices (or list entries) plus completion.
inline void SetUpParallel(JobGroup* group, uint32_t kind, uint32_t count, JobCompletionFunc completion)
{
    group->kind = kind;
    group->count = count;
    group->completion = completion;
    group->claimBlock = 1;
    group->rangeCount = 0;
    group->progress.store(0, std::memory_order_relaxed);
}
// Splits a parallel group's indices into one share per taker (at most
// kMaxIndexRanges) before its references are queued.
constexpr uint32_t kMaxIndexRanges = 16;
static_assert(kMaxIndexRanges <= 32, "a queue entry names a share in five bits");
void SplitIndices(JobGroup* group, uint32_t takers);
void RecycleGroup(JobGroup* group);
JobGroup* GroupFromIndex(uint32_t poolIndex);

// The ticket of a group just allocated, before it is scheduled.
inline JobTicket TicketOf(JobGroup* group)
{
    JobTicket t;
    t.group = group;
    t.tag = group->freshTag;
    return t;
}

// Checked on every wait and every help round: kept inline.
inline bool IsComplete(const JobTicket& ticket)
{
    return ticket.group == nullptr || CurrentTag(ticket.group) != ticket.tag;
}
// Makes `group` wait for `dependency`; false when the dependency is already
// complete (nothing attached).
bool AttachToDependency(JobGroup* group, const JobTicket& dependency);
// Drops one hold on the group; the last one makes it ready. A ready group is
// handed to *ready when given (batching), otherwise queued at once.
void ReleaseDependency(JobGroup* group, JobGroup** ready = nullptr);
// Sets up the holds for one dependency and releases the submitter's.
void ScheduleAfter(JobGroup* group, const JobTicket& dependency, JobGroup** ready = nullptr);
// A ready parallel group with nothing to run: completion, then done.
void FinishEmptyGroup(JobGroup* group);
// Runs what a queue entry (marked or not) refers to on the calling thread.
void Execute(JobGroup* entry);
// Whether running the entry may find anything to do: false for a reference
// to a parallel job whose indices have all been claimed by other takers.
bool HasWorkLeft(JobGroup* entry);
} // namespace jobs
