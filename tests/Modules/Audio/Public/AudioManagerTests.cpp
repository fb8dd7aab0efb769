// The audio manager: start-up with the project settings and each fallback,
// its channel-group tree, pause accounting, configuration notices, and the
// module's frame steps.
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/serialize/SerializedFileBuilder.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace
{
// Starts an audio manager with chosen settings, runs audio and frame updates by hand, and compares
// what the manager and the kit beneath it report. StartManager takes a callback that edits the
// settings before they take effect; StopManager ends each run, from a fixture's teardown or the
// test body, so that the global manager does not carry over. The plug-in host's tick count, the
// kit's switch result and the host services are shared by the whole process, so tests measure tick
// differences and put back the results and services they override.
std::string GroupName(AudioKit::ChannelGroup* g)
{
    char name[64] = {};
    if (g)
        g->getName(name, sizeof(name));
    return name;
}

struct ManagerTest : ::testing::Test
{
    void TearDown() override { StopManager(); }
};
} // namespace

TEST_F(ManagerTest, StartsWithTheProjectSettingsAndBuildsTheGroupTree)
{
    AudioManager* m = StartManager("manager-settings.wav",
                                   [](AudioManager& a)
                                   {
                                       a.m_SampleRate = 44100;
                                       a.m_DSPBufferSize = 512;
                                       a.m_VirtualVoiceCount = 100;
                                       a.m_RealVoiceCount = 8;
                                       a.m_Volume = 0.5f;
                                   });
    ASSERT_NE(m->GetFMODSystem(), nullptr);
    ASSERT_NE(m->GetSoundManager(), nullptr);
    EXPECT_EQ(m->GetOutputSampleRate(), 44100);
    EXPECT_EQ(m->GetDSPBufferLength(), 512);
    const AppliedAudioConfiguration& applied = m->GetAppliedConfiguration();
    EXPECT_EQ(applied.sampleRate, 44100);
    EXPECT_EQ(applied.dspBufferSize, 512);
    EXPECT_EQ(applied.virtualVoiceCount, 100);
    EXPECT_EQ(applied.realVoiceCount, 8);

    AudioKit::ChannelGroup* parent = nullptr;
    // Each pair is a chain: the volume-using group is a child of the volume-ignoring one, which
    // hangs from the master group.
    m->GetChannelGroup_FX_UseVolume()->getParentGroup(&parent);
    EXPECT_EQ(GroupName(parent), "FX_IgnoreVol");
    m->GetChannelGroup_FX_IgnoreVolume()->getParentGroup(&parent);
    EXPECT_EQ(parent, m->GetMasterGroup());
    m->GetChannelGroup_NoFX_UseVolume()->getParentGroup(&parent);
    EXPECT_EQ(GroupName(parent), "NoFX_IgnoreVol");
    m->GetChannelGroup_NoFX_IgnoreVolume()->getParentGroup(&parent);
    EXPECT_EQ(parent, m->GetMasterGroup());
    float volume = 0;
    // The project volume is set on the child group only, so sounds attached straight to its parent
    // are not scaled by 0.5.
    m->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.5f);
}

// One awkward start-up setting with what the kit must end up using and the warning, if any, that
// must be logged.
struct FallbackCase
{
    const char* what;
    int speakerMode;
    int sampleRate;
    int expectedSpeakerMode;
    int expectedRate;
    // Null skips the log check; it does not claim that nothing was logged.
    const char* expectedMessage;
};

// Each case starts a manager of its own, which the teardown stops even when an assertion ends the
// test early.
class ManagerFallback : public ::testing::TestWithParam<FallbackCase>
{
    void TearDown() override { StopManager(); }
};

