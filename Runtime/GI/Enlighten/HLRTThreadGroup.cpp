/*
 * Runs kit tasks on a fixed set of workers, with a start and a done semaphore per worker as the
 * handshake. RunTasks hands out at most one task per worker, runs the rest on the calling thread,
 * then waits for the workers it used. Workers exist only between CreateThreads and DestroyThreads.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"

// Zero or a negative count becomes 1; no thread starts yet.
HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount > 0 ? threadCount : 1) {}

HLRTThreadGroup::~HLRTThreadGroup()
{
    DestroyThreads();
}

void HLRTThreadGroup::Release()
{
    DeleteWithLabel(this, kMemGI);
}

void* HLRTThreadGroup::ThreadBody(void* data)
{
    auto* self = static_cast<PerThread*>(data);
    self->thread->SetPriority(Thread::kPriorityBelowNormal);
    ConsolePrintf("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)(uintptr_t)self->thread,
                  self->thread->GetPriority());
    while (!self->thread->IsQuitSignaled())
    {
        self->start.WaitForSignal();
        // DestroyThreads wakes the worker through the same semaphore, so quitting is checked
        // before a task is looked for.
        if (self->thread->IsQuitSignaled())
            break;
        if (self->task)
            Enlighten::RunTaskToEnd(*self->task);
        self->task = nullptr;
        // Must come before done is signalled: after that RunTasks can return and a new call can
        // signal start, which a later reset would wipe out.
        self->start.Reset();
        self->done.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::CreateThreads()
{
    DestroyThreads();
    m_Threads.resize_initialized(size_t(m_ThreadCount), nullptr);
    m_Data.resize_initialized(size_t(m_ThreadCount), nullptr);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[size_t(i)] = NewWithLabel(Thread, kMemGI);
        m_Data[size_t(i)] = NewWithLabel(PerThread, kMemGI);
    }
    ConsolePrintf("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        PerThread* data = m_Data[size_t(i)];
        data->task = nullptr;
        // Set before Run, because ThreadBody uses it at once.
        data->thread = m_Threads[size_t(i)];
        data->start.Reset();
        data->thread->SetName("EnlightenWorker");
        data->thread->Run(&ThreadBody, data, 0, Thread::kAnyProcessor);
    }
}

void HLRTThreadGroup::DestroyThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        // The quit flag goes up before the wake, or the worker could miss it and wait again for
        // good.
        m_Threads[i]->SignalQuit();
        m_Data[i]->start.Signal();
        m_Threads[i]->WaitForExit(false);
    }
    for (Thread* t : m_Threads)
        DeleteWithLabel(t, kMemGI);
    for (PerThread* d : m_Data)
        DeleteWithLabel(d, kMemGI);
    m_Threads.clear();
    m_Data.clear();
}

void HLRTThreadGroup::RunTasks(Enlighten::Task* tasks, int32_t count)
{
    // With 5 tasks and 3 workers, tasks 0 to 2 go to workers and 3 and 4 run here; with no workers
    // all run here.
    const int32_t used = count < int32_t(m_Data.size()) ? count : int32_t(m_Data.size());
    for (int32_t i = 0; i < used; ++i)
    {
        m_Data[size_t(i)]->task = &tasks[i];
        // Reset before the start signal, so that a quick worker's answer is not lost.
        m_Data[size_t(i)]->done.Reset();
        m_Data[size_t(i)]->start.Signal();
    }
    // Tasks beyond the threads run here.
    for (int32_t i = used; i < count; ++i)
        Enlighten::RunTaskToEnd(tasks[i]);
    for (int32_t i = 0; i < used; ++i)
        m_Data[size_t(i)]->done.WaitForSignal();
}
