// Managed threads, the domain's unhandled-exception event, monitors,
// interlocked operations, the manual-reset event and synchronisation contexts.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ClassLibraryCheck.h"
#include "Fixtures.h"
#include "System/AppDomain.h"
#include "System/Collections/Generic/List.h"
#include "System/GC.h"
#include "System/Threading/Synchronization.h"
#include "System/Threading/Thread.h"
#include "zaltro/box.h"

using corlibtest::RaisedClass;
using corlibtest::S;
using corlibtest::U;
using System::Threading::Thread;
using System::Threading::ThreadStart;

namespace
{
// A shared box of counters for the threads' lambdas (captures are Refs only).
class Counters final : public System::Object
{
    ZALTRO_DECLARE(Counters)
    int32_t a;
    // Wider than a, so that the interlocked test reaches the 64-bit overloads too.
    int64_t b;
    int32_t plain; // changed only under a monitor
    // Has two uses: the thread's own id in the first test, and the target of the compare-and-swap
    // loop in the interlocked test.
    int32_t seenThreadId;
    // Carries an object made on a thread back to the test after that thread has ended.
    Ref<System::Object> slot;
};

// AllocRaw is followed by an explicit ctor call, which has to come before Start. The thread
// returned may already be running or even finished, so callers only Join it and must not Start it
// again.
Ref<Thread> StartNew(Ref<ThreadStart> body)
{
    auto* t = zaltro::AllocRaw<Thread>();
    t->ctor(body);
    t->Start();
    return Ref<Thread>(t);
}

// Records the exceptions the domain reports.
class Catcher final : public System::Object
{
    // The list is not created here: a test must assign it before the handler is subscribed,
    // because OnUnhandled adds to it without a check.
    ZALTRO_DECLARE(Catcher)
    Ref<System::Collections::Generic::List<Ref<System::Object>>> seen;
    void OnUnhandled(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> e)
    {
        // Locks the catcher itself, so reports arriving from different threads add to the list one
        // at a time.
        System::Threading::Monitor::Enter(Ref<System::Object>(this));
        seen->Add(e->get_ExceptionObject());
        System::Threading::Monitor::Exit(Ref<System::Object>(this));
    }
};
} // namespace

// The managed name differs from the C++ one. The fields are listed by hand, so a new field in
// Counters needs a line here as well.
ZALTRO_CLASS_NAMED(Counters, "Tests", "ThreadCounters", "ZaltroTests.dll", zaltro::TypeAttr::NotPublic)
{
    c.Field("a", &Counters::a);
    c.Field("b", &Counters::b);
    c.Field("plain", &Counters::plain);
    c.Field("seenThreadId", &Counters::seenThreadId);
    c.Field("slot", &Counters::slot);
}
ZALTRO_CLASS_NAMED(Catcher, "Tests", "UnhandledCatcher", "ZaltroTests.dll", zaltro::TypeAttr::NotPublic)
{
    c.Field("seen", &Catcher::seen);
}

