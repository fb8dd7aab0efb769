#include "engine/core/jobs/WorkerJobQueue.h"

#include "engine/core/jobs/JobDeque.h"
#include "engine/core/jobs/JobGroup.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/CpuHints.h"
#include "engine/core/threads/Thread.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr uint64_t kRingCapacity = 1u << 14;
// Deques for submitting threads beyond the workers; later submitters use the ring.
constexpr int kSubmitterDeques = 32;
// Queues with deques alive at once (tests and tools create a few).
constexpr int kMaxLiveQueues = 64;
constexpr int kBindingsPerThread = 4;
// Spin rounds between looks at entries not yet advertised.
constexpr int kExactLookEvery = 32;
// Workers that can be handed entries directly (one bit each), and the polling
// rounds before a worker offers itself.
constexpr int kMaxInboxes = 64;
constexpr int kIdleOfferAfter = 4;
// Shares of a parallel job handed out by worker number (one bit each).
constexpr uint32_t kMaxStickyShares = 31;
// Polling also lasts at least this long: a frame's batches of jobs are
// often tens of microseconds apart, and a worker that went to sleep in such
// a gap costs the next batch a wake-up of 100 to 150 microseconds on a
// virtual machine, while a pause costs from a few to over a hundred
// nanoseconds depending on the processor, so a count of rounds alone gives
// very different times. The clock is read every few rounds only.
constexpr int64_t kMinPollNanoseconds = 50000;
// A worker whose last wait for work was shorter than this polls this long:
// the parallel passes of a frame's animation and director updates come
// about 125 microseconds apart (the main thread runs the serial steps
// between them), and polling for 50 left a worker in seven asleep for every
// such pass, paying a wake-up longer than the pass. Where the batches are a
// millisecond or more apart (a frame's rendering passes, with the main
// thread in the graphics driver in between), the workers keep the short
// polling, which costs the processors less.
constexpr int64_t kShortGapPollNanoseconds = 200000;
constexpr int kPollClockEvery = 8;
// A waiter whose polling time is over keeps polling for up to this long more
// while workers are running jobs: the rest of its work is then in progress and
// usually ends soon, and a waiter that slept would make the whole frame wait
// for its wake-up, which on a busy or virtual machine takes from tens of
// microseconds to a scheduler slice. It goes to sleep at once when no worker
// runs anything.
constexpr int64_t kBusyPollNanoseconds = 1000000;
// Wake-ups owed for a job are paid a few at a time, by each thread that takes
// some of its work: one call that wakes a dozen sleepers keeps its caller in
// the kernel for over a hundred microseconds here, longer than many of a
// frame's jobs last, and the sleepers it wakes last arrive when the job is
// over. Paid in small steps, the wake-ups spread over the threads that take
// part, each woken thread wakes the next few, and they stop once every index
// is taken, so a short job wakes few sleepers and a long one all it needs.
constexpr int32_t kWakesPerTaker = 3;
// Idle workers that yield their processor between looks for work look at
// every queued entry every few rounds, not only at the advertised ones.
constexpr int kExactLookEveryYield = 8;

int64_t NowNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Whether an idle thread that has polled `round` times keeps polling: the
// queue's rounds first, then until the deadline (which is 0 without rounds).
inline bool KeepPolling(int round, int rounds, int64_t deadline)
{
    if (round < rounds)
        return true;
    if (deadline == 0)
        return false;
    return (round % kPollClockEvery) != 0 || NowNanoseconds() < deadline;
}

int64_t PollDeadline(int rounds)
{
    return rounds > 0 ? NowNanoseconds() + kMinPollNanoseconds : 0;
}

struct LiveQueue
{
    uint64_t serial;
    WorkerJobQueue* queue;
};
// Guards the live-queue table and the release of a claimed deque, so a thread
// that ends never touches a queue that is already gone.
std::mutex s_LiveLock;
LiveQueue s_LiveQueues[kMaxLiveQueues];
std::atomic<uint64_t> s_NextSerial{1};

bool RegisterLiveQueue(uint64_t serial, WorkerJobQueue* queue)
{
    std::lock_guard<std::mutex> lock(s_LiveLock);
    for (LiveQueue& q : s_LiveQueues)
    {
        if (q.serial == 0)
        {
            q.serial = serial;
            q.queue = queue;
            return true;
        }
    }
    return false;
}

void UnregisterLiveQueue(uint64_t serial)
{
    std::lock_guard<std::mutex> lock(s_LiveLock);
    for (LiveQueue& q : s_LiveQueues)
    {
        if (q.serial == serial)
            q = LiveQueue{0, nullptr};
    }
}

// Caller holds s_LiveLock.
WorkerJobQueue* FindLiveQueue(uint64_t serial)
{
    for (const LiveQueue& q : s_LiveQueues)
    {
        if (q.serial == serial)
            return q.queue;
    }
    return nullptr;
}

