// The player loads its scenes: the first build scene at start-up, later
// scenes through the frames, and shut-down ends the loading thread.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "data/SampleBundle.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/threads/Thread.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Stands in for the physics manager: records the modes it is awakened with.
class AwakeRecorder : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(AwakeRecorder, GlobalGameManager)
public:
    AwakeRecorder(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // Does nothing but note the mode, so the list shows both how often the manager was awakened
    // and with what.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override { modes.push_back(mode); }
    std::vector<int> modes;
};
} // namespace
// Placed outside the unnamed namespace, whose members are still found here by their plain names.
ORVEX_DEFINE_OBJECT_CLASS(AwakeRecorder, "AwakeRecorder", "", 913, false, false)

namespace
{
// Counted by a callback without captures, hence a global. It has to be cleared wherever a new
// start-up is to be counted from zero.
int s_AfterSceneLoaded = 0;

// "Name[child,child[...]]" for a game object's hierarchy; only live, active objects count.
std::string Describe(Transform& transform)
{
    // Goes depth first in child order. An inactive object is marked but still listed together with
    // its children, so A with an inactive child B reads "A[B(inactive)]"; a transform without a
    // game object reads "?(inactive)".
    GameObject* go = transform.GetGameObjectPtr();
    std::string text = go ? go->GetName() : "?";
    if (go == nullptr || !go->IsActive())
        text += "(inactive)";
    if (transform.GetChildrenCount() == 0)
        return text;
    text += "[";
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        text += (i ? "," : "") + Describe(*transform.GetChildren()[i]);
    return text + "]";
}

std::string DescribeScene(SceneRecord& scene)
{
    // Follows the scene's own chain of roots, so the text also fixes their order; a scene without
    // roots gives an empty string.
    std::string text;
    for (Transform* root = scene.GetFirstRoot(); root; root = root->m_RootNext)
        text += (text.empty() ? "" : ";") + Describe(*root);
    return text;
}

bool IsAlive(const char* name)
{
    // Searches the game objects of the whole process and not of one scene, so it also finds
    // objects that outlived their scene. Tests call it after shut-down too.
    dynamic_array<Object*> objects;
    Object::FindAllObjectsOfType(&GameObject::s_TypeRecord, objects, true);
    for (Object* o : objects)
        if (std::string(o->GetName()) == name)
            return true;
    return false;
}

// The first scene's roots in the order the sample describes them.
const char* const kLevel0 = "Main Camera;Overlay Camera;Monitor Camera;Monitored Quad;Monitor;Red Quad;Green Cube;"
                            "Yellow Disc;Overlay Quad;Switched Off;Left Out;World[Party[Hero,Companion]];Floor;Crate;"
                            "Lantern;Sprite Plain;Sprite Flip X;Sprite Flip Y Tinted;Sprite Front Layer;"
                            "Sprite Default Layer;Sprite Order 2;Sprite Order 1;Frame Narrow;Frame Wide;Icon Sword;"
                            "Icon Shield;Hero Sprite;Touch Probe;Sign Text;Beacon;Walker;Mover;GUI Panel;"
                            "Cube Label[Plate[Strip]];HUD[Panel[Badge,Clipped Bar],Faded[Faded Square],"
                            "Popup Host[Popup[Popup Panel,Popup Badge(inactive)]]]";
const char* const kLevel1 = "Field Camera;Field[Signpost,Well[Bucket]]";

class PlayerSceneLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        s_AfterSceneLoaded = 0;
        // The unary plus turns the lambda into a plain function pointer. The registration lasts
        // until TearDown clears the callbacks, through any shut-down and new start inside a test.
        GetEngineEventCallbacks().afterSceneLoaded().Register(+[](void*, void*, int) { ++s_AfterSceneLoaded; });
        BundleDescription description;
        std::string error;
        ASSERT_TRUE(DescribeSampleBundle(ORVEX_SAMPLE_DATA_DIR, description, error)) << error;
        m_Bundle = MakeBundle(description, &error);
        ASSERT_NE(m_Bundle, nullptr) << error;
    }
    void TearDown() override
    {
        // Some tests have already shut the player down when this runs, so these calls must also
        // work a second time. The order is engine, device, final cleanup, the same as in the
        // tests.
        ShutdownPlayerEngine(true);
        DestroyGfxDevice();
        PlayerFinalCleanup();
        GetEngineEventCallbacks().Clear();
    }

    // The glue's start-up up to the first scene.
    AsyncOperation* Start(bool asynchronous)
    {
        // The order matters: the bundle paths go in with the part that needs no graphics, the
        // shell's rendering API is set before the device is created, and the graphics part follows
        // the device. Failures are EXPECTs because ASSERT cannot be used in a function that
        // returns a value. The result is null for a synchronous load; otherwise the caller must
        // release it.
        PlayerEarlyInitialize();
        EXPECT_TRUE(PlayerInitEngineNoGraphics(core::string(m_Bundle->DataPath().c_str()),
                                               core::string(m_Bundle->Path().c_str())));
        GetShellCalls().renderingAPI = 3;
        EXPECT_TRUE(CreateGfxDevice());
        EXPECT_TRUE(PlayerInitEngineGraphics());
        return BeginFirstSceneLoad(asynchronous);
    }

    // Frames of 1/60 s until the operation is done; the loading thread gets
    // real time to work between frames. Records the progress after each frame.
    bool RunFramesUntilDone(AsyncOperation& operation, std::vector<float>& progress)
    {
        // The limit of 3000 frames, 50 s of virtual time, turns a load that hangs into a failed
        // test. An operation that is already done runs no frame and leaves the progress list
        // empty.
        for (int frame = 0; frame < 3000 && !operation.IsDone(); ++frame)
        {
            clock.Advance(1.0 / 60.0);
            PlayerLoop();
            progress.push_back(operation.GetProgress());
            if (!operation.IsDone())
                ThreadSleep(0.001);
        }
        return operation.IsDone();
    }

    VirtualClock clock;
    std::unique_ptr<TemporaryBundle> m_Bundle;
};

