#include "engine/loading/PreloadOperationQueue.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/time/EngineClock.h"

namespace
{
PreloadModuleHooks s_Hooks;
PreloadOperationQueue* s_Queue = nullptr;
std::atomic<bool> s_Lockstep{false};
Mutex s_QueueCreation;

// Sanitizer instrumentation multiplies stack frames; the thread keeps its
// ordinary stack elsewhere.
#if defined(ORVEX_SANITIZER_BUILD)
constexpr uint32_t kStackScale = 8;
#else
constexpr uint32_t kStackScale = 1;
#endif

// Counts operations the preload thread has finished performing, so that a
// main thread waiting for all of them wakes as soon as one is handed over
// instead of sleeping out a fixed interval. The queue is one per process in
// the player; a second queue (tests) only causes an early, harmless wake.
std::mutex s_PerformedMutex;
std::condition_variable s_PerformedCondition;
uint64_t s_PerformedCount = 0;

uint64_t PerformedCount()
{
    std::lock_guard<std::mutex> guard(s_PerformedMutex);
    return s_PerformedCount;
}

void NotifyPerformed()
{
    {
        std::lock_guard<std::mutex> guard(s_PerformedMutex);
        ++s_PerformedCount;
    }
    s_PerformedCondition.notify_all();
}

// Waits until an operation is performed after `seen` was read, or the time is up.
void WaitForPerformed(uint64_t seen, std::chrono::microseconds limit)
{
    std::unique_lock<std::mutex> lock(s_PerformedMutex);
    s_PerformedCondition.wait_for(lock, limit, [seen] { return s_PerformedCount != seen; });
}

float NanosecondsToMilliseconds(uint64_t ns)
{
    return static_cast<float>(static_cast<double>(ns) * 1e-9 * 1000.0);
}
} // namespace

void SetPreloadModuleHooks(const PreloadModuleHooks& hooks)
{
    s_Hooks = hooks;
}
const PreloadModuleHooks& GetPreloadModuleHooks()
{
    return s_Hooks;
}

uint64_t PreloadClockNanoseconds()
{
    double seconds = ReadEngineClock();
    return seconds > 0.0 ? static_cast<uint64_t>(seconds * 1e9) : 0;
}

PreloadOperationQueue::PreloadOperationQueue() : m_Pending(kMemDynamicArray), m_Integrating(kMemDynamicArray)
{
    m_Thread.SetName("OrvexPreload");
    m_Thread.SetPriority(Thread::kPriorityBelowNormal);
}

PreloadOperationQueue::~PreloadOperationQueue()
{
    Stop();
}

void PreloadOperationQueue::AddOperation(PreloadManagerOperation* operation)
{
    MutexLockGuard guard(m_QueueMutex);
    operation->Retain();
    m_Pending.push_back(operation);
    m_WorkSemaphore.Signal();
}

bool PreloadOperationQueue::HasPendingOperations()
{
    MutexLockGuard guard(m_QueueMutex);
    return !m_Pending.empty() || !m_Integrating.empty();
}

int PreloadOperationQueue::BudgetForThreadPriority(int priority)
{
    switch (priority)
    {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 10;
    case 3:
        return 4;
    case 4:
        return 50;
    default:
        return 4;
    }
}

void* PreloadOperationQueue::ThreadLoop(void* param)
{
    PreloadOperationQueue& self = *static_cast<PreloadOperationQueue*>(param);
    if (s_Hooks.attachThread)
        s_Hooks.attachThread(self.m_ScriptingDomain);
    for (;;)
    {
        self.m_WorkSemaphore.WaitForSignal();
        // Whoever holds the pause mutex keeps the thread from starting the next operation.
        self.m_PauseMutex.Lock();
        self.m_PauseMutex.Unlock();
        GetEngineEventCallbacks().preloadThreadIteration().Invoke<>();
        if (s_Lockstep.load(std::memory_order_relaxed) && !self.m_Thread.IsQuitSignaled())
            self.WaitForLockstepPerform();
        if (self.m_Thread.IsQuitSignaled())
        {
            if (s_Hooks.detachThread)
                s_Hooks.detachThread();
            // A stopping main thread waits for this as for a performed operation.
            self.m_LoopReturned.store(true, std::memory_order_release);
            NotifyPerformed();
            return nullptr;
        }
        self.PerformNext();
    }
}

PreloadManagerOperation* PreloadOperationQueue::PopHighestPriority()
{
    MutexLockGuard guard(m_QueueMutex);
    if (m_Pending.empty())
        return nullptr;
    size_t chosen = 0;
    int best = m_Pending[0]->GetPriority();
    for (size_t i = 1; i < m_Pending.size(); ++i)
    {
        int priority = m_Pending[i]->GetPriority();
        if (priority > best)
        {
            best = priority;
            chosen = i;
        }
    }
    PreloadManagerOperation* operation = m_Pending[chosen];
    m_Pending.erase(m_Pending.begin() + chosen);
    m_Integrating.push_back(operation);
    return operation;
}