// Follows one thread through its states: not started, started, ended. Join is refused before the
// start and Start is refused the second time.
TEST(ManagedThreads, RunDelegateThenEnd)
{
    // The test thread waits in Join below while the new thread forces a collection, so the
    // collector has to cope with a waiting thread.
    SKIP_WHEN_COLLECTOR_CANNOT_STOP_WAITING_THREADS();
    auto box = Ref<Counters>(zaltro::AllocRaw<Counters>());
    auto* t = zaltro::AllocRaw<Thread>();
    t->ctor(zaltro::BindLambda<ThreadStart>(
        [box]() mutable
        {
            // Allocates and collects while running, so the thread must be registered.
            Ref<System::String> s = S("made on the thread");
            // At this point the string is held only by a local on the new thread's stack, so it
            // survives only if the collector scans that stack.
            System::GC::Collect();
            box->slot = Ref<System::Object>(s);
            box->seenThreadId = Thread::get_CurrentThread()->get_ManagedThreadId();
        }));
    Ref<Thread> thread(t);
    EXPECT_FALSE(thread->get_IsAlive());
    EXPECT_EQ(RaisedClass([&] { thread->Join(); }), "System.Threading.ThreadStateException");
    thread->Start();
    // Raises whether the body is still running or has already finished, so the check does not
    // depend on timing.
    EXPECT_EQ(RaisedClass([&] { thread->Start(); }), "System.Threading.ThreadStateException");
    // The fields of box are read only after this, when the thread can no longer write to them.
    thread->Join();
    EXPECT_FALSE(thread->get_IsAlive());
    EXPECT_EQ(box->seenThreadId, thread->get_ManagedThreadId());
    EXPECT_NE(thread->get_ManagedThreadId(), Thread::get_CurrentThread()->get_ManagedThreadId());
    // The thread and its stack are gone, so the string now has to be kept by the slot field of
    // box.
    System::GC::Collect();
    EXPECT_EQ(U(zaltro::Cast<System::String>(box->slot)), "made on the thread");
    EXPECT_TRUE(Thread::get_CurrentThread()->get_IsAlive());
    // A thread that waited for itself would never wake, so Join has to raise here instead of
    // blocking.
    EXPECT_EQ(RaisedClass([] { Thread::get_CurrentThread()->Join(); }), "System.Threading.ThreadStateException");
}

