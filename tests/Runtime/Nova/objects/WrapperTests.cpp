// Wrappers of engine objects, handles, equality with null, and exceptions by name.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Runtime/Nova/NovaTestClasses.h"
#include "tests/support/LogCapture.h"
#include "zaltro/api.h"
#include "zaltro/exception.h"

namespace
{
using namespace novatests;

// Makes an object with just a Transform. The name matters to the last test, which reads it back,
// and the caller has to destroy the object.
GameObject* NewGameObject()
{
    return CreateGameObject("wrapped", "Transform", nullptr);
}

// Runs fn, which must raise a managed exception; returns "Class: message".
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        // An exception without a class gives an empty name before the colon, so the helper still
        // returns text that can be compared.
        return std::string(ex->klass ? ZaltroClassGetName(ex->klass) : "") + ": " + ex->get_Message()->ToUtf8();
    }
    // A text of its own for the quiet case, so a test can also require that nothing is raised.
    return "nothing raised";
}

TEST(Wrappers, CreatedOnDemandOncePerObjectAndMappedBothWays)
{
    GameObject* go = NewGameObject();
    const int32_t id = go->GetInstanceID();
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), GameObjectWrapper::StaticClass());
    EXPECT_EQ(GetOrCreateScriptingWrapper(go), wrapper);
    // The instance ID and the native pointer both lead to the same wrapper and back. On this path
    // ID 0 and null stand for each other.
    EXPECT_EQ(InstanceIDToScriptingObject(id), wrapper);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper), id);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), go);
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(nullptr), 0);
    EXPECT_EQ(GetOrCreateScriptingWrapper(nullptr), nullptr);

    // The engine object keeps its wrapper alive through collections.
    ZaltroGCCollect();
    // The pointer is compared with the one from before the collection, so a wrapper recreated in
    // the meantime would be noticed.
    EXPECT_EQ(GetLiveScriptingWrapper(go), wrapper);

    // A second wrapper bound later loses to the existing one.
    ScriptingObjectPtr other = ScriptingObjectNew(GameObjectWrapper::StaticClass());
    // Binding returns the wrapper the object ends up with, so a caller must go on with the result
    // and not with the one it passed in. The rejected wrapper keeps no native pointer.
    EXPECT_EQ(BindScriptingObject(other, go), wrapper);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(other), nullptr);
    DestroyObjectWithChecks(go);
}

TEST(Wrappers, DestroyedObjectReleasesItsWrapperAndComparesEqualToNull)
{
    GameObject* go = NewGameObject();
    Ref<OrvexEngine::Object> wrapper(reinterpret_cast<OrvexEngine::Object*>(GetOrCreateScriptingWrapper(go)));
    // The game object behind this wrapper is not stored anywhere, so the last line of the test
    // gets it back from the wrapper in order to destroy it.
    Ref<OrvexEngine::Object> otherLive(
        reinterpret_cast<OrvexEngine::Object*>(GetOrCreateScriptingWrapper(NewGameObject())));
    Ref<OrvexEngine::Object> none;
    ASSERT_NE(wrapper.get(), nullptr);
    const int32_t id = go->GetInstanceID();

    struct Row
    {
        const char* what;
        bool before;
        bool after;
    };
    // Captures by reference and runs once before and once after the destruction, so both lists
    // describe the same wrapper. The values have no labels: their order must match the rows below.
    auto snapshot = [&]
    {
        return std::vector<bool>{wrapper == nullptr,
                                 static_cast<bool>(wrapper),
                                 wrapper.get() == nullptr,
                                 OrvexEngine::Object::Equal(wrapper, none),
                                 OrvexEngine::Object::NotEqual(wrapper, none),
                                 wrapper->Equals(nullptr),
                                 wrapper->Equals(wrapper.get()),
                                 wrapper == otherLive,
                                 none == nullptr};
    };
    // Destruction turns the comparisons with null around, but "reference is null" stays false: the
    // managed object still exists and has merely lost its native side. Code that tests the raw
    // pointer will therefore not notice a destroyed object.
    const Row rows[] = {
        {"== null", false, true},           {"bool test", true, false},           {"reference is null", false, false},
        {"op_Equality(null)", false, true}, {"op_Inequality(null)", true, false}, {"Equals(null)", false, true},
        {"Equals(self)", true, true},       {"== other live", false, false},      {"null == null", true, true},
    };
    const std::vector<bool> before = snapshot();
    DestroyObjectWithChecks(go);
    const std::vector<bool> after = snapshot();
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        EXPECT_EQ(before[i], rows[i].before) << rows[i].what;
        EXPECT_EQ(after[i], rows[i].after) << rows[i].what;
    }

    // Both directions of the mapping are cut: the wrapper reports ID 0, and the old ID no longer
    // finds a wrapper.
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(wrapper.get()), 0);
    EXPECT_EQ(InstanceIDToScriptingObject(id), nullptr);
    // GetNativeObjectOrThrow takes the address of the pointer, so a named local is needed.
    ScriptingObjectPtr raw = wrapper.get();
    EXPECT_EQ(Raised([&] { GetNativeObjectOrThrow(&raw); }), "NullReferenceException: ");
    // Two distinct destroyed wrappers are still unequal; unrelated types never equal a wrapper.
    Ref<OrvexEngine::Object> secondDead(
        reinterpret_cast<OrvexEngine::Object*>(ScriptingObjectNew(GameObjectWrapper::StaticClass())));
    // The second wrapper was created without being bound, so it has no native object either.
    // Lacking one makes a wrapper equal to null, but not to another such wrapper.
    EXPECT_FALSE(wrapper == secondDead);
    EXPECT_FALSE(wrapper->Equals(ScriptingStringNew("text")));
    DestroyObjectWithChecks(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(otherLive.get())));
}