TEST_P(ManagerFallback, StartsAnyway)
{
    const FallbackCase fc = GetParam();
    LogCapture log;
    AudioManager* m = StartManager("manager-fallback.wav",
                                   [&](AudioManager& a)
                                   {
                                       a.m_DefaultSpeakerMode = fc.speakerMode;
                                       a.m_SampleRate = fc.sampleRate;
                                   });
    ASSERT_NE(m->GetFMODSystem(), nullptr) << fc.what;
    // The applied record keeps the settings as set (so that a later change is
    // noticed); the kit runs with the layout it accepted.
    int kitMode = 0;
    m->GetFMODSystem()->getSpeakerMode(&kitMode);
    EXPECT_EQ(kitMode, fc.expectedSpeakerMode) << fc.what;
    // For a requested layout of 6 the kit reports 2 while this record still says 6: the request
    // and the accepted value are kept apart.
    EXPECT_EQ(m->GetAppliedConfiguration().speakerMode, fc.speakerMode) << fc.what;
    EXPECT_EQ(m->GetOutputSampleRate(), fc.expectedRate) << fc.what;
    if (fc.expectedMessage)
    {
        EXPECT_NE(log.Take().find(fc.expectedMessage), std::string::npos) << fc.what;
    }
    EXPECT_NE(m->GetChannelGroup_NoFX_UseVolume(), nullptr);
}

// A sample rate of 0 asks for the device's own, 48000 here, and the rejected 4000 ends at the same
// rate. Only layout 7 is expected to log the stereo fallback.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerFallback,
    ::testing::Values(
        FallbackCase{"defaults use the device rate", 2, 0, 2, 48000, nullptr},
        FallbackCase{"a wider layout than the device takes the device's", 6, 0, 2, 48000, nullptr},
        FallbackCase{"layout 7 is kept and refused, then stereo", 7, 0, 2, 48000,
                     "FMOD could not set speaker mode to the one specified in the project settings. Falling back to "
                     "stereo."},
        FallbackCase{"a rate the kit rejects falls back to the device rate", 2, 4000, 2, 48000, nullptr}));

TEST(ManagerStartUp, NoOutputDriverSelectsTheNoSoundOutputAndKeepsTheTree)
{
    // The auto-detected output on a machine without an audio device has no driver.
    AudioKit::SetDefaultOutput(AudioKit::kOutputAutodetect, nullptr);
    // Built step by step instead of through StartManager, to keep the auto-detected output chosen
    // above. The object gets its ID, its default settings and its place as the global manager
    // before it is awakened, as the awakening brings up the kit.
    auto* m = CreateObjectStorage<AudioManager>(kMemManager, kCreateObjectDefault);
    Object::AssignNewInstanceID(m);
    m->Reset();
    SetGameManager(kManagerAudioManager, m);
    // Has to be set before the manager wakes, because SDL picks its audio driver when audio is
    // opened. The final 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m->AwakeAfterLoad(kAwakeCreatedFromCode);
    ASSERT_NE(m->GetFMODSystem(), nullptr);
    AudioKit::OutputType out;
    m->GetFMODSystem()->getOutput(&out);
    EXPECT_EQ(out, AudioKit::kOutputNoSound);
    // Falling back to no sound still leaves a full group tree, so code that routes sounds into
    // groups needs no special case.
    EXPECT_NE(m->GetChannelGroup_FX_UseVolume(), nullptr);
    StopManager();
}

TEST(ManagerStartUp, DisabledAudioCreatesNoKitObjectAndModuleAnswersNeutrally)
{
    AudioManager* m = StartManager("disabled.wav", [](AudioManager& a) { a.m_DisableAudio = true; });
    EXPECT_EQ(m->GetFMODSystem(), nullptr);
    // The module interface exists even when there is no kit system, and its getters must answer
    // zero instead of reaching for one.
    IAudio* audio = GetAudioInterface();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetDSPClock(), 0u);
    EXPECT_EQ(audio->GetOutputSampleRate(), 0);
    EXPECT_EQ(audio->GetDSPBufferLength(), 0);
    StopManager();
}