// Runs bodies that raise in different ways on threads of their own and checks which class the
// domain event reports for each.
TEST(ManagedThreads, EscapingExceptionReachesDomainEvent)
{
    SKIP_WHEN_COLLECTOR_CANNOT_STOP_WAITING_THREADS();
    auto* catcher = zaltro::AllocRaw<Catcher>();
    catcher->seen = zaltro::New<System::Collections::Generic::List<Ref<System::Object>>>();
    Ref<Catcher> keep(catcher);
    // The same handler object is kept for the later removal.
    auto handler = zaltro::Bind<System::UnhandledExceptionEventHandler, &Catcher::OnUnhandled>(keep);
    auto domain = System::AppDomain::get_CurrentDomain();
    domain->add_UnhandledException(handler);
    struct Case
    {
        const char* name;
        void (*body)();
        const char* expectedClass; // "" when nothing escapes
    };
    // A C++ exception that is not managed is reported as plain System.Exception, and a call
    // through a null reference as NullReferenceException. The last row shows that a normal end
    // reports nothing.
    const Case cases[] = {
        {"managed", [] { zaltro::Throw<System::InvalidOperationException>(u"boom"); },
         "System.InvalidOperationException"},
        {"null dereference", [] { Ref<System::String>()->get_Length(); }, "System.NullReferenceException"},
        {"native", [] { throw std::runtime_error("native"); }, "System.Exception"},
        {"none", [] {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The count before the run is also the index at which a new report will appear.
        int32_t before = keep->seen->get_Count();
        auto body = c.body;
        Ref<Thread> t = StartNew(zaltro::BindLambda<ThreadStart>([body]() { body(); }));
        // The event must have been delivered by the time Join returns, since the list is read
        // straight afterwards without the monitor.
        t->Join();
        EXPECT_FALSE(t->get_IsAlive());
        std::string expected = c.expectedClass;
        // An assertion and not an expectation: if no report arrived, get_Item below would be asked
        // for an entry that does not exist.
        ASSERT_EQ(keep->seen->get_Count(), before + (expected.empty() ? 0 : 1));
        if (!expected.empty())
        {
            EXPECT_EQ(keep->seen->get_Item(before)->klass->FullName(), expected);
        }
    }
    domain->remove_UnhandledException(handler);
    // Raises once more with the handler removed. The test process has to survive this, and the
    // total stays at the three reports from the table.
    Ref<Thread> t = StartNew(zaltro::BindLambda<ThreadStart>([] { zaltro::ThrowNotSupported(); }));
    t->Join();
    EXPECT_EQ(keep->seen->get_Count(), 3); // no longer subscribed
}

TEST(Synchronisation, MonitorIsRecursiveAndExcludes)
{
    using System::Threading::Monitor;
    auto box = Ref<Counters>(zaltro::AllocRaw<Counters>());
    // Refers to the same object as box, so the threads further down, which lock box, use the very
    // monitor tested here.
    Ref<System::Object> gate(box);
    // No thread has entered yet, so there is nothing to release and Exit raises.
    EXPECT_EQ(RaisedClass([&] { Monitor::Exit(gate); }), "System.Threading.SynchronizationLockException");
    EXPECT_EQ(RaisedClass([] { Monitor::Enter(Ref<System::Object>()); }), "System.ArgumentNullException");
    Monitor::Enter(gate);
    Monitor::Enter(gate);
    EXPECT_TRUE(Monitor::IsEntered(gate));
    // Another thread cannot take it while this one holds it twice.
    bool otherGot = true;
    std::thread([&] { otherGot = Monitor::TryEnter(gate); }).join();
    EXPECT_FALSE(otherGot);
    // Releases one of two levels. The other thread must still be refused, which shows that entries
    // are counted.
    Monitor::Exit(gate);
    std::thread([&] { otherGot = Monitor::TryEnter(gate); }).join();
    EXPECT_FALSE(otherGot);
    Monitor::Exit(gate);
    EXPECT_FALSE(Monitor::IsEntered(gate));

    // Unsynchronised read-modify-write of a plain field loses updates; under
    // the monitor none are lost (and the race detector sees no race).
    constexpr int kThreads = 4, kRounds = 2000;
    // Held in a managed array: the collector does not look inside a std::vector.
    auto threads = zaltro::Array<Ref<Thread>>::New(kThreads);
    for (int k = 0; k < kThreads; ++k)
        threads[k] = StartNew(zaltro::BindLambda<ThreadStart>(
            [box]() mutable
            {
                for (int r = 0; r < kRounds; ++r)
                {
                    // Enters twice so that nesting is tested under contention too. Each Enter
                    // needs its own Exit; with one missing, the other threads would wait forever.
                    Monitor::Enter(Ref<System::Object>(box));
                    Monitor::Enter(Ref<System::Object>(box));
                    // A separate read and write: without the monitor two threads could both read
                    // 10 and both store 11, losing one count.
                    box->plain = box->plain + 1;
                    Monitor::Exit(Ref<System::Object>(box));
                    Monitor::Exit(Ref<System::Object>(box));
                }
            }));
    for (int k = 0; k < threads->get_Length(); ++k)
        threads[k]->Join();
    // Four threads of 2000 rounds make 8000; a lower number means a lost update.
    EXPECT_EQ(box->plain, kThreads * kRounds);
}

TEST(Synchronisation, InterlockedUnderContention)
{
    using System::Threading::Interlocked;
    // No counter is set to a start value, so the totals below rely on AllocRaw handing out zeroed
    // fields.
    auto box = Ref<Counters>(zaltro::AllocRaw<Counters>());
    constexpr int kThreads = 4, kRounds = 5000;
    // Held in a managed array: the collector does not look inside a std::vector.
    auto threads = zaltro::Array<Ref<Thread>>::New(kThreads);
    for (int k = 0; k < kThreads; ++k)
        threads[k] = StartNew(zaltro::BindLambda<ThreadStart>(
            [box]() mutable
            {
                for (int r = 0; r < kRounds; ++r)
                {
                    Interlocked::Increment(box->a);
                    // The three calls on b add 1, take 1 and add 1, a net gain of one per round,
                    // so b ends at the same total as a.
                    Interlocked::Increment(box->b);
                    Interlocked::Decrement(box->b);
                    Interlocked::Increment(box->b);
                    // Compare-and-swap loop: doubles are not needed, only that no
                    // update is lost when the comparand is stale.
                    int32_t seen, next;
                    do
                    {
                        // Serves as an atomic read: it stores 0 only where the value is 0 already,
                        // and returns the current value in either case.
                        seen = Interlocked::CompareExchange(box->seenThreadId, 0, 0);
                        // If another thread changes the value after this read, the exchange
                        // returns something other than seen, stores nothing, and the loop starts
                        // again from a fresh read. Each round therefore adds exactly 2, which
                        // makes 40000 in total.
                        next = seen + 2;
                    } while (Interlocked::CompareExchange(box->seenThreadId, next, seen) != seen);
                }
            }));
    for (int k = 0; k < threads->get_Length(); ++k)
        threads[k]->Join();
    EXPECT_EQ(box->a, kThreads * kRounds);
    EXPECT_EQ(box->b, int64_t(kThreads) * kRounds);
    EXPECT_EQ(box->seenThreadId, 2 * kThreads * kRounds);

    // Single-thread semantics of the value-returning forms.
    int32_t v = 5;
    EXPECT_EQ(Interlocked::Exchange(v, 9), 5);
    EXPECT_EQ(Interlocked::CompareExchange(v, 1, 8), 9); // comparand stale: unchanged
    EXPECT_EQ(v, 9);
    int64_t w = -1;
    // Increment returns the new value, so -1 gives 0, whereas Exchange and CompareExchange return
    // the old one.
    EXPECT_EQ(Interlocked::Increment(w), 0);
    auto x = S("x"), y = S("y");
    Ref<System::String> slot = x;
    // References are compared by identity. The slot holds x and not the comparand y, so nothing is
    // stored; two lines down the comparand is x and the swap takes place.
    EXPECT_EQ(Interlocked::CompareExchange(slot, y, y).get(), x.get());
    EXPECT_EQ(slot.get(), x.get());
    EXPECT_EQ(Interlocked::CompareExchange(slot, y, x).get(), x.get());
    EXPECT_EQ(slot.get(), y.get());
    EXPECT_EQ(Interlocked::Exchange(slot, Ref<System::String>()).get(), y.get());
    EXPECT_EQ(slot.get(), nullptr);
}

TEST(Synchronisation, ManualResetEventWakesEveryWaiter)
{
    using System::Threading::ManualResetEvent;
    auto* ev = zaltro::AllocRaw<ManualResetEvent>();
    ev->ctor(false);
    Ref<ManualResetEvent> gate(ev);
    auto box = Ref<Counters>(zaltro::AllocRaw<Counters>());
    constexpr int kWaiters = 3;
    // Held in a managed array: the collector does not look inside a std::vector.
    auto threads = zaltro::Array<Ref<Thread>>::New(kWaiters);
    for (int k = 0; k < kWaiters; ++k)
        threads[k] = StartNew(zaltro::BindLambda<ThreadStart>(
            [gate, box]() mutable
            {
                // The count goes up only after the wait, so a nonzero a means that some waiter got
                // through.
                gate->WaitOne();
                System::Threading::Interlocked::Increment(box->a);
            }));
    // Nobody gets past an unset event.
    Thread::Sleep(20);
    // Read atomically because the waiters may be about to write to it. A thread that has not
    // reached its wait yet also leaves 0, so a slow start cannot make this fail.
    EXPECT_EQ(std::atomic_ref<int32_t>(box->a).load(), 0);
    // One call releases all three waiters. A thread that arrives late passes as well, since the
    // event stays set until Reset.
    gate->Set();
    for (int k = 0; k < threads->get_Length(); ++k)
        threads[k]->Join();
    EXPECT_EQ(box->a, kWaiters);
    EXPECT_TRUE(gate->WaitOne()); // stays signalled
    gate->Reset();
    // Looks at the field directly, because a WaitOne on the reset event would block with nobody
    // left to set it.
    EXPECT_EQ(gate->_signalled, 0);
}

namespace
{
// A context that queues posted work for its owner to pump, as a main-thread
// context does.
class QueueContext final : public System::Threading::SynchronizationContext
{
    ZALTRO_DECLARE(QueueContext)
    Ref<System::Collections::Generic::List<Ref<System::Threading::SendOrPostCallback>>> work;
    // Runs parallel to work: the state at an index belongs to the callback at the same index, so
    // both lists must be added to and cleared together.
    Ref<System::Collections::Generic::List<Ref<System::Object>>> states;
    // Only Post is overridden, so Send keeps the behaviour of the base class. No lock is taken
    // here or in Pump, so both have to be called on the same thread.
    void Post(Ref<System::Threading::SendOrPostCallback> d, Ref<System::Object> state) override
    {
        work->Add(d);
        states->Add(state);
    }
    void Pump()
    {
        // The count is read again on each pass, so work posted by a callback runs in the same
        // pump, after what was queued earlier.
        for (int32_t i = 0; i < work->get_Count(); ++i)
            work->get_Item(i)->Invoke(states->get_Item(i));
        work->Clear();
        states->Clear();
    }
};
} // namespace
// The lists are created by the test and not here; they must be assigned before the first Post.
ZALTRO_CLASS_NAMED(QueueContext, "Tests", "QueueContext", "ZaltroTests.dll", zaltro::TypeAttr::NotPublic)
{
    c.Base<System::Threading::SynchronizationContext>();
    c.Field("work", &QueueContext::work);
    c.Field("states", &QueueContext::states);
}

TEST(Synchronisation, ContextPostQueuesSendRunsNow)
{
    SKIP_WHEN_COLLECTOR_CANNOT_STOP_WAITING_THREADS();
    using System::Threading::SendOrPostCallback;
    using System::Threading::SynchronizationContext;
    auto log = zaltro::New<System::Collections::Generic::List<Ref<System::Object>>>();
    // Appends its state to the log when it runs, so the log shows the order of execution, not the
    // order of posting.
    auto record = zaltro::BindLambda<SendOrPostCallback>([log](Ref<System::Object> s) mutable { log->Add(s); });

    auto* q = zaltro::AllocRaw<QueueContext>();
    q->work = zaltro::New<System::Collections::Generic::List<Ref<SendOrPostCallback>>>();
    q->states = zaltro::New<System::Collections::Generic::List<Ref<System::Object>>>();
    Ref<QueueContext> ctx(q);
    // The test needs a thread with no context at the start, and it clears its own again further
    // down so that later tests on this thread find none.
    EXPECT_EQ(SynchronizationContext::get_Current().get(), nullptr);
    SynchronizationContext::SetSynchronizationContext(Ref<SynchronizationContext>(ctx));
    System::GC::Collect(); // the context is held only through the thread's handle
    SynchronizationContext::get_Current()->Post(record, Ref<System::Object>(S("post 1")));
    // Runs the callback before returning and overtakes "post 1", which was queued earlier. That is
    // why the log holds only "send" until the pump.
    SynchronizationContext::get_Current()->Send(record, Ref<System::Object>(S("send")));
    SynchronizationContext::get_Current()->Post(record, Ref<System::Object>(S("post 2")));
    std::string order;
    for (int32_t i = 0; i < log->get_Count(); ++i)
        order += U(zaltro::Cast<System::String>(log->get_Item(i))) + ";";
    EXPECT_EQ(order, "send;");
    // Runs the two queued callbacks in the order they were posted, behind the entry already in the
    // log.
    ctx->Pump();
    order.clear();
    for (int32_t i = 0; i < log->get_Count(); ++i)
        order += U(zaltro::Cast<System::String>(log->get_Item(i))) + ";";
    EXPECT_EQ(order, "send;post 1;post 2;");

    // Current is per thread: another thread sees none of this one's context.
    bool otherSawNone = false;
    std::thread([&] { otherSawNone = SynchronizationContext::get_Current().get() == nullptr; }).join();
    EXPECT_TRUE(otherSawNone);
    SynchronizationContext::SetSynchronizationContext(Ref<SynchronizationContext>());
    EXPECT_EQ(SynchronizationContext::get_Current().get(), nullptr);

    // The base context runs Post on a thread of its own.
    auto* ev = zaltro::AllocRaw<System::Threading::ManualResetEvent>();
    ev->ctor(false);
    Ref<System::Threading::ManualResetEvent> done(ev);
    auto* base = zaltro::AllocRaw<SynchronizationContext>();
    base->Post(zaltro::BindLambda<SendOrPostCallback>([done](Ref<System::Object>) mutable { done->Set(); }),
               Ref<System::Object>());
    // Returns only once the posted callback has set the event, so getting past this wait is itself
    // the proof that Post ran it.
    done->WaitOne();
}
