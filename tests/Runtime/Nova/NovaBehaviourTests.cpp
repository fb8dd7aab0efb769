// Script behaviours: bound to their script asset, they create the script
// instance, join the update lists while enabled and active, and turn the
// component's life cycle into the script's callbacks.

#include <gtest/gtest.h>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/objects/ScriptObjectHelpers.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/Runtime/Nova/ScriptClasses.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace novatests;

namespace
{
class NovaBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        GetDelayedCallManager().ClearAll();
    }
    void TearDown() override
    {
        // By id: a test may have destroyed its objects already.
        for (InstanceID id : m_Objects)
            if (Object* o = InstanceIDToLoadedObject(id))
                DestroyObjectWithChecks(o);
        Calls().clear();
    }
    NovaScript* Script(const char* name)
    {
        NovaScript* script = CreateObjectFromCode<NovaScript>();
        script->Init(CoreString(), CoreString(name), CoreString("NovaTests"), CoreString("NovaTests.dll"), false);
        script->ResolveClass();
        m_Scripts.push_back(script);
        return script;
    }
    GameObject* Host(bool active = true)
    {
        GameObject* go = CreateGameObject("host", "Transform", nullptr);
        go->SetActive(active);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    // As a script component is added from code: the script is set before
    // the component wakes.
    static NovaBehaviour* Attach(GameObject* go, NovaScript* script, bool enabled = true)
    {
        auto* b = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
            &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
        b->Reset();
        go->AddComponentInternal(b);
        if (!enabled)
            b->SetEnabled(false);
        b->SetScript(script ? script->GetInstanceID() : 0);
        b->AwakeAfterLoad(kAwakeCreatedFromCode);
        return b;
    }
    // One frame's script work in the player loop's order.
    void Frame()
    {
        ++m_Frame;
        DelayedCallManager& calls = GetDelayedCallManager();
        calls.SetClocks(m_Frame / 60.0, m_Frame / 60.0, m_Frame / 60.0, m_Frame);
        calls.Update(kDelayedCallExtraPass);
        GetFixedBehaviourManager().Update();
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }
    static std::string Trace()
    {
        std::string all;
        for (const std::string& c : Calls())
            all += (all.empty() ? "" : " ") + c;
        Calls().clear();
        return all;
    }
    ~NovaBehaviourTest() override
    {
        for (NovaScript* s : m_Scripts)
            Object::DestroyObject(s);
    }

    std::vector<InstanceID> m_Objects; // tests may destroy them first
    std::vector<NovaScript*> m_Scripts;
    int64_t m_Frame = 0;
};

TEST_F(NovaBehaviourTest, CallbacksArriveInTheirOrderWhileEnabledAndActive)
{
    struct Case
    {
        const char* name;
        bool active;
        bool enabled;
        const char* atAttach;
        const char* firstFrame;
        const char* afterEnabling; // then two frames
    };
    const Case cases[] = {
        {"enabled on an active object", true, true, "Awake OnEnable", "Start FixedUpdate Update LateUpdate", ""},
        {"disabled", true, false, "Awake", "",
         "OnEnable Start FixedUpdate Update LateUpdate FixedUpdate Update LateUpdate"},
        {"inactive object", false, true, "", "",
         "Awake OnEnable Start FixedUpdate Update LateUpdate FixedUpdate Update "
         "LateUpdate"},
    };
    for (const Case& c : cases)
    {
        GameObject* go = Host(c.active);
        NovaBehaviour* b = Attach(go, Script("Recorder"), c.enabled);
        ASSERT_NE(b->GetInstance(), nullptr) << c.name;
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(b->GetInstance()), b) << "the instance is the wrapper";
        EXPECT_EQ(Trace(), c.atAttach) << c.name;
        Frame();
        EXPECT_EQ(Trace(), c.firstFrame) << c.name;
        if (!c.active || !c.enabled)
        {
            go->SetActive(true);
            b->SetEnabled(true);
            Frame();
            Frame();
            EXPECT_EQ(Trace(), c.afterEnabling) << c.name;
        }
        b->SetEnabled(false);
        Frame();
        EXPECT_EQ(Trace(), "OnDisable") << c.name;
        EXPECT_EQ(GetBehaviourManager().GetMemberCount(), 0u) << c.name;
    }
}

