/*
 * Creates and owns the solver world, and drives it from the engine's frame steps. CreateManager
 * publishes the manager at start-up, and InstallWorldAndSteps gives it a world without gravity,
 * which RecreateWorldIfEmpty later replaces with one that uses the project's setting. In play mode
 * each fixed update reaches Simulate, which syncs transforms into the solver, steps it, writes
 * poses back and then reports contacts. The world, its filter and the ground body are made and
 * destroyed together, and the components registered here must let go of their solver objects
 * before the world dies.
 */
#include "engine/physics2d/PhysicsManager2D.h"

#include <new>

#include "engine/camera/flares/FlareManager.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/physics2d/ParticleQueries2D.h"
#include "engine/physics2d/Physics2DMemory.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Queries2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/joints/Joint2D.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

PhysicsManager2D::PhysicsManager2D(MemoryLabel label) : m_MemoryLabel(label)
{
    // Has to come before the first world is made: the solver frees its blocks through the
    // installed pair, so the whole life of a world must fall between this call and the removal in
    // DestroyManager.
    InstallPhysics2DSolverAllocator();
}

PhysicsManager2D::~PhysicsManager2D()
{
    // The world is destroyed earlier, by the settings class clean-up.
    if (m_World)
        DestroyWorld();
}

PhysicsManager2D* PhysicsManager2D::Get()
{
    // The downcast relies on CreateManager, which publishes a PhysicsManager2D as the interface.
    return static_cast<PhysicsManager2D*>(GetPhysics2DInterface());
}

// Replaces any existing world, so bodies and fixtures in the old one are lost.
// RecreateWorldIfEmpty avoids that by testing for an empty world first.
void PhysicsManager2D::CreateWorld(const Vector2f& gravity)
{
    if (m_World)
        DestroyWorld();
    void* memory = AllocateWithLabel(sizeof(b2World), alignof(b2World), m_MemoryLabel, 0, __FILE__, __LINE__);
    m_World = new (memory) b2World(b2Vec2(gravity.x, gravity.y));
    m_World->SetContactListener(this);
    m_World->SetDestructionListener(this);
    void* filterMemory = AllocateWithLabel(sizeof(WorldContactFilter2D), alignof(WorldContactFilter2D), m_MemoryLabel,
                                           0, __FILE__, __LINE__);
    // The filter is a separate allocation that the world only points to; DestroyWorld must free
    // it.
    m_ContactFilter = new (filterMemory) WorldContactFilter2D(this);
    m_World->SetContactFilter(m_ContactFilter);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.awake = false;
    // This body is always present in a live world, which is why IsWorldEmpty expects a count of 1
    // and not 0.
    m_GroundBody = m_World->CreateBody(&ground);
    RegisterTransformSystems();
}

void PhysicsManager2D::DestroyWorld()
{
    if (!m_World)
        return;
    // Components that outlive the world must not reach into it afterwards.
    for (Collider2D* collider : m_Colliders)
        collider->ForgetFixtures();
    for (Rigidbody2D* body : m_Rigidbodies)
        body->ForgetBody();
    for (Joint2D* joint : m_Joints)
        joint->ForgetSolverJoint();
    UnregisterTransformSystems();
    // These lists hold plain pointers and do not own the bodies, so clearing them destroys no
    // component.
    m_Rigidbodies.clear();
    for (std::vector<Rigidbody2D*>& list : m_DepthLists)
        list.clear();
    m_DepthOf.clear();
    m_Interpolated.clear();
    m_Contacts.clear();
    if (m_ContactFilter)
    {
        // Detached before it is freed, so the world holds no dangling filter while its bodies are
        // torn down.
        m_World->SetContactFilter(nullptr);
        m_ContactFilter->~WorldContactFilter2D();
        FreeWithLabel(m_ContactFilter, m_MemoryLabel);
        m_ContactFilter = nullptr;
    }
    if (m_GroundBody)
        m_World->DestroyBody(m_GroundBody);
    m_GroundBody = nullptr;
    // The world was built by placement new, so its destructor is called by hand and the memory
    // returned under the same label.
    m_World->~b2World();
    FreeWithLabel(m_World, m_MemoryLabel);
    m_World = nullptr;
}

// A missing world counts as empty, so Simulate has nothing to do and RecreateWorldIfEmpty builds
// one. A single body besides the ground, or one fixture on the ground, makes the world non-empty.
bool PhysicsManager2D::IsWorldEmpty() const
{
    if (!m_World)
        return true;
    const b2Body* only = m_World->GetBodyList();
    return m_World->GetBodyCount() == 1 && only == m_GroundBody && m_GroundBody->GetFixtureCount() == 0 &&
           m_World->GetJointCount() == 0;
}

