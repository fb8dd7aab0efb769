// Script coroutines: when each kind of wait resumes, nesting and waiting on
// another coroutine or an operation, stopping, and behaviours that go away.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "Runtime/Nova/coroutines/CoroutineAsyncOperation.h"
#include "Runtime/Nova/messages/ScriptMessages.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/loading/AsyncOperation.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"
#include "tests/support/LogCapture.h"
#include "zaltro/box.h"
#include "zaltro/delegate.h"

namespace
{
using namespace novatests;

// Drives script coroutines by hand: the fixture moves a frame counter and two clocks, runs the
// delayed call passes, and compares the events the scripts recorded. Frames advances the time and
// calls Pass, which empties the shared event list into tagged text such as "1.update:WaitNull".
// The coroutines are started on the list of a fresh host behaviour, and many tests end by checking
// that both this list and the delayed call queue are empty, so that no wait is left behind. This
// operation class lets a test decide when an asynchronous operation counts as done.
class TestOperation : public AsyncOperation
{
public:
    TestOperation() : AsyncOperation(kMemScriptManager) {}
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.5f; }
    bool done = false;
};

// The caller owns the reference the operation starts with and gives it back with Release at the
// end of the test.
TestOperation* NewOperation()
{
    return NewWithLabel(TestOperation, kMemScriptManager);
}

// Frame 0 is under way when a test starts its coroutines (as from an Update);
// each later frame runs the fixed-update, update and end-of-frame passes.
// Events come back tagged with the frame and pass they ran in.
class Coroutines : public testing::Test
{
protected:
    // Also called directly for each row of the wait table, so it must reset everything a row
    // depends on: queue, frame, clocks, events and host.
    void SetUp() override
    {
        GetDelayedCallManager().ClearAll();
        frame = 0;
        realTime = gameTime = 0.0;
        SetClocks();
        ScriptEvents().clear();
        host = MakeScriptHost();
    }
    void TearDown() override
    {
        // Looks the object up by its ID instead of using the stored pointer, because a test may
        // already have destroyed it, and the wait table calls TearDown once more than there are
        // hosts.
        DestroyObjectWithChecks(PPtrToObject(host.gameObjectID));
        GetDelayedCallManager().ClearAll();
    }

    // Real time is passed as the first and third clock and game time as the second, so a gameStep
    // other than 0.5 moves them apart.
    void SetClocks() { GetDelayedCallManager().SetClocks(realTime, gameTime, realTime, frame); }
    std::string Pass(const char* name, int32_t mask)
    {
        // Events recorded before this call get this pass's tag as well. Tests that expect output
        // from the starting step therefore take it before they run any frames.
        GetDelayedCallManager().Update(mask);
        std::string out;
        // Each event is put after a space, so the results of several passes can simply be joined;
        // Frames cuts off the first space at the end.
        for (const std::string& e : ScriptEvents())
            out += " " + std::to_string(frame) + "." + name + ":" + e;
        ScriptEvents().clear();
        return out;
    }
    // Ends frame 0, then runs `count` frames; game time advances by
    // `gameStep` a frame (the time scale applied), real time by 0.5.
    std::string Frames(int count, double gameStep = 0.5)
    {
        // Done only while the frame is still 0, so a second call to Frames in the same test goes
        // on from the last frame. It is also what lets an end-of-frame wait resume as "0.end".
        std::string out = frame == 0 ? Pass("end", kDelayedCallEndOfFrame) : "";
        for (int i = 0; i < count; ++i)
        {
            // The clocks move before the passes run. With the default step, game time is 1.5 in
            // frame 3, which is why a wait of 1.5 seconds resumes at "3.update".
            ++frame;
            realTime += 0.5;
            gameTime += gameStep;
            SetClocks();
            out += Pass("fixed", kDelayedCallFixedClock);
            out += Pass("update", kDelayedCallFrameClock);
            out += Pass("end", kDelayedCallEndOfFrame);
        }
        return out.empty() ? out : out.substr(1);
    }
    CoroutineList& List() { return host.behaviour->coroutines; }
    // Gives null when no coroutine is left waiting, which includes one that ran to its end in its
    // first step; a null result alone does not mean that nothing ran.
    Coroutine* Start(const char* method, Ref<System::Object> argument = nullptr)
    {
        return StartCoroutineByName(List(), method, argument.get());
    }
    // Gives the managed handle, which other coroutines can wait for and which keeps the native
    // record readable after the coroutine has ended or been stopped.
    ScriptingObjectPtr StartHandle(const char* method, Ref<System::Object> argument = nullptr)
    {
        return StartCoroutineByNameManaged(List(), method, argument.get());
    }
    size_t ListLength()
    {
        size_t n = 0;
        for (Coroutine* c = List().Front(); c; c = List().Next(c))
            ++n;
        return n;
    }

