/*
 * Runs blocks either on the main run loop or on a worker thread owned by the queue, and lets a
 * caller wait until none is left. Adding a block raises m_Pending under m_Mutex; whoever runs the
 * block lowers it afterwards and wakes the waiters at zero. Condition, at the end, lends its
 * already locked mutex to the standard wait calls.
 */
#include "platform/foundation/OperationQueue.h"

#include "platform/darwin/Dispatch.h"

#include <chrono>

namespace plat::ns
{
std::shared_ptr<OperationQueue> OperationQueue::MainQueue()
{
    static std::shared_ptr<OperationQueue> q(new OperationQueue(true));
    return q;
}

OperationQueue::OperationQueue() : OperationQueue(false) {}

OperationQueue::OperationQueue(bool main) : m_Main(main)
{
    if (!m_Main)
        m_Thread = std::thread([this] { run(); });
}

OperationQueue::~OperationQueue()
{
    if (m_Main)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Cv.notify_all();
    // run() returns only once m_Queue is empty, so this join also waits for blocks still queued.
    m_Thread.join();
}

void OperationQueue::addOperation(Block block)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Counted before the block is handed over, so a waiter can't see zero while it is still
        // due to run.
        ++m_Pending;
        if (!m_Main)
            m_Queue.push_back(std::move(block));
    }
    if (!m_Main)
    {
        m_Cv.notify_one();
        return;
    }
    darwin::MainQueueAsync(
        [this, b = std::move(block)]
        {
            if (b)
                b();
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (--m_Pending == 0)
                m_IdleCv.notify_all();
        });
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_IdleCv.wait(lock, [&] { return m_Pending == 0; });
}

void OperationQueue::run()
{
    for (;;)
    {
        Block b;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Cv.wait(lock, [&] { return m_Stop || !m_Queue.empty(); });
            // Past the wait, an empty queue can only mean m_Stop.
            if (m_Queue.empty())
                return;
            b = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        // Runs without the lock, so a block may itself add operations to this queue.
        if (b)
            b();
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (--m_Pending == 0)
            m_IdleCv.notify_all();
    }
}

void Condition::wait()
{
    std::unique_lock<std::mutex> lock(m_Mutex, std::adopt_lock);
    m_Cv.wait(lock);
    // Gives up ownership without unlocking; otherwise the destructor would unlock a mutex the
    // caller still expects to hold.
    lock.release();
}

bool Condition::waitFor(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex, std::adopt_lock);
    bool signalled = m_Cv.wait_for(lock, std::chrono::duration<double>(seconds)) == std::cv_status::no_timeout;
    lock.release();
    return signalled;
}
} // namespace plat::ns
