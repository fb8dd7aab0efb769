// The deque's slow paths: everything that takes the steal lock.
#include "engine/core/jobs/JobDeque.h"

#include "engine/core/threads/CpuHints.h"

#include <cassert>
#include <sched.h>

void JobDeque::LockAsOwner()
{
    // A thief holds the lock for a few loads; yield only if it was preempted.
    for (int spins = 0; m_StealLock.exchange(1, std::memory_order_acquire) != 0; ++spins)
    {
        while (m_StealLock.load(std::memory_order_relaxed) != 0)
        {
            if (++spins < 64)
                CpuRelax();
            else
                sched_yield();
        }
    }
}

int JobDeque::ClaimLocked(JobGroup** out, int max, int64_t* left)
{
    // Claim the most first, then look at the bottom once: the claim is cut
    // to half of what lies below it (rounded up). Owner pops that found the
    // wide claim in their way wait for the lock and see the cut one.
    int64_t n = max;
    int64_t t = m_Top.fetch_add(n, std::memory_order_seq_cst);
    int64_t b = m_Bottom.load(std::memory_order_seq_cst);
    int64_t half = (b - t + 1) / 2;
    if (half < n)
        n = half > 0 ? half : 0;
    if (n > 1 && (reinterpret_cast<uintptr_t>(m_Slots[t & kMask].load(std::memory_order_relaxed)) & kTakeAloneBit))
        n = 1;
    // The cut claim is published before the thief looks for sleepers to wake
    // for what it gives back: a thread that looked while the claim was wide
    // saw none of it, and either the thief sees that thread asleep or that
    // thread, looking again before it sleeps, sees the entries.
    if (n != max)
        m_Top.store(t + n, std::memory_order_seq_cst);
    if (left != nullptr)
        *left = n > 0 && b > t + n ? b - (t + n) : 0;
    if (n == 0)
    {
        // The advertised bottom ran ahead of the owner's pops: take it back
        // unless the owner has advertised anew meanwhile.
        int64_t advert = m_Advert.load(std::memory_order_relaxed);
        if (advert > t)
            m_Advert.compare_exchange_strong(advert, t, std::memory_order_relaxed);
    }
    for (int64_t i = 0; i < n; ++i)
        out[i] = m_Slots[(t + i) & kMask].load(std::memory_order_relaxed);
    return static_cast<int>(n);
}

JobGroup* JobDeque::PopContended(int64_t b)
{
    LockAsOwner();
    int64_t t = m_Top.load(std::memory_order_relaxed);
    JobGroup* group = nullptr;
    if (t <= b)
        group = m_Slots[b & kMask].load(std::memory_order_relaxed);
    else
    {
        // Thieves took everything; a settled claim never passes the bottom
        // the owner had before this pop.
        assert(t == b + 1);
        m_OwnBottom = b + 1;
        m_Bottom.store(b + 1, std::memory_order_relaxed);
    }
    m_TopSeen = t;
    Unlock();
    return group;
}

int JobDeque::TakeNewestContended(JobGroup** out, int64_t b, int64_t nb)
{
    LockAsOwner();
    int64_t t = m_Top.load(std::memory_order_relaxed);
    m_TopSeen = t;
    int n = 0;
    if (t + kKeepForThieves <= nb)
    {
        // Only a claim being shrunk was in the way.
        n = static_cast<int>(b - nb);
        for (int i = 0; i < n; ++i)
            out[i] = m_Slots[(nb + i) & kMask].load(std::memory_order_relaxed);
    }
    else if (t < b)
    {
        // Thieves got close: give back all but the newest.
        m_OwnBottom = b - 1;
        m_Bottom.store(b - 1, std::memory_order_relaxed);
        out[0] = m_Slots[(b - 1) & kMask].load(std::memory_order_relaxed);
        n = 1;
    }
    else
    {
        m_OwnBottom = b;
        m_Bottom.store(b, std::memory_order_relaxed);
    }
    Unlock();
    return n;
}

int64_t JobDeque::RefreshTopSeen()
{
    LockAsOwner();
    m_TopSeen = m_Top.load(std::memory_order_relaxed);
    Unlock();
    return m_TopSeen;
}
