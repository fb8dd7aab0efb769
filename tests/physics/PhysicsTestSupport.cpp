/*
 * Records the physics messages a game object receives and builds the scene, bodies and colliders
 * the tests work on. MessageLog::Register binds one callback, Record, to the physics messages;
 * Record reads the payload, turns it to the receiver's point of view and appends it to the log.
 * SceneFixture::SetUp creates a manager, installs it as the game manager and makes it the scene's
 * event callback. MakeObject notes each object in a list that TearDown empties before it destroys
 * the manager.
 */
#include "tests/physics/PhysicsTestSupport.h"

#include <algorithm>

#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

ORVEX_DEFINE_OBJECT_CLASS(physicstest::MessageLog, "PhysicsMessageLog", "", 942, false, false)

namespace physicstest
{
namespace
{
// Picks the payload's reading by its type, or by message ID for a controller hit. A message that
// fits none of the branches is logged with its name and argument 0.
void Record(void* receiver, int32_t messageID, MessageData& data)
{
    auto* log = static_cast<MessageLog*>(receiver);
    const MessageDescriptor* message = MessageDescriptor::GetMessage(messageID);
    Received r;
    r.message = message->name;
    if (data.type == &kTypeRecordCollision)
    {
        const ContactReport* report = data.GetData<const ContactReport*>();
        const bool side0 = report->receivingSide == 0;
        // The other side's rigid body is preferred, and its collider is used only when it has
        // none. A body that lands on static ground therefore logs the ground collider's ID. The
        // casts give both branches of the conditional one common type.
        Orvex::Component* other =
            side0 ? static_cast<Orvex::Component*>(report->body1) : static_cast<Orvex::Component*>(report->body0);
        if (!other)
            other = side0 ? report->collider1 : report->collider0;
        r.argument = other ? other->GetInstanceID() : 0;
        r.points = report->points.size();
        // The two signs run opposite ways. A reported normal of (0, 1, 0) and velocity of (0, -3,
        // 0) read as (0, 1, 0) and (0, 3, 0) on side 0, but as (0, -1, 0) and (0, -3, 0) on side
        // 1. Without contact points the normal keeps its default.
        if (!report->points.empty())
            r.normal = side0 ? report->points[0].normal : -report->points[0].normal;
        r.relativeVelocity = side0 ? -report->relativeVelocity : report->relativeVelocity;
        // Simulate is called here while the message is still being delivered. A false return is
        // what sets nestedStepRefused.
        if (log->simulateOnEnter && r.message == "OnCollisionEnter")
            log->nestedStepRefused = !PhysicsManager::Get()->Simulate(0.02f);
    }
    else if (messageID == kControllerColliderHit.messageID)
    {
        r.hit = *data.GetData<const ControllerHitRecord*>();
        r.argument = r.hit.hitObjectID;
    }
    else if (data.type == &Collider::s_TypeRecord)
    {
        Collider* c = data.GetData<Collider*>();
        r.argument = c ? c->GetInstanceID() : 0;
    }
    log->received.push_back(r);
}
} // namespace

std::vector<std::string> MessageLog::Names() const
{
    std::vector<std::string> names;
    for (const Received& r : received)
        names.push_back(r.message);
    return names;
}

void MessageLog::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
    for (const MessageDescriptor* m : {&kCollisionEnter, &kCollisionStay, &kCollisionExit, &kTriggerEnter,
                                       &kTriggerStay, &kTriggerExit, &kJointBreak, &kControllerColliderHit})
        MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, *m, &Record, nullptr, m->parameterType);
}

// A failed assertion here makes GoogleTest skip the test body, but TearDown still runs.
void SceneFixture::SetUp()
{
    Object* o = Object::ProduceFromFactory(&PhysicsManager::s_TypeRecord, &PhysicsManager::s_TypeRecord, 0, kMemPhysics,
                                           kCreateObjectDefault);
    manager = static_cast<PhysicsManager*>(o);
    SetGameManager(kManagerPhysicsManager, manager);
    manager->Reset();
    manager->AwakeAfterLoad(kAwakeDefault);
    ASSERT_NE(GetPhysicsGlobals().scene, nullptr);
    GetPhysicsGlobals().scene->setSimulationEventCallback(manager);
}

// Objects go in reverse order of creation. The game manager slot is cleared before the manager is
// destroyed, so it never holds a dead pointer.
void SceneFixture::TearDown()
{
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectWithChecks(*it);
    objects.clear();
    manager->RecreateSceneIfEmpty();
    SetGameManager(kManagerPhysicsManager, nullptr);
    DestroyObjectWithChecks(manager);
}

GameObject* SceneFixture::MakeObject(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransformPtr()->SetPosition(position);
    objects.push_back(go);
    return go;
}

Rigidbody* SceneFixture::AddBody(GameObject& go)
{
    return static_cast<Rigidbody*>(AddComponent(go, &Rigidbody::s_TypeRecord, nullptr, nullptr));
}

PhysicsTestCollider* SceneFixture::AddBox(GameObject& go, const Vector3f& size, bool trigger)
{
    auto* c = static_cast<PhysicsTestCollider*>(AddComponent(go, &PhysicsTestCollider::s_TypeRecord, nullptr, nullptr));
    c->SetBox(size);
    c->SetIsTrigger(trigger);
    return c;
}

PhysicsTestCollider* SceneFixture::AddSphere(GameObject& go, float radius, bool trigger)
{
    auto* c = static_cast<PhysicsTestCollider*>(AddComponent(go, &PhysicsTestCollider::s_TypeRecord, nullptr, nullptr));
    c->SetSphere(radius);
    c->SetIsTrigger(trigger);
    return c;
}

MessageLog* SceneFixture::AddLog(GameObject& go)
{
    return static_cast<MessageLog*>(AddComponent(go, &MessageLog::s_TypeRecord, nullptr, nullptr));
}

GameObject* SceneFixture::MakeGround()
{
    // The centre at -0.5 plus half the height of 1 puts the top at y = 0.
    GameObject* ground = MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f));
    AddBox(*ground, Vector3f(20.0f, 1.0f, 20.0f));
    return ground;
}

void SceneFixture::Destroy(GameObject* go)
{
    // Taken off the list first, or TearDown would destroy the object a second time.
    objects.erase(std::remove(objects.begin(), objects.end(), go), objects.end());
    DestroyObjectWithChecks(go);
}
} // namespace physicstest
