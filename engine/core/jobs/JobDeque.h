#pragma once
// A fixed-capacity work-stealing deque of job-group references.
//
// One owner thread pushes and pops at the bottom (newest first); other threads
// steal from the top (oldest first), up to half of what is queued in one go.
//
// A thief first takes the deque's steal lock (a busy lock sends it to another
// victim), claims a run of entries by moving `top` past them, then looks at
// `bottom`: the claim is then cut to what it may keep, which never reaches
// past the bottom it saw. The owner publishes its new bottom before it looks
// at `top`, so of an owner pop and a thief's claim at least one sees the
// other. An owner pop that finds `top` past its entry takes the steal lock,
// which settles the claim, and looks again.
//
// So the owner's common paths touch no shared counter with a read-modify-write,
// and a thief moves the victim's lines once for a whole run instead of once an
// entry.
//
// Every time a thief reads `bottom`, the owner's next push has to fetch that
// line back, which on a machine with slow cache transfers costs more than a
// small job. So the owner also advertises its bottom in a line of its own, but
// only every kAdvertStride pushes (and whenever it starts waiting); idle
// threads poll the advertised bottom and look at the real one only now and
// then, after a wake-up, or before they sleep.
//
// An entry pushed with the take-alone mark (a reference to a parallel job,
// which every taker drains by itself) is stolen on its own: a thief that took
// several would only queue the rest again for the others.
//
// A push publishes its bottom with a full barrier, which orders it before the
// caller's look at the sleeper count: a worker going to sleep counts itself
// first and looks at the deques last, so one of the two sees the other.
#include "engine/core/threads/CpuHints.h"

#include <atomic>
#include <cstdint>

struct JobGroup;

class JobDeque
{
public:
    static constexpr int64_t kCapacity = 1024;
    // Most entries one steal takes.
    static constexpr int kMaxSteal = 128;
    // Pushes between two advertisements of the bottom.
    static constexpr int64_t kAdvertStride = 16;