// Pushes every listed setting past one end of its range, so each check proves that end only: 0
// virtual voices show the lower limit of 1, and 100000 Hz shows the upper limit of 96000.
TEST(ManagerSettings, ConsistencyCheckClampsEveryRange)
{
    AudioManager* m = StartManager("clamps.wav",
                                   [](AudioManager& a)
                                   {
                                       a.m_VirtualVoiceCount = 0;
                                       a.m_RealVoiceCount = 1000;
                                       a.m_Volume = 2;
                                       a.m_RolloffScale = -1;
                                       a.m_DopplerFactor = 11;
                                       a.m_DefaultSpeakerMode = 0;
                                       a.m_SampleRate = 100000;
                                       a.m_DSPBufferSize = 9000;
                                   });
    EXPECT_EQ(m->m_VirtualVoiceCount, 1);
    EXPECT_EQ(m->m_RealVoiceCount, 255);
    EXPECT_EQ(m->m_Volume, 1.0f);
    EXPECT_EQ(m->m_RolloffScale, 0.0f);
    EXPECT_EQ(m->m_DopplerFactor, 10.0f);
    EXPECT_EQ(m->m_DefaultSpeakerMode, 1);
    EXPECT_EQ(m->m_SampleRate, 96000);
    EXPECT_EQ(m->m_DSPBufferSize, 8192);
    StopManager();
}

TEST_F(ManagerTest, PauseAccountsPausedDSPTicksOnceAndTheMasterDSPCountsTicks)
{
    AudioManager* m = StartManager("pause.wav");
    uint64_t before = GetAudioPluginHostState().dspTick;
    // The count belongs to the process and may already have moved in earlier tests, so only the
    // difference is compared.
    RunAudioTo(4096);
    EXPECT_EQ(GetAudioPluginHostState().dspTick - before, 4096u);
    // Pause and resume are each sent twice on purpose. A repeated pause must not move the start of
    // the interval, and a repeated resume must not add it again.
    m->SetListenerPause(true);
    m->SetListenerPause(true);
    // The argument is the position to run to, not a length: going from 4096 to 8192 while paused
    // gives the 4096 paused ticks expected below.
    RunAudioTo(8192);
    m->SetListenerPause(false);
    m->SetListenerPause(false);
    EXPECT_EQ(m->GetPausedDSPTicks(), 4096u);
    EXPECT_TRUE(m->IsPausedFor(false) == false);
    // The application pause is separate from the listener pause: with the listener running again,
    // it alone makes IsPausedFor(true) answer true.
    m->SetApplicationPause(true);
    EXPECT_TRUE(m->IsPausedFor(true));
    m->SetApplicationPause(false);
}

// The master pass-through is made like a plug-in's effect, with the host
// state as its data: its unit carries an effect state that points there.
TEST_F(ManagerTest, TheMasterPassThroughRunsAsAnEffectOverTheHostState)
{
    AudioManager* m = StartManager("master-effect.wav");
    // The head unit of the master group's chain is the pass-through itself, so all mixed audio
    // runs through it and its tick count follows the output.
    AudioKit::DSP* head = nullptr;
    ASSERT_EQ(m->GetMasterGroup()->getDSPHead(&head), AudioKit::kOK);
    ASSERT_NE(head, nullptr);
    char name[32] = {};
    ASSERT_EQ(head->getInfo(name, nullptr, nullptr, nullptr, nullptr), AudioKit::kOK);
    EXPECT_STREQ(name, "MasterDSP");
    void* user = nullptr;
    ASSERT_EQ(head->getUserData(&user), AudioKit::kOK);
    ASSERT_NE(user, nullptr);
    const auto* state = static_cast<const AudioPluginEffectState*>(user);
    EXPECT_EQ(state->structSize, 80u);
    EXPECT_EQ(state->hostInterface, 66560u);
    // The effect data is the shared host state itself, not a copy, which is why running audio
    // moves the tick count read through GetAudioPluginHostState().
    EXPECT_EQ(state->effectData, static_cast<void*>(&GetAudioPluginHostState()));
    const uint64_t before = GetAudioPluginHostState().dspTick;
    RunAudioTo(2048);
    EXPECT_EQ(GetAudioPluginHostState().dspTick - before, 2048u);
}

