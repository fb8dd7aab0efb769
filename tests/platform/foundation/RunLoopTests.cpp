/*
 * Checks the order in which the main run loop does its work, and the notifications, operation
 * queues and condition variable around it. Work is queued from the test, the virtual clock is
 * advanced, and one call to the loop runs what is due, so the recorded order can be compared
 * exactly. The loop, the main queue and the clock are shared by the process, and the fixture
 * resets them around each of its tests. Operation queues and the condition use real threads and
 * locks.
 */
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <thread>

using namespace plat;
using namespace plat::ns;

// Starts a test with an empty loop and main queue on a new virtual clock, with the test's thread
// marked as the main one. TearDown empties both again, since blocks left behind would hold
// references to locals of a finished test.
class MainLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock = std::make_shared<darwin::VirtualClock>();
        darwin::SetClock(clock);
        darwin::ResetMainQueue();
        darwin::MarkMainThread();
        RunLoop::Main().reset();
    }
    void TearDown() override
    {
        RunLoop::Main().reset();
        darwin::ResetMainQueue();
        darwin::SetClock(nullptr);
    }
    std::shared_ptr<darwin::VirtualClock> clock;
};

TEST_F(MainLoop, OnePassRunsTimersThenPostedBlocksThenInput)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> order;
    // Queued on purpose in a different order from the one they must run in: input comes first here
    // and runs last, while the timer is added after it and runs first.
    loop.postInput([&] { order.push_back("input"); });
    loop.performAfterDelay(0, [&] { order.push_back("posted"); });
    darwin::MainQueueAsync([&] { order.push_back("main-queue"); });
    loop.addTimer(0, false, [&] { order.push_back("timer"); });
    loop.performAfterDelay(1.0, [&] { order.push_back("delayed"); });
    // The result tells whether the pass ran anything: true here, false on the next pass while the
    // delayed block is not yet due, and true again after 60 refreshes, which make one second.
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "posted", "main-queue", "input"}));
    order.clear();
    EXPECT_FALSE(loop.runOnce());
    clock->AdvanceRefreshes(60);
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(order, (std::vector<std::string>{"delayed"}));
}

TEST_F(MainLoop, RepeatingTimerSkipsMissedSlotsAndStopsWhenInvalidated)
{
    RunLoop& loop = RunLoop::Main();
    int fired = 0;
    // The first firing comes one interval after the timer is added, so a pass at once leaves the
    // count at 0.
    auto id = loop.addTimer(0.5, true, [&] { ++fired; });
    loop.runOnce();
    EXPECT_EQ(fired, 0);
    clock->AdvanceRefreshes(30);
    loop.runOnce();
    EXPECT_EQ(fired, 1);
    clock->AdvanceRefreshes(120); // two seconds late: one firing, not four
    loop.runOnce();
    EXPECT_EQ(fired, 2);
    loop.invalidateTimer(id);
    // Two more intervals go by without a firing, since the timer is gone.
    clock->AdvanceRefreshes(60);
    loop.runOnce();
    EXPECT_EQ(fired, 2);
}

TEST_F(MainLoop, RefreshFiresSourcesOfTheCurrentModeAndHonoursRemoval)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<int> fired;
    // Declared ahead of the first source because that source's block captures it by reference. The
    // id is filled in before refresh runs the block.
    RunLoop::SourceId second = 0;
    loop.addRefreshSource(kRunLoopCommonModes,
                          [&]
                          {
                              fired.push_back(1);
                              loop.removeRefreshSource(second);
                          });
    second = loop.addRefreshSource(kRunLoopDefaultMode, [&] { fired.push_back(2); });
    // The loop is in the default mode, so this source stays quiet, while the one added for the
    // common modes does fire.
    loop.addRefreshSource(kRunLoopTrackingMode, [&] { fired.push_back(3); });
    loop.refresh();
    EXPECT_EQ(fired, (std::vector<int>{1})) << "a source removed earlier in the same refresh fired";
    fired.clear();
    loop.addRefreshSource(kRunLoopDefaultMode, [&] { fired.push_back(4); });
    // The first source runs again and asks to remove an id that is already gone, which must have
    // no effect.
    loop.refresh();
    EXPECT_EQ(fired, (std::vector<int>{1, 4}));
}

