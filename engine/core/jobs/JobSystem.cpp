/*
 * Turns submit calls into pooled job groups on one global queue, or runs the work on the calling
 * thread while no queue exists. With a queue, a call allocates a group, fills in its work, stores
 * its ticket and only then schedules it behind the dependency. Without one, it waits for the
 * dependency, runs the work and leaves the ticket empty. The queue pointer switches between the
 * two paths: initialization publishes it and shutdown takes it away.
 */
#include "engine/core/jobs/JobSystem.h"

#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/core/jobs/JobGroup.h"
#include "engine/core/jobs/JobTicketList.h"
#include "engine/core/jobs/WorkerJobQueue.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ReadWriteSpinLock.h"
#include "engine/core/threads/Thread.h"

#include <atomic>

namespace
{
constexpr int kMaxJobWorkers = 128;

std::atomic<WorkerJobQueue*> s_JobQueue{nullptr};
ReadWriteSpinLock s_GlobalDependencyLock;
JobTicket s_GlobalDependency;
// Lets DependencyFor skip the lock while no global dependency is set.
std::atomic<bool> s_HasGlobalDependency{false};

WorkerJobQueue* Queue()
{
    return s_JobQueue.load(std::memory_order_acquire);
}

// Dependency for SubmitJob: the global one unless the flags opt out.
JobTicket DependencyFor(int flags)
{
    if ((flags & kJobFlagNoGlobalDependency) || !s_HasGlobalDependency.load(std::memory_order_acquire))
        return JobTicket();
    // The ticket may have changed since the flag was read; the copy is then the newer one, and an
    // empty ticket just means no dependency.
    ReadWriteSpinLock::ReadGuard guard(s_GlobalDependencyLock);
    return s_GlobalDependency;
}

// The completion runs even when count is 0, as FinishEmptyGroup does for a queued group.
void RunParallelInline(ParallelJobFunc func, void* userData, int count, JobCompletionFunc completion)
{
    for (int i = 0; i < count; ++i)
        func(userData, static_cast<unsigned>(i));
    if (completion)
        completion(userData);
}

// The ticket is written before the dependency is used for scheduling, so the two must not be the
// same object, or the group would wait for itself. Callers pass a copy or a temporary.
void SubmitParallelGroup(JobTicket& ticket, uint32_t kind, ParallelJobFunc func, const JobListEntry* list,
                         void* userData, int count, const JobTicket& dependency, JobCompletionFunc completion)
{
    WorkerJobQueue* queue = Queue();
    // The count becomes unsigned below, where -1 would turn into 4294967295 indices.
    if (count < 0)
        count = 0;
    if (queue == nullptr)
    {
        WaitForJobTicketKeep(dependency);
        if (kind == kJobGroupList)
        {
            for (int i = 0; i < count; ++i)
                list[i].func(list[i].userData);
        }
        else
            RunParallelInline(func, userData, count, completion);
        ticket.Reset();
        return;
    }
    JobGroup* group = jobs::AllocateGroup(queue);
    jobs::SetUpParallel(group, kind, static_cast<uint32_t>(count), completion);
    // Both pointers share one union, so only the one that matches the kind may be stored.
    if (kind == kJobGroupList)
        group->list = list;
    else
        group->parallelFunc = func;
    group->userData = userData;
    // Taken before scheduling: afterwards the group may run, be recycled and get a new freshTag at
    // once, and the ticket would then name other work.
    ticket = jobs::TicketOf(group);
    jobs::ScheduleAfter(group, dependency);
}
} // namespace

int DefaultJobWorkerCount()
{
    int n = GetProcessorCount() - 1;
    if (n < 1)
        n = 1;
    return n > kMaxJobWorkers ? kMaxJobWorkers : n;
}

void InitializeJobSystem(int workerCount)
{
    // A repeated call keeps the existing queue and ignores the new worker count.
    if (Queue() != nullptr)
        return;
    if (workerCount < 0)
        workerCount = DefaultJobWorkerCount();
    if (workerCount > kMaxJobWorkers)
        workerCount = kMaxJobWorkers;
    WorkerJobQueue* queue = NewWithLabel(WorkerJobQueue, kMemJobScheduler, workerCount, kJobWorkerScratchSize, -1,
                                         WorkerJobQueue::kOptionWaitersHelp, "Orvex Job System", "Worker Thread");
    // Published only once fully built; the release store pairs with the acquire load in Queue().
    s_JobQueue.store(queue, std::memory_order_release);
    CreateBackgroundWorker();
}

void StopJobWorkers()
{
    // The queue pointer stays set, so later submissions still go to the queue instead of running
    // inline.
    if (WorkerJobQueue* queue = Queue())
        queue->Shutdown(WorkerJobQueue::kShutdownDrain);
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->Stop();
}

