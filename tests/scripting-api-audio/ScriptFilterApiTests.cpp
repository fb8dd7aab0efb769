// A script behaviour's "OnAudioFilterRead" run by the mix: it is called on
// the mixing thread with the source's block and what it writes is heard; when
// it raises, the exception is reported and the block goes on as it came.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "System/Exception.h"
#include "core/objects/Component.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/core/time/EngineClock.h"
#include "engine/objects/GameObject.h"
#include "tests/support/AudioKitTestSupport.h"
#include "tests/support/LogCapture.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace audiofilterscripts
{
// These three statics are shared between the test thread and the mixing thread, hence the atomics.
// They outlive any one scene, so the FilterScene constructor sets them back before a test reads
// them.
std::atomic<int> s_Calls{0};
std::atomic<bool> s_OnMainThread{false};
std::atomic<bool> s_Raise{false};

class Halver : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Halver)
public:
    void OnAudioFilterRead(Ref<zaltro::Array<float>> data, int32_t channels)
    {
        // Counted before the raise below, so a call that throws still counts as a call.
        ++s_Calls;
        // The flag is only ever set here, not cleared, so a single call on the main thread is
        // enough to fail the check.
        if (CurrentThreadIsMainThread())
            s_OnMainThread = true;
        // Thrown before the loop has touched a sample. That is why the block can be expected
        // unchanged after a raise; throwing halfway would leave it partly halved.
        if (s_Raise)
            zaltro::Throw<System::InvalidOperationException>(u"the filter gave up");
        // The array's length already covers the samples of all channels, so one flat loop reaches
        // them and the channel count is not needed.
        for (int64_t i = 0; i < data->length; ++i)
            (*data)[i] *= 0.5f;
        (void)channels;
    }
};

// A script without a filter callback.
class Quiet : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Quiet)
};
} // namespace audiofilterscripts

// The namespace, class and assembly names here must match the strings FilterScene passes to
// NovaScript::Init, or the script would not resolve to this class.
ZALTRO_CLASS_NAMED(audiofilterscripts::Halver, "AudioScriptFilterTests", "Halver", "AudioScriptFilterTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    // The callback is registered by name. Quiet below registers no such method, and that is the
    // only difference between the two classes that the tests rely on.
    c.Method<&audiofilterscripts::Halver::OnAudioFilterRead>("OnAudioFilterRead");
}

