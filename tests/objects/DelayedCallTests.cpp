#include <gtest/gtest.h>

#include <string>

#include "engine/objects/DelayedCallManager.h"
#include "tests/objects/ObjectTestEnvironment.h"

namespace
{
struct Record
{
    int calls = 0;
    int cleanups = 0;
    int result = 1;
};
int Count(Object*, void* user)
{
    auto* r = static_cast<Record*>(user);
    ++r->calls;
    return r->result;
}
void Cleanup(void* user)
{
    ++static_cast<Record*>(user)->cleanups;
}
bool MatchSame(void* user, void* match)
{
    return user == match;
}
} // namespace

TEST(DelayedCalls, MasksClocksRepeatsAndCleanups)
{
    DelayedCallManager& m = GetDelayedCallManager();
    m.ClearAll();
    TestBase* target = CreateObjectFromCode<TestBase>();
    InstanceID id = target->GetInstanceID();
    m.SetClocks(0, 0, 0, 0);
    Record frame, fixed, repeat, nextFrame, kept;
    kept.result = 0;
    m.Schedule(Count, id, &frame, Cleanup, kDelayedCallFrameClock, 1.0f, 0);
    m.Schedule(Count, id, &fixed, Cleanup, kDelayedCallFixedClock, 0.5f, 0);
    m.Schedule(Count, id, &repeat, Cleanup, kDelayedCallFrameClock, 0.0f, 1.0f);
    m.Schedule(Count, id, &nextFrame, Cleanup, kDelayedCallFrameClock | kDelayedCallNotBeforeNextFrame, 0.0f, 0);
    m.Schedule(Count, id, &kept, Cleanup, kDelayedCallEndOfFrame, 0.0f, 0);

    struct Step
    {
        double fixedTime, frameTime;
        int64_t frame;
        int32_t mask;
        int frameCalls, fixedCalls, repeatCalls, nextFrameCalls, keptCalls;
        bool fixedQueued, endOfFrameQueued; // after the step
    } steps[] = {
        {0.0, 0.0, 0, kDelayedCallFrameClock, 0, 0, 1, 0, 0, true, true}, // next-frame call waits
        {1.0, 0.0, 0, kDelayedCallFrameClock, 0, 0, 1, 0, 0, true, true}, // fixed clock advanced, wrong mask
        {1.0, 0.0, 0, kDelayedCallFixedClock, 0, 1, 1, 0, 0, false, true},
        {1.0, 1.0, 1, kDelayedCallFrameClock, 1, 1, 2, 1, 0, false, true},
        {1.0, 1.5, 2, kDelayedCallFrameClock, 1, 1, 2, 1, 0, false, true},
        {1.0, 2.0, 3, kDelayedCallEndOfFrame | kDelayedCallFrameClock, 1, 1, 3, 1, 1, false, false},
    };
    EXPECT_TRUE(m.HasQueuedCallsFor(kDelayedCallEndOfFrame));
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& s = steps[i];
        m.SetClocks(s.fixedTime, s.frameTime, 0, s.frame);
        m.Update(s.mask);
        EXPECT_EQ(frame.calls, s.frameCalls) << i;
        EXPECT_EQ(fixed.calls, s.fixedCalls) << i;
        EXPECT_EQ(repeat.calls, s.repeatCalls) << i;
        EXPECT_EQ(nextFrame.calls, s.nextFrameCalls) << i;
        EXPECT_EQ(kept.calls, s.keptCalls) << i;
        EXPECT_EQ(m.HasQueuedCallsFor(kDelayedCallFixedClock), s.fixedQueued) << i;
        EXPECT_EQ(m.HasQueuedCallsFor(kDelayedCallEndOfFrame), s.endOfFrameQueued) << i;
    }
    // Clean-up after a finished one-shot only when its callback returned 1.
    EXPECT_EQ(frame.cleanups, 1);
    EXPECT_EQ(kept.cleanups, 0);
    EXPECT_EQ(repeat.cleanups, 0);
    // Cancelling with a matcher runs the clean-up of the removed call only.
    Record other;
    m.Schedule(Count, id, &other, Cleanup, kDelayedCallFrameClock, 5.0f, 0);
    m.CancelCalls(id, Count, MatchSame, &repeat);
    EXPECT_EQ(repeat.cleanups, 1);
    EXPECT_EQ(other.cleanups, 0);
    // A call whose target is gone is dropped with its clean-up.
    Object::DestroyObject(target);
    m.SetClocks(10, 10, 10, 10);
    m.Update(kDelayedCallFrameClock);
    EXPECT_EQ(other.calls, 0);
    EXPECT_EQ(other.cleanups, 1);
    EXPECT_EQ(m.GetQueuedCount(), 0u);
}