void ShutdownJobSystem()
{
    DestroyBackgroundWorker();
    // Cleared before the delete, so calls that load the pointer from here on run their work
    // inline.
    WorkerJobQueue* queue = s_JobQueue.exchange(nullptr, std::memory_order_acq_rel);
    DeleteWithLabel(queue, kMemJobScheduler);
    // A ticket left here could send a later SubmitJob to wait through a group that still points to
    // the deleted queue.
    SetGlobalJobDependency(JobTicket());
}

WorkerJobQueue* GetJobQueue()
{
    return Queue();
}

int JobQueueWorkerCount()
{
    WorkerJobQueue* queue = Queue();
    // The 0 makes JobRangeCount put all items in a single range when there is no queue.
    return queue ? queue->GetActiveWorkerCount() : 0;
}

void ExpectNoJobsForAWhile()
{
    if (WorkerJobQueue* queue = Queue())
        queue->ExpectNoJobs();
}

bool ExecuteOneJobIfAny()
{
    WorkerJobQueue* queue = Queue();
    return queue != nullptr && queue->ExecuteOneJob();
}

void WaitForIncompleteJobTicket(const JobTicket& ticket)
{
    // The ticket must not be empty. Its group may complete and be recycled meanwhile, but group
    // memory is never freed, so the read stays valid.
    ticket.group->queue.load(std::memory_order_acquire)->WaitForTicket(ticket);
}

void SetGlobalJobDependency(const JobTicket& ticket)
{
    ReadWriteSpinLock::WriteGuard guard(s_GlobalDependencyLock);
    s_GlobalDependency = ticket;
    // Stored under the write lock, so two concurrent setters cannot leave the flag of one with the
    // ticket of the other.
    s_HasGlobalDependency.store(!ticket.IsEmpty(), std::memory_order_release);
}

JobTicket GetGlobalJobDependency()
{
    ReadWriteSpinLock::ReadGuard guard(s_GlobalDependencyLock);
    return s_GlobalDependency;
}

namespace
{
// The dependency comes by value: the out ticket may alias it, and a copy made
// from a ticket the caller has just stored stalls on store forwarding.
void SubmitSingle(JobTicket& ticket, JobFunc func, void* userData, JobTicket dependency)
{
    WorkerJobQueue* queue = Queue();
    if (queue == nullptr)
    {
        WaitForJobTicketKeep(dependency);
        func(userData);
        ticket.Reset();
        return;
    }
    JobGroup* group = jobs::AllocateGroup(queue);
    // AllocateGroup has already set the kind to kJobGroupSingle, so the function and its data are
    // all that is left to fill in.
    group->func = func;
    group->userData = userData;
    ticket = jobs::TicketOf(group);
    jobs::ScheduleAfter(group, dependency);
}
} // namespace

void SubmitJob(JobTicket& ticket, JobFunc func, void* userData, int flags)
{
    if (!ticket.IsEmpty())
        WaitForJobTicket(ticket);
    SubmitSingle(ticket, func, userData, DependencyFor(flags));
}

void SubmitJobAfter(JobTicket& ticket, JobFunc func, void* userData, const JobTicket& dependency, int)
{
    // Neither waits for work on the old ticket nor adds the global dependency. One ticket passed
    // as both arguments chains the new job behind the previous one.
    SubmitSingle(ticket, func, userData, dependency);
}

void SubmitJobList(JobTicket& ticket, const JobListEntry* entries, int count, const JobTicket& dependency, int)
{
    JobTicket dep = dependency;
    // A null entry list counts as zero entries.
    SubmitParallelGroup(ticket, kJobGroupList, nullptr, entries, nullptr, entries ? count : 0, dep, nullptr);
}

void SubmitJobListNoDependency(JobTicket& ticket, const JobListEntry* entries, int count, int flags)
{
    SubmitJobList(ticket, entries, count, JobTicket(), flags);
}

void SubmitParallelJob(JobTicket& ticket, ParallelJobFunc func, void* userData, int count, JobCompletionFunc completion,
                       int)
{
    if (!ticket.IsEmpty())
        WaitForJobTicket(ticket);
    // The empty dependency means that the global one does not hold back parallel jobs.
    SubmitParallelGroup(ticket, kJobGroupParallel, func, nullptr, userData, count, JobTicket(), completion);
}

void SubmitParallelJobAfter(JobTicket& ticket, ParallelJobFunc func, void* userData, int count,
                            const JobTicket& dependency, JobCompletionFunc completion, int)
{
    JobTicket dep = dependency;
    SubmitParallelGroup(ticket, kJobGroupParallel, func, nullptr, userData, count, dep, completion);
}

void SubmitParallelJobIntoList(JobTicketList& list, ParallelJobFunc func, void* userData, int count,
                               const JobTicket& dependency, JobCompletionFunc completion)
{
    JobTicket ticket;
    SubmitParallelJobAfter(ticket, func, userData, count, dependency, completion);
    // Without a queue the work has already run by now, and the ticket added is empty.
    list.Add(ticket);
}
