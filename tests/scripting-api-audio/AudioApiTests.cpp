// The audio scripting API driven against the engine's audio module: scripts'
// calls reach real sources and clips, and the manager's update, configuration
// changes, source starts and clip PCM callbacks reach the managed side.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioPluginEffects.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "audio/Audio.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/strings/PropertyNameTable.h"
#include "engine/core/time/EngineClock.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/support/AudioKitTestSupport.h"
#include "tests/support/LeftoverObjects.h"
#include "tests/support/LogCapture.h"

// Declared at global scope on purpose: inside the unnamed namespace below it would name a
// different function, local to this file, and the call in SetUp would not link.
void RegisterAllNativeClasses();

namespace
{
// The time the engine sees, in nanoseconds. It moves only when code in this file adds to it and is
// never set back between tests, so a test has to work with advances, not with absolute times.
uint64_t s_ClockNanoseconds = 0;
uint64_t TestClock()
{
    return s_ClockNanoseconds;
}

// Setup shared by the whole test program: gtest runs SetUp once before the first test and TearDown
// once after the last. The audio manager is not part of it; each test that needs one starts it
// through the fixture.
class AudioApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Modules and classes are registered first, and only then are the type indices and message
        // handler tables built, so a class added to this setup has to be registered above those
        // steps.
        RegisterAudioModule();
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        // Installed before the modules and the scripting runtime start, so that they run on the
        // test clock from the beginning.
        SetEngineClockSource(&TestClock);
        CreateVirtualFileSystem();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        const char* argv[] = {""};
        // A failed assertion leaves SetUp here, before the manager below is created, and gtest
        // then runs no tests.
        ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The names and the array of zeros run in parallel, four of each; when an assembly is
        // added, the count of 4 has to grow with it.
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("OrvexEngine.AudioModule.dll"), CoreString("AudioScriptFilterTests.dll")},
                               dynamic_array<int32_t>(4, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    }
    void TearDown() override
    {
        // Objects the tests left behind go first, while the manager and the scripting runtime
        // still exist; then the manager goes, and the runtime is shut down last.
        DestroyObjectsLeftByTests(GetNovaManagerIfLoaded());
        Object::DestroyObject(GetNovaManagerIfLoaded());
        ShutdownScriptingRuntime();
    }
};
// Registered during static initialisation, before main runs the tests. gtest takes ownership of
// the environment and deletes it, so nothing here may free it; the pointer itself is not read.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new AudioApiEnvironment);

// Fetches the managed wrapper of a native object, creating it if there is none, and views it as T.
// The cast checks nothing, so the caller must name the managed class that belongs to the native
// type.
template <class T> Ref<T> Wrap(Object* native)
{
    return Ref<T>(reinterpret_cast<T*>(GetOrCreateScriptingWrapper(native)));
}

// Runs fn and gives the class name of the managed exception it raised, without a namespace, or a
// fixed text when it returns normally, so that tables can list both outcomes as strings. Any other
// C++ exception passes through and fails the test.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name;
    }
    return "nothing raised";
}

// Fixture that builds native audio objects by hand and cleans them up. Objects listed in `created`
// are destroyed in TearDown, so a test that destroys one of them itself must also take it off the
// list.
class AudioApi : public testing::Test
{
protected:
    void SetUp() override
    {
        // 4800 mono samples at 48000 a second last 0.1 seconds, which is the length, rate and
        // channel count MakeClip sets on its clips.
        kittest::WriteFile(clipPath, kittest::FloatWav(std::vector<float>(4800, 0.25f), 1, 48000));
        // The extension manager's state is static and outlives a test; without the reset, a
        // registration made by one test would still show in the next.
        OrvexEngine::AudioExtensionManager::ResetState();
    }
    void TearDown() override
    {
        // Walking backwards destroys the clips first, since MakeClip appends them and MakeSource
        // puts its game objects at the front. The audio manager is stopped only after all of them
        // are gone.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            Object::DestroyObject(*it);
        created.clear();
        StopManager();
    }

