// The per-frame real-time GI step over 16 systems (256 input points and
// 16 x 16 output texels each, 4 points a texel) with 4 lights that move
// every frame, so every light is re-sent each frame:
//   BM_GIStepThroughRuntime  the runtime's frame step (lights gathered from
//                            the scene, keyed, diffed and sent; solve
//                            parameters checked; one update) and a flush
//   BM_KitDirect             the kit given the same removes, light records
//                            and update by hand, and a flush
// Both solve on the same number of worker threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/lights/Light.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// Each system has 16 x 16 = 256 points and as many texels, with 4 entries a texel, so 1,024
// entries. Light 0 is directional and lights 1 to 3 are point lights in both benchmarks; a change
// to these counts changes both sides alike.
constexpr int kSystems = 16, kSide = 16, kLights = 4;
// 4 processors at 50%: two worker threads for both sides.
constexpr int kProcessors = 4;
constexpr float kUsage = 50.0f;

// One system's input, core and albedo. Both benchmarks hand out pointers to input and core, so
// each SystemData sits in its own heap block, whose address stays the same when the vector grows
// or is moved.
struct SystemData
{
    Enlighten::InputWorkspace input;
    Enlighten::RadSystemCore core;
    Enlighten::SystemAlbedoData albedo;
};

// System s: a 16 x 16 grid of points on a tilted plane; texel t sees its
// own point and its three next neighbours.
std::vector<std::unique_ptr<SystemData>> MakeSystems()
{
    std::vector<std::unique_ptr<SystemData>> out;
    for (int s = 0; s < kSystems; ++s)
    {
        auto d = std::make_unique<SystemData>();
        d->input.guid = Geo::GeoGuid{uint64_t(s + 1), 0};
        const float tilt = 0.1f * float(s);
        for (int i = 0; i < kSide * kSide; ++i)
        {
            // Systems stand 20 units apart in a 4 x 4 layout, and points 1 unit apart within a
            // system. Point 37 of system 5 is column 5, row 2, offset by (20, 20), so it lies at
            // (25, 22).
            Enlighten::InputPoint p;
            p.position[0] = float(i % kSide) + 20.0f * float(s % 4);
            p.position[1] = float(i / kSide) + 20.0f * float(s / 4);
            p.position[2] = 0;
            // The tilt goes into the normal alone, while z stays 0. Sine and cosine of one angle
            // keep the normal at unit length; system 15 has the largest angle, 1.5 radians, just
            // under a right angle.
            p.normal[0] = std::sin(tilt);
            p.normal[1] = 0;
            p.normal[2] = std::cos(tilt);
            p.albedoTexel = i;
            p.outputTexel = i;
            d->input.points.push_back(p);
            d->albedo.albedo.insert(d->albedo.albedo.end(), {0.5f, 0.6f, 0.7f, 0});
            // Every 17th point emits red. On a grid 16 wide these are 0, 17, 34 and so on to 255:
            // the 16 points of the diagonal. Albedo and emission both take four floats a point, in
            // point order.
            d->albedo.emission.insert(d->albedo.emission.end(), {i % 17 == 0 ? 1.0f : 0.0f, 0, 0, 0});
        }
        d->core.guid = d->input.guid;
        d->core.outputWidth = kSide;
        d->core.outputHeight = kSide;
        for (int t = 0; t < kSide * kSide; ++t)
        {
            // Texel t's entries run from texelStart[t] up to, but not including, texelStart[t +
            // 1]. With four entries each, texel 3 starts at 12 and ends before 16.
            d->core.texelStart.push_back(int32_t(d->core.entries.size()));
            // The modulo wraps at the end of the grid, so texel 254 takes points 254, 255, 0 and
            // 1. The four weights of 0.25 add up to 1.
            for (int k = 0; k < 4; ++k)
                d->core.entries.push_back({(t + k) % (kSide * kSide), 0.25f});
        }
        // A closing entry, 1,024, gives the last texel an end too, so texelStart is 257 long.
        d->core.texelStart.push_back(int32_t(d->core.entries.size()));
        out.push_back(std::move(d));
    }
    return out;
}

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so the static flag lets the process-wide registration run once. BM_KitDirect
// works without it.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterAllNativeClasses();
    RegisterGIModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
}

// Light k's place in frame f: circling over the systems.
Vector3f LightPlace(int k, int64_t frame)
{
    // A step of 0.05 radians makes a full turn in about 126 frames, with neighbouring lights 1.5
    // radians apart. Light 0 starts at (70, 40, 6).
    const float a = 0.05f * float(frame) + 1.5f * float(k);
    return Vector3f{40.0f + 30.0f * std::cos(a), 40.0f + 30.0f * std::sin(a), 6.0f + float(k)};
}

