// Asset reference counts: the table's counting and probing, and assets with
// a live reference surviving the unused-asset scan.
#include <gtest/gtest.h>

#include "engine/loading/PreloadData.h"
#include "engine/loading/UnusedAssetCollector.h"
#include "engine/player/settings/AssetReferenceStorage.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/player/settings/SettingsTestSupport.h"

namespace
{
class AssetReferenceStorageTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlayerTestClasses(); }
};

TEST_F(AssetReferenceStorageTest, CountsRiseAndFallPerId)
{
    AssetReferenceStorage storage;
    // Ids that share their first slot in a table of 16 probe past each other.
    std::vector<InstanceID> sameSlot;
    for (InstanceID id = 2; sameSlot.size() < 4; id += 2)
        if ((AssetReferenceStorage::HashKey(id) & 15) == (AssetReferenceStorage::HashKey(2) & 15))
            sameSlot.push_back(id);
    for (InstanceID id : sameSlot)
        storage.Retain(id);
    storage.Retain(sameSlot[1]);
    EXPECT_EQ(storage.GetElementCount(), 4u);
    EXPECT_EQ(storage.GetCount(sameSlot[1]), 2);
    // Releasing one in the middle of the chain keeps the later ones findable.
    storage.Release(sameSlot[0]);
    EXPECT_EQ(storage.GetCount(sameSlot[0]), 0);
    EXPECT_EQ(storage.GetCount(sameSlot[3]), 1);
    storage.Release(sameSlot[1]);
    EXPECT_EQ(storage.GetCount(sameSlot[1]), 1);
    storage.Release(sameSlot[1]);
    storage.Release(sameSlot[1]); // already gone: ignored
    storage.Release(12345);
    EXPECT_EQ(storage.GetElementCount(), 2u);
    // A released id comes back with a fresh count.
    storage.Retain(sameSlot[0]);
    EXPECT_EQ(storage.GetCount(sameSlot[0]), 1);

    // Many ids, released and retained again, keep their counts through growth.
    for (InstanceID id = 1000; id < 1400; id += 2)
        storage.Retain(id);
    for (InstanceID id = 1000; id < 1200; id += 2)
        storage.Release(id);
    for (InstanceID id = 1100; id < 1400; id += 2)
        storage.Retain(id);
    for (InstanceID id = 1000; id < 1400; id += 2)
        EXPECT_EQ(storage.GetCount(id), id < 1100 ? 0 : (id < 1200 ? 1 : 2)) << id;
    EXPECT_EQ(storage.GetElementCount(), 3u + 150u);
    EXPECT_EQ(storage.GetCapacity() & (storage.GetCapacity() - 1), 0u);
    for (InstanceID id : sameSlot)
        EXPECT_NE(AssetReferenceStorage::HashKey(id) & 3u, 3u);
}

TEST_F(AssetReferenceStorageTest, HeldAssetsSurviveTheUnusedAssetScan)
{
    CreatePersistentManager();
    CreateAssetReferenceStorage();
    PreloadData* held = CreateObjectFromCode<PreloadData>();
    PreloadData* unheld = CreateObjectFromCode<PreloadData>();
    const InstanceID heldID = held->GetInstanceID(), unheldID = unheld->GetInstanceID();
    GetAssetReferenceStorage()->Retain(heldID);
    EXPECT_EQ(UnloadUnusedAssetsImmediate(0), 1);
    EXPECT_NE(InstanceIDToLoadedObject(heldID), nullptr);
    EXPECT_EQ(InstanceIDToLoadedObject(unheldID), nullptr);
    // Once released it goes with the next scan.
    GetAssetReferenceStorage()->Release(heldID);
    EXPECT_EQ(UnloadUnusedAssetsImmediate(0), 1);
    EXPECT_EQ(InstanceIDToLoadedObject(heldID), nullptr);
    DestroyAssetReferenceStorage();
    DestroyPersistentManager();
}
} // namespace
