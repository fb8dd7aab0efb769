// The engine's 3D physics beside Bullet used directly, single-threaded:
//  - Fall: 1,000 boxes and spheres dropping into a static container; ours is
//    one PhysicsManager::Simulate (write-back included), Bullet's one
//    stepSimulation plus a plain copy of the poses.
//  - Rays: 10,000 closest-hit rays into 1,000 static boxes; ours through the
//    manager's query with the engine's filter, Bullet's through rayTest.
//  - Interpolation: 1,000 interpolating bodies against a plain loop writing
//    the same poses to the same transforms.
// Times are per step, per 10,000 rays, or per interpolation pass.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/PhysicsTestCollider.h"

// Times paired workloads, one side run through the engine's physics manager and the other through
// Bullet or a bare loop over transforms. Both sides of a pair place their bodies with the same
// index formulas, so item i starts at the same spot on each. EngineScene and BulletWorld own what
// is put into them and tear it down on destruction, so every entry into a benchmark function
// begins with a fresh scene. Scene building and warm-up stay ahead of the state loop, outside the
// timing.
extern btScalar gDeactivationTime;

namespace
{
constexpr float kStep = 0.02f;
constexpr int kBodies = 1000;

// Google Benchmark can enter a benchmark function more than once while it settles the iteration
// count, so the static flag keeps start-up to one run per process. Classes have to be registered
// before the type indices are built.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    InitializeJobSystem(0);
    RegisterAllNativeClasses();
    PhysicsManager::RegisterModule();
    PhysicsTestCollider::Register();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
}

// Meant to live one at a time: the constructor puts its manager into the global slot and the
// destructor clears that slot. The pointers in bodies are borrowed; only the game objects in
// objects are destroyed explicitly.
struct EngineScene
{
    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
    std::vector<Rigidbody*> bodies;