TEST(Wrappers, HandleRecordsKeepOrRecreateTheirObject)
{
    ScriptingObjectHandle record;
    EXPECT_EQ(record.Target(), nullptr);
    // The record is empty, so a Probe is created and stored in it with a strong handle. Its native
    // pointer refers back to the record, which must therefore stay in place while the object is in
    // use.
    ScriptingObjectPtr first = GetManagedObjectForHandleRecord(record, Probe::StaticClass());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(record.kind, ScriptingObjectHandle::kStrong);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(first), &record);
    ZaltroGCCollect();
    // As long as the strong handle is held, asking again returns the same object, even after a
    // collection.
    EXPECT_EQ(GetManagedObjectForHandleRecord(record, Probe::StaticClass()), first);
    record.Release();
    // The value -1 marks a record without a handle. The next request then creates a new object
    // instead of finding the first one.
    EXPECT_EQ(record.handle, -1);
    EXPECT_NE(GetManagedObjectForHandleRecord(record, Probe::StaticClass()), first);
    record.Release();

    ScriptingObjectHandle weak;
    weak.Acquire(first, ScriptingObjectHandle::kWeak);
    // A weak record leaves the cached pointer null, so Target has to go through the handle.
    EXPECT_EQ(weak.cached, nullptr);
    EXPECT_EQ(weak.Target(), first);
    weak.Release();
    ScriptingObjectHandle empty;
    empty.Acquire(nullptr, ScriptingObjectHandle::kStrong);
    // Acquiring null takes no handle, so the record stays in its empty state.
    EXPECT_EQ(empty.handle, -1);
}

TEST(Wrappers, ConstructorsRunOrLogTheirException)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr probe = ScriptingObjectNewWithConstructor(Probe::StaticClass(), &exception);
    EXPECT_EQ(exception, nullptr);
    // The offset of 100 shows that the constructor ran.
    EXPECT_EQ(reinterpret_cast<Probe*>(probe)->offset, 100);

    LogCapture log;
    ScriptingObjectPtr faulty = CreateScriptingObjectLogged(Faulty::StaticClass());
    EXPECT_NE(faulty, nullptr); // returned even though its constructor threw
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("constructor refused"), std::string::npos);
    // Null is ignored without a message, so the count below stays at the one entry logged by
    // Faulty.
    RunDefaultConstructorLogged(nullptr);
    EXPECT_EQ(log.messages.size(), 1u);
}

