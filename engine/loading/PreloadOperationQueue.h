#pragma once
// Loading work split between one background thread, "OrvexPreload", which
// performs one operation at a time (highest priority first), and the main
// thread, which integrates the performed operations one after another in
// small steps within a per-frame budget.
//
// An operation's life: pending (status 0) -> taken by the thread and
// performed -> status 1 -> integrated in slices, possibly while still being
// performed -> IntegrateMainThread -> status 2, completion delivered, the
// queue's reference dropped. Only the first taken operation is ever
// integrated, so a performed operation whose scene activation is held back
// keeps everything behind it waiting.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"
#include "engine/loading/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status : int32_t
    {
        kStatusPending = 0,
        kStatusPerformed = 1,
        kStatusDone = 2,
    };

    explicit PreloadManagerOperation(MemoryLabel label) : AsyncOperation(label) {}

    bool IsDone() override { return GetStatus() == kStatusDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    virtual void ReportTimes(float performMs, float integrateMs, float timeSlicedMs, float totalMs) {}
    // Preload thread.
    virtual void Perform() = 0;
    // Main thread; true when nothing is left to integrate in slices.
    virtual bool IntegrateTimeSliced(int budgetMs) = 0;
    // Main thread; runs once, after which the operation is done.
    virtual void IntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() { return false; }
    // False makes the preload thread wait after Perform until this operation
    // has been integrated.
    virtual bool CanContinueBeforeIntegration() { return true; }
    virtual CoreString GetDebugName() { return CoreString(); }

    int32_t GetStatus() const { return m_Status.load(std::memory_order_acquire); }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    std::atomic<float>& ProgressField() { return m_Progress; }

private:
    friend class PreloadOperationQueue;
    std::atomic<int32_t> m_Status{kStatusPending};
    // Nanoseconds of the engine clock.
    uint64_t m_PerformStart = 0;
    uint64_t m_TimeSlicedTotal = 0;
    uint64_t m_PerformDuration = 0;
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

class PreloadOperationQueue
{
public:
    enum IntegrateFlags
    {
        kIntegrateStopping = 1,   // the thread is not started; activation is not waited for
        kIntegrateWaitingAll = 2, // activation is not waited for
    };
    static constexpr uint32_t kThreadStackSize = 0x20000;
    static constexpr size_t kThreadScratchSize = 0x40000;

    PreloadOperationQueue();
    ~PreloadOperationQueue();
    PreloadOperationQueue(const PreloadOperationQueue&) = delete;
    PreloadOperationQueue& operator=(const PreloadOperationQueue&) = delete;

    // Any thread: takes one reference and queues the operation. The thread is
    // started by the next main-thread step, never by adding.
    void AddOperation(PreloadManagerOperation* operation);
    // The player-loop step.
    void UpdateOnMainThread();
    // Tries to finish the first taken operation; true when one was finished.
    bool IntegrateStep(int flags, int budgetMs);
    void WaitForAll();
    bool HasPendingOperations();
    // Stops the thread, integrates what it took and releases what it never
    // performed without delivering their completion.
    void Stop();

    // The per-frame integration budget for a preload-thread priority.
    static int BudgetForThreadPriority(int priority);

    // Lockstep loading, for scripted runs that must come out alike on any
    // machine: the thread performs one operation only when the main thread
    // lets it, and the main thread's step waits for that operation and then
    // integrates it without a time budget. A load then ends at a frame that
    // follows the frames alone, not the machine's speed. Operations go one at
    // a time: one held back from activation keeps those behind it from being
    // performed as well. Set before the first load.
    static void SetLockstep(bool on);
    Thread& GetThread() { return m_Thread; }

private:
    static void* ThreadLoop(void* self);
    void PerformNext();
    // Lockstep: the main thread lets the thread take one operation, and the
    // thread waits for that before each one.
    void GrantLockstepPerform();
    void WaitForLockstepPerform();
    void UpdateLockstep();
    PreloadManagerOperation* PopHighestPriority();

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegratedSemaphore;
    Mutex m_QueueMutex;
    Mutex m_PauseMutex;
    dynamic_array<PreloadManagerOperation*> m_Pending;
    dynamic_array<PreloadManagerOperation*> m_Integrating;
    void* m_ScriptingDomain = nullptr;
    // Set by the thread as its loop returns, a moment before it stops
    // counting as running: enough for a stopping main thread to join it.
    std::atomic<bool> m_LoopReturned{false};
    std::mutex m_LockstepMutex;
    std::condition_variable m_LockstepCondition;
    bool m_LockstepGo = false;
};

PreloadOperationQueue& GetPreloadOperationQueue();
PreloadOperationQueue* GetPreloadOperationQueuePtr();
void StopPreloadOperationQueue();
void DestroyPreloadOperationQueue();

// Subsystems built apart from loading reach into the preload steps through
// these hooks; an absent hook means the subsystem is absent.
struct PreloadModuleHooks
{
    // Graphics device: the time-sliced asynchronous texture-upload step (it
    // reads the current quality level's upload slice and buffer size).
    void (*asyncUploadStep)() = nullptr;
    // Procedural materials: load generation, pending work, update step.
    void (*incrementProceduralLoadGeneration)() = nullptr;
    bool (*proceduralHasPendingWork)() = nullptr;
    void (*proceduralUpdate)(bool stopping) = nullptr;
    // Textures read from disk whose pixel data waits for its upload: false
    // when nothing is pending, else the upload record and the ticket taken.
    bool (*pendingTextureUpload)(Object* texture, void** record, uint64_t* ticket) = nullptr;
    // Whether the upload behind (record, ticket) has finished or failed.
    bool (*textureUploadFinished)(void* record, uint64_t ticket) = nullptr;
    // Scripting: the root domain, and attaching/detaching the preload thread.
    void* (*rootScriptingDomain)() = nullptr;
    void (*attachThread)(void* domain) = nullptr;
    void (*detachThread)() = nullptr;
};
void SetPreloadModuleHooks(const PreloadModuleHooks& hooks);
const PreloadModuleHooks& GetPreloadModuleHooks();

// Nanoseconds of the engine clock (so a virtual clock drives every budget).
uint64_t PreloadClockNanoseconds();
