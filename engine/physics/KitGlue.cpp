/*
 * Adapts the kit's callbacks for memory, messages and tasks to engine services, with one static
 * instance of each adapter created on first use. For a step, Prepare arms the completion task, kit
 * tasks run as jobs, and WaitForCompletion returns once that task has run.
 */
#include "engine/physics/KitGlue.h"

#include <cstdio>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/physics/PhysicsManager.h"

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return AllocateWithLabel(size, 16, kMemPhysics, 0, __FILE__, __LINE__);
}

void NovodexAllocator::deallocate(void* pointer)
{
    // Must name the same label that allocate used.
    FreeWithLabel(pointer, kMemPhysics);
}

void ErrorStream::reportError(int32_t code, const char* message, const char* file, int line)
{
    if (code == physkit::kErrorDebugWarning || code == physkit::kErrorPerfWarning)
        return;
    // Once physics is initialized the manager's setting can silence errors too; before that they
    // are logged regardless.
    if (GetPhysicsGlobals().initialized)
    {
        PhysicsManager* manager = PhysicsManager::Get();
        if (manager && !manager->GetReportKitErrors())
            return;
    }
    char text[10240];
    std::snprintf(text, sizeof text, "[Physics.PhysX] %s", message ? message : "");
    text[sizeof text - 1] = 0;
    if (code == physkit::kErrorDebugInfo)
        LogReport(text, 0, "", 0, kLogModeLog);
    else
        LogReport(text, 0, file ? file : "", line, kLogModeError);
}

namespace
{
void RunKitTask(void* userData)
{
    physkit::BaseTask* task = static_cast<physkit::BaseTask*>(userData);
    task->run();
    // The release has to follow run, since the task may not be used afterwards.
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(physkit::BaseTask& task)
{
    JobTicket ticket;
    SubmitJob(ticket, &RunKitTask, &task, 1);
}

uint32_t PhysxJobDispatcher::getWorkerCount() const
{
    // With 3 queue workers this reports 4; a thread in WaitForCompletion runs jobs as well.
    return static_cast<uint32_t>(JobQueueWorkerCount() + 1);
}

void CompletionTask::Prepare(physkit::Scene& scene)
{
    m_Scene = &scene;
    // Cleared before the continuation is set, or a wait could end on the previous step's flag.
    m_Completed.store(false, std::memory_order_release);
    setContinuation(*scene.getTaskManager(), nullptr);
}

bool CompletionTask::WaitForCompletion()
{
    while (!IsCompleted())
        ExecuteOneJobIfAny();
    return true;
}

NovodexAllocator& GetKitAllocator()
{
    static NovodexAllocator allocator;
    return allocator;
}

ErrorStream& GetErrorStream()
{
    static ErrorStream stream;
    return stream;
}

PhysxJobDispatcher& GetJobDispatcher()
{
    static PhysxJobDispatcher dispatcher;
    return dispatcher;
}

CompletionTask& GetCompletionTask()
{
    static CompletionTask task;
    return task;
}
