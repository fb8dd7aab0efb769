// The managed side of coroutines: the stepper and the reflection call the
// engine uses, real-time waits, custom waits and the marker attributes.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "System/Exception.h"
#include "core/coroutines/AsyncOperation.h"
#include "core/coroutines/SetupCoroutine.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/MarkerAttributes.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"
#include "zaltro/box.h"
#include "zaltro/delegate.h"
#include "zaltro/exception.h"

namespace
{
using namespace novatests;

// Tests the managed coroutine classes directly, with no coroutine list and no passes of the
// delayed call manager. The tests step enumerators and call script methods through SetupCoroutine,
// ask the waits whether they go on, and read the text of an attribute. The real-time waits get
// their clock from this variable, through a function registered under the name of the engine's
// time property, so a test moves time by assigning to it.
float s_RealTime = 0.0f;
float FakeRealtime()
{
    return s_RealTime;
}

TEST(YieldInstructions, StepperWritesMoveNextsAnswer)
{
    Ref<ScriptProbe> probe(static_cast<ScriptProbe*>(zaltro::AllocRaw<ScriptProbe>()));
    zaltro::Iterator it = probe->Counts(1);
    Ref<System::Collections::IEnumerator> e = it.AsEnumerator();
    // Starts as neither 0 nor 1, so both checks below prove that the stepper really wrote its
    // answer to this address.
    uint8_t answer = 7;
    const intptr_t address = reinterpret_cast<intptr_t>(&answer);
    OrvexEngine::SetupCoroutine::InvokeMoveNext(e, address);
    // Counts(1) stops at its one yield, so the first answer is 1. The second step records the
    // event and ends, which gives 0.
    EXPECT_EQ(answer, 1);
    OrvexEngine::SetupCoroutine::InvokeMoveNext(e, address);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(TakeScriptEvents(), "Counts:1");

    bool raised = false;
    try
    {
        // An address of zero is refused with an ArgumentException, as there is nowhere to put the
        // answer.
        OrvexEngine::SetupCoroutine::InvokeMoveNext(e, 0);
    }
    catch (const zaltro::ManagedException& ex)
    {
        raised = ex.As<System::ArgumentException>().get() != nullptr;
    }
    EXPECT_TRUE(raised);
}

TEST(YieldInstructions, InvokeMemberCallsByNameWithOrWithoutAnArgument)
{
    Ref<ScriptProbe> probe(static_cast<ScriptProbe*>(zaltro::AllocRaw<ScriptProbe>()));
    OrvexEngine::SetupCoroutine::InvokeMember(probe, System::String::FromUtf8("NoArg"), nullptr);
    OrvexEngine::SetupCoroutine::InvokeMember(probe, System::String::FromUtf8("TakesObject"), zaltro::Box(3));
    // Non-public methods are found too.
    OrvexEngine::SetupCoroutine::InvokeMember(probe, System::String::FromUtf8("Tick"), nullptr);
    // The events stand in call order. "set" shows that the boxed 3 arrived, while the calls with a
    // null argument reached methods that record only their name.
    EXPECT_EQ(TakeScriptEvents(), "NoArg TakesObject:set Tick");
}

TEST(YieldInstructions, RealTimeAndCustomWaits)
{
    RegisterInternalCall("OrvexEngine.Time::get_realtimeSinceStartup", reinterpret_cast<const void*>(&FakeRealtime));
    // Set before the waits are made, as they take their end time from the clock at that moment: 10
    // + 2 gives 12. The wait therefore goes on at 11.9 and is over at exactly 12.0, and a wait of
    // 0 seconds is over at once.
    s_RealTime = 10.0f;
    Ref<OrvexEngine::WaitForRealSeconds> zero = zaltro::New<OrvexEngine::WaitForRealSeconds>(0.0f);
    Ref<OrvexEngine::WaitForRealSeconds> two = zaltro::New<OrvexEngine::WaitForRealSeconds>(2.0f);
    EXPECT_FALSE(zero->MoveNext());
    struct Case
    {
        float now;
        bool keepWaiting;
    };
    for (const Case& c : {Case{10.0f, true}, Case{11.9f, true}, Case{12.0f, false}, Case{30.0f, false}})
    {
        s_RealTime = c.now;
        EXPECT_EQ(two->get_keepWaiting(), c.keepWaiting) << c.now;
        // MoveNext must agree with get_keepWaiting, and Current stays null, so each step of the
        // wait yields nothing but one more frame.
        EXPECT_EQ(two->MoveNext(), c.keepWaiting) << c.now;
        EXPECT_EQ(two->get_Current().get(), nullptr);
    }

    Ref<OrvexEngine::WaitForSeconds> seconds = zaltro::New<OrvexEngine::WaitForSeconds>(-3.0f);
    EXPECT_EQ(seconds->m_Seconds, -3.0f); // kept as given
}

TEST(YieldInstructions, CompletionEventCallsItsCallbackOnce)
{
    Ref<OrvexEngine::AsyncOperation> op = zaltro::New<OrvexEngine::AsyncOperation>();
    int calls = 0;
    // The lambda copies this pointer, so the increments reach the local counter.
    int* counter = &calls;
    op->m_completeCallback = zaltro::BindLambda<System::Action<Ref<OrvexEngine::AsyncOperation>>>(
        [counter](Ref<OrvexEngine::AsyncOperation>) { ++*counter; });
    op->InvokeCompletionEvent();
    // Completion may be raised again, but the callback must not run a second time.
    op->InvokeCompletionEvent();
    EXPECT_EQ(calls, 1);
}

TEST(YieldInstructions, TypeInferenceRuleNamesItsRule)
{
    Ref<OrvexEngine::TypeInferenceRuleAttribute> byValue = zaltro::New<OrvexEngine::TypeInferenceRuleAttribute>(
        OrvexEngine::TypeInferenceRules::ArrayOfTypeReferencedByFirstArgument);
    // Given as an enum value, the rule is turned into the name of that value; given as text,
    // below, it is returned unchanged.
    EXPECT_EQ(byValue->ToString()->ToUtf8(), "ArrayOfTypeReferencedByFirstArgument");
    Ref<OrvexEngine::TypeInferenceRuleAttribute> byText =
        zaltro::New<OrvexEngine::TypeInferenceRuleAttribute>(System::String::FromUtf8("custom"));
    EXPECT_EQ(byText->ToString()->ToUtf8(), "custom");
}
} // namespace
