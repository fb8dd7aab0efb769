// The object system, the particle module and the 2D physics module, started
// once for the suite; the helpers of CollisionTestSupport.h.
#include <gtest/gtest.h>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/common/b2Settings.h"
#include "tests/particles/collision/CollisionTestSupport.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/PhysicsTestCollider.h"

ORVEX_DEFINE_OBJECT_CLASS(collision_test::ParticleMessageLog, "ParticleMessageLog", "", 907, false, false)

extern MessageDescriptor kParticleCollisionMessage;
// Both descriptors are declared outside collision_test, since inside it the names would mean
// different objects.
extern MessageDescriptor kParticleTriggerMessage;

namespace collision_test
{
namespace
{
// Appends one line per message to the receiver's log. The cast holds because Register ties this
// callback to the log's own type only.
void Record(void* receiver, int32_t messageID, MessageData& data)
{
    auto* log = static_cast<ParticleMessageLog*>(receiver);
    const MessageDescriptor* message = MessageDescriptor::GetMessage(messageID);
    std::string line = message->name;
    // The type is compared before the data is read as a GameObject. A message that carries an
    // object named Floor is logged as its name followed by ":Floor"; other messages give the name
    // alone.
    if (data.type == &GameObject::s_TypeRecord)
        line += std::string(":") + data.GetData<GameObject*>()->GetName();
    log->events.push_back(line);
    // Acts on either message, not just the trigger one. It pushes every particle of the system on
    // the same object past 100 percent of its life while the message is still being delivered, as
    // a script that kills particles in its handler would.
    if (log->ageOnTrigger)
        if (ParticleSystem* ps = log->GetGameObject().QueryComponent<ParticleSystem>())
            for (size_t i = 0; i < ps->GetStorage().Count(); ++i)
                ps->GetStorage().Get(kParticleAgePercent)[i] = 150.0f;
}
} // namespace

// Must run before the type indices and the handler tables are built, as CollisionEnvironment does.
// The type is registered first, since the callbacks are attached to it.
void ParticleMessageLog::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
    for (const MessageDescriptor* m : {&kParticleCollisionMessage, &kParticleTriggerMessage})
        MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, *m, &Record, nullptr, m->parameterType);
}

Emitter::Emitter(const char* name)
{
    m_Object = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
    m_System = m_Object->QueryComponent<ParticleSystem>();
    // Bare, so that an unseen system is not culled off the update list.
    DestroyObjectWithChecks(m_Object->QueryComponent<ParticleSystemRenderer>());
    ParticleSystemSettings& s = m_System->GetSettings();
    // A fixed seed keeps random draws the same from run to run.
    s.autoRandomSeed = false;
    s.randomSeed = 77;
    s.moveWithTransform = kParticleSpaceWorld;
    s.playOnAwake = false;
    // With shape and emission off, particles come only from Add, so indices and counts in a test
    // are known.
    m().shape.enabled = false;
    m().emission.enabled = false;
    m().ResetRandom(77);
}

Emitter::~Emitter()
{
    DestroyObjectWithChecks(m_Object);
}

// Appends one particle with no animated velocity and returns its index. Existing particles keep
// theirs.
size_t Emitter::Add(Vector3f position, Vector3f velocity, float size)
{
    ParticleStorage& s = p();
    const size_t i = s.Count();
    // The index is taken before the resize, and the rows are fetched after it, so no pointer from
    // the smaller storage is used.
    s.Resize(i + 1);
    s.Get(kParticlePositionX)[i] = position.x;
    s.Get(kParticlePositionY)[i] = position.y;
    s.Get(kParticlePositionZ)[i] = position.z;
    s.Get(kParticleVelocityX)[i] = velocity.x;
    s.Get(kParticleVelocityY)[i] = velocity.y;
    s.Get(kParticleVelocityZ)[i] = velocity.z;
    s.Get(kParticleAnimatedVelocityX)[i] = 0.0f;
    s.Get(kParticleAnimatedVelocityY)[i] = 0.0f;
    s.Get(kParticleAnimatedVelocityZ)[i] = 0.0f;
    s.Get(kParticleSizeX)[i] = size;
    s.Get(kParticleAgePercent)[i] = 0.0f;
    // An inverse of 0.1 is a life of 10 s, so a step of 0.1 s is only 1 percent of it and short
    // tests do not end a particle by age.
    s.Get(kParticleInvStartLifetime)[i] = 0.1f;
    s.Get(kParticleRotationZ)[i] = 0.0f;
    s.Colors()[i] = 0xFFFFFFFFu;
    // Seeds follow the index, 1000, 1001 and so on, so particles differ but repeat between runs.
    s.Seeds()[i] = 1000u + uint32_t(i);
    return i;
}