TEST_F(ManagerTest, ConfigurationNoticeRecursionStopsAfterTwoLevels)
{
    StartManager("notices.wav");
    // Static so that a lambda without captures can reach it, and zeroed separately because a
    // static keeps its value when the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    AudioManager::s_InvokeOnAudioConfigurationChanged = [](bool)
    {
        ++calls;
        // A handler that changes the configuration again.
        AudioManager* m = GetAudioManagerPtr();
        m->SetOutputDevice(nullptr);
        m->ResetSoundSystem();
    };
    LogCapture log;
    // The reset calls the handler once, the changes made in that handler call it a second time,
    // and further nested changes log the warning instead of calling it again. Without that stop
    // the recursion would not end.
    GetAudioManagerPtr()->ResetSoundSystem();
    // Cleared before the teardown, so that stopping the manager or a later test cannot run this
    // handler.
    AudioManager::s_InvokeOnAudioConfigurationChanged = nullptr;
    EXPECT_EQ(calls, 2);
    EXPECT_NE(log.Take().find("It appears that OnAudioConfigurationChanged is being called recursively"),
              std::string::npos);
}

// A clip that came from a file is read again from it at a reset, so what the
// file says wins over edits made since; a clip made by code keeps its fields
// and gets its sound back.
TEST_F(ManagerTest, AResetReadsAStoredClipAgainFromItsFile)
{
    AudioManager* m = StartManager("reset-reload.wav");
    // Loading a stored clip needs both of these managers; they are destroyed in the reverse order
    // at the end of the test.
    CreateAsyncReadManager();
    CreatePersistentManager();
    std::string wav = kittest::TempPath("reset-reload-clip.wav");
    // 4800 frames at 48000 Hz make 0.1 s, matching the length and frequency written into the
    // prototype.
    kittest::WriteFile(wav, kittest::FloatWav(kittest::Sine(4800, 1, 440.0, 48000, 0.5f), 1, 48000));

    // The prototype is never played. It only supplies the type tree and the object bytes for a
    // one-object file written below.
    auto prototype = ::MakeObject<AudioClip>();
    prototype->Reset();
    prototype->m_Resource.m_Source = wav.c_str();
    prototype->m_Channels = 1;
    prototype->m_Frequency = 48000;
    prototype->m_Length = 0.1f;
    prototype->m_PreloadAudioData = true;
    TypeTree tree = BuildTree(*prototype);
    SerializedFileBuilder builder;
    SerializedFileBuilder::Type type;
    type.classID = AudioClip::s_TypeRecord.classID;
    type.tree = &tree;
    builder.types.push_back(type);
    SerializedFileBuilder::ObjectEntry entry;
    // The lookup further down asks for this same local ID in the written file.
    entry.localID = 1;
    entry.bytes = WriteObject(*prototype);
    builder.objects.push_back(entry);
    std::string filePath = kittest::TempPath("reset-reload.assets");
    kittest::WriteFile(filePath, builder.Build());

    PersistentManager& pm = GetPersistentManager();
    auto* stored = static_cast<AudioClip*>(PPtrToObject(pm.InstanceIDForPathAndLocalID(filePath.c_str(), 1)));
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->IsPersistent());
    EXPECT_TRUE(stored->m_Sound.IsValid());
    // This edit exists in memory only; the file still says 48000, so the value after the reset
    // tells whether the clip was read again.
    stored->m_Frequency = 11025;
    // Given 22050 although the sound file is at 48000, so that a wrong reload of this clip would
    // show as a changed frequency.
    AudioClip* made = MakeClip(wav, 1, 22050, 0.1f);
    EXPECT_TRUE(made->m_Sound.IsValid());

    // Started just before the reset, so that messages from the set-up above cannot affect the
    // check.
    LogCapture log;
    m->ResetSoundSystem();
    EXPECT_EQ(stored->m_Frequency, 48000);
    EXPECT_TRUE(stored->m_Sound.IsValid());
    EXPECT_EQ(made->m_Frequency, 22050);
    EXPECT_TRUE(made->m_Sound.IsValid());
    EXPECT_EQ(log.Take().find("Trying to reload"), std::string::npos);

    // The stored clip is destroyed while the persistent manager it was loaded through still
    // exists.
    Object::DestroyObject(stored);
    DestroyAll();
    DestroyPersistentManager();
    DestroyAsyncReadManager();
}