ZALTRO_CLASS_NAMED(audiofilterscripts::Quiet, "AudioScriptFilterTests", "Quiet", "AudioScriptFilterTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}

void AdvanceAudioTestClock(uint64_t nanoseconds);

namespace
{
void AdvanceAudio(uint64_t frames)
{
    // The headless output mixes up to the engine clock at each audio step.
    AudioManager* m = GetAudioManagerPtr();
    // The target is relative to the clock as it stands, so successive calls add up: two calls of
    // two blocks leave at least four blocks mixed.
    const uint64_t target = m->GetDSPClock() + frames;
    while (m->GetDSPClock() < target)
    {
        // Frames to nanoseconds at 48000 Hz, rounded up. For 1024 frames the exact value is
        // 21333333.33, which becomes 21333334; rounded down, the clock would stop just short of
        // the last frame.
        AdvanceAudioTestClock((frames * 1000000000ull + 47999) / 48000);
        AudioUpdateStep();
    }
}

// A speaker playing a constant 0.5 through a source whose game object
// carries the halving script; the mix is written to a WAV file.
struct FilterScene
{
    std::string wav = kittest::TempPath("script-filter.wav");
    AudioManager* m = nullptr;
    AudioClip* clip = nullptr;
    GameObject* go = nullptr;
    AudioSource* source = nullptr;
    NovaScript* script = nullptr;
    NovaBehaviour* behaviour = nullptr;

    explicit FilterScene(const char* scriptClass = "Halver")
    {
        const std::string clipPath = kittest::TempPath("script-filter-clip.wav");
        // One second of mono at 48000 Hz. The channels, frequency and length set on the clip below
        // describe this same file and must change with it.
        kittest::WriteFile(clipPath, kittest::FloatWav(std::vector<float>(48000, 0.5f), 1, 48000));
        // The output is chosen before the manager is created and woken. It is a setting outside
        // the scene, which is why Finish puts it back to autodetect.
        AudioKit::SetDefaultOutput(AudioKit::kOutputWavWriter, wav.c_str());
        m = CreateObjectStorage<AudioManager>(kMemManager, kCreateObjectDefault);
        Object::AssignNewInstanceID(m);
        m->Reset();
        SetGameManager(kManagerAudioManager, m);
        m->AwakeAfterLoad(kAwakeCreatedFromCode);

        clip = CreateObjectStorage<AudioClip>(kMemBaseObject, kCreateObjectDefault);
        Object::AssignNewInstanceID(clip);
        clip->Reset();
        clip->m_Resource.m_Source = clipPath.c_str();
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        clip->AwakeAfterLoad(kAwakeCreatedFromCode);
        go = CreateGameObject("speaker", "Transform", nullptr);
        CoreString error;
        source = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
        source->Reset();
        // Nothing may sound until a test calls Play, since the checks count frames from the start
        // of the written mix.
        source->m_PlayOnAwake = false;
        source->m_PlayOnAwakePending = false;
        // Panned hard left, so the left channel carries the clip at its full level. The checks
        // read only that channel, as out[i * 2].
        source->m_Pan2D = -1.0f;
        source->SetAudioClip(clip);
        script = CreateObjectFromCode<NovaScript>();
        script->Init(CoreString(), CoreString(scriptClass), CoreString("AudioScriptFilterTests"),
                     CoreString("AudioScriptFilterTests.dll"), false);
        // The class is resolved before the behaviour is given the script, and the behaviour has
        // both its game object and its script before it wakes.
        script->ResolveClass();
        behaviour = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
            &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->Reset();
        go->AddComponentInternal(behaviour);
        behaviour->SetScript(script->GetInstanceID());
        behaviour->AwakeAfterLoad(kAwakeCreatedFromCode);
        audiofilterscripts::s_Calls = 0;
        audiofilterscripts::s_Raise = false;
        audiofilterscripts::s_OnMainThread = false;
    }

    // Destroys the scene and answers the mix as written.
    std::vector<int16_t> Finish()
    {
        // The game object goes first, with the source and the behaviour on it, then the script and
        // clip they use, and the manager last. The pointers are not cleared, so call this once per
        // scene; there is no destructor that does it instead.
        if (go)
            Object::DestroyObject(go);
        Object::DestroyObject(script);
        Object::DestroyObject(clip);
        Object::DestroyObject(m);
        SetGameManager(kManagerAudioManager, nullptr);
        AudioKit::SetDefaultOutput(AudioKit::kOutputAutodetect, nullptr);
        return kittest::ReadWav16(wav);
    }

    // Answers false as well when the filter has no DSP; a missing filter fails the expectation.
    bool Bypassed()
    {
        AudioCustomFilter* filter = behaviour->GetExistingAudioFilter();
        bool bypass = false;
        EXPECT_NE(filter, nullptr);
        if (filter && filter->GetDSPIfExists())
            filter->GetDSPIfExists()->getBypass(&bypass);
        return bypass;
    }
};
} // namespace

TEST(ScriptFilterApi, AScriptFilterHalvesTheBlockOnTheMixingThreadAndARaiseIsReported)
{
    FilterScene scene;
    scene.source->Play();
    const uint64_t block = uint64_t(scene.m->GetDSPBufferLength());
    AdvanceAudio(block * 2);
    EXPECT_GT(audiofilterscripts::s_Calls.load(), 0);
    EXPECT_FALSE(audiofilterscripts::s_OnMainThread.load());
    // Capturing starts just before the script begins to raise, so the text found can only come
    // from the two blocks that follow.
    LogCapture log;
    audiofilterscripts::s_Raise = true;
    AdvanceAudio(block * 2);
    EXPECT_NE(log.Take().find("the filter gave up"), std::string::npos);
    audiofilterscripts::s_Raise = false;

    const std::vector<int16_t> out = scene.Finish();
    // Four blocks of two interleaved 16-bit channels make block * 8 samples.
    ASSERT_GE(out.size(), size_t(block) * 8);
    // Halved by the script, then (the script raising) the block as it came;
    // the mix never stops.
    for (size_t i = 0; i < block * 2; i += 37)
        EXPECT_NEAR(out[i * 2], kittest::To16(0.25f), 1) << i;
    // The index counts frames, so frame i of the left channel is sample i * 2. The step of 37
    // samples the range sparsely, and the tolerance of 1 allows for rounding to 16 bits.
    for (size_t i = block * 2; i < block * 4; i += 37)
        EXPECT_NEAR(out[i * 2], kittest::To16(0.5f), 1) << i;
}

TEST(ScriptFilterApi, DisablingTheScriptBypassesItsFilterUntilItIsEnabledAgain)
{
    FilterScene scene;
    // Waking the behaviour makes no filter; it is there only after the source has played and been
    // mixed.
    EXPECT_EQ(scene.behaviour->GetExistingAudioFilter(), nullptr);
    scene.source->Play();
    const uint64_t block = uint64_t(scene.m->GetDSPBufferLength());
    AdvanceAudio(block * 2);
    ASSERT_NE(scene.behaviour->GetExistingAudioFilter(), nullptr);
    EXPECT_EQ(scene.behaviour->GetAudioFilter(), scene.behaviour->GetExistingAudioFilter());
    EXPECT_FALSE(scene.Bypassed());

    scene.behaviour->SetEnabled(false);
    EXPECT_TRUE(scene.Bypassed());
    // Taken after disabling and before the next mix, so any later call would show as a higher
    // count.
    const int callsWhileDisabled = audiofilterscripts::s_Calls.load();
    AdvanceAudio(block * 2);
    EXPECT_EQ(audiofilterscripts::s_Calls.load(), callsWhileDisabled);

    scene.behaviour->SetEnabled(true);
    EXPECT_FALSE(scene.Bypassed());
    AdvanceAudio(block * 2);
    EXPECT_GT(audiofilterscripts::s_Calls.load(), callsWhileDisabled);

    // Destroying the behaviour frees its filter.
    NovaBehaviour* behaviour = scene.behaviour;
    // From here scene.behaviour points to a destroyed object and must not be used; Finish goes
    // through the game object instead.
    Object::DestroyObject(behaviour);
    EXPECT_EQ(GetAudioCustomFilter(behaviour, false), nullptr);

    const std::vector<int16_t> out = scene.Finish();
    ASSERT_GE(out.size(), size_t(block) * 6);
    // Halved, then untouched while the script is disabled, then halved again.
    for (size_t i = 0; i < block * 2; i += 37)
        EXPECT_NEAR(out[i * 2], kittest::To16(0.25f), 1) << i;
    for (size_t i = block * 2; i < block * 4; i += 37)
        EXPECT_NEAR(out[i * 2], kittest::To16(0.5f), 1) << i;
    for (size_t i = block * 4; i < block * 6; i += 37)
        EXPECT_NEAR(out[i * 2], kittest::To16(0.25f), 1) << i;
}

// The behaviour's filter DSP: asking without creating answers only an existing
// filter's DSP; asking with creating makes the filter and its DSP when the
// class filters audio and its game object is active, and nothing otherwise.
TEST(ScriptFilterApi, TheFilterDSPIsMadeOnlyWhenAskedForAndTheBehaviourQualifies)
{
    struct Case
    {
        const char* scriptClass;
        bool active;
        // Whether a filter is expected. Only the first row qualifies: the second fails on its
        // inactive game object, the third on its class.
        bool made;
    };
    const Case cases[] = {
        {"Halver", true, true},
        {"Halver", false, false},
        {"Quiet", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.scriptClass) + (c.active ? " active" : " inactive"));
        FilterScene scene(c.scriptClass);
        if (!c.active)
            scene.go->Deactivate();
        // The asking without creating has to come first, because after GetOrCreateAudioFilterDSP a
        // filter may exist and the check would prove nothing.
        EXPECT_EQ(scene.behaviour->GetAudioFilterDSP(), nullptr) << "nothing is made by asking without creating";
        EXPECT_EQ(scene.behaviour->GetExistingAudioFilter(), nullptr);
        AudioKit::DSP* dsp = scene.behaviour->GetOrCreateAudioFilterDSP();
        EXPECT_EQ(dsp != nullptr, c.made);
        AudioCustomFilter* filter = scene.behaviour->GetExistingAudioFilter();
        EXPECT_EQ(filter != nullptr, c.made);
        if (filter)
        {
            EXPECT_EQ(filter->GetDSPIfExists(), dsp) << "the DSP made is the filter's";
            EXPECT_EQ(scene.behaviour->GetAudioFilterDSP(), dsp);
            EXPECT_EQ(scene.behaviour->GetOrCreateAudioFilterDSP(), dsp) << "made once";
            // Disabling bypasses that DSP, enabling clears it.
            scene.behaviour->SetEnabled(false);
            bool bypass = false;
            dsp->getBypass(&bypass);
            EXPECT_TRUE(bypass);
            scene.behaviour->SetEnabled(true);
            dsp->getBypass(&bypass);
            EXPECT_FALSE(bypass);
        }
        else
        {
            EXPECT_EQ(scene.behaviour->GetAudioFilterDSP(), nullptr);
        }
        // Each round builds its own manager and writes to the same WAV path, so the scene is taken
        // down before the next one starts.
        scene.Finish();
    }
}
