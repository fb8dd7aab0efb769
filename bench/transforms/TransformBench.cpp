// Transform reads and writes over a 100,000-node forest (depths 1 to 8) with
// change dispatch, id-map lookups against std::unordered_map under a mutex
// (what a thread-safe lookup would otherwise be built from), and type-registry
// lookups by class id against a std::map under std::shared_mutex.
#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <unordered_map>

#include "engine/objects/GameObject.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// The transforms shared by all benchmarks here. Building it also fills the type registry, so even
// the lookups that touch no node must call GetForest first.
struct Forest
{
    // In creation order, so a parent always stands before its children.
    std::vector<Transform*> nodes;
    TransformChangeSystemID system = -1;
    Forest()
    {
        // Classes are registered before their runtime indices are built, and the message tables
        // follow. All of it precedes the first object produced below.
        RegisterAllNativeClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        system = GetTransformChangeDispatch().RegisterSystem(kInterestAllPose);
        // Chains of depth 1 to 8 repeated until 100,000 transforms exist.
        std::mt19937 rng(7);
        // The fixed seed gives the same forest in each run. Both loops test the total, so the last
        // chain may be cut short to end at exactly 100,000.
        while (nodes.size() < 100000)
        {
            // The remainder is 0 to 7, so depth is 1 to 8. A depth of 3 makes a root, its child
            // and its grandchild, each the parent of the next.
            int depth = 1 + int(rng() % 8);
            Transform* parent = nullptr;
            for (int d = 0; d < depth && nodes.size() < 100000; ++d)
            {
                Object* o = Object::ProduceFromFactory(nullptr, &Transform::s_TypeRecord, 0, kMemTransform,
                                                       kCreateObjectDefault);
                auto* t = static_cast<Transform*>(o);
                t->Reset();
                if (parent)
                    t->SetParent(parent, kLocalPositionStays);
                // Set after parenting, so the pose is relative to the parent. Turning about y
                // keeps heights simple: the node at step d ends at world height d + 1.
                t->SetLocalTRS({float(d), 1, 0}, AxisAngleToQuaternion({0, 1, 0}, 0.1f * d), {1, 1, 1});
                GetTransformChangeDispatch().SetSystemInterested(t->GetTransformAccess(), system, true);
                nodes.push_back(t);
                parent = t;
            }
        }
    }
};

// Built on the first call. Initialisation of a local static is thread-safe, so threads arriving
// together wait for one build.
Forest& GetForest()
{
    static Forest f;
    return f;
}

void BM_WorldPositionRead(benchmark::State& state)
{
    Forest& f = GetForest();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.nodes[i]->GetPosition());
        // 7919 shares no factor with 100,000, so each node is visited once before any repeats, in
        // jumps that avoid neighbours: 12 steps reach 95,028 and the next wraps to 2,947.
        i = (i + 7919) % f.nodes.size();
    }
}
BENCHMARK(BM_WorldPositionRead);

// Peer: the same read through composed 4x4 matrices.
void BM_WorldPositionReadViaMatrices(benchmark::State& state)
{
    Forest& f = GetForest();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.nodes[i]->ComputeLocalToWorldMatrix().GetPosition());
        i = (i + 7919) % f.nodes.size();
    }
}
BENCHMARK(BM_WorldPositionReadViaMatrices);