Vector3f Emitter::Position(size_t i)
{
    return Vector3f(p().Get(kParticlePositionX)[i], p().Get(kParticlePositionY)[i], p().Get(kParticlePositionZ)[i]);
}

// Reads the base velocity only; the animated velocity rows are not added.
Vector3f Emitter::Velocity(size_t i)
{
    return Vector3f(p().Get(kParticleVelocityX)[i], p().Get(kParticleVelocityY)[i], p().Get(kParticleVelocityZ)[i]);
}

// Puts fresh settings in the manager slot before the world is made again, so the new world starts
// with them in place.
void World2D::SetUp()
{
    Object* o = Object::ProduceFromFactory(&Physics2DSettings::s_TypeRecord, &Physics2DSettings::s_TypeRecord, 0,
                                           kMemPhysics2D, kCreateObjectDefault);
    settings = static_cast<Physics2DSettings*>(o);
    settings->Reset();
    SetGameManager(kManagerPhysics2DSettings, settings);
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    ASSERT_NE(manager, nullptr);
    manager->DestroyWorld();
    manager->CreateWorld(Vector2f(0.0f, 0.0f));
}

// Objects go first, newest to oldest, while their world and settings still exist. The empty world
// and the reset tuning values keep one test's changes from reaching the next.
void World2D::TearDown()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObjectWithChecks(*it);
    m_Objects.clear();
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    manager->DestroyWorld();
    manager->CreateWorld(Vector2f(0.0f, 0.0f));
    SetGameManager(kManagerPhysics2DSettings, nullptr);
    b2ResetTuningValues();
}

GameObject* World2D::Plain(const char* name, Vector3f position)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransformPtr()->SetPosition(position);
    // From here TearDown destroys the object, so a test must not destroy it as well.
    m_Objects.push_back(go);
    return go;
}

// Without dynamic the object gets a collider and no Rigidbody2D. The body, when wanted, is already
// there when the collider is added, and its gravity scale of 0 keeps the box where the test put
// it.
GameObject* World2D::Box(const char* name, Vector3f centre, float width, float height, bool dynamic, bool trigger)
{
    GameObject* go = Plain(name, centre);
    if (dynamic)
    {
        auto* body = static_cast<Rigidbody2D*>(AddComponent(*go, &Rigidbody2D::s_TypeRecord, nullptr, nullptr));
        body->SetGravityScale(0.0f);
    }
    auto* box = static_cast<BoxCollider2D*>(AddComponent(*go, &BoxCollider2D::s_TypeRecord, nullptr, nullptr));
    box->SetSize(Vector2f(width, height));
    if (trigger)
        box->SetIsTrigger(true);
    return go;
}
} // namespace collision_test

namespace
{
class CollisionEnvironment : public testing::Environment
{
public:
    // The order matters: classes and modules are registered first, then the type indices are built
    // over them, then modules and classes are initialized, and the message tables come last, when
    // all callbacks are known.
    void SetUp() override
    {
        InitializeJobSystem(2);
        RegisterParticlesModule();
        RegisterAllNativeClasses();
        Physics2DSettings::RegisterModule();
        PhysicsManager::RegisterModule();
        PhysicsTestCollider::Register();
        physicstest::MessageLog::Register();
        collision_test::ParticleMessageLog::Register();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
    void TearDown() override
    {
        // Undoes the start in reverse, with the job system last because it was started first.
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        ShutdownJobSystem();
    }
};
// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new CollisionEnvironment);
} // namespace