    EngineScene()
    {
        StartEngine();
        manager = static_cast<PhysicsManager*>(Object::ProduceFromFactory(
            &PhysicsManager::s_TypeRecord, &PhysicsManager::s_TypeRecord, 0, kMemPhysics, kCreateObjectDefault));
        SetGameManager(kManagerPhysicsManager, manager);
        manager->Reset();
        manager->AwakeAfterLoad(kAwakeDefault);
        // The physics scene has to exist by this point, so the callback is attached after the
        // manager's set-up.
        GetPhysicsGlobals().scene->setSimulationEventCallback(manager);
    }
    ~EngineScene()
    {
        // Objects go in reverse order of creation, and before the manager, so RecreateSceneIfEmpty
        // runs once this scene's objects are gone. The slot is cleared before the manager dies and
        // never points at a destroyed one.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        manager->RecreateSceneIfEmpty();
        SetGameManager(kManagerPhysicsManager, nullptr);
        DestroyObjectWithChecks(manager);
    }
    GameObject* Box(const Vector3f& at, const Vector3f& size, bool body, bool sphere = false)
    {
        GameObject* go = CreateGameObject("Bench", "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(at);
        objects.push_back(go);
        if (body)
            bodies.push_back(static_cast<Rigidbody*>(AddComponent(*go, &Rigidbody::s_TypeRecord, nullptr, nullptr)));
        auto* c =
            static_cast<PhysicsTestCollider*>(AddComponent(*go, &PhysicsTestCollider::s_TypeRecord, nullptr, nullptr));
        // size holds full extents. A sphere takes its radius from x alone: (1, 1, 1) gives 0.5,
        // the radius the Bullet side passes directly.
        if (sphere)
            c->SetSphere(size.x * 0.5f);
        else
            c->SetBox(size);
        return go;
    }
};

// Ten layers of 10 by 10, spaced 1.1 so that unit shapes start without touching. Body 237 is
// column 7, row 3, layer 2: (2.7, 3.2, -1.7).
Vector3f FallPosition(int i)
{
    return Vector3f(float(i % 10) * 1.1f - 5.0f, 1.0f + float(i / 100) * 1.1f, float((i / 10) % 10) * 1.1f - 5.0f);
}

// ---- Bullet used directly

struct BulletWorld
{
    // Member order matters: world is built from the four objects above it and, as members are
    // destroyed in reverse, is gone before they are.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<btCollisionShape*> shapes;
    std::vector<btCollisionObject*> objects;
    BulletWorld()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 7;
        // A global of Bullet, not a setting of this world, so it holds for the whole process; each
        // constructor writes the same value.
        gDeactivationTime = 0.4f;
    }
    ~BulletWorld()
    {
        // Removal moves the last array entry into the freed place, so the walk runs down from the
        // end. Bullet owns neither objects nor shapes: they are detached first, then the objects
        // are deleted, then the shapes they pointed to.
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
        for (btCollisionObject* o : objects)
            delete o;
        for (btCollisionShape* s : shapes)
            delete s;
    }
    // Takes ownership of shape, as Dynamic does, so each call needs its own; a shared one would be
    // deleted twice.
    void Static(const btVector3& at, btCollisionShape* shape)
    {
        shapes.push_back(shape);
        auto* o = new btCollisionObject();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        objects.push_back(o);
        // The XOR clears the static bit from the mask, so static objects never pair with each
        // other. Rays still hit them, since a ray callback's default group stays in the mask.
        world.addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    btRigidBody* Dynamic(const btVector3& at, btCollisionShape* shape)
    {
        shapes.push_back(shape);
        btVector3 inertia;
        // Bullet does not derive inertia from the mass by itself; left at zero, the body could not
        // be turned by contacts.
        shape->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
        auto* b = new btRigidBody(info);
        // The pose is set before the body joins the world, so its first broadphase box is computed
        // in the right place.
        b->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        b->setSleepingThresholds(0.1f, 0.1f);
        objects.push_back(b);
        world.addRigidBody(b);
        return b;
    }
};

// Either pointer may be null; each benchmark passes only its own side. Sizes are full extents,
// halved for Bullet. The floor, 1 tall around y = -0.5, has its top at 0, and the walls at x = -7
// and 7 have inner faces at -6.5 and 6.5.
void Container(EngineScene* e, BulletWorld* b)
{
    struct Wall
    {
        Vector3f at, size;
    } walls[] = {{{0, -0.5f, 0}, {14, 1, 14}},
                 {{-7, 5, 0}, {1, 10, 14}},
                 {{7, 5, 0}, {1, 10, 14}},
                 {{0, 5, -7}, {14, 10, 1}},
                 {{0, 5, 7}, {14, 10, 1}}};
    for (const Wall& w : walls)
    {
        if (e)
            e->Box(w.at, w.size, false);
        if (b)
            b->Static(btVector3(w.at.x, w.at.y, w.at.z),
                      new btBoxShape(btVector3(w.size.x, w.size.y, w.size.z) * 0.5f));
    }
}

void BM_Fall_Engine(benchmark::State& state)
{
    EngineScene scene;
    Container(&scene, nullptr);
    for (int i = 0; i < kBodies; ++i)
        scene.Box(FallPosition(i), Vector3f(1, 1, 1), true, i % 2 == 1);
    for (int i = 0; i < 10; ++i)
        scene.manager->Simulate(kStep);
    // The scene carries over between iterations, so the cost of a step changes as bodies fall,
    // land and pile up.
    for (auto _ : state)
        scene.manager->Simulate(kStep);
}

void BM_Fall_Bullet(benchmark::State& state)
{
    BulletWorld world;
    Container(nullptr, &world);
    std::vector<btRigidBody*> bodies;
    for (int i = 0; i < kBodies; ++i)
    {
        const Vector3f p = FallPosition(i);
        // The cast gives both branches of the conditional a common pointer type. Odd indices are
        // spheres, as on the engine side.
        btCollisionShape* shape = i % 2 == 1 ? static_cast<btCollisionShape*>(new btSphereShape(0.5f))
                                             : new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
        bodies.push_back(world.Dynamic(btVector3(p.x, p.y, p.z), shape));
    }
    std::vector<btTransform> poses(bodies.size());
    // With zero sub-steps allowed, Bullet takes one step of exactly the time given. Ten steps drop
    // a body by about 9.81 * 0.0004 * 55 = 0.22, less than the 0.5 gap under the lowest layer, so
    // timing starts in mid-air.
    for (int i = 0; i < 10; ++i)
        world.world.stepSimulation(kStep, 0, kStep);
    for (auto _ : state)
    {
        world.world.stepSimulation(kStep, 0, kStep);
        for (size_t i = 0; i < bodies.size(); ++i)
            poses[i] = bodies[i]->getWorldTransform();
        benchmark::DoNotOptimize(poses.data());
    }
}

// A 40 by 25 grid gives each of the 1,000 boxes its own x and y, 2 apart, so a ray along z crosses
// at most one. Box 42 sits at (-36, 2, 10).
Vector3f RayStatic(int i)
{
    return Vector3f(float(i % 40) * 2.0f - 40.0f, float((i / 40) % 25) * 2.0f, 10.0f + float(i % 7) * 3.0f);
}

void BM_Rays_Engine(benchmark::State& state)
{
    EngineScene scene;
    for (int i = 0; i < 1000; ++i)
        scene.Box(RayStatic(i), Vector3f(1, 1, 1), false);
    for (auto _ : state)
    {
        int hits = 0;
        for (int r = 0; r < 10000; ++r)
        {
            RaycastHit hit;
            // Ray 405 starts at (-36, 2, -5) and meets box 42 on its front face at z = 9.5; ray
            // 205, at y = 1, passes between two rows.
            const Vector3f origin(float(r % 100) * 0.8f - 40.0f, float((r / 100) % 100) * 0.5f, -5.0f);
            hits += scene.manager->Raycast(PhysicsRay{origin, Vector3f(0, 0, 1)}, -1, 0, hit, 1000.0f);
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BM_Rays_Bullet(benchmark::State& state)
{
    BulletWorld world;
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3f p = RayStatic(i);
        world.Static(btVector3(p.x, p.y, p.z), new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
    }
    world.world.updateAabbs();
    for (auto _ : state)
    {
        int hits = 0;
        for (int r = 0; r < 10000; ++r)
        {
            const btVector3 from(float(r % 100) * 0.8f - 40.0f, float((r / 100) % 100) * 0.5f, -5.0f);
            // Bullet takes an end point instead of a direction and length; this matches the
            // engine's limit of 1000.
            const btVector3 to = from + btVector3(0, 0, 1000.0f);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            world.world.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
}

// At namespace scope because the captureless clock lambda has to read it.
double g_Now = 0.0;

void BM_Interpolation_Engine(benchmark::State& state)
{
    EngineScene scene;
    PhysicsTimeSource time;
    time.currentTime = [] { return g_Now; };
    time.fixedTime = [] { return 0.0; };
    scene.manager->SetTimeSource(time);
    for (int i = 0; i < kBodies; ++i)
    {
        scene.Box(Vector3f(float(i) * 2.0f, 0, 0), Vector3f(1, 1, 1), true);
        scene.bodies.back()->SetUseGravity(false);
        scene.bodies.back()->SetInterpolation(1);
        scene.bodies.back()->SetVelocity(Vector3f(0, 1, 0));
    }
    // One step at velocity 1 without gravity moves each body up 0.02, which gives interpolation a
    // distance to cover.
    scene.manager->Simulate(kStep);
    for (auto _ : state)
    {
        // The clock stays above the fixed time of 0 and below the 0.02 step, and changes on every
        // pass so that the poses do too.
        g_Now = g_Now > 0.015 ? 0.005 : g_Now + 0.001;
        scene.manager->InterpolateBodies();
    }
}

void BM_Interpolation_PlainLoop(benchmark::State& state)
{
    EngineScene scene;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kBodies; ++i)
        transforms.push_back(scene.Box(Vector3f(float(i) * 2.0f, 0, 0), Vector3f(1, 1, 1), false)->GetTransformPtr());
    float t = 0.0f;
    for (auto _ : state)
    {
        // t plays the part of the interpolation fraction, and 0.02 * t is the height reached
        // within the step.
        t = t > 0.7f ? 0.2f : t + 0.05f;
        for (size_t i = 0; i < transforms.size(); ++i)
            transforms[i]->SetPositionAndRotation(Vector3f(float(i) * 2.0f, 0.02f * t, 0), Quaternionf());
    }
}
} // namespace

BENCHMARK(BM_Fall_Engine)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Fall_Bullet)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Rays_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rays_Bullet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interpolation_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interpolation_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
