// The application messages on a started player, heard by a native receiver
// (a handler on every transform) and by a script behaviour through its
// methods of those names: focus and pause around resign and activation, low
// memory, the cancellable quit, and the order of the shut-down with the
// registered clean-ups run in reverse.
#include "Classes/main.h"
#include "Modules/Audio/Public/AudioHostServices.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/transform/Transform.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/PlayerPrefs.h"
#include "engine/player/startup/ApplicationMessages.h"
#include "engine/player/startup/BatchDelete.h"
#include "engine/player/startup/PlayerShutdown.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/time/TimeManager.h"
#include "platform/core/HostConfig.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/managed/include/zaltro/api.h"
#include "platform/uikit/Application.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/scripts/ApplicationListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string>& ScriptHeard()
{
    return SampleScripts::ApplicationListener::Heard();
}

// A new run's store: the loaded state is dropped, the next use reads the file.
void PlatPrefsReload()
{
    plat::ns::UserDefaults::ResetStandard();
}

std::vector<std::string> s_Heard;
// What the receiver does with "OnApplicationQuit": nothing, or cancel the
// quit the way a script does, through the managed entry point.
bool s_CancelQuit = false;

void CallInternal(const char* name)
{
    void* function = ZaltroResolveInternalCall(name);
    ASSERT_NE(function, nullptr) << name;
    reinterpret_cast<void (*)()>(function)();
}

void OnPause(void*, int32_t, MessageData& data)
{
    s_Heard.push_back(std::string("pause ") + (data.GetData<bool>() ? "true" : "false"));
}

void OnFocus(void*, int32_t, MessageData& data)
{
    s_Heard.push_back(std::string("focus ") + (data.GetData<bool>() ? "true" : "false"));
}

void OnQuit(void*, int32_t, MessageData&)
{
    s_Heard.push_back("quit");
    if (s_CancelQuit)
        CallInternal("OrvexEngine.Application::CancelQuit");
}

class ApplicationMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bundle = MakeTempDir("bundle");
        ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
        home = MakeTempDir("home");
        plat::HostConfig config = plat::HostConfig::Headless();
        config.bundle = bundle;
        config.home = home;
        host = std::make_unique<plat::host::HeadlessHost>(config);
        char program[] = "orvex-player";
        char* argv[] = {program, nullptr};
        ShellPreMain(1, argv);
        ASSERT_TRUE(host->launch("OrvexAppController"));
        host->runTicks(1);

        // A receiver on its own game object; every other transform of the
        // scene hears the messages as well, so only this one records.
        receiver = CreateGameObject("Receiver", "Transform", nullptr);
        ASSERT_NE(receiver, nullptr);
        receiverTransform = receiver->GetTransformPtr();
        const TypeRecord* type = &Transform::s_TypeRecord;
        MessageDispatcher::RegisterMessageCallback(type, kOnApplicationPause, &Only<OnPause>, nullptr,
                                                   &kTypeRecordBool);
        MessageDispatcher::RegisterMessageCallback(type, kOnApplicationFocus, &Only<OnFocus>, nullptr,
                                                   &kTypeRecordBool);
        MessageDispatcher::RegisterMessageCallback(type, kOnApplicationQuit, &Only<OnQuit>);
        MessageDispatcher::BuildHandlerTables();
        s_Heard.clear();
        s_CancelQuit = false;
    }

    template <void (*F)(void*, int32_t, MessageData&)> static void Only(void* receiver, int32_t id, MessageData& data)
    {
        if (receiver == receiverTransform)
            F(receiver, id, data);
    }

    std::string bundle;
    std::string home;
    std::unique_ptr<plat::host::HeadlessHost> host;
    GameObject* receiver = nullptr;
    static inline void* receiverTransform = nullptr;
};

TEST_F(ApplicationMessages, FocusPauseAndLowMemoryReachTheReceiverInsideFrames)
{
    static int s_LowMemory = 0;
    GetEngineEventCallbacks().lowMemory().Register(+[] { ++s_LowMemory; });

    plat::ui::Application& app = plat::ui::Application::Shared();
    app.resignActive();
    // Focus at once; the pause message in the extra frame before the pause.
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"focus false", "pause true"}));
    EXPECT_EQ(GetPlayerPauseState(), 2);
    app.becomeActive();
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_EQ(s_Heard.back(), "focus true") << "the resume message waits for a frame";
    host->runTicks(2);
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"focus false", "pause true", "focus true", "pause false"}));

    app.memoryWarning();
    EXPECT_EQ(s_LowMemory, 1);
    host->terminate();
}

