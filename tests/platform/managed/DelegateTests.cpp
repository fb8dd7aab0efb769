// Delegates, events and coroutine enumerators.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "System/AsyncCallback.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"
#include "zaltro/invoke.h"
#include "zaltro/iterator.h"
#include "zaltro/register.h"

using namespace fixtures;
using Action1 = System::Action<Ref<System::String>>;

namespace
{
// Records the calls in order. Fire clears it first, and tests that invoke directly clear or assign
// it themselves.
std::string g_log;

class Listener final : public System::Object
{
    ZALTRO_DECLARE(Listener)
    Ref<System::String> tag;
    // MakeListener does not set this; the tests count on a new object starting at 0.
    int32_t total;

    // Ignores its argument and appends the tag, so the log spells the order in which the listeners
    // were called.
    void Hear(Ref<System::String>) { g_log += zaltro::ToUtf8(tag); }
    void Record(int32_t v) { total += v; }
    void Throw(Ref<System::String>) { zaltro::Throw<System::InvalidOperationException>(u"listener failed"); }
    static int32_t Twice(int32_t v) { return 2 * v; }
};

Ref<Listener> MakeListener(const char* tag)
{
    Ref<Listener> l = zaltro::AllocRaw<Listener>();
    l->tag = System::String::FromUtf8(tag);
    return l;
}

// Each call makes a new delegate. Removal still works on it because delegates compare by target
// and method, not by identity.
Ref<System::Delegate> D(const Ref<Listener>& l)
{
    return zaltro::Bind<Action1, &Listener::Hear>(l);
}

std::string Fire(const Ref<System::Delegate>& d)
{
    g_log.clear();
    // An emptied list is null rather than a delegate without entries, so null has to be handled
    // before the call and gives "".
    if (d.get())
        zaltro::Cast<Action1>(d)->Invoke(System::String::FromUtf8("x"));
    return g_log;
}
} // namespace

ZALTRO_CLASS(Listener, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Field("tag", &Listener::tag);
    c.Field("total", &Listener::total);
    c.Method<&Listener::Hear>("Hear");
    c.Method<&Listener::Record>("Record");
    c.StaticMethod<&Listener::Twice>("Twice");
    // Registers a signature without a body: the method can be found and bound, and fails when it
    // is invoked.
    c.MethodWithoutCode<void (Listener::*)(int32_t)>("Missing");
}

TEST(Delegates, CombineAndRemoveFollowSubscriptionOrder)
{
    Ref<Listener> a = MakeListener("A"), b = MakeListener("B"), c = MakeListener("C");
    using System::Delegate;
    // Delegates are made per case: a native container of Refs would not keep
    // them alive across a collection.
    auto of = [&](char tag) { return D(tag == 'A' ? a : tag == 'B' ? b : c); };
    struct Case
    {
        const char* subscribe;
        const char* remove;
        const char* expected;
    };
    const Case cases[] = {
        {"ABC", "", "ABC"}, {"AA", "", "AA"}, // subscribing twice calls twice
        {"AA", "A", "A"},                     // removing once leaves one
        {"ABA", "A", "AB"},                   // the last occurrence goes
        {"AB", "C", "AB"},                    // absent: unchanged
        {"AB", "AB", ""},                     // all gone: null
        {"B", "A", "B"},
    };
    for (const Case& k : cases)
    {
        // Starting from null also covers Combine with an empty left side.
        Ref<Delegate> d;
        for (const char* s = k.subscribe; *s; ++s)
            d = Delegate::Combine(d, of(*s));
        // Each letter is removed by a call of its own: for "AB" first A goes, then B, which leaves
        // null.
        for (const char* r = k.remove; *r; ++r)
            d = Delegate::Remove(d, of(*r));
        EXPECT_EQ(Fire(d), k.expected);
        if (!*k.expected)
        {
            EXPECT_EQ(d.get(), nullptr);
        }
    }
    // Removing a combined run removes its last occurrence as a whole.
    Ref<Delegate> abab = Delegate::Combine(Delegate::Combine(D(a), D(b)), Delegate::Combine(D(a), D(b)));
    EXPECT_EQ(Fire(Delegate::Remove(abab, Delegate::Combine(D(a), D(b)))), "AB");
    // In ABC the entries A and C are not next to each other, so the run AC does not occur and
    // nothing is removed.
    EXPECT_EQ(
        Fire(Delegate::Remove(Delegate::Combine(Delegate::Combine(D(a), D(b)), D(c)), Delegate::Combine(D(a), D(c)))),
        "ABC");
    EXPECT_TRUE(D(a)->Equals(D(a).get()));
    EXPECT_FALSE(D(a)->Equals(D(b).get()));
    // Combining with null gives back a delegate of the same class.
    EXPECT_EQ(Delegate::Combine(D(a), nullptr)->klass, Action1::StaticClass());
}

