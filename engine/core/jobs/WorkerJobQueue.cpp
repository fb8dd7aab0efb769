#include "engine/core/jobs/WorkerJobQueue.h"

#include "engine/core/jobs/JobGroup.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"

#include <climits>
#include <cstring>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr uint64_t kRingCapacity = 1u << 14;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

char* CopyName(const char* name)
{
    if (name == nullptr)
        name = "";
    size_t len = std::strlen(name);
    char* copy = static_cast<char*>(ORVEX_MALLOC(kMemJobScheduler, len + 1));
    std::memcpy(copy, name, len + 1);
    return copy;
}
} // namespace

struct WorkerJobQueue::Cell
{
    std::atomic<uint64_t> sequence;
    JobGroup* group;
};

WorkerJobQueue::WorkerJobQueue(int workerCount, size_t scratchPerWorker, int firstProcessor, int options,
                               const char* queueName, const char* workerName, int priority, int spinRounds)
    : m_EnqueuePos(0), m_DequeuePos(0), m_Cells(nullptr), m_Mask(kRingCapacity - 1),
      m_WorkerCount(workerCount < 0 ? 0 : workerCount), m_Options(options), m_SpinRounds(spinRounds < 0 ? 0 : spinRounds),
      m_Threads(nullptr), m_Name(CopyName(queueName)), m_QuitMode(-1), m_ActiveWorkers(0), m_WorkEpoch(0),
      m_WorkSleepers(0), m_Spinners(0), m_WaitEpoch(0), m_WaitSleepers(0)
{
    m_Cells = static_cast<Cell*>(
        AllocateWithLabel(sizeof(Cell) * kRingCapacity, 64, kMemJobScheduler, 0, __FILE__, __LINE__));
    for (uint64_t i = 0; i < kRingCapacity; ++i)
    {
        new (&m_Cells[i]) Cell();
        m_Cells[i].sequence.store(i, std::memory_order_relaxed);
        m_Cells[i].group = nullptr;
    }
    if (m_WorkerCount == 0)
        return;
    m_Threads = static_cast<Thread**>(
        ORVEX_MALLOC(kMemJobScheduler, sizeof(Thread*) * static_cast<size_t>(m_WorkerCount)));
    m_ActiveWorkers.store(m_WorkerCount, std::memory_order_relaxed);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        Thread* t = NewWithLabel(Thread, kMemJobScheduler);
        t->SetName(workerName);
        t->SetScratchSize(scratchPerWorker);
        t->SetPriority(priority);
        int64_t mask = firstProcessor < 0 ? Thread::kAnyProcessor : (int64_t(1) << ((firstProcessor + i) % 64));
        m_Threads[i] = t;
        t->Run(&WorkerJobQueue::WorkerEntry, this, 0, mask);
    }
}

WorkerJobQueue::~WorkerJobQueue()
{
    Shutdown(kShutdownDrain);
    // Leftovers of an immediate shutdown still owe their tickets a completion.
    while (ExecuteOneJob())
    {
    }
    FreeWithLabel(m_Cells, kMemJobScheduler);
    FreeWithLabel(m_Name, kMemJobScheduler);
}

bool WorkerJobQueue::WaitersHelp() const
{
    return (m_Options & kOptionWaitersHelp) != 0 || m_ActiveWorkers.load(std::memory_order_acquire) == 0;
}

// ---------------------------------------------------------------- the ring

bool WorkerJobQueue::Push(JobGroup* group)
{
    uint64_t pos = m_EnqueuePos.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = m_Cells[pos & m_Mask];
        uint64_t seq = cell.sequence.load(std::memory_order_acquire);
        int64_t diff = static_cast<int64_t>(seq - pos);
        if (diff == 0)
        {
            // seq_cst: pairs with the sleepers' check (a push is seen or a sleeper is).
            if (m_EnqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_seq_cst,
                                                   std::memory_order_relaxed))
            {
                cell.group = group;
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        }
        else if (diff < 0)
            return false;
        else
            pos = m_EnqueuePos.load(std::memory_order_relaxed);
    }
}

