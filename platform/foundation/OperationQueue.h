#pragma once
// Operation queues: the main queue runs its operations on the main run loop;
// a created queue runs them one after another on its own thread, in the order
// added (the callers here need serial delegate delivery, nothing wider).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat::ns
{
class OperationQueue
{
public:
    using Block = std::function<void()>;

    static std::shared_ptr<OperationQueue> MainQueue();
    OperationQueue();
    ~OperationQueue(); // finishes the queued operations, then stops its thread
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(Block block);
    // Blocks until every operation added so far has run. On the main queue
    // this must be called off the main thread (as on the platform).
    void waitUntilAllOperationsAreFinished();
    bool isMainQueue() const { return m_Main; }

private:
    explicit OperationQueue(bool main);
    void run();

    bool m_Main;
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::condition_variable m_IdleCv;
    std::deque<Block> m_Queue;
    size_t m_Pending = 0;
    bool m_Stop = false;
    std::thread m_Thread;
};

// A lock with a condition, used as one object: lock(), then wait() or
// signal()/broadcast(), then unlock().
class Condition
{
public:
    void lock() { m_Mutex.lock(); }
    void unlock() { m_Mutex.unlock(); }
    // Caller holds the lock.
    void wait();
    // Caller holds the lock; false when `seconds` of real time passed.
    bool waitFor(double seconds);
    void signal() { m_Cv.notify_one(); }
    void broadcast() { m_Cv.notify_all(); }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
};
} // namespace plat::ns