    // Creates the audio manager and puts it in its global slot before waking it. The output and
    // the spatializer name are set beforehand, so both are in place when AwakeAfterLoad runs; the
    // name is also set after Reset so that defaults cannot replace it.
    AudioManager* StartManager(const char* spatializer = "")
    {
        // Output goes to a WAV file instead of a device, so the tests need no sound hardware and
        // the mixed samples can be read back afterwards.
        AudioKit::SetDefaultOutput(AudioKit::kOutputWavWriter, kittest::TempPath("audio-api.wav").c_str());
        auto* m = CreateObjectStorage<AudioManager>(kMemManager, kCreateObjectDefault);
        Object::AssignNewInstanceID(m);
        m->Reset();
        m->m_SpatializerPlugin = spatializer;
        SetGameManager(kManagerAudioManager, m);
        m->AwakeAfterLoad(kAwakeCreatedFromCode);
        return m;
    }
    // May be called more than once: the check for a manager lets TearDown call it after a test
    // that has already stopped its own. The output setting is restored in either case.
    void StopManager()
    {
        if (auto* m = GetAudioManagerPtr())
        {
            Object::DestroyObject(m);
            SetGameManager(kManagerAudioManager, nullptr);
        }
        AudioKit::SetDefaultOutput(AudioKit::kOutputAutodetect, nullptr);
    }
    // Builds a clip over the fixture's WAV file. The fields are filled in before AwakeAfterLoad so
    // that the clip wakes with its source and format known.
    AudioClip* MakeClip()
    {
        auto* clip = CreateObjectStorage<AudioClip>(kMemBaseObject, kCreateObjectDefault);
        Object::AssignNewInstanceID(clip);
        clip->Reset();
        clip->m_Resource.m_Source = clipPath.c_str();
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 0.1f;
        clip->AwakeAfterLoad(kAwakeCreatedFromCode);
        created.push_back(clip);
        return clip;
    }
    // Returns the source component, but records only its game object in `created`, because the
    // component goes with its owner. A test may therefore destroy the source alone without
    // touching the list.
    AudioSource* MakeSource()
    {
        GameObject* go = CreateGameObject("speaker", "Transform", nullptr);
        // Inserted at the front so that the backward walk in TearDown reaches it after every clip.
        created.insert(created.begin(), go);
        CoreString error;
        auto* s = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
        s->SetPlayOnAwake(false);
        return s;
    }

    std::string clipPath = kittest::TempPath("audio-api-clip.wav");
    std::vector<Object*> created;
};

TEST_F(AudioApi, ScriptCallsReachTheSourceAndComeBack)
{
    StartManager();
    AudioSource* native = MakeSource();
    AudioClip* nativeClip = MakeClip();
    Ref<OrvexEngine::AudioSource> source = Wrap<OrvexEngine::AudioSource>(native);
    Ref<OrvexEngine::AudioClip> clip = Wrap<OrvexEngine::AudioClip>(nativeClip);

    // Values are set through the managed wrapper and then read from both sides. 0.25 and 1.5 are
    // exact in binary, so plain equality is enough.
    source->set_volume(0.25f);
    source->set_pitch(1.5f);
    source->set_clip(clip);
    EXPECT_EQ(native->GetVolume(), 0.25f);
    EXPECT_EQ(source->get_volume(), 0.25f);
    EXPECT_EQ(source->get_pitch(), 1.5f);
    EXPECT_EQ(native->GetAudioClip(), nativeClip);
    // The getter has to return the very wrapper object that was set, not a second wrapper around
    // the same native clip.
    EXPECT_TRUE(zaltro::ReferenceEquals(source->get_clip(), clip));
    EXPECT_FLOAT_EQ(clip->get_length(), 0.1f);
    EXPECT_FALSE(clip->get_ambisonic());

    EXPECT_FALSE(source->get_isPlaying());
    source->Play();
    EXPECT_TRUE(native->IsPlaying());
    EXPECT_TRUE(source->get_isPlaying());
    // A paused source reports that it is not playing, and Play has to bring it back just as it
    // starts a stopped one.
    source->Pause();
    EXPECT_FALSE(source->get_isPlaying());
    source->Play();
    EXPECT_TRUE(source->get_isPlaying());
    source->Stop();
    EXPECT_FALSE(source->get_isPlaying());

    source->set_playOnAwake(true);
    EXPECT_TRUE(native->m_PlayOnAwake);
}

