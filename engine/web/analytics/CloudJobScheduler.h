#pragma once
// The analytics service's job queue: one worker thread ("Worker Thread") of
// the queue "CloudJobScheduler", so its jobs run one at a time in the order
// they were scheduled.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <utility>

#include "engine/core/memory/MemoryManager.h"

class WorkerJobQueue;

namespace OrvexEngine
{
namespace CloudWebService
{
class ICloudJobScheduler
{
public:
    typedef void (*Job)(void* userData);
    virtual bool ScheduleJob(Job job, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;

    // A callable run as one job; it is freed after it ran.
    template <typename F> bool Schedule(F f)
    {
        struct Closure
        {
            F f;
            static void Run(void* self)
            {
                Closure* c = static_cast<Closure*>(self);
                c->f();
                DeleteWithLabel(c, kMemCloudService);
            }
        };
        Closure* c = NewWithLabelImpl<Closure>(kMemCloudService, 16, __FILE__, __LINE__, Closure{std::move(f)});
        if (ScheduleJob(&Closure::Run, c))
            return true;
        DeleteWithLabel(c, kMemCloudService);
        return false;
    }
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    static constexpr size_t kScratchBytes = 32 * 1024;
    CloudJobScheduler();
    ~CloudJobScheduler() override;
    bool ScheduleJob(Job job, void* userData) override;
    // Lets the queued jobs finish and stops the worker; later jobs are refused.
    void Shutdown();
    // Blocks until every job scheduled before the call has run (tests, shut-down).
    void WaitIdle();

private:
    WorkerJobQueue* m_Queue;
    std::atomic<bool> m_Running{true};
    // Held while a job is handed to the queue and while the scheduler stops
    // taking jobs: a web request's completion may schedule from another
    // thread just as the service shuts the queue down.
    std::mutex m_ScheduleLock;
};
} // namespace CloudWebService
} // namespace OrvexEngine
