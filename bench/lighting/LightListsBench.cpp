// Per-object light lists of 10,000 render nodes against 64 active lights
// (4 directional, 60 point), against a plain loop that runs the same layer,
// bake, sphere and importance tests and sorts each node's lights, on one
// thread. "--workers=N" sets the job system's worker count (0: the lists
// run on the calling thread), so one binary measures both cases:
//   BM_PerObjectLightLists  the scheduled list jobs and their merge
//   BM_PlainLoop            one node after another, one light after another
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GI/lights/ForwardLightLists.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/meshes/renderers/RenderNode.h"

namespace
{
// Scene gives both benchmarks identical nodes and lights, and its lifetime is also that of the job
// system: the constructor starts it and the destructor shuts it down. The worker count must
// therefore be stored before a scene is built, which main does by taking out its own option before
// the benchmark library sees the arguments. Both benchmarks report the number of node and light
// pairs they kept, so a difference in the tests shows up as a difference in that counter.
int s_Workers = -1;

// The lights point at the scene's own directional and point members, so a copied scene would still
// refer to the original's.
struct Scene
{
    std::vector<RenderNode> nodes;
    ActiveLights lights;
    SharedLightData directional{kMemDefault};
    SharedLightData point{kMemDefault};

    explicit Scene(int nodeCount)
    {
        InitializeJobSystem(s_Workers);
        directional.type = kLightDirectional;
        point.type = kLightPoint;
        // Nodes on a 100 x 100 grid two units apart; lights over the grid.
        nodes.resize(size_t(nodeCount));
        for (int i = 0; i < nodeCount; ++i)
        {
            RenderNode& n = nodes[size_t(i)];
            // Clears the whole node, so the fields set below must come after it.
            std::memset(static_cast<void*>(&n), 0, sizeof n);
            // The index runs along x first: i = 205 is column 5 of row 2, at x = 10 and z = 4.
            n.worldAABB = AABB({float(i % 100) * 2.0f, 0.0f, float(i / 100) * 2.0f}, {0.5f, 0.5f, 0.5f});
            n.layer = uint32_t(i % 4);
            n.lightmapIndex = 0xFFFF;
        }
        for (int k = 0; k < 64; ++k)
        {
            ActiveLight a;
            // ~2u clears bit 1, so the ten lights with k = 0, 7, ... 63 skip layer 1, which is
            // every fourth node.
            a.cullingMask = k % 7 == 0 ? ~2u : 0xFFFFFFFFu;
            a.luminance = 0.5f + 0.01f * float(k);
            if (k < 4)
            {
                a.light = &directional;
                a.type = kLightDirectional;
            }
            else
            {
                a.light = &point;
                a.type = kLightPoint;
                // 37 and 53 share no factor with 100, so the point lights get distinct, scattered
                // places: k = 4 lands at x = 96, z = 24.
                const float x = float((k * 37) % 100) * 2.0f, z = float((k * 53) % 100) * 2.0f;
                a.positionAndRange[0] = a.boundingSphere[0] = x;
                a.positionAndRange[2] = a.boundingSphere[2] = z;
                a.positionAndRange[3] = a.boundingSphere[3] = 12.0f;
            }
            lights.lights.push_back(a);
        }
        // These counts are set by hand and must match the split at k < 4 above.
        lights.numDirLights = 4;
        lights.numPointLights = 60;
    }
    ~Scene()
    {
        // Members are destroyed in reverse order, so directional and point go before lights.
        // Clearing the pointers first keeps the list from holding dangling ones.
        for (ActiveLight& a : lights.lights)
            a.light = nullptr;
        ShutdownJobSystem();
    }
};

void BM_PerObjectLightLists(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    ForwardLightListTable table;
    for (auto _ : state)
    {
        JobTicket ticket =
            SchedulePerObjectLightLists(1, scene.nodes.data(), int32_t(scene.nodes.size()), scene.lights, table);
        // The wait is part of the timing, and the table is read only after it.
        WaitForJobTicket(ticket);
        benchmark::DoNotOptimize(table.entries.data());
    }
    state.counters["entries"] = double(table.entries.size());
    // Read while the scene is alive, as its destructor shuts the job system down.
    state.counters["workers"] = JobQueueWorkerCount();
}
BENCHMARK(BM_PerObjectLightLists)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    std::vector<RankedLight> entries;
    std::vector<uint32_t> offsets;
    for (auto _ : state)
    {
        // Clearing keeps the capacity, so later iterations reuse the storage.
        entries.clear();
        offsets.clear();
        for (const RenderNode& node : scene.nodes)
        {
            const size_t start = entries.size();
            // Node n owns the entries from offsets[n] up to offsets[n + 1]. Two nodes with 5 and 3
            // lights give 0, 5, 8, the last value being pushed after the loop.
            offsets.push_back(uint32_t(start));
            const Vector3f c = node.worldAABB.m_Center;
            for (size_t k = 0; k < scene.lights.lights.size(); ++k)
            {
                const ActiveLight& a = scene.lights.lights[k];
                if ((a.cullingMask & (1u << node.layer)) == 0)
                    continue;
                float importance = a.luminance;
                if (a.type != kLightDirectional)
                {
                    const Sphere s{{a.boundingSphere[0], a.boundingSphere[1], a.boundingSphere[2]},
                                   a.boundingSphere[3]};
                    if (!SphereIntersectsAABB(node.worldAABB, s))
                        continue;
                    const float dx = c.x - a.positionAndRange[0], dy = c.y - a.positionAndRange[1],
                                dz = c.z - a.positionAndRange[2];
                    const float r2 = a.positionAndRange[3] * a.positionAndRange[3];
                    // Falloff by distance to the node's centre: 1 at the light, 1 / 7.25 at half
                    // the range and 1 / 26 at the full range. A box can touch the sphere with its
                    // centre outside, which gives still less.
                    importance *= 1.0f / (25.0f * (dx * dx + dy * dy + dz * dz) / r2 + 1.0f);
                }
                entries.push_back({uint32_t(k), importance});
            }
            // Sorts only this node's entries, strongest first; equal importances keep the order of
            // the light indices.
            std::stable_sort(entries.begin() + long(start), entries.end(),
                             [](const RankedLight& a, const RankedLight& b) { return a.importance > b.importance; });
        }
        offsets.push_back(uint32_t(entries.size()));
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_PlainLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Kept arguments are moved down in place, starting after the program name. out never passes i,
    // so no unread argument is overwritten. Removing the option matters because the check for
    // unrecognized arguments below would otherwise end the run.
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
