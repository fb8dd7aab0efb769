// A queue's clean-up: references that neighbouring nodes share are given back
// run by run, the last reference dropped in a batch still frees, and a long
// queue released in jobs drops every reference once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ThreadSharedObject.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"

namespace
{
// What the recording callbacks below saw, in call order, so that a test compares whole sequences
// and not just totals. The vectors have no lock, so this record suits a clean-up that stays on one
// thread; the long queue's test uses ThreadedRecord instead.
struct Recorded
{
    // The material's address and how many references that call gave back. A plain release is
    // written as a count of 1, so batched and one-by-one runs share one format.
    std::vector<std::pair<const void*, int32_t>> releases;
    std::vector<std::pair<int32_t, int32_t>> cleanups; // first, count
};
Recorded s_Recorded;

void RecordRelease(SharedMaterialData* data)
{
    s_Recorded.releases.push_back({data, 1});
}
void RecordReleaseRefs(SharedMaterialData* data, int32_t count)
{
    s_Recorded.releases.push_back({data, count});
}
// Serves as the key under which RecordRange is registered. Nodes carry this pointer as their type,
// and since a range clean-up exists for it, a call to it means the queue failed to use the range.
void RangedCleanup(RenderNodeQueue&, int32_t)
{
    ADD_FAILURE() << "a node type with a range clean-up is cleaned up node by node";
}
void RecordRange(RenderNodeQueue&, int32_t first, int32_t count)
{
    s_Recorded.cleanups.push_back({first, count});
}
// Has no range clean-up registered, so the queue must call it per node. The index is logged as a
// range of length 1 to sit in the same list as the real ranges.
void RecordSingle(RenderNodeQueue&, int32_t index)
{
    s_Recorded.cleanups.push_back({index, 1});
}

// Swaps in recording material services and the range clean-up for the test.
struct RecordingServices
{
    // A copy, taken before the constructor body overwrites the services, so the destructor can put
    // the earlier ones back.
    RenderNodeMaterialServices saved = GetRenderNodeMaterialServices();
    explicit RecordingServices(bool batched)
    {
        s_Recorded = Recorded();
        RenderNodeMaterialServices services;
        services.release = &RecordRelease;
        // With no batched function the queue has to fall back on one release call per reference;
        // the test runs both ways.
        services.releaseRefs = batched ? &RecordReleaseRefs : nullptr;
        GetRenderNodeMaterialServices() = services;
        RegisterRenderNodeRangeCleanup(&RangedCleanup, &RecordRange);
    }
    ~RecordingServices()
    {
        // The services and the registration outlive this object, so both are undone here;
        // otherwise a later test would still reach the recorders.
        RegisterRenderNodeRangeCleanup(&RangedCleanup, nullptr);
        GetRenderNodeMaterialServices() = saved;
    }
};

// Stand-ins for two materials' shared data: only their addresses are used.
alignas(16) char s_MaterialA[16], s_MaterialB[16];
SharedMaterialData* MaterialA()
{
    return reinterpret_cast<SharedMaterialData*>(s_MaterialA);
}
SharedMaterialData* MaterialB()
{
    return reinterpret_cast<SharedMaterialData*>(s_MaterialB);
}

// Nodes with materials A, A, B, A and (A, A), cleaned up by the ranged type
// except the fourth node.
void FillQueue(RenderNodeQueue& queue, RenderNodeMaterialSlot (&slots)[6])
{
    // Slots 0 to 3 belong to nodes 0 to 3; slots 4 and 5 both belong to node 4.
    SharedMaterialData* const materials[6] = {MaterialA(), MaterialA(), MaterialB(),
                                              MaterialA(), MaterialA(), MaterialA()};
    for (int i = 0; i < 6; ++i)
        slots[i] = {materials[i], -1};
    // The nodes hold raw memory after this call. The memset below zeroes each one before the few
    // fields the test needs are set, so the queue never reads leftover bytes as pointers.
    queue.nodes.resize_uninitialized(5);
    for (int i = 0; i < 5; ++i)
    {
        RenderNode& node = queue.nodes[size_t(i)];
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        // Node 3 breaks the run of equal clean-ups, which leaves ranges 0..2 and 4..4 around a
        // single call for 3.
        node.cleanupCallback = i == 3 ? &RecordSingle : &RangedCleanup;
        node.materialSlots = &slots[i];
        node.materialCount = i == 4 ? 2 : 1;
    }
}
} // namespace