// Workers and helping waiters sleep on one word, so that new work wakes
// either; a completed ticket wakes only the waiters.
constexpr uint32_t kSleeperWorker = 1;
constexpr uint32_t kSleeperWaiter = 2;

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected, uint32_t sleeper = FUTEX_BITSET_MATCH_ANY)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET_PRIVATE, expected, nullptr, nullptr,
            sleeper);
}

void FutexWake(std::atomic<uint32_t>* word, int count, uint32_t sleepers = FUTEX_BITSET_MATCH_ANY)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_BITSET_PRIVATE, count, nullptr, nullptr, sleepers);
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

// The deques the calling thread owns, one per queue it submitted to. A deque
// claimed by a submitting thread is given back when the thread ends; jobs
// still in it stay there for thieves and for the next owner.
struct WorkerJobQueueThreadSlots
{
    struct Binding
    {
        uint64_t serial;
        int deque;
        bool worker;
    };
    Binding bindings[kBindingsPerThread];
    int count = 0;
    uint32_t stealCursor = 0;
    // The entries this thread took from its deque in one go and has not run
    // yet, while it runs one of them. Nobody else can see them: a wait inside
    // that job puts them back first, since the ticket it waits for may be
    // among them.
    struct HeldBatch
    {
        WorkerJobQueue* queue = nullptr;
        JobDeque* own = nullptr;
        WorkerJobQueue::PopBatch* batch = nullptr;
    };
    HeldBatch held;

    JobDeque* Find(WorkerJobQueue* queue) const
    {
        for (int i = 0; i < count; ++i)
        {
            if (bindings[i].serial == queue->m_Serial)
                return &queue->m_Deques[bindings[i].deque];
        }
        return nullptr;
    }

    // Drops bindings of queues that are gone; caller holds s_LiveLock.
    void DropDeadBindings()
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            if (FindLiveQueue(bindings[i].serial) != nullptr)
                bindings[kept++] = bindings[i];
        }
        count = kept;
    }

    ~WorkerJobQueueThreadSlots();
};

namespace
{
thread_local WorkerJobQueueThreadSlots t_Slots;
// The last binding looked up, kept beside t_Slots in plain thread-locals that
// need no per-access construction check. Serials are never reused, so an entry
// of a queue that is gone never matches a live one.
thread_local uint64_t t_LastSerial = 0;
thread_local JobDeque* t_LastDeque = nullptr;
// The serial of the queue whose worker this thread is (0 for other threads).
thread_local uint64_t t_WorkerOf = 0;
} // namespace

WorkerJobQueueThreadSlots::~WorkerJobQueueThreadSlots()
{
    // Work submitted by later thread-exit code must not use a deque given back.
    t_LastSerial = 0;
    t_LastDeque = nullptr;
    if (count == 0)
        return;
    std::lock_guard<std::mutex> lock(s_LiveLock);
    for (int i = 0; i < count; ++i)
    {
        if (bindings[i].worker)
            continue;
        if (WorkerJobQueue* queue = FindLiveQueue(bindings[i].serial))
            queue->m_DequeOwned[bindings[i].deque].store(0, std::memory_order_release);
    }
    count = 0;
}

struct alignas(64) WorkerJobQueue::Inbox
{
    std::atomic<JobGroup*> entry{nullptr};
};

struct WorkerJobQueue::Cell
{
    std::atomic<uint64_t> sequence;
    JobGroup* group;
};

