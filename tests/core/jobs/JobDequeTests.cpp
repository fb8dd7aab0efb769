#include "engine/core/jobs/JobDeque.h"
#include "engine/core/jobs/JobSystem.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// The deque never looks through its entries, so numbered fake pointers will do.
JobGroup* Entry(uint32_t n)
{
    return reinterpret_cast<JobGroup*>(static_cast<uintptr_t>(n) << 4);
}

uint32_t Number(JobGroup* g)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g) >> 4);
}
} // namespace

TEST(JobDeque, OwnerEndTable)
{
    // Queued entries, entries asked of TakeNewest, entries it hands out (the
    // newest, oldest first). It only takes while enough stay for thieves.
    struct Case
    {
        uint32_t queued;
        int want;
        int taken;
    };
    const Case cases[] = {
        {0, 4, 0},  {67, 4, 0}, // would leave fewer than 64 behind
        {68, 4, 4}, {200, 8, 8}, {1024, 4, 4},
    };
    for (const Case& c : cases)
    {
        JobDeque deque;
        for (uint32_t i = 1; i <= c.queued; ++i)
            ASSERT_TRUE(deque.Push(Entry(i)));
        JobGroup* out[8] = {};
        ASSERT_EQ(deque.TakeNewest(out, c.want), c.taken) << c.queued;
        for (int i = 0; i < c.taken; ++i)
            EXPECT_EQ(Number(out[i]), c.queued - static_cast<uint32_t>(c.taken) + 1 + static_cast<uint32_t>(i));
        // What is left comes out newest first at the owner's end, oldest first at the thieves'.
        uint32_t left = c.queued - static_cast<uint32_t>(c.taken);
        if (left > 0)
        {
            EXPECT_EQ(Number(deque.Steal()), 1u);
            if (left > 1)
            {
                EXPECT_EQ(Number(deque.Pop()), left);
            }
        }
    }
    // Full: the push is refused and nothing is overwritten.
    JobDeque full;
    for (uint32_t i = 1; i <= JobDeque::kCapacity; ++i)
        ASSERT_TRUE(full.Push(Entry(i)));
    EXPECT_FALSE(full.Push(Entry(9999)));
    EXPECT_EQ(Number(full.Steal()), 1u);
    EXPECT_TRUE(full.Push(Entry(JobDeque::kCapacity + 1))); // the freed slot wraps around
    EXPECT_EQ(Number(full.Pop()), JobDeque::kCapacity + 1);
    EXPECT_EQ(Number(full.Steal()), 2u);
}

TEST(JobDeque, StealTakesHalfTheOldestUpToItsLimit)
{
    // Queued entries, most asked for, entries taken (oldest first).
    struct Case
    {
        uint32_t queued;
        int most;
        int taken;
    };
    const Case cases[] = {
        {0, 8, 0}, {1, 8, 1}, // half rounds up: a lone entry can be stolen
        {2, 8, 1}, {7, 8, 4}, {7, 2, 2}, {1000, JobDeque::kMaxSteal, JobDeque::kMaxSteal},
    };
    for (const Case& c : cases)
    {
        JobDeque deque;
        for (uint32_t i = 1; i <= c.queued; ++i)
            ASSERT_TRUE(deque.Push(Entry(i)));
        JobGroup* out[JobDeque::kMaxSteal] = {};
        ASSERT_EQ(deque.Steal(out, c.most), c.taken) << c.queued << " " << c.most;
        for (int i = 0; i < c.taken; ++i)
            EXPECT_EQ(Number(out[i]), 1u + static_cast<uint32_t>(i));
        uint32_t left = c.queued - static_cast<uint32_t>(c.taken);
        EXPECT_EQ(deque.ApproxSize(), static_cast<int64_t>(left));
        // The rest comes out at the owner's end, newest first; the owner's
        // first look past the thieves' claim settles under the steal lock.
        for (uint32_t i = 0; i < left; ++i)
            ASSERT_EQ(Number(deque.Pop()), c.queued - i);
        EXPECT_EQ(deque.Pop(), nullptr);
        EXPECT_TRUE(deque.LooksEmpty());
        // Pushing after a drained steal reuses the slots in order.
        ASSERT_TRUE(deque.Push(Entry(5000)));
        EXPECT_EQ(Number(deque.Steal()), 5000u);
        EXPECT_EQ(deque.Pop(), nullptr);
    }
}

TEST(JobDeque, IdleThievesSeeOnlyAdvertisedEntries)
{
    JobDeque deque;
    JobGroup* out[JobDeque::kMaxSteal];
    uint32_t next = 1;
    auto push = [&](int64_t count)
    {
        for (int64_t i = 0; i < count; ++i)
            ASSERT_TRUE(deque.Push(Entry(next++)));
    };
    // Fewer pushes than the stride: queued, but not advertised yet.
    push(JobDeque::kAdvertStride - 1);
    EXPECT_FALSE(deque.LooksEmpty());
    EXPECT_TRUE(deque.LooksEmptyAdvertised());
    EXPECT_EQ(deque.Steal(out, 4, false), 0);
    // The stride's last push advertises all of them.
    push(1);
    EXPECT_FALSE(deque.LooksEmptyAdvertised());
    ASSERT_EQ(deque.Steal(out, 4, false), 4);
    EXPECT_EQ(Number(out[0]), 1u);
    // An explicit advertisement covers a partial stride.
    push(3);
    deque.Advertise();
    int64_t left = JobDeque::kAdvertStride + 3 - 4;
    EXPECT_EQ(deque.ApproxSize(), left);
    // The owner pops everything: the stale advertisement sends one thief to
    // look, which finds nothing and takes the advertisement back.
    for (int64_t i = 0; i < left; ++i)
        ASSERT_NE(deque.Pop(), nullptr);
    EXPECT_FALSE(deque.LooksEmptyAdvertised());
    EXPECT_EQ(deque.Steal(out, 4, false), 0);
    EXPECT_TRUE(deque.LooksEmptyAdvertised());
    EXPECT_TRUE(deque.LooksEmpty());
}

