/*
 * Records physics messages on a component and gives each test a new 2D world to build objects in.
 * Register binds one handler, Record, to several message kinds, and must run before the
 * dispatcher's handler tables are built. SetUp installs new settings before it recreates the
 * world. MakeObject lists what it creates, and TearDown destroys that list while the world still
 * stands, then resets the world, the settings slot and the solver's tuning values.
 */
#include "tests/physics2d/module/Physics2DTestSupport.h"

#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Contacts2D.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/joints/Joint2D.h"
#include "engine/physics2d/solver/common/b2Settings.h"

ORVEX_DEFINE_OBJECT_CLASS(physics2dtest::MessageLog, "Physics2DMessageLog", "", 905, false, false)

namespace physics2dtest
{
namespace
{
void Record(void* receiver, int32_t messageID, MessageData& data)
{
    auto* log = static_cast<MessageLog*>(receiver);
    const MessageDescriptor* message = MessageDescriptor::GetMessage(messageID);
    log->events.push_back(message->name);
    InstanceID other = 0;
    // The payload's type decides the cast. Whatever is neither a collision record nor a joint is
    // read as a collider, so a new message kind with another payload needs its own branch.
    if (data.type == &kTypeRecordCollision2D)
    {
        const ContactRecord2D* record = data.GetData<const ContactRecord2D*>();
        // The record names both colliders of the pair; the one that is not the receiver is logged.
        const Collider2D* otherCollider =
            record->receiver == record->collider ? record->otherCollider : record->collider;
        other = otherCollider->GetInstanceID();
    }
    else if (data.type == &Joint2D::s_TypeRecord)
    {
        other = data.GetData<Joint2D*>()->GetInstanceID();
    }
    else
    {
        other = data.GetData<Collider2D*>()->GetInstanceID();
    }
    // Each message adds one entry to both lists, so events[i] and otherIds[i] describe the same
    // message.
    log->otherIds.push_back(other);
}
} // namespace

void MessageLog::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
    for (const MessageDescriptor* m : {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D, &kTriggerEnter2D,
                                       &kTriggerStay2D, &kTriggerExit2D, &kJointBreak2D})
        MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, *m, &Record, nullptr, m->parameterType);
}

void SceneFixture::SetUp()
{
    Object* o = Object::ProduceFromFactory(&Physics2DSettings::s_TypeRecord, &Physics2DSettings::s_TypeRecord, 0,
                                           kMemPhysics2D, kCreateObjectDefault);
    settings = static_cast<Physics2DSettings*>(o);
    settings->Reset();
    SetGameManager(kManagerPhysics2DSettings, settings);
    manager = PhysicsManager2D::Get();
    ASSERT_NE(manager, nullptr);
    manager->DestroyWorld();
    manager->CreateWorld(Vector2f(0.0f, -10.0f));
}

void SceneFixture::TearDown()
{
    // Later objects go first. The list holds raw pointers, so a test must not destroy an object it
    // got from MakeObject.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObjectWithChecks(*it);
    m_Objects.clear();
    manager->DestroyWorld();
    manager->CreateWorld(Vector2f(0.0f, 0.0f));
    SetGameManager(kManagerPhysics2DSettings, nullptr);
    b2ResetTuningValues();
}

GameObject* SceneFixture::MakeObject(const char* name, Vector3f position, bool rigidbody, bool box)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    // Placed before components are added, so a body or box starts here instead of being moved by a
    // later edit.
    go->GetTransformPtr()->SetPosition(position);
    m_Objects.push_back(go);
    // The body goes on before the box, so it is already there when the collider is added.
    if (rigidbody)
        AddComponent(*go, &Rigidbody2D::s_TypeRecord, nullptr, nullptr);
    if (box)
        AddBox(*go);
    return go;
}

void SceneFixture::AddBox(GameObject& go)
{
    AddComponent(go, &BoxCollider2D::s_TypeRecord, nullptr, nullptr);
}

MessageLog* SceneFixture::AddLog(GameObject& go)
{
    return static_cast<MessageLog*>(AddComponent(go, &MessageLog::s_TypeRecord, nullptr, nullptr));
}

GameObject* SceneFixture::MakeGround()
{
    // Centre -0.5 plus half the height of 1 puts the top at 0; x runs from -10 to 10.
    m_Ground = MakeObject("Ground", {0.0f, -0.5f, 0.0f}, false, true);
    m_Ground->QueryComponent<BoxCollider2D>()->SetSize(Vector2f(20.0f, 1.0f));
    return m_Ground;
}
} // namespace physics2dtest
