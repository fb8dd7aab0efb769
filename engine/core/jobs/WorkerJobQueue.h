#pragma once
// A queue of ready jobs and the worker threads that run them.
//
// When waiters help, every worker and every submitting thread owns a
// work-stealing deque: a thread queues into its own deque and runs from it
// newest first, idle threads steal the oldest entries of the others. Threads
// without a deque of their own (too many submitters) and queues whose waiters
// do not help use one shared bounded ring instead, which a single worker runs
// strictly in order. Idle workers poll for a short while, then sleep on a
// futex word; submitters only pay for a wake-up when somebody sleeps and
// nobody has been woken for it yet, and then for one sleeper at most: the
// threads that take the work wake the others the work needs, a few each, for
// as long as some of it is left. The takers of a parallel job go to polling
// workers directly where they can, the rest through the deque.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/jobs/JobTypes.h"

class Thread;
class JobDeque;
struct WorkerJobQueueThreadSlots;

class WorkerJobQueue
{
public:
    enum Options
    {
        kOptionNone = 0,
        // Threads waiting on this queue's tickets run its jobs meanwhile. Without
        // it a queue with one worker runs its jobs one at a time, in order.
        kOptionWaitersHelp = 1,
    };
    enum ShutdownMode
    {
        kShutdownImmediate = 0,
        kShutdownAfterCurrentJob = 1,
        kShutdownDrain = 2, // run every pending job first
    };
    // An idle thread first polls for work (a pause between looks), then polls
    // between yields of its processor, then sleeps. Polling lasts the spin
    // rounds and at least a fixed time of tens of microseconds (a couple of
    // hundred for a worker whose last wait was that short): the gaps between
    // a frame's batches of jobs are often about that long, a sleeper costs
    // the next batch a wake-up of 100 to 150 microseconds on a virtual
    // machine, and a pause costs from a few to over a hundred nanoseconds
    // depending on the processor, so rounds alone give very different times.
    // Polling longer is a loss on a busy machine: every spinning worker takes
    // processor time from the threads that have work. Yielding lets those run
    // while keeping the wake-up cheap when the machine is idle. A queue
    // created with no spin rounds neither polls nor yields.
    static constexpr int kDefaultSpinRounds = 200;
    static constexpr int kIdleYieldRounds = 50;

    // firstProcessor -1: no affinity; otherwise worker i is bound to processor
    // (firstProcessor + i) mod 64.
    WorkerJobQueue(int workerCount, size_t scratchPerWorker, int firstProcessor, int options, const char* queueName,
                   const char* workerName, int priority = 2, int spinRounds = kDefaultSpinRounds);
    // Shuts down (draining) and runs whatever is still queued.
    ~WorkerJobQueue();
    WorkerJobQueue(const WorkerJobQueue&) = delete;
    WorkerJobQueue& operator=(const WorkerJobQueue&) = delete;

    // Creates a one-job group that runs after the dependency (when given).
    JobTicket ScheduleJob(JobFunc func, void* userData, const JobTicket& dependency = JobTicket());
    void Shutdown(int mode);
    void SetWorkerPriority(int priority);

    int GetWorkerCount() const { return m_WorkerCount; }
    // Workers still running (0 after Shutdown).
    int GetActiveWorkerCount() const { return m_ActiveWorkers.load(std::memory_order_acquire); }
    const char* GetName() const { return m_Name; }
    // Unique to this queue for the life of the process, unlike its address.
    uint64_t GetSerial() const { return m_Serial; }
    bool WaitersHelp() const;

    // Runs one queued entry on the calling thread; false when none was queued.
    bool ExecuteOneJob();
    void WaitForTicket(const JobTicket& ticket);

    // Queues ready groups (used by the scheduling steps).
    void EnqueueReady(JobGroup* group);
    void EnqueueReadyBatch(JobGroup* const* groups, int count);
    // Wakes every sleeper of the queue (a group completed with waiters).
    void WakeWaiters();

