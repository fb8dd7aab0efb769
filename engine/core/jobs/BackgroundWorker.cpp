/*
 * Runs long tasks on a lazily started thread pool and hands small completion tasks back to the
 * main thread. Submit goes through StartedQueue, which creates the queue under m_StartLock on
 * first use, and runs the task inline when no worker can take it. PostToMainThread and
 * RunMainThreadTasks share two recycled task arrays under m_TaskLock, which is never held while a
 * task runs.
 */
#include "engine/core/jobs/BackgroundWorker.h"

#include "engine/core/jobs/WorkerJobQueue.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"

#include <atomic>

namespace
{
std::atomic<BackgroundWorker*> s_BackgroundWorker{nullptr};
}

BackgroundWorker::BackgroundWorker(int threadCount)
    : m_ThreadCount(threadCount < 1 ? 1 : threadCount), m_Queue(nullptr), m_Stopped(false), m_Posted(nullptr),
      m_PostedCount(0), m_PostedCapacity(0), m_Running(nullptr), m_RunningCapacity(0)
{
}

BackgroundWorker::~BackgroundWorker()
{
    DeleteWithLabel(m_Queue.load(std::memory_order_acquire), kMemBackgroundJobs);
    FreeWithLabel(m_Posted, kMemBackgroundJobs);
    FreeWithLabel(m_Running, kMemBackgroundJobs);
}

WorkerJobQueue* BackgroundWorker::StartedQueue()
{
    // Once the queue exists, callers skip the lock; this acquire load pairs with the release store
    // below, so they see a fully built queue. The pointer stays set after Stop, so null means
    // stopped before any start.
    if (WorkerJobQueue* queue = m_Queue.load(std::memory_order_acquire))
        return queue;
    MutexLockGuard guard(m_StartLock);
    if (m_Stopped)
        return nullptr;
    // Looked up again under the lock, since another thread may have started the queue since the
    // first check.
    WorkerJobQueue* queue = m_Queue.load(std::memory_order_relaxed);
    if (queue == nullptr)
    {
        // Background tasks may block for long: waiters never run them, and
        // idle threads go straight to sleep instead of spinning.
        queue = NewWithLabel(WorkerJobQueue, kMemBackgroundJobs, m_ThreadCount, kBackgroundWorkerScratchSize, -1,
                             WorkerJobQueue::kOptionNone, "BackgroundWorker", "BackgroundWorker",
                             static_cast<int>(Thread::kPriorityLow), 0);
        m_Queue.store(queue, std::memory_order_release);
    }
    return queue;
}

int BackgroundWorker::GetStartedThreadCount() const
{
    WorkerJobQueue* queue = m_Queue.load(std::memory_order_acquire);
    return queue ? queue->GetActiveWorkerCount() : 0;
}

JobTicket BackgroundWorker::Submit(JobFunc func, void* userData)
{
    WorkerJobQueue* queue = StartedQueue();
    // A queue that was started and then stopped is still returned, but has no active workers, so
    // both conditions are needed. The empty ticket tells the caller that the task has already
    // finished.
    if (queue == nullptr || queue->GetActiveWorkerCount() == 0)
    {
        func(userData);
        return JobTicket();
    }
    return queue->ScheduleJob(func, userData);
}

void BackgroundWorker::Stop()
{
    WorkerJobQueue* queue;
    {
        MutexLockGuard guard(m_StartLock);
        // Set under the start lock, so a racing first Submit either has its queue seen here and
        // drained, or finds m_Stopped and starts none.
        m_Stopped = true;
        queue = m_Queue.load(std::memory_order_acquire);
    }
    // Never started: there is nothing to finish and no thread to join.
    if (queue != nullptr)
        queue->Shutdown(WorkerJobQueue::kShutdownDrain);
}

void BackgroundWorker::Grow(Task*& tasks, int& capacity, int needed)
{
    if (needed <= capacity)
        return;
    // Doubles from at least 16 until the need fits: needed 17 at capacity 16 gives 32. The caller
    // holds m_TaskLock, as the array may move.
    int fresh = capacity < 16 ? 16 : capacity * 2;
    while (fresh < needed)
        fresh *= 2;
    tasks = static_cast<Task*>(ReallocateWithLabel(tasks, sizeof(Task) * static_cast<size_t>(fresh),
                                                   kDefaultMemoryAlignment, kMemBackgroundJobs, 0, __FILE__, __LINE__));
    capacity = fresh;
}

void BackgroundWorker::PostToMainThread(JobFunc func, void* userData)
{
    MutexLockGuard guard(m_TaskLock);
    Grow(m_Posted, m_PostedCapacity, m_PostedCount + 1);
    m_Posted[m_PostedCount].func = func;
    m_Posted[m_PostedCount].userData = userData;
    ++m_PostedCount;
}

void BackgroundWorker::RunMainThreadTasks()
{
    Task* tasks;
    int count;
    int capacity;
    {
        // Swap the lists so posting never waits for tasks to run.
        MutexLockGuard guard(m_TaskLock);
        if (m_PostedCount == 0)
            return;
        tasks = m_Posted;
        count = m_PostedCount;
        capacity = m_PostedCapacity;
        // Posts made while these tasks run go into the block recycled from an earlier run, or a
        // new one if there is none.
        m_Posted = m_Running;
        m_PostedCapacity = m_RunningCapacity;
        m_PostedCount = 0;
        m_Running = nullptr;
        m_RunningCapacity = 0;
    }
    for (int i = 0; i < count; ++i)
        tasks[i].func(tasks[i].userData);
    MutexLockGuard guard(m_TaskLock);
    // Keep the larger block for the next frame; free the other.
    if (m_Running == nullptr)
    {
        // m_Running was emptied above, so it is set here only if another call finished meanwhile,
        // such as one made by a task; then this block is freed instead.
        m_Running = tasks;
        m_RunningCapacity = capacity;
    }
    else
        FreeWithLabel(tasks, kMemBackgroundJobs);
}

BackgroundWorker* GetBackgroundWorker()
{
    return s_BackgroundWorker.load(std::memory_order_acquire);
}

void CreateBackgroundWorker()
{
    if (GetBackgroundWorker() != nullptr)
        return;
    s_BackgroundWorker.store(NewWithLabel(BackgroundWorker, kMemBackgroundJobs), std::memory_order_release);
}

void DestroyBackgroundWorker()
{
    // The global pointer is cleared before deletion, so GetBackgroundWorker already returns null
    // while the destructor runs.
    DeleteWithLabel(s_BackgroundWorker.exchange(nullptr, std::memory_order_acq_rel), kMemBackgroundJobs);
}
