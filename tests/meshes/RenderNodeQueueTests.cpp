// A queue's clean-up: references that neighbouring nodes share are given back
// run by run, and the last reference dropped in a batch still frees.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ThreadSharedObject.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"

namespace
{
struct Recorded
{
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
void RangedCleanup(RenderNodeQueue&, int32_t)
{
    ADD_FAILURE() << "a node type with a range clean-up is cleaned up node by node";
}
void RecordRange(RenderNodeQueue&, int32_t first, int32_t count)
{
    s_Recorded.cleanups.push_back({first, count});
}
void RecordSingle(RenderNodeQueue&, int32_t index)
{
    s_Recorded.cleanups.push_back({index, 1});
}

// Swaps in recording material services and the range clean-up for the test.
struct RecordingServices
{
    RenderNodeMaterialServices saved = GetRenderNodeMaterialServices();
    explicit RecordingServices(bool batched)
    {
        s_Recorded = Recorded();
        RenderNodeMaterialServices services;
        services.release = &RecordRelease;
        services.releaseRefs = batched ? &RecordReleaseRefs : nullptr;
        GetRenderNodeMaterialServices() = services;
        RegisterRenderNodeRangeCleanup(&RangedCleanup, &RecordRange);
    }
    ~RecordingServices()
    {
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
    SharedMaterialData* const materials[6] = {MaterialA(), MaterialA(), MaterialB(),
                                              MaterialA(), MaterialA(), MaterialA()};
    for (int i = 0; i < 6; ++i)
        slots[i] = {materials[i], -1};
    queue.nodes.resize_uninitialized(5);
    for (int i = 0; i < 5; ++i)
    {
        RenderNode& node = queue.nodes[size_t(i)];
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        node.cleanupCallback = i == 3 ? &RecordSingle : &RangedCleanup;
        node.materialSlots = &slots[i];
        node.materialCount = i == 4 ? 2 : 1;
    }
}
} // namespace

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
        const std::vector<std::pair<int32_t, int32_t>> cleanups = {{0, 3}, {3, 1}, {4, 1}};
        EXPECT_EQ(s_Recorded.cleanups, cleanups);
        for (const RenderNodeMaterialSlot& slot : slots)
            EXPECT_EQ(slot.sharedMaterial, nullptr);
        EXPECT_EQ(queue.GetNodeCount(), 0u);
    }
}

namespace
{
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
    object->AddRefs(4); // five holders
    object->ReleaseRefs(0);
    object->ReleaseRefs(3);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->GetRefCount(), 2);
    object->ReleaseRefs(2);
    EXPECT_TRUE(destroyed);
}