TEST_F(AudioApi, PitchThatIsNotFiniteIsRefusedAndAOneShotWithoutAClipIsIgnored)
{
    StartManager();
    Ref<OrvexEngine::AudioSource> source = Wrap<OrvexEngine::AudioSource>(MakeSource());
    source->set_pitch(0.75f);
    LogCapture log;
    source->set_pitch(std::nanf(""));
    source->set_pitch(INFINITY);
    // Both refused values leave the last accepted pitch of 0.75 in place.
    EXPECT_EQ(source->get_pitch(), 0.75f);
    std::string text = log.Take();
    EXPECT_NE(text.find("Attempt to set pitch to NaN value from script ignored!"), std::string::npos);
    EXPECT_NE(text.find("Attempt to set pitch to infinite value from script ignored!"), std::string::npos);
    // Emptied so that the check at the end sees only what PlayOneShot logs, not the two pitch
    // warnings.
    log.messages.clear();

    // A null clip must neither raise nor log. The call is not wrapped in Raised, so a managed
    // exception would fail the test here.
    source->PlayOneShot(Ref<OrvexEngine::AudioClip>());
    EXPECT_FALSE(source->get_isPlaying());
    EXPECT_TRUE(log.Take().empty());
}

// Play's optional delay counts samples at 44100 a second: 44100 warns that it
// is deprecated and starts the clip one second of output after the manager's
// next update; no delay warns of nothing and schedules nothing.
TEST_F(AudioApi, APlayDelayedBySamplesWarnsAndStartsThatManySecondsLater)
{
    AudioManager* m = StartManager();
    const char* kWarning = "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
    const struct
    {
        // Delay in samples at 44100 a second, whether the warning is expected, and the same delay
        // in seconds: 22050 / 44100 = 0.5.
        uint64_t delay;
        bool warns;
        double seconds;
    } cases[] = {{44100, true, 1.0}, {0, false, 0.0}, {22050, true, 0.5}};
    for (const auto& c : cases)
    {
        AudioSource* native = MakeSource();
        native->SetAudioClip(MakeClip());
        Ref<OrvexEngine::AudioSource> source = Wrap<OrvexEngine::AudioSource>(native);
        // A new capture for each case keeps the warning of one case from counting for the next.
        LogCapture log;
        source->Play(c.delay);
        EXPECT_EQ(log.Take().find(kWarning) != std::string::npos, c.warns) << c.delay;
        // The start is scheduled somewhere inside Update, at a clock value the test cannot see.
        // Reading the clock on both sides gives the bounds: the start must lie between before +
        // ticks and after + ticks.
        const uint64_t before = m->GetDSPClock();
        m->Update();
        const uint64_t after = m->GetDSPClock();
        SoundChannelInstance* channel = native->GetChannel().GetInstance();
        ASSERT_NE(channel, nullptr) << c.delay;
        unsigned hi = 0, lo = 0;
        channel->getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
        // The channel reports its start as two 32-bit halves. The high one is widened before the
        // shift, as shifting a 32-bit value by 32 is undefined; hi = 1 and lo = 5 give 4294967301.
        const uint64_t start = uint64_t(hi) << 32 | lo;
        // DSP ticks run at the output rate, not at the 44100 of the argument. With an output of
        // 48000, the 0.5 second case would be 24000 ticks.
        const uint64_t ticks = uint64_t(c.seconds * double(m->GetOutputSampleRate()));
        // A start tick of 0 means that no start time was set on the channel.
        if (c.delay == 0)
            EXPECT_EQ(start, 0u);
        else
        {
            EXPECT_GE(start, before + ticks) << c.delay;
            EXPECT_LE(start, after + ticks) << c.delay;
        }
        source->Stop();
    }
}