void PhysicsManager2D::RecreateWorldIfEmpty()
{
    if (m_World && !IsWorldEmpty())
        return;
    Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings the new world has no gravity; AwakeAfterLoad supplies it once they are
    // loaded.
    Vector2f gravity = settings ? settings->m_Gravity : Vector2f(0.0f, 0.0f);
    DestroyWorld();
    CreateWorld(gravity);
}

void PhysicsManager2D::SetGravity(const Vector2f& gravity)
{
    if (!m_World)
        return;
    m_World->SetGravity(b2Vec2(gravity.x, gravity.y));
    // Zero gravity starts no motion, so sleeping bodies may go on sleeping.
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    for (b2Body* body = m_World->GetBodyList(); body; body = body->GetNext())
    {
        // A sleeping body would otherwise stay where it is under the new pull. Static and
        // kinematic bodies, and those with a gravity scale of 0, are not moved by gravity and are
        // left alone.
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
        {
            body->SetAwake(true);
            // Waking does not restart the countdown of a body that was already awake, so it is
            // reset separately.
            body->SetSleepTime(0.0f);
        }
    }
}

namespace
{
// Outside play mode the solver only follows the edited transforms.
void FixedUpdateStep()
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    // DestroyManager leaves the two steps in gFrameSteps, so they have to cope with a manager that
    // is gone.
    if (!manager)
        return;
    if (manager->IsInPlayMode())
        manager->FixedUpdate();
    else
        manager->SyncTransforms();
}

void InterpolateStep()
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (manager && manager->IsInPlayMode())
        manager->Interpolate();
}

void RecreateWorldIfEmptyCallback()
{
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->RecreateWorldIfEmpty();
}

void CreateManager()
{
    // A second start-up call keeps the existing manager and its world.
    if (PhysicsManager2D::Get())
        return;
    void* memory =
        AllocateWithLabel(sizeof(PhysicsManager2D), alignof(PhysicsManager2D), kMemPhysics2D, 0, __FILE__, __LINE__);
    PhysicsManager2D* manager = new (memory) PhysicsManager2D(kMemPhysics2D);
    SetPhysics2DInterface(manager);
    SetParticlePhysics2DInterface(&GetParticlePhysics2D());
    // Lens flares hide behind 2D colliders too.
    FlarePhysics2DServices& flares = GetFlarePhysics2DServices();
    flares.raycast = [](const Vector3f& origin, const Vector3f& direction, float distance, int32_t layers)
    {
        // The manager is looked up at each call instead of being captured, so the service answers
        // false once it is gone. Only whether something was hit is passed on; the hit itself is
        // dropped.
        PhysicsManager2D* physics = PhysicsManager2D::Get();
        RaycastHit2D hit;
        return physics && physics->GetRayIntersection(Ray3D{origin, direction}, distance, layers, hit);
    };
    flares.syncTransformsIfAuto = []()
    {
        if (PhysicsManager2D* physics = PhysicsManager2D::Get())
            physics->SyncTransformsIfAuto();
    };
    flares.getAutoSyncTransforms = []()
    {
        PhysicsManager2D* physics = PhysicsManager2D::Get();
        return physics && physics->GetAutoSyncTransforms();
    };
    flares.setAutoSyncTransforms = [](bool value)
    {
        if (PhysicsManager2D* physics = PhysicsManager2D::Get())
            physics->SetAutoSyncTransforms(value);
    };
    manager->InstallWorldAndSteps();
}

void DestroyManager()
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!manager)
        return;
    // Memory came from AllocateWithLabel, hence the explicit destructor and the free under the
    // same label.
    manager->~PhysicsManager2D();
    FreeWithLabel(manager, kMemPhysics2D);
    SetPhysics2DInterface(nullptr);
    SetParticlePhysics2DInterface(nullptr);
    GetFlarePhysics2DServices() = FlarePhysics2DServices();
    // Comes last because destroying a remaining world still frees solver blocks through the
    // installed allocator.
    RemovePhysics2DSolverAllocator();
}
} // namespace

void PhysicsManager2D::InstallWorldAndSteps()
{
    // Whichever of module start-up and class initialisation runs second finds the world in place.
    if (!m_World)
        CreateWorld(Vector2f(0.0f, 0.0f));
    gFrameSteps.physics2DSimulate = &FixedUpdateStep;
    gFrameSteps.physics2DPostSimulation = &InterpolateStep;
}

void PhysicsManager2D::RegisterStartupAndShutdown()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.initializeModules.Register(&CreateManager);
    callbacks.shutdownModules.Register(&DestroyManager);
    // By this time the settings may exist, so the still empty world is rebuilt with their gravity.
    callbacks.modulesRegistered.Register(&RecreateWorldIfEmptyCallback);
}

float PhysicsManager2D::FixedDeltaTime() const
{
    return m_TimeSource.fixedDeltaTime ? m_TimeSource.fixedDeltaTime() : 0.02f;
}