TEST_F(NovaBehaviourTest, NativeMessagesReachTheScriptWithTheirArgument)
{
    GameObject* go = Host();
    NovaBehaviour* listener = Attach(go, Script("MessageListener"));
    Attach(go, Script("Recorder")); // no such methods: not called
    Trace();
    MessageData none;
    go->SendNativeMessage(kTransformParentChanged, none);
    MessageData level(&kTypeRecordInt, int32_t(3));
    go->SendNativeMessage(kLevelWasLoaded, level);
    EXPECT_EQ(Trace(), "ParentChanged Level 3");
    // These messages do not skip disabled behaviours.
    listener->SetEnabled(false);
    go->SendNativeMessage(kTransformParentChanged, none);
    EXPECT_EQ(Trace(), "ParentChanged");
    // Nor does a parent change made through the transform.
    listener->SetEnabled(true);
    GameObject* parent = Host();
    go->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    EXPECT_EQ(Trace(), "ParentChanged");
}

TEST_F(NovaBehaviourTest, DestructionEndsTheCallbacks)
{
    GameObject* go = Host();
    NovaBehaviour* b = Attach(go, Script("Recorder"));
    Frame();
    Trace();
    ScriptingObjectPtr instance = b->GetInstance();
    EXPECT_TRUE(DestroyObjectWithChecks(b));
    EXPECT_EQ(Trace(), "OnDisable OnDestroy");
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(instance), nullptr) << "the script sees a destroyed object";
    Frame();
    EXPECT_EQ(Trace(), "");

    // The whole game object: the same two calls, once.
    NovaBehaviour* other = Attach(go, Script("Recorder"));
    Trace();
    (void)other;
    EXPECT_TRUE(DestroyObjectWithChecks(go));
    EXPECT_EQ(Trace(), "OnDisable OnDestroy");
    Frame();
    EXPECT_EQ(Trace(), "");
}

TEST_F(NovaBehaviourTest, AnAwakeThatRaisesDisablesTheBehaviour)
{
    LogCapture log;
    NovaBehaviour* b = Attach(Host(), Script("FailingAwake"));
    EXPECT_FALSE(b->GetEnabled());
    Frame();
    Frame();
    EXPECT_EQ(Trace(), "Awake OnDisable") << "no OnEnable, no Start";
    ASSERT_FALSE(log.messages.empty());
    EXPECT_NE(log.messages[0].find("awake failed"), std::string::npos) << log.Take();
}

TEST_F(NovaBehaviourTest, MissingAndUnusableScriptsGetNoInstance)
{
    struct Case
    {
        const char* script; // null: no script asset
        const char* warning;
    };
    const Case cases[] = {
        {nullptr, "The referenced script on this Behaviour (Game Object 'host') is missing!"},
        {"Missing", "The referenced script on this Behaviour is missing!"},
        {"PlainClass", "The class named 'NovaTests.PlainClass' is not derived from NovaBehaviour or ScriptableObject!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        NovaBehaviour* b = Attach(Host(), c.script ? Script(c.script) : nullptr);
        EXPECT_EQ(b->GetInstance(), nullptr) << c.warning;
        EXPECT_NE(log.Take().find(c.warning), std::string::npos) << log.Take();
        Frame();
        EXPECT_EQ(Trace(), "");
    }
    // A scriptable object's script is refused on a game object.
    NovaBehaviour* b = Attach(Host(), Script("Settings"));
    EXPECT_EQ(b->GetScriptID(), 0);
    EXPECT_EQ(b->GetInstance(), nullptr);
}

TEST_F(NovaBehaviourTest, StoredBehavioursComeBackWithTheirScriptAndFields)
{
    NovaScript* script = Script("Recorder");
    NovaBehaviour* stored = Attach(Host(), script);
    static_cast<Recorder*>(stored->GetInstance())->health = 42;
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    DestroyObjectWithChecks(stored);
    Trace();

    // A behaviour read from those bytes, then its game object wires and wakes it.
    GameObject* go = Host();
    auto* loaded = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
        &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
    ReadObject(*loaded, bytes);
    EXPECT_EQ(loaded->GetScriptID(), script->GetInstanceID());
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(static_cast<Recorder*>(loaded->GetInstance())->health, 42);
    go->AddComponentInternal(loaded);
    loaded->AwakeAfterLoad(kAwakeLoadedFromFile);
    Frame();
    EXPECT_EQ(Trace(), "Awake OnEnable Start FixedUpdate Update LateUpdate");
}
} // namespace

