// 10,000 particles falling through a field of 200 static 2D boxes, one
// collision step at quality 0 (every particle queried): the collision module's
// step through the 2D physics' particle query and its response, against a
// plain loop that casts the same circles itself, particle by particle: a
// broad-phase query of each path's box, the solver's time of impact against
// every fixture found, the earliest kept, the contact normal from the
// solver's manifold and the same reflection (a surface the particle is
// leaving is no hit in either). Both bounce the same particles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/collision/b2TimeOfImpact.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

namespace
{
// Times one collision step over the same set of particles in two ways, in a world of boxes that is
// built once and shared by both benchmarks. Each iteration starts again from the same generated
// positions and velocities, because the step overwrites them. The module benchmark loads them into
// a particle system's storage and calls the collision module; the other runs query, time of
// impact, manifold and reflection itself. Both then count the particles that ended up moving
// upwards, so the two counters can be compared.
constexpr int kParticles = 10000;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kRadius = 0.1f;

// Position and velocity before the step; the benchmarks themselves advance them by kDt to get the
// end of the path.
struct Start
{
    float x, y, vx, vy;
};

// The same particles every run: spread over 200 x 100 units, falling at 30 to
// 90 units a second, so that about a fifth of them meet a box in the step.
std::vector<Start> MakeStarts()
{
    std::vector<Start> out(kParticles);
    uint32_t r = 12345u;
    auto next = [&]
    {
        // A linear congruential step that wraps at 32 bits. The top 24 bits divided by 2^24 give a
        // value from 0 up to but not including 1, which a float holds exactly. From 12345 the
        // first state is 87628868, giving about 0.0204 and so a first x of about -95.92.
        r = r * 1664525u + 1013904223u;
        return float(r >> 8) / 16777216.0f;
    };
    // Braced initialisers are evaluated left to right, so the four draws reach x, y, vx and vy in
    // a fixed order and the set stays repeatable.
    for (Start& s : out)
        s = {next() * 200.0f - 100.0f, next() * 100.0f, next() * 4.0f - 2.0f, -30.0f - next() * 60.0f};
    return out;
}

void StartWorld()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count, and both benchmarks call this, so the guard keeps the boxes from being added twice.
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    InitializeJobSystem(0);
    RegisterParticlesModule();
    RegisterAllNativeClasses();
    Physics2DSettings::RegisterModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    // The settings object is made, reset and installed as a manager before the world is created
    // anew, and the boxes are added only once that world exists.
    Object* o = Object::ProduceFromFactory(&Physics2DSettings::s_TypeRecord, &Physics2DSettings::s_TypeRecord, 0,
                                           kMemPhysics2D, kCreateObjectDefault);
    static_cast<Physics2DSettings*>(o)->Reset();
    SetGameManager(kManagerPhysics2DSettings, static_cast<Physics2DSettings*>(o));
    PhysicsManager2D::Get()->DestroyWorld();
    PhysicsManager2D::Get()->CreateWorld(Vector2f(0.0f, 0.0f));
    // 200 boxes on a 20 x 10 grid, 10 units apart.
    for (int i = 0; i < 200; ++i)
    {
        GameObject* go = CreateGameObject("Box", "Transform", nullptr);
        // Column i % 20 and row i / 20 put box 0 at (-95, 5), box 47 at (-25, 25) and box 199 at
        // (95, 95).
        go->GetTransformPtr()->SetPosition(Vector3f(float(i % 20) * 10.0f - 95.0f, float(i / 20) * 10.0f + 5.0f, 0));
        auto* box = static_cast<BoxCollider2D*>(AddComponent(*go, &BoxCollider2D::s_TypeRecord, nullptr, nullptr));
        box->SetSize(Vector2f(4.0f, 1.0f));
    }
}