void BM_GIStepThroughRuntime(benchmark::State& state)
{
    StartEngine();
    auto systems = MakeSystems();
    // Declared after systems, so it is destroyed before the inputs and cores it was given pointers
    // to.
    EnlightenRuntimeManager manager(kProcessors, kUsage);
    for (int s = 0; s < kSystems; ++s)
    {
        GISystemData data;
        // s + 1 makes the hash differ from system to system; the same hash then names the system
        // for its albedo.
        data.radiosityHash = Hash128(uint64_t(s + 1), 99);
        data.input = &systems[size_t(s)]->input;
        data.core = &systems[size_t(s)]->core;
        manager.AddSystem(data);
        manager.SetSystemAlbedo(data.radiosityHash, systems[size_t(s)]->albedo);
    }
    std::vector<GameObject*> objects;
    std::vector<Light*> lights;
    for (int k = 0; k < kLights; ++k)
    {
        GameObject* go = CreateGameObject("light", "Transform", nullptr);
        go->GetTransformPtr()->SetPosition(LightPlace(k, 0));
        auto* light = static_cast<Light*>(AddComponent(*go, &Light::s_TypeRecord, nullptr, nullptr));
        // Type 1 for light 0 and type 2 for the others go with the directional and point records
        // BM_KitDirect sends. The range of 40 is matched there as well.
        light->SetType(k == 0 ? 1 : 2);
        light->SetRange(40.0f);
        objects.push_back(go);
        lights.push_back(light);
    }
    int64_t frame = 0;
    for (auto _ : state)
    {
        // Frame 0 was used to place the lights, so counting from 1 makes even the first timed step
        // see them moved.
        ++frame;
        for (int k = 0; k < kLights; ++k)
            objects[size_t(k)]->GetTransformPtr()->SetPosition(LightPlace(k, frame));
        manager.FrameStep();
        manager.Flush();
    }
    state.counters["updates"] = double(manager.GetUpdateCount());
    for (GameObject* go : objects)
        DestroyObjectWithChecks(go);
}
// Wall time is used because the solve runs on worker threads, whose work the calling thread's CPU
// time would leave out.
BENCHMARK(BM_GIStepThroughRuntime)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KitDirect(benchmark::State& state)
{
    auto systems = MakeSystems();
    const int32_t threads = GetGIWorkerThreadCount(kProcessors, kUsage);
    auto* group = new HLRTThreadGroup(threads);
    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = Enlighten::kIrradianceOutputRGB9E5;
    properties.m_ThreadGroup = group;
    auto kit = std::make_unique<Enlighten::MultithreadCpuUpdateManager>(properties);
    // RGB9E5 packs a texel into 4 bytes, so a system needs 1,024 bytes in rows of 64. The buffers
    // are sized here once and not resized, which keeps the pointers given to the texture updaters
    // valid.
    std::vector<std::vector<uint8_t>> texels(kSystems, std::vector<uint8_t>(kSide * kSide * 4));
    std::vector<OrvexGPUTexture*> textures;
    for (int s = 0; s < kSystems; ++s)
    {
        Enlighten::CpuSystem* system = kit->AllocateSystem(&systems[size_t(s)]->input, nullptr, 1);
        OrvexGPUTexture* texture = CreateGPUTexture(CreateGPUTextureUpdater(
            Enlighten::kTextureFormatRGB9E5, kSide * 4, texels[size_t(s)].data(), kSide, kSide, 1, 0));
        textures.push_back(texture);
        system->SetSolutionSpace(kit->AllocateSystemSolutionSpace(&systems[size_t(s)]->core, texture, nullptr,
                                                                  Enlighten::kIrradianceOutputRGB9E5));
        kit->AddSystem(system);
        kit->SetSystemAlbedo(systems[size_t(s)]->input.guid, systems[size_t(s)]->albedo);
    }
    Enlighten::SolveParameters solve;
    kit->SetSolveParameters(solve);
    kit->SetAllUpdateCounters(-1);
    const float* falloff = GetInputLightFalloffTable();
    std::vector<Geo::GeoGuid> sent(kLights);
    int64_t frame = 0;
    // Keys are not reused: frame 1 sends 1 to 4, frame 2 sends 5 to 8. The second half of the guid
    // is 1 for lights and 0 for systems, so the two cannot be equal.
    uint64_t nextKey = 1;
    for (auto _ : state)
    {
        ++frame;
        for (int k = 0; k < kLights; ++k)
        {
            // In the first frame nothing has been sent yet. From the second on, the old record
            // goes before its guid is overwritten.
            if (frame > 1)
                kit->RemoveLight(sent[size_t(k)]);
            sent[size_t(k)] = Geo::GeoGuid{nextKey++, 1};
            const Vector3f at = LightPlace(k, frame);
            if (k == 0)
            {
                Enlighten::DirectionalLight d;
                d.guid = sent[size_t(k)];
                d.colour[0] = d.colour[1] = d.colour[2] = d.colour[3] = 1;
                d.direction[2] = 1;
                kit->UpdateLight(d);
            }
            else
            {
                Enlighten::PointLight p;
                p.guid = sent[size_t(k)];
                p.colour[0] = p.colour[1] = p.colour[2] = p.colour[3] = 1;
                p.position[0] = at.x;
                p.position[1] = at.y;
                p.position[2] = at.z;
                p.range = 40.0f;
                p.falloffTable = falloff;
                kit->UpdateLight(p);
            }
        }
        kit->Update();
        kit->Flush();
    }
    // The kit is shut down and destroyed first, since it was given both the thread group and the
    // textures; the group is deleted and the textures released after it.
    kit->ShutDown();
    kit.reset();
    delete group;
    for (OrvexGPUTexture* t : textures)
        t->Release();
}
BENCHMARK(BM_KitDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