// Runs of references and runs of clean-ups are cut independently. By material, A A | B | A A A
// gives counts 2, 1, 3: the last run joins node 3 to both slots of node 4 although their clean-ups
// differ. By clean-up, the same nodes split into {0, 3}, {3, 1}, {4, 1}.
TEST(RenderNodeQueue, CleanupGivesSharedReferencesBackRunByRun)
{
    const std::vector<std::pair<const void*, int32_t>> batched = {{MaterialA(), 2}, {MaterialB(), 1}, {MaterialA(), 3}};
    const std::vector<std::pair<const void*, int32_t>> oneByOne = {
        {MaterialA(), 1}, {MaterialA(), 1}, {MaterialB(), 1}, {MaterialA(), 1}, {MaterialA(), 1}, {MaterialA(), 1}};
    for (bool withBatchedRelease : {true, false})
    {
        SCOPED_TRACE(withBatchedRelease ? "batched release" : "release one by one");
        RecordingServices services(withBatchedRelease);
        RenderNodeMaterialSlot slots[6];
        RenderNodeQueue queue(kMemTempJobAlloc);
        FillQueue(queue, slots);
        queue.ReleaseNodes();
        EXPECT_EQ(s_Recorded.releases, withBatchedRelease ? batched : oneByOne);
        // The same whether or not references are batched. Node 4 is a range of one, yet it must
        // still go through the range function.
        const std::vector<std::pair<int32_t, int32_t>> cleanups = {{0, 3}, {3, 1}, {4, 1}};
        EXPECT_EQ(s_Recorded.cleanups, cleanups);
        // The slots live in this function and not in the queue, so they can be read after the
        // nodes are gone.
        for (const RenderNodeMaterialSlot& slot : slots)
            EXPECT_EQ(slot.sharedMaterial, nullptr);
        EXPECT_EQ(queue.GetNodeCount(), 0u);
    }
}

namespace
{
// Reports its destruction through a flag outside itself, because the object cannot be asked once
// it is freed. The destructor is protected, so the test can end its life only through the
// reference count.
class Counted : public ThreadSharedObject
{
public:
    Counted(MemoryLabel label, bool* destroyed) : ThreadSharedObject(label), m_Destroyed(destroyed) {}

protected:
    ~Counted() override { *m_Destroyed = true; }

private:
    bool* m_Destroyed;
};
} // namespace

TEST(RenderNodeQueue, ReferencesDroppedTogetherFreeOnlyWithTheLast)
{
    bool destroyed = false;
    Counted* object = NewWithLabel(Counted, kMemTempJobAlloc, kMemTempJobAlloc, &destroyed);
    // A new object starts with one reference, so the count runs 1 + 4 = 5, then 5 - 0 = 5, 5 - 3 =
    // 2 and 2 - 2 = 0. Dropping zero references must change nothing.
    object->AddRefs(4); // five holders
    object->ReleaseRefs(0);
    object->ReleaseRefs(3);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->GetRefCount(), 2);
    // Takes the count to zero in one step of two. From here on the object must not be touched,
    // only the flag.
    object->ReleaseRefs(2);
    EXPECT_TRUE(destroyed);
}

namespace
{
// What a long queue's release did, from whichever threads did it.
struct ThreadedRecord
{
    // Guards ranges alone. The two vectors for single clean-ups are written without it, which
    // holds as long as those stay on the calling thread.
    std::mutex lock;
    std::vector<std::pair<int32_t, int32_t>> ranges; // first, count
    std::vector<int32_t> singles;
    std::vector<std::thread::id> singleThreads;
    std::atomic<int32_t> releasedA{0}, releasedB{0};
};
// The callbacks take no user data, so they reach the running test's record through this pointer.
// It must be set before the release starts and stay valid until the last callback returns.
ThreadedRecord* s_Threaded = nullptr;

void CountReleaseRefs(SharedMaterialData* data, int32_t count)
{
    (data == MaterialA() ? s_Threaded->releasedA : s_Threaded->releasedB).fetch_add(count);
}
void CountRelease(SharedMaterialData* data)
{
    CountReleaseRefs(data, 1);
}
void JobSafeCleanup(RenderNodeQueue&, int32_t)
{
    ADD_FAILURE() << "a node type with a range clean-up is cleaned up node by node";
}
// Several jobs may report at once, hence the lock; the order of the ranges is therefore not fixed,
// and the test checks coverage instead.
void RecordJobSafeRange(RenderNodeQueue&, int32_t first, int32_t count)
{
    std::lock_guard<std::mutex> guard(s_Threaded->lock);
    s_Threaded->ranges.push_back({first, count});
}
// A clean-up of its own type, not registered as safe on a job.
void RecordMainThreadSingle(RenderNodeQueue&, int32_t index)
{
    s_Threaded->singles.push_back(index);
    s_Threaded->singleThreads.push_back(std::this_thread::get_id());
}
} // namespace