// A script behaviour hears the same messages as its methods, each with its
// bool: focus false at once on resign, pause true in the extra frame; on
// activation focus true at once, pause false at the next frame; the quit at
// the end.
TEST_F(ApplicationMessages, AScriptBehaviourHearsThePauseAndTheFocusWithTheirBool)
{
    NovaScript* script = CreateObjectFromCode<NovaScript>();
    script->Init(CoreString(), CoreString("ApplicationListener"), CoreString("SampleScripts"),
                 CoreString("Assembly-Tests.dll"), false);
    script->ResolveClass();
    auto* behaviour = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
        &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    receiver->AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    behaviour->AwakeAfterLoad(kAwakeCreatedFromCode);
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    ScriptHeard().clear();

    plat::ui::Application& app = plat::ui::Application::Shared();
    app.resignActive();
    EXPECT_EQ(ScriptHeard(), (std::vector<std::string>{"focus false", "pause true"}));
    app.becomeActive();
    host->runTicks(2);
    EXPECT_EQ(ScriptHeard(), (std::vector<std::string>{"focus false", "pause true", "focus true", "pause false"}));
    host->terminate();
    EXPECT_EQ(ScriptHeard(),
              (std::vector<std::string>{"focus false", "pause true", "focus true", "pause false", "quit"}));
}

TEST_F(ApplicationMessages, TheAudioPausesWithTheApplication)
{
    AudioManager* audio = GetAudioManagerPtr();
    ASSERT_NE(audio, nullptr) << "the bundle's managers hold the audio manager";
    EXPECT_FALSE(audio->IsPausedFor(true));
    plat::ui::Application& app = plat::ui::Application::Shared();
    app.resignActive();
    EXPECT_TRUE(audio->IsPausedFor(true)) << "paused by the application, whatever the listener says";
    app.becomeActive();
    EXPECT_FALSE(audio->IsPausedFor(true));
    host->terminate();
}

struct QuitCase
{
    const char* name;
    bool cancel;
    bool force;
    bool shutDown;
};

TEST_F(ApplicationMessages, QuitIsCancelledOnlyWithoutForce)
{
    const QuitCase cases[] = {
        {"cancelled", true, false, false},
        {"cancelledButForced", true, true, true},
    };
    // Both run on one engine: the first leaves it running, the second ends it.
    for (const QuitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Heard.clear();
        s_CancelQuit = c.cancel;
        EXPECT_EQ(ShutdownPlayerEngine(c.force), c.shutDown);
        EXPECT_EQ(s_Heard, std::vector<std::string>{"quit"});
        if (!c.shutDown)
        {
            // Running again, pause state back to 0, frames go on.
            EXPECT_EQ(GetPlayerPauseState(), 0);
            EXPECT_TRUE(BatchDelete::IsRunning());
            const int64_t ticks = host->tick();
            host->runTicks(1);
            EXPECT_EQ(host->tick(), ticks + 1);
        }
        else
        {
            EXPECT_FALSE(BatchDelete::IsRunning());
        }
    }
    host->terminate();
}

TEST_F(ApplicationMessages, QuitAllowedByTheReceiverShutsDown)
{
    CallInternal("OrvexEngine.Application::Quit");
    EXPECT_TRUE(ShutdownPlayerEngine(false));
    EXPECT_EQ(s_Heard, std::vector<std::string>{"quit"});
    host->terminate();
}

// A window's close through the shell: the quit request is heard once. Cancelled,
// the application and its frames go on; let through, the application
// terminates and the shut-down that follows does not ask again.
TEST_F(ApplicationMessages, AWindowCloseAsksTheScriptsOnce)
{
    s_CancelQuit = true;
    EXPECT_FALSE(plat::ui::Application::Shared().requestTerminate());
    EXPECT_EQ(s_Heard, std::vector<std::string>{"quit"});
    EXPECT_FALSE(plat::ui::Application::Shared().isTerminating());
    const int64_t ticks = host->tick();
    host->runTicks(1);
    EXPECT_EQ(host->tick(), ticks + 1);

    s_Heard.clear();
    s_CancelQuit = false;
    EXPECT_TRUE(plat::ui::Application::Shared().requestTerminate());
    EXPECT_EQ(s_Heard, std::vector<std::string>{"quit"});
    EXPECT_TRUE(plat::ui::Application::Shared().isTerminating());
    EXPECT_FALSE(BatchDelete::IsRunning());
}

// Audio objects built after a shut-down in the same process (a tool writing a
// scene with a listener) ask for the time again: with the player's time
// manager gone, time stands (no step, an inverse step of 1) instead of a
// read through a destroyed manager.
TEST_F(ApplicationMessages, AudioReadsThePlayersTimeOnlyWhileThePlayerRuns)
{
    const AudioHostServices& audio = GetAudioHostServices();
    host->runTicks(2);
    ASSERT_NE(GetTimeManagerPtr(), nullptr);
    const float dt = GetTimeManager().GetDeltaTime();
    ASSERT_GT(dt, 0.00001f);
    EXPECT_EQ(audio.deltaTime(), dt);
    EXPECT_EQ(audio.inverseDeltaTime(), 1.0f / dt);
    host->terminate();
    ASSERT_EQ(GetTimeManagerPtr(), nullptr);
    EXPECT_EQ(audio.deltaTime(), 0.0f);
    EXPECT_EQ(audio.unscaledDeltaTime(), 0.0f);
    EXPECT_EQ(audio.inverseDeltaTime(), 1.0f);
}

