#pragma once
// The threads the GI kit runs its tasks on: "EnlightenWorker" threads, each
// started by its start semaphore with one task and answering on its done
// semaphore once the task has run to its end.
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"
#include "platform/gikit/GIKit.h"

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;
    void Release() override;
    void CreateThreads() override;
    void DestroyThreads() override;
    int32_t GetThreadCount() override { return m_ThreadCount; }
    void RunTasks(Enlighten::Task* tasks, int32_t count) override;

private:
    struct PerThread
    {
        Thread* thread = nullptr;
        Enlighten::Task* task = nullptr;
        Semaphore start, done;
    };
    static void* ThreadBody(void* data);
    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<PerThread*> m_Data;
};