// The pitch setter and Play warn before they look for the source: on a
// destroyed source the warning still comes; the pitch refusal then ends
// there, while Play goes on to the null reference.
TEST_F(AudioApi, PitchAndDelayedPlayWarnBeforeTheSourceIsLookedFor)
{
    StartManager();
    AudioSource* native = MakeSource();
    // The wrapper is taken while the source is alive; afterwards the reference still holds the
    // managed object, whose native side is gone.
    Ref<OrvexEngine::AudioSource> destroyed = Wrap<OrvexEngine::AudioSource>(native);
    Object::DestroyObject(native);
    const struct
    {
        const char* what;
        std::function<void(Ref<OrvexEngine::AudioSource>)> call;
        const char* warning;
        // Compared with the result of Raised, so a row that expects no exception uses that
        // function's fixed text.
        const char* raised;
    } cases[] = {
        {"NaN pitch", [](Ref<OrvexEngine::AudioSource> s) { s->set_pitch(std::nanf("")); },
         "Attempt to set pitch to NaN value from script ignored!", "nothing raised"},
        {"infinite pitch", [](Ref<OrvexEngine::AudioSource> s) { s->set_pitch(-INFINITY); },
         "Attempt to set pitch to infinite value from script ignored!", "nothing raised"},
        {"delayed play", [](Ref<OrvexEngine::AudioSource> s) { s->Play(44100); },
         "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
         "NullReferenceException"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Raised([&] { c.call(destroyed); }), c.raised) << c.what;
        EXPECT_NE(log.Take().find(c.warning), std::string::npos) << c.what;
    }
}

TEST_F(AudioApi, EveryCallOnADestroyedSourceOrClipRaisesTheNullReference)
{
    StartManager();
    AudioSource* native = MakeSource();
    AudioClip* nativeClip = MakeClip();
    Ref<OrvexEngine::AudioSource> source = Wrap<OrvexEngine::AudioSource>(native);
    Ref<OrvexEngine::AudioClip> clip = Wrap<OrvexEngine::AudioClip>(nativeClip);
    // A clip that stays alive, so that the one-shot row can fail only because of its source.
    Ref<OrvexEngine::AudioClip> liveClip = Wrap<OrvexEngine::AudioClip>(MakeClip());
    Object::DestroyObject(native);
    // Taken off the list before it is destroyed, or TearDown would destroy it a second time. The
    // source needs no such step because only its game object is listed.
    created.erase(std::find(created.begin(), created.end(), nativeClip));
    Object::DestroyObject(nativeClip);

    // Covers property reads and writes, playback calls and the static start announcement. The last
    // row passes a null reference instead of a destroyed source and must raise the same exception.
    const struct
    {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"volume", [&] { source->get_volume(); }},
        {"pitch", [&] { source->set_pitch(1.0f); }},
        {"play", [&] { source->Play(); }},
        {"pause", [&] { source->Pause(); }},
        {"one-shot", [&] { source->PlayOneShot(liveClip); }},
        {"spatialize", [&] { source->get_spatialize(); }},
        {"extension count", [&] { source->GetNumExtensionProperties(); }},
        {"clip length", [&] { clip->get_length(); }},
        {"clip ambisonic", [&] { clip->get_ambisonic(); }},
        {"source start", [&] { OrvexEngine::AudioSettings::InvokeOnAudioSourcePlay(source); }},
        {"missing source start",
         [&] { OrvexEngine::AudioSettings::InvokeOnAudioSourcePlay(Ref<OrvexEngine::AudioSource>()); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raised(c.call), "NullReferenceException") << c.what;
}

TEST_F(AudioApi, SourcesAndTheListenerHaveNoExtensionProperties)
{
    StartManager();
    Ref<OrvexEngine::AudioSource> source = Wrap<OrvexEngine::AudioSource>(MakeSource());
    EXPECT_EQ(source->GetNumExtensionProperties(), 0);
    // With a count of zero, both index 0 and index 3 are out of range; the reads must still return
    // zero values without raising.
    EXPECT_EQ(source->ReadExtensionName(0).id, 0);
    EXPECT_EQ(source->ReadExtensionPropertyName(3).id, 0);
    EXPECT_EQ(source->ReadExtensionPropertyValue(0), 0.0f);
    // Clearing by an arbitrary name must be accepted although there is nothing to clear.
    source->ClearExtensionProperties(OrvexEngine::PropertyName{7});
    EXPECT_EQ(source->GetNumExtensionProperties(), 0);
}

// The entry points the engine calls by name, found through the module's table.
void CallClipReader(AudioClip* clip, const std::vector<float>& samples)
{
    // The samples are copied into a managed float array of the same length, which is then passed
    // as the single argument. The element size given here must match the one used for the address
    // and the copy.
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().single, sizeof(float), samples.size());
    std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(float)), samples.data(), samples.size() * sizeof(float));
    ManagedCall call(GetOrCreateScriptingWrapper(clip),
                     GetAudioModuleClassHandles().audioClip_InvokePCMReaderCallback_Internal);
    call.AddArray(array);
    // Invoke reports a managed exception through this pointer instead of throwing, so null
    // afterwards means the callback ran to its end.
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
}
void CallClipPosition(AudioClip* clip, int32_t position)
{
    ManagedCall call(GetOrCreateScriptingWrapper(clip),
                     GetAudioModuleClassHandles().audioClip_InvokePCMSetPositionCallback_Internal);
    call.AddInt(position);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
}

