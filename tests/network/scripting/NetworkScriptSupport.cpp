/*
 * Records every call that reaches the test scripts and builds the objects, views and connected
 * managers those calls travel through. Each script method appends an entry to one shared list,
 * which tests read back by method name and order. A test view joins whichever manager Owner()
 * names when it awakes, and leaves it when it is destroyed. The fixture therefore sets Owner()
 * just around creating a view, and on teardown destroys the objects before the managers' fixture
 * and the script assets.
 */
#include "tests/network/scripting/NetworkScriptSupport.h"

#include "System/Exception.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

ORVEX_DEFINE_OBJECT_CLASS(networktest::TestNetworkView, "TestNetworkView", "", 9462, false, false)

namespace networktest
{
std::vector<Arrival>& Arrivals()
{
    static std::vector<Arrival> arrivals;
    return arrivals;
}

namespace
{
// The reference points into the vector, so the next arrival may invalidate it; callers fill it in
// before anything else can be recorded.
Arrival& Arrive(const char* method, NovaBehaviour* self)
{
    Arrivals().emplace_back();
    Arrival& a = Arrivals().back();
    a.method = method;
    a.behaviour = self ? self->GetInstanceID() : 0;
    return a;
}

// The stored address is read back as Object* first and only then cast down, so that the second
// cast can apply any base class offset.
NovaBehaviour* Native(OrvexEngine::NovaBehaviour* script)
{
    return static_cast<NovaBehaviour*>(reinterpret_cast<Object*>(script->GetEnginePointer()));
}
} // namespace

void RemoteTarget::Hit(int32_t amount, float scale, Ref<System::String> text, OrvexEngine::Vector3 at,
                       OrvexEngine::Quaternion turn, OrvexEngine::NetworkPlayer who, OrvexEngine::NetworkViewID which,
                       OrvexEngine::NetworkMessageInfo info)
{
    Arrival& a = Arrive("Hit", Native(this));
    a.amount = amount;
    a.scale = scale;
    // Null and empty strings both leave `text` empty; this flag tells them apart.
    a.textIsNull = text.get() == nullptr;
    a.text = text.get() ? text->ToUtf8() : std::string();
    a.at = at;
    a.turn = turn;
    a.player = who.index;
    a.which = which;
    a.info = info;
}

void RemoteTarget::Flags(bool first, bool second, Ref<zaltro::Array<int32_t>> numbers, Ref<zaltro::Array<bool>> more)
{
    Arrival& a = Arrive("Flags", Native(this));
    // The two single flags come first, then the array's: first true, second false and more {true}
    // give {true, false, true}. A null array adds nothing.
    a.flags = {first, second};
    for (int32_t i = 0; numbers.get() && i < numbers->get_Length(); ++i)
        a.numbers.push_back((*numbers)[i]);
    for (int32_t i = 0; more.get() && i < more->get_Length(); ++i)
        a.flags.push_back((*more)[i]);
}

void RemoteTarget::Plain(int32_t amount)
{
    Arrive("Plain", Native(this)).amount = amount;
}

void RemoteTarget::Says(Ref<System::String> text)
{
    Arrival& a = Arrive("Says", Native(this));
    a.textIsNull = text.get() == nullptr;
    a.text = text.get() ? text->ToUtf8() : std::string();
}

void RemoteTarget::TakesDouble(double)
{
    Arrive("TakesDouble", Native(this));
}

void RemoteTarget::TakesStrings(Ref<zaltro::Array<Ref<System::String>>>)
{
    Arrive("TakesStrings", Native(this));
}

void RemoteTarget::Throws()
{
    // Recorded before the throw, so a test can see that the call got as far as the method.
    Arrive("Throws", Native(this));
    zaltro::Throw<System::InvalidOperationException>(u"the call failed");
}

zaltro::Iterator RemoteTarget::Later(int32_t amount)
{
    Arrive("Later", Native(this)).amount = amount;
    co_yield nullptr;
    // Reached only if the iterator is resumed after its yield; a missing entry means that it was
    // started but never continued.
    Arrive("LaterResumed", Native(this)).amount = amount;
}

void RemoteTarget::NotMarked(int32_t)
{
    Arrive("NotMarked", Native(this));
}

void RemoteTarget::OnNetworkInstantiate(OrvexEngine::NetworkMessageInfo info)
{
    Arrive("OnNetworkInstantiate", Native(this)).info = info;
}

void RemoteEcho::Plain(int32_t amount)
{
    // A name of its own keeps this apart from RemoteTarget's Plain when both scripts sit on one
    // object.
    Arrive("EchoPlain", Native(this)).amount = amount;
}

void TestNetworkView::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
}