TEST(ManagedExceptions, CreatedAndRaisedByName)
{
    struct Case
    {
        // Already holds the outcome: the calls run while the table is being built, and the loop
        // just compares strings.
        std::string raised;
        std::string expected;
    };
    // The exception class does not always follow the function name: RaiseOrvexException raises a
    // plain Exception. RequireNonNull puts "(null)" in its message, where the first row has an
    // empty one.
    const Case cases[] = {
        {Raised([] { RaiseNullReferenceException("%s", ""); }), "NullReferenceException: "},
        {Raised([] { RaiseArgumentException("bad %d", 7); }), "ArgumentException: bad 7"},
        {Raised([] { RaiseInvalidOperationException("no %s", "way"); }), "InvalidOperationException: no way"},
        {Raised([] { RequireNonNull(static_cast<ScriptingObjectPtr>(nullptr)); }), "NullReferenceException: (null)"},
        {Raised([] { RaiseOrvexException("engine %s", "says"); }), "Exception: engine says"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.raised, c.expected);
    // Just the class name is looked for, so the wording of the message can change without breaking
    // this test.
    EXPECT_NE(Raised([] { RaiseArgumentNullException("target"); }).find("ArgumentNullException"), std::string::npos);

    // This function returns the exception instead of raising it. An unknown class name gives null,
    // which the caller has to check.
    ScriptingExceptionPtr byName = CreateManagedExceptionByName("System", "FormatException", "at %d", 3);
    ASSERT_NE(byName, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(byName)), "FormatException");
    EXPECT_EQ(CreateManagedExceptionByName("System", "NoSuchException", "x"), nullptr);
}

TEST(ManagedExceptions, LongMessagesAreCutWithoutSplittingACharacter)
{
    struct Case
    {
        std::string text;
        size_t expectedBytes;
    };
    // One byte below the limit. The two-byte character appended next brings the text to the limit
    // plus one, with its first byte inside and its second outside.
    std::string accented(kMaxManagedExceptionMessage - 1, 'a');
    accented += "\xC3\xA9"; // would straddle the limit
    // One text above the limit, one exactly at it that must stay whole, and one where the cut
    // falls inside a character. In the last case the whole character is dropped, leaving one byte
    // less than the limit.
    const Case cases[] = {
        {std::string(kMaxManagedExceptionMessage + 100, 'a'), kMaxManagedExceptionMessage},
        {std::string(kMaxManagedExceptionMessage, 'b'), kMaxManagedExceptionMessage},
        {accented, kMaxManagedExceptionMessage - 1},
    };
    for (const Case& c : cases)
    {
        // The text is passed as an argument to "%s" and not as the format, so the limit is tested
        // on the formatted result.
        ScriptingExceptionPtr ex = CreateManagedExceptionByName("System", "Exception", "%s", c.text.c_str());
        ASSERT_NE(ex, nullptr);
        const std::string message = reinterpret_cast<System::Exception*>(ex)->get_Message()->ToUtf8();
        EXPECT_EQ(message.size(), c.expectedBytes);
        // The size alone could match by chance. Comparing with the start of the input shows that
        // the end was cut and nothing else changed.
        EXPECT_EQ(message, c.text.substr(0, c.expectedBytes));
    }
}
} // namespace

namespace
{
// The managed object API reaches the native side through its internal calls.
TEST(ObjectInternalCalls, ManagedObjectApiReachesTheEngine)
{
    GameObject* go = NewGameObject();
    const int32_t id = go->GetInstanceID();
    Ref<OrvexEngine::Object> wrapper(reinterpret_cast<OrvexEngine::Object*>(GetOrCreateScriptingWrapper(go)));
    EXPECT_EQ(wrapper->get_name()->ToUtf8(), "wrapped");
    // The name is set through the managed wrapper and read from the native object, which shows
    // that the call reached the engine and did not just change managed state.
    wrapper->set_name(ZSTR(u"renamed"));
    EXPECT_STREQ(go->GetName(), "renamed");
    EXPECT_EQ(wrapper->ToString()->ToUtf8(), "renamed (OrvexEngine.GameObject)");

    // Null and destroyed objects pass through Destroy without effect or exception.
    OrvexEngine::Object::Destroy(Ref<OrvexEngine::Object>());
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>());
    // The first of these calls with a live object, and the one that destroys it. The later calls
    // on the same wrapper must then behave as they do for null.
    OrvexEngine::Object::DestroyImmediate(wrapper);
    EXPECT_EQ(PPtrToObject(id), nullptr);
    EXPECT_TRUE(wrapper == nullptr);
    OrvexEngine::Object::Destroy(wrapper);
    OrvexEngine::Object::DestroyImmediate(wrapper);
    // After destruction ToString still answers, with "null", while reading the name raises an
    // exception.
    EXPECT_EQ(wrapper->ToString()->ToUtf8(), "null");
    EXPECT_EQ(Raised([&] { wrapper->get_name(); }), "NullReferenceException: ");
    // Keeping a destroyed object across loads is nothing to do.
    EXPECT_EQ(Raised([&] { OrvexEngine::Object::DontDestroyOnLoad(wrapper); }), "nothing raised");
}
} // namespace
