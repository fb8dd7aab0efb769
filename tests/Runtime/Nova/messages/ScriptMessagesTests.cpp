// Script methods called by name: SendMessage with zero or one argument, the
// argument matching, and the per-class cache of name lookups.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "Runtime/Nova/messages/ScriptMessagesMethodCache.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Runtime/Nova/NovaTestClasses.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"
#include "tests/support/LogCapture.h"
#include "zaltro/box.h"

namespace
{
using namespace novatests;

// The result of SendMessageChecked tells whether a receiver was found, not whether the call
// worked: the rows for TakesInt with null, TwoParams and Throws expect true although the method
// fails. Such failures show up in the log instead, so a row states three separate outcomes: return
// value, recorded events and logged text.
TEST(ScriptMessages, SendMessageMatchesTheArgumentToTheParameter)
{
    ScriptHost h = MakeScriptHost();
    // Built before the table because the TakesWrapper row passes it as its argument. The Ref holds
    // it for as long as the rows run.
    Ref<System::Object> wrapper(GetOrCreateScriptingWrapper(h.gameObject));
    struct Case
    {
        const char* method;
        Ref<System::Object> argument;
        bool called;
        // Exact text of the events recorded by the call, as the method name with a colon and the
        // value it received. It is empty where the method body was not entered or threw.
        const char* events;
        const char* log; // first line of what was logged
    };
    const Case cases[] = {
        {"NoArg", nullptr, true, "NoArg", ""},
        {"NoArg", zaltro::Box(5), true, "NoArg", ""}, // an argument is ignored
        {"TakesInt", zaltro::Box(7), true, "TakesInt:7", ""},
        {"TakesInt", zaltro::Box(2.9f), true, "TakesInt:2", ""}, // truncated toward zero
        {"TakesInt", zaltro::Box(-2.9f), true, "TakesInt:-2", ""},
        {"TakesInt", zaltro::Box(-3.7), true, "TakesInt:-3", ""},
        {"TakesFloat", zaltro::Box(3), true, "TakesFloat:3", ""},
        {"TakesFloat", zaltro::Box(0.25), true, "TakesFloat:0.25", ""},
        {"TakesDouble", zaltro::Box(1.5f), true, "TakesDouble:1.5", ""},
        {"TakesDouble", zaltro::Box(4), true, "TakesDouble:4", ""},
        {"TakesString", Ref<System::Object>(System::String::FromUtf8("hi")), true, "TakesString:hi", ""},
        {"TakesObject", zaltro::Box(1), true, "TakesObject:set", ""},
        {"TakesWrapper", wrapper, true, "TakesWrapper:set", ""},
        // No direct conversion: the reflection call decides, and its failure is
        // reported against the behaviour.
        {"TakesLong", zaltro::Box(7), true, "",
         "MissingMethodException: Method 'NovaTests.ScriptProbe.TakesLong' not found."},
        {"TakesWrapper", Ref<System::Object>(System::String::FromUtf8("x")), true, "",
         "MissingMethodException: Method 'NovaTests.ScriptProbe.TakesWrapper' not found."},
        {"TakesInt", nullptr, true, "", "Failed to call function TakesInt of class ScriptProbe"},
        {"TwoParams", zaltro::Box(1), true, "", "Failed to call function TwoParams of class ScriptProbe"},
        {"Throws", nullptr, true, "", "InvalidOperationException: script failed"},
        // A message without a receiver is dropped silently.
        {"Missing", nullptr, false, "", ""},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so that a message logged by one row cannot satisfy the next.
        LogCapture log;
        EXPECT_EQ(SendMessageChecked(*h.gameObject, c.method, c.argument.get()), c.called) << c.method;
        // Taking the events also clears them. The second NoArg row still expects a single "NoArg",
        // which would fail if the first row's event were left over.
        EXPECT_EQ(TakeScriptEvents(), c.events) << c.method;
        const std::string logged = log.Take();
        // An empty expectation needs an exact comparison, because searching for an empty string
        // succeeds in any text and would let an unexpected message pass.
        if (*c.log == '\0')
            EXPECT_EQ(logged, "") << c.method;
        else
            EXPECT_NE(logged.find(c.log), std::string::npos) << c.method << ": " << logged;
    }
    // The table looks for the first line alone. Here the whole text is compared, which also fixes
    // the second line with its parameter counts.
    LogCapture log;
    SendMessageChecked(*h.gameObject, "TakesInt", nullptr);
    SendMessageChecked(*h.gameObject, "TwoParams", zaltro::Box(1).get());
    // A null argument counts as no parameters and a boxed one as "1 parameter", in the singular.
    // The two reports must follow the order of the calls.
    EXPECT_EQ(log.Take(), "Failed to call function TakesInt of class ScriptProbe\n"
                          "Calling function TakesInt with no parameters but the function requires 1.\n"
                          "Failed to call function TwoParams of class ScriptProbe\n"
                          "Calling function TwoParams with 1 parameter but the function requires 2.\n");
    DestroyObjectWithChecks(h.gameObject);
}

TEST(ScriptMessages, SendMessageReachesEveryScriptUntilTheObjectGoes)
{
    ScriptHost h = MakeScriptHost();
    // A second behaviour on the same game object, so that one message has two receivers.
    auto* second = static_cast<ScriptHostBehaviour*>(
        AddComponent(*h.gameObject, &ScriptHostBehaviour::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(second, nullptr);
    // AddComponent supplies the native behaviour; its managed ScriptProbe is created and bound
    // here. The message looks up its methods on that script object.
    BindScriptingObject(ScriptingObjectNew(ScriptProbe::StaticClass()), second);

    EXPECT_TRUE(SendMessageChecked(*h.gameObject, "NoArg", nullptr));
    // Events are joined by a space, so the repeated name means that both scripts were called once.
    EXPECT_EQ(TakeScriptEvents(), "NoArg NoArg");
    // Native callers name the message with an engine string.
    EXPECT_TRUE(SendMessageCheckedString(*h.gameObject, CoreString("TakesInt"), zaltro::Box(4).get()));
    EXPECT_EQ(TakeScriptEvents(), "TakesInt:4 TakesInt:4");
    EXPECT_FALSE(SendMessageCheckedString(*h.gameObject, CoreString("Missing"), nullptr));

    // A method found by name that returns an enumerator starts a coroutine,
    // which stops by that name.
    GetDelayedCallManager().ClearAll();
    // Both scripts receive the boxed 3 and start their own coroutine, which is why the two
    // behaviours are checked and stopped separately below. The queue was cleared just before, so
    // the count at the end covers these two coroutines and nothing older.
    EXPECT_TRUE(SendMessageChecked(*h.gameObject, "Counts", zaltro::Box(3).get()));
    EXPECT_FALSE(h.behaviour->coroutines.IsEmpty());
    EXPECT_FALSE(second->coroutines.IsEmpty());
    StopCoroutineByName(h.behaviour->coroutines, "Counts");
    StopCoroutineByName(second->coroutines, "Counts");
    EXPECT_TRUE(h.behaviour->coroutines.IsEmpty());
    // Stopping must also take the pending continuation out of the delayed call queue. An entry
    // left there could resume a coroutine that its behaviour no longer lists.
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);

    // The first handler destroys the game object: the second is not called.
    LogCapture log;
    // The result is still true, since one handler ran before the object went away.
    EXPECT_TRUE(SendMessageChecked(*h.gameObject, "DestroysItsGameObject", nullptr));
    EXPECT_EQ(TakeScriptEvents(), "DestroysItsGameObject");
    // The check goes through the instance ID because h.gameObject points to a destroyed object by
    // now and must not be dereferenced.
    EXPECT_EQ(PPtrToObject(h.gameObjectID), nullptr);

    // The first host was destroyed by its own handler, so the inactive case needs a new one. An
    // inactive object gives the same answer as a missing method: false, and no event.
    ScriptHost inactive = MakeScriptHost();
    inactive.gameObject->SetActive(false);
    EXPECT_FALSE(SendMessageChecked(*inactive.gameObject, "NoArg", nullptr));
    EXPECT_EQ(TakeScriptEvents(), "");
    DestroyObjectWithChecks(inactive.gameObject);
}

TEST(ScriptMessages, LookupsAreCachedPerClassAndNameIncludingMisses)
{
    // A local cache keeps the entry counts below independent of lookups made elsewhere through the
    // process-wide one.
    LazyScriptMethodCache cache;
    ScriptingClassPtr probe = ScriptProbe::StaticClass();
    EXPECT_EQ(cache.Find(probe, "NoArg"), FindMethodByName(probe, "NoArg"));
    // Found on a parent class.
    EXPECT_EQ(cache.Find(probe, "get_name"), FindMethodByName(probe, "get_name"));
    EXPECT_FALSE(cache.Contains(probe, "Missing"));
    EXPECT_EQ(cache.Find(probe, "Missing"), nullptr);
    // The miss is stored as an entry of its own, so a null result from Find does not mean that the
    // name is absent from the table. Contains tells the two apart.
    EXPECT_TRUE(cache.Contains(probe, "Missing"));
    // NoArg, get_name and Missing make three. The calls to Contains add nothing.
    EXPECT_EQ(cache.GetEntryCount(), 3u);

    // The table doubles while it would be more than half full, keeping entries.
    const std::vector<std::string> names = []
    {
        std::vector<std::string> n;
        for (int i = 0; i < 40; ++i)
            n.push_back("Name" + std::to_string(i));
        return n;
    }();
    for (const std::string& n : names)
        cache.Find(probe, n.c_str());
    EXPECT_EQ(cache.GetEntryCount(), 43u);
    // A table that stays at most half full holds 16 entries in 32 buckets, 32 in 64 and 64 in 128.
    // The 3 earlier entries and 40 new names make 43, so 128 is the first size that fits.
    EXPECT_EQ(cache.GetBucketCount(), 128u);
    for (const std::string& n : names)
        EXPECT_TRUE(cache.Contains(probe, n.c_str())) << n;
    // A hit found before the growth must still give the same method after its entry has moved to a
    // larger table.
    EXPECT_EQ(cache.Find(probe, "NoArg"), FindMethodByName(probe, "NoArg"));
    // Another class is another key.
    EXPECT_FALSE(cache.Contains(Probe::StaticClass(), "NoArg"));

    // The process-wide cache empties when the engine asks for it.
    FindMethodCached(probe, "NoArg");
    // Checked before the callback runs, so that the zero below cannot come from a cache that was
    // empty all along.
    EXPECT_TRUE(GetLazyScriptMethodCache().Contains(probe, "NoArg"));
    GetGlobalCallbacks().clearScriptMethodLookupCache.Invoke();
    EXPECT_EQ(GetLazyScriptMethodCache().GetEntryCount(), 0u);
    // Clearing also brings the table back to 32 buckets instead of keeping a grown one.
    EXPECT_EQ(GetLazyScriptMethodCache().GetBucketCount(), 32u);
}
} // namespace