    // A marked entry also carries a small number (below kMaxEntryNumber) for
    // whoever runs it.
    static constexpr uint32_t kMaxEntryNumber = 32;
    static JobGroup* MarkTakeAlone(JobGroup* group, uint32_t number = 0)
    {
        return reinterpret_cast<JobGroup*>(reinterpret_cast<uintptr_t>(group) | kTakeAloneBit |
                                           (static_cast<uintptr_t>(number % kMaxEntryNumber) << 1));
    }
    static JobGroup* Unmarked(JobGroup* entry)
    {
        return reinterpret_cast<JobGroup*>(reinterpret_cast<uintptr_t>(entry) & ~kEntryBits);
    }
    static uint32_t EntryNumber(JobGroup* entry)
    {
        return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(entry) & kEntryBits) >> 1);
    }

    JobDeque() = default;
    JobDeque(const JobDeque&) = delete;
    JobDeque& operator=(const JobDeque&) = delete;

    // Owner only. False when full (the caller queues elsewhere). The bottom
    // is published with a full barrier: a submitter's push must be seen
    // before it looks for sleepers to wake.
    bool Push(JobGroup* group)
    {
        int64_t b = m_OwnBottom;
        if (b - m_TopSeen >= kCapacity && b - RefreshTopSeen() >= kCapacity)
            return false;
        m_Slots[b & kMask].store(group, std::memory_order_relaxed);
        m_OwnBottom = b + 1;
        // Thieves last read the slots ahead: fetch their line for writing
        // before the pushes reach it.
        if ((b & 7) == 0)
            PrefetchForWrite(&m_Slots[(b + 16) & kMask]);
        m_Bottom.store(b + 1, std::memory_order_seq_cst);
        if (b + 1 - m_AdvertSeen >= kAdvertStride)
            Advertise();
        return true;
    }

    // Owner only: the newest entry, or null.
    JobGroup* Pop()
    {
        int64_t b = m_OwnBottom;
        // m_TopSeen never exceeds the settled top, so saying empty is right;
        // reading our own copy keeps the thieves' line out of the idle case.
        if (b <= m_TopSeen)
            return nullptr;
        --b;
        m_OwnBottom = b;
        m_Bottom.store(b, std::memory_order_seq_cst);
        // Every claim ends at or below what we read here, and a claim made
        // later sees our bottom and stays below it.
        if (m_Top.load(std::memory_order_seq_cst) <= b)
            return m_Slots[b & kMask].load(std::memory_order_relaxed);
        return PopContended(b);
    }

    // Owner only: the `want` newest entries for one barrier instead of one each,
    // written to out oldest first; returns how many. Only taken while at least
    // kKeepForThieves older entries stay stealable, so a thread never hoards
    // the tail of the work; near that point it returns 0 (pop one at a time) or
    // fewer entries.
    static constexpr int64_t kKeepForThieves = 64;
    int TakeNewest(JobGroup** out, int want)
    {
        int64_t b = m_OwnBottom;
        // A stale top only overstates the size; the fresh one decides below.
        if (b - m_TopSeen < want + kKeepForThieves)
            return 0;
        int64_t nb = b - want;
        m_OwnBottom = nb;
        m_Bottom.store(nb, std::memory_order_seq_cst);
        if (m_Top.load(std::memory_order_seq_cst) + kKeepForThieves <= nb)
        {
            for (int i = 0; i < want; ++i)
                out[i] = m_Slots[(nb + i) & kMask].load(std::memory_order_relaxed);
            return want;
        }
        return TakeNewestContended(out, b, nb);
    }

    // Any thread: moves up to `max` of the oldest entries (at most half of
    // what is queued, rounded up) to out, oldest first; returns how many. 0
    // when empty or when another thief is at this deque. Unless exact, a
    // deque whose advertised entries are gone counts as empty. `left` (when
    // given) gets the entries the claim saw below its own: they were hidden
    // from everybody else while it was wide, so the thief answers for them.
    int Steal(JobGroup** out, int max, bool exact = true, int64_t* left = nullptr)
    {
        if (m_StealLock.load(std::memory_order_relaxed) != 0)
            return 0;
        const std::atomic<int64_t>& bottom = exact ? m_Bottom : m_Advert;
        int64_t t = m_Top.load(std::memory_order_relaxed);
        if (bottom.load(std::memory_order_relaxed) <= t)
            return 0;
        // Start on the lines the claim reads while the lock is on its way,
        // so the lock is held for as few transfers as may be.
        __builtin_prefetch(&m_Bottom);
        __builtin_prefetch(&m_Slots[t & kMask]);
        if (m_StealLock.exchange(1, std::memory_order_acquire) != 0)
            return 0;
        int n = ClaimLocked(out, max, left);
        m_StealLock.store(0, std::memory_order_release);
        return n;
    }

    // Any thread: the oldest entry, or null.
    JobGroup* Steal()
    {
        JobGroup* group = nullptr;
        return Steal(&group, 1) == 1 ? group : nullptr;
    }

    // Any thread: a snapshot of the number of entries.
    int64_t ApproxSize() const
    {
        int64_t n = m_Bottom.load(std::memory_order_relaxed) - m_Top.load(std::memory_order_relaxed);
        return n > 0 ? n : 0;
    }

    // Any thread; sequentially consistent so sleepers can rely on it. A claim
    // being shrunk may hide entries for a moment: the thief holding it takes
    // them.
    bool LooksEmpty() const
    {
        return m_Top.load(std::memory_order_seq_cst) >= m_Bottom.load(std::memory_order_seq_cst);
    }
    // Any thread: like LooksEmpty, from the advertised bottom.
    bool LooksEmptyAdvertised() const
    {
        return m_Top.load(std::memory_order_relaxed) >= m_Advert.load(std::memory_order_relaxed);
    }
    // Owner: publishes the whole deque to LooksEmptyAdvertised.
    void Advertise()
    {
        m_AdvertSeen = m_OwnBottom;
        m_Advert.store(m_OwnBottom, std::memory_order_relaxed);
    }

private:
    static constexpr int64_t kMask = kCapacity - 1;

    // Groups are cache-line aligned: the low six bits of an entry are free.
    static constexpr uintptr_t kEntryBits = 63;
    static constexpr uintptr_t kTakeAloneBit = 1;

    int ClaimLocked(JobGroup** out, int max, int64_t* left);
    JobGroup* PopContended(int64_t b);
    int TakeNewestContended(JobGroup** out, int64_t b, int64_t nb);
    int64_t RefreshTopSeen();
    void LockAsOwner();
    void Unlock() { m_StealLock.store(0, std::memory_order_release); }

    // Thieves write both: one line.
    alignas(64) std::atomic<int64_t> m_Top{0};
    std::atomic<uint32_t> m_StealLock{0};
    alignas(64) std::atomic<int64_t> m_Bottom{0};
    alignas(64) std::atomic<int64_t> m_Advert{0};
    // Owner only, in a line nobody else reads.
    alignas(64) int64_t m_OwnBottom = 0;
    int64_t m_AdvertSeen = 0;
    // Owner's last settled look at m_Top (never above it): only read under
    // the steal lock, since a claim may be shrunk again.
    int64_t m_TopSeen = 0;
    alignas(64) std::atomic<JobGroup*> m_Slots[kCapacity] = {};
};
