#pragma once
// A fixed-capacity work-stealing deque of job-group references.
//
// One owner thread pushes and pops at the bottom (newest first, no atomic
// read-modify-write unless it races for the last entry); any thread may steal
// from the top (oldest first). Submitting into the submitter's own deque keeps
// the hot path free of shared counters: the only contended word is `top`, and
// only thieves touch it.
//
// A push only publishes with a release store: the caller orders it before its
// look at the sleeper count, either with a full barrier (fullBarrier) or, when
// sleepers issue a process-wide barrier before their last look, for free.
#include <atomic>
#include <cstdint>

struct JobGroup;

class JobDeque
{
public:
    static constexpr int64_t kCapacity = 1024;

    JobDeque() = default;
    JobDeque(const JobDeque&) = delete;
    JobDeque& operator=(const JobDeque&) = delete;

    // Owner only. False when full (the caller queues elsewhere).
    bool Push(JobGroup* group, bool fullBarrier)
    {
        int64_t b = m_Bottom.load(std::memory_order_relaxed);
        if (b - m_TopSeen >= kCapacity)
        {
            m_TopSeen = m_Top.load(std::memory_order_acquire);
            if (b - m_TopSeen >= kCapacity)
                return false;
        }
        m_Slots[b & kMask].store(group, std::memory_order_relaxed);
        if (fullBarrier)
            m_Bottom.store(b + 1, std::memory_order_seq_cst);
        else
            m_Bottom.store(b + 1, std::memory_order_release);
        return true;
    }

    // Owner only: the newest entry, or null.
    JobGroup* Pop()
    {
        int64_t b = m_Bottom.load(std::memory_order_relaxed);
        // Top only grows, so a stale top that says empty is right; reading our
        // own copy keeps the thieves' line out of the common case.
        if (b <= m_TopSeen)
            return nullptr;
        --b;
        m_Bottom.store(b, std::memory_order_seq_cst);
        int64_t t = m_Top.load(std::memory_order_seq_cst);
        m_TopSeen = t;
        if (t > b)
        {
            m_Bottom.store(b + 1, std::memory_order_relaxed);
            return nullptr;
        }
        JobGroup* group = m_Slots[b & kMask].load(std::memory_order_relaxed);
        if (t == b)
        {
            // Last entry: race the thieves for it.
            if (!m_Top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
                group = nullptr;
            m_Bottom.store(b + 1, std::memory_order_relaxed);
        }
        return group;
    }

    // Owner only: the `want` newest entries for one barrier instead of one each,
    // written to out oldest first; returns how many. Only taken while at least
    // kKeepForThieves older entries stay stealable, so a thread never hoards
    // the tail of the work; near that point it returns 0 (pop one at a time) or
    // fewer entries.
    static constexpr int64_t kKeepForThieves = 64;
    int TakeNewest(JobGroup** out, int want)
    {
        int64_t b = m_Bottom.load(std::memory_order_relaxed);
        // A stale top only overstates the size; the fresh one decides below.
        if (b - m_TopSeen < want + kKeepForThieves)
            return 0;
        int64_t nb = b - want;
        m_Bottom.store(nb, std::memory_order_seq_cst);
        int64_t t = m_Top.load(std::memory_order_seq_cst);
        m_TopSeen = t;
        if (t + kKeepForThieves <= nb)
        {
            // A thief can only be racing for an entry at t, far below ours.
            for (int i = 0; i < want; ++i)
                out[i] = m_Slots[(nb + i) & kMask].load(std::memory_order_relaxed);
            return want;
        }
        if (t < nb)
        {
            // Thieves got ahead: give back all but the newest (no thief can
            // reach it while entries below nb remain).
            m_Bottom.store(b - 1, std::memory_order_seq_cst);
            out[0] = m_Slots[(b - 1) & kMask].load(std::memory_order_relaxed);
            return 1;
        }
        if (t >= b)
        {
            m_Bottom.store(b, std::memory_order_relaxed);
            return 0;
        }
        // Everything left is ours except the entry at t, which a thief that saw
        // the old bottom may be taking: race for it as for a last entry.
        int n = 0;
        JobGroup* oldest = m_Slots[t & kMask].load(std::memory_order_relaxed);
        int64_t expected = t;
        if (m_Top.compare_exchange_strong(expected, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            out[n++] = oldest;
        for (int64_t i = t + 1; i < b; ++i)
            out[n++] = m_Slots[i & kMask].load(std::memory_order_relaxed);
        m_Bottom.store(t + 1, std::memory_order_relaxed);
        return n;
    }

    // Any thread: the oldest entry, or null when empty or lost to another thief.
    JobGroup* Steal()
    {
        int64_t t = m_Top.load(std::memory_order_seq_cst);
        int64_t b = m_Bottom.load(std::memory_order_seq_cst);
        if (t >= b)
            return nullptr;
        JobGroup* group = m_Slots[t & kMask].load(std::memory_order_relaxed);
        if (!m_Top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            return nullptr;
        return group;
    }

    // Any thread: a snapshot of the number of entries.
    int64_t ApproxSize() const
    {
        int64_t n = m_Bottom.load(std::memory_order_relaxed) - m_Top.load(std::memory_order_relaxed);
        return n > 0 ? n : 0;
    }

    // Any thread; sequentially consistent so sleepers can rely on it.
    bool LooksEmpty() const
    {
        return m_Top.load(std::memory_order_seq_cst) >= m_Bottom.load(std::memory_order_seq_cst);
    }

private:
    static constexpr int64_t kMask = kCapacity - 1;

    alignas(64) std::atomic<int64_t> m_Top{0};
    alignas(64) std::atomic<int64_t> m_Bottom{0};
    int64_t m_TopSeen = 0; // owner's last look at m_Top (never above it)
    alignas(64) std::atomic<JobGroup*> m_Slots[kCapacity] = {};
};
