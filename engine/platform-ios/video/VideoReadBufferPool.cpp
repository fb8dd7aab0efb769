#include "engine/platform-ios/video/VideoReadBufferPool.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/threads/Semaphore.h"
#include "platform/darwin/TimerSource.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace
{
struct Entry
{
    void* buffer;
    int32_t age;
};

// A counting lock: uncontended it costs one atomic add; contended callers
// queue on the semaphore.
class VideoReadBufferPoolLock
{
public:
    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acq_rel) > 0)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) > 1)
            m_Semaphore.Signal();
    }

private:
    std::atomic<int> m_Count{0};
    Semaphore m_Semaphore;
};

VideoReadBufferPoolLock& PoolLock()
{
    static std::once_flag once;
    static VideoReadBufferPoolLock* lock = nullptr;
    // Made once and kept to process exit: buffers may come back from the
    // framework's threads at any time.
    std::call_once(once, [] { lock = new VideoReadBufferPoolLock(); });
    return *lock;
}

struct Pool
{
    std::deque<Entry> entries;
    std::unique_ptr<plat::darwin::TimerSource> timer;
    uint64_t ticksBefore = 0; // ticks of timers already dropped
};
Pool* g_Pool = nullptr;

Pool& GetPool()
{
    if (g_Pool == nullptr)
        g_Pool = new Pool();
    return *g_Pool;
}

struct Locked
{
    Locked() { PoolLock().Lock(); }
    ~Locked() { PoolLock().Unlock(); }
};

void FreeBuffer(void* b)
{
    ORVEX_FREE(kMemVideo, b);
}

void InitPool(void*)
{
    Locked lock;
    GetPool();
}

void CleanupPool(void*)
{
    ClearVideoReadBufferPool();
}

RegisterRuntimeInitializeAndCleanup s_PoolRegistration(InitPool, CleanupPool, 0, nullptr);
} // namespace

void* AcquireVideoReadBuffer()
{
    {
        Locked lock;
        Pool& pool = GetPool();
        if (!pool.entries.empty())
        {
            void* b = pool.entries.back().buffer;
            pool.entries.pop_back();
            return b;
        }
    }
    return ORVEX_MALLOC_ALIGNED(kMemVideo, kVideoReadBufferSize, 16);
}

void ReleaseVideoReadBuffer(void* buffer)
{
    if (buffer == nullptr)
        return;
    Locked lock;
    Pool& pool = GetPool();
    pool.entries.push_back({buffer, 0});
    if (pool.entries.size() == 1 && !pool.timer)
        pool.timer = std::make_unique<plat::darwin::TimerSource>(0.0, 1.0, 1.0, &TrimVideoReadBufferPool);
}

void TrimVideoReadBufferPool()
{
    std::unique_ptr<plat::darwin::TimerSource> stopped;
    {
        Locked lock;
        Pool& pool = GetPool();
        const int32_t n = static_cast<int32_t>(pool.entries.size());
        const int32_t limit = n == 10 ? 1 : 10 - n;
        std::deque<Entry> kept;
        for (const Entry& e : pool.entries)
        {
            if (e.age < limit)
                kept.push_back({e.buffer, e.age + 1});
            else
                FreeBuffer(e.buffer);
        }
        pool.entries.swap(kept);
        if (pool.entries.empty() && pool.timer)
        {
            // +1: the tick now running is counted after the handler returns.
            pool.ticksBefore += pool.timer->fireCount() + 1;
            stopped = std::move(pool.timer);
        }
    }
    if (stopped)
        stopped->cancel();
}

std::vector<int32_t> VideoReadBufferPoolAges()
{
    Locked lock;
    std::vector<int32_t> ages;
    for (const Entry& e : GetPool().entries)
        ages.push_back(e.age);
    return ages;
}

bool VideoReadBufferPoolTimerRunning()
{
    Locked lock;
    return GetPool().timer != nullptr;
}

uint64_t VideoReadBufferPoolTimerTicks()
{
    Locked lock;
    Pool& pool = GetPool();
    return pool.ticksBefore + (pool.timer ? pool.timer->fireCount() : 0);
}

void ClearVideoReadBufferPool()
{
    std::unique_ptr<plat::darwin::TimerSource> stopped;
    {
        Locked lock;
        Pool& pool = GetPool();
        for (const Entry& e : pool.entries)
            FreeBuffer(e.buffer);
        pool.entries.clear();
        if (pool.timer)
            pool.ticksBefore += pool.timer->fireCount();
        stopped = std::move(pool.timer);
    }
    if (stopped)
        stopped->cancel();
}
