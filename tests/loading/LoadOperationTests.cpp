/*
 * Drives resource loads through the global preload queue and checks when the objects they read
 * become visible to the main thread. A collector function turns the requested name into instance
 * ids, the operation reads those objects, and frames run by the test integrate them. Between
 * reading and integration an object is found by FindReadyObject but not by
 * InstanceIDToLoadedObject, and the tests use that gap to see how far a load has come. One test
 * holds back a texture upload, the other holds back a read.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "engine/loading/LoadOperation.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/loading/SceneTestSupport.h"

namespace
{
class LoadOperationTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        // The collector is global, so it is cleared before the next test can call it.
        SetCollectResourceIDsFunction(nullptr);
        SceneFixture::TearDown();
    }
};

// The hooks and collectors below capture nothing, so whatever they share with the test bodies
// lives at file scope.
std::atomic<bool> s_UploadFinished{false};
std::atomic<int> s_LoadGenerations{0};
std::vector<InstanceID> s_Resources;

TEST_F(LoadOperationTest, ATextureStillUploadingKeepsEveryLaterObjectWaiting)
{
    PreloadModuleHooks hooks;
    // Reports an upload in flight for whichever object is asked about. The record is the address
    // of the flag, which textureUploadFinished casts back and reads; the ticket is passed along
    // but not looked at.
    hooks.pendingTextureUpload = [](Object*, void** record, uint64_t* ticket)
    {
        *record = &s_UploadFinished;
        *ticket = 7;
        return true;
    };
    hooks.textureUploadFinished = [](void* record, uint64_t)
    { return static_cast<std::atomic<bool>*>(record)->load(); };
    hooks.incrementProceduralLoadGeneration = [] { ++s_LoadGenerations; };
    SetPreloadModuleHooks(hooks);
    s_UploadFinished = false;
    s_LoadGenerations = 0;

    PersistentManager& pm = GetPersistentManager();
    std::string path = DataPath() + "/textures.assets";
    // Asked for out of file order; a resource load sorts by file position.
    s_Resources = {pm.InstanceIDForPathAndLocalID(path.c_str(), 3), pm.InstanceIDForPathAndLocalID(path.c_str(), 1),
                   pm.InstanceIDForPathAndLocalID(path.c_str(), 2)};
    // A name other than "props" adds no ids, which makes the second operation a load with an empty
    // list.
    SetCollectResourceIDsFunction(
        [](const char* requested, dynamic_array<InstanceID>& out)
        {
            if (std::string(requested) == "props")
                for (InstanceID id : s_Resources)
                    out.push_back(id);
        });
    LoadResourceOperation* op = CreateLoadResourceOperation("props");
    LoadResourceOperation* nothing = CreateLoadResourceOperation("no such resource");
    // The count bounds the wait, so a stalled load fails the assertion below and does not hang the
    // test.
    for (int i = 0; i < 5000 && op->GetStatus() != PreloadManagerOperation::kStatusPerformed; ++i)
    {
        GetPreloadOperationQueue().UpdateOnMainThread();
        ThreadSleep(0.0005);
    }
    ASSERT_EQ(op->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    EXPECT_EQ(op->GetProgress(), 1.0f);
    // Gives integration ten more chances; with the flag still false, none of them may complete the
    // load.
    for (int frame = 0; frame < 10; ++frame)
        GetPreloadOperationQueue().UpdateOnMainThread();
    EXPECT_FALSE(op->IsDone());
    for (InstanceID id : s_Resources)
    {
        EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr) << "nothing is integrated past the waiting texture";
        EXPECT_NE(pm.FindReadyObject(id), nullptr) << "but everything has been read";
    }
    s_UploadFinished = true;
    // Only the second operation is waited for. It cannot finish ahead of the first, so the first
    // must be done by then without a wait of its own.
    ASSERT_TRUE(RunFramesUntilDone(*nothing));
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(nothing->GetProgress(), 1.0f) << "an empty list completes too";
    EXPECT_EQ(s_LoadGenerations.load(), 2) << "each load counts one as it is performed";
    // In the order the ids were asked for: positions 3, 1 and 2 in the file.
    const char* names[] = {"Rock", "Ivy", "Moss"};
    for (size_t i = 0; i < s_Resources.size(); ++i)
    {
        Object* object = InstanceIDToLoadedObject(s_Resources[i]);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetName(), names[i]);
    }
    op->Release();
    nothing->Release();
}
TEST_F(LoadOperationTest, HeavyAssetsAreIntegratedWhileTheRestIsStillBeingRead)
{
    PersistentManager& pm = GetPersistentManager();
    const std::string path = DataPath() + "/textures.assets";
    // "Ivy", a texture, is read first (file order); the read of "Rock", a
    // plain asset, is held until the texture is seen integrated.
    s_Resources = {pm.InstanceIDForPathAndLocalID(path.c_str(), 3), pm.InstanceIDForPathAndLocalID(path.c_str(), 1)};
    const InstanceID rock = s_Resources[0], ivy = s_Resources[1];
    SetCollectResourceIDsFunction(
        [](const char*, dynamic_array<InstanceID>& out)
        {
            for (InstanceID id : s_Resources)
                out.push_back(id);
        });
    // Cleared before the hold is switched on, so a true value seen later can only come from this
    // load.
    SceneTestAsset::s_ReadHeld = false;
    SceneTestAsset::s_HoldReads = true;
    LoadResourceOperation* op = CreateLoadResourceOperation("props");
    for (int i = 0; i < 5000 && !SceneTestAsset::s_ReadHeld.load(); ++i)
    {
        GetPreloadOperationQueue().UpdateOnMainThread();
        ThreadSleep(0.0005);
    }
    const bool held = SceneTestAsset::s_ReadHeld.load();
    bool integrated = false;
    for (int frame = 0; held && frame < 200 && !integrated; ++frame)
    {
        GetPreloadOperationQueue().UpdateOnMainThread();
        integrated = InstanceIDToLoadedObject(ivy) != nullptr;
    }
    // The results are stored first and checked after the hold is lifted, because a failing ASSERT
    // returns at once and would leave the reading thread held.
    const bool performed = op->GetStatus() == PreloadManagerOperation::kStatusPerformed;
    const bool rockIntegrated = InstanceIDToLoadedObject(rock) != nullptr;
    SceneTestAsset::s_HoldReads = false;
    ASSERT_TRUE(held) << "the read of the plain asset was reached";
    EXPECT_TRUE(integrated) << "the texture joined while the list was still being read";
    EXPECT_FALSE(performed);
    EXPECT_FALSE(rockIntegrated);
    ASSERT_TRUE(RunFramesUntilDone(*op));
    EXPECT_NE(InstanceIDToLoadedObject(rock), nullptr);
    op->Release();
}
} // namespace