TEST(Delegates, ExceptionsStopTheList)
{
    Ref<Listener> a = MakeListener("A"), b = MakeListener("B");
    Ref<System::Delegate> d =
        System::Delegate::Combine(System::Delegate::Combine(D(a), zaltro::Bind<Action1, &Listener::Throw>(a)), D(b));
    g_log.clear();
    try
    {
        zaltro::Cast<Action1>(d)->Invoke(System::String::FromUtf8("x"));
        FAIL();
    }
    catch (const zaltro::ManagedException& e)
    {
        EXPECT_TRUE(e.As<System::InvalidOperationException>());
    }
    // B comes after the throwing entry and is not called; the calls made before it keep their
    // effect.
    EXPECT_EQ(g_log, "A");
}

TEST(Delegates, LambdasAndStaticsAndEvents)
{
    Ref<Listener> l = MakeListener("L");
    auto lambda = zaltro::BindLambda<System::Action<int32_t>>(
        [l](int32_t v)
        {
            l->total += v;
            g_log = std::to_string(l->total);
        });
    // Without this the local itself would keep the listener alive and the collection would prove
    // nothing about the closure.
    l = nullptr;
    zaltro::Collect(); // the captured reference lives in the collected closure
    lambda->Invoke(5);
    lambda->Invoke(6);
    // The total carries over between calls, 5 and then 5 + 6, so both reached the same listener.
    EXPECT_EQ(g_log, "11");
    // A bound lambda has its closure as target, not the listener it captured.
    EXPECT_EQ(lambda->get_Target()->klass, zaltro::Closure::StaticClass());

    auto twice = zaltro::BindStatic<System::Func<int32_t, int32_t>, &Listener::Twice>();
    EXPECT_EQ(twice->Invoke(21), 42);

    // Concurrent subscriptions through compare-and-swap are all kept.
    static Ref<System::Action<int32_t>> s_event;
    Ref<Listener> counter = MakeListener("C");
    std::vector<std::thread> threads;
    // Four threads add 50 entries each. An update lost between reading and writing the event would
    // leave fewer than 200.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 50; ++i)
                    zaltro::EventAdd(s_event, zaltro::Bind<System::Action<int32_t>, &Listener::Record>(counter));
            });
    for (auto& t : threads)
        t.join();
    s_event->Invoke(1);
    EXPECT_EQ(counter->total, 200);
    // A newly bound but equal delegate removes one entry, so the second call adds 199 and the
    // total is 399.
    zaltro::EventRemove(s_event, zaltro::Bind<System::Action<int32_t>, &Listener::Record>(counter));
    s_event->Invoke(1);
    EXPECT_EQ(counter->total, 399);
    s_event = nullptr;
}

