#pragma once
// What binds the physics kit to the engine: its memory comes from the memory
// manager under "Physics", its messages go to the log with a fixed prefix, its
// tasks run as engine jobs, and the end of a step is a completion task the main
// thread waits on while it runs jobs itself.
#include <atomic>

#include "platform/physkit/PhysKit.h"

class NovodexAllocator final : public physkit::AllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
};

class ErrorStream final : public physkit::ErrorCallback
{
public:
    void reportError(int32_t code, const char* message, const char* file, int line) override;
};

class PhysxJobDispatcher final : public physkit::CpuDispatcher
{
public:
    void submitTask(physkit::BaseTask& task) override;
    uint32_t getWorkerCount() const override;
};

class CompletionTask final : public physkit::LightCpuTask
{
public:
    void Prepare(physkit::Scene& scene);
    void run() override { m_Completed.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }
    // Runs pending jobs until the task has run; never sleeps.
    bool WaitForCompletion();
    bool IsCompleted() const { return m_Completed.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_Completed{false};
    physkit::Scene* m_Scene = nullptr;
};

NovodexAllocator& GetKitAllocator();
ErrorStream& GetErrorStream();
PhysxJobDispatcher& GetJobDispatcher();
CompletionTask& GetCompletionTask();

// The scene-query interface published for other modules (IRaycast).
void InstallRaycastInterface();
void RemoveRaycastInterface();