std::vector<std::string> s_Order;
void CleanupA(void*)
{
    s_Order.push_back("cleanup A");
}
void CleanupB(void*)
{
    s_Order.push_back("cleanup B");
}
void CleanupC(void*)
{
    s_Order.push_back("cleanup C");
}
RegisterRuntimeInitializeAndCleanup s_A(nullptr, &CleanupA, 0);
RegisterRuntimeInitializeAndCleanup s_B(nullptr, &CleanupB, 0);
// A later order initialises later, so its clean-up runs first.
RegisterRuntimeInitializeAndCleanup s_C(nullptr, &CleanupC, 5);

TEST_F(ApplicationMessages, ShutDownRunsInItsFixedOrderAndCleanUpsInReverse)
{
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.beforePlayerShutdown().Register(+[] { s_Order.push_back("before shutdown"); });
    events.beforeDestroyAllObjects().Register(+[] { s_Order.push_back("before destroy all"); });
    events.afterNonManagerObjectsDestroyed().Register(
        +[]
        {
            s_Order.push_back("non-managers gone");
            // The preferences file was written before the objects went.
            const std::string file = ReadFile(plat::ns::UserDefaults::Standard().filePath());
            s_Order.push_back(file.find("<string>kept-value</string>") != std::string::npos ? "prefs on disk"
                                                                                            : "prefs missing");
        });
    events.afterDestroyAllObjects().Register(+[] { s_Order.push_back("after destroy all"); });
    GetGlobalCallbacks().shutdownModules.Register(
        +[] { s_Order.push_back(BatchDelete::IsRunning() ? "modules (batch delete running)" : "modules"); });
    // The scripting side's attribute table is gone by the time the modules
    // shut down (it goes right after the objects).
    static bool s_AttributesAtModules = true;
    GetGlobalCallbacks().shutdownModules.Register(+[]
                                                  { s_AttributesAtModules = GetManagedAttributeManager() != nullptr; });
    ASSERT_NE(GetManagedAttributeManager(), nullptr);
    PlayerPrefs::SetString("saved", "kept-value");

    // A kept object survives the first root pass but not the shut-down.
    GameObject* kept = CreateGameObject("Kept", "Transform", nullptr);
    ASSERT_TRUE(GetRuntimeSceneManager().DontDestroyOnLoad(kept));
    const InstanceID keptID = kept->GetInstanceID();

    s_Order.clear();
    host->terminate();
    EXPECT_EQ(InstanceIDToLoadedObject(keptID), nullptr);
    EXPECT_EQ(s_Heard, std::vector<std::string>{"quit"});
    const std::vector<std::string> expected = {
        "before shutdown", "before destroy all", "non-managers gone",
        "prefs on disk",   "after destroy all",  "modules (batch delete running)",
        "cleanup C",       "cleanup B",          "cleanup A",
    };
    EXPECT_EQ(s_Order, expected);
    EXPECT_FALSE(BatchDelete::IsRunning());
    EXPECT_FALSE(s_AttributesAtModules);
}

TEST_F(ApplicationMessages, PreferencesSavedOnPauseAndShutDownReadBackInANewRun)
{
    PlayerPrefs::SetInt("level", 7);
    PlayerPrefs::SetFloat("volume", 0.75f);
    PlayerPrefs::SetString("name@slot", "Aria");
    plat::ui::Application::Shared().resignActive();
    // Saved by the pause: a new store reads the file.
    PlatPrefsReload();
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), 7);
    plat::ui::Application::Shared().becomeActive();
    host->runTicks(1);

    // Written after the pause: only the shut-down saves these.
    PlayerPrefs::SetInt("level", 8);
    PlayerPrefs::SetString("text\xff", "bad key");
    PlayerPrefs::SetString("bad", "not \xc3 text");
    host->terminate();
    PlatPrefsReload();
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), 8);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume", -1), 0.75f);
    EXPECT_EQ(std::string(PlayerPrefs::GetString("name_slot").c_str()), "Aria");
    // Text that is not UTF-8 is stored as the empty text, key or value.
    EXPECT_TRUE(PlayerPrefs::HasKey(""));
    EXPECT_TRUE(PlayerPrefs::HasKey("bad"));
    EXPECT_EQ(std::string(PlayerPrefs::GetString("bad", "default").c_str()), "");
}
} // namespace