TEST(Delegates, BeginAndEndInvokeRunOnAnotherThread)
{
    static std::atomic<int> s_callbacks{0};
    static std::atomic<bool> s_release{false};
    // Statics keep their values when the test is repeated in the same process, so both are set
    // again. They also stay valid for a callback that runs late.
    s_callbacks = 0;
    s_release = false;
    const std::thread::id mainThread = std::this_thread::get_id();
    auto slowTwice = zaltro::BindLambda<System::Func<int32_t, int32_t>>(
        [](int32_t v)
        {
            // Holds the call back until the test releases it. Otherwise it could finish before the
            // check that it is not yet completed.
            while (!s_release.load())
                std::this_thread::yield();
            return 2 * v;
        });
    Ref<System::String> state = System::String::FromUtf8("the state");
    auto callback = zaltro::BindLambda<System::AsyncCallback>(
        [](Ref<System::IAsyncResult> r)
        {
            if (r->get_IsCompleted() &&
                zaltro::ToUtf8(zaltro::Cast<System::String>(r->get_AsyncState())) == "the state")
                ++s_callbacks;
        });
    Ref<System::IAsyncResult> call = slowTwice->BeginInvoke(21, callback, state);
    state = nullptr;
    EXPECT_FALSE(call->get_IsCompleted());
    EXPECT_FALSE(call->get_CompletedSynchronously());
    zaltro::Collect(); // the pending call keeps its delegate, arguments and state
    s_release = true;
    // Waits for the call and returns its result, so s_release must be set before this line or both
    // sides would wait forever.
    EXPECT_EQ(slowTwice->EndInvoke(call), 42);
    EXPECT_TRUE(call->get_IsCompleted());
    // The callback may run after EndInvoke has returned, so the test polls for it, for at least
    // five seconds before giving up.
    for (int i = 0; i < 5000 && s_callbacks.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(s_callbacks.load(), 1);

    // The call runs on a thread of its own.
    std::thread::id ran;
    static std::thread::id* s_ran = nullptr;
    // The lambda captures nothing and writes through this pointer. EndInvoke below waits for the
    // call, so `ran` is set before it is compared.
    s_ran = &ran;
    auto record = zaltro::BindLambda<System::Action<int32_t>>([](int32_t) { *s_ran = std::this_thread::get_id(); });
    record->EndInvoke(record->BeginInvoke(1, nullptr, nullptr));
    EXPECT_NE(ran, mainThread);

    // The call's exception is raised by EndInvoke.
    Ref<Listener> a = MakeListener("A");
    auto throwing = zaltro::Bind<Action1, &Listener::Throw>(a);
    Ref<System::IAsyncResult> failed = throwing->BeginInvoke(System::String::FromUtf8("x"), nullptr, nullptr);
    try
    {
        throwing->EndInvoke(failed);
        FAIL();
    }
    catch (const zaltro::ManagedException& e)
    {
        EXPECT_TRUE(e.As<System::InvalidOperationException>());
    }

    // EndInvoke answers once, and only to the delegate that began the call.
    auto twice = zaltro::BindStatic<System::Func<int32_t, int32_t>, &Listener::Twice>();
    Ref<System::IAsyncResult> once = twice->BeginInvoke(4, nullptr, nullptr);
    // Gives the short class name of the exception raised, or "nothing", so that a call that does
    // not raise fails the comparison.
    auto raised = [](auto call)
    {
        try
        {
            call();
        }
        catch (const zaltro::ManagedException& e)
        {
            return reinterpret_cast<System::Object*>(e.Object())->klass->name;
        }
        return std::string("nothing");
    };
    // The wrong delegate is tried first, and its refusal must not use up the result: the next line
    // still gets 8. After that the result has been taken and a second request raises.
    EXPECT_EQ(raised([&] { slowTwice->EndInvoke(once); }), "ArgumentException");
    EXPECT_EQ(twice->EndInvoke(once), 8);
    EXPECT_EQ(raised([&] { twice->EndInvoke(once); }), "InvalidOperationException");
    EXPECT_EQ(raised([&] { twice->EndInvoke(nullptr); }), "ArgumentNullException");
}

TEST(Delegates, CreatedFromMetadata)
{
    Ref<Listener> l = MakeListener("M");
    zaltro::Class* k = Listener::StaticClass();
    auto record = System::Delegate::CreateDelegate(System::Action<int32_t>::StaticClass(), l,
                                                   zaltro::ClassFindMethod(k, "Record", 1, 0));
    zaltro::Cast<System::Action<int32_t>>(record)->Invoke(7);
    EXPECT_EQ(l->total, 7);
    // Two delegates created separately from the same target and method are equal.
    EXPECT_TRUE(record->Equals(System::Delegate::CreateDelegate(System::Action<int32_t>::StaticClass(), l,
                                                                zaltro::ClassFindMethod(k, "Record", 1, 0))
                                   .get()));

    // A static method is bound with a null target; the same null is an error for the instance
    // method Record below.
    auto twice = System::Delegate::CreateDelegate(System::Func<int32_t, int32_t>::StaticClass(), nullptr,
                                                  zaltro::ClassFindMethod(k, "Twice", 1, 0));
    EXPECT_EQ((zaltro::Cast<System::Func<int32_t, int32_t>>(twice)->Invoke(4)), 8);

    struct Bad
    {
        zaltro::Class* type;
        Ref<System::Object> target;
        const char* method;
    };
    const Bad bad[] = {
        {System::Action<int32_t>::StaticClass(), l, "Hear"},                       // other parameter type
        {System::Action<int32_t>::StaticClass(), nullptr, "Record"},               // no target
        {System::Action<int32_t>::StaticClass(), zaltro::New<Animal>(), "Record"}, // target of another class
        {System::Func<int32_t, int32_t>::StaticClass(), nullptr, "Record"},        // other return type
    };
    // Mismatches are found when the delegate is created, not when it is first invoked.
    for (const Bad& b : bad)
        EXPECT_THROW(System::Delegate::CreateDelegate(b.type, b.target, zaltro::ClassFindMethod(k, b.method, -1, 0)),
                     zaltro::ManagedException)
            << b.method;

    // A method without code raises the execution-engine error when invoked.
    auto missing = System::Delegate::CreateDelegate(System::Action<int32_t>::StaticClass(), l,
                                                    zaltro::ClassFindMethod(k, "Missing", 1, 0));
    // Creating the delegate above succeeded, so a method without code shows itself at the call and
    // not at binding.
    try
    {
        zaltro::Cast<System::Action<int32_t>>(missing)->Invoke(1);
        FAIL();
    }
    catch (const zaltro::ManagedException& e)
    {
        EXPECT_TRUE(e.As<System::ExecutionEngineException>());
    }
    // The engine invokes delegates through their registered Invoke.
    int32_t arg = 3;
    // Arguments are passed as an array of pointers to the values. The call reaches the same
    // listener, so its total goes from 7 to 10.
    void* args[] = {&arg};
    System::Object* exc = nullptr;
    zaltro::RuntimeInvoke(zaltro::ClassFindMethod(System::Action<int32_t>::StaticClass(), "Invoke", 1, 0), record.get(),
                          args, &exc);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(l->total, 10);
}

// ---- coroutines ----

namespace
{
class Walker final : public System::Object
{
    ZALTRO_DECLARE(Walker)
    int32_t steps;

    // Counts once on entry and once after each resumed yield, so a full run of Route(n) adds n +
    // 1.
    zaltro::Iterator Route(int32_t count)
    {
        ++steps; // runs at the first MoveNext, not at creation
        for (int32_t i = 0; i < count; ++i)
        {
            co_yield zaltro::Box(i);
            ++steps;
        }
    }
    zaltro::Iterator Outer()
    {
        co_yield System::String::FromUtf8("before");
        co_yield Route(2); // the nested enumerator itself becomes Current
        co_yield System::String::FromUtf8("after");
    }
    // The first step succeeds with a null Current and the second raises, so the failure comes from
    // resuming the sequence.
    zaltro::Iterator Failing()
    {
        co_yield nullptr;
        zaltro::Throw<System::FormatException>(u"bad step");
    }
    // The frame holds `held` while suspended at the yield. The line after it uses the animal
    // again, which shows whether it survived.
    zaltro::Iterator Keep(Ref<Animal> held)
    {
        co_yield nullptr;
        held->legs++;
    }
};

// Runs the sequence to its end and writes each value as text. A nested enumerator is drained in
// turn and put in brackets; that test has to come before the ToString fallback, which would take
// it as a plain object.
std::vector<std::string> Drain(System::Collections::IEnumerator* e)
{
    std::vector<std::string> out;
    while (e->MoveNext())
    {
        Ref<System::Object> c = e->get_Current();
        if (!c.get())
            out.push_back("null");
        else if (c->klass == zaltro::ClassOf<int32_t>())
            out.push_back(std::to_string(zaltro::Unbox<int32_t>(c)));
        else if (auto nested = zaltro::IsInst<System::Collections::IEnumerator>(c))
        {
            out.push_back("[");
            for (auto& s : Drain(nested.get()))
                out.push_back(s);
            out.push_back("]");
        }
        else
            out.push_back(zaltro::ToUtf8(c->ToString()));
    }
    return out;
}

// Kept out of line so that its references to animals and enumerators end with its frame. The weak
// handles watch the animals, not the enumerators, so a live target means that a suspended frame
// was followed.
[[gnu::noinline]] std::vector<uint64_t> StartAndDrop(Ref<Walker> w, bool keep,
                                                     Ref<zaltro::Array<Ref<System::Object>>> keepIn)
{
    std::vector<uint64_t> weak;
    for (int i = 0; i < 1000; ++i)
    {
        Ref<Animal> a = zaltro::New<Animal>();
        weak.push_back(zaltro::GCHandleNewWeak(a.get()));
        zaltro::Iterator it = w->Keep(a);
        // One step starts the body and leaves it suspended at the yield with the animal still
        // needed.
        it->MoveNext();
        if (keep)
            keepIn[i] = Ref<System::Object>(it.ZaltroToObject());
    }
    return weak;
}

[[gnu::noinline]] void ClearStack()
{
    volatile char pad[16384];
    std::memset(const_cast<char*>(pad), 0, sizeof(pad));
}
} // namespace

ZALTRO_CLASS(Walker, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Field("steps", &Walker::steps);
    c.Method<&Walker::Route>("Route");
}

TEST(Coroutines, StepsAndNesting)
{
    Ref<Walker> w = zaltro::AllocRaw<Walker>();
    zaltro::Iterator it = w->Route(3);
    EXPECT_EQ(w->steps, 0) << "nothing runs before the first MoveNext";
    EXPECT_EQ(Drain(it.get()), (std::vector<std::string>{"0", "1", "2"}));
    // One on entry plus three resumptions. Drain ran the sequence to its end, so a further
    // MoveNext is false.
    EXPECT_EQ(w->steps, 4);
    EXPECT_FALSE(it->MoveNext());
    EXPECT_EQ(Drain(w->Outer().get()), (std::vector<std::string>{"before", "[", "0", "1", "]", "after"}));

    // The metadata return type is IEnumerator, and the engine's virtual lookup
    // finds the enumerator's own MoveNext and get_Current.
    const zaltro::Method* route = zaltro::ClassFindMethod(Walker::StaticClass(), "Route", 1, 0);
    // The C++ return type is zaltro::Iterator, but callers that go by metadata see the interface.
    EXPECT_EQ(route->returnType->klass, System::Collections::IEnumerator::StaticClass());
    int32_t count = 2;
    void* args[] = {&count};
    System::Object* exc = nullptr;
    System::Object* e = zaltro::RuntimeInvoke(route, w.get(), args, &exc);
    ASSERT_NE(e, nullptr);
    const zaltro::Method* moveNext = zaltro::ObjectGetVirtualMethod(
        e, zaltro::ClassFindMethod(System::Collections::IEnumerator::StaticClass(), "MoveNext", 0, 0));
    const zaltro::Method* current = zaltro::ObjectGetVirtualMethod(
        e, zaltro::ClassFindMethod(System::Collections::IEnumerator::StaticClass(), "get_Current", 0, 0));
    EXPECT_EQ(moveNext->parent, zaltro::CoroutineEnumerator::StaticClass());
    // The results come back boxed, the bool of MoveNext as well as the integer that is Current.
    EXPECT_TRUE(zaltro::Unbox<bool>(zaltro::RuntimeInvoke(moveNext, e, nullptr, &exc)));
    EXPECT_EQ(zaltro::Unbox<int32_t>(zaltro::RuntimeInvoke(current, e, nullptr, &exc)), 0);
}

TEST(Coroutines, ResetDisposeAndFailures)
{
    Ref<Walker> w = zaltro::AllocRaw<Walker>();
    zaltro::Iterator it = w->Route(5);
    EXPECT_TRUE(it->MoveNext());
    EXPECT_THROW(it->Reset(), zaltro::ManagedException);
    // One of five values has been taken, so the false below is due to Dispose and not to the
    // sequence running out.
    it->Dispose();
    EXPECT_FALSE(it->MoveNext()) << "a disposed sequence finishes at its next step";

    zaltro::Iterator failing = w->Failing();
    EXPECT_TRUE(failing->MoveNext());
    try
    {
        failing->MoveNext();
        FAIL();
    }
    catch (const zaltro::ManagedException& e)
    {
        EXPECT_TRUE(e.As<System::FormatException>());
    }
    EXPECT_FALSE(failing->MoveNext()) << "the failed sequence has ended";
}

TEST(Coroutines, FramesLiveWithTheirEnumerator)
{
    Ref<Walker> w = zaltro::AllocRaw<Walker>();
    auto kept = zaltro::Array<Ref<System::Object>>::New(1000);
    std::vector<uint64_t> held = StartAndDrop(w, true, kept);
    // With `keep` false the array is not touched, so null can be passed.
    std::vector<uint64_t> dropped = StartAndDrop(w, false, nullptr);
    ClearStack();
    zaltro::Collect();
    zaltro::Collect();
    int heldAlive = 0, droppedAlive = 0;
    for (uint64_t h : held)
        heldAlive += zaltro::GCHandleTarget(h) != nullptr;
    for (uint64_t h : dropped)
        droppedAlive += zaltro::GCHandleTarget(h) != nullptr;
    // The kept enumerators must save each animal without exception, while the dropped group has
    // the usual tolerance for conservative scanning.
    EXPECT_EQ(heldAlive, 1000);
    EXPECT_LT(droppedAlive, 100);
    // The kept frames still work.
    auto* first = zaltro::Cast<zaltro::CoroutineEnumerator>(kept[0]).get();
    // The second step runs the code after the yield and then ends the sequence, hence false
    // although the frame did its work.
    EXPECT_FALSE(first->MoveNext());
    EXPECT_EQ(static_cast<Animal*>(zaltro::GCHandleTarget(held[0]))->legs, 5); // 4 from its constructor, +1
    for (auto* list : {&held, &dropped})
        for (uint64_t h : *list)
            zaltro::GCHandleFree(h);
}
