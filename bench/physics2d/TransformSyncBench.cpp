// A fixed step of the 2D physics manager over a scene of 10,000 still bodies
// and 100 that scripts move each step: the change-driven synchronisation looks
// at the 100 moved transforms only. Beside it, the same step preceded by the
// pass the synchronisation used to make, comparing every body's transform
// with the pose last seen on it, so the two costs show in one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"

namespace
{
constexpr int kStill = 10000;
constexpr int kMoving = 100;

struct SyncScene
{
    PhysicsManager2D* manager = nullptr;
    std::vector<GameObject*> still, moving;
    float phase = 0;
};

SyncScene& Scene()
{
    static SyncScene* scene = []
    {
        RegisterAllNativeClasses();
        Physics2DSettings::RegisterModule();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        auto* settings = static_cast<Physics2DSettings*>(
            Object::ProduceFromFactory(&Physics2DSettings::s_TypeRecord, &Physics2DSettings::s_TypeRecord, 0,
                                       kMemPhysics2D, kCreateObjectDefault));
        settings->Reset();
        SetGameManager(kManagerPhysics2DSettings, settings);
        auto* s = new SyncScene();
        s->manager = PhysicsManager2D::Get();
        s->manager->DestroyWorld();
        s->manager->CreateWorld(Vector2f(0.0f, 0.0f));
        auto make = [](float x, float y)
        {
            GameObject* go = CreateGameObject("Body", "Transform", nullptr);
            go->GetTransformPtr()->SetPosition(Vector3f(x, y, 0));
            AddComponent(*go, &Rigidbody2D::s_TypeRecord, nullptr, nullptr);
            AddComponent(*go, &BoxCollider2D::s_TypeRecord, nullptr, nullptr);
            go->QueryComponent<Rigidbody2D>()->SetGravityScale(0.0f);
            return go;
        };
        // Spaced apart, so that nothing touches and the still bodies fall asleep.
        for (int i = 0; i < kStill; ++i)
            s->still.push_back(make(float(i % 100) * 3.0f, float(i / 100) * 3.0f));
        for (int i = 0; i < kMoving; ++i)
            s->moving.push_back(make(float(i) * 3.0f, -50.0f));
        for (int i = 0; i < 200; ++i)
            s->manager->Simulate(0.02f);
        return s;
    }();
    return *scene;
}

// What scripts do each step: move the 100 bodies' transforms.
void MoveTheMovingOnes(SyncScene& s)
{
    s.phase += 0.01f;
    for (size_t i = 0; i < s.moving.size(); ++i)
        s.moving[i]->GetTransformPtr()->SetPosition(Vector3f(float(i) * 3.0f + s.phase, -50.0f, 0));
}

void BM_Step_ChangeDriven(benchmark::State& state)
{
    SyncScene& s = Scene();
    for (auto _ : state)
    {
        MoveTheMovingOnes(s);
        s.manager->Simulate(0.02f);
    }
}

void BM_Step_ComparingEveryTransform(benchmark::State& state)
{
    SyncScene& s = Scene();
    int moved = 0;
    for (auto _ : state)
    {
        MoveTheMovingOnes(s);
        // The earlier synchronisation's scan: every body's world pose against
        // the pose last seen on it.
        for (Rigidbody2D* rb : s.manager->GetRigidbodies())
        {
            Vector3f p;
            Quaternionf q;
            rb->GetGameObject().GetTransformPtr()->GetPositionAndRotation(p, q);
            const PoseRecord2D& pose = rb->GetPoseRecord();
            const float dx = p.x - pose.transformPosition.x, dy = p.y - pose.transformPosition.y;
            moved += dx * dx + dy * dy > 1e-8f ? 1 : 0;
        }
        s.manager->Simulate(0.02f);
    }
    benchmark::DoNotOptimize(moved);
}
} // namespace

BENCHMARK(BM_Step_ChangeDriven)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step_ComparingEveryTransform)->Unit(benchmark::kMicrosecond);