// Stores particles as they stand after moving and before colliding: the position is already the
// end of the path, and the velocity leads back to its start. The storage must have been resized to
// kParticles, as this only writes by index.
void Load(ParticleStorage& p, const std::vector<Start>& starts)
{
    for (int i = 0; i < kParticles; ++i)
    {
        const Start& s = starts[size_t(i)];
        p.Get(kParticlePositionX)[i] = s.x + s.vx * kDt;
        p.Get(kParticlePositionY)[i] = s.y + s.vy * kDt;
        p.Get(kParticlePositionZ)[i] = 0.0f;
        p.Get(kParticleVelocityX)[i] = s.vx;
        p.Get(kParticleVelocityY)[i] = s.vy;
        p.Get(kParticleVelocityZ)[i] = 0.0f;
        p.Get(kParticleAnimatedVelocityX)[i] = p.Get(kParticleAnimatedVelocityY)[i] = 0.0f;
        p.Get(kParticleAnimatedVelocityZ)[i] = 0.0f;
        // Size is a diameter, so twice the radius gives the same circle that the plain loop casts.
        p.Get(kParticleSizeX)[i] = 2.0f * kRadius;
        p.Get(kParticleAgePercent)[i] = 10.0f;
        p.Get(kParticleInvStartLifetime)[i] = 0.5f;
    }
}

void BM_CollisionModule2D(benchmark::State& state)
{
    StartWorld();
    GameObject* go = CreateGameObject("Sparks", "Transform", "ParticleSystem", nullptr);
    ParticleSystem& ps = *go->QueryComponent<ParticleSystem>();
    // The simulation alone: without the renderer it brought along.
    DestroyObjectWithChecks(go->QueryComponent<ParticleSystemRenderer>());
    ps.GetSettings().moveWithTransform = kParticleSpaceWorld;
    CollisionModule& c = ps.GetModules().collision;
    c.enabled = true;
    c.type = CollisionModule::kWorld;
    c.collisionMode = CollisionModule::kMode2D;
    c.m_Bounce.SetMode(kMinMaxCurveConstant, 0.5f);
    ParticleStorage& p = ps.GetStorage();
    p.Resize(kParticles);
    const std::vector<Start> starts = MakeStarts();
    const float lanes[4] = {kDt, kDt, kDt, kDt};
    size_t bounced = 0;
    for (auto _ : state)
    {
        // The step changes positions and velocities in place, so they are reloaded each time, with
        // the clock stopped to keep the copying out of the result.
        state.PauseTiming();
        Load(p, starts);
        state.ResumeTiming();
        // Set before every step to one query per particle, so that the budget covers the whole
        // set.
        ps.GetState().context.collisionQueryBudget = kParticles;
        c.Update(ps, 0, lanes);
        benchmark::ClobberMemory();
    }
    // Every start falls at 30 units a second or more, so an upward velocity can only come from a
    // bounce. A particle that met the side of a box may keep falling and is then not counted. The
    // storage holds the last iteration's result.
    for (int i = 0; i < kParticles; ++i)
        bounced += p.Get(kParticleVelocityY)[i] > 0.0f ? 1 : 0;
    state.counters["bounced"] = double(bounced);
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
    DestroyObjectWithChecks(go);
}

// The peer: each particle on its own, through the solver's routines.
class Gather final : public b2QueryCallback
{
public:
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override
    {
        found.push_back(fixture);
        // Returning true lets the query go on; false would end it at the first fixture.
        return true;
    }
};