TEST_F(MainLoop, AcceptInputDeliversOnlyInput)
{
    RunLoop& loop = RunLoop::Main();
    std::vector<std::string> order;
    loop.performAfterDelay(0, [&] { order.push_back("posted"); });
    loop.postInput([&] { order.push_back("input"); });
    // Returns the number of input blocks delivered. The posted block is due as well but must wait
    // for an ordinary pass.
    EXPECT_EQ(loop.acceptInputForModeBeforeDate(kRunLoopDefaultMode, 0), 1u);
    EXPECT_EQ(order, (std::vector<std::string>{"input"}));
    EXPECT_EQ(loop.pendingInputCount(), 0u);
}

TEST(NotificationCenter, FiltersByNameAndSenderAndSurvivesRemovalDuringPost)
{
    NotificationCenter c;
    // These integers just lend distinct addresses, which serve as the identity of senders and
    // owners.
    int senderA = 0, senderB = 0;
    std::vector<std::string> got;
    int owner1 = 0, owner2 = 0, owner3 = 0;
    c.addObserver(&owner1, "UIKeyboardDidShowNotification", nullptr,
                  [&](const Notification& n)
                  {
                      got.push_back("1:" + n.name);
                      c.removeObserver(&owner2);
                  });
    // An empty name matches any notification, and a null sender matches any sender.
    c.addObserver(&owner2, "", nullptr, [&](const Notification& n) { got.push_back("2:" + n.name); });
    c.addObserver(&owner3, "ScreenDidConnect", &senderA,
                  [&](const Notification& n)
                  { got.push_back("3:" + std::any_cast<std::string>(n.userInfo.at("mode"))); });
    c.post("ScreenDidConnect", &senderB, {{"mode", std::string("b")}});
    c.post("ScreenDidConnect", &senderA, {{"mode", std::string("a")}});
    c.post("UIKeyboardDidShowNotification");
    c.post("Other");
    // The post from senderB reaches owner2 alone, and the one from senderA reaches owner2 and then
    // owner3. The keyboard post reaches owner1, which removes owner2 before its turn, so owner2
    // sees neither this post nor "Other".
    EXPECT_EQ(got, (std::vector<std::string>{"2:ScreenDidConnect", "2:ScreenDidConnect", "3:a",
                                             "1:UIKeyboardDidShowNotification"}));
    c.removeObserver(&owner1, "UIKeyboardDidShowNotification");
    // owner3 is the one observer left.
    EXPECT_EQ(c.observerCount(), 1u);
}

TEST_F(MainLoop, OperationQueuesRunInOrderOnTheirThreads)
{
    std::vector<int> order;
    std::mutex m;
    // Written on the queue's thread along with order, so both are guarded by the mutex.
    std::thread::id worker;
    {
        OperationQueue q;
        for (int i = 0; i < 50; ++i)
            q.addOperation(
                [&, i]
                {
                    std::lock_guard<std::mutex> lock(m);
                    order.push_back(i);
                    worker = std::this_thread::get_id();
                });
        // The operations hold references to locals, and the checks below need the full list, so
        // the queue is waited for first.
        q.waitUntilAllOperationsAreFinished();
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(order.size(), 50u);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(order[size_t(i)], i);
        EXPECT_NE(worker, std::this_thread::get_id());
    }
    bool ranOnMain = false;
    // An operation on the main queue does not run when it is added, even from the main thread; it
    // waits for a pass of the run loop.
    OperationQueue::MainQueue()->addOperation([&] { ranOnMain = darwin::IsMainThread(); });
    EXPECT_FALSE(ranOnMain);
    RunLoop::Main().runOnce();
    EXPECT_TRUE(ranOnMain);
}

TEST(Condition, WakesAWaiterAndTimesOut)
{
    Condition c;
    bool ready = false;
    std::thread t(
        [&]
        {
            c.lock();
            ready = true;
            c.signal();
            c.unlock();
        });
    c.lock();
    // ready is read and written under the lock. If the thread signals first, the loop finds ready
    // already true and does not wait, and after a wake-up with no signal it waits again.
    while (!ready)
        c.wait();
    c.unlock();
    t.join();
    c.lock();
    // Nobody signals any more, so the wait ends by its timeout and returns false. As with wait,
    // the lock is held for the call.
    EXPECT_FALSE(c.waitFor(0.01));
    c.unlock();
}