void PreloadOperationQueue::PerformNext()
{
    PreloadManagerOperation* operation = PopHighestPriority();
    // The leave to perform is used up only once the operation counts as
    // taken, so the main thread never lets a second one go meanwhile.
    if (s_Lockstep.load(std::memory_order_relaxed))
    {
        std::lock_guard<std::mutex> guard(m_LockstepMutex);
        m_LockstepGo = false;
    }
    if (operation == nullptr)
        return;
    operation->m_PerformStart = PreloadClockNanoseconds();
    operation->Perform();
    operation->m_PerformDuration = PreloadClockNanoseconds() - operation->m_PerformStart;
    bool canContinue = operation->CanContinueBeforeIntegration();
    operation->m_Status.store(PreloadManagerOperation::kStatusPerformed, std::memory_order_release);
    NotifyPerformed();
    if (!canContinue)
        m_IntegratedSemaphore.WaitForSignal();
}

bool PreloadOperationQueue::IntegrateStep(int flags, int budgetMs)
{
    if ((flags & kIntegrateStopping) == 0 && !m_Thread.IsRunning())
    {
        bool work;
        {
            MutexLockGuard guard(m_QueueMutex);
            work = !m_Pending.empty();
        }
        if (work)
        {
            m_ScriptingDomain = s_Hooks.rootScriptingDomain ? s_Hooks.rootScriptingDomain() : nullptr;
            m_Thread.SetScratchSize(kThreadScratchSize);
            m_LoopReturned.store(false, std::memory_order_relaxed);
            m_Thread.Run(&PreloadOperationQueue::ThreadLoop, this, kThreadStackSize * kStackScale);
        }
    }
    if (s_Hooks.asyncUploadStep)
        s_Hooks.asyncUploadStep();
    if (s_Hooks.proceduralHasPendingWork && s_Hooks.proceduralUpdate && s_Hooks.proceduralHasPendingWork())
        s_Hooks.proceduralUpdate((flags & kIntegrateStopping) != 0);

    PreloadManagerOperation* operation;
    {
        MutexLockGuard guard(m_QueueMutex);
        if (m_Integrating.empty())
            return false;
        operation = m_Integrating[0];
    }
    int32_t status = operation->GetStatus();
    uint64_t sliceStart = PreloadClockNanoseconds();
    bool sliced = operation->IntegrateTimeSliced(budgetMs);
    operation->m_TimeSlicedTotal += PreloadClockNanoseconds() - sliceStart;
    if (!sliced)
        return false;
    bool allowed = operation->GetAllowSceneActivation();
    bool forced = (flags & (kIntegrateStopping | kIntegrateWaitingAll)) != 0;
    if (status != PreloadManagerOperation::kStatusPerformed || !(forced || allowed))
        return false;

    uint64_t integrateStart = PreloadClockNanoseconds();
    {
        MutexLockGuard guard(m_QueueMutex);
        m_Integrating.erase(m_Integrating.begin());
    }
    operation->IntegrateMainThread();
    const bool threadWaits = !operation->CanContinueBeforeIntegration();
    uint64_t now = PreloadClockNanoseconds();
    operation->ReportTimes(NanosecondsToMilliseconds(operation->m_PerformDuration),
                           NanosecondsToMilliseconds(now - integrateStart),
                           NanosecondsToMilliseconds(operation->m_TimeSlicedTotal),
                           NanosecondsToMilliseconds(now - operation->m_PerformStart));
    operation->m_Status.store(PreloadManagerOperation::kStatusDone, std::memory_order_release);
    // The loading thread goes on only once the operation it waited for counts
    // as done, so what it does next sees it finished.
    if (threadWaits)
        m_IntegratedSemaphore.Signal();
    operation->InvokeCompletionEvent();
    operation->Release();
    return true;
}

void PreloadOperationQueue::UpdateOnMainThread()
{
    bool mustComplete = false;
    {
        MutexLockGuard guard(m_QueueMutex);
        for (PreloadManagerOperation* op : m_Pending)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
        for (PreloadManagerOperation* op : m_Integrating)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        WaitForAll();
        return;
    }
    if (s_Lockstep.load(std::memory_order_relaxed))
    {
        UpdateLockstep();
        GetEngineEventCallbacks().loadingStateChanged().Invoke<bool>(false);
        return;
    }
    int budget = BudgetForThreadPriority(m_Thread.GetPriority());
    uint64_t start = PreloadClockNanoseconds();
    int remaining = budget;
    while (IntegrateStep(0, remaining))
    {
        int64_t elapsedMs = static_cast<int64_t>((PreloadClockNanoseconds() - start) / 1000000);
        remaining = static_cast<int>(budget - elapsedMs);
        if (remaining <= 0)
            break;
    }
    GetEngineEventCallbacks().loadingStateChanged().Invoke<bool>(false);
}