JobGroup* WorkerJobQueue::Pop()
{
    uint64_t pos = m_DequeuePos.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = m_Cells[pos & m_Mask];
        uint64_t seq = cell.sequence.load(std::memory_order_acquire);
        int64_t diff = static_cast<int64_t>(seq - (pos + 1));
        if (diff == 0)
        {
            if (m_DequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed,
                                                   std::memory_order_relaxed))
            {
                JobGroup* group = cell.group;
                cell.sequence.store(pos + m_Mask + 1, std::memory_order_release);
                return group;
            }
            // Lost to another consumer: back off a moment instead of hammering the line.
            CpuRelax();
        }
        else if (diff < 0)
            return nullptr;
        else
            pos = m_DequeuePos.load(std::memory_order_relaxed);
    }
}

bool WorkerJobQueue::LooksEmpty() const
{
    return m_EnqueuePos.load(std::memory_order_seq_cst) == m_DequeuePos.load(std::memory_order_seq_cst);
}

void WorkerJobQueue::PushOrHelp(JobGroup* group)
{
    while (!Push(group))
    {
        // Full: make room by running something ourselves.
        if (JobGroup* other = Pop())
            jobs::Execute(other);
        else
            sched_yield();
    }
}

// ---------------------------------------------------------------- scheduling

int WorkerJobQueue::PushReferences(JobGroup* group)
{
    if (group->kind == kJobGroupSingle)
    {
        PushOrHelp(group);
        return 1;
    }
    uint32_t count = group->count;
    if (count == 0)
    {
        jobs::FinishEmptyGroup(group);
        return 0;
    }
    // One reference per thread that may take part; each one drains indices.
    uint32_t takers = static_cast<uint32_t>(m_ActiveWorkers.load(std::memory_order_relaxed)) + 1;
    uint32_t refs = count < takers ? count : takers;
    // Claiming a few indices at a time keeps the shared counter cool while
    // leaving about 16 claims per taker for balance.
    uint32_t block = count / (takers * 16);
    group->claimBlock = block < 1 ? 1 : (block > 64 ? 64 : block);
    group->remaining.store(count, std::memory_order_relaxed);
    group->references.store(refs + 1, std::memory_order_relaxed);
    for (uint32_t i = 0; i < refs; ++i)
        PushOrHelp(group);
    return static_cast<int>(refs);
}

void WorkerJobQueue::EnqueueReady(JobGroup* group)
{
    int pushed = PushReferences(group);
    if (pushed > 0)
        Wake(pushed);
}

void WorkerJobQueue::EnqueueReadyBatch(JobGroup* const* groups, int count)
{
    int pushed = 0;
    for (int i = 0; i < count; ++i)
        pushed += PushReferences(groups[i]);
    if (pushed > 0)
        Wake(pushed);
}

void WorkerJobQueue::Wake(int count)
{
    // A spinning worker sees the new work by itself; a sleeping one costs a
    // system call, so only wake as many as the spinners cannot cover. A spinner
    // that gives up re-checks the queue after announcing its sleep, so skipping
    // the wake here cannot strand the work.
    if (m_WorkSleepers.load(std::memory_order_seq_cst) <= 0)
        return;
    count -= m_Spinners.load(std::memory_order_seq_cst);
    if (count <= 0)
        return;
    m_WorkEpoch.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(&m_WorkEpoch, count);
}

void WorkerJobQueue::WakeOneIfWorkLeft()
{
    // A woken worker passes the wake-up on while work remains, so a burst of
    // submissions costs the submitter at most one system call.
    if (!LooksEmpty())
        Wake(1);
}

void WorkerJobQueue::WakeWaiters()
{
    if (m_WorkSleepers.load(std::memory_order_seq_cst) > 0)
    {
        m_WorkEpoch.fetch_add(1, std::memory_order_seq_cst);
        FutexWake(&m_WorkEpoch, INT_MAX);
    }
    if (m_WaitSleepers.load(std::memory_order_seq_cst) > 0)
    {
        m_WaitEpoch.fetch_add(1, std::memory_order_seq_cst);
        FutexWake(&m_WaitEpoch, INT_MAX);
    }
}

namespace
{
// Marks the group as waited for; false when the ticket is already complete.
bool RegisterWaiter(const JobTicket& ticket)
{
    JobGroup* g = ticket.group;
    uint64_t state = g->state.load(std::memory_order_acquire);
    for (;;)
    {
        if (jobs::TagOf(state) != ticket.tag)
            return false;
        if (state & jobs::kWaiterBit)
            return true;
        if (g->state.compare_exchange_weak(state, state | jobs::kWaiterBit, std::memory_order_seq_cst,
                                           std::memory_order_acquire))
            return true;
    }
}
} // namespace