    ScriptHost host{};
    int64_t frame = 0;
    double realTime = 0.0, gameTime = 0.0;
};

TEST_F(Coroutines, EachWaitResumesAtItsPass)
{
    struct Case
    {
        const char* method;
        float seconds; // NaN: no argument
        double gameStep;
        const char* expected;
    };
    const float none = std::nanf("");
    // At a gameStep of 0.25, one second of game time takes four frames, while real time would
    // already get there in frame 2.
    const Case cases[] = {
        {"WaitNull", none, 0.5, "1.update:WaitNull"},
        {"WaitSeconds", 0.0f, 0.5, "1.update:WaitSeconds"},
        {"WaitSeconds", 1.5f, 0.5, "3.update:WaitSeconds"},
        // Scaled game time, not real time, decides.
        {"WaitSeconds", 1.0f, 0.25, "4.update:WaitSeconds"},
        {"WaitFixed", none, 0.5, "1.fixed:WaitFixed"},
        {"WaitEndOfFrame", none, 0.5, "0.end:WaitEndOfFrame"},
    };
    for (const Case& c : cases)
    {
        // Puts the frame back to 0 for each row, since the expected tags count from there.
        SetUp();
        Ref<System::Object> argument = std::isnan(c.seconds) ? Ref<System::Object>() : zaltro::Box(c.seconds);
        EXPECT_NE(Start(c.method, argument), nullptr) << c.method;
        EXPECT_EQ(Frames(5, c.gameStep), c.expected) << c.method << " " << c.seconds;
        EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u) << c.method;
        EXPECT_TRUE(List().IsEmpty()) << c.method;
        TearDown();
    }
}

TEST_F(Coroutines, EndingWithoutAYieldOrFailingIsNotKept)
{
    struct Case
    {
        const char* method;
        bool exceptionLogged;
    };
    const Case cases[] = {{"Ends", false}, {"ThrowsAtFirstStep", true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        // The first step runs inside the start call. "Ends" finishes there, so there is no
        // coroutine to return, and its event, checked after the loop, shows that it did run.
        EXPECT_EQ(Start(c.method), nullptr) << c.method;
        EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u) << c.method;
        EXPECT_TRUE(List().IsEmpty()) << c.method;
        EXPECT_EQ(log.Take().find("first step failed") != std::string::npos, c.exceptionLogged) << log.Take();
    }
    EXPECT_EQ(TakeScriptEvents(), "Ends");
}

TEST_F(Coroutines, AFailingStepEndsOnlyThatCoroutine)
{
    LogCapture log;
    ASSERT_NE(Start("ThrowsAfterWait"), nullptr);
    ASSERT_NE(Start("Counts", zaltro::Box(2)), nullptr);
    // The failing coroutine breaks off in the same run in which Counts goes on to its second
    // event, so an exception in one step does not stop the pass for the others.
    EXPECT_EQ(Frames(3), "1.update:Counts:1 2.update:Counts:2");
    EXPECT_NE(log.Take().find("later step failed"), std::string::npos);
    EXPECT_TRUE(List().IsEmpty());
}

TEST_F(Coroutines, WaitsForNestedAndOtherCoroutines)
{
    ASSERT_NE(Start("Outer"), nullptr);
    // Recorded by the start call itself, before any pass has run.
    EXPECT_EQ(TakeScriptEvents(), "Outer:start");
    // The outer one continues in the very step in which the inner one ends.
    EXPECT_EQ(Frames(3), "1.update:Inner:1 2.update:Inner:end 2.update:Outer:resumed");
    EXPECT_TRUE(List().IsEmpty());

    LogCapture log;
    // A handle is needed here, because WaitFor takes the coroutine to wait for as its argument.
    Ref<System::Object> counting(StartHandle("Counts", zaltro::Box(2)));
    ASSERT_NE(counting.get(), nullptr);
    ASSERT_NE(Start("WaitFor", counting), nullptr);
    // Only one coroutine may wait for another: the second is never resumed.
    EXPECT_EQ(Start("WaitFor", counting), nullptr);
    EXPECT_NE(log.Take().find("Another coroutine is already waiting for this coroutine!"), std::string::npos);
    // The frames go on from 3, so the count resumes in frames 4 and 5. WaitFor follows in the same
    // update in which Counts ends and appears only once, although it was started twice.
    EXPECT_EQ(Frames(4), "4.update:Counts:1 5.update:Counts:2 5.update:WaitFor");

    // Waiting on a coroutine that has already ended continues at once.
    EXPECT_EQ(Start("WaitFor", counting), nullptr);
    // The event is there without a frame being run, and null was returned because the whole
    // coroutine ran inside the start call.
    EXPECT_EQ(TakeScriptEvents(), "WaitFor");
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
}

