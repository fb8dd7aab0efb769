/*
 * Holds work as blocks and runs it in two places. Main-queue calls only store a block under one
 * mutex; it runs when DrainMainQueue is called, on the calling thread. Global-queue calls hand the
 * block to a pool of two to four workers, built on first use. In both paths the lock is released
 * before a block runs, so a block may queue more work. Timed blocks are measured on SystemUptime,
 * while condition-variable waits run in real time.
 */
#include "platform/darwin/Dispatch.h"

#include "platform/darwin/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

namespace plat::darwin
{
namespace
{
struct Timed
{
    double deadline;
    uint64_t order;
    Block block;
};

struct MainQueue
{
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Block> blocks;
    std::vector<Timed> timed;
    uint64_t nextOrder = 0;
};

MainQueue& Main()
{
    static MainQueue q;
    return q;
}

// The default id matches no running thread, so IsMainThread is false everywhere until
// MarkMainThread stores one.
std::atomic<std::thread::id> g_MainThread{};

class Pool
{
public:
    Pool()
    {
        unsigned n = std::thread::hardware_concurrency();
        // hardware_concurrency may return 0 when the count is unknown, which gives 2 here; 3 stays
        // 3 and 16 becomes 4.
        n = n < 2 ? 2 : (n > 4 ? 4 : n);
        for (unsigned i = 0; i < n; ++i)
            m_Threads.emplace_back([this] { Run(); });
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Set under the mutex so a worker between testing the predicate and going to sleep
            // cannot miss the stop.
            m_Stop = true;
        }
        m_Cv.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
    }
    void Push(Block b)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Queue.push_back(std::move(b));
            // Counts blocks queued plus blocks still running. Run lowers it only after the block
            // returns, so an empty queue alone does not mean idle.
            ++m_Pending;
        }
        m_Cv.notify_one();
    }
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_IdleCv.wait(lock, [&] { return m_Pending == 0; });
    }

private:
    void Run()
    {
        for (;;)
        {
            Block b;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Cv.wait(lock, [&] { return m_Stop || !m_Queue.empty(); });
                // An empty queue here means stop was requested. Blocks still queued at stop are
                // run first, because a worker leaves only once nothing is left.
                if (m_Queue.empty())
                    return;
                b = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
            if (b)
                b();
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                --m_Pending;
                if (m_Pending == 0)
                    m_IdleCv.notify_all();
            }
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::condition_variable m_IdleCv;
    std::deque<Block> m_Queue;
    size_t m_Pending = 0;
    bool m_Stop = false;
    std::vector<std::thread> m_Threads;
};

Pool& GlobalPool()
{
    static Pool pool;
    return pool;
}
} // namespace

void MainQueueAsync(Block block)
{
    MainQueue& q = Main();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.blocks.push_back(std::move(block));
    }
    q.cv.notify_all();
}

void MainQueueAsyncAfter(double seconds, Block block)
{
    double deadline = SystemUptime() + (seconds > 0 ? seconds : 0);
    MainQueue& q = Main();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.timed.push_back(Timed{deadline, q.nextOrder++, std::move(block)});
    }
    q.cv.notify_all();
}

size_t DrainMainQueue()
{
    MainQueue& q = Main();
    std::vector<Block> run;
    double now = SystemUptime();
    {
        // Blocks are moved out under the lock and run after it is released; running them inside
        // would deadlock as soon as one called MainQueueAsync.
        std::lock_guard<std::mutex> lock(q.mutex);
        std::vector<Timed> due;
        std::vector<Timed> later;
        for (Timed& t : q.timed)
            (t.deadline <= now ? due : later).push_back(std::move(t));
        q.timed = std::move(later);
        // std::sort is not stable, so order settles ties: deadlines 5, 5, 4 with orders 1, 0, 2
        // run as orders 2, 0, 1.
        std::sort(due.begin(), due.end(),
                  [](const Timed& a, const Timed& b)
                  { return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order; });
        // Due timed blocks go ahead of the plain ones, even of those queued earlier.
        for (Timed& t : due)
            run.push_back(std::move(t.block));
        for (Block& b : q.blocks)
            run.push_back(std::move(b));
        q.blocks.clear();
    }
    for (Block& b : run)
        if (b)
            b();
    return run.size();
}

bool MainQueueHasWork()
{
    MainQueue& q = Main();
    double now = SystemUptime();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!q.blocks.empty())
        return true;
    for (const Timed& t : q.timed)
        if (t.deadline <= now)
            return true;
    return false;
}

double MainQueueNextDeadline()
{
    MainQueue& q = Main();
    double now = SystemUptime();
    std::lock_guard<std::mutex> lock(q.mutex);
    double best = -1;
    for (const Timed& t : q.timed)
    {
        double in = t.deadline - now;
        // An overdue block counts as 0, which keeps negative values free to mean none. At uptime
        // 10, deadlines 12 and 9.5 give 2 and then 0, so 0 is returned.
        if (in < 0)
            in = 0;
        if (best < 0 || in < best)
            best = in;
    }
    return best;
}

void WaitForMainQueueWork(double maxSeconds)
{
    MainQueue& q = Main();
    std::unique_lock<std::mutex> lock(q.mutex);
    if (!q.blocks.empty() || maxSeconds <= 0)
        return;
    q.cv.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return !q.blocks.empty(); });
}

void ResetMainQueue()
{
    MainQueue& q = Main();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.blocks.clear();
    q.timed.clear();
}

void MarkMainThread()
{
    g_MainThread.store(std::this_thread::get_id());
}

bool IsMainThread()
{
    return g_MainThread.load() == std::this_thread::get_id();
}

void GlobalQueueAsync(QueuePriority, Block block)
{
    GlobalPool().Push(std::move(block));
}

void GlobalQueueWaitIdle()
{
    GlobalPool().WaitIdle();
}

void DispatchOnce(OnceFlag& flag, const Block& block)
{
    // Other callers with the same flag wait until the block ends. If it throws, the flag stays
    // unset and a later call tries again; an empty block still uses the flag up.
    std::call_once(flag,
                   [&]
                   {
                       if (block)
                           block();
                   });
}

bool Semaphore::Signal()
{
    // Notified under the lock: a waiter that returns may destroy the
    // semaphore at once, so nothing may touch it after the lock is released.
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_Value;
    const bool woke = m_Waiters > 0;
    m_Cv.notify_one();
    return woke;
}

bool Semaphore::Wait(double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    ++m_Waiters;
    bool ok;
    if (timeoutSeconds < 0)
    {
        m_Cv.wait(lock, [&] { return m_Value > 0; });
        ok = true;
    }
    else
    {
        // The predicate is tested before sleeping, so a timeout of 0 takes an available count or
        // returns false at once.
        ok = m_Cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return m_Value > 0; });
    }
    --m_Waiters;
    if (ok)
        --m_Value;
    return ok;
}
} // namespace plat::darwin