// Returned by reference so that tests can assign it. While it is null, awaking views join no
// manager, which keeps a prefab's own views out.
NetworkManager*& TestNetworkView::Owner()
{
    static NetworkManager* owner = nullptr;
    return owner;
}

void TestNetworkView::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    view.gameObject = GetGameObjectPtr() ? GetGameObjectPtr()->GetInstanceID() : 0;
    view.context = GetInstanceID();
    // A view that has joined stays with its first manager, so awaking again neither adds it twice
    // nor moves it.
    if (Owner() && !joined)
    {
        joined = Owner();
        joined->AddNetworkView(&view, false);
    }
}

void TestNetworkView::CleanupBeforeDestroy()
{
    // The manager was handed the address of a member of this object, so it has to drop it before
    // the object goes away.
    if (joined)
        joined->RemoveNetworkView(&view);
    joined = nullptr;
    Super::CleanupBeforeDestroy();
}

void ScriptNetworkFixture::SetUp()
{
    NetworkFixture::SetUp();
    Arrivals().clear();
    target = Script("RemoteTarget");
    echo = Script("RemoteEcho");
}

void ScriptNetworkFixture::TearDown()
{
    // Held as ids rather than pointers: an object the test has already destroyed is no longer
    // found and is skipped. This runs before the base teardown because a dying view still calls
    // its manager.
    for (InstanceID id : objects)
        if (Object* o = InstanceIDToLoadedObject(id))
            DestroyObjectWithChecks(o);
    objects.clear();
    NetworkFixture::TearDown();
    // Scripts go after the behaviours that were attached with them.
    for (NovaScript* s : scripts)
        Object::DestroyObject(s);
    scripts.clear();
    // Left set, it would make the next test's views join a manager from this one.
    TestNetworkView::Owner() = nullptr;
    Arrivals().clear();
}

NovaScript* ScriptNetworkFixture::Script(const char* className)
{
    NovaScript* script = CreateObjectFromCode<NovaScript>();
    script->Init(CoreString(), CoreString(className), CoreString("NetworkTests"), CoreString("NetworkTests.dll"),
                 false);
    script->ResolveClass();
    scripts.push_back(script);
    return script;
}

void StateScript::OnSerializeNetworkView(Ref<OrvexEngine::BitStream> stream, OrvexEngine::NetworkMessageInfo info)
{
    Arrival& a = Arrive("OnSerializeNetworkView", Native(this));
    a.textIsNull = stream.get() == nullptr;
    // 1 only for a stream that is present and has a non-zero m_Ptr; a null stream or a zero
    // pointer gives 0.
    a.amount = stream.get() != nullptr && stream->m_Ptr != 0 ? 1 : 0;
    a.info = info;
}

NovaBehaviour* ScriptNetworkFixture::Attach(GameObject& go, NovaScript* script)
{
    auto* b = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
        &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
    b->Reset();
    go.AddComponentInternal(b);
    // The behaviour is on its game object and has its script before it awakes, so the awake code
    // can use both.
    b->SetScript(script->GetInstanceID());
    b->AwakeAfterLoad(kAwakeCreatedFromCode);
    return b;
}