namespace
{
// A call of the ordering test: writes its letter, and may cancel another
// call of the same update or schedule one more.
struct Ordered
{
    char letter;
    std::string* log;
    InstanceID target;
    void* cancel = nullptr;
    Ordered* schedule = nullptr;
    size_t queuedSeen = 0;
};
int RunOrdered(Object*, void* user)
{
    auto* o = static_cast<Ordered*>(user);
    *o->log += o->letter;
    DelayedCallManager& m = GetDelayedCallManager();
    o->queuedSeen = m.GetQueuedCount();
    if (o->cancel)
        m.CancelCalls(o->target, RunOrdered, MatchSame, o->cancel);
    if (o->schedule)
        m.Schedule(RunOrdered, o->target, o->schedule, nullptr, kDelayedCallFrameClock, 0.0f, 0);
    return 0;
}
void LogCleanup(void* user)
{
    auto* o = static_cast<Ordered*>(user);
    *o->log += '-';
    *o->log += o->letter;
}
} // namespace

// One update runs its due calls by due time, then scheduling order; a call
// cancelled by an earlier one of the same update does not run (its clean-up
// does, once); a call scheduled during the update waits for the next.
TEST(DelayedCalls, DueCallsRunInTimeOrderAndCancellingReachesTheRestOfTheUpdate)
{
    DelayedCallManager& m = GetDelayedCallManager();
    m.ClearAll();
    TestBase* target = CreateObjectFromCode<TestBase>();
    const InstanceID id = target->GetInstanceID();
    std::string log;
    // Scheduled in the order a, b, c, d, e with delays 0.3, 0.1, 0.1, 0.2, 0.5.
    Ordered calls[] = {{'a', &log, id}, {'b', &log, id}, {'c', &log, id},
                       {'d', &log, id}, {'e', &log, id}, {'f', &log, id}};
    calls[1].cancel = &calls[0];   // b, run first, cancels a (due later)
    calls[3].schedule = &calls[5]; // d schedules f
    const float delays[] = {0.3f, 0.1f, 0.1f, 0.2f, 0.5f};
    m.SetClocks(0, 0, 0, 0);
    for (int i = 0; i < 5; ++i)
        m.Schedule(RunOrdered, id, &calls[i], LogCleanup, kDelayedCallFrameClock, delays[i], 0);
    m.SetClocks(0, 0.4, 0, 1);
    m.Update(kDelayedCallFrameClock);
    // b (0.1, first scheduled), a cancelled ("-a"), c (0.1), d (0.2); e not due.
    EXPECT_EQ(log, "b-acd");
    // While b ran: a, c, d waiting in the update and e queued.
    EXPECT_EQ(calls[1].queuedSeen, 4u);
    // While d ran: only e; after it, e and the new f.
    EXPECT_EQ(calls[3].queuedSeen, 1u);
    EXPECT_EQ(m.GetQueuedCount(), 2u);
    m.SetClocks(0, 1.0, 0, 2);
    m.Update(kDelayedCallFrameClock);
    // f was scheduled at 0.4 with no delay, before e's 0.5.
    EXPECT_EQ(log, "b-acdfe");
    EXPECT_EQ(m.GetQueuedCount(), 0u);
    Object::DestroyObject(target);
}
