#include "engine/web/analytics/CloudJobScheduler.h"

#include <chrono>
#include <thread>

#include "engine/core/jobs/WorkerJobQueue.h"

namespace OrvexEngine
{
namespace CloudWebService
{
CloudJobScheduler::CloudJobScheduler()
    : m_Queue(NewWithLabelImpl<WorkerJobQueue>(kMemCloudService, 16, __FILE__, __LINE__, 1, kScratchBytes, -1, 0,
                                               "CloudJobScheduler", "Worker Thread"))
{
    // Analytics work is never urgent: below normal, so it yields to the game.
    m_Queue->SetWorkerPriority(1);
}

CloudJobScheduler::~CloudJobScheduler()
{
    Shutdown();
    DeleteWithLabel(m_Queue, kMemCloudService);
}

bool CloudJobScheduler::ScheduleJob(Job job, void* userData)
{
    std::lock_guard<std::mutex> hold(m_ScheduleLock);
    if (!m_Running.load())
        return false;
    m_Queue->ScheduleJob(job, userData);
    return true;
}

void CloudJobScheduler::Shutdown()
{
    bool wasRunning;
    {
        std::lock_guard<std::mutex> hold(m_ScheduleLock);
        wasRunning = m_Running.exchange(false);
    }
    // Outside the lock: the queued jobs still run and may try to schedule
    // more, which is refused.
    if (wasRunning)
        m_Queue->Shutdown(WorkerJobQueue::kShutdownDrain);
}

void CloudJobScheduler::WaitIdle()
{
    std::atomic<bool> done{false};
    if (!ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &done))
        return;
    while (!done.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace CloudWebService
} // namespace OrvexEngine