TEST_F(Coroutines, WaitsForAnAsynchronousOperation)
{
    TestOperation* op = NewOperation();
    Ref<OrvexEngine::AsyncOperation> wrapper(static_cast<OrvexEngine::AsyncOperation*>(
        CreateAsyncOperationWrapper(op, OrvexEngine::AsyncOperation::StaticClass())));
    ASSERT_NE(wrapper.get(), nullptr);
    // Leaves a mark of its own, so that the order of the waiting coroutine and the script's
    // callback can be seen.
    wrapper->m_completeCallback = zaltro::BindLambda<System::Action<Ref<OrvexEngine::AsyncOperation>>>(
        [](Ref<OrvexEngine::AsyncOperation>) { ScriptEvents().push_back("completed"); });

    LogCapture log;
    ASSERT_NE(Start("WaitAsync", wrapper), nullptr);
    // The coroutine waits through the operation's completion callback, not through a timed entry
    // in the delayed call queue.
    EXPECT_TRUE(op->HasCompletionCallback());
    // A second coroutine may not yield the same operation: it goes on next frame.
    ASSERT_NE(Start("WaitAsync", wrapper), nullptr);
    EXPECT_NE(log.Take().find("can only be yielded once"), std::string::npos);
    // This single event belongs to the second coroutine; the first still waits, as the operation
    // is not done.
    EXPECT_EQ(Frames(3), "1.update:WaitAsync");

    op->done = true;
    // Resumes the coroutine directly, outside any pass, so the events have no frame tag. The
    // coroutine goes on before the script's own callback is called.
    op->InvokeCompletionEvent();
    EXPECT_EQ(TakeScriptEvents(), "WaitAsync completed");
    EXPECT_TRUE(List().IsEmpty());
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);

    // An operation already done resumes the coroutine the next frame.
    ASSERT_NE(Start("WaitAsync", wrapper), nullptr);
    // No callback is set, since completion has already been signalled; the coroutine is resumed
    // through the queue instead, in frame 4.
    EXPECT_FALSE(op->HasCompletionCallback());
    EXPECT_EQ(Frames(2), "4.update:WaitAsync");

    wrapper->InternalDestroy();
    // The wrapper has let go of the operation, and the one reference left is the test's own,
    // released next.
    EXPECT_EQ(op->GetRefCount(), 1);
    op->Release();
    // A released handle has no operation to ask.
    for (auto ask : {+[](OrvexEngine::AsyncOperation* w) { (void)w->get_isDone(); },
                     +[](OrvexEngine::AsyncOperation* w) { (void)w->get_progress(); }})
    {
        try
        {
            ask(wrapper.get());
            ADD_FAILURE() << "no exception";
        }
        catch (const zaltro::ManagedException& e)
        {
            EXPECT_TRUE(e.As<System::NullReferenceException>());
            EXPECT_EQ(zaltro::ToUtf8(e.As<System::Exception>()->get_Message()), "GetRef");
        }
    }
}

TEST_F(Coroutines, StopByNameStopsEveryCoroutineOfThatName)
{
    // Serves as the argument of one of the Sleeps coroutines below, and must itself survive the
    // stop by name.
    Ref<System::Object> blocker(StartHandle("Counts", zaltro::Box(3)));
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Start("Sleeps", zaltro::Box(i)), nullptr);
    ASSERT_NE(Start("Sleeps", blocker), nullptr);
    ASSERT_NE(Start("WaitSeconds", zaltro::Box(1.0f)), nullptr);
    // One Counts, four Sleeps and one WaitSeconds. The stop removes the four, whatever their
    // arguments, and leaves two.
    EXPECT_EQ(ListLength(), 6u);

    StopCoroutineByName(List(), "Sleeps");
    EXPECT_EQ(ListLength(), 2u);
    EXPECT_EQ(Frames(12), "1.update:Counts:1 2.update:Counts:2 2.update:WaitSeconds 3.update:Counts:3");
    EXPECT_TRUE(List().IsEmpty());
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
}

TEST_F(Coroutines, StopByEnumeratorAlsoCancelsTheNestedChild)
{
    // Kept in a variable because the stop below finds the coroutine by the same enumerator object
    // it was started with.
    zaltro::Iterator outer = host.script->Outer();
    Coroutine* record = nullptr;
    ASSERT_TRUE(StartCoroutineFromEnumerator(List(), outer.ZaltroToObject(), nullptr, &record));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(TakeScriptEvents(), "Outer:start");
    StopCoroutineByEnumerator(List(), outer.ZaltroToObject());
    // Had the nested coroutine been left running, "Inner:1" would appear in frame 1.
    EXPECT_EQ(Frames(3), "");
    EXPECT_TRUE(List().IsEmpty());
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
}