double PhysicsManager2D::FixedTime() const
{
    // Without a clock, time is the sum of the steps taken: with steps of 0.02, successive calls to
    // Simulate see 0, 0.02 and 0.04.
    return m_TimeSource.fixedTime ? m_TimeSource.fixedTime() : m_LastSimulationTime + m_LastStepTime;
}

// With automatic simulation off nothing happens here, not even a transform sync; scripts then step
// through Simulate, which syncs by itself. Missing settings count as automatic.
void PhysicsManager2D::FixedUpdate()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings && !settings->m_AutoSimulation)
        return;
    Simulate(FixedDeltaTime());
}

bool PhysicsManager2D::Simulate(float stepTime)
{
    // Tested before the arguments, so an empty world returns true even for a negative time, and
    // the recorded simulation time stays put.
    if (!m_World || IsWorldEmpty())
        return true;
    // Written as a negated comparison so that NaN is refused along with negative times; a step of
    // 0 is accepted.
    if (!(stepTime >= 0.0f))
    {
        ErrorString("Physics2D.Simulate(...) was called with a negative time.  This is not supported therefore the "
                    "simulation was not run.");
        return false;
    }
    if (m_Simulating)
    {
        ErrorString("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as it can "
                    "cause many side effects therefore the simulation was not run.");
        return false;
    }
    // Stays set until the contacts have been reported, so a script that calls Simulate from a
    // collision message is refused as well.
    m_Simulating = true;
    // The step always starts from the transforms as they are now.
    SyncTransforms();
    // Must be read before the step time is replaced, since the fallback clock adds the previous
    // step. With a last time of 1.00, a last step of 0.02 and a new step of 0.05 it gives 1.02;
    // the other order would give 1.05.
    m_LastSimulationTime = FixedTime();
    m_LastStepTime = stepTime;
    Physics2DSettings* settings = GetPhysics2DSettings();
    // The fallbacks of 8 and 3 equal the defaults set by Physics2DSettings::Reset.
    int32_t velocityIterations = settings ? settings->m_VelocityIterations : 8;
    int32_t positionIterations = settings ? settings->m_PositionIterations : 3;
    // Comes after the sync, when bodies are up to date, and before the step, so that joints made
    // here already act in it.
    RefreshJoints();
    // Has to run before the step, while the bodies still hold their old poses.
    StorePreviousPoses();
    m_World->Step(stepTime, velocityIterations, positionIterations);
    WriteBackPoses();
    BreakJoints(stepTime);
    // Contacts are tracked in every mode; scripts hear of them only in play mode.
    ReportContacts(nullptr, IsInPlayMode());
    m_Simulating = false;
    return true;
}

void PhysicsManager2D::SyncTransformsIfAuto()
{
    if (GetAutoSyncTransforms())
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetAutoSyncTransforms(value);
}

bool PhysicsManager2D::GetAutoSyncTransforms()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    return settings ? settings->m_AutoSyncTransforms : true;
}

bool PhysicsManager2D::GetRayIntersection(const Ray3D& ray, float distance, int layerBits, RaycastHit2D& result)
{
    // Asks for at most one hit, so a non-zero count means the result was filled.
    return GetRayIntersection2D(ray, distance, layerBits, nullptr, &result, 1) != 0;
}

// Prefers the object that carries the rigid body, so a hit on a child collider is credited to its
// body. A collider without fixtures, or on a body without an owner, yields its own game object.
GameObject* PhysicsManager2D::GetHitGameObject(const RaycastHit2D& hit)
{
    Collider2D* collider = hit.m_Collider;
    if (!collider)
        return nullptr;
    if (!collider->GetFixtures().empty())
    {
        if (Rigidbody2D* body = static_cast<Rigidbody2D*>(collider->GetFixtures()[0]->GetBody()->GetOwner()))
            return body->GetGameObjectPtr();
    }
    return collider->GetGameObjectPtr();
}

void PhysicsManager2D::ApplyParticleForces(const ParticleForce* forces, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const ParticleForce& f = forces[i];
        b2Body* body = f.rigidbody ? f.rigidbody->GetBody() : nullptr;
        // Entries without a rigid body, without a solver body or with a non-dynamic one are
        // skipped, and the rest still apply.
        if (!body || body->GetType() != b2_dynamicBody)
            continue;
        // A pushed body starts its sleep countdown again, awake or not.
        body->SetAwake(true);
        body->SetSleepTime(0.0f);
        // The last argument tells the solver not to wake the body. It ignores forces on sleeping
        // bodies, so the wake above has to come first.
        body->ApplyForce(b2Vec2(f.force.x, f.force.y), b2Vec2(f.point.x, f.point.y), false);
    }
}

Vector2f PhysicsManager2D::GetRigidbodyVelocity(const Rigidbody2D& body)
{
    return body.GetVelocityForScripts();
}

bool PhysicsManager2D::IsKinematic(const Rigidbody2D& body)
{
    return body.GetBodyType() == Rigidbody2D::kKinematic;
}