void BM_LocalPositionWriteAndCollect(benchmark::State& state)
{
    Forest& f = GetForest();
    dynamic_array<TransformAccess> changed;
    float v = 0;
    for (auto _ : state)
    {
        // The index restarts at 0, so each pass writes the same 1,000 distinct nodes.
        for (size_t i = 0; i < 1000; ++i)
            f.nodes[(i * 7919) % f.nodes.size()]->SetLocalPosition({v, 0, 0});
        // Gives the next pass a position that differs from the one already stored. The writes stay
        // in the shared forest afterwards.
        v += 1;
        changed.clear();
        GetTransformChangeDispatch().GetChangedTransforms(f.system, changed);
        benchmark::DoNotOptimize(changed.size());
    }
    // Counts writes, so the reported rate is writes per second, with collecting included.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LocalPositionWriteAndCollect);

// Every third node, 33,334 ids, shuffled with a fixed seed: all the find benchmarks look up the
// same ids in the same order, unrelated to creation order.
std::vector<InstanceID> LookupIDs()
{
    Forest& f = GetForest();
    std::vector<InstanceID> ids;
    for (size_t i = 0; i < f.nodes.size(); i += 3)
        ids.push_back(f.nodes[i]->GetInstanceID());
    std::shuffle(ids.begin(), ids.end(), std::mt19937(3));
    return ids;
}

void BM_InstanceIDMapFind(benchmark::State& state)
{
    std::vector<InstanceID> ids = LookupIDs();
    InstanceIDMap& map = GetInstanceIDMap();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.FindObject(ids[i]));
        if (++i == ids.size())
            i = 0;
    }
}
BENCHMARK(BM_InstanceIDMapFind);

void BM_StdUnorderedMapFindLocked(benchmark::State& state)
{
    std::vector<InstanceID> ids = LookupIDs();
    Forest& f = GetForest();
    // Holds all 100,000 nodes although a third are looked up, so the table has the forest's full
    // size. It is filled before timing starts.
    std::unordered_map<InstanceID, Object*> map;
    for (Transform* t : f.nodes)
        map[t->GetInstanceID()] = t;
    std::mutex mutex;
    size_t i = 0;
    for (auto _ : state)
    {
        // Taken afresh for each lookup. One thread runs this, so the figure holds the cost of an
        // uncontended lock.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = map.find(ids[i]);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        if (++i == ids.size())
            i = 0;
    }
}
BENCHMARK(BM_StdUnorderedMapFindLocked);

// The same lookups without the lock: the gap to the locked version is the price of the mutex.
void BM_StdUnorderedMapFindUnlocked(benchmark::State& state)
{
    std::vector<InstanceID> ids = LookupIDs();
    Forest& f = GetForest();
    std::unordered_map<InstanceID, Object*> map;
    for (Transform* t : f.nodes)
        map[t->GetInstanceID()] = t;
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = map.find(ids[i]);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        if (++i == ids.size())
            i = 0;
    }
}
BENCHMARK(BM_StdUnorderedMapFindUnlocked);

const int32_t kLookupClassIDs[] = {kClassID_Transform,  kClassID_GameObject, kClassID_RectTransform,
                                   kClassID_TagManager, kClassID_Behaviour,  777};

void BM_TypeRegistryFindByClassID(benchmark::State& state)
{
    GetForest();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TypeRegistry::FindByClassID(kLookupClassIDs[i]));
        i = i + 1 == std::size(kLookupClassIDs) ? 0 : i + 1;
    }
}
// Runs with 1, 2 and 4 threads, each with its own index into the shared id list.
BENCHMARK(BM_TypeRegistryFindByClassID)->ThreadRange(1, 4);

// Peer: the same ordered map read under a standard reader-writer mutex.
void BM_SharedMutexMapFind(benchmark::State& state)
{
    // Static, so all threads share one mutex and one map. Locals would give each thread its own
    // and hide the contention.
    static std::shared_mutex mutex;
    static std::map<int32_t, const TypeRecord*> map = []
    {
        GetForest();
        std::map<int32_t, const TypeRecord*> m;
        // Walks the runtime indices from 0 and stops at the first without a type, so it relies on
        // their having no gaps.
        for (uint32_t r = 0; const TypeRecord* t = TypeRegistry::FindByRuntimeTypeIndex(r); ++r)
            m[t->classID] = t;
        return m;
    }();
    size_t i = 0;
    for (auto _ : state)
    {
        // Readers do not shut each other out, yet each lock and unlock writes to the shared mutex,
        // which costs more as threads are added.
        std::shared_lock<std::shared_mutex> lock(mutex);
        auto it = map.find(kLookupClassIDs[i]);
        benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        i = i + 1 == std::size(kLookupClassIDs) ? 0 : i + 1;
    }
}
BENCHMARK(BM_SharedMutexMapFind)->ThreadRange(1, 4);
} // namespace

BENCHMARK_MAIN();