TEST_F(ManagerTest, SelectingTheCurrentDeviceOrTheDefaultSucceeds)
{
    AudioManager* m = StartManager("devices.wav");
    uint8_t zero[16] = {};
    EXPECT_TRUE(m->SetOutputDevice(zero));
    uint8_t guid[16];
    char name[64];
    // Reads the identifier of driver 0 from the kit rather than assuming one, so the test does not
    // depend on the device. Selecting it succeeds, while an identifier that no driver carries
    // makes SetOutputDevice return false.
    ASSERT_EQ(m->GetFMODSystem()->getDriverInfo(0, name, 64, guid), AudioKit::kOK);
    EXPECT_TRUE(m->SetOutputDevice(guid));
    uint8_t unknown[16] = {9, 9, 9};
    EXPECT_FALSE(m->SetOutputDevice(unknown));
}

struct DeviceChangeCase
{
    const char* what;
    bool currentDeviceGone;               // the current identifier names no driver any more
    AudioKit::Result presentDriverSwitch; // what switching to a present driver returns
    const char* expectedText;
};

// Shares one check between two ways for a device change to fail.
class DeviceChange : public ::testing::TestWithParam<DeviceChangeCase>
{
    void TearDown() override
    {
        // The switch result is a setting of the kit, not of the manager, so it would otherwise
        // make driver switches fail in later tests.
        AudioKit::SetDriverSwitchResult(AudioKit::kOK);
        StopManager();
    }
};

TEST_P(DeviceChange, AFailedSwitchWarnsWithTheKitsTextAndAsksForAReset)
{
    const DeviceChangeCase dc = GetParam();
    AudioManager* m = StartManager("device-change.wav");
    if (dc.currentDeviceGone)
    {
        const uint8_t gone[16] = {0x7E, 0x7E};
        m->SetCurrentDeviceForTests(gone);
    }
    // Set after the manager has started, so that the simulated failure strikes the device change
    // and not the start-up.
    AudioKit::SetDriverSwitchResult(dc.presentDriverSwitch);
    LogCapture log;
    AudioKit::NotifyDeviceListChanged();
    m->Update(); // the kit reports the change from its own update, and the reset follows
    // The kit's text is inserted as it stands, trailing space included, so the first case reads
    // "(Error initializing output device. )".
    const std::string expected = std::string("Default audio device was changed, but the audio system failed to "
                                             "initialize it (") +
                                 dc.expectedText + "). Attempting to reset sound system.";
    EXPECT_NE(log.Take().find(expected), std::string::npos) << dc.what;
    EXPECT_NE(m->GetFMODSystem(), nullptr) << dc.what;
}

// In the second case no kit call fails: no driver matches the current identifier, so the warning
// carries the kit's text for success, "No errors.".
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceChange,
    ::testing::Values(DeviceChangeCase{"the default driver refuses to open", false, AudioKit::kErrOutputInit,
                                       "Error initializing output device. "},
                      DeviceChangeCase{"no driver carries the current identifier", true, AudioKit::kOK, "No errors."}));

