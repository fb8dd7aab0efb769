/*
 * Gathers ready job groups in a fixed array and passes them to the global queue in one call.
 * AddJob and AddParallelJob first settle any old work on the ticket, then build a group and pass
 * it to Add, which resolves the dependency and either attaches the group to it or stores it for
 * Kick. With no global queue, both submit directly and nothing is collected.
 */
#include "engine/core/jobs/JobBatchSubmitter.h"

#include "engine/core/jobs/JobGroup.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/jobs/WorkerJobQueue.h"
#include "engine/core/memory/MemoryManager.h"

JobBatchSubmitter::JobBatchSubmitter(int flags, int batchSize) : m_Flags(flags), m_BatchSize(batchSize), m_Count(0)
{
    if (m_BatchSize < 1)
        m_BatchSize = 1;
    if (m_BatchSize > 1024)
        m_BatchSize = 1024;
    // Holds exactly one batch; Add kicks as soon as the count reaches m_BatchSize, so the array
    // never overflows.
    m_Ready = static_cast<JobGroup**>(ORVEX_MALLOC(kMemJobScheduler, sizeof(JobGroup*) * m_BatchSize));
}

JobBatchSubmitter::~JobBatchSubmitter()
{
    Kick();
    FreeWithLabel(m_Ready, kMemJobScheduler);
}

void JobBatchSubmitter::Kick()
{
    if (m_Count == 0)
        return;
    // All groups of a batch belong to the global queue.
    m_Ready[0]->queue.load(std::memory_order_relaxed)->EnqueueReadyBatch(m_Ready, m_Count);
    m_Count = 0;
}

void JobBatchSubmitter::WaitForOldWork(JobTicket& ticket)
{
    if (ticket.IsEmpty())
        return;
    // The old work may still sit in this batch: hand it over before waiting.
    if (!IsJobTicketComplete(ticket))
        Kick();
    WaitForJobTicket(ticket);
}

void JobBatchSubmitter::Add(JobTicket& ticket, JobGroup* group, const JobTicket& dependency)
{
    JobTicket dep = dependency;
    // The global dependency stands in only when the caller gave none and the flags do not opt out.
    if (!(m_Flags & kJobFlagNoGlobalDependency) && dep.IsEmpty())
    {
        JobTicket global = GetGlobalJobDependency();
        if (!global.IsEmpty())
            dep = global;
    }
    ticket = jobs::TicketOf(group);
    JobGroup* ready = nullptr;
    jobs::ScheduleAfter(group, dep, &ready);
    // ready stays null when the group was attached to unfinished work; such jobs do not count
    // towards the batch. With a batch size of 2, the second ready job triggers the kick.
    if (ready != nullptr)
    {
        m_Ready[m_Count++] = ready;
        if (m_Count >= m_BatchSize)
            Kick();
    }
}

void JobBatchSubmitter::AddJob(JobTicket& ticket, JobFunc func, void* userData, const JobTicket& dependency)
{
    WaitForOldWork(ticket);
    WorkerJobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        SubmitJobAfter(ticket, func, userData, dependency, m_Flags);
        return;
    }
    JobGroup* group = jobs::AllocateGroup(queue);
    group->func = func;
    group->userData = userData;
    Add(ticket, group, dependency);
}

void JobBatchSubmitter::AddParallelJob(JobTicket& ticket, ParallelJobFunc func, void* userData, int count,
                                       JobCompletionFunc completion, const JobTicket& dependency)
{
    WaitForOldWork(ticket);
    WorkerJobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        SubmitParallelJobAfter(ticket, func, userData, count, dependency, completion);
        return;
    }
    JobGroup* group = jobs::AllocateGroup(queue);
    // A negative count is treated as 0, as the cast alone would turn -1 into 4294967295.
    jobs::SetUpParallel(group, kJobGroupParallel, count < 0 ? 0u : static_cast<uint32_t>(count), completion);
    group->parallelFunc = func;
    group->userData = userData;
    Add(ticket, group, dependency);
}
