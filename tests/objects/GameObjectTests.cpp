/*
 * Builds small game object hierarchies and checks activation, layers, component rules, native
 * messages, update order, destruction and path queries against exact results. TracingBehaviour
 * writes its events through Trace into the vector that a live TraceScope has installed, so a test
 * compares the whole sequence as strings. NeedyComponent counts the messages it receives through
 * callbacks that InitTestComponents registers, while SelfDestroyer tries to destroy its own object
 * from inside activation and deactivation. Refusals are checked by their return value and by the
 * text LogCapture takes from stderr. The tests share the behaviour manager, the type registry and
 * several statics, so what one test creates or sets must be gone or reset before the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "tests/objects/ObjectTestEnvironment.h"
#include "tests/support/LogCapture.h"

namespace
{
// Null outside a TraceScope, in which case Trace drops the event; behaviours can therefore be
// created and destroyed without a recording.
std::vector<std::string>* s_Trace = nullptr;
void Trace(const std::string& s)
{
    if (s_Trace)
        s_Trace->push_back(s);
}

// A behaviour that joins the update manager and records what happens to it.
class TracingBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(TracingBehaviour, Behaviour)
public:
    using Behaviour::Behaviour;
    // Recorded before the base class runs, so the entry comes ahead of whatever Super does. The
    // mode is written as its number: reactivating root with SetActive gives "awake:root:8".
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        Trace(std::string("awake:") + GetName() + ":" + std::to_string(mode));
        Super::AwakeAfterLoad(mode);
    }
    // The kind tells the two paths apart in the trace: SetActive(false) leaves 0 and destroying
    // the game object leaves 1.
    void Deactivate(DeactivateKind kind) override
    {
        Trace(std::string("deactivate:") + GetName() + ":" + std::to_string(kind));
        Super::Deactivate(kind);
    }
    void WillDestroyGameObject() override { Trace(std::string("willdestroy:") + GetName()); }
    void Update() override
    {
        Trace(std::string("update:") + GetName());
        if (onUpdate)
            onUpdate(this);
    }
    // Read only when AddToManager runs. Changing it on a behaviour that is already in the manager
    // has no effect until the behaviour leaves and joins again.
    int32_t order = 0;
    // A plain function pointer, so a lambda stored here cannot capture; the state it needs has to
    // be static.
    void (*onUpdate)(TracingBehaviour*) = nullptr;

protected:
    // The same m_UpdateNode is used for joining and leaving, so its IsInList state mirrors the
    // manager membership that the activation test checks.
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_UpdateNode, order); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_UpdateNode); }
};

// A plain component that needs a TracingBehaviour and handles messages.
class NeedyComponent : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(NeedyComponent, Orvex::Component)
public:
    using Orvex::Component::Component;
    // Keeps the mask of the latest notice, which must equal the game object's own mask once a
    // component has been added.
    void SupportedMessagesDidChange(uint32_t mask) override { lastMask = mask; }
    uint32_t lastMask = 0;
    int layerChanges = 0;
    int added = 0;
    int parentChanges = 0;
};

// The class ids must differ from those of the other registered classes, because the registry
// refuses a second class with a taken id.
ORVEX_DEFINE_OBJECT_CLASS(TracingBehaviour, "TracingBehaviour", "", 910, false, false)
ORVEX_DEFINE_OBJECT_CLASS(NeedyComponent, "NeedyComponent", "", 911, false, false)

MessageDescriptor kTrackedTestMessage("OnTrackedTest", kMessageSendToScripts | kMessageTrackedInSupportedMask,
                                      &kTypeRecordInt);
// Gets no callback anywhere in these tests, so HasMessageReceiver must answer false for it.
MessageDescriptor kUnhandledTestMessage("OnUnhandledTest", 0);

// Sum of the delivered payloads. It is static and outlives a test, so a test that reads it must
// set it to zero first.
int s_TrackedValue = 0;
// Handed to NeedyComponent's registrar. Sets up the component rules and message callbacks that the
// tests below rely on, including one registration that must fail.
void InitTestComponents()
{
    // Adding a NeedyComponent to an object without a TracingBehaviour makes AddComponent put in
    // the TracingBehaviour first, which is why one call takes the count from 1 to 3.
    RegisterRequiredComponent(&NeedyComponent::s_TypeRecord, &TracingBehaviour::s_TypeRecord);
    // Makes a second NeedyComponent on the same object fail with "already added".
    RegisterSingleInstanceComponent(&NeedyComponent::s_TypeRecord);
    // The callbacks get the receiver as void*. The cast back is valid because each one is
    // registered for NeedyComponent's own type record.
    MessageDispatcher::RegisterMessageCallback(&NeedyComponent::s_TypeRecord, kLayersChanged,
                                               [](void* r, int32_t, MessageData&)
                                               { ++static_cast<NeedyComponent*>(r)->layerChanges; });
    MessageDispatcher::RegisterMessageCallback(
        &NeedyComponent::s_TypeRecord, kDidAddComponent,
        [](void* r, int32_t, MessageData&) { ++static_cast<NeedyComponent*>(r)->added; }, nullptr,
        &Orvex::Component::s_TypeRecord);
    MessageDispatcher::RegisterMessageCallback(&NeedyComponent::s_TypeRecord, kTransformParentChanged,
                                               [](void* r, int32_t, MessageData&)
                                               { ++static_cast<NeedyComponent*>(r)->parentChanges; });
    MessageDispatcher::RegisterMessageCallback(
        &NeedyComponent::s_TypeRecord, kTrackedTestMessage,
        [](void*, int32_t, MessageData& d) { s_TrackedValue += d.GetData<int>(); }, nullptr, &kTypeRecordInt);
    // A mismatching parameter type is refused when the tables are built.
    MessageDispatcher::RegisterMessageCallback(
        &TracingBehaviour::s_TypeRecord, kTrackedTestMessage, [](void*, int32_t, MessageData&) {}, nullptr,
        &kTypeRecordFloat);
}
// The registrars are namespace-scope objects, so they are constructed during static
// initialisation, ahead of the test bodies.
TestClassRegistrar s_Tracing({&TracingBehaviour::s_TypeRecord});
TestClassRegistrar s_Needy({&NeedyComponent::s_TypeRecord, InitTestComponents});

// The object already has both components when it is parented, so its tracer is in the manager
// before SetParent runs. The nullptr ends the list of component names.
GameObject* Make(const char* name, Transform* parent = nullptr)
{
    GameObject* go = CreateGameObject(name, "Transform", "TracingBehaviour", nullptr);
    if (parent)
        go->GetTransformPtr()->SetParent(parent, kLocalPositionStays);
    return go;
}

// Callers use the result without a null check, so the object must come from Make or still have its
// TracingBehaviour.
TracingBehaviour* Tracer(GameObject* go)
{
    return go->QueryComponent<TracingBehaviour>();
}

// Installs its own vector as the trace target for its lifetime. Scopes must not be nested: the
// destructor sets the target to null and does not bring back an outer one.
struct TraceScope
{
    std::vector<std::string> trace;
    TraceScope() { s_Trace = &trace; }
    ~TraceScope() { s_Trace = nullptr; }
};
} // namespace

// Walks a chain of three objects through deactivation and reactivation, then checks when a
// behaviour belongs to the manager.
TEST(GameObjectActivation, AwakeOrderDeactivationAndManagerMembership)
{
    GameObject* root = Make("root");
    GameObject* child = Make("child", root->GetTransformPtr());
    GameObject* grandchild = Make("grand", child->GetTransformPtr());
    EXPECT_TRUE(grandchild->IsActive());
    EXPECT_TRUE(Tracer(grandchild)->IsAddedToManager());

    TraceScope t;
    // Only root's own flag changes, yet the whole chain is deactivated, parents first. The
    // grandchild keeps its self-active flag and merely stops being active in the hierarchy.
    root->SetActive(false);
    EXPECT_EQ(t.trace, (std::vector<std::string>{"deactivate:root:0", "deactivate:child:0", "deactivate:grand:0"}));
    EXPECT_FALSE(grandchild->IsActive());
    EXPECT_TRUE(grandchild->IsSelfActive());
    EXPECT_FALSE(Tracer(child)->IsAddedToManager());

    t.trace.clear();
    // Leaves no trace entry because child was already inactive through root, but it clears child's
    // own flag. Activating root therefore wakes root alone and stops at child.
    child->SetActive(false); // parent inactive: nothing changes in the hierarchy
    root->SetActive(true);
    EXPECT_EQ(t.trace, (std::vector<std::string>{"awake:root:8"}));
    EXPECT_FALSE(child->IsActive());
    t.trace.clear();
    // The grandchild wakes along with child because its own flag was never cleared.
    child->SetActive(true);
    EXPECT_EQ(t.trace, (std::vector<std::string>{"awake:child:8", "awake:grand:8"}));

    // Membership is active x enabled x added.
    TracingBehaviour* b = Tracer(child);
    // Each row sets both flags and then reads the membership twice, from the component and from
    // its list node. The fourth row enables the behaviour on an inactive object, which must not
    // let it in.
    struct Step
    {
        bool goActive, enabled, added;
    } steps[] = {
        {true, true, true}, {true, false, false}, {false, false, false}, {false, true, false}, {true, true, true}};
    for (const Step& s : steps)
    {
        child->SetActive(s.goActive);
        b->SetEnabled(s.enabled);
        EXPECT_EQ(b->IsAddedToManager(), s.added);
        EXPECT_EQ(b->m_UpdateNode.IsInList(), s.added);
    }
    DestroyObjectWithChecks(root);
}

// An accepted layer is stored and announced; a refused one leaves the old layer in place and sends
// nothing. After 31 is stored, both 32 and -1 leave it at 31.
TEST(GameObject, LayerRangeAndMessage)
{
    GameObject* go = CreateGameObject("layered", "Transform", "NeedyComponent", nullptr);
    auto* needy = go->QueryComponent<NeedyComponent>();
    struct Case
    {
        int32_t layer;
        int32_t stored;
        bool refused;
    } cases[] = {{0, 0, false}, {31, 31, false}, {32, 31, true}, {-1, 31, true}, {5, 5, false}};
    int changes = 0;
    for (const Case& c : cases)
    {
        // A fresh capture for each row, since Take ends it. The text then belongs to this SetLayer
        // call alone.
        LogCapture log;
        go->SetLayer(c.layer);
        EXPECT_EQ(go->GetLayer(), c.stored);
        bool reported =
            log.Take().find("A game object can only be in one layer. The layer needs to be in the range [0...31]") !=
            std::string::npos;
        EXPECT_EQ(reported, c.refused) << c.layer;
        // Adds 1 for an accepted row and 0 for a refused one, so the expected count runs 1, 2, 2,
        // 2, 3.
        changes += !c.refused;
        EXPECT_EQ(needy->layerChanges, changes);
    }
    DestroyObjectWithChecks(go);
}

TEST(GameObject, AddComponentRulesAndNotifications)
{
    GameObject* go = CreateGameObject("adder", "Transform", nullptr);
    CoreString error;
    // Required component comes first, then the component; listeners hear of the addition.
    auto* needy = static_cast<NeedyComponent*>(AddComponent(*go, &NeedyComponent::s_TypeRecord, nullptr, &error));
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(needy, nullptr);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(go->GetComponentCount(), 3u);
    EXPECT_TRUE(go->GetComponentAtIndex(0)->Is<Transform>());
    EXPECT_TRUE(go->GetComponentAtIndex(1)->Is<TracingBehaviour>());
    EXPECT_EQ(go->GetComponentAtIndex(2), needy);
    // One, not two: the component hears of its own addition but not of the TracingBehaviour that
    // was added before it.
    EXPECT_EQ(needy->added, 1);
    // kTrackedTestMessage carries the tracked flag, so it owns a bit in the mask, and the new
    // component's handler sets that bit for the game object.
    EXPECT_NE(go->GetSupportedMessages() & kTrackedTestMessage.SupportedMaskBit(), 0u);
    EXPECT_EQ(needy->lastMask, go->GetSupportedMessages());
    EXPECT_TRUE(go->HasMessageReceiver(kTrackedTestMessage));
    EXPECT_FALSE(go->HasMessageReceiver(kUnhandledTestMessage));

    struct Case
    {
        const TypeRecord* type;
        const char* reason;
    } refusals[] = {
        {&NeedyComponent::s_TypeRecord, "already added"},
        {&Transform::s_TypeRecord, "already added"},
        {&Behaviour::s_TypeRecord, "abstract"},
        {&TestBase::s_TypeRecord, "not a component"},
        {nullptr, "not a component"},
    };
    for (const Case& c : refusals)
    {
        // The preset text contains none of the expected reasons, so a refusal that left the error
        // string untouched would fail the check below.
        error.assign("stale");
        EXPECT_EQ(AddComponent(*go, c.type, nullptr, &error), nullptr);
        EXPECT_NE(std::string(error.c_str()).find(c.reason), std::string::npos) << error.c_str();
    }
    // Still Transform, TracingBehaviour and NeedyComponent: a refused addition leaves nothing
    // behind.
    EXPECT_EQ(go->GetComponentCount(), 3u);
    DestroyObjectWithChecks(go);
}

TEST(NativeMessages, DeliveryAndParameterTypeCheck)
{
    GameObject* go = CreateGameObject("receiver", "Transform", "NeedyComponent", nullptr);
    GameObject* plain = CreateGameObject("plain", "Transform", nullptr);
    s_TrackedValue = 0;
    // The payload carries its type record, which has to match the kTypeRecordInt given when the
    // handler was registered.
    MessageData seven(&kTypeRecordInt, 7);
    // Sent through the Transform but handled by the NeedyComponent beside it: a message goes to
    // the whole game object, not just to the component it is sent from.
    go->QueryComponent<Transform>()->SendNativeMessage(kTrackedTestMessage, seven);
    plain->SendNativeMessage(kTrackedTestMessage, seven); // no handler: nothing
    EXPECT_EQ(s_TrackedValue, 7);
    // A component without a game object delivers nothing.
    Object* loose =
        Object::ProduceFromFactory(nullptr, &NeedyComponent::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault);
    static_cast<Orvex::Component*>(loose)->SendNativeMessage(kTrackedTestMessage, seven);
    EXPECT_EQ(s_TrackedValue, 7);
    // The float-typed registration was refused: the tracer class handles nothing.
    EXPECT_FALSE(
        MessageDispatcher::HasHandler(TracingBehaviour::s_TypeRecord.runtimeTypeIndex, kTrackedTestMessage.messageID));
    // Adds 7 once more, for the receiver only, giving 14. The plain object has no handler and the
    // loose component has no game object. A NeedyComponent left alive on an active object by
    // another test would raise the sum.
    SendMessageToAllActiveGameObjects(kTrackedTestMessage, seven);
    EXPECT_EQ(s_TrackedValue, 14);
    Object::DestroyObject(loose);
    DestroyObjectWithChecks(go);
    DestroyObjectWithChecks(plain);
}

// Checks that lower order values update first, that a behaviour removed during the pass is not
// called, and that adding a node again moves it.
TEST(BehaviourManager, ExecutionOrderAndRemovalDuringPass)
{
    TraceScope t;
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    GameObject* c = Make("c");
    Tracer(a)->order = 10;
    Tracer(c)->order = -5;
    // The tracers joined with order 0 when they were made. Leaving and rejoining applies the new
    // values, which gives c (-5), b (0), a (10).
    for (GameObject* g : {a, b, c})
    {
        Tracer(g)->SetEnabled(false);
        Tracer(g)->SetEnabled(true);
    }
    // b removes a (later in the pass) while the pass runs.
    static TracingBehaviour* s_Victim;
    // Static because onUpdate cannot hold a capturing lambda.
    s_Victim = Tracer(a);
    Tracer(b)->onUpdate = [](TracingBehaviour*) { s_Victim->SetEnabled(false); };
    // Making and re-enabling the objects may have left entries; clearing keeps the comparison to
    // the updates of this pass.
    t.trace.clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(t.trace, (std::vector<std::string>{"update:c", "update:b"}));
    // Re-adding moves an existing node to the end of its order's list.
    Tracer(b)->onUpdate = nullptr;
    Tracer(a)->order = 0;
    // With order 0 a now joins behind b, so the list reads b, a. Adding b again below turns it
    // into a, b; without that move the pass would give c, b, a.
    Tracer(a)->SetEnabled(true);
    GetBehaviourManager().AddBehaviour(Tracer(b)->m_UpdateNode, 0);
    t.trace.clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(t.trace, (std::vector<std::string>{"update:c", "update:a", "update:b"}));
    for (GameObject* g : {a, b, c})
        DestroyObjectWithChecks(g);
    EXPECT_EQ(GetBehaviourManager().GetMemberCount(), 0u);
}

// Covers what may be destroyed, what a destroyed child leaves behind, and how the forbidden state
// blocks destruction.
TEST(Destruction, HierarchyOrderAndChecks)
{
    GameObject* root = Make("root");
    GameObject* child = Make("child", root->GetTransformPtr());
    InstanceID childID = child->GetInstanceID();
    Transform* rootT = root->GetTransformPtr();
    {
        LogCapture log;
        EXPECT_FALSE(DestroyObjectWithChecks(rootT));
        EXPECT_NE(
            log.Take().find("Can't destroy Transform component of 'root'. If you want to destroy the game object, "
                            "please call 'Destroy' on the game object instead. Destroying the Transform component "
                            "is not allowed."),
            std::string::npos);
    }
    // Null is refused with false, not treated as a successful destroy.
    EXPECT_FALSE(DestroyObjectWithChecks(nullptr));
    {
        TraceScope t;
        EXPECT_TRUE(DestroyObjectWithChecks(child));
        EXPECT_EQ(t.trace, (std::vector<std::string>{"deactivate:child:1", "willdestroy:child"}));
    }
    // The id was copied before the destroy; looking it up afterwards must give null, not a
    // dangling pointer.
    EXPECT_EQ(PPtrToObject(childID), nullptr);
    EXPECT_EQ(rootT->GetChildrenCount(), 0u);

    // Destroying a component leaves the object; the tracer leaves its manager.
    TracingBehaviour* tracer = Tracer(root);
    EXPECT_TRUE(DestroyObjectWithChecks(tracer));
    // Only the Transform is left.
    EXPECT_EQ(root->GetComponentCount(), 1u);
    EXPECT_TRUE(DestroyObjectWithChecks(root));

    // Returns the previous state, which has to be handed back below. The checks in between are
    // EXPECTs, which do not leave the test, so the restore is reached even when one fails.
    uint32_t saved = SetImmediateDestroyForbidden(kImmediateDestroyForbiddenInCallback);
    LogCapture log;
    GameObject* g = Make("guarded");
    // Only asks and reports: g stays alive and is destroyed after the state has been restored.
    EXPECT_FALSE(CheckDestroyAllowed(g));
    EXPECT_NE(log.Take().find("Destroying object \"guarded\" is not allowed at this time."), std::string::npos);
    EXPECT_EQ(IsImmediateDestroyForbidden(), kImmediateDestroyForbiddenInCallback);
    RestoreImmediateDestroyForbidden(saved);
    EXPECT_TRUE(CheckDestroyAllowed(g));
    DestroyObjectWithChecks(g);
}

namespace
{
// Destroys its own game object again from its deactivation, as scripts do
// from OnDisable.
class SelfDestroyer : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(SelfDestroyer, Orvex::Component)
public:
    using Orvex::Component::Component;
    // Runs while the outer destroy is in progress. The result goes to a static because the
    // component is gone by the time the test reads it.
    void Deactivate(DeactivateKind) override { s_DestroyedAgain = DestroyObjectWithChecks(GetGameObjectPtr()); }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        // Restricts the attempts to an awake that happens while the game object is activating,
        // which is when both calls below must be refused.
        if (mode == kAwakeActivation && GetGameObjectPtr()->IsActivating())
        {
            // Refused with a report, so it does not reach Deactivate above and the object goes on
            // activating.
            GetGameObjectPtr()->SetActive(false);
            destroyDuringActivation = DestroyObjectWithChecks(GetGameObjectPtr());
        }
    }
    // Starts as true, so reading false proves that Deactivate ran and that its nested destroy was
    // refused. destroyDuringActivation works the same way.
    static bool s_DestroyedAgain;
    bool destroyDuringActivation = true;
};
ORVEX_DEFINE_OBJECT_CLASS(SelfDestroyer, "SelfDestroyer", "", 912, false, false)
bool SelfDestroyer::s_DestroyedAgain = true;
TestClassRegistrar s_SelfDestroyer({&SelfDestroyer::s_TypeRecord});
} // namespace

TEST(Destruction, ReentryMessages)
{
    LogCapture log;
    // The activation attempts happen inside this call, so the capture has to be started before it.
    GameObject* go = CreateGameObject("twice", "Transform", "SelfDestroyer", nullptr);
    auto* sd = go->QueryComponent<SelfDestroyer>();
    EXPECT_FALSE(sd->destroyDuringActivation);
    std::string text = log.Take();
    EXPECT_NE(text.find("GameObject is already being activated or deactivated."), std::string::npos);
    EXPECT_NE(text.find("Cannot destroy GameObject while it is being activated or deactivated."), std::string::npos);
    EXPECT_TRUE(DestroyObjectWithChecks(go));
    EXPECT_FALSE(SelfDestroyer::s_DestroyedAgain); // read after the object is gone: kept in a static
    EXPECT_NE(log.Take().find("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                              "OnDisable or OnDestroy."),
              std::string::npos);
}

// A leading slash ties the path to a root object: "/B" finds nothing because B has a parent, while
// "B/C" matches below A. The row "CameraX" expects the child X to be found when its name directly
// follows its parent's name without a slash.
TEST(GameObject, QueriesAndPaths)
{
    GameObject* a = Make("A");
    GameObject* b = Make("B", a->GetTransformPtr());
    GameObject* c = Make("C", b->GetTransformPtr());
    GameObject* other = Make("Camera");
    GameObject* x = Make("X", other->GetTransformPtr());
    struct Case
    {
        const char* path;
        GameObject* expected;
    } cases[] = {{"/A/B", b},    {"A/B/C", c},     {"/B", nullptr}, {"B/C", c},
                 {"CameraX", x}, {"A/Z", nullptr}, {"/", nullptr}};
    for (const Case& k : cases)
        EXPECT_EQ(FindGameObjectByPath(k.path), k.expected) << k.path;
    EXPECT_STREQ(GetSceneHierarchyPathText(c).c_str(), "Scene hierarchy path \"A/B/C\"");
    EXPECT_STREQ(GetSceneHierarchyPathText(nullptr).c_str(), "");

    dynamic_array<Orvex::Component*> found;
    // Also makes C inactive in the hierarchy, so the search without inactive objects finds A's
    // tracer alone, and the search with them finds three, parents before children.
    b->SetActive(false);
    GetComponentsInChildren(*a, false, &TracingBehaviour::s_TypeRecord, found);
    EXPECT_EQ(found.size(), 1u);
    found.clear();
    GetComponentsInChildren(*a, true, &TracingBehaviour::s_TypeRecord, found);
    EXPECT_EQ(found, (dynamic_array<Orvex::Component*>{Tracer(a), Tracer(b), Tracer(c)}));
    // The search starts at the object itself, so C's own tracer wins over those of B and A, even
    // though C is inactive here.
    EXPECT_EQ(FindComponentInSelfOrParents(*c, &TracingBehaviour::s_TypeRecord), Tracer(c));
    EXPECT_EQ(c->GetSceneHandle(), ~uint64_t(0));
    DestroyObjectWithChecks(a);
    DestroyObjectWithChecks(other);
}