TEST_F(Coroutines, StopByHandleAndStopAll)
{
    Ref<System::Object> handle(StartHandle("Counts", zaltro::Box(5)));
    ASSERT_NE(Start("WaitFor", handle), nullptr);
    ASSERT_NE(Start("WaitSeconds", zaltro::Box(1.0f)), nullptr);
    // The handle keeps the pointer to its native record 16 bytes into the object. This cast relies
    // on that layout and must change with it.
    Coroutine* record = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(handle.get()) + 16);
    StopCoroutine(List(), record);
    // The waiter of a stopped coroutine is never resumed; others go on.
    EXPECT_EQ(Frames(2), "2.update:WaitSeconds");
    // The handle keeps the stopped record until the handle goes; the waiter
    // it held went with it.
    EXPECT_EQ(record->GetBehaviour(), nullptr);
    EXPECT_TRUE(List().IsEmpty());

    TestOperation* op = NewOperation();
    Ref<System::Object> wrapper(CreateAsyncOperationWrapper(op, OrvexEngine::AsyncOperation::StaticClass()));
    // The next three starts leave one wait of each kind: on an operation, on a nested coroutine
    // and on the next frame. StopAllCoroutines has to undo all of them.
    ASSERT_NE(Start("WaitAsync", wrapper), nullptr);
    ASSERT_NE(Start("Outer"), nullptr);
    ASSERT_NE(Start("WaitNull"), nullptr);
    EXPECT_EQ(TakeScriptEvents(), "Outer:start");
    StopAllCoroutines(List());
    EXPECT_TRUE(List().IsEmpty());
    // The callback must go as well, or the completion raised further down would resume a coroutine
    // that was stopped.
    EXPECT_FALSE(op->HasCompletionCallback());
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
    EXPECT_EQ(Frames(3), "");
    op->done = true;
    op->InvokeCompletionEvent();
    EXPECT_EQ(TakeScriptEvents(), "");
    reinterpret_cast<OrvexEngine::AsyncOperation*>(wrapper.get())->InternalDestroy();
    op->Release();
}

TEST_F(Coroutines, DestroyedOrInactiveBehavioursRunNothing)
{
    ASSERT_NE(Start("WaitSeconds", zaltro::Box(1.0f)), nullptr);
    ASSERT_NE(Start("Outer"), nullptr);
    // Drops "Outer:start", so that the empty result below speaks only for the time after the
    // destruction.
    TakeScriptEvents();
    DestroyObjectWithChecks(host.gameObject);
    EXPECT_EQ(Frames(4), "");
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);

    // The first host is gone, so a new one takes its place; TearDown destroys this one through its
    // ID.
    host = MakeScriptHost("sleeper");
    host.gameObject->SetActive(false);
    LogCapture log;
    EXPECT_EQ(Start("WaitNull"), nullptr);
    EXPECT_EQ(StartCoroutineManaged(List(), host.script->WaitNull().ZaltroToObject()), nullptr);
    // Active again, so the next start can fail only because the method does not exist, which has
    // its own message.
    host.gameObject->SetActive(true);
    EXPECT_EQ(Start("Missing"), nullptr);
    EXPECT_EQ(log.Take(),
              "Coroutine 'WaitNull' couldn't be started because the the game object 'sleeper' is inactive!\n"
              "Coroutine couldn't be started because the the game object 'sleeper' is inactive!\n"
              "Coroutine 'Missing' couldn't be started!\n");
    EXPECT_TRUE(List().IsEmpty());
}

TEST_F(Coroutines, NaNSecondsWaitForever)
{
    LogCapture log;
    ASSERT_NE(Start("WaitSeconds", zaltro::Box(std::nanf(""))), nullptr);
    EXPECT_EQ(log.Take(),
              "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.\n");
    // Twenty frames add up to 20000 seconds of game time, and the coroutine still does not resume.
    // It has to be stopped for the list and queue to be emptied.
    EXPECT_EQ(Frames(20, 1000.0), "");
    StopAllCoroutines(List());
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
}

TEST_F(Coroutines, HandlesReleaseTheirRecords)
{
    // The handle outlives the coroutine; its release frees the record.
    Ref<System::Object> handle(StartHandle("WaitNull"));
    Coroutine* record = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(handle.get()) + 16);
    EXPECT_EQ(Frames(2), "1.update:WaitNull");
    EXPECT_EQ(record->finished, 1);
    // The handle is not part of this count: it is 0 while the record still exists and waits for
    // the handle to free it.
    EXPECT_EQ(record->refCount, 0);
    handle->Finalize(); // frees the record and clears the handle's pointer
    EXPECT_EQ(*reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(handle.get()) + 16), nullptr);
    handle->Finalize(); // a second release is harmless
}
} // namespace