TEST(RenderNodeQueue, LongQueueReleasesInJobsAndKeepsOtherCleanupsOnTheCallingThread)
{
    // 6000 nodes over three sheets in turn, materials A and B alternating;
    // nodes 2500..2599 carry a clean-up that is not safe on a job, the rest
    // the job-safe ranged one.
    constexpr int kNodes = 6000, kSingleFirst = 2500, kSingleEnd = 2600;
    InitializeJobSystem(3);
    ThreadedRecord record;
    s_Threaded = &record;
    const RenderNodeMaterialServices saved = GetRenderNodeMaterialServices();
    RenderNodeMaterialServices services;
    services.release = &CountRelease;
    services.releaseRefs = &CountReleaseRefs;
    GetRenderNodeMaterialServices() = services;
    // The last argument marks this type as safe on a job. RecordMainThreadSingle is never
    // registered, which is what keeps it on the calling thread.
    RegisterRenderNodeRangeCleanup(&JobSafeCleanup, &RecordJobSafeRange, true);
    ShaderPropertySheet* sheets[3];
    for (ShaderPropertySheet*& sheet : sheets)
        sheet = NewWithLabel(ShaderPropertySheet, kMemTempJobAlloc, kMemTempJobAlloc);
    std::vector<RenderNodeMaterialSlot> slots(kNodes);
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        queue.nodes.resize_uninitialized(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            RenderNode& node = queue.nodes[size_t(i)];
            std::memset(static_cast<void*>(&node), 0, sizeof node);
            // Neighbours differ in both sheet and material, so no run is longer than one. Each
            // sheet gains 6000 / 3 = 2000 references on top of the test's own.
            node.propertySheet = sheets[i % 3];
            node.propertySheet->AddRef();
            slots[size_t(i)] = {i % 2 ? MaterialB() : MaterialA(), -1};
            node.materialSlots = &slots[size_t(i)];
            node.materialCount = 1;
            node.cleanupCallback = i >= kSingleFirst && i < kSingleEnd ? &RecordMainThreadSingle : &JobSafeCleanup;
        }
        queue.ReleaseNodes();
        EXPECT_EQ(queue.GetNodeCount(), 0u);
    }
    for (ShaderPropertySheet* sheet : sheets)
    {
        // Just the test's own reference is left: a lost release would leave more than 1, a double
        // one fewer.
        EXPECT_EQ(sheet->GetRefCount(), 1);
        sheet->Release();
    }
    EXPECT_EQ(record.releasedA.load(), 3000);
    EXPECT_EQ(record.releasedB.load(), 3000);
    for (const RenderNodeMaterialSlot& slot : slots)
        EXPECT_EQ(slot.sharedMaterial, nullptr);
    // Every job-safe node cleaned up exactly once, in ranges of its own type.
    std::vector<int> covered(kNodes, 0);
    for (const auto& [first, count] : record.ranges)
        for (int32_t i = first; i < first + count; ++i)
            ++covered[size_t(i)];
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(covered[size_t(i)], i >= kSingleFirst && i < kSingleEnd ? 0 : 1) << "node " << i;
    std::vector<int32_t> singles;
    for (int i = kSingleFirst; i < kSingleEnd; ++i)
        singles.push_back(i);
    // Compared as a sequence, so nodes 2500 to 2599 must be cleaned up in ascending order and once
    // each.
    EXPECT_EQ(record.singles, singles);
    for (const std::thread::id& id : record.singleThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // The callbacks are detached before s_Threaded is cleared, because they dereference it without
    // a check.
    RegisterRenderNodeRangeCleanup(&JobSafeCleanup, nullptr);
    GetRenderNodeMaterialServices() = saved;
    s_Threaded = nullptr;
    ShutdownJobSystem();
}