void BM_PlainTimeOfImpactLoop(benchmark::State& state)
{
    StartWorld();
    const b2World& world = *PhysicsManager2D::Get()->GetWorld();
    const std::vector<Start> starts = MakeStarts();
    std::vector<float> px(kParticles), py(kParticles), vx(kParticles), vy(kParticles);
    Gather gather;
    b2CircleShape circle;
    circle.m_radius = kRadius;
    size_t bounced = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kParticles; ++i)
        {
            const Start& s = starts[size_t(i)];
            px[size_t(i)] = s.x + s.vx * kDt;
            py[size_t(i)] = s.y + s.vy * kDt;
            vx[size_t(i)] = s.vx;
            vy[size_t(i)] = s.vy;
        }
        for (size_t i = 0; i < size_t(kParticles); ++i)
        {
            const b2Vec2 to(px[i], py[i]);
            // Rebuilds the start of the path from its end. At 30 to 90 units a second a particle
            // falls 0.5 to 1.5 units in this step.
            const b2Vec2 from = to - kDt * b2Vec2(vx[i], vy[i]);
            b2AABB box;
            // Widened by the radius on every side so that a box touched only by the circle's edge
            // is found as well. The query compares bounding boxes, so it can also return fixtures
            // the circle misses; the time of impact sorts those out.
            box.lowerBound = b2Min(from, to) - b2Vec2(kRadius, kRadius);
            box.upperBound = b2Max(from, to) + b2Vec2(kRadius, kRadius);
            gather.found.clear();
            world.QueryAABB(&gather, box);
            if (gather.found.empty())
                continue;
            b2TOIInput input;
            // The moving circle is proxy A for all candidates of this particle, and only the B
            // half is filled in again per fixture. The proxy points into the circle, which
            // therefore has to outlive it.
            input.proxyA.Set(&circle, 0);
            input.sweepA.localCenter.SetZero();
            input.sweepA.c0 = from;
            input.sweepA.c = to;
            input.sweepA.a0 = input.sweepA.a = input.sweepA.alpha0 = 0.0f;
            // Times are fractions of the step, so 1 covers the whole path from c0 to c.
            input.tMax = 1.0f;
            float best = 1.0f;
            const b2Fixture* kept = nullptr;
            for (b2Fixture* f : gather.found)
            {
                const b2Body* body = f->GetBody();
                input.proxyB.Set(f->GetShape(), 0);
                input.sweepB.localCenter.SetZero();
                // The boxes stand still, so start and end of sweep B are equal. With a zero local
                // centre the sweep's centre is simply the body's origin.
                input.sweepB.c0 = input.sweepB.c = body->GetTransform().p;
                input.sweepB.a0 = input.sweepB.a = body->GetAngle();
                input.sweepB.alpha0 = 0.0f;
                b2TOIOutput out;
                b2TimeOfImpact(&out, &input);
                // Separated and failed results are left out. Starting best at 1 and comparing with
                // <= keeps a hit at the very end of the path; among equal times the later fixture
                // wins.
                if ((out.state == b2TOIOutput::e_overlapped || out.state == b2TOIOutput::e_touching) && out.t <= best)
                {
                    best = out.t;
                    kept = f;
                }
            }
            if (!kept)
                continue;
            const b2Vec2 at = from + best * (to - from);
            b2Transform circleXf;
            circleXf.Set(at, 0.0f);
            b2Manifold m;
            // The cast relies on the world holding only box colliders. A collider with another
            // kind of shape would need its own collide routine here.
            b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(kept->GetShape()),
                                      kept->GetBody()->GetTransform(), &circle, circleXf);
            // Without a contact point the world manifold would leave its normal unset, so there is
            // nothing to reflect about.
            if (m.pointCount < 1)
                continue;
            b2WorldManifold wm;
            wm.Initialize(&m, kept->GetBody()->GetTransform(), kept->GetShape()->m_radius, circleXf, kRadius);
            // The same response: reflect about the hit with bounce 0.5.
            const b2Vec2 n = wm.normal;
            const b2Vec2 v(vx[i], vy[i]);
            // A surface the particle is leaving is no hit (as in the module).
            if (b2Dot(v, n) > 0.0f)
                continue;
            const b2Vec2 o = to - at;
            // The part of the path beyond the hit is mirrored and halved along the normal, and the
            // part along the surface is kept. For a fall of 1 unit onto a top face with best at
            // 0.4, o is (0, -0.6) and the particle ends 0.3 above the hit.
            const b2Vec2 p = at + (o - b2Dot(o, n) * n) - 0.5f * b2Dot(o, n) * n;
            // The velocity gets the same treatment: (1, -60) against the normal (0, 1) becomes (1,
            // 30).
            const b2Vec2 w = (v - b2Dot(v, n) * n) - 0.5f * b2Dot(v, n) * n;
            px[i] = p.x;
            py[i] = p.y;
            vx[i] = w.x;
            vy[i] = w.y;
        }
        benchmark::ClobberMemory();
    }
    for (size_t i = 0; i < size_t(kParticles); ++i)
        bounced += vy[i] > 0.0f ? 1 : 0;
    state.counters["bounced"] = double(bounced);
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
} // namespace

BENCHMARK(BM_CollisionModule2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTimeOfImpactLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
