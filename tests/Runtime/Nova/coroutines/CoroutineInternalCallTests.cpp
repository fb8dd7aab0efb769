// The scripts' entries into coroutines, Invoke, SendMessage and component
// lookups, called as managed code calls them: by registered name.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Exception.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"
#include "zaltro/api.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"

namespace
{
using namespace novatests;
using Obj = ScriptingObjectPtr;
using Str = ScriptingStringPtr;

// Reaches the scripting entry points through function pointers resolved by their registered names,
// as managed callers do. Call gives the pointer the type the test asks for, and Raised turns a
// managed exception into text that can be compared. The test takes one script host through
// starting, stopping, Invoke and SendMessage, then through the refusals. It shares the delayed
// call manager and the script event list with other tests, so it clears both before it begins. The
// signature given to Call must match the registered function, because the cast checks nothing.
template <class Fn> Fn Call(const char* name)
{
    void* f = ZaltroResolveInternalCall(name);
    EXPECT_NE(f, nullptr) << name;
    return reinterpret_cast<Fn>(f);
}

template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        // The text is the class name without its namespace, then the message, as in
        // "ArgumentException: ...".
        auto* ex = e.As<System::Exception>().get();
        return std::string(ZaltroClassGetName(ex->klass)) + ": " + ex->get_Message()->ToUtf8();
    }
    // Returned as ordinary text, so a call that wrongly succeeds shows up as a mismatch in the
    // caller's comparison.
    return "nothing raised";
}

TEST(CoroutineInternalCalls, StartStopInvokeAndSendMessageByName)
{
    GetDelayedCallManager().ClearAll();
    GetDelayedCallManager().SetClocks(0, 0, 0, 0);
    ScriptEvents().clear();
    ScriptHost h = MakeScriptHost();
    Obj self = GetOrCreateScriptingWrapper(h.behaviour);
    Obj goWrapper = GetOrCreateScriptingWrapper(h.gameObject);

    auto startByName =
        Call<Obj (*)(Obj, Str, Obj)>("OrvexEngine.NovaBehaviour::StartCoroutine(System.String,System.Object)");
    auto startAuto = Call<Obj (*)(Obj, Obj)>("OrvexEngine.NovaBehaviour::StartCoroutine_Auto_Internal");
    auto stopAuto = Call<void (*)(Obj, Obj)>("OrvexEngine.NovaBehaviour::StopCoroutine_Auto");
    auto stopByName = Call<void (*)(Obj, Str)>("OrvexEngine.NovaBehaviour::StopCoroutine(System.String)");
    auto stopAll = Call<void (*)(Obj)>("OrvexEngine.NovaBehaviour::StopAllCoroutines()");
    auto invoke = Call<void (*)(Obj, Str, float)>("OrvexEngine.NovaBehaviour::Invoke");
    auto cancel = Call<void (*)(Obj, Str)>("OrvexEngine.NovaBehaviour::CancelInvoke");
    auto sendMessage = Call<void (*)(Obj, Str, Obj, int32_t)>("OrvexEngine.GameObject::SendMessage");

    // Held in a Ref because the handle is used again further down, for the stop that works and for
    // the one that is refused.
    Ref<System::Object> handle(startByName(self, ScriptingStringNew("Counts"), zaltro::Box(3).get()));
    ASSERT_NE(handle.get(), nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(handle.get())), "Coroutine");
    EXPECT_NE(startAuto(self, h.script->WaitNull().ZaltroToObject()), nullptr);
    stopAuto(self, handle.get());
    stopByName(self, ScriptingStringNew("Nothing"));
    // The WaitNull coroutine is still in the list: stopping by handle touched only Counts, and the
    // unknown name "Nothing" neither raised nor stopped anything.
    EXPECT_FALSE(h.behaviour->coroutines.IsEmpty());
    stopAll(self);
    EXPECT_TRUE(h.behaviour->coroutines.IsEmpty());

    invoke(self, ScriptingStringNew("Tick"), 0.0f);
    invoke(self, ScriptingStringNew("NoArg"), 0.0f);
    cancel(self, ScriptingStringNew("NoArg"));
    // Of the two queued calls only "Tick" is left, as cancelling by name removes just that name. A
    // null name, below, cancels the rest.
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 1u);
    cancel(self, nullptr);
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);

    // Goes through the game object's wrapper, not the behaviour's. The event is there at once,
    // without a pass of the delayed call manager.
    sendMessage(goWrapper, ScriptingStringNew("TakesInt"), zaltro::Box(4).get(), 0);
    EXPECT_EQ(TakeScriptEvents(), "TakesInt:4");

    // Refusals: an object that hosts no script, missing arguments.
    EXPECT_EQ(Raised([&] { startAuto(goWrapper, h.script->WaitNull().ZaltroToObject()); }),
              "ArgumentException: Coroutines can only be started from a NovaBehaviour");
    EXPECT_EQ(Raised([&] { startByName(self, nullptr, nullptr); }), "NullReferenceException: (null)");
    EXPECT_EQ(Raised([&] { stopAuto(self, nullptr); }), "NullReferenceException: (null)");
    EXPECT_EQ(Raised([&] { stopAuto(goWrapper, handle.get()); }),
              "ArgumentException: Coroutines can only be stopped on a NovaBehaviour");
    DestroyObjectWithChecks(h.gameObject);
    // The wrapper outlives the object it stood for. Using it now raises the same exception type as
    // a missing argument, but with an empty message instead of "(null)".
    EXPECT_EQ(Raised([&] { stopAll(self); }), "NullReferenceException: ");
    GetDelayedCallManager().ClearAll();
}
} // namespace
