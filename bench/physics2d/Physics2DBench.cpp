// The engine's 2D solver beside the peer it replaces, on the same three
// scenes with the same time step and iteration counts, single-threaded.
// Counters: "step_us" is the time per world step; a ray iteration casts 1,000 rays.
// The two solvers differ by design in one place that shows here: ours sweeps
// only bullets in its continuous pass, the peer every dynamic body against
// static ones.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "bench/physics2d/Scenes.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "tests/support/BuildTreePath.h"

namespace
{

// ---- the peer, loaded from its own module

struct Peer
{
    // These pointers are the whole interface to the peer. A world is an opaque pointer that comes
    // from make and goes back to free; the int given to make is the scene number, and the one
    // given to step is the number of steps.
    void* (*make)(int) = nullptr;
    void (*step)(void*, int) = nullptr;
    int (*rays)(void*, float*) = nullptr;
    float (*height)(void*) = nullptr;
    void (*free)(void*) = nullptr;
};

// The table is filled once, by the initialiser of a local static, and later calls return the same
// object. The module is not closed here, so the pointers stay usable until the process ends.
const Peer& GetPeer()
{
    static Peer peer = []
    {
        Peer p;
        // RTLD_NOW resolves the module's undefined functions at load, so a missing one is reported
        // here and not in the middle of a timed step. RTLD_LOCAL keeps its symbols from serving
        // libraries loaded later; they are reached through dlsym alone.
        void* module = dlopen(ORVEX_PEER2D_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module)
        {
            std::fprintf(stderr, "cannot load the peer module: %s\n", dlerror());
            std::abort();
        }
        // dlsym finds a function by its exact exported name and returns an untyped pointer. The
        // compiler can't check these casts, so each signature has to be kept equal to the one in
        // the module by hand.
        p.make = reinterpret_cast<void* (*)(int)>(dlsym(module, "peer2d_make"));
        p.step = reinterpret_cast<void (*)(void*, int)>(dlsym(module, "peer2d_step"));
        p.rays = reinterpret_cast<int (*)(void*, float*)>(dlsym(module, "peer2d_rays"));
        p.height = reinterpret_cast<float (*)(void*)>(dlsym(module, "peer2d_height"));
        p.free = reinterpret_cast<void (*)(void*)>(dlsym(module, "peer2d_free"));
        return p;
    }();
    return peer;
}

// ---- ours

b2World* MakePyramid()
{
    b2World* world = new b2World(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = world->CreateBody(&groundDef);
    b2PolygonShape groundBox;
    // SetAsBox takes half extents, so a half height of 0.5 centred at y = -0.5 puts the top face
    // at y = 0, where the lowest row rests.
    groundBox.SetAsBox(40.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    ground->CreateFixture(&groundBox, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int row = 0; row < bench2d::kPyramidRows; ++row)
    {
        // Each row has one box fewer than the row below: 20 + 19 + ... + 1 = 210 boxes.
        int count = bench2d::kPyramidRows - row;
        for (int i = 0; i < count; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            // Centres the row on x = 0: 20 boxes run from x = -9.5 to 9.5, and the single top box
            // sits at 0. Centres are one unit apart both ways, so the unit boxes start just
            // touching.
            def.position.Set(-0.5f * static_cast<float>(count - 1) + static_cast<float>(i),
                             0.5f + static_cast<float>(row));
            b2Body* body = world->CreateBody(&def);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.density = 1.0f;
            fd.friction = 0.6f;
            body->CreateFixture(&fd);
        }
    }
    return world;
}

b2World* MakePile()
{
    b2World* world = new b2World(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* container = world->CreateBody(&groundDef);
    b2PolygonShape wall;
    // One shape object is reset for all three container fixtures. This relies on CreateFixture
    // cloning the shape, as Box2D does.
    wall.SetAsBox(21.0f, 0.5f, b2Vec2(0.0f, -0.5f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    // The side walls have their inner faces at x = -20 and x = 20 and reach from y = 0 to 60.
    // PileStart stays inside: x runs from -19 to about 18.15, and its 25 rows end at y = 28.4.
    wall.SetAsBox(0.5f, 30.0f, b2Vec2(-20.5f, 30.0f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.5f, 30.0f, b2Vec2(20.5f, 30.0f), 0.0f);
    container->CreateFixture(&wall, 0.0f);
    for (int i = 0; i < bench2d::kPileBodies; ++i)
    {
        float x, y;
        bench2d::PileStart(i, &x, &y);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        // The tilt repeats every 7 bodies, from 0 to 0.6 radians, and the shape every 3, so a
        // pairing of the two returns after 21 bodies.
        def.angle = 0.1f * static_cast<float>(i % 7);
        b2Body* body = world->CreateBody(&def);
        b2FixtureDef fd;
        fd.density = 1.0f;
        fd.friction = 0.5f;
        // Both shapes live outside the switch because fd.shape only points at one of them, and the
        // pointer must still be valid at CreateFixture below.
        b2CircleShape circle;
        b2PolygonShape polygon;
        switch (i % 3)
        {
        case 0:
            circle.m_radius = 0.4f;
            fd.shape = &circle;
            break;
        case 1:
            polygon.SetAsBox(0.4f, 0.3f);
            fd.shape = &polygon;
            break;
        default:
        {
            b2Vec2 tri[3] = {b2Vec2(-0.4f, -0.3f), b2Vec2(0.4f, -0.3f), b2Vec2(0.0f, 0.4f)};
            polygon.Set(tri, 3);
            fd.shape = &polygon;
        }
        break;
        }
        body->CreateFixture(&fd);
    }
    return world;
}

b2World* MakeRayScene()
{
    b2World* world = new b2World(b2Vec2(0.0f, -10.0f));
    for (int j = 0; j < bench2d::kRayShapes; ++j)
    {
        float x, y;
        bool isCircle;
        bench2d::RayShape(j, &x, &y, &isCircle);
        b2BodyDef def;
        // The definition keeps its default static type, so gravity does not move the shapes and
        // every pass casts against the same grid.
        def.position.Set(x, y);
        b2Body* body = world->CreateBody(&def);
        if (isCircle)
        {
            b2CircleShape circle;
            circle.m_radius = 0.4f;
            body->CreateFixture(&circle, 0.0f);
        }
        else
        {
            b2PolygonShape box;
            box.SetAsBox(0.4f, 0.4f);
            body->CreateFixture(&box, 0.0f);
        }
    }
    world->Step(bench2d::kTimeStep, bench2d::kVelocityIterations, bench2d::kPositionIterations);
    return world;
}

// Keeps the nearest hit. Returning the fraction clips the ray at the reported point, so a later
// report can only be nearer and may overwrite px. After reports at 0.6 and then 0.2, px holds the
// point at 0.2, and a shape at 0.8 is no longer reported.
struct Nearest : b2RayCastCallback
{
    float32 ReportFixture(b2Fixture*, const b2Vec2& point, const b2Vec2&, float32 fraction) override
    {
        hit = true;
        px = point.x;
        return fraction;
    }
    bool hit = false;
    float px = 0.0f;
};

// The hit count starts at 0 on each call, while the checksum goes on growing in the caller's
// variable.
int OurRays(b2World* world, float* checksum)
{
    int hits = 0;
    for (int k = 0; k < bench2d::kRays; ++k)
    {
        float x1, y1, x2, y2;
        bench2d::Ray(k, &x1, &y1, &x2, &y2);
        // A fresh callback for each ray, since a hit left over from the last ray would count a
        // miss as a hit.
        Nearest cb;
        world->RayCast(&cb, b2Vec2(x1, y1), b2Vec2(x2, y2));
        if (cb.hit)
        {
            ++hits;
            *checksum += cb.px;
        }
    }
    return hits;
}

// Sums over all bodies, the static one included; its origin is at y = 0, so it adds nothing. The
// pyramid starts at 1435, so a collapse shows as a clearly lower sum.
float OurHeight(b2World* world)
{
    float sum = 0.0f;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
        sum += b->GetPosition().y;
    return sum;
}

b2World* MakeOurs(int scene)
{
    return scene == 0 ? MakePyramid() : MakePile();
}

// ---- the runs: one iteration builds a scene (untimed) and steps it kStepsPerRun times.

void BM_Steps_Ours(benchmark::State& state)
{
    int scene = static_cast<int>(state.range(0));
    float height = 0.0f;
    for (auto _ : state)
    {
        // Building, measuring and deleting the world are kept out of the time. The timer must be
        // running again when the iteration ends, hence the last ResumeTiming.
        state.PauseTiming();
        b2World* world = MakeOurs(scene);
        state.ResumeTiming();
        for (int i = 0; i < bench2d::kStepsPerRun; ++i)
            world->Step(bench2d::kTimeStep, bench2d::kVelocityIterations, bench2d::kPositionIterations);
        state.PauseTiming();
        height = OurHeight(world);
        delete world;
        state.ResumeTiming();
    }
    // The rate divides the steps by the elapsed time and the inversion turns that into time per
    // step: 10 iterations are 3,000 steps, and over 1.5 s that gives 0.0005 s each.
    state.counters["step_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * bench2d::kStepsPerRun,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["height"] = height;
}

void BM_Steps_Peer(benchmark::State& state)
{
    // Fetched before the loop, so loading the module is not timed.
    const Peer& peer = GetPeer();
    int scene = static_cast<int>(state.range(0));
    float height = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        void* world = peer.make(scene);
        state.ResumeTiming();
        // All 300 steps go through one call, so the cost of the indirect call hardly counts.
        peer.step(world, bench2d::kStepsPerRun);
        state.PauseTiming();
        height = peer.height(world);
        peer.free(world);
        state.ResumeTiming();
    }
    state.counters["step_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * bench2d::kStepsPerRun,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["height"] = height;
}

void BM_Rays_Ours(benchmark::State& state)
{
    // Casting leaves the world unchanged, so one world serves all iterations.
    b2World* world = MakeRayScene();
    float checksum = 0.0f;
    int hits = 0;
    for (auto _ : state)
        hits = OurRays(world, &checksum);
    state.counters["hits"] = hits;
    delete world;
}

void BM_Rays_Peer(benchmark::State& state)
{
    const Peer& peer = GetPeer();
    // Scene number 2 is the ray scene; 0 and 1 belong to the step runs.
    void* world = peer.make(2);
    float checksum = 0.0f;
    int hits = 0;
    for (auto _ : state)
        hits = peer.rays(world, &checksum);
    state.counters["hits"] = hits;
    peer.free(world);
}

} // namespace

// Scene 0: the 20-row pyramid; scene 1: 1,000 mixed bodies into a container.
BENCHMARK(BM_Steps_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The same argument goes to MakeOurs and to the peer's make, so both must number the scenes alike.
BENCHMARK(BM_Steps_Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// With 1,000 rays in an iteration, microseconds per iteration read directly as nanoseconds per
// ray.
BENCHMARK(BM_Rays_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rays_Peer)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