TEST_F(PlayerSceneLoadingTest, StartUpLoadsTheFirstBuildSceneAndMakesItActive)
{
    // Each round is a complete life of the player, so the second one also shows that it can start
    // again in the same process after a shut-down.
    for (bool asynchronous : {false, true})
    {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        AsyncOperation* operation = Start(asynchronous);
        if (asynchronous)
        {
            ASSERT_NE(operation, nullptr) << "the caller owns the operation";
            std::vector<float> progress;
            EXPECT_TRUE(RunFramesUntilDone(*operation, progress));
            operation->Release();
        }
        else
            EXPECT_EQ(operation, nullptr) << "the synchronous load keeps no operation";

        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        SceneRecord* active = scenes.GetActiveScene();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(std::string(active->GetPath().c_str()), "Assets/Scenes/Main.orvex");
        EXPECT_EQ(active->GetBuildIndex(), 0);
        EXPECT_EQ(active->GetState(), SceneRecord::kLoaded);
        EXPECT_EQ(DescribeScene(*active), kLevel0);
        EXPECT_EQ(scenes.GetLoadingCount(), 0u);
        EXPECT_EQ(s_AfterSceneLoaded, 1) << "the after-load routine ran once";

        // The level time starts with the scene: the next frame holds it.
        clock.Advance(0.5);
        PlayerLoop();
        EXPECT_EQ(GetTimeManager().GetTimeSinceLevelLoad(), 0.0);

        ShutdownPlayerEngine(true);
        DestroyGfxDevice();
        PlayerFinalCleanup();
        EXPECT_FALSE(IsAlive("Hero")) << "shut-down destroys the scene's objects";
        // The callback is still registered, so without this the asynchronous round would count 2.
        s_AfterSceneLoaded = 0;
    }
}