void WorkerJobQueue::SleepUntilWoken(const JobTicket* ticket, bool helping)
{
    std::atomic<uint32_t>& epoch = helping ? m_WorkEpoch : m_WaitEpoch;
    std::atomic<int32_t>& sleepers = helping ? m_WorkSleepers : m_WaitSleepers;
    uint32_t seen = epoch.load(std::memory_order_seq_cst);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    bool sleep = true;
    if (helping && !LooksEmpty())
        sleep = false;
    else if (ticket != nullptr && !RegisterWaiter(*ticket))
        sleep = false;
    else if (ticket == nullptr && m_QuitMode.load(std::memory_order_seq_cst) >= 0)
        sleep = false;
    if (sleep)
        FutexWait(&epoch, seen);
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------- workers

void* WorkerJobQueue::WorkerEntry(void* self)
{
    static_cast<WorkerJobQueue*>(self)->WorkerLoop();
    return nullptr;
}

void WorkerJobQueue::WorkerLoop()
{
    bool justWoken = false;
    for (;;)
    {
        int quit = m_QuitMode.load(std::memory_order_acquire);
        if (quit >= 0 && quit != kShutdownDrain)
            break;
        if (JobGroup* group = Pop())
        {
            if (justWoken)
            {
                WakeOneIfWorkLeft();
                justWoken = false;
            }
            jobs::Execute(group);
            continue;
        }
        if (quit == kShutdownDrain)
        {
            if (LooksEmpty())
                break;
            sched_yield();
            continue;
        }
        bool found = false;
        m_Spinners.fetch_add(1, std::memory_order_seq_cst);
        for (int i = 0; i < m_SpinRounds; ++i)
        {
            if (!LooksEmpty())
            {
                found = true;
                break;
            }
            CpuRelax();
        }
        m_Spinners.fetch_sub(1, std::memory_order_seq_cst);
        if (!found)
        {
            SleepUntilWoken(nullptr, true);
            justWoken = true;
        }
    }
}

bool WorkerJobQueue::ExecuteOneJob()
{
    JobGroup* group = Pop();
    if (group == nullptr)
        return false;
    jobs::Execute(group);
    return true;
}

void WorkerJobQueue::WaitForTicket(const JobTicket& ticket)
{
    int spins = 0;
    while (!jobs::IsComplete(ticket))
    {
        bool helping = WaitersHelp();
        if (helping)
        {
            if (JobGroup* group = Pop())
            {
                jobs::Execute(group);
                spins = 0;
                continue;
            }
        }
        if (spins++ < m_SpinRounds)
        {
            CpuRelax();
            continue;
        }
        SleepUntilWoken(&ticket, helping);
        spins = 0;
    }
}

JobTicket WorkerJobQueue::ScheduleJob(JobFunc func, void* userData, const JobTicket& dependency)
{
    JobGroup* group = jobs::AllocateGroup(this);
    group->func = func;
    group->userData = userData;
    JobTicket ticket = jobs::TicketOf(group);
    jobs::ScheduleAfter(group, dependency);
    return ticket;
}

void WorkerJobQueue::Shutdown(int mode)
{
    if (m_Threads == nullptr)
        return;
    m_QuitMode.store(mode, std::memory_order_seq_cst);
    m_WorkEpoch.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(&m_WorkEpoch, INT_MAX);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Threads[i]->WaitForExit(true);
        DeleteWithLabel(m_Threads[i], kMemJobScheduler);
    }
    FreeWithLabel(m_Threads, kMemJobScheduler);
    m_Threads = nullptr;
    m_ActiveWorkers.store(0, std::memory_order_release);
    // Waiters that did not help must now run the leftovers themselves.
    WakeWaiters();
}

void WorkerJobQueue::SetWorkerPriority(int priority)
{
    if (m_Threads == nullptr)
        return;
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Threads[i]->SetPriority(priority);
}

void SetJobWorkerPriority(WorkerJobQueue* queue, int priority)
{
    if (queue != nullptr)
        queue->SetWorkerPriority(priority);
}
