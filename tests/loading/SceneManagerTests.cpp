/*
 * Drives scene loading, activation, merging and unloading through the runtime scene manager and
 * the preload queue, and checks what can be seen from outside: scene states, root names, live
 * objects, log text and progress values. The reads run on a loading thread, so most tests start an
 * operation with LoadSceneAsync and then update the queue from the test thread until it is done,
 * and release the operation when they have finished with it. Static recorders collect what engine
 * callbacks report; a test resets them before it registers them and unregisters them afterwards.
 * The last test works without the fixture, so it creates and destroys the managers itself, in an
 * order that matters.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "data/SampleBundle.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/loading/ObjectLookup.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/loading/SceneTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/LogCapture.h"

namespace
{
class SceneManagerTest : public SceneFixture
{
};

// Each row goes through GetSceneLoadInfo first, and the rows that are not found go on to
// LoadSceneAsync to check the refusal and its log text. A given build index wins over the name:
// "Field" with index 7 is refused, although the name alone finds scene 1.
TEST_F(SceneManagerTest, ScenesAreFoundByNameOrBuildIndex)
{
    struct Case
    {
        const char* name;
        int32_t buildIndex;
        int32_t foundIndex; // -1: not found
        const char* message;
    };
    // The first four rows are the spellings a name may have: the bare scene name, the same in
    // another case, the path without "Assets/" and extension, and the full path.
    const Case cases[] = {
        {"Field", -1, 1, nullptr},
        {"tITLE", -1, 0, nullptr},
        {"Scenes/Field", -1, 1, nullptr},
        {"Assets/Scenes/Title.orvex", -1, 0, nullptr},
        {"", 1, 1, nullptr},
        {"", 2, -1,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings."},
        {"Field", 7, -1, "Scene with build index: 7 couldn't be loaded"},
        {"", -2, -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -2"},
        {"", -1, -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"Nowhere", -1, -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or "
         "the AssetBundle has not been loaded."},
    };
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(c.buildIndex));
        CoreString path, level, shared;
        // -5 is neither a scene index nor the -1 for "not found", so a found row passes only if
        // the call really wrote the index.
        int32_t index = -5;
        bool found = manager.GetSceneLoadInfo(c.name, c.buildIndex, path, level, shared, index);
        ASSERT_EQ(found, c.foundIndex >= 0);
        if (found)
        {
            EXPECT_EQ(index, c.foundIndex);
            EXPECT_EQ(std::string(path.c_str()), m_BuildList.paths[static_cast<size_t>(c.foundIndex)]);
            // The file names follow from the index alone: scene 1 is read from "level1" and
            // "sharedassets1.assets".
            EXPECT_EQ(std::string(level.c_str()), "level" + std::to_string(c.foundIndex));
            EXPECT_EQ(std::string(shared.c_str()), "sharedassets" + std::to_string(c.foundIndex) + ".assets");
            // A row that is found stops here, because LoadSceneAsync would start a real load for
            // it and the count of zero below would no longer hold.
            continue;
        }
        LogCapture log;
        EXPECT_EQ(manager.LoadSceneAsync(c.name, c.buildIndex, false, false), nullptr);
        EXPECT_NE(log.Take().find(c.message), std::string::npos) << log.Take();
        EXPECT_EQ(manager.GetSceneCount(), 0u) << "a refusal changes nothing";
    }
}

// One long run in which each step works on the scenes and objects the step before it left behind,
// so the steps can't be reordered or taken out singly.
TEST_F(SceneManagerTest, FirstSingleAndAdditiveLoadsWithDontDestroyOnLoadMergingAndUnloading)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateFirstScene();
    SceneRecord* startup = manager.GetActiveScene();
    ASSERT_NE(startup, nullptr);
    EXPECT_EQ(startup->GetState(), SceneRecord::kLoaded);

    // The first scene at start-up replaces the empty start-up scene and sends no "OnLevelWasLoaded".
    SceneRecord* title = manager.LoadSceneSync(CoreString("Assets/Scenes/Title.orvex"), CoreString("level0"),
                                               CoreString("sharedassets0.assets"), nullptr, 0, kSceneLoadFirstScene);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetState(), SceneRecord::kLoaded);
    EXPECT_EQ(manager.GetActiveScene(), title);
    EXPECT_EQ(manager.GetSceneCount(), 1u);
    EXPECT_EQ(std::string(title->GetName().c_str()), "Title");
    // Only roots are listed. Hero is a child of World and is therefore looked up by name below.
    EXPECT_EQ(RootNames(*title), (std::vector<std::string>{"Camera", "World"}));
    EXPECT_TRUE(SceneTestHolder::s_LevelsLoaded.empty());
    auto* hero = static_cast<GameObject*>(FindLiveByName(&GameObject::s_TypeRecord, "Hero"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetTransformPtr()->GetParent()->GetGameObjectPtr()->GetName(), std::string("World"));
    auto* holder = hero->QueryComponent<SceneTestHolder>();
    ASSERT_NE(holder, nullptr);
    InstanceID shieldID = 0;
    {
        Object* sword = PPtrToObject(holder->m_Asset.GetInstanceID());
        ASSERT_NE(sword, nullptr);
        EXPECT_STREQ(sword->GetName(), "Sword");
        Object* shield = FindLiveByName(&SceneTestAsset::s_TypeRecord, "Shield");
        ASSERT_NE(shield, nullptr) << "the preload table's assets are loaded with the scene";
        // Only the id is kept. The pointer ends with the asset when the single load sweeps unused
        // assets, while the id can still bring the asset back further down.
        shieldID = shield->GetInstanceID();
    }

    // DontDestroyOnLoad takes root objects (or their components) only.
    {
        LogCapture log;
        EXPECT_FALSE(manager.DontDestroyOnLoad(hero));
        EXPECT_NE(log.Take().find("DontDestroyOnLoad only work for root GameObjects"), std::string::npos);
    }
    auto* world = static_cast<GameObject*>(FindLiveByName(&GameObject::s_TypeRecord, "World"));
    // A component stands for its GameObject here: passing World's transform moves World, and Hero
    // goes along as its child.
    EXPECT_TRUE(manager.DontDestroyOnLoad(world->GetTransformPtr()));
    GameObject* marked = CreateGameObject("Marked", "Transform", nullptr);
    // Marked carries the flag before the call, so the checks after the load can tell a mark that
    // was put on for keeping from one the object already had.
    marked->SetHideFlags(kDontSaveInEditor);
    EXPECT_TRUE(manager.DontDestroyOnLoad(marked));
    EXPECT_EQ(RootNames(*title), (std::vector<std::string>{"Camera"}));
    EXPECT_EQ(RootNames(manager.GetDontDestroyOnLoadScene()), (std::vector<std::string>{"World", "Marked"}));

    // A single load by build index unloads the title scene but not what lives
    // under DontDestroyOnLoad, then the unused assets go.
    LoadSceneOperation* single = manager.LoadSceneAsync("", 1, false, false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetScene()->GetState(), SceneRecord::kLoading);
    ASSERT_TRUE(RunFramesUntilDone(*single));
    // Lets everything still queued finish, so that the checks on swept assets below don't depend
    // on timing.
    GetPreloadOperationQueue().WaitForAll();
    // Taken before the release, since the operation must not be touched after it.
    SceneRecord* field = single->GetScene();
    single->Release();
    EXPECT_EQ(manager.GetActiveScene(), field);
    // The DontDestroyOnLoad scene is not counted: it holds World and Marked at this point, and the
    // count is still one.
    EXPECT_EQ(manager.GetSceneCount(), 1u);
    EXPECT_EQ(RootNames(*field), (std::vector<std::string>{"Field"}));
    EXPECT_EQ(FindLiveByName(&GameObject::s_TypeRecord, "Camera"), nullptr);
    EXPECT_EQ(FindLiveByName(&GameObject::s_TypeRecord, "World"), world);
    EXPECT_EQ(world->GetHideFlags() & kDontSaveInEditor, 0u) << "the keep mark is taken off again";
    EXPECT_EQ(marked->GetHideFlags(), static_cast<uint32_t>(kDontSaveInEditor)) << "a mark it had stays";
    EXPECT_EQ(SceneTestHolder::s_LevelsLoaded, (std::vector<int>{1}));
    // The sweep goes by references. World is kept, its child Hero has the holder, the holder's
    // m_Asset is Sword and Sword's m_Ref is Gem, so both assets stay. No object refers to Shield,
    // so it goes.
    EXPECT_NE(FindLiveByName(&SceneTestAsset::s_TypeRecord, "Sword"), nullptr) << "still used by the kept hero";
    EXPECT_NE(FindLiveByName(&SceneTestAsset::s_TypeRecord, "Gem"), nullptr) << "reached through the sword";
    EXPECT_EQ(FindLiveByName(&SceneTestAsset::s_TypeRecord, "Shield"), nullptr)
        << "listed only by the old preload table";
    Object* reloaded = PPtrToObject(shieldID);
    ASSERT_NE(reloaded, nullptr) << "an unloaded asset loads again under its id";
    EXPECT_STREQ(reloaded->GetName(), "Shield");

    // Additive loads leave the active scene alone; unloading one destroys its roots.
    for (const char* name : {"Title", "Field"})
    {
        LoadSceneOperation* additive = manager.LoadSceneAsync(name, -1, true, false);
        ASSERT_TRUE(RunFramesUntilDone(*additive));
        additive->Release();
    }
    EXPECT_EQ(manager.GetActiveScene(), field);
    dynamic_array<SceneRecord*> loaded;
    manager.GetLoadedScenes(loaded);
    // Scenes are listed in the order they were loaded: the active Field at 0, then the additive
    // Title at 1 and the second Field at 2.
    ASSERT_EQ(loaded.size(), 3u);
    SceneRecord* title2 = loaded[1];
    SceneRecord* field2 = loaded[2];
    // This is a second World, read anew from the file. The first one still lives under
    // DontDestroyOnLoad, so from here on a search for that name has two matches.
    EXPECT_EQ(RootNames(*title2), (std::vector<std::string>{"Camera", "World"}));
    EXPECT_EQ(SceneTestHolder::s_LevelsLoaded, (std::vector<int>{1})) << "additive loads send no message";
    EXPECT_TRUE(manager.UnloadScene(field2));
    dynamic_array<Object*> fields;
    Object::FindAllObjectsOfType(&GameObject::s_TypeRecord, fields, false);
    // Two roots called "Field" were live before the unload. They are counted because a search by
    // name would be satisfied by the one that remains and couldn't show that the other is gone.
    int fieldCount = 0;
    for (Object* o : fields)
        fieldCount += std::string(o->GetName()) == "Field";
    EXPECT_EQ(fieldCount, 1);

    // Merging moves the roots over and unloads the emptied scene.
    EXPECT_TRUE(manager.MergeScenes(title2, field));
    // The moved roots are added behind those the target already has, in their old order.
    EXPECT_EQ(RootNames(*field), (std::vector<std::string>{"Field", "Camera", "World"}));
    EXPECT_EQ(manager.GetSceneCount(), 1u);
    EXPECT_NE(FindLiveByName(&GameObject::s_TypeRecord, "Camera"), nullptr);

    LogCapture log;
    EXPECT_FALSE(manager.UnloadScene(field));
    EXPECT_NE(log.Take().find("Unloading the last loaded scene Assets/Scenes/Field.orvex(build index: 1), is not "
                              "supported."),
              std::string::npos);
}

// Two loads are queued and only the first is held back. The second is free to activate, yet must
// wait, because operations are finished in queue order.
TEST_F(SceneManagerTest, HeldBackActivationWaitsAtNinetyPercentAndBlocksLaterLoads)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateFirstScene();
    SceneRecord* startup = manager.GetActiveScene();
    LoadSceneOperation* first = manager.LoadSceneAsync("Field", -1, true, false);
    // Set before the queue is first updated, so the load can't reach its activation ahead of the
    // switch.
    first->SetAllowSceneActivation(false);
    LoadSceneOperation* second = manager.LoadSceneAsync("Title", -1, true, false);
    // Waits for the performed state, not for IsDone, which can't become true while activation is
    // held back. The bound of 5000 rounds makes a stuck load fail the test instead of hanging it.
    for (int i = 0; i < 5000 && first->GetStatus() != PreloadManagerOperation::kStatusPerformed; ++i)
    {
        GetPreloadOperationQueue().UpdateOnMainThread();
        ThreadSleep(0.0005);
    }
    ASSERT_EQ(first->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    // Ten more updates show that the load stays where it is, and isn't merely one frame short of
    // activating.
    for (int frame = 0; frame < 10; ++frame)
        GetPreloadOperationQueue().UpdateOnMainThread();
    EXPECT_FLOAT_EQ(first->GetProgress(), 0.9f);
    EXPECT_FALSE(first->IsDone());
    EXPECT_FALSE(second->IsDone());
    EXPECT_EQ(first->GetScene()->GetState(), SceneRecord::kLoading);
    EXPECT_EQ(manager.GetActiveScene(), startup);

    first->SetAllowSceneActivation(true);
    // Waiting for the second load is enough, since it can't finish before the first one has.
    ASSERT_TRUE(RunFramesUntilDone(*second));
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(first->GetScene()->GetState(), SceneRecord::kLoaded);
    EXPECT_EQ(second->GetScene()->GetState(), SceneRecord::kLoaded);
    // Both loads are additive, so neither takes over as the active scene.
    EXPECT_EQ(manager.GetActiveScene(), startup);
    first->Release();
    second->Release();
}

// Progress is sampled on two sides: on the loading thread whenever a test asset is awakened, and
// on the main thread after each queue update.
TEST_F(SceneManagerTest, SceneLoadProgressNeverGoesBackAndReachesOneOnlyAtTheEnd)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateFirstScene();
    LoadSceneOperation* op = manager.LoadSceneAsync("Title", -1, true, false);
    // The thread starts with the next step, so every asset read is observed.
    SceneTestAsset::s_Observed.store(op);
    std::vector<float> frames;
    for (int i = 0; i < 5000 && !op->IsDone(); ++i)
    {
        GetPreloadOperationQueue().UpdateOnMainThread();
        frames.push_back(op->GetProgress());
        ThreadSleep(0.0002);
    }
    // Withdrawn before the release below, so that no asset awakened later asks a released
    // operation for its progress.
    SceneTestAsset::s_Observed.store(nullptr);
    ASSERT_TRUE(op->IsDone());
    op->Release();
    // Sword, Shield, Gem and the eight fillers: the preload table's assets
    // come first and then the rest of the shared-assets file.
    const std::vector<float>& read = SceneTestAsset::s_Progress;
    // Sword, Shield and Gem make 3 and the fillers 8, one sample each.
    ASSERT_EQ(read.size(), 11u);
    for (size_t i = 1; i < read.size(); ++i)
        EXPECT_LE(read[i - 1], read[i]) << "sample " << i;
    // Reading alone takes the progress no further than 0.9; the rest belongs to activation.
    EXPECT_LE(read.back(), 0.9f);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LE(frames[i - 1], frames[i]) << "frame " << i;
    ASSERT_FALSE(frames.empty());
    // The loop ends as soon as IsDone is true, so the last sample was taken after the update that
    // finished the load. Being the only 1.0, it also shows that no earlier frame reported a
    // complete load.
    EXPECT_EQ(frames.back(), 1.0f);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 1.0f), 1);
}

// Loads eleven objects in one call, one of them already live. A callback copies the progress value
// after each object that is read, which gives ten samples for a total of eleven.
TEST_F(SceneManagerTest, BatchLoadProgressNeverGoesBackAndReachesOneExactlyOnce)
{
    PersistentManager& pm = GetPersistentManager();
    std::string shared = DataPath() + "/sharedassets0.assets";
    dynamic_array<InstanceID> ids;
    // Local id 1 is the preload data and 2 is Sword; the remaining ids are further assets of the
    // same file.
    for (int64_t local = 1; local <= 11; ++local)
        ids.push_back(pm.InstanceIDForPathAndLocalID(shared.c_str(), local));
    ASSERT_NE(PPtrToObject(ids[0]), nullptr); // already live: skipped, but counted
    struct Samples
    {
        float output = -1.0f;
        std::vector<float> seen;
    } samples;
    LoadProgress progress;
    // The load writes its progress into the same struct the callback reads from, so each call sees
    // the value current at that moment.
    progress.output = &samples.output;
    // The total includes the object that is already live, so the load has to count it although it
    // doesn't read it.
    progress.total = static_cast<float>(ids.size());
    progress.callbacks.push_back({[](Object*, void* s)
                                  {
                                      auto* self = static_cast<Samples*>(s);
                                      self->seen.push_back(self->output);
                                  },
                                  &samples});
    pm.LoadObjectsWithProgress(ids.data(), ids.size(), progress, true);
    ASSERT_EQ(samples.seen.size(), 10u);
    // Strictly rising: each object that is read must move the value, so equal neighbours fail
    // here, unlike in the scene load test.
    for (size_t i = 1; i < samples.seen.size(); ++i)
        EXPECT_LT(samples.seen[i - 1], samples.seen[i]);
    // If the live object were left out of the count, the last sample would be 10 / 11, about 0.91,
    // instead of 1.
    EXPECT_EQ(samples.seen.back(), 1.0f);
    EXPECT_EQ(std::count(samples.seen.begin(), samples.seen.end(), 1.0f), 1);
    // Integrates what the batch load left pending before the fixture's teardown goes through the
    // live objects.
    pm.IntegratePending();
}

// Keeps each change of the active scene as a pair of handles, previous first, with 0 for a null
// scene. Handles are stored because a previous scene may be gone by the time the list is compared.
struct ActiveSceneChanges
{
    static std::vector<std::pair<int32_t, int32_t>> s_Seen;
    static void Record(SceneRecord* previous, SceneRecord* next)
    {
        s_Seen.emplace_back(previous ? previous->GetHandle() : 0, next ? next->GetHandle() : 0);
    }
};
std::vector<std::pair<int32_t, int32_t>> ActiveSceneChanges::s_Seen;

// The callback must be given the unloaded scene as the previous one, not null, even though that
// scene is on its way out.
TEST_F(SceneManagerTest, UnloadingTheActiveSceneHandsItOnAsThePreviousScene)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateFirstScene();
    SceneRecord* title = manager.LoadSceneSync(CoreString("Assets/Scenes/Title.orvex"), CoreString("level0"),
                                               CoreString("sharedassets0.assets"), nullptr, 0, kSceneLoadFirstScene);
    ASSERT_NE(title, nullptr);
    LoadSceneOperation* additive = manager.LoadSceneAsync("Field", -1, true, false);
    ASSERT_TRUE(RunFramesUntilDone(*additive));
    SceneRecord* field = additive->GetScene();
    additive->Release();
    ASSERT_EQ(manager.GetActiveScene(), title);
    // Read now, because title must not be used after the unload.
    const int32_t titleHandle = title->GetHandle();
    const int32_t fieldHandle = field->GetHandle();
    // A handle of 0 would look the same as a null scene in the recorded pairs and make the
    // comparison worthless.
    ASSERT_NE(titleHandle, 0);

    // Cleared and registered only after both loads, so the list holds nothing but the change made
    // by the unload.
    ActiveSceneChanges::s_Seen.clear();
    GetEngineEventCallbacks().activeSceneChanged().Register(&ActiveSceneChanges::Record);
    EXPECT_TRUE(manager.UnloadScene(title));
    GetEngineEventCallbacks().activeSceneChanged().Unregister(&ActiveSceneChanges::Record);
    EXPECT_EQ(manager.GetActiveScene(), field);
    EXPECT_EQ(ActiveSceneChanges::s_Seen, (std::vector<std::pair<int32_t, int32_t>>{{titleHandle, fieldHandle}}));
}

// Records which scene is about to awake and which one the manager reports as active at that very
// moment, before the load has finished.
struct ActivationWatch
{
    static int32_t s_Awaking;
    static int32_t s_ActiveWhileAwaking;
    static void Record(int32_t handle, AwakeAfterLoadQueue*, uint32_t)
    {
        s_Awaking = handle;
        SceneRecord* active = GetRuntimeSceneManager().GetActiveScene();
        s_ActiveWhileAwaking = active ? active->GetHandle() : 0;
    }
};
int32_t ActivationWatch::s_Awaking = 0;
int32_t ActivationWatch::s_ActiveWhileAwaking = 0;

TEST_F(SceneManagerTest, ALoadingSceneIsNotUnloadedAndItsActivationStandsInForTheActiveScene)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    // CreateFirstScene is left out on purpose for this check: with no active scene to begin with,
    // the one seen during activation can only come from the activation itself.
    ASSERT_EQ(manager.GetActiveScene(), nullptr);
    LoadSceneOperation* op = manager.LoadSceneAsync("Title", -1, true, false);
    ASSERT_NE(op, nullptr);
    SceneRecord* scene = op->GetScene();
    ASSERT_EQ(scene->GetState(), SceneRecord::kLoading);
    {
        LogCapture log;
        EXPECT_FALSE(manager.UnloadScene(scene));
        EXPECT_EQ(log.Take(), "") << "refused without a word";
        EXPECT_EQ(scene->GetState(), SceneRecord::kLoading);
    }

    ActivationWatch::s_Awaking = 0;
    ActivationWatch::s_ActiveWhileAwaking = 0;
    GetEngineEventCallbacks().beforeSceneAwake().Register(&ActivationWatch::Record);
    // The result is stored first, because a failing ASSERT returns at once and would leave the
    // callback registered for later tests.
    const bool done = RunFramesUntilDone(*op);
    GetEngineEventCallbacks().beforeSceneAwake().Unregister(&ActivationWatch::Record);
    ASSERT_TRUE(done);
    EXPECT_EQ(ActivationWatch::s_Awaking, scene->GetHandle());
    EXPECT_EQ(ActivationWatch::s_ActiveWhileAwaking, scene->GetHandle()) << "the top of the activation stack";
    op->Release();
}

TEST_F(SceneManagerTest, AnAdditiveLoadKeepsTheOtherScenesAndTheActiveOne)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateFirstScene();
    SceneRecord* title = manager.LoadSceneSync(CoreString("Assets/Scenes/Title.orvex"), CoreString("level0"),
                                               CoreString("sharedassets0.assets"), nullptr, 0, kSceneLoadFirstScene);
    ASSERT_NE(title, nullptr);
    // The pointer is compared again after the load. The same address under the same name shows the
    // object was left alone, where a name alone would also match a reloaded copy.
    auto* hero = FindLiveByName(&GameObject::s_TypeRecord, "Hero");
    ASSERT_NE(hero, nullptr);

    LoadSceneOperation* additive = manager.LoadSceneAsync("Field", -1, true, false);
    ASSERT_TRUE(RunFramesUntilDone(*additive));
    additive->Release();
    EXPECT_EQ(manager.GetSceneCount(), 2u);
    EXPECT_EQ(title->GetState(), SceneRecord::kLoaded);
    EXPECT_EQ(RootNames(*title), (std::vector<std::string>{"Camera", "World"}));
    EXPECT_EQ(FindLiveByName(&GameObject::s_TypeRecord, "Hero"), hero) << "the title's objects live on";
    EXPECT_EQ(manager.GetActiveScene(), title);
}

// Holds the loading thread before its next operation until the test lets it go.
struct PreloadGate
{
    // Atomic because the test thread opens the gate while the loading thread polls it. It has to
    // be opened before anything waits for the loading thread, or that wait would not end.
    static std::atomic<bool> s_Open;
    static void Wait()
    {
        while (!s_Open.load())
            ThreadSleep(0.0005);
    }
};
std::atomic<bool> PreloadGate::s_Open{false};

// Steps the operation by hand. The gate keeps the read from being performed too early, so the test
// knows which call is the first to see it performed.
TEST_F(SceneManagerTest, TimeSlicedIntegrationWaitsOneCallAfterTheReadIsPerformed)
{
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateFirstScene();
    PreloadGate::s_Open = false;
    GetEngineEventCallbacks().preloadThreadIteration().Register(&PreloadGate::Wait);
    LoadSceneOperation* op = manager.LoadSceneAsync("Field", -1, true, false);
    ASSERT_NE(op, nullptr);
    // Starts the thread, which waits at the gate; the read is not performed yet.
    GetPreloadOperationQueue().UpdateOnMainThread();
    EXPECT_NE(op->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    PreloadGate::s_Open = true;
    // The queue is not updated in this loop, since an update could integrate the operation itself
    // and use up the first call that the test wants to make.
    for (int i = 0; i < 20000 && op->GetStatus() != PreloadManagerOperation::kStatusPerformed; ++i)
        ThreadSleep(0.0005);
    GetEngineEventCallbacks().preloadThreadIteration().Unregister(&PreloadGate::Wait);
    ASSERT_EQ(op->GetStatus(), PreloadManagerOperation::kStatusPerformed);
    EXPECT_FALSE(op->IntegrateTimeSliced(1000)) << "the call that first sees the read performed";
    bool finished = false;
    for (int i = 0; i < 100 && !finished; ++i)
        finished = op->IntegrateTimeSliced(1000);
    EXPECT_TRUE(finished);
    // The queue still has the operation, so it is updated until it reports done like any other
    // load.
    ASSERT_TRUE(RunFramesUntilDone(*op));
    op->Release();
}

// The lookup must return null for everything except a live level manager, yet it may load an
// object from disk to find out what it is.
TEST_F(SceneManagerTest, LevelManagerLookupAnswersOnlyPerSceneManagers)
{
    LevelGameManager* manager = CreateObjectFromCode<LevelGameManager>();
    GameObject* plain = CreateGameObject("Plain", "Transform", nullptr);
    GameObject* gone = CreateGameObject("Gone", "Transform", nullptr);
    // The id is read while the object exists; afterwards it stands for an id whose object is gone.
    const InstanceID goneID = gone->GetInstanceID();
    DestroyObjectWithChecks(gone);
    PersistentManager& pm = GetPersistentManager();
    const std::string shared = DataPath() + "/sharedassets0.assets";
    // "Sword", an asset on disk that is not a manager.
    const InstanceID onDisk = pm.InstanceIDForPathAndLocalID(shared.c_str(), 2);
    struct Case
    {
        const char* name;
        InstanceID id;
        Object* expected;
    };
    const Case cases[] = {
        {"a level manager", manager->GetInstanceID(), manager},
        {"another kind of object", plain->GetInstanceID(), nullptr},
        {"a destroyed object", goneID, nullptr},
        {"an asset loaded on the way that is no manager", onDisk, nullptr},
        {"no object", 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelManagerFromID(c.id), c.expected) << c.name;
    // The row for this id expected null. That the asset is live now shows it was loaded and then
    // turned down for its type, not missed.
    EXPECT_NE(InstanceIDToLoadedObject(onDisk), nullptr) << "the lookup loads what is on disk";
    DestroyObjectWithChecks(plain);
    Object::DestroyObject(manager);
}

// Has no fixture, so the set-up and teardown here follow the same order as SceneFixture's.
TEST(SampleBundleTest, TheScriptFreeSecondSceneLoadsByPath)
{
    RegisterSceneTestClasses();
    BundleDescription description;
    std::string error;
    ASSERT_TRUE(DescribeSampleBundle(ORVEX_SAMPLE_DATA_DIR, description, error)) << error;
    std::unique_ptr<TemporaryBundle> bundle = MakeBundle(description, &error);
    ASSERT_NE(bundle, nullptr) << error;
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    CreatePersistentManager();
    CreateRuntimeSceneManager();
    // "level1" and "sharedassets1.assets" are given as bare names, so the bundle's directory has
    // to be the current one before the load.
    GetVirtualFileSystem().SetCurrentDirectory(bundle->DataPath().c_str());
    RuntimeSceneManager& manager = GetRuntimeSceneManager();
    manager.CreateFirstScene();
    // The index is -1 because the scene is named by its file and not looked up in a build list;
    // none is set here.
    SceneRecord* field = manager.LoadSceneSync(CoreString("level1"), CoreString("level1"),
                                               CoreString("sharedassets1.assets"), nullptr, -1, kSceneLoadSingle);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetState(), SceneRecord::kLoaded);
    std::vector<std::string> roots;
    for (Transform* t = field->GetFirstRoot(); t; t = t->m_RootNext)
        roots.push_back(t->GetGameObjectPtr()->GetName());
    EXPECT_EQ(roots, (std::vector<std::string>{"Field Camera", "Field"}));
    dynamic_array<Object*> all;
    Object::FindAllObjectsOfType(&GameObject::s_TypeRecord, all, true);
    for (Object* o : all)
        if (std::string(o->GetName()) == "Bucket")
        {
            EXPECT_STREQ(static_cast<GameObject*>(o)->GetTransformPtr()->GetParent()->GetGameObjectPtr()->GetName(),
                         "Well");
        }
    // The queue goes before the scenes and objects, so no load is in progress while they are
    // destroyed.
    DestroyPreloadOperationQueue();
    manager.UnloadAllScenes();
    UnloadSceneObjects();
    DestroyRuntimeSceneManager();
    // Collected after the scene objects are gone, and destroyed while the persistent manager still
    // exists.
    dynamic_array<Object*> rest;
    Object::FindAllObjectsOfType(&Object::s_TypeRecord, rest, false);
    for (Object* o : rest)
        Object::DestroyObject(o);
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    GetVirtualFileSystem().SetCurrentDirectory("");
    DestroyVirtualFileSystem();
}
} // namespace