TEST_F(AudioApi, ClipCallbacksRunOnlyWhenSet)
{
    StartManager();
    AudioClip* nativeClip = MakeClip();
    Ref<OrvexEngine::AudioClip> clip = Wrap<OrvexEngine::AudioClip>(nativeClip);
    EXPECT_EQ(clip->m_ReadCallback.get(), nullptr);
    EXPECT_EQ(clip->m_PositionCallback.get(), nullptr);
    // Neither callback set: both calls do nothing.
    CallClipReader(nativeClip, {1.0f});
    CallClipPosition(nativeClip, 5);

    std::vector<float> seen;
    // Starts at a value that is never passed in, so a callback that did not run would show.
    int32_t position = -1;
    clip->m_ReadCallback = zaltro::BindLambda<OrvexEngine::AudioClip::PcmReadCallback>(
        [&seen](Ref<zaltro::Array<float>> data)
        {
            for (int64_t i = 0; i < data->length; ++i)
                seen.push_back((*data)[i]);
        });
    clip->m_PositionCallback =
        zaltro::BindLambda<OrvexEngine::AudioClip::PcmPositionCallback>([&position](int32_t p) { position = p; });
    CallClipReader(nativeClip, {0.5f, -0.25f, 1.0f});
    CallClipPosition(nativeClip, 4410);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, -0.25f, 1.0f}));
    EXPECT_EQ(position, 4410);
}

TEST_F(AudioApi, ConfigurationChangeHandlersRunInTheOrderTheyWereAdded)
{
    using Handler = OrvexEngine::AudioSettings::AudioConfigurationChangeHandler;
    std::vector<std::string> calls;
    Ref<Handler> first = zaltro::BindLambda<Handler>(
        [&calls](bool changed) { calls.push_back(std::string("first ") + (changed ? "1" : "0")); });
    Ref<Handler> second = zaltro::BindLambda<Handler>(
        [&calls](bool changed) { calls.push_back(std::string("second ") + (changed ? "1" : "0")); });
    // No handlers: nothing happens.
    OrvexEngine::AudioSettings::InvokeOnAudioConfigurationChanged(true);
    OrvexEngine::AudioSettings::add_OnAudioConfigurationChanged(first);
    OrvexEngine::AudioSettings::add_OnAudioConfigurationChanged(second);

    // The event is static, so the call is built from the method handle alone, without the target
    // object the clip calls need.
    ManagedCall call(GetAudioModuleClassHandles().audioSettings_InvokeOnAudioConfigurationChanged);
    call.AddBool(true);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    // With the first handler removed, the second announcement reaches only the other one, which
    // gives the three entries checked below.
    OrvexEngine::AudioSettings::remove_OnAudioConfigurationChanged(first);
    OrvexEngine::AudioSettings::InvokeOnAudioConfigurationChanged(false);
    // The event outlives the test while both handlers capture the local `calls`, so none may stay
    // subscribed after this point.
    OrvexEngine::AudioSettings::remove_OnAudioConfigurationChanged(second);

    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "second 0"}));
}