    // A hint that nothing is coming for a while (the caller is about to wait
    // in a driver whose threads want the processors): idle workers stop
    // polling at once and sleep, until the next submission brings back the
    // usual short polling.
    void ExpectNoJobs();

private:
    friend struct WorkerJobQueueThreadSlots;
    struct Cell;
    static void* WorkerEntry(void* self);
    void WorkerLoop();
    // The shared ring.
    bool Push(JobGroup* group);
    JobGroup* Pop();
    bool RingLooksEmpty() const;
    void PushOrHelp(JobGroup* group);
    // The calling thread's deque of this queue; claims one when asked and free.
    JobDeque* OwnDeque(bool claim);
    JobDeque* FindOwnDeque(bool claim);
    JobDeque* ClaimDeque();
    // Entries a thread took from its own deque in one go and runs next; they
    // go back to the deque if the thread stops running jobs first.
    static constexpr int kPopBatch = 4;
    struct PopBatch
    {
        JobGroup* items[kPopBatch];
        int count = 0;
    };
    // exact: look at every queued entry, not only the advertised ones.
    JobGroup* FindWork(JobDeque* own, PopBatch* batch = nullptr, bool exact = true);
    void ReturnBatch(JobDeque* own, PopBatch& batch);
    JobGroup* StealFromOthers(JobDeque* own, bool exact);
    // Unless exact, only advertised deque entries count.
    bool LooksEmpty(bool exact = true) const;
    void PushReady(JobGroup* group, JobDeque* own);
    // Returns the entries queued; adds those handed straight to idle workers to handed.
    int PushReferences(JobGroup* group, JobDeque* own, int& handed);
    // count entries were queued after handed others went straight to polling workers.
    void Wake(int count, int handed = 0);
    void WakeSleepers(int count, int handed, uint64_t idle);
    // Wakes up to count unclaimed sleepers in one call; returns how many.
    int ClaimAndWake(int count, uint64_t idle);
    // Leaves count wake-ups to the workers that take work next.
    void OweWakes(int count)
    {
        if (count > 0)
            m_WakeDebt.fetch_add(count, std::memory_order_seq_cst);
    }
    // For a parallel job of refs entries, before they are handed out or queued.
    void OweWakesAhead(uint32_t refs);
    // After its entries were queued (pushed) or handed straight to polling workers.
    void WakeForParallel(int pushed, int handed);
    void PayOwedWakes()
    {
        if (m_WakeDebt.load(std::memory_order_seq_cst) > 0)
            PayOwedWakesNow();
    }
    void PayOwedWakesNow();
    // A worker about to run work: wakes a sleeper for queued work nobody
    // awake is left to take.
    void PassWakeOn()
    {
        if (static_cast<uint32_t>(m_WorkIdle.load(std::memory_order_seq_cst)) != 0)
            PassWakeOnNow();
    }
    void PassWakeOnNow();
    // A waiter that left with a wake-up claimed for somebody else.
    void HandOnClaimedWake();
    // Whether some worker seems to be running a job right now.
    bool WorkersBusy() const;
    // Whether idle workers must not poll.
    bool Quiet() const { return m_QuietHint.load(std::memory_order_relaxed) != 0; }
    // A submission ends a quiet hint.
    void ReopenPolling()
    {
        if (Quiet())
            m_QuietHint.store(0, std::memory_order_relaxed);
    }
    // Parallel-job references handed straight to idle workers: a worker that
    // has polled for a while marks itself idle; a submitter claims idle
    // workers in one step and writes each one's inbox, which only the
    // claimer may do. A worker that stops polling unmarks itself and, if it
    // was claimed meanwhile, waits for its entry.
    // Shares 0..count-1 go out; `shares` gets a bit for each one handed.
    int HandToIdleWorkers(JobGroup* group, uint32_t count, uint32_t& shares);
    JobGroup* LeaveIdle(int worker);
    // True when the thread left with a wake-up claimed for somebody.
    bool SleepUntilWoken(const JobTicket* ticket, bool helping);

    alignas(64) std::atomic<uint64_t> m_EnqueuePos;
    alignas(64) std::atomic<uint64_t> m_DequeuePos;
    alignas(64) Cell* m_Cells;
    uint64_t m_Mask;
    int m_WorkerCount;
    int m_Options;
    int m_SpinRounds;
    int m_YieldRounds;
    uint64_t m_Serial;  // never reused, unlike the address
    JobDeque* m_Deques; // workers first, then deques that submitting threads claim
    std::atomic<uint32_t>* m_DequeOwned;
    int m_DequeCount;
    std::atomic<int> m_DequesInUse; // thieves look at deques below this index
    std::atomic<int> m_NextWorkerDeque;
    Thread** m_Threads;
    char* m_Name;
    std::atomic<int> m_QuitMode;
    std::atomic<int> m_ActiveWorkers;
    alignas(64) std::atomic<uint32_t> m_WorkEpoch; // workers and helping waiters sleep on it
    // Sleepers on m_WorkEpoch nobody has claimed yet (low half) and wake-ups
    // claimed but not yet taken by a leaving sleeper (high half). A waker moves
    // sleepers to claims in one step, so a sleeper that is already being woken
    // is never paid for twice; their sum is the number of registered sleepers.
    std::atomic<uint64_t> m_WorkIdle;
    // Wake-ups a submitter left to the next worker that takes work.
    alignas(64) std::atomic<int32_t> m_WakeDebt;
    // 1 after a quiet hint, until the next submission; idle workers then do
    // not poll.
    alignas(64) std::atomic<int32_t> m_QuietHint;
    alignas(64) std::atomic<int32_t> m_Spinners;     // idle workers still polling: they need no wake-up
    alignas(64) std::atomic<uint64_t> m_IdleWorkers; // bit i: worker i may be handed an entry
    struct Inbox;
    Inbox* m_Inboxes; // one per worker, for the first 64 workers of a queue whose waiters help
    alignas(64) std::atomic<uint32_t> m_WaitEpoch; // waiters that do not help sleep on it
    std::atomic<int32_t> m_WaitSleepers;
};

void SetJobWorkerPriority(WorkerJobQueue* queue, int priority);