TEST(JobDeque, EveryEntryIsTakenOnceWhileThievesStealRunsAcrossWrapArounds)
{
    // The owner pushes in bursts and takes back from its end in both ways
    // while three thieves steal; the slots wrap around many times over.
    constexpr uint32_t kEntries = 30000;
    JobDeque deque;
    std::vector<std::atomic<uint8_t>> taken(kEntries + 1);
    std::atomic<bool> ownerDone{false};
    auto take = [&](JobGroup* g) { taken[Number(g)].fetch_add(1, std::memory_order_relaxed); };

    // One thief takes single entries, the others runs of up to 5 and up to
    // the most a steal takes, so claims often reach into what the owner pops.
    // The last one mostly goes by the advertised bottom, which lags.
    const int most[] = {1, 5, JobDeque::kMaxSteal};
    std::vector<std::thread> thieves;
    for (int t = 0; t < 3; ++t)
        thieves.emplace_back(
            [&, t]
            {
                JobGroup* out[JobDeque::kMaxSteal];
                for (uint32_t round = 0;; ++round)
                {
                    bool done = ownerDone.load(std::memory_order_acquire);
                    int n = deque.Steal(out, most[t], t != 2 || (round & 7) == 0);
                    for (int i = 0; i < n; ++i)
                        take(out[i]);
                    if (n == 0 && done && deque.LooksEmpty())
                        return;
                }
            });

    uint32_t next = 1;
    uint32_t round = 0;
    while (next <= kEntries)
    {
        // Bursts of 1..300 entries: some stay below what TakeNewest needs.
        uint32_t burst = 1 + (round * 97) % 300;
        for (uint32_t i = 0; i < burst && next <= kEntries; ++i, ++next)
        {
            if (!deque.Push(Entry(next)))
                take(Entry(next)); // full: the owner runs it itself
        }
        JobGroup* out[4];
        for (uint32_t k = 0; k < burst / 4; ++k)
        {
            if ((k & 1) != 0)
            {
                int n = deque.TakeNewest(out, 4);
                for (int i = 0; i < n; ++i)
                    take(out[i]);
                if (n > 0)
                    continue;
            }
            if (JobGroup* g = deque.Pop())
                take(g);
        }
        // Leave the rest to the thieves, racing them now and then for the last entries.
        for (uint32_t spin = 0; !deque.LooksEmpty(); ++spin)
        {
            if ((spin & 15) == 15)
            {
                if (JobGroup* g = deque.Pop())
                    take(g);
            }
            else
                std::this_thread::yield();
        }
        ++round;
    }
    while (JobGroup* g = deque.Pop())
        take(g);
    ownerDone.store(true, std::memory_order_release);
    for (auto& t : thieves)
        t.join();

    int wrong = 0;
    for (uint32_t i = 1; i <= kEntries; ++i)
        wrong += taken[i].load() != 1;
    EXPECT_EQ(wrong, 0);
}

TEST(JobSystem, WaiterRunsItsQueuedJobsWhileTheWorkerIsBusy)
{
    // With the only worker held, nobody else can run what the waiting thread
    // queued: it must run the job it waits for (and whatever it queued after
    // it) itself, without waiting for a wake-up.
    InitializeJobSystem(1);
    struct Gate
    {
        std::atomic<bool> started{false};
        std::atomic<bool> open{false};
    } gate;
    JobTicket held;
    SubmitJob(
        held,
        [](void* d)
        {
            Gate* g = static_cast<Gate*>(d);
            g->started = true;
            while (!g->open.load())
                std::this_thread::yield();
        },
        &gate);
    while (!gate.started.load())
        std::this_thread::yield();

    struct Run
    {
        std::thread::id ranOn;
    };
    struct Case
    {
        int queued;
        int waitFor;
    };
    const Case cases[] = {{1, 0}, {5, 4}, {5, 0}, {300, 7}};
    for (const Case& c : cases)
    {
        std::vector<Run> runs(static_cast<size_t>(c.queued));
        std::vector<JobTicket> tickets(static_cast<size_t>(c.queued));
        for (int i = 0; i < c.queued; ++i)
            SubmitJob(
                tickets[i], [](void* d) { static_cast<Run*>(d)->ranOn = std::this_thread::get_id(); }, &runs[i]);
        WaitForJobTicket(tickets[c.waitFor]);
        EXPECT_EQ(runs[c.waitFor].ranOn, std::this_thread::get_id()) << c.queued << " " << c.waitFor;
        for (auto& t : tickets)
            WaitForJobTicket(t);
        for (const Run& r : runs)
            EXPECT_EQ(r.ranOn, std::this_thread::get_id());
    }
    gate.open = true;
    WaitForJobTicket(held);
    ShutdownJobSystem();
}
