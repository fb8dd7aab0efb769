// A directional light's shadow casters among 100,000 scene nodes (five lists
// of 20,000) seen from a perspective camera: the culling jobs (ranges of at
// least 4096 a list, then the packing completions) against the main-thread
// form doing the same tests one node after another. "--workers=N" sets the
// job system's worker count, so one binary measures both cases:
//   BM_CasterCullingJobs        scheduled, then waited for
//   BM_CasterCullingMainThread  the same lists and bounds on one thread
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GI/shadows/ShadowCasterCulling.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/renderers/RendererScene.h"

namespace
{
// main sets this from the flag before any benchmark runs, and each Scene hands it to
// InitializeJobSystem; without the flag it stays -1.
int s_Workers = -1;

// Owns the arrays that input.lists points into, so it must outlive every cull and its vectors must
// not grow once built. It also brackets the job system's lifetime: the destructor body shuts the
// system down before the vectors are freed.
struct Scene
{
    std::vector<SceneNode> nodes[kVisibleListCount];
    std::vector<AABB> bounds[kVisibleListCount];
    ShadowCasterCullInput input;

    explicit Scene(uint32_t perList)
    {
        InitializeJobSystem(s_Workers);
        uint32_t x = 7;
        // A fixed seed and unsigned wraparound give the same sequence on each run. The top 24 bits
        // over 2^24 fit a float exactly and stay in [0, 1); the first draw is about 0.239.
        auto next = [&x]()
        {
            x = x * 1664525u + 1013904223u;
            return float(x >> 8) / float(1u << 24);
        };
        for (int l = 0; l < kVisibleListCount; ++l)
        {
            for (uint32_t i = 0; i < perList; ++i)
            {
                SceneNode n{};
                n.renderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));
                n.layer = i % 8;
                // Every fifth node lacks the shadow bit, so 4,000 of a list's 20,000 can never
                // count as casters.
                n.flags = i % 5 == 0 ? 0u : 1u << SceneNodeFlags::kShadowCastingShift;
                nodes[l].push_back(n);
                const Vector3f c(next() * 200 - 100, next() * 40 - 20, next() * 200 - 100);
                bounds[l].push_back(AABB(c, {0.5f, 0.5f, 0.5f}));
            }
            // Taken only after the list is filled, since push_back may move the storage.
            input.lists[l] = SceneNodeList{nodes[l].data(), bounds[l].data(), perList};
        }
        Matrix4x4f projection, view, clip, clipToWorld;
        projection.MakePerspective(60.0f, 1.5f, 0.3f, 80.0f);
        // Maps world z to -z - 20: the camera at z = -20 lands on 0 and a point at z = 10 on -30,
        // in front of it. cameraPosition below must match.
        view = Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -20, 1);
        MultiplyMatrices4x4(projection, view, clip);
        Matrix4x4f::InvertGeneral(clip, clipToWorld);
        Plane cameraPlanes[6];
        ExtractFrustumPlanes(clip, cameraPlanes);
        ShadowCasterPlaneInput planes;
        planes.cameraPlanes = cameraPlanes;
        planes.clipToWorld = clipToWorld;
        planes.cameraPosition = Vector3f(0, 0, -20);
        planes.directional = true;
        planes.lightVector = Normalize(Vector3f(1, -2, 0.5f));
        planes.farFraction = 0.6f;
        CalculateShadowCasterCullingPlanes(planes, input.planes);
        input.lightType = 1;
    }
    ~Scene() { ShutdownJobSystem(); }
};

void BM_CasterCullingJobs(benchmark::State& state)
{
    Scene scene(uint32_t(state.range(0)));
    ShadowCasterCullOutput out;
    JobTicket ticket;
    for (auto _ : state)
    {
        ScheduleShadowCasterCulling(scene.input, out, ticket);
        // Inside the timed loop, so the whole cull is measured and the next pass can reuse out and
        // ticket.
        WaitForJobTicket(ticket);
        benchmark::DoNotOptimize(out.bounds);
    }
    state.counters["casters"] = double(out.CasterCount());
    state.counters["workers"] = JobQueueWorkerCount();
    out.Free();
}
BENCHMARK(BM_CasterCullingJobs)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_CasterCullingMainThread(benchmark::State& state)
{
    Scene scene(uint32_t(state.range(0)));
    ShadowCasterCullOutput out;
    for (auto _ : state)
    {
        CullShadowCastersOnMainThread(scene.input, out);
        benchmark::DoNotOptimize(out.bounds);
    }
    state.counters["casters"] = double(out.CasterCount());
    out.Free();
}
BENCHMARK(BM_CasterCullingMainThread)->Arg(20000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Compacts argv in place, keeping the program name: "bench --workers=4 --x" becomes "bench
    // --x" with argc 2. This must precede the library's parsing, which would report the flag as
    // unrecognized.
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