// A reverb zone linked into the manager gets a kit reverb, switched on, at
// its position source with its distances and its preset's character (the
// zone's own values past the stored presets); it follows the source each
// frame, is made anew by a reset and goes when it is unlinked.
TEST_F(ManagerTest, AReverbZoneKeepsAKitReverbAtItsPlaceThroughAReset)
{
    const struct
    {
        int32_t preset;
        int room, roomHF;
        float envSize;
    } cases[] = {
        {0, -10000, -10000, 1.0f}, // the silent preset
        {3, -300, -2660, 2.5f},    // 2.5 m, damping 0.8, closed: -4000 x 0.64 - 100
        {18, -1125, -1540, 8.0f},  // 8 m, damping 0.6, enclosure 0.45: -300 - 1500 x 0.55, -4000 x 0.36 - 100
        {30, -1234, -55, 4.25f},   // past the stored presets: the zone's own values
    };
    // Every preset gets a manager, object and zone of its own, so no reverb from one case can
    // affect the next.
    for (const auto& c : cases)
    {
        AudioManager* m = StartManager("reverb-zone.wav");
        GameObject* go = MakeObject("zone", Vector3f(5, 0, 0));
        AudioReverbZoneEntry zone;
        zone.positionSource = go->GetTransformPtr();
        zone.minDistance = 2;
        zone.maxDistance = 8;
        zone.preset = c.preset;
        // The zone's own values are set in every case, though only preset 30 may use them: preset
        // 18 must still give a Room of -1125 and not -1234.
        zone.userProperties.Room = -1234;
        zone.userProperties.RoomHF = -55;
        zone.userProperties.EnvSize = 4.25f;
        // The manager is handed the address of a local entry, so the zone must be unlinked before
        // the entry goes out of scope at the end of the loop body.
        m->AddReverbZone(&zone);
        ASSERT_NE(zone.reverb, nullptr);
        bool active = false;
        ASSERT_EQ(zone.reverb->getActive(&active), AudioKit::kOK);
        EXPECT_TRUE(active);
        AudioKit::ReverbProperties p{};
        ASSERT_EQ(zone.reverb->getProperties(&p), AudioKit::kOK);
        EXPECT_EQ(p.Room, c.room) << c.preset;
        EXPECT_EQ(p.RoomHF, c.roomHF) << c.preset;
        EXPECT_FLOAT_EQ(p.EnvSize, c.envSize) << c.preset;

        // Moved away from the starting point (5, 0, 0), so the position read back shows that
        // Update() passed on the new place. The distances must stay 2 and 8.
        go->GetTransformPtr()->SetPosition(Vector3f(6, 1, 0));
        m->Update();
        AudioKit::Vector where{};
        float near = 0, far = 0;
        ASSERT_EQ(zone.reverb->get3DAttributes(&where, &near, &far), AudioKit::kOK);
        EXPECT_EQ(where.x, 6.0f);
        EXPECT_EQ(where.y, 1.0f);
        EXPECT_EQ(near, 2.0f);
        EXPECT_EQ(far, 8.0f);

        m->ResetSoundSystem();
        ASSERT_NE(zone.reverb, nullptr) << "made anew on the new system";
        // The kit reverb of the old system is gone after the reset; reading the properties through
        // the new one shows that it works and that the preset was applied again.
        ASSERT_EQ(zone.reverb->getProperties(&p), AudioKit::kOK);
        EXPECT_EQ(p.Room, c.room);
        m->RemoveReverbZone(&zone);
        EXPECT_EQ(zone.reverb, nullptr);
        StopManager();
    }
}

// Checks first that the module's steps are in the frame table before this test starts a manager,
// then that the fixed step does nothing outside play mode.
TEST(AudioModuleSteps, InstallsItsThreeStepsAndGatesThem)
{
    EXPECT_EQ(gFrameSteps.audioFixedUpdate, &AudioFixedUpdateStep);
    EXPECT_EQ(gFrameSteps.audioUpdate, &AudioUpdateStep);
    EXPECT_EQ(gFrameSteps.audioLateUpdate, &AudioAfterRenderStep);
    ASSERT_NE(GetAudioInterface(), nullptr);

    AudioManager* m = StartManager("steps.wav");
    GameObject* go = MakeObject("listener", Vector3f(0, 0, 0));
    CoreString error;
    auto* listener = static_cast<AudioListener*>(AddComponent(*go, &AudioListener::s_TypeRecord, nullptr, &error));
    ASSERT_NE(listener, nullptr);
    // In this mode the listener's velocity is worked out in the fixed step, the one this test
    // calls.
    listener->m_VelocityUpdateMode = kVelocityUpdateFixed;
    AudioHostServices& host = GetAudioHostServices();
    // An inverse delta of 10 stands for a step of 0.1 s, so a move of one unit gives a velocity of
    // 1 x 10 = 10.
    host.inverseDeltaTime = [] { return 10.0f; };
    host.isInPlayModeThisFrame = [] { return false; };
    go->GetTransformPtr()->SetPosition(Vector3f(1, 0, 0));
    AudioFixedUpdateStep();
    EXPECT_EQ(listener->GetVelocity().x, 0.0f); // not in play mode: no fixed pass
    host.isInPlayModeThisFrame = [] { return true; };
    // The skipped step must not have taken in the new position either: the move from 0 to 1 is
    // still seen as new here, which gives 10 and not 0.
    AudioFixedUpdateStep();
    EXPECT_FLOAT_EQ(listener->GetVelocity().x, 10.0f);
    // The services are shared by the process, so the defaults are put back before the manager
    // stops and other tests run.
    host = AudioHostServices();
    (void)m;
    StopManager();
}