// A plug-in description with static lifetime, because the delivery function hands out its address.
// Its name must equal the one the test passes to StartManager, or the configured spatializer is
// not found.
AudioPluginEffectDefinition s_RoomSpatializer = []
{
    AudioPluginEffectDefinition d{};
    d.structSize = 136;
    d.paramStructSize = 64;
    d.flags = kAudioPluginSpatializer;
    std::strcpy(d.name, "Room Spatializer");
    return d;
}();
// Hands out a list of effect pointers and returns how many it holds. The list is static because
// the caller reads it after the function has returned.
int32_t DeliverRoomSpatializer(AudioPluginEffectDefinition*** out)
{
    static AudioPluginEffectDefinition* s_List[] = {&s_RoomSpatializer};
    *out = s_List;
    return 1;
}

TEST_F(AudioApi, TheManagersUpdateRecordsTheConfiguredSpatializerAndNothingElse)
{
    const struct
    {
        bool delivered;
        const char* expect;
    } cases[] = {
        {true, "Room Spatializer"}, {false, ""}, // configured, but no plug-in offers it
    };
    for (const auto& c : cases)
    {
        OrvexEngine::AudioExtensionManager::ResetState();
        // Registered before the manager starts, so that the plug-in is already on offer when the
        // manager wakes with its name configured.
        if (c.delivered)
            RegisterAudioPluginEffectSource(&DeliverRoomSpatializer);
        // Starting point for both passes: nothing is registered and the name id is -1 until the
        // manager's first update.
        EXPECT_FALSE(OrvexEngine::AudioExtensionManager::IsRegistered());
        EXPECT_EQ(OrvexEngine::AudioExtensionManager::GetSpatializerName().id, -1);
        StartManager("Room Spatializer");
        AudioUpdateStep();
        // Registration happens in both passes; only the recorded name depends on whether a plug-in
        // offers the configured one.
        EXPECT_TRUE(OrvexEngine::AudioExtensionManager::IsRegistered());
        EXPECT_EQ(OrvexEngine::AudioExtensionManager::GetSpatializerName().id, GetPropertyNameId(c.expect));
        EXPECT_EQ(OrvexEngine::AudioSettings::GetSpatializerPluginName()->ToUtf8(), c.expect);
        EXPECT_EQ(OrvexEngine::AudioSettings::GetAmbisonicDecoderPluginName()->ToUtf8(), "");
        StopManager();
        // Runs in both passes, after the manager is gone, so the first pass leaves no plug-in
        // behind for the second.
        UnregisterAudioPluginEffectSource(&DeliverRoomSpatializer);
    }
}

TEST_F(AudioApi, AStartedSourceIsAnnouncedToTheManagedSettings)
{
    StartManager();
    AudioSource* native = MakeSource();
    native->SetAudioClip(MakeClip());
    EXPECT_FALSE(OrvexEngine::AudioExtensionManager::IsRegistered());
    // Not spatialized and not ambisonic: the announcement looks nothing up.
    native->Play();
    EXPECT_FALSE(OrvexEngine::AudioExtensionManager::IsRegistered());
    // Stopped first so that the next Play is a new start and is announced again.
    native->Stop(true);
    native->m_Spatialize = true;
    native->Play();
    // No update step has run in this test, so the registration can only come from the announcement
    // made by Play.
    EXPECT_TRUE(OrvexEngine::AudioExtensionManager::IsRegistered());
}

