// Culling N renderers (10,000 and 100,000) through a camera, against a plain
// loop that tests the same world boxes against the same six planes on one
// thread. "--workers=N" sets the job system's worker count (0: everything on
// the calling thread; default: one per core but the caller's), so one binary
// measures both the single-threaded and the all-cores case:
//   BM_CameraCull           Camera::Cull over the renderer scene (visibility
//                           jobs, per-type split, visibility bookkeeping)
//   BM_SceneNodeCullJobs    the visibility jobs alone over the same nodes
//   BM_PlainLoop            one thread, one box after another
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

namespace
{
int s_Workers = -1;

class BenchRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(BenchRenderer, Renderer)
public:
    BenchRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(2, label, mode) {}
};
} // namespace
ORVEX_DEFINE_OBJECT_CLASS(BenchRenderer, "CullingBenchRenderer", "", 907, false, false)

namespace
{
int32_t ScreenWidth()
{
    return 1280;
}
int32_t ScreenHeight()
{
    return 720;
}

// A perspective camera at the origin looking along +Z and N unit boxes spread
// over a 400-unit cube in front of and around it (about a fifth visible).
struct World
{
    Camera* camera = nullptr;
    std::vector<GameObject*> objects;
    int count = 0;

    World()
    {
        InitializeJobSystem(s_Workers);
        RegisterAllNativeClasses();
        RegisterCameraModule();
        TypeRegistry::RegisterType({&BenchRenderer::s_TypeRecord});
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        GetRendererUpdateManager().RegisterRendererType(
            2, &UpdateRendererTransformsWithOwnBounds, &CreateRendererUpdateJobData, &CreateRendererUpdateJobDataForOne,
            &DestroyRendererUpdateJobData);
        GetCameraHostServices().screenWidth = &ScreenWidth;
        GetCameraHostServices().screenHeight = &ScreenHeight;
        GameObject* eye = CreateGameObject("Eye", "Transform", nullptr);
        camera = static_cast<Camera*>(AddComponent(*eye, &Camera::s_TypeRecord, nullptr, nullptr));
        camera->SetFar(250.0f);
    }

    void Resize(int n)
    {
        uint32_t state = 99;
        auto next = [&state]
        {
            state = state * 1664525u + 1013904223u;
            return float(state >> 8) / float(1u << 24);
        };
        while (int(objects.size()) < n)
        {
            GameObject* go = CreateGameObject("Box", "Transform", nullptr);
            go->GetTransformPtr()->SetPosition({next() * 400 - 200, next() * 400 - 200, next() * 400 - 100});
            auto* r = static_cast<BenchRenderer*>(AddComponent(*go, &BenchRenderer::s_TypeRecord, nullptr, nullptr));
            r->GetWritableTransformInfo().localAABB = AABB({0, 0, 0}, {0.5f, 0.5f, 0.5f});
            r->SetTransformDirty();
            objects.push_back(go);
        }
        for (int i = 0; i < int(objects.size()); ++i)
            objects[size_t(i)]->SetActive(i < n);
        count = n;
        RendererScene& scene = GetRendererScene();
        scene.ApplyPendingChanges();
        GetRendererUpdateManager().UpdateAll(scene);
    }
};

World& GetWorld(int n)
{
    static World* s_World = new World();
    if (s_World->count != n)
        s_World->Resize(n);
    return *s_World;
}

void BM_CameraCull(benchmark::State& state)
{
    World& world = GetWorld(int(state.range(0)));
    size_t visible = 0;
    for (auto _ : state)
    {
        CameraCullingResults results;
        world.camera->Cull(results);
        visible = results.visible[1].size;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = double(visible);
    state.counters["workers"] = JobQueueWorkerCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CameraCull)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The planes the camera culls with (the same six the plain loop uses).
void CameraPlanes(const Camera& camera, Plane planes[6])
{
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);
}

void BM_SceneNodeCullJobs(benchmark::State& state)
{
    World& world = GetWorld(int(state.range(0)));
    RendererScene& scene = GetRendererScene();
    SceneCullingParameters p = {};
    Plane planes[6];
    CameraPlanes(*world.camera, planes);
    p.SetCameraParameters(LODParameters{}, 0xFFFFFFFFu, planes, 6);
    const SceneNodeList list = {scene.GetNodes(), scene.GetBounds(), uint32_t(scene.GetNodeCount())};
    VisibleIndexList out;
    out.Allocate(list.count);
    for (auto _ : state)
    {
        JobTicket ticket;
        ScheduleSceneNodeCulling(p, list, out, ticket);
        WaitForJobTicket(ticket);
        benchmark::DoNotOptimize(out.size);
    }
    state.counters["visible"] = double(out.size);
    out.Free();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneNodeCullJobs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop(benchmark::State& state)
{
    World& world = GetWorld(int(state.range(0)));
    RendererScene& scene = GetRendererScene();
    Plane planes[6];
    CameraPlanes(*world.camera, planes);
    const AABB* bounds = scene.GetBounds();
    const size_t n = scene.GetNodeCount();
    std::vector<int32_t> visible(n);
    size_t count = 0;
    for (auto _ : state)
    {
        count = 0;
        for (size_t i = 0; i < n; ++i)
            if (AABBInsidePlanes(bounds[i], planes, 6))
                visible[count++] = int32_t(i);
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(count);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--workers=", 10) == 0)
            s_Workers = std::atoi(argv[i] + 10);
        else
            argv[out++] = argv[i];
    }
    argc = out;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