void PreloadOperationQueue::WaitForAll()
{
    int savedPriority = m_Thread.GetPriority();
    m_Thread.SetPriority(Thread::kPriorityHigh);
    while (HasPendingOperations())
    {
        const uint64_t performedBefore = PerformedCount();
        const auto stepStart = std::chrono::steady_clock::now();
        IntegrateStep(kIntegrateWaitingAll, 16);
        if (s_Lockstep.load(std::memory_order_relaxed))
        {
            bool nothingTaken;
            {
                MutexLockGuard guard(m_QueueMutex);
                nothingTaken = m_Integrating.empty() && !m_Pending.empty();
            }
            if (nothingTaken)
                GrantLockstepPerform();
        }
        bool firstPerformed = false;
        bool anyLeft = false;
        {
            MutexLockGuard guard(m_QueueMutex);
            firstPerformed =
                !m_Integrating.empty() && m_Integrating[0]->GetStatus() == PreloadManagerOperation::kStatusPerformed;
            anyLeft = !m_Pending.empty() || !m_Integrating.empty();
        }
        // When the step integrated the last operation, nothing is left to
        // wait for, and no thread would end a wait for it.
        if (anyLeft && !firstPerformed)
        {
            // The preload thread still works on what comes next: wait for it
            // at most the 11 ms of a polling round, but no longer than it
            // takes to hand the operation over.
            WaitForPerformed(performedBefore, std::chrono::microseconds(11000));
        }
        else if (anyLeft && std::chrono::steady_clock::now() - stepStart < std::chrono::milliseconds(1))
        {
            // Performed but not finished, and the step gave up at once (it
            // waits on work elsewhere): a short pause instead of a spin.
            ThreadSleep(0.001);
        }
        GetEngineEventCallbacks().loadingStateChanged().Invoke<bool>(HasPendingOperations());
    }
    m_Thread.SetPriority(savedPriority);
}

void PreloadOperationQueue::SetLockstep(bool on)
{
    s_Lockstep.store(on, std::memory_order_relaxed);
}

void PreloadOperationQueue::GrantLockstepPerform()
{
    {
        std::lock_guard<std::mutex> guard(m_LockstepMutex);
        m_LockstepGo = true;
    }
    m_LockstepCondition.notify_all();
}

void PreloadOperationQueue::WaitForLockstepPerform()
{
    std::unique_lock<std::mutex> lock(m_LockstepMutex);
    m_LockstepCondition.wait(lock, [this] { return m_LockstepGo; });
}

void PreloadOperationQueue::UpdateLockstep()
{
    // A perform that never ends would otherwise hang the frame for good.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;)
    {
        // The thread performs nothing unless let, so everything taken is
        // performed here and integration never waits for the thread's lock.
        if (IntegrateStep(0, INT_MAX))
            continue;
        bool taken, pending;
        {
            MutexLockGuard guard(m_QueueMutex);
            taken = !m_Integrating.empty();
            pending = !m_Pending.empty();
        }
        // What is taken and not integrated waits for its activation or for
        // the next frame; with nothing taken and nothing pending, all is done.
        if (taken || !pending)
            return;
        // The integration step above started the thread if it was not running.
        const uint64_t performedBefore = PerformedCount();
        GrantLockstepPerform();
        while (PerformedCount() == performedBefore)
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                std::fprintf(stderr, "lockstep loading: an operation was not performed within a minute\n");
                return;
            }
            WaitForPerformed(performedBefore, std::chrono::microseconds(11000));
        }
    }
}

void PreloadOperationQueue::Stop()
{
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    GrantLockstepPerform();
    for (;;)
    {
        const uint64_t performedBefore = PerformedCount();
        bool integrating;
        {
            MutexLockGuard guard(m_QueueMutex);
            integrating = !m_Integrating.empty();
        }
        const bool running = m_Thread.IsRunning() && !m_LoopReturned.load(std::memory_order_acquire);
        if (!running && !integrating)
            break;
        IntegrateStep(kIntegrateStopping, INT_MAX);
        // A polling round of 10 ms at most, cut short when the thread hands
        // over an operation or leaves its loop: quitting need not wait out
        // the round.
        WaitForPerformed(performedBefore, std::chrono::microseconds(10000));
    }
    m_Thread.WaitForExit(false);
    m_WorkSemaphore.Destroy();
    m_WorkSemaphore.Create();
    MutexLockGuard guard(m_QueueMutex);
    for (PreloadManagerOperation* op : m_Pending)
    {
        op->DiscardCompletionCallback();
        op->Release();
    }
    m_Pending.clear();
    m_ScriptingDomain = nullptr;
}

PreloadOperationQueue& GetPreloadOperationQueue()
{
    MutexLockGuard guard(s_QueueCreation);
    if (s_Queue == nullptr)
        s_Queue = new PreloadOperationQueue();
    return *s_Queue;
}

PreloadOperationQueue* GetPreloadOperationQueuePtr()
{
    MutexLockGuard guard(s_QueueCreation);
    return s_Queue;
}

void StopPreloadOperationQueue()
{
    if (PreloadOperationQueue* queue = GetPreloadOperationQueuePtr())
        queue->Stop();
}

void DestroyPreloadOperationQueue()
{
    PreloadOperationQueue* queue = GetPreloadOperationQueuePtr();
    if (queue == nullptr)
        return;
    queue->Stop();
    {
        MutexLockGuard guard(s_QueueCreation);
        s_Queue = nullptr;
    }
    delete queue;
}
