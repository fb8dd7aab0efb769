/*
 * Drives the time, queue, threading and system information calls with inputs the test controls.
 * Under the fixture, time stands still until a test advances the virtual clock, and main queue
 * blocks run when the test drains the queue, so order and deadlines can be checked exactly. The
 * later tests use real threads and wait for them before reading results. Clock, main queue and
 * host configuration are process-wide, so they are reset or put back afterwards.
 */
#include "platform/core/HostConfig.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/darwin/SysInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace plat;
using namespace plat::darwin;

// Gives a test a new clock of 60 refreshes a second, with uptime starting at 1000 and wall time at
// 1500000000. The clock is shared with the library, so advancing it here moves the time the
// library functions report. The main queue is emptied before and after, and the test's thread is
// marked as the main one.
class VirtualTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = std::make_shared<VirtualClock>(60, 1000, 1500000000);
        SetClock(clock);
        ResetMainQueue();
        MarkMainThread();
    }
    void TearDown() override
    {
        ResetMainQueue();
        SetClock(nullptr);
    }
    std::shared_ptr<VirtualClock> clock;
};

TEST_F(VirtualTime, MovesOnlyWhenAdvancedAndWithoutDrift)
{
    EXPECT_EQ(SystemUptime(), 1000.0);
    EXPECT_EQ(SystemUptime(), 1000.0);
    // 600 refreshes at 60 a second are exactly 10 seconds. One refresh is not a whole number of
    // nanoseconds, so adding up rounded steps would drift and miss the exact comparison.
    for (int i = 0; i < 600; ++i)
        clock->AdvanceRefreshes();
    EXPECT_EQ(SystemUptime(), 1010.0);
    clock->AdvanceNanoseconds(500000000);
    EXPECT_EQ(SystemUptime(), 1010.5);
    EXPECT_EQ(WallTime(), 1500000010.5);
    // Wall time less uptime: 1500000010.5 - 1010.5 = 1499999000, the same however far the clock
    // has moved.
    EXPECT_EQ(BootTime(), 1499999000.0);
    // A negative step is ignored. The count also stays at 600 after the extra half second, which
    // was not given as refreshes.
    clock->AdvanceRefreshes(-5);
    EXPECT_EQ(clock->Refreshes(), 600);
}

TEST_F(VirtualTime, MainQueueRunsInOrderAndDefersBlocksQueuedWhileDraining)
{
    std::vector<int> order;
    MainQueueAsync([&] { order.push_back(1); });
    MainQueueAsync(
        [&]
        {
            order.push_back(2);
            // Queued from inside a running block, so it waits for the next drain: the first
            // returns 3 and the second 1. A block that keeps queuing itself therefore cannot hold
            // up a drain for ever.
            MainQueueAsync([&] { order.push_back(4); });
        });
    MainQueueAsync([&] { order.push_back(3); });
    EXPECT_TRUE(MainQueueHasWork());
    EXPECT_EQ(DrainMainQueue(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(DrainMainQueue(), 1u);
    EXPECT_EQ(order.back(), 4);
    EXPECT_FALSE(MainQueueHasWork());
}

TEST_F(VirtualTime, TimedBlocksRunByDeadlineOnceDue)
{
    std::vector<int> order;
    // Added out of deadline order on purpose. The two blocks due at 0.1 keep the order in which
    // they were queued.
    MainQueueAsyncAfter(0.5, [&] { order.push_back(50); });
    MainQueueAsyncAfter(0.1, [&] { order.push_back(10); });
    MainQueueAsyncAfter(0.1, [&] { order.push_back(11); });
    MainQueueAsync([&] { order.push_back(0); });
    // The result is the time left, not a clock reading, and the block queued without a delay does
    // not count towards it.
    EXPECT_NEAR(MainQueueNextDeadline(), 0.1, 1e-9);
    DrainMainQueue();
    EXPECT_EQ(order, (std::vector<int>{0}));
    clock->AdvanceRefreshes(6); // 0.1 s
    DrainMainQueue();
    EXPECT_EQ(order, (std::vector<int>{0, 10, 11}));
    // 36 refreshes in total are 0.6 s, past the 0.5 s deadline.
    clock->AdvanceRefreshes(30);
    DrainMainQueue();
    EXPECT_EQ(order, (std::vector<int>{0, 10, 11, 50}));
    // A negative result means no timed block is waiting.
    EXPECT_LT(MainQueueNextDeadline(), 0);
}

TEST(Dispatch, GlobalQueueRunsEveryBlockOffTheMainThread)
{
    MarkMainThread();
    // The blocks hold references to these counters from other threads, so the counters are atomic
    // and the test waits for the queue before it leaves. 1 to 100 add up to 5050, so a lost or
    // repeated block would show.
    std::atomic<int> sum{0};
    std::atomic<int> onMain{0};
    for (int i = 1; i <= 100; ++i)
        GlobalQueueAsync(QueuePriority::Default,
                         [&, i]
                         {
                             sum += i;
                             if (IsMainThread())
                                 ++onMain;
                         });
    GlobalQueueWaitIdle();
    EXPECT_EQ(sum.load(), 5050);
    EXPECT_EQ(onMain.load(), 0);
}

TEST(Dispatch, OnceRunsOnceAcrossThreads)
{
    OnceFlag flag;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { DispatchOnce(flag, [&] { ++runs; }); });
    // Joining first makes sure all eight attempts are over before the count is read.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(Dispatch, SemaphoreCountsAndTimesOut)
{
    // Starts with one unit, which the first wait takes without blocking. The wait without a
    // timeout then lasts until the other thread signals. Two signals in a row are both kept, so
    // two waits pass and a third fails.
    Semaphore s(1);
    EXPECT_TRUE(s.Wait(0));
    EXPECT_FALSE(s.Wait(0.01)) << "count is spent";
    std::thread t([&] { s.Signal(); });
    EXPECT_TRUE(s.Wait());
    t.join();
    s.Signal();
    s.Signal();
    EXPECT_TRUE(s.Wait(0));
    EXPECT_TRUE(s.Wait(0));
    EXPECT_FALSE(s.Wait(0));
}

TEST(SysInfo, AnswersFromTheDeviceProfile)
{
    // The configuration is process-wide, so a copy is kept to put back at the end.
    HostConfig saved = HostConfig::Current();
    HostConfig cfg;
    ASSERT_TRUE(DeviceProfile::Named("iPad2,1", &cfg.device));
    HostConfig::SetCurrent(cfg);
    const std::pair<const char*, const char*> cases[] = {
        {"hw.machine", "iPad2,1"}, {"hw.ncpu", "2"}, {"hw.memsize", "536870912"}, {"kern.osversion", "8.4"}};
    for (auto& [name, value] : cases)
    {
        std::string out;
        EXPECT_TRUE(SysctlByName(name, &out)) << name;
        EXPECT_EQ(out, value) << name;
    }
    // An unknown name must fail without touching the output string.
    std::string out = "untouched";
    EXPECT_FALSE(SysctlByName("hw.nothing", &out));
    EXPECT_EQ(out, "untouched");
    HostConfig::SetCurrent(saved);
}