WorkerJobQueue::WorkerJobQueue(int workerCount, size_t scratchPerWorker, int firstProcessor, int options,
                               const char* queueName, const char* workerName, int priority, int spinRounds)
    : m_EnqueuePos(0), m_DequeuePos(0), m_Cells(nullptr), m_Mask(kRingCapacity - 1),
      m_WorkerCount(workerCount < 0 ? 0 : workerCount), m_Options(options),
      m_SpinRounds(spinRounds < 0 ? 0 : spinRounds), m_YieldRounds(spinRounds > 0 ? kIdleYieldRounds : 0),
      m_Serial(s_NextSerial.fetch_add(1, std::memory_order_relaxed)), m_Deques(nullptr), m_DequeOwned(nullptr),
      m_DequeCount(0), m_DequesInUse(0), m_NextWorkerDeque(0), m_Threads(nullptr), m_Name(CopyName(queueName)),
      m_QuitMode(-1), m_ActiveWorkers(0), m_WorkEpoch(0), m_WorkIdle(0), m_WakeDebt(0), m_QuietHint(0), m_Spinners(0),
      m_IdleWorkers(0), m_Inboxes(nullptr), m_WaitEpoch(0), m_WaitSleepers(0)
{
    m_Cells = static_cast<Cell*>(
        AllocateWithLabel(sizeof(Cell) * kRingCapacity, 64, kMemJobScheduler, 0, __FILE__, __LINE__));
    for (uint64_t i = 0; i < kRingCapacity; ++i)
    {
        new (&m_Cells[i]) Cell();
        m_Cells[i].sequence.store(i, std::memory_order_relaxed);
        m_Cells[i].group = nullptr;
    }
    // Deques only pay off when anyone may run anything: a queue whose waiters
    // do not help keeps the ring's order.
    if ((m_Options & kOptionWaitersHelp) != 0 && RegisterLiveQueue(m_Serial, this))
    {
        m_DequeCount = m_WorkerCount + kSubmitterDeques;
        m_Deques =
            static_cast<JobDeque*>(AllocateWithLabel(sizeof(JobDeque) * static_cast<size_t>(m_DequeCount),
                                                     alignof(JobDeque), kMemJobScheduler, 0, __FILE__, __LINE__));
        m_DequeOwned = static_cast<std::atomic<uint32_t>*>(
            ORVEX_MALLOC(kMemJobScheduler, sizeof(std::atomic<uint32_t>) * static_cast<size_t>(m_DequeCount)));
        for (int i = 0; i < m_DequeCount; ++i)
        {
            new (&m_Deques[i]) JobDeque();
            new (&m_DequeOwned[i]) std::atomic<uint32_t>(i < m_WorkerCount ? 1u : 0u);
        }
        m_DequesInUse.store(m_WorkerCount, std::memory_order_relaxed);
        int inboxes = m_WorkerCount < kMaxInboxes ? m_WorkerCount : kMaxInboxes;
        if (inboxes > 0)
        {
            m_Inboxes = static_cast<Inbox*>(AllocateWithLabel(sizeof(Inbox) * static_cast<size_t>(inboxes),
                                                              alignof(Inbox), kMemJobScheduler, 0, __FILE__, __LINE__));
            for (int i = 0; i < inboxes; ++i)
                new (&m_Inboxes[i]) Inbox();
        }
    }
    if (m_WorkerCount == 0)
        return;
    m_Threads =
        static_cast<Thread**>(ORVEX_MALLOC(kMemJobScheduler, sizeof(Thread*) * static_cast<size_t>(m_WorkerCount)));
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
    if (m_Deques != nullptr)
    {
        UnregisterLiveQueue(m_Serial);
        for (int i = 0; i < m_DequeCount; ++i)
            m_Deques[i].~JobDeque();
        FreeWithLabel(m_Deques, kMemJobScheduler);
        FreeWithLabel(m_DequeOwned, kMemJobScheduler);
        if (m_Inboxes != nullptr)
            FreeWithLabel(m_Inboxes, kMemJobScheduler);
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
            if (m_EnqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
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
            if (m_DequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed, std::memory_order_relaxed))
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

bool WorkerJobQueue::RingLooksEmpty() const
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

// ---------------------------------------------------------------- the deques

inline JobDeque* WorkerJobQueue::OwnDeque(bool claim)
{
    if (t_LastSerial == m_Serial)
        return t_LastDeque;
    return FindOwnDeque(claim);
}

JobDeque* WorkerJobQueue::FindOwnDeque(bool claim)
{
    if (m_Deques == nullptr)
        return nullptr;
    if (JobDeque* own = t_Slots.Find(this))
    {
        t_LastSerial = m_Serial;
        t_LastDeque = own;
        return own;
    }
    return claim ? ClaimDeque() : nullptr;
}

JobDeque* WorkerJobQueue::ClaimDeque()
{
    WorkerJobQueueThreadSlots& slots = t_Slots;
    if (slots.count == kBindingsPerThread)
    {
        std::lock_guard<std::mutex> lock(s_LiveLock);
        slots.DropDeadBindings();
        if (slots.count == kBindingsPerThread)
            return nullptr;
    }
    for (int i = m_WorkerCount; i < m_DequeCount; ++i)
    {
        uint32_t expected = 0;
        if (m_DequeOwned[i].load(std::memory_order_relaxed) != 0 ||
            !m_DequeOwned[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            continue;
        // Published before the first push, so a thread about to sleep looks at it.
        int inUse = m_DequesInUse.load(std::memory_order_seq_cst);
        while (inUse < i + 1 && !m_DequesInUse.compare_exchange_weak(inUse, i + 1, std::memory_order_seq_cst))
        {
        }
        slots.bindings[slots.count++] = {m_Serial, i, false};
        return &m_Deques[i];
    }
    return nullptr;
}

JobGroup* WorkerJobQueue::StealFromOthers(JobDeque* own, bool exact)
{
    int inUse = m_DequesInUse.load(std::memory_order_seq_cst);
    if (inUse == 0)
        return nullptr;
    // A thread with a deque of its own takes a run of entries in one trip and
    // queues all but the first, where others may steal them in turn.
    const int most = own != nullptr ? JobDeque::kMaxSteal : 1;
    JobGroup* stolen[JobDeque::kMaxSteal];
    // Start somewhere else each time so thieves spread over the victims.
    uint32_t start = t_Slots.stealCursor++ % static_cast<uint32_t>(inUse);
    for (int k = 0; k < inUse; ++k)
    {
        int i = static_cast<int>(start) + k;
        if (i >= inUse)
            i -= inUse;
        JobDeque* victim = &m_Deques[i];
        if (victim == own)
            continue;
        int64_t left = 0;
        int n = victim->Steal(stolen, most, exact, &left);
        if (n == 0)
            continue;
        // The groups were last written by their submitter: ask for all their
        // lines at once, ready for writing, instead of one miss a job.
        for (int m = 0; m < n; ++m)
            PrefetchForWrite(JobDeque::Unmarked(stolen[m]));
        // Newest first, so that we run the run oldest first, as it was
        // queued; thieves of ours take its newest entries.
        for (int m = n - 1; m >= 1; --m)
            PushReady(stolen[m], own);
        if (n > 1 && own != nullptr)
            own->Advertise();
        // What we queued and what our claim hid from others both want takers.
        const int64_t wanted = n - 1 + left;
        if (wanted > 0)
            Wake(wanted < INT_MAX ? static_cast<int>(wanted) : INT_MAX);
        return stolen[0];
    }
    return nullptr;
}

JobGroup* WorkerJobQueue::FindWork(JobDeque* own, PopBatch* batch, bool exact)
{
    if (batch != nullptr && batch->count > 0)
        return batch->items[--batch->count];
    if (own != nullptr)
    {
        // Newest first either way; a batch saves the barrier of each pop.
        if (batch != nullptr)
        {
            int taken = own->TakeNewest(batch->items, kPopBatch);
            if (taken > 0)
            {
                batch->count = taken - 1;
                return batch->items[taken - 1];
            }
        }
        if (JobGroup* group = own->Pop())
            return group;
    }
    if (!RingLooksEmpty())
    {
        if (JobGroup* group = Pop())
            return group;
    }
    return m_Deques != nullptr ? StealFromOthers(own, exact) : nullptr;
}

void WorkerJobQueue::ReturnBatch(JobDeque* own, PopBatch& batch)
{
    int count = batch.count;
    if (count == 0)
        return;
    // Oldest first, so the deque's order is as before; sleepers may have missed
    // these entries while we held them.
    for (int i = 0; i < count; ++i)
        PushReady(batch.items[i], own);
    batch.count = 0;
    Wake(count);
}

bool WorkerJobQueue::LooksEmpty(bool exact) const
{
    if (!RingLooksEmpty())
        return false;
    int inUse = m_DequesInUse.load(std::memory_order_seq_cst);
    for (int i = 0; i < inUse; ++i)
    {
        if (!(exact ? m_Deques[i].LooksEmpty() : m_Deques[i].LooksEmptyAdvertised()))
            return false;
    }
    return true;
}

void WorkerJobQueue::PushReady(JobGroup* group, JobDeque* own)
{
    if (own != nullptr && own->Push(group))
        return;
    PushOrHelp(group);
}

// ---------------------------------------------------------------- scheduling

int WorkerJobQueue::PushReferences(JobGroup* group, JobDeque* own, int& handedTotal)
{
    if (group->kind == kJobGroupSingle)
    {
        PushReady(group, own);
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
    jobs::SplitIndices(group, refs);
    group->progress.store((static_cast<uint64_t>(refs + 1) << 32) | count, std::memory_order_relaxed);
    OweWakesAhead(refs);
    // Each reference names the share its taker starts on. Idle workers get
    // theirs at once; the rest, the last always among them, are queued, the
    // last on top, where the submitter finds it first when it helps.
    uint32_t handedShares = 0;
    uint32_t handed =
        m_Inboxes != nullptr && refs > 1 ? static_cast<uint32_t>(HandToIdleWorkers(group, refs - 1, handedShares)) : 0;
    // Handed by number, the shares left are the ones without a bit; handed
    // in order (too many shares for the mask), those after the handed ones.
    const bool byNumber = refs - 1 <= kMaxStickyShares;
    for (uint32_t i = byNumber ? 0 : handed; i < refs; ++i)
    {
        if (!byNumber || (handedShares >> i & 1u) == 0)
            PushReady(JobDeque::MarkTakeAlone(group, i), own);
    }
    handedTotal += static_cast<int>(handed);
    return static_cast<int>(refs - handed);
}

void WorkerJobQueue::EnqueueReady(JobGroup* group)
{
    JobDeque* own = OwnDeque(true);
    // Before the push: once the job is queued it may run and end, and a
    // submitter from outside the queue's workers must then touch the queue
    // as little as it can while its owner may be shutting it down.
    ReopenPolling();
    // Single jobs are most of the traffic: straight into the deque.
    if (group->kind == kJobGroupSingle)
    {
        if (own == nullptr || !own->Push(group))
            PushOrHelp(group);
        Wake(1);
        return;
    }
    int handed = 0;
    int pushed = PushReferences(group, own, handed);
    // A parallel job wants every taker at once.
    if (own != nullptr)
        own->Advertise();
    if (pushed > 0)
        WakeForParallel(pushed, handed);
}

void WorkerJobQueue::EnqueueReadyBatch(JobGroup* const* groups, int count)
{
    JobDeque* own = OwnDeque(true);
    ReopenPolling();
    int pushed = 0;
    int handed = 0;
    for (int i = 0; i < count; ++i)
        pushed += PushReferences(groups[i], own, handed);
    if (own != nullptr)
        own->Advertise();
    if (pushed > 0)
        WakeForParallel(pushed, handed);
}

inline void WorkerJobQueue::Wake(int count, int handed)
{
    // Keeps the compiler from reading the sleeper count ahead of the push;
    // the hardware side is the sleepers' heavy barrier (or the push's own).
    std::atomic_signal_fence(std::memory_order_seq_cst);
    uint64_t idle = m_WorkIdle.load(std::memory_order_seq_cst);
    if (static_cast<uint32_t>(idle) != 0)
        WakeSleepers(count, handed, idle);
}

void WorkerJobQueue::WakeSleepers(int count, int handed, uint64_t idle)
{
    // A spinning worker sees the new work by itself; a sleeping one costs a
    // system call, so only wake as many as the spinners cannot cover. A spinner
    // that gives up re-checks the queue after announcing its sleep, so skipping
    // the wake here cannot strand the work. Workers just handed an entry
    // still count as spinners but take none of the queued ones.
    const int free = m_Spinners.load(std::memory_order_seq_cst) - handed;
    if (free > 0)
        count -= free;
    if (count <= 0)
        return;
    // The system call is paid by the caller, and waking a sleeping processor
    // here takes from tens of microseconds per sleeper to milliseconds for a
    // dozen (on a virtual machine each one is a trip through the host). A
    // worker has nothing better to do than pay for what its work needs. Any
    // other submitter wakes one at most: when a spinner is about to take the
    // work, or a sleeper is already being woken, the threads that take the
    // work wake the rest, a few each; otherwise we wake one sleeper and leave
    // the others to it and those it wakes. (A parallel job owes its wake-ups
    // before its entries are queued, so that the first taker cannot miss
    // them; a thief answers for what it queues and what its claim hid.)
    if (t_WorkerOf == m_Serial)
    {
        ClaimAndWake(count, idle);
        return;
    }
    if (free > 0 || (idle >> 32) != 0)
    {
        OweWakes(count);
        return;
    }
    if (ClaimAndWake(1, idle) != 0)
        OweWakes(count - 1);
}

void WorkerJobQueue::OweWakesAhead(uint32_t refs)
{
    // Before the entries are handed out or queued, so that whoever takes one
    // sees what is owed: the sleepers the entries need beyond the spinners,
    // the submitter's own entry aside.
    if (t_WorkerOf == m_Serial)
        return;
    const uint32_t sleepers = static_cast<uint32_t>(m_WorkIdle.load(std::memory_order_seq_cst));
    if (sleepers == 0)
        return;
    const int64_t need = int64_t(refs) - 1 - m_Spinners.load(std::memory_order_seq_cst);
    if (need > 0)
        OweWakes(need < int64_t(sleepers) ? static_cast<int>(need) : static_cast<int>(sleepers));
}

void WorkerJobQueue::WakeForParallel(int pushed, int handed)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    uint64_t idle = m_WorkIdle.load(std::memory_order_seq_cst);
    if (static_cast<uint32_t>(idle) == 0)
        return;
    const int free = m_Spinners.load(std::memory_order_seq_cst) - handed;
    if (t_WorkerOf == m_Serial)
    {
        const int count = free > 0 ? pushed - free : pushed;
        if (count > 0)
            ClaimAndWake(count, idle);
        return;
    }
    // A spinner or a sleeper being woken is on its way and pays what was
    // owed ahead; otherwise wake one, which pays the rest.
    if (free > 0 || (idle >> 32) != 0)
        return;
    if (ClaimAndWake(1, idle) == 0)
        return;
    int32_t owed = m_WakeDebt.load(std::memory_order_relaxed);
    while (owed > 0 && !m_WakeDebt.compare_exchange_weak(owed, owed - 1, std::memory_order_seq_cst))
    {
    }
}

int WorkerJobQueue::ClaimAndWake(int count, uint64_t idle)
{
    // Claim the sleepers we wake, so that the submissions that follow before
    // they run do not pay for another system call each.
    uint32_t claimed;
    do
    {
        uint32_t unclaimed = static_cast<uint32_t>(idle);
        if (unclaimed == 0)
            return 0;
        claimed = unclaimed < static_cast<uint32_t>(count) ? unclaimed : static_cast<uint32_t>(count);
    } while (!m_WorkIdle.compare_exchange_weak(idle, idle - claimed + (static_cast<uint64_t>(claimed) << 32),
                                               std::memory_order_seq_cst, std::memory_order_seq_cst));
    m_WorkEpoch.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(&m_WorkEpoch, static_cast<int>(claimed));
    return static_cast<int>(claimed);
}

void WorkerJobQueue::PayOwedWakesNow()
{
    int32_t owed = m_WakeDebt.load(std::memory_order_seq_cst);
    // Entries already taken need nobody: what was owed for them is dropped,
    // unless a submitter added to it meanwhile.
    if (LooksEmpty())
    {
        if (owed > 0)
            m_WakeDebt.compare_exchange_strong(owed, 0, std::memory_order_seq_cst);
        return;
    }
    int32_t pay;
    do
    {
        if (owed <= 0)
            return;
        pay = owed < kWakesPerTaker ? owed : kWakesPerTaker;
    } while (!m_WakeDebt.compare_exchange_weak(owed, owed - pay, std::memory_order_seq_cst));
    ClaimAndWake(pay, m_WorkIdle.load(std::memory_order_seq_cst));
}

int WorkerJobQueue::HandToIdleWorkers(JobGroup* group, uint32_t count, uint32_t& shares)
{
    uint64_t idle = m_IdleWorkers.load(std::memory_order_relaxed);
    uint64_t want = 0;
    for (uint32_t k = 0; k < count && idle != 0; ++k)
    {
        want |= idle & (~idle + 1);
        idle &= idle - 1;
    }
    if (want == 0)
        return 0;
    uint64_t got = m_IdleWorkers.fetch_and(~want, std::memory_order_acq_rel) & want;
    // A worker gets the share of its own number where it can: a job run
    // every frame over the same data then gives each worker the same indices
    // frame after frame, and their data stays in that worker's caches
    // instead of moving between processors. Workers numbered past the shares
    // take the lowest ones left.
    shares = 0;
    int handed = 0;
    if (count > kMaxStickyShares)
    {
        // More shares than the mask holds: handed in order, 0 upwards.
        for (; got != 0; got &= got - 1)
        {
            m_Inboxes[__builtin_ctzll(got)].entry.store(JobDeque::MarkTakeAlone(group, static_cast<uint32_t>(handed)),
                                                        std::memory_order_release);
            ++handed;
        }
        return handed;
    }
    uint64_t rest = 0;
    for (uint64_t left = got; left != 0; left &= left - 1)
    {
        int worker = __builtin_ctzll(left);
        if (static_cast<uint32_t>(worker) >= count)
        {
            rest |= uint64_t(1) << worker;
            continue;
        }
        shares |= 1u << worker;
        m_Inboxes[worker].entry.store(JobDeque::MarkTakeAlone(group, static_cast<uint32_t>(worker)),
                                      std::memory_order_release);
        ++handed;
    }
    for (; rest != 0; rest &= rest - 1)
    {
        int worker = __builtin_ctzll(rest);
        uint32_t share = static_cast<uint32_t>(__builtin_ctz(~shares));
        shares |= 1u << share;
        m_Inboxes[worker].entry.store(JobDeque::MarkTakeAlone(group, share), std::memory_order_release);
        ++handed;
    }
    return handed;
}

JobGroup* WorkerJobQueue::LeaveIdle(int worker)
{
    uint64_t bit = uint64_t(1) << worker;
    if ((m_IdleWorkers.fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0)
        return nullptr;
    // Claimed: the claimer writes our inbox next.
    Inbox& inbox = m_Inboxes[worker];
    JobGroup* entry;
    for (int spins = 0; (entry = inbox.entry.load(std::memory_order_acquire)) == nullptr; ++spins)
    {
        // Only a claimer preempted between its two steps keeps us long.
        if (spins < 64)
            CpuRelax();
        else
            sched_yield();
    }
    inbox.entry.store(nullptr, std::memory_order_relaxed);
    return entry;
}

bool WorkerJobQueue::WorkersBusy() const
{
    // Workers that neither poll nor sleep are running a job. The counts are
    // read one after another, so the answer is a guess, which is all a
    // waiter deciding between polling and sleeping needs. Helping waiters
    // asleep count as sleepers too, which can only make it say "idle".
    const uint64_t idle = m_WorkIdle.load(std::memory_order_relaxed);
    const int64_t sleepers = int64_t(static_cast<uint32_t>(idle)) + int64_t(idle >> 32);
    return int64_t(m_ActiveWorkers.load(std::memory_order_relaxed)) - m_Spinners.load(std::memory_order_relaxed) -
               sleepers >
           0;
}

void WorkerJobQueue::ExpectNoJobs()
{
    m_QuietHint.store(1, std::memory_order_relaxed);
}

void WorkerJobQueue::PassWakeOnNow()
{
    // The spinners a submitter or a thief counted on may all have taken other
    // entries: the last of them to take work, seeing no spinner left, wakes a
    // sleeper for what is still queued, and that one does the same.
    if (m_Spinners.load(std::memory_order_seq_cst) > 0 || LooksEmpty())
        return;
    ClaimAndWake(1, m_WorkIdle.load(std::memory_order_seq_cst));
}

void WorkerJobQueue::HandOnClaimedWake()
{
    // A waiter woken in place of a worker that leaves without running
    // anything hands its wake-up on, so the entry it was meant for is taken.
    if (!LooksEmpty())
        Wake(1);
}

void WorkerJobQueue::WakeWaiters()
{
    // Only the waiters: the sleeping workers have nothing new to do, and
    // waking them all costs this thread a call that takes milliseconds on a
    // busy virtual machine. The epoch still moves for every sleeper, so a
    // worker about to sleep looks again, which does no harm.
    if (m_WorkIdle.load(std::memory_order_seq_cst) != 0)
    {
        m_WorkEpoch.fetch_add(1, std::memory_order_seq_cst);
        FutexWake(&m_WorkEpoch, INT_MAX, kSleeperWaiter);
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

bool WorkerJobQueue::SleepUntilWoken(const JobTicket* ticket, bool helping)
{
    std::atomic<uint32_t>& epoch = helping ? m_WorkEpoch : m_WaitEpoch;
    uint32_t seen = epoch.load(std::memory_order_seq_cst);
    if (helping)
        m_WorkIdle.fetch_add(1, std::memory_order_seq_cst);
    else
        m_WaitSleepers.fetch_add(1, std::memory_order_seq_cst);
    bool sleep = true;
    if (helping && !LooksEmpty())
        sleep = false;
    else if (ticket != nullptr && !RegisterWaiter(*ticket))
        sleep = false;
    else if (ticket == nullptr && m_QuitMode.load(std::memory_order_seq_cst) >= 0)
        sleep = false;
    if (sleep)
        FutexWait(&epoch, seen, ticket != nullptr ? kSleeperWaiter : kSleeperWorker);
    if (!helping)
    {
        m_WaitSleepers.fetch_sub(1, std::memory_order_seq_cst);
        return false;
    }
    // Leaving: take a claimed wake-up if there is one (whoever it was meant
    // for, the sums stay right), otherwise stop counting as unclaimed.
    uint64_t idle = m_WorkIdle.load(std::memory_order_relaxed);
    for (;;)
    {
        const bool claim = (idle >> 32) != 0;
        uint64_t next = claim ? idle - (uint64_t(1) << 32) : idle - 1;
        if (m_WorkIdle.compare_exchange_weak(idle, next, std::memory_order_seq_cst, std::memory_order_relaxed))
            return claim;
    }
}

// ---------------------------------------------------------------- workers

void* WorkerJobQueue::WorkerEntry(void* self)
{
    static_cast<WorkerJobQueue*>(self)->WorkerLoop();
    return nullptr;
}

void WorkerJobQueue::WorkerLoop()
{
    JobDeque* own = nullptr;
    int index = m_NextWorkerDeque.fetch_add(1, std::memory_order_relaxed);
    WorkerJobQueueThreadSlots& slots = t_Slots;
    if (index < m_WorkerCount && m_Deques != nullptr && slots.count < kBindingsPerThread)
    {
        slots.bindings[slots.count++] = {m_Serial, index, true};
        own = &m_Deques[index];
    }
    slots.stealCursor = static_cast<uint32_t>(index);
    t_WorkerOf = m_Serial;
    PopBatch batch;
    slots.held = {this, own, &batch};
    bool justWoken = false;
    // Whether this worker's last wait for work was short (see kShortGapPollNanoseconds).
    bool shortGaps = false;
    for (;;)
    {
        int quit = m_QuitMode.load(std::memory_order_acquire);
        if (quit >= 0 && quit != kShutdownDrain)
            break;
        // After a wake-up or while draining, look at every entry; otherwise
        // at the advertised ones, which cost their owners nothing to look at.
        JobGroup* group = FindWork(own, &batch, justWoken || quit == kShutdownDrain);
        if (group == nullptr && quit == kShutdownDrain)
        {
            if (LooksEmpty())
                break;
            sched_yield();
            continue;
        }
        if (group == nullptr)
        {
            m_Spinners.fetch_add(1, std::memory_order_seq_cst);
            Inbox* inbox = m_Inboxes != nullptr && own != nullptr && index < kMaxInboxes ? &m_Inboxes[index] : nullptr;
            bool offered = false;
            // After a quiet hint nobody polls: the processors belong to the
            // threads the hint's caller waits for.
            const bool quiet = Quiet();
            const int64_t idleSince = m_SpinRounds > 0 && !quiet ? NowNanoseconds() : 0;
            const int64_t deadline =
                idleSince == 0 ? 0 : idleSince + (shortGaps ? kShortGapPollNanoseconds : kMinPollNanoseconds);
            const int spinRounds = quiet ? 0 : m_SpinRounds;
            for (int i = 0; group == nullptr && KeepPolling(i, spinRounds, deadline); ++i)
            {
                if ((i % kPollClockEvery) == 0 && Quiet())
                    break;
                if (inbox != nullptr && i == kIdleOfferAfter)
                {
                    m_IdleWorkers.fetch_or(uint64_t(1) << index, std::memory_order_acq_rel);
                    offered = true;
                }
                if (offered && inbox->entry.load(std::memory_order_relaxed) != nullptr)
                    break;
                // Now and then every entry: a few may wait for their owner's
                // next advertisement.
                bool exact = (i % kExactLookEvery) == kExactLookEvery - 1;
                if (LooksEmpty(exact))
                    CpuRelax();
                else
                    group = FindWork(own, nullptr, exact);
            }
            // Then between yields, for a few rounds.
            for (int i = 0; group == nullptr && !Quiet() && i < m_YieldRounds; ++i)
            {
                if (offered && inbox->entry.load(std::memory_order_relaxed) != nullptr)
                    break;
                sched_yield();
                bool exact = (i % kExactLookEveryYield) == kExactLookEveryYield - 1;
                if (!LooksEmpty(exact))
                    group = FindWork(own, nullptr, exact);
            }
            if (offered)
            {
                if (JobGroup* handed = LeaveIdle(index))
                {
                    // Run what we were handed first; anything found meanwhile waits in our deque.
                    if (group != nullptr)
                        PushReady(group, own);
                    group = handed;
                }
            }
            m_Spinners.fetch_sub(1, std::memory_order_seq_cst);
            shortGaps = group != nullptr && idleSince != 0 && NowNanoseconds() - idleSince < kShortGapPollNanoseconds;
        }
        if (group == nullptr)
        {
            SleepUntilWoken(nullptr, true);
            justWoken = true;
            continue;
        }
        justWoken = false;
        // Whoever takes work first wakes the sleepers its submitter left to
        // it. A reference to a parallel job whose indices are all taken needs
        // nobody: a sleeper woken for it would only find the same, and wake
        // the next one for the entries still queued, all of them late for a
        // job that is over. Whatever real work is queued behind it, this
        // thread takes next and wakes for then.
        if (jobs::HasWorkLeft(group))
        {
            PayOwedWakes();
            PassWakeOn();
        }
        jobs::Execute(group);
    }
    // Stopped early: what we held stays runnable for the thread that drains.
    ReturnBatch(own, batch);
    slots.held = {};
}

bool WorkerJobQueue::ExecuteOneJob()
{
    JobGroup* group = FindWork(OwnDeque(false));
    if (group == nullptr)
        return false;
    jobs::Execute(group);
    return true;
}

void WorkerJobQueue::WaitForTicket(const JobTicket& ticket)
{
    int spins = 0;
    int yields = 0;
    int64_t deadline = 0;
    JobDeque* own = nullptr;
    bool ownKnown = false;
    bool owesWake = false;
    PopBatch batch;
    // A wait inside a job this thread runs from a batch: the rest of the
    // batch goes back to the deque, where this wait, the workers and the
    // thieves find it. Held here, it could hold the very work this wait is
    // for (the job's dependency queued just before it, say), and the wait
    // would sleep for good.
    WorkerJobQueueThreadSlots& slots = t_Slots;
    const WorkerJobQueueThreadSlots::HeldBatch outer = slots.held;
    if (outer.batch != nullptr)
        outer.queue->ReturnBatch(outer.own, *outer.batch);
    slots.held = {};
    while (!jobs::IsComplete(ticket))
    {
        bool helping = WaitersHelp();
        if (helping)
        {
            if (!ownKnown)
            {
                own = OwnDeque(false);
                ownKnown = true;
                slots.held = {this, own, &batch};
                // Whatever we queued may help us now: let every thief see it.
                if (own != nullptr)
                    own->Advertise();
            }
            if (JobGroup* group = FindWork(own, &batch))
            {
                owesWake = false;
                jobs::Execute(group);
                spins = 0;
                yields = 0;
                continue;
            }
        }
        // The last jobs of a batch usually end within the polling time.
        if (spins == 0)
            deadline = PollDeadline(m_SpinRounds);
        if (KeepPolling(spins, m_SpinRounds, deadline) ||
            (deadline != 0 && KeepPolling(spins, 0, deadline + kBusyPollNanoseconds) && WorkersBusy()))
        {
            ++spins;
            CpuRelax();
            continue;
        }
        if (yields++ < m_YieldRounds)
        {
            sched_yield();
            continue;
        }
        if (SleepUntilWoken(&ticket, helping))
            owesWake = true;
        PayOwedWakes();
        spins = 0;
        yields = 0;
    }
    ReturnBatch(own, batch);
    slots.held = outer;
    if (owesWake)
        HandOnClaimedWake();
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
