// Render jobs: their arguments' references, how many there are, and the
// executor that runs them on job workers into recording devices and plays the
// recordings on the real device in order.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecorder.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
struct RenderThreadRequest
{
    void (*function)(void*);
    void* user;
    bool done;
};

// The state of one ExecuteAsyncCommands call, shared by its jobs.
struct Executor
{
    std::mutex lock;
    std::condition_variable wake;
    std::thread::id renderThread;
    dynamic_array<RenderThreadRequest*> requests{kMemTempJobAlloc};
};

// The executor running now (one at a time: the main thread runs them).
std::atomic<Executor*> s_Executor{nullptr};

struct RenderJob
{
    GfxDeviceAsyncCommand::JobFunction function;
    GfxDeviceAsyncCommand::ArgScratch* scratch;
    GfxDeviceAsyncCommand::Arg* arg;
    Executor* executor;
    bool done;
};

void RunRenderJob(void* user)
{
    RenderJob& job = *static_cast<RenderJob*>(user);
    GfxDevice* previous = GetGfxDevicePtr();
    SetThreadGfxDevice(job.scratch->device);
    job.function(*job.scratch, *job.arg);
    SetThreadGfxDevice(previous == GetRealGfxDevicePtr() ? nullptr : previous);
    {
        std::lock_guard<std::mutex> guard(job.executor->lock);
        job.done = true;
    }
    job.executor->wake.notify_all();
}

void ServeRequests(Executor& executor, std::unique_lock<std::mutex>& held)
{
    while (!executor.requests.empty())
    {
        RenderThreadRequest* request = executor.requests.back();
        executor.requests.pop_back();
        held.unlock();
        request->function(request->user);
        held.lock();
        request->done = true;
    }
    executor.wake.notify_all();
}
} // namespace

void GfxDeviceAsyncCommand::AddRef(Arg& arg)
{
    arg.refCount.fetch_add(1, std::memory_order_relaxed);
}

void GfxDeviceAsyncCommand::Release(Arg* arg)
{
    if (!arg || arg->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The acquire half orders every holder's writes before the destruction.
    const MemoryLabel label = arg->label;
    arg->~Arg();
    ORVEX_FREE(label, arg);
}

void RunOnRenderThread(void (*function)(void* user), void* user)
{
    Executor* executor = s_Executor.load(std::memory_order_acquire);
    if (!executor || executor->renderThread == std::this_thread::get_id())
    {
        function(user);
        return;
    }
    RenderThreadRequest request = {function, user, false};
    std::unique_lock<std::mutex> held(executor->lock);
    executor->requests.push_back(&request);
    executor->wake.notify_all();
    executor->wake.wait(held, [&] { return request.done; });
}

void GfxDevice::SyncAsyncCommands()
{
    // A job's own recording device, and the thread that plays the jobs'
    // recordings, are the ones the executor waits for: they never wait.
    if (IsRecordingDevice())
        return;
    for (Executor* running = s_Executor.load(std::memory_order_acquire);
         running && running->renderThread != std::this_thread::get_id();
         running = s_Executor.load(std::memory_order_acquire))
        s_Executor.wait(running, std::memory_order_acquire);
    // With graphics jobs this is the frame's sync point: no job looks
    // anything up now.
    if (!ShouldAdvanceDynamicVBOFrame())
        OnFrameSyncPoint();
}

int GfxDevice::GetRenderJobCount(uint32_t) const
{
    return std::max(1, JobQueueWorkerCount());
}

void GfxDevice::ExecuteAsyncCommands(int jobCount, GfxDeviceAsyncCommand::JobFunction function,
                                     GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                                     GfxDeviceAsyncCommand::Arg& arg, const JobTicket& dependency)
{
    if (jobCount <= 0 || !function || !scratches)
        return;
    GfxDeviceAsyncCommand::AddRef(arg);
    for (int i = 0; i < jobCount; ++i)
        GfxDeviceAsyncCommand::AddRef(*scratches[i]);
    WaitForJobTicketKeep(dependency);
    // The render jobs may draw chunks that geometry jobs fill: those are
    // complete and released before any job records a draw of them.
    FinishDynamicVBOGeometryJob();

    // One job, no workers, or already inside another executor: the jobs run
    // here, one after another, straight on this device.
    if (jobCount == 1 || JobQueueWorkerCount() == 0 || s_Executor.load(std::memory_order_acquire) != nullptr ||
        IsRecordingDevice())
    {
        for (int i = 0; i < jobCount; ++i)
        {
            scratches[i]->device = this;
            function(*scratches[i], arg);
            scratches[i]->ReleaseJobResources();
            GfxDeviceAsyncCommand::Release(scratches[i]);
        }
        GfxDeviceAsyncCommand::Release(&arg);
        return;
    }

    Executor executor;
    executor.renderThread = std::this_thread::get_id();
    dynamic_array<RenderJob> jobs(kMemTempJobAlloc);
    dynamic_array<JobListEntry> entries(kMemTempJobAlloc);
    jobs.resize_uninitialized(size_t(jobCount));
    entries.resize_uninitialized(size_t(jobCount));
    for (int i = 0; i < jobCount; ++i)
    {
        scratches[i]->device = NewWithLabel(GfxDeviceRecorder, kMemTempJobAlloc, *this);
        jobs[size_t(i)] = {function, scratches[i], &arg, &executor, false};
        entries[size_t(i)] = {&RunRenderJob, &jobs[size_t(i)]};
    }
    s_Executor.store(&executor, std::memory_order_release);
    JobTicket ticket;
    SubmitJobListNoDependency(ticket, entries.data(), jobCount);

    // Each recording is played as soon as it and those before it are done;
    // meanwhile this thread serves the jobs' requests and helps with jobs.
    int next = 0;
    std::unique_lock<std::mutex> held(executor.lock);
    while (next < jobCount)
    {
        ServeRequests(executor, held);
        if (jobs[size_t(next)].done)
        {
            held.unlock();
            auto* recorder = static_cast<GfxDeviceRecorder*>(scratches[next]->device);
            recorder->Replay(*this);
            ++m_Counters.recordedRenderJobs;
            DeleteWithLabel(recorder, kMemTempJobAlloc);
            scratches[next]->device = nullptr;
            scratches[next]->ReleaseJobResources();
            GfxDeviceAsyncCommand::Release(scratches[next]);
            ++next;
            held.lock();
            continue;
        }
        held.unlock();
        const bool helped = ExecuteOneJobIfAny();
        held.lock();
        if (!helped)
            executor.wake.wait(held, [&] { return jobs[size_t(next)].done || !executor.requests.empty(); });
    }
    held.unlock();
    WaitForJobTicket(ticket);
    s_Executor.store(nullptr, std::memory_order_release);
    s_Executor.notify_all();
    GfxDeviceAsyncCommand::Release(&arg);
}
