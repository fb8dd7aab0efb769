// Engine events: stored calls before runtime listeners, the listener modes,
// removal, destroyed targets and the generic one-argument form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/events/Events.h"
#include "core/objects/GameObject.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "tests/support/SerializeTestUtil.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace ApiTests
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A script whose methods stored calls name.
class Listener : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Listener)
public:
    void Ping() { Calls().push_back("ping"); }
    void Pong() { Calls().push_back("pong"); }
    void TakeInt(int32_t v) { Calls().push_back("int " + std::to_string(v)); }
    void TakeFloat(float v) { Calls().push_back("float " + std::to_string(v)); }
    void OnlyFloat(float v) { Calls().push_back("only float " + std::to_string(v)); }
};

// A script that holds an event in a stored field.
class EventHolder : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EventHolder)
public:
    Ref<OrvexEngine::Events::OrvexEvent<>> clicked;
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::Listener, "ApiTests", "Listener", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&ApiTests::Listener::Ping>("Ping");
    c.Method<&ApiTests::Listener::Pong>("Pong");
    c.Method<&ApiTests::Listener::TakeInt>("TakeInt");
    c.Method<&ApiTests::Listener::TakeFloat>("TakeFloat");
    c.Method<&ApiTests::Listener::OnlyFloat>("OnlyFloat");
}

ZALTRO_CLASS_NAMED(ApiTests::EventHolder, "ApiTests", "EventHolder", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("clicked", &ApiTests::EventHolder::clicked);
}

namespace
{
using namespace OrvexEngine::Events;
using ApiTests::Calls;
using ApiTests::Listener;

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

void Runtime()
{
    Calls().push_back("runtime");
}
void RuntimeFloat(float v)
{
    Calls().push_back("runtime float " + std::to_string(v));
}

struct Scene
{
    Ref<OrvexEngine::GameObject> go;
    Ref<Listener> listener;
    Scene()
    {
        Calls().clear();
        go = zaltro::New<OrvexEngine::GameObject>(S("listener"));
        listener = go->AddComponent<Listener>();
    }
    ~Scene()
    {
        if (go)
            OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
    }
    Ref<SerializedEventCall> Stored(const char* method, EventListenerMode mode, int32_t callState = 2)
    {
        Ref<SerializedEventCall> call = zaltro::New<SerializedEventCall>();
        call->m_Target = Ref<OrvexEngine::Object>(listener.get());
        call->m_MethodName = S(method);
        call->m_Mode = mode;
        call->m_CallState = callState;
        return call;
    }
};

TEST(Events, StoredCallsRunBeforeRuntimeListenersInOrder)
{
    Scene scene;
    Ref<OrvexEvent<>> e = zaltro::New<OrvexEvent<>>();
    // The runtime listener is added first; stored calls still come first.
    Ref<ActionCallback<>> runtime = zaltro::BindStatic<ActionCallback<>, &Runtime>();
    e->AddListener(runtime);
    e->AddPersistentCall(scene.Stored("Pong", EventListenerMode::NoArgument));
    e->AddPersistentCall(scene.Stored("Ping", EventListenerMode::UseEventArguments));
    e->AddPersistentCall(scene.Stored("Ping", EventListenerMode::NoArgument, 0)); // switched off
    e->AddPersistentCall(scene.Stored("Missing", EventListenerMode::NoArgument));
    Ref<SerializedEventCall> withInt = scene.Stored("TakeInt", EventListenerMode::IntArgument);
    withInt->m_Arguments->m_IntArgument = 5;
    e->AddPersistentCall(withInt);
    // Only a float-taking method: an int call finds nothing to call.
    Ref<SerializedEventCall> wrongType = scene.Stored("OnlyFloat", EventListenerMode::IntArgument);
    e->AddPersistentCall(wrongType);
    e->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pong", "ping", "int 5", "runtime"}));

    // Added twice, called twice; removed once, both go.
    Calls().clear();
    e->AddListener(runtime);
    e->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pong", "ping", "int 5", "runtime", "runtime"}));
    Calls().clear();
    e->RemoveListener(runtime);
    e->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pong", "ping", "int 5"}));
    // Removing every runtime listener keeps the stored calls.
    Calls().clear();
    e->AddListener(runtime);
    e->RemoveAllListeners();
    e->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pong", "ping", "int 5"}));
}

TEST(Events, DestroyedTargetsAreSkipped)
{
    Scene scene;
    Ref<OrvexEvent<>> e = zaltro::New<OrvexEvent<>>();
    e->AddPersistentCall(scene.Stored("Ping", EventListenerMode::NoArgument));
    // A runtime listener bound to the script itself.
    e->AddListener(zaltro::Bind<ActionCallback<>, &Listener::Pong>(scene.listener));
    e->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ping", "pong"}));
    Calls().clear();
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(scene.go.get()));
    e->Invoke(); // the built call's delegate target is gone: skipped
    e->MarkPersistentCallsDirty();
    e->Invoke(); // rebuilt: the stored call is no longer valid
    EXPECT_TRUE(Calls().empty());
}