namespace
{
TEST_F(NovaBehaviourTest, ALayoutMismatchNamesTheScriptOnlyWhenItIsLoaded)
{
    NovaScript* script = Script("Recorder");
    NovaBehaviour* named = Attach(Host(), script);
    EXPECT_STREQ(LoadedScriptDisplayName(*named).c_str(), "NovaTests.Recorder");
    // Script-field warnings about the class are reported against the same asset.
    EXPECT_EQ(FindNovaScriptOfClass(script->GetScriptClass()), script->GetInstanceID());

    // A script that is not loaded (its object is gone), no script, not a behaviour.
    NovaScript* gone = Script("Recorder");
    NovaBehaviour* orphan = Attach(Host(), gone);
    m_Scripts.pop_back();
    Object::DestroyObject(gone);
    EXPECT_STREQ(LoadedScriptDisplayName(*orphan).c_str(), "");
    EXPECT_STREQ(LoadedScriptDisplayName(*Attach(Host(), nullptr)).c_str(), "");
    EXPECT_STREQ(LoadedScriptDisplayName(*script).c_str(), "");

    // A script asset naming no class is known by its own name.
    NovaScript* unnamed = CreateObjectFromCode<NovaScript>();
    m_Scripts.push_back(unnamed);
    unnamed->SetName("Leftover");
    EXPECT_STREQ(unnamed->GetDisplayName().c_str(), "Leftover");
}

TEST_F(NovaBehaviourTest, ExecutionOrderComesFromTheScriptAndTypesKeepTheQueuesRule)
{
    NovaScript* early = Script("Recorder");
    early->GetScriptCache()->executionOrder = -20;
    NovaBehaviour* a = Attach(Host(), early);
    NovaScript* plain = Script("FailingAwake");
    NovaBehaviour* b = Attach(Host(), plain);
    EXPECT_EQ(GetObjectExecutionOrder(a->GetInstanceID()), -20);
    EXPECT_EQ(GetObjectExecutionOrder(b->GetInstanceID()), 0);
    EXPECT_TRUE(CompareExecutionOrder(a->GetInstanceID(), b->GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(b->GetInstanceID(), a->GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(b->GetInstanceID(), b->GetInstanceID())) << "equal orders: false both ways";
    EXPECT_EQ(GetObjectExecutionOrder(0), 0);
    EXPECT_EQ(GetTypeAwakeBucket(&NovaBehaviour::s_TypeRecord), kAwakeBucketNotSet);
    early->GetScriptCache()->executionOrder = 0;
}

// Before the engine's objects go at shut-down, the script objects still
// alive run their disable callbacks, earliest execution order first.
// Hosts are made later, 10 (tag 1), -5 (tag 2), 10 (tag 3); run-time ids
// count down, so they are found in the order tag 3, tag 2, tag 1, and the
// stable sort keeps tag 3 before tag 1.
TEST_F(NovaBehaviourTest, FinalCallbacksRunInExecutionOrderKeepingTheFoundOrderOfEqualOnes)
{
    NovaScript* late = Script("DisableRecorder");
    NovaScript* early = Script("EarlyDisableRecorder");
    late->GetScriptCache()->executionOrder = 10;
    early->GetScriptCache()->executionOrder = -5;
    DisableRecorder::s_Count = 0;
    std::vector<InstanceID> hosts;
    for (NovaScript* script : {late, early, late})
    {
        NovaBehaviour* host = CreateObjectFromCode<NovaBehaviour>();
        host->SetScript(script->GetInstanceID());
        host->FinishCreation(true);
        hosts.push_back(host->GetInstanceID());
    }
    Calls().clear();

    CallFinalScriptCallbacks();
    EXPECT_EQ(Trace(), "Early 2 Disable 3 Disable 1");

    // A host whose instance is gone gets nothing.
    NovaBehaviour* first = static_cast<NovaBehaviour*>(InstanceIDToLoadedObject(hosts[0]));
    {
        LogCapture log;
        first->SetScript(0);
        EXPECT_NE(log.Take().find("The referenced script on this Behaviour is missing!"), std::string::npos);
    }
    CallFinalScriptCallbacks();
    EXPECT_EQ(Trace(), "Early 2 Disable 3");

    for (InstanceID id : hosts)
        Object::DestroyObject(InstanceIDToLoadedObject(id));
    Calls().clear();
    late->GetScriptCache()->executionOrder = 0;
    early->GetScriptCache()->executionOrder = 0;
}
} // namespace

namespace
{
// What the camera side was asked, in order: "add <opaque> <ldr>", "remove".
struct FilterRequests
{
    static std::vector<std::string>& Seen()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    static NovaBehaviour*& Last()
    {
        static NovaBehaviour* last = nullptr;
        return last;
    }
};
} // namespace

TEST_F(NovaBehaviourTest, OnRenderImageBecomesAnImageFilterFlaggedByItsAttributes)
{
    NovaImageFilterHooks hooks;
    hooks.addImageFilter = [](GameObject&, NovaBehaviour& b, bool opaque, bool ldr)
    {
        FilterRequests::Seen().push_back(std::string("add ") + (opaque ? "1" : "0") + " " + (ldr ? "1" : "0"));
        FilterRequests::Last() = &b;
    };
    hooks.removeImageFilter = [](GameObject&, NovaBehaviour& b)
    {
        FilterRequests::Seen().push_back("remove");
        EXPECT_EQ(&b, FilterRequests::Last());
    };
    SetNovaImageFilterHooks(hooks);
    struct Case
    {
        const char* script;
        const char* added;
    };
    for (const Case& c : {Case{"ImageFilterScript", "add 0 0"}, Case{"OpaqueImageFilter", "add 1 0"},
                          Case{"LDRImageFilter", "add 0 1"}, Case{"OpaqueLDRImageFilter", "add 1 1"}})
    {
        SCOPED_TRACE(c.script);
        FilterRequests::Seen().clear();
        GameObject* go = Host();
        NovaBehaviour* b = Attach(go, Script(c.script));
        ASSERT_NE(b->GetInstance(), nullptr);
        EXPECT_EQ(FilterRequests::Seen(), std::vector<std::string>{c.added}) << "one filter";
        EXPECT_EQ(FilterRequests::Last(), b);
        b->SetEnabled(false);
        EXPECT_EQ(FilterRequests::Seen(), (std::vector<std::string>{c.added, "remove"})) << "disabling removes it";
    }
    // A script without OnRenderImage asks for no filter.
    FilterRequests::Seen().clear();
    Attach(Host(), Script("Recorder"));
    EXPECT_TRUE(FilterRequests::Seen().empty());
    SetNovaImageFilterHooks(NovaImageFilterHooks());
}

TEST_F(NovaBehaviourTest, TheCamerasFilterCallRunsOnRenderImageWithTheTwoTextures)
{
    GameObject* go = Host();
    NovaBehaviour* b = Attach(go, Script("ImageFilterScript"));
    GameObject* source = Host();
    GameObject* destination = Host();
    Calls().clear();
    ImageFilterScript::s_Source = ImageFilterScript::s_Destination = nullptr;
    b->RenderImageFilter(source, destination);
    EXPECT_EQ(Trace(), "Start OnRenderImage") << "Start first, then the filter once";
    EXPECT_EQ(ImageFilterScript::s_Source, reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(source)));
    EXPECT_EQ(ImageFilterScript::s_Destination,
              reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(destination)));
    b->RenderImageFilter(source, nullptr);
    EXPECT_EQ(Trace(), "OnRenderImage");
    EXPECT_EQ(ImageFilterScript::s_Destination, nullptr) << "no texture: the back buffer";

