// The batch-delete thread: objects are unregistered on the main thread in
// batches of at most 256 and deleted on the thread, in order, before Stop
// returns.
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/startup/BatchDelete.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

namespace
{
std::mutex s_Mutex;
std::vector<std::pair<uint32_t, uint32_t>> s_Batches; // capacity, deleted

void Observe(uint32_t capacity, uint32_t deleted)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Batches.emplace_back(capacity, deleted);
}

class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        s_Batches.clear();
        BatchDelete::SetBatchObserver(&Observe);
        BatchDelete::Start();
    }
    void TearDown() override
    {
        BatchDelete::Stop();
        BatchDelete::SetBatchObserver(nullptr);
    }
    // What the thread reported; read after Stop, which joins it.
    std::vector<std::pair<uint32_t, uint32_t>> Batches()
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return s_Batches;
    }
};

std::vector<InstanceID> MakeGameObjects(int count)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(CreateObjectFromCode<GameObject>()->GetInstanceID());
    return ids;
}

TEST_F(BatchDeleteTest, ObjectsGoInBatchesOfAtMost256AndNoIdReachesThemAfterCommit)
{
    struct Case
    {
        int objects;
        std::vector<std::pair<uint32_t, uint32_t>> batches;
    };
    const Case cases[] = {
        {1, {{1, 1}}},
        {256, {{256, 256}}},
        // Two full batches, then 88 objects in the third; the rest of its
        // capacity is null entries.
        {600, {{256, 256}, {256, 256}, {256, 88}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.objects);
        s_Batches.clear();
        std::vector<InstanceID> ids = MakeGameObjects(c.objects);
        // The batch is laid out for the whole request, so a short last batch
        // keeps its capacity of 256.
        BatchDelete::Batch batch;
        BatchDelete::CreateBatch(batch, uint32_t(c.objects));
        for (InstanceID id : ids)
            BatchDelete::AddObject(batch, InstanceIDToLoadedObject(id));
        BatchDelete::CommitBatch(batch);
        for (InstanceID id : ids)
            ASSERT_EQ(InstanceIDToLoadedObject(id), nullptr);
        BatchDelete::Stop();
        EXPECT_EQ(Batches(), c.batches);
        BatchDelete::Start();
    }
}

TEST_F(BatchDeleteTest, DeleteObjectsSkipsIdsThatAreGoneOrNamedTwice)
{
    std::vector<InstanceID> ids = MakeGameObjects(300);
    Object::DestroyObject(InstanceIDToLoadedObject(ids[10]));
    // The same object twice in one batch and once more in the next, and an
    // id that never had an object.
    ids.insert(ids.begin() + 21, ids[20]);
    ids.push_back(ids[20]);
    ids.push_back(123456789);
    BatchDelete::DeleteObjects(ids.data(), ids.size());
    BatchDelete::Stop();
    // 303 ids: a batch of 256 and one of 47; 299 live objects, each deleted once.
    const auto batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].first, 256u);
    EXPECT_EQ(batches[1].first, 47u);
    EXPECT_EQ(batches[0].second + batches[1].second, 299u);
}

TEST_F(BatchDeleteTest, AHierarchyDestroyedWithChecksGoesThroughTheThread)
{
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    std::vector<InstanceID> ids = {root->GetInstanceID(), root->GetTransformPtr()->GetInstanceID()};
    for (int i = 0; i < 20; ++i)
    {
        GameObject* child = CreateGameObject("Child", "Transform", nullptr);
        child->GetTransformPtr()->SetParent(root->GetTransformPtr());
        ids.push_back(child->GetInstanceID());
        ids.push_back(child->GetTransformPtr()->GetInstanceID());
    }
    ASSERT_TRUE(DestroyObjectWithChecks(root));
    for (InstanceID id : ids)
        EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr);
    // Stop right after the commit: the thread deletes the batch before it
    // reads the end mark.
    BatchDelete::Stop();
    uint32_t deleted = 0;
    for (auto [capacity, count] : Batches())
        deleted += count;
    EXPECT_EQ(deleted, ids.size());
}
} // namespace
