/*
 * Checks the order, frame budget, waiting and shutdown of the preload operation queue, and the
 * byte queue that carries entries between two threads. Test operations are performed on the
 * preload thread and integrated by main-thread steps, and each side writes its ids to a shared
 * journal whose order the tests compare. Time for the frame budget comes from a virtual clock that
 * moves only when an operation integrates, so budget results do not depend on machine speed.
 * Adding does not start the thread, so tests can set up several operations before any is taken.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/time/EngineClock.h"
#include "engine/loading/IntegrationQueue.h"
#include "engine/loading/PreloadOperationQueue.h"

namespace
{
// A virtual engine clock the operations advance while they integrate.
std::atomic<uint64_t> s_ClockNs{0};
uint64_t VirtualClock()
{
    return s_ClockNs.load();
}

// The mutex guards performed, which the preload thread fills; integrated is filled during
// main-thread integration and takes no lock.
struct Journal
{
    Mutex mutex;
    std::vector<int> performed;
    std::vector<int> integrated;
    void Performed(int id)
    {
        MutexLockGuard guard(mutex);
        performed.push_back(id);
    }
};

// An operation whose cost, activation and ordering rules are set through public fields. Apart from
// allowActivation they are not atomic, so the tests mostly set them before the step that starts
// the thread.
class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(int id, Journal& journal) : PreloadManagerOperation(kMemDefault), m_ID(id), m_Journal(journal) {}
    void Perform() override
    {
        // Samples the other operation at the very start of this one, which shows whether the
        // thread was held until that one was integrated.
        if (waitFor)
            sawWaitedDone = waitFor->IsDone();
        if (performSeconds > 0.0)
            ThreadSleep(performSeconds);
        // Written after the sleep, so an entry means the work has ended, not that it has begun.
        m_Journal.Performed(m_ID);
    }
    // A zero budget only starts the thread (see WaitUntilPerformed).
    bool IntegrateTimeSliced(int budgetMs) override { return budgetMs > 0; }
    void IntegrateMainThread() override
    {
        m_Journal.integrated.push_back(m_ID);
        // Milliseconds to nanoseconds: a cost of 3 moves the clock by 3,000,000.
        s_ClockNs += integrateCostMs * 1000000ull;
    }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool CanContinueBeforeIntegration() override { return canContinue; }

    std::atomic<bool> allowActivation{true};
    bool mustComplete = false;
    bool canContinue = true;
    uint64_t integrateCostMs = 0;
    double performSeconds = 0.0; // real time the thread takes to perform
    PreloadManagerOperation* waitFor = nullptr;
    bool sawWaitedDone = false;

private:
    int m_ID;
    Journal& m_Journal;
};

class PreloadQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Gives each test the same starting time, whatever earlier integrations added to the
        // clock.
        s_ClockNs = 1000000000ull;
        SetEngineClockSource(&VirtualClock);
    }
    void TearDown() override
    {
        // The queue goes first, while the operations and the journal its thread uses still exist.
        // The fixture's own references are dropped after that.
        DestroyPreloadOperationQueue();
        PreloadOperationQueue::SetLockstep(false);
        for (TestOperation* op : m_Ops)
            op->Release();
        SetEngineClockSource(nullptr);
    }
    TestOperation* Add(int id, int priority = 0)
    {
        // The fixture keeps one reference in m_Ops and the queue takes its own, so a count of 1
        // later means the queue has let go. The priority is set before adding because it decides
        // the operation's place in the queue.
        TestOperation* op = NewWithLabel(TestOperation, kMemDefault, id, m_Journal);
        op->SetPriority(priority);
        m_Ops.push_back(op);
        GetPreloadOperationQueue().AddOperation(op);
        return op;
    }
    // Steps until every operation added so far has been performed.
    void WaitUntilPerformed()
    {
        PreloadOperationQueue& queue = GetPreloadOperationQueue();
        for (int i = 0; i < 10000; ++i)
        {
            bool all = true;
            for (TestOperation* op : m_Ops)
                all = all && op->GetStatus() != PreloadManagerOperation::kStatusPending;
            if (all)
                return;
            // With a budget of 0 IntegrateTimeSliced returns false, so this wait leaves
            // integration to the test that follows it.
            queue.IntegrateStep(0, 0);
            ThreadSleep(0.0005);
        }
        FAIL() << "operations were not performed";
    }
    int DoneCount() const
    {
        int n = 0;
        for (TestOperation* op : m_Ops)
            n += op->IsDone();
        return n;
    }

    Journal m_Journal;
    std::vector<TestOperation*> m_Ops;
};

TEST_F(PreloadQueueTest, HighestPriorityFirstAndEqualPrioritiesInOrderOfAdding)
{
    Add(1);
    Add(2);
    Add(3, 5);
    Add(4, 5);
    Add(5, -1);
    // All five must be queued before the thread picks its first; otherwise it could take 1 before
    // 3 has been added.
    EXPECT_FALSE(GetPreloadOperationQueue().GetThread().IsRunning()) << "adding alone must not start the thread";
    GetPreloadOperationQueue().WaitForAll();
    EXPECT_EQ(m_Journal.performed, (std::vector<int>{3, 4, 1, 2, 5}));
    EXPECT_EQ(m_Journal.integrated, (std::vector<int>{3, 4, 1, 2, 5}));
    EXPECT_STREQ(GetPreloadOperationQueue().GetThread().GetName(), "OrvexPreload");
    for (TestOperation* op : m_Ops)
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(op->GetRefCount(), 1) << "the queue drops its reference when the operation is done";
    }
}

TEST_F(PreloadQueueTest, FrameBudgetFollowsThePreloadThreadPriority)
{
    // Each integration costs 3 ms of engine time; the frame stops as soon as
    // the budget is used up, and after the first step that finishes nothing.
    struct Case
    {
        int threadPriority;
        int budgetMs;
        int integratedInFirstFrame;
    };
    // With 3 ms a step, a budget of 4 goes on after 3 and stops at 6, giving two. A budget of 10
    // passes 3, 6 and 9 and stops at 12, giving four; 50 is never reached, so all five finish.
    const Case cases[] = {{0, 2, 1}, {1, 4, 2}, {2, 10, 4}, {3, 4, 2}, {4, 50, 5}, {5, 4, 2}, {-1, 4, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.threadPriority);
        EXPECT_EQ(PreloadOperationQueue::BudgetForThreadPriority(c.threadPriority), c.budgetMs);
        for (int i = 0; i < 5; ++i)
            Add(i)->integrateCostMs = 3;
        // With all five performed beforehand, only the budget can limit the measured frame.
        WaitUntilPerformed();
        GetPreloadOperationQueue().GetThread().SetPriority(c.threadPriority);
        GetPreloadOperationQueue().UpdateOnMainThread();
        EXPECT_EQ(DoneCount(), c.integratedInFirstFrame);
        GetPreloadOperationQueue().WaitForAll();
        // Each case gets a new queue and new operations. Clearing m_Ops keeps DoneCount at this
        // case's five and stops TearDown from releasing the old ones twice.
        DestroyPreloadOperationQueue();
        for (TestOperation* op : m_Ops)
            op->Release();
        m_Ops.clear();
    }
}

TEST_F(PreloadQueueTest, HeldBackActivationBlocksLaterOperationsUntilAllowedOrForced)
{
    TestOperation* first = Add(1);
    first->allowActivation = false;
    Add(2);
    WaitUntilPerformed();
    PreloadOperationQueue& queue = GetPreloadOperationQueue();
    for (int frame = 0; frame < 5; ++frame)
        queue.UpdateOnMainThread();
    EXPECT_EQ(DoneCount(), 0) << "the performed but held-back operation keeps the one behind it waiting";
    first->allowActivation = true;
    queue.UpdateOnMainThread();
    // Both fit in one frame because their integration cost is zero and the virtual clock stands
    // still.
    EXPECT_EQ(DoneCount(), 2);

    // An operation that must complete next frame makes the frame integrate
    // everything, held back or not.
    TestOperation* held = Add(3);
    held->allowActivation = false;
    // There is no WaitUntilPerformed before the next frame, so that frame has to wait for both
    // operations itself.
    Add(4)->mustComplete = true;
    queue.UpdateOnMainThread();
    EXPECT_EQ(DoneCount(), 4);
    EXPECT_EQ(m_Journal.integrated, (std::vector<int>{1, 2, 3, 4}));
}

// In lockstep the thread takes nothing until a frame lets it, and the frame
// waits for the slow perform and integrates it, so every load ends in the
// frame that first saw it, however long the thread takes.
TEST_F(PreloadQueueTest, LockstepFramesWaitForEachPerformAndTheThreadWaitsForTheFrame)
{
    // The setting is static and outlives the queue, so TearDown turns it off again.
    PreloadOperationQueue::SetLockstep(true);
    PreloadOperationQueue& queue = GetPreloadOperationQueue();
    Add(1)->performSeconds = 0.04;
    Add(2, 5)->performSeconds = 0.02;
    Add(3);
    queue.IntegrateStep(0, 0); // starts the thread
    // Longer than the 0.02 s of operation 2, which is first in line, so a thread that did not wait
    // would already have written its entry.
    ThreadSleep(0.05);
    EXPECT_TRUE(m_Journal.performed.empty()) << "nothing is performed before a frame lets it";
    queue.UpdateOnMainThread();
    EXPECT_EQ(m_Journal.performed, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(m_Journal.integrated, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(DoneCount(), 3);

    // A held-back operation is performed and waits; the one behind it is not
    // even performed until the first is let go.
    TestOperation* held = Add(4);
    held->allowActivation = false;
    Add(5)->performSeconds = 0.01;
    for (int frame = 0; frame < 3; ++frame)
        queue.UpdateOnMainThread();
    // 5 is missing: in lockstep the thread does not run ahead of a held-back operation, unlike in
    // free running, where both were performed.
    EXPECT_EQ(m_Journal.performed, (std::vector<int>{2, 1, 3, 4}));
    EXPECT_EQ(DoneCount(), 3);
    held->allowActivation = true;
    queue.UpdateOnMainThread();
    EXPECT_EQ(m_Journal.performed, (std::vector<int>{2, 1, 3, 4, 5}));
    EXPECT_EQ(DoneCount(), 5);

    // Waiting for everything lets the thread go on its own; stopping frees a
    // thread that waits to be let.
    Add(6);
    queue.WaitForAll();
    EXPECT_EQ(DoneCount(), 6);
    Add(7);
    // Starts the thread without a full frame, so 7 is still waiting to be let when Stop is called
    // and never enters the journal.
    queue.IntegrateStep(0, 0);
    queue.Stop();
    EXPECT_EQ(m_Journal.performed, (std::vector<int>{2, 1, 3, 4, 5, 6}));
    EXPECT_FALSE(queue.HasPendingOperations());
}

TEST_F(PreloadQueueTest, OperationThatMustBeIntegratedFirstHoldsTheThread)
{
    TestOperation* gate = Add(1);
    gate->canContinue = false;
    TestOperation* next = Add(2);
    // Set before WaitForAll starts the thread, which reads this plain pointer in Perform.
    next->waitFor = gate;
    GetPreloadOperationQueue().WaitForAll();
    EXPECT_TRUE(next->sawWaitedDone) << "the next operation ran only after the first one was integrated";
}

TEST_F(PreloadQueueTest, StopReleasesOperationsNeverPerformedWithoutTheirCompletion)
{
    // The callbacks get a raw pointer to this local, so the cleanups have to run inside Stop,
    // before the test returns.
    struct Calls
    {
        int completions = 0;
        int cleanups = 0;
    } calls;
    for (int i = 0; i < 2; ++i)
        Add(i)->SetCompletionCallback(
            [](Object*, void* c)
            {
                ++static_cast<Calls*>(c)->completions;
                return 0;
            },
            nullptr, &calls, [](void* c) { ++static_cast<Calls*>(c)->cleanups; });
    GetPreloadOperationQueue().Stop();
    EXPECT_EQ(calls.completions, 0);
    // Cleanup runs once for each operation even though its completion does not, so callback data
    // is still freed when a load is dropped.
    EXPECT_EQ(calls.cleanups, 2);
    EXPECT_TRUE(m_Journal.performed.empty());
    EXPECT_FALSE(GetPreloadOperationQueue().HasPendingOperations());
    for (TestOperation* op : m_Ops)
        EXPECT_EQ(op->GetRefCount(), 1);
}

TEST(IntegrationQueueTest, EntriesArriveInOrderAcrossPaddingAndGrowth)
{
    struct Entry
    {
        uint64_t a, b, c;
    };
    static_assert(sizeof(Entry) == 24);
    IntegrationQueue queue(64, kMemDefault);
    // 64-byte blocks hold two 24-byte entries and 16 bytes of padding before
    // the block's start is used again.
    constexpr uint64_t kCount = 5000;
    std::thread producer(
        [&]
        {
            // All three fields derive from i, so an entry that is torn, repeated or read from
            // padding fails a comparison on the other side.
            for (uint64_t i = 0; i < kCount; ++i)
                ASSERT_TRUE(queue.Push(Entry{i, i * 3, ~i}));
        });
    uint64_t expected = 0;
    while (expected < kCount)
    {
        Entry e;
        // Peeking copies the entry but leaves it queued; Pop then frees its bytes and must be
        // given the same size.
        if (!queue.PeekValue(e))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(e.a, expected);
        ASSERT_EQ(e.b, expected * 3);
        ASSERT_EQ(e.c, ~expected);
        queue.Pop(sizeof(Entry));
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(queue.IsEmpty(sizeof(Entry)));
    // Padding must be given back along with the entries, or this would not return to zero.
    EXPECT_EQ(queue.GetBytesInUse(), 0u);
    // Capacity is a power of two: the blocks doubled the queue each time.
    uint64_t capacity = queue.GetCapacity();
    // A power of two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95 is 64.
    EXPECT_EQ(capacity & (capacity - 1), 0u);
}

TEST(IntegrationQueueTest, LimitRefusesPushesWithoutLosingEntries)
{
    // The block has room for four 4-byte values but the limit of 12 bytes admits three, so the
    // fourth push is refused by the limit and not for want of space.
    IntegrationQueue queue(16, kMemDefault, 12);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.Push(i));
    EXPECT_FALSE(queue.Push(int32_t(3)));
    int32_t v = -1;
    ASSERT_TRUE(queue.PeekValue(v));
    EXPECT_EQ(v, 0);
    queue.Pop(4);
    // Popping one value leaves 8 bytes in use, so another 4 fit exactly.
    EXPECT_TRUE(queue.Push(int32_t(3)));
    for (int32_t want : {1, 2, 3})
    {
        ASSERT_TRUE(queue.PeekValue(v));
        EXPECT_EQ(v, want);
        queue.Pop(4);
    }
    EXPECT_TRUE(queue.IsEmpty(4));
}
} // namespace