    // With the class's callbacks suppressed nothing is called.
    b->GetScriptCache()->suppressCallbacks = true;
    b->RenderImageFilter(source, destination);
    b->GetScriptCache()->suppressCallbacks = false;
    EXPECT_EQ(Trace(), "");
}

namespace
{
// The behaviours of the render-object test, so the hook can name them.
struct RenderObjectPeers
{
    static std::vector<NovaBehaviour*>& All()
    {
        static std::vector<NovaBehaviour*> all;
        return all;
    }
    static int32_t Index(System::Object* self)
    {
        for (size_t i = 0; i < All().size(); ++i)
            if (reinterpret_cast<System::Object*>(All()[i]->GetInstance()) == self)
                return int32_t(i);
        return -1;
    }
};
} // namespace

TEST_F(NovaBehaviourTest, OnRenderObjectListenersAreCalledInJoinOrderAfterTheirStart)
{
    RenderObjectListenerList& listeners = GetRenderObjectListeners();
    listeners.Clear();
    RenderObjectPeers::All().clear();
    RenderObjectScript::s_During = [](System::Object* self)
    { Calls().back() += " " + std::to_string(RenderObjectPeers::Index(self)); };
    NovaScript* script = Script("RenderObjectScript");
    for (int i = 0; i < 3; ++i)
        RenderObjectPeers::All().push_back(Attach(Host(), script));
    NovaBehaviour* plain = Attach(Host(), Script("Recorder"));
    NovaBehaviour* sleeping = Attach(Host(false), script);
    EXPECT_FALSE(plain->IsRenderObjectListener()) << "no OnRenderObject: not listed";
    EXPECT_FALSE(sleeping->IsRenderObjectListener()) << "inactive: not added to the managers";
    Calls().clear();

    listeners.InvokeAll();
    EXPECT_EQ(Trace(), "Start OnRenderObject 0 Start OnRenderObject 1 Start OnRenderObject 2")
        << "each one's Start is still due and runs first";
    listeners.InvokeAll();
    EXPECT_EQ(Trace(), "OnRenderObject 0 OnRenderObject 1 OnRenderObject 2");

    // The first one disables the second during its call: the second is not
    // visited again; enabled again it joins at the end.
    RenderObjectScript::s_During = [](System::Object* self)
    {
        const int32_t index = RenderObjectPeers::Index(self);
        Calls().back() += " " + std::to_string(index);
        if (index == 0)
            RenderObjectPeers::All()[1]->SetEnabled(false);
    };
    listeners.InvokeAll();
    EXPECT_EQ(Trace(), "OnRenderObject 0 OnRenderObject 2");
    RenderObjectScript::s_During = [](System::Object* self)
    { Calls().back() += " " + std::to_string(RenderObjectPeers::Index(self)); };
    RenderObjectPeers::All()[1]->SetEnabled(true);
    listeners.InvokeAll();
    EXPECT_EQ(Trace(), "OnRenderObject 0 OnRenderObject 2 OnRenderObject 1");

    // Deactivating the game object and destroying the component both leave the list.
    RenderObjectPeers::All()[0]->GetGameObject().SetActive(false);
    DestroyObjectWithChecks(RenderObjectPeers::All()[2]);
    RenderObjectPeers::All().erase(RenderObjectPeers::All().begin() + 2);
    listeners.InvokeAll();
    EXPECT_EQ(Trace(), "OnRenderObject 1");
    RenderObjectScript::s_During = nullptr;
    listeners.Clear();
}