GameObject* ScriptNetworkFixture::ViewObject(const char* name, NetworkManager* manager, const NetworkViewID& id,
                                             std::initializer_list<NovaScript*> withScripts)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    objects.push_back(go->GetInstanceID());
    // The view joins while it is being added, before it has its id. Transform is component 0 and
    // the view 1, so the scripts follow from index 2 in the order given.
    TestNetworkView::Owner() = manager;
    auto* v = static_cast<TestNetworkView*>(AddComponent(*go, &TestNetworkView::s_TypeRecord, nullptr, nullptr));
    TestNetworkView::Owner() = nullptr;
    // Without a manager there is none to pass to SetViewID, so the id is written straight into the
    // field.
    if (manager)
        v->view.SetViewID(*manager, id);
    else
        v->view.viewID = id;
    for (NovaScript* s : withScripts)
        Attach(*go, s);
    return go;
}

// The managers come back through references because ASSERT macros need a void function. The server
// asks for port 0, so the client has to read the real port from the server's peer.
void ScriptNetworkFixture::Connect(NetworkManager*& server, NetworkManager*& client)
{
    server = MakeManager();
    client = MakeManager();
    ASSERT_TRUE(server->InitializeServer(4, 0, "127.0.0.1"));
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, ""), 0);
    ASSERT_TRUE(Pump({server, client}, [&] { return client->GetPeerType() == kClient; }));
}

NetworkManager* ScriptNetworkFixture::JoinAnotherClient(NetworkManager* server)
{
    NetworkManager* client = MakeManager();
    EXPECT_EQ(client->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, ""), 0);
    // Only the server and the new client are pumped here; clients that joined earlier do not run
    // until the test pumps them. EXPECT is used since the function returns a value.
    EXPECT_TRUE(Pump({server, client}, [&] { return client->GetPeerType() == kClient; }));
    return client;
}

void ScriptNetworkFixture::RunDelayedCalls()
{
    // The count carries on across tests, so the clocks never run backwards. The first call sets
    // about 1000.017 s and frame 100001, and each later one adds a sixtieth of a second and one
    // frame.
    static int64_t frame = 0;
    ++frame;
    DelayedCallManager& calls = GetDelayedCallManager();
    calls.SetClocks(frame / 60.0 + 1000.0, frame / 60.0 + 1000.0, frame / 60.0 + 1000.0, frame + 100000);
    calls.Update(kDelayedCallFrameClock);
}
} // namespace networktest

using namespace networktest;

ZALTRO_CLASS_NAMED(RemoteTarget, "NetworkTests", "RemoteTarget", "NetworkTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&RemoteTarget::Hit>("Hit").Attr<OrvexEngine::RPC>();
    c.Method<&RemoteTarget::Flags>("Flags").Attr<OrvexEngine::RPC>();
    c.Method<&RemoteTarget::Plain>("Plain").Attr<OrvexEngine::RPC>();
    c.Method<&RemoteTarget::Says>("Says").Attr<OrvexEngine::RPC>();
    c.Method<&RemoteTarget::TakesDouble>("TakesDouble").Attr<OrvexEngine::RPC>();
    c.Method<&RemoteTarget::TakesStrings>("TakesStrings").Attr<OrvexEngine::RPC>();
    c.Method<&RemoteTarget::Throws>("Throws").Attr<OrvexEngine::RPC>();
    c.Method<&RemoteTarget::Later>("Later").Attr<OrvexEngine::RPC>();
    // Registered without the RPC attribute, unlike the methods above, so a test can tell whether
    // an unmarked method gets called.
    c.Method<&RemoteTarget::NotMarked>("NotMarked");
    c.Method<&RemoteTarget::OnNetworkInstantiate>("OnNetworkInstantiate");
}
ZALTRO_CLASS_NAMED(RemoteEcho, "NetworkTests", "RemoteEcho", "NetworkTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&RemoteEcho::Plain>("Plain").Attr<OrvexEngine::RPC>();
}
ZALTRO_CLASS_NAMED(StateScript, "NetworkTests", "StateScript", "NetworkTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&StateScript::OnSerializeNetworkView>("OnSerializeNetworkView");
}