TEST(Events, OneArgumentEventPassesItsValueOrTheStoredOne)
{
    Scene scene;
    Ref<OrvexEvent<float>> e = zaltro::New<OrvexEvent<float>>();
    e->AddPersistentCall(scene.Stored("TakeFloat", EventListenerMode::UseEventArguments));
    Ref<SerializedEventCall> stored = scene.Stored("TakeFloat", EventListenerMode::FloatArgument);
    stored->m_Arguments->m_FloatArgument = 2.0f;
    e->AddPersistentCall(stored);
    e->AddListener(zaltro::BindStatic<ActionCallback<float>, &RuntimeFloat>());
    e->Invoke(0.5f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"float 0.500000", "float 2.000000", "runtime float 0.500000"}));

    // The array form of a one-argument call checks the count and the type.
    Ref<DelegateEventCall<int32_t>> call = zaltro::New<DelegateEventCall<int32_t>>(
        zaltro::Bind<ActionCallback<int32_t>, &Listener::TakeInt>(scene.listener));
    Calls().clear();
    auto two = zaltro::Array<Ref<System::Object>>::New(2);
    EXPECT_THROW(call->Invoke(two), zaltro::ManagedException);
    auto one = zaltro::Array<Ref<System::Object>>::New(1);
    (*one)[0] = zaltro::Box(int32_t(9));
    call->Invoke(one);
    EXPECT_EQ(Calls(), std::vector<std::string>{"int 9"});
}

// Each element of an argument array is checked against its parameter's type
// before it is converted: a wrong type is the caller's argument error and
// nothing runs; none passes the check for a reference type.
TEST(Events, ArgumentArraysAreCheckedElementByElement)
{
    Scene scene;
    Ref<DelegateEventCall<int32_t>> call = zaltro::New<DelegateEventCall<int32_t>>(
        zaltro::Bind<ActionCallback<int32_t>, &Listener::TakeInt>(scene.listener));
    auto one = zaltro::Array<Ref<System::Object>>::New(1);
    (*one)[0] = zaltro::Box(1.5f);
    std::string raised;
    try
    {
        call->Invoke(one);
    }
    catch (const zaltro::ManagedException& e)
    {
        raised = e.As<System::Exception>()->klass->name;
    }
    EXPECT_EQ(raised, "ArgumentException");
    EXPECT_TRUE(Calls().empty());
    EXPECT_NO_THROW(CheckCallArgumentType<Ref<System::String>>(nullptr));
    EXPECT_NO_THROW(CheckCallArgumentType<Ref<System::Object>>(Ref<System::Object>(S("any").get())));
    EXPECT_THROW(CheckCallArgumentType<Ref<System::String>>(zaltro::Box(int32_t(2))), zaltro::ManagedException);
}

Ref<OrvexEvent<>> s_Event;
Ref<ActionCallback<>> s_Second;
void First()
{
    Calls().push_back("first");
    s_Event->RemoveListener(s_Second);
}
void Second()
{
    Calls().push_back("second");
}

TEST(Events, RemovalDuringInvocationTakesEffectNextTime)
{
    Calls().clear();
    s_Event = zaltro::New<OrvexEvent<>>();
    s_Second = zaltro::BindStatic<ActionCallback<>, &Second>();
    s_Event->AddListener(zaltro::BindStatic<ActionCallback<>, &First>());
    s_Event->AddListener(s_Second);
    s_Event->Invoke();
    s_Event->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"first", "second", "first"}));
    s_Event = nullptr;
    s_Second = nullptr;
}
// Events stored under the fields' earlier names still read: the script
// manager's wake-up registers them for the stored nodes that hold them (an
// event's own class for the inherited calls field, the call group for its list).
TEST(Events, StoredCallsAreAlsoReadUnderTheirEarlierFieldNames)
{
    EXPECT_TRUE(IsRenamedField("OrvexEvent", "m_PersistentCalls", "m_PersistentListeners"));
    EXPECT_TRUE(IsRenamedField("SerializedEventCallGroup", "m_Calls", "m_Listeners"));
    EXPECT_FALSE(IsRenamedField("SerializedEventCallGroup", "m_Calls", "m_PersistentListeners"));
}

// The stored calls of an event in a script's field are stored and read with
// the script; the calls read replace the ones the event had made callable.
TEST(Events, StoredCallsAreStoredAndReadWithTheScriptThatHoldsTheEvent)
{
    Scene scene;
    Ref<ApiTests::EventHolder> holder = scene.go->AddComponent<ApiTests::EventHolder>();
    Object* native = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(holder.get()));
    ASSERT_NE(native, nullptr);
    holder->clicked = zaltro::New<OrvexEvent<>>();
    holder->clicked->AddPersistentCall(scene.Stored("Ping", EventListenerMode::NoArgument));
    Ref<SerializedEventCall> withInt = scene.Stored("TakeInt", EventListenerMode::IntArgument);
    withInt->m_Arguments->m_IntArgument = 7;
    holder->clicked->AddPersistentCall(withInt);
    const std::vector<uint8_t> bytes = WriteObject(*native);

    // Another event with a call of its own, already made callable.
    holder->clicked = zaltro::New<OrvexEvent<>>();
    holder->clicked->AddPersistentCall(scene.Stored("Pong", EventListenerMode::NoArgument));
    holder->clicked->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pong"}));
    Ref<OrvexEvent<>> before = holder->clicked;

    Calls().clear();
    ReadObject(*native, bytes);
    EXPECT_EQ(holder->clicked.get(), before.get()) << "read into the event the field holds";
    holder->clicked->Invoke();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ping", "int 7"}));
}
} // namespace