TEST_F(PlayerSceneLoadingTest, AfterASceneLoadTheManagedHeapIsCollectedAndThePhysicsSettingsWakeAgain)
{
    // The start-up load runs the after-load routine itself. The recorder is installed and the
    // collection count read only afterwards, so both checks see just the direct call below.
    EXPECT_EQ(Start(false), nullptr);
    ObjectPtr<AwakeRecorder> physics = MakeObject<AwakeRecorder>();
    Object* kept = GetGameManagerByIndex(kManagerPhysicsManager);
    SetGameManager(kManagerPhysicsManager, physics.get());
    const GC_word collectionsBefore = GC_get_gc_no();
    PlayerAfterSceneLoaded();
    EXPECT_GT(GC_get_gc_no(), collectionsBefore) << "the managed heap is collected";
    EXPECT_EQ(physics->modes, std::vector<int>{0}) << "the physics manager's after-load runs with mode 0";
    // Put back before the test ends, so the shut-down in TearDown meets the player's own manager
    // and not a recorder local to this test.
    SetGameManager(kManagerPhysicsManager, kept);
}

TEST_F(PlayerSceneLoadingTest, ALaterSingleLoadThroughTheFramesReplacesTheFirstScene)
{
    ASSERT_EQ(Start(false), nullptr);
    ASSERT_TRUE(IsAlive("Hero"));
    // Two frames are needed: the first after a load holds the level time at 0 and the second moves
    // it. Only a time above 0 makes the later check for 0 show a restart.
    clock.Advance(0.25);
    PlayerLoop();
    clock.Advance(0.25);
    PlayerLoop();
    ASSERT_GT(GetTimeManager().GetTimeSinceLevelLoad(), 0.0);

    // Selects the scene by build index and leaves the name null; the shut-down test below does the
    // reverse, with a name and -1.
    LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(nullptr, 1, false, false);
    ASSERT_NE(operation, nullptr);
    EXPECT_FALSE(operation->IsDone()) << "nothing happens before a frame integrates it";
    std::vector<float> progress;
    ASSERT_TRUE(RunFramesUntilDone(*operation, progress));

    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]) << "frame " << i;
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0f), 1) << "1.0 is reached by the last frame only";

    SceneRecord* active = GetRuntimeSceneManager().GetActiveScene();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active, operation->GetScene());
    EXPECT_EQ(active->GetBuildIndex(), 1);
    EXPECT_EQ(DescribeScene(*active), kLevel1);
    // The names cover a root and objects nested up to three levels deep, so destroying only the
    // roots would be noticed.
    for (const char* name : {"Main Camera", "World", "Party", "Hero", "Companion"})
        EXPECT_FALSE(IsAlive(name)) << name;
    // One for the start-up scene and one for this load.
    EXPECT_EQ(s_AfterSceneLoaded, 2);
    EXPECT_EQ(GetTimeManager().GetTimeSinceLevelLoad(), 0.0) << "the level time starts again";
    operation->Release();
}

TEST_F(PlayerSceneLoadingTest, ShutDownLeavesNoLoadingThreadEvenWithALoadUnderWay)
{
    ASSERT_EQ(Start(false), nullptr);
    LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync("Field", -1, false, false);
    ASSERT_NE(operation, nullptr);
    // The test gives up its reference at once, so from here on the load must live without a caller
    // holding it.
    operation->Release();
    clock.Advance(1.0 / 60.0);
    PlayerLoop();
    PreloadOperationQueue* queue = GetPreloadOperationQueuePtr();
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->GetThread().IsRunning()) << "the first frame with work starts the thread";

    EXPECT_TRUE(ShutdownPlayerEngine(true));
    // Asked for again because the pointer taken before the shut-down must not be used any more.
    EXPECT_EQ(GetPreloadOperationQueuePtr(), nullptr);
    EXPECT_EQ(GetRuntimeSceneManager().GetLoadingCount(), 0u);
    // Hero belongs to the scene that was active, Field and Bucket to the one being loaded. The
    // test does not wait for the loading thread, so the result must hold however far the load has
    // come.
    for (const char* name : {"Hero", "Field", "Bucket"})
        EXPECT_FALSE(IsAlive(name)) << name;
}
} // namespace
