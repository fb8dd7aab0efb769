#pragma once
// Long-running background work (web requests, analytics, file work): a pool of
// "BackgroundWorker" threads at background priority, plus a list of small
// completion tasks that any thread posts and the main thread runs once per
// frame, in posting order.
//
// The threads start with the first submitted task: most runs (a player that
// makes no web request, a short start-up) never submit one, and a pool of
// idle low-priority threads costs their creation at start and, worse, their
// join at exit, where a loaded machine may schedule them late.
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/threads/Mutex.h"

#include <atomic>

class WorkerJobQueue;

class BackgroundWorker
{
public:
    static constexpr int kDefaultThreadCount = 16;

    explicit BackgroundWorker(int threadCount = kDefaultThreadCount);
    // Finishes submitted tasks; main-thread tasks not yet run are dropped.
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Runs func(userData) once on one of the threads; tasks of one submitter may
    // run on different threads and overlap. The handle can be waited for.
    JobTicket Submit(JobFunc func, void* userData);
    // Any thread: queues func(userData) for the next RunMainThreadTasks.
    void PostToMainThread(JobFunc func, void* userData);
    // Main thread, once per frame: runs every task posted before the call, in
    // posting order. Tasks posted while they run wait for the next frame.
    void RunMainThreadTasks();
    // Lets submitted tasks finish and stops the threads; later submissions run
    // on the submitting thread.
    void Stop();
    // The pool's size, whether or not its threads have started yet.
    int GetThreadCount() const { return m_ThreadCount; }
    // Threads running now: 0 before the first submission and after Stop.
    int GetStartedThreadCount() const;

private:
    struct Task
    {
        JobFunc func;
        void* userData;
    };
    void Grow(Task*& tasks, int& capacity, int needed);
    // The queue, started on first use; null once stopped.
    WorkerJobQueue* StartedQueue();

    int m_ThreadCount;
    std::atomic<WorkerJobQueue*> m_Queue;
    Mutex m_StartLock; // guards starting the queue and m_Stopped
    bool m_Stopped;
    Mutex m_TaskLock;
    Task* m_Posted;
    int m_PostedCount;
    int m_PostedCapacity;
    Task* m_Running; // recycled storage of the previous frame's list
    int m_RunningCapacity;
};

// The process-wide worker made by InitializeJobSystem (null before and after).
BackgroundWorker* GetBackgroundWorker();
void CreateBackgroundWorker();
void DestroyBackgroundWorker();
