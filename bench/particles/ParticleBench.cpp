// One system of 100,000 billboard particles (cone shape, a rate and lifetime
// that keep the count there, filled by prewarm): its update and its geometry
// writing 400,000 vertices, against a plain loop over plain arrays doing the
// same integration (age, position from velocity, re-emission of the dead to
// keep the count) and writing the same four vertices per particle in the same
// layout, single-threaded. Beside it, 100 systems of 1,000 particles through
// both frame steps on 1 and on 8 job workers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/particles/geometry/ParticleGeometry.h"

namespace
{
constexpr float kDt = 1.0f / 60.0f;
float s_Now = 0.0f;

void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RegisterParticlesModule();
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    ParticleHostServices& h = GetParticleHostServices();
    h.currentTime = [] { return double(s_Now); };
    h.deltaTime = [] { return kDt; };
    h.unscaledDeltaTime = [] { return kDt; };
    h.maximumParticleDeltaTime = [] { return 0.03f; };
    h.isWorldPlaying = [] { return true; };
}

// A looping cone system holding about `count` particles of lifetime 2.
ParticleSystem* MakeSystem(GameObject*& go, int count, uint32_t seed)
{
    go = CreateGameObject("Effect", "Transform", "ParticleSystem", nullptr);
    ParticleSystem* ps = go->QueryComponent<ParticleSystem>();
    // The simulation alone: without the renderer it brought along.
    DestroyObjectWithChecks(go->QueryComponent<ParticleSystemRenderer>());
    ps->GetSettings().autoRandomSeed = false;
    ps->GetSettings().randomSeed = seed;
    ps->GetSettings().prewarm = true;
    ParticleModuleSet& m = ps->GetModules();
    m.initial.maxNumParticles = count + count / 10;
    m.initial.startLifetime.SetMode(kMinMaxCurveConstant, 2.0f);
    m.emission.rateOverTime.SetMode(kMinMaxCurveConstant, float(count) / 2.0f);
    ps->Play();
    return ps;
}

void BM_System100kUpdateAndGeometry(benchmark::State& state)
{
    InitializeJobSystem(0);
    StartEngine();
    GameObject* go = nullptr;
    ParticleSystem* ps = MakeSystem(go, 100000, 7);
    ParticleGeometryJobData job;
    job.storage = &ps->GetStorage();
    job.maxSize = -1.0f;
    for (auto _ : state)
    {
        s_Now += kDt;
        ps->Update(0, 0, kDt);
        job.count = uint32_t(ps->GetParticleCount());
        GenerateParticleQuads(job);
        benchmark::DoNotOptimize(job.vertices.data());
    }
    state.counters["particles"] = double(ps->GetParticleCount());
    DestroyObjectWithChecks(go);
    ShutdownJobSystem();
}
BENCHMARK(BM_System100kUpdateAndGeometry)->Unit(benchmark::kMillisecond);

// The same system with colour, size, rotation and velocity over lifetime and
// noise: its update, the drawn colours and the geometry, against the core
// alone above (goal: at most twice its time).
void BM_System100kLifetimeModulesAndNoise(benchmark::State& state)
{
    InitializeJobSystem(0);
    StartEngine();
    GameObject* go = nullptr;
    ParticleSystem* ps = MakeSystem(go, 100000, 7);
    ParticleModuleSet& m = ps->GetModules();
    m.color.enabled = true;
    m.color.gradient.SetMode(kMinMaxGradientGradient);
    m.size.enabled = true;
    m.rotation.enabled = true;
    m.velocity.enabled = true;
    m.velocity.y.SetMode(kMinMaxCurveConstant, 0.5f);
    m.noise.enabled = true;
    ParticleGeometryJobData job;
    job.storage = &ps->GetStorage();
    job.modules = &m;
    job.maxSize = -1.0f;
    for (auto _ : state)
    {
        s_Now += kDt;
        ps->Update(0, 0, kDt);
        job.count = uint32_t(ps->GetParticleCount());
        PrepareParticleColors(job);
        GenerateParticleQuads(job);
        benchmark::DoNotOptimize(job.vertices.data());
    }
    state.counters["particles"] = double(ps->GetParticleCount());
    job.modules = nullptr;
    DestroyObjectWithChecks(go);
    ShutdownJobSystem();
}
BENCHMARK(BM_System100kLifetimeModulesAndNoise)->Unit(benchmark::kMillisecond);

// The plain loop: the same particles in plain arrays.
void BM_PlainLoop100k(benchmark::State& state)
{
    const int n = 100000;
    std::vector<float> px(n), py(n), pz(n), vx(n), vy(n), vz(n), age(n), size(n, 1.0f);
    std::vector<uint32_t> color(n, 0xFFFFFFFFu), seed(n);
    uint32_t rng = 12345;
    auto next = [&]
    {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return float(rng & 0x7FFFFF) * 1.1920929e-7f;
    };
    auto emit = [&](int i)
    {
        const float a = next() * 6.2831853f, r = next() * 0.42f;
        px[i] = py[i] = pz[i] = 0.0f;
        vx[i] = std::cos(a) * r * 5.0f;
        vy[i] = std::sin(a) * r * 5.0f;
        vz[i] = 5.0f;
        age[i] = 0.0f;
    };
    for (int i = 0; i < n; ++i)
    {
        emit(i);
        age[i] = next() * 2.0f;
    }
    std::vector<ParticleQuadVertex> out(size_t(n) * 4);
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            age[i] += kDt;
            if (age[i] > 2.0f)
                emit(i);
            px[i] += vx[i] * kDt;
            py[i] += vy[i] * kDt;
            pz[i] += vz[i] * kDt;
        }
        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        static const float kCorner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int i = 0; i < n; ++i)
        {
            const float h = 0.5f * size[i];
            for (int v = 0; v < 4; ++v)
            {
                ParticleQuadVertex& o = out[size_t(i) * 4 + v];
                for (int c = 0; c < 3; ++c)
                    o.position[c] = (c == 0   ? px[i]
                                     : c == 1 ? py[i]
                                              : pz[i]) +
                                    right[c] * kCorner[v][0] * h + up[c] * kCorner[v][1] * h;
                o.normal[0] = o.normal[1] = 0.0f;
                o.normal[2] = 1.0f;
                o.color = color[i];
                o.uv[0] = kUV[v][0];
                o.uv[1] = kUV[v][1];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainLoop100k)->Unit(benchmark::kMillisecond);

// 100 systems of 1,000 particles through both frame steps.
void BM_Systems100x1000(benchmark::State& state)
{
    InitializeJobSystem(int(state.range(0)));
    StartEngine();
    std::vector<GameObject*> objects(100);
    for (int i = 0; i < 100; ++i)
        MakeSystem(objects[size_t(i)], 1000, uint32_t(i + 1));
    for (auto _ : state)
    {
        s_Now += kDt;
        ParticleSystemsBeginUpdate();
        ParticleSystemsEndUpdate();
    }
    for (GameObject* go : objects)
        DestroyObjectWithChecks(go);
    ShutdownJobSystem();
}
BENCHMARK(BM_Systems100x1000)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
