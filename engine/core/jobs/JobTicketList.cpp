/*
 * Gathers job tickets in one memory block and turns them into a single ticket that completes after
 * all of them. Callers create a list, add tickets and submit it once. Submitting gives the list
 * away: the combined job frees it when it runs, or, without a queue, the submit call waits for
 * each ticket and frees it itself.
 */
#include "engine/core/jobs/JobTicketList.h"

#include "engine/core/jobs/JobGroup.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/jobs/WorkerJobQueue.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

#include <new>

JobTicketList* JobTicketList::Create(int capacity)
{
    if (capacity < 0)
        capacity = 0;
    // Header and tickets share one block, so one free releases both: on a 64-bit build, capacity 4
    // takes 16 + 4 * 16 = 80 bytes.
    size_t bytes = sizeof(JobTicketList) + sizeof(JobTicket) * static_cast<size_t>(capacity);
    void* block = AllocateWithLabel(bytes, kDefaultMemoryAlignment, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    JobTicketList* list = new (block) JobTicketList();
    list->m_Count = 0;
    list->m_Capacity = capacity;
    list->m_Tickets = reinterpret_cast<JobTicket*>(list + 1);
    return list;
}

void JobTicketList::Destroy(JobTicketList* list)
{
    FreeWithLabel(list, kMemTempJobAlloc);
}

void JobTicketList::Add(const JobTicket& ticket)
{
    if (m_Count >= m_Capacity)
    {
        LogReport("JobTicketList is full; waiting for the ticket instead", 0, __FILE__, __LINE__, kLogModeError);
        // The ticket is not stored, but its work is done on return, so the combined wait still
        // covers it.
        WaitForJobTicketKeep(ticket);
        return;
    }
    new (&m_Tickets[m_Count++]) JobTicket(ticket);
}

namespace
{
void FreeTicketList(void* list)
{
    JobTicketList::Destroy(static_cast<JobTicketList*>(list));
}

// Proxy job: one further dependency of a group that already waits on another.
void ReleaseWaitingGroup(void* group)
{
    jobs::ReleaseDependency(static_cast<JobGroup*>(group));
}
} // namespace

JobTicket JobTicketList::SubmitWaitAll()
{
    WorkerJobQueue* queue = GetJobQueue();
    if (queue == nullptr)
    {
        for (int i = 0; i < m_Count; ++i)
            WaitForJobTicketKeep(m_Tickets[i]);
        Destroy(this);
        return JobTicket();
    }
    JobGroup* waitAll = jobs::AllocateGroup(queue);
    waitAll->func = &FreeTicketList;
    waitAll->userData = this;
    // Taken before the group can run, because its tag moves on at completion.
    JobTicket result = jobs::TicketOf(waitAll);
    bool attached = false;
    for (int i = 0; i < m_Count; ++i)
    {
        const JobTicket& t = m_Tickets[i];
        if (jobs::IsComplete(t))
            continue;
        // Counted before attaching, as the dependency may finish and release the count at once.
        // Three unfinished tickets give one direct attachment, two proxies and three counts.
        waitAll->pendingDependencies.fetch_add(1, std::memory_order_relaxed);
        if (!attached)
        {
            attached = jobs::AttachToDependency(waitAll, t);
            // Nothing will release this count, so take it back; the next unfinished ticket tries
            // to attach directly.
            if (!attached)
                waitAll->pendingDependencies.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        // A group sits in one continuation chain only; the others go through proxies.
        JobGroup* proxy = jobs::AllocateGroup(queue);
        proxy->func = &ReleaseWaitingGroup;
        proxy->userData = waitAll;
        jobs::ScheduleAfter(proxy, t);
    }
    // Drops the hold that kept the group from running during the loop. The job may now free this
    // list, so no member is touched after this.
    jobs::ReleaseDependency(waitAll);
    return result;
}