TEST_F(AudioApi, AScriptFedClipIsHeardWithTheSamplesItsCallbackWrites)
{
    StartManager();
    AudioClip* nativeClip = MakeClip();
    // The clip was created over the WAV file; dropping the path and marking the PCM callbacks as
    // set turns it into one whose samples come from the script. The change takes effect with the
    // reload further down.
    nativeClip->m_Resource.m_Source = "";
    AudioClipLegacyData& data = EnsureLegacyData(*nativeClip);
    data.pcmCallbacksSet = true;
    // One second at the clip's 48000 Hz, well beyond the 4096 frames compared at the end.
    data.lengthFrames = 48000;
    data.pcmFormat = AudioKit::kFormatPCMFloat;
    Ref<OrvexEngine::AudioClip> clip = Wrap<OrvexEngine::AudioClip>(nativeClip);
    // Each read continues a ramp of 1/65536 steps from where the last stopped.
    int32_t next = 0;
    int32_t reads = 0;
    clip->m_ReadCallback = zaltro::BindLambda<OrvexEngine::AudioClip::PcmReadCallback>(
        [&next, &reads](Ref<zaltro::Array<float>> out)
        {
            ++reads;
            // `next` carries on across calls, so the ramp does not depend on how many samples each
            // read asks for. It wraps after 4096 samples and peaks at 4095 / 65536, about 0.062.
            for (int64_t i = 0; i < out->length; ++i)
                (*out)[i] = float((next++) % 4096) / 65536.0f;
        });
    ReloadLegacySound(*nativeClip);
    ASSERT_TRUE(nativeClip->m_Sound.IsValid());
    EXPECT_EQ(data.loadStatus, 0);

    AudioSource* native = MakeSource();
    // Reset puts the fields back to their defaults, so play-on-awake is switched off again
    // afterwards and the source starts only at the explicit Play.
    native->Reset();
    native->m_PlayOnAwake = false;
    native->m_PlayOnAwakePending = false;
    // Panned fully left, so the ramp can be checked in one output channel.
    native->m_Pan2D = -1.0f;
    native->SetAudioClip(nativeClip);
    native->Play();
    AudioManager* m = GetAudioManagerPtr();
    // The time of 4096 frames at 48000 Hz, rounded up: 85333333.3 becomes 85333334 ns. Rounded
    // down, the clock would fall just short of tick 4096 and the check below would see 4095.
    s_ClockNanoseconds += (4096ull * 1000000000ull + 47999) / 48000;
    AudioUpdateStep();
    EXPECT_GE(m->GetDSPClock(), 4096u);
    EXPECT_GT(reads, 0);
    // The callback captures locals of this test, so it is detached before the clip is torn down.
    clip->m_ReadCallback = nullptr;
    // The same cleanup as TearDown, done early because the WAV file is read only after the manager
    // has stopped. Clearing the list keeps TearDown from destroying the objects again.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        Object::DestroyObject(*it);
    created.clear();
    StopManager();
    // Samples are interleaved in stereo, so 4096 frames take 8192 values and frame i has its left
    // sample at index i * 2.
    std::vector<int16_t> out = kittest::ReadWav16(kittest::TempPath("audio-api.wav"));
    ASSERT_GE(out.size(), 2u * 4096u);
    // The voice starts at tick 0; the left channel carries the ramp.
    for (size_t i = 0; i < 4096; i += 61)
        EXPECT_NEAR(out[i * 2], kittest::To16(float(i % 4096) / 65536.0f), 1) << i;
}

// Needs no fixture, since the handles are plain values and the node addresses are made up and only
// compared.
TEST(AudioPlayables, WrappersCompareByNodeAndVersion)
{
    using OrvexEngine::Audio::AudioClipPlayable;
    using OrvexEngine::Playables::PlayableHandle;
    // Equality needs both the node and the version to match, so the same node with version 4
    // instead of 3 is a different handle. The last row requires node 0 with version 10 to equal
    // the null handle.
    const struct
    {
        PlayableHandle a, b;
        bool equal;
    } cases[] = {
        {{0x1000, 3}, {0x1000, 3}, true},
        {{0x1000, 3}, {0x1000, 4}, false},
        {{0x1000, 3}, {0x2000, 3}, false},
        {{0, 10}, PlayableHandle::get_Null(), true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AudioClipPlayable{c.a}.Equals(AudioClipPlayable{c.b}), c.equal);
        EXPECT_EQ(PlayableHandle::Equal(c.a, c.b), c.equal);
    }
    // The hash is the node XOR the version, here 0x1003. The outer parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ((PlayableHandle{0x1000, 3}.GetHashCode()), 0x1000 ^ 3);
}
} // namespace

// Moves the engine clock the headless output follows (other files of this suite).
void AdvanceAudioTestClock(uint64_t nanoseconds)
{
    // Defined outside the unnamed namespace so that other files can link to it, while the counter
    // itself stays private to this one. It only moves the time; the script-fed clip test follows
    // its own advance with an AudioUpdateStep.
    s_ClockNanoseconds += nanoseconds;
}
