// Script filters: a behaviour that filters audio sees each block of its
// source on the mixing thread and its processed samples are heard; one that
// raises is reported, its block passes unchanged and the mix goes on.
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/threads/ThreadId.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace audiotest;
using namespace kittest;

// A behaviour standing in for a script class with "OnAudioFilterRead".
class FilterTestBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(FilterTestBehaviour, Behaviour)
public:
    FilterTestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
ORVEX_DEFINE_OBJECT_CLASS(FilterTestBehaviour, "FilterTestBehaviour", "", 950, false, false)

void RegisterAudioTestClasses()
{
    TypeRegistry::RegisterType({&FilterTestBehaviour::s_TypeRecord});
}

namespace
{
struct Seen
{
    std::atomic<int> calls{0};
    std::atomic<bool> offMainThread{true};
    std::atomic<int> count{0};
    std::atomic<int> channels{0};
    std::atomic<float> first{0};
    std::atomic<bool> raise{false};
    std::atomic<bool> generate{false};
} s_Seen;

bool IsFilterBehaviour(Behaviour* b)
{
    return b && b->GetTypeRecord() == &FilterTestBehaviour::s_TypeRecord;
}

bool DoubleSamples(Behaviour*, float* samples, int count, int channels)
{
    s_Seen.calls++;
    if (CurrentThreadIsMainThread())
        s_Seen.offMainThread = false;
    s_Seen.count = count;
    s_Seen.channels = channels;
    s_Seen.first = samples[0];
    if (s_Seen.raise)
    {
        LogReport("NullReferenceException in OnAudioFilterRead", 0, "", 0, kLogModeError);
        return false;
    }
    for (int i = 0; i < count; ++i)
        samples[i] = s_Seen.generate ? 0.125f : samples[i] * 2.0f;
    return true;
}

struct ScriptFilter : ::testing::Test
{
    AudioScriptFilterHooks saved;
    void SetUp() override
    {
        saved = GetAudioScriptFilterHooks();
        AudioScriptFilterHooks& hooks = GetAudioScriptFilterHooks();
        hooks = AudioScriptFilterHooks();
        hooks.hasFilterRead = &IsFilterBehaviour;
        hooks.invokeFilterRead = &DoubleSamples;
        s_Seen.calls = 0;
        s_Seen.raise = false;
        s_Seen.generate = false;
        s_Seen.offMainThread = true;
        StartManager("filter.wav");
    }
    void TearDown() override
    {
        GetAudioScriptFilterHooks() = saved;
        StopManager();
    }
    // A source on a new object that plays only when told, with the script
    // filter's behaviour beside it.
    struct SourceAndFilter
    {
        AudioSource* source;
        Behaviour* behaviour;
    };
    static SourceAndFilter QuietSourceWithFilter()
    {
        GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
        CoreString error;
        auto* source = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
        source->Reset();
        source->m_PlayOnAwake = false;
        source->m_PlayOnAwakePending = false; // added without a listener: the play-on-awake waited for an update
        auto* behaviour =
            static_cast<Behaviour*>(AddComponent(*go, &FilterTestBehaviour::s_TypeRecord, nullptr, &error));
        return {source, behaviour};
    }
};
} // namespace

TEST_F(ScriptFilter, SeesTheSourceBlocksOnTheMixingThreadAndIsHeard)
{
    std::vector<float> quarter(48000, 0.25f);
    std::string path = TempPath("filter-clip.wav");
    WriteFile(path, FloatWav(quarter, 1, 48000));
    AudioClip* clip = MakeClip(path, 1, 48000, 1.0f);
    GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
    CoreString error;
    auto* source = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
    source->Reset();
    source->m_PlayOnAwake = false;
    source->m_PlayOnAwakePending = false; // added without a listener: the play-on-awake waited for an update
    source->m_Pan2D = -1.0f;
    source->SetAudioClip(clip);
    ASSERT_NE(AddComponent(*go, &FilterTestBehaviour::s_TypeRecord, nullptr, &error), nullptr);
    source->Play();
    RunAudioTo(2048);
    EXPECT_GT(s_Seen.calls.load(), 0);
    EXPECT_TRUE(s_Seen.offMainThread.load());
    EXPECT_EQ(s_Seen.channels.load(), 2);
    EXPECT_EQ(s_Seen.count.load(), 2 * GetAudioManagerPtr()->GetDSPBufferLength());
    EXPECT_FLOAT_EQ(s_Seen.first.load(), 0.25f);

    LogCapture log;
    s_Seen.raise = true;
    RunAudioTo(4096);
    EXPECT_NE(log.Take().find("NullReferenceException in OnAudioFilterRead"), std::string::npos);
    std::string wav = TempPath("filter.wav");
    DestroyAll();
    StopManager();
    std::vector<int16_t> out = ReadWav16(wav);
    ASSERT_GE(out.size(), 4096u * 2);
    EXPECT_EQ(out[100 * 2], To16(0.5f));   // doubled by the script
    EXPECT_EQ(out[3000 * 2], To16(0.25f)); // the script raised: the block as it came
}

// A script filter added to an object whose source already has its groups
// joins the source's chain at once, on the wet group.
TEST_F(ScriptFilter, AFilterAddedBesideASourceJoinsItsChain)
{
    GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
    CoreString error;
    auto* source = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
    source->SetupGroups();
    ASSERT_NE(source->m_wetGroup, nullptr);
    auto* behaviour = static_cast<Behaviour*>(AddComponent(*go, &FilterTestBehaviour::s_TypeRecord, nullptr, &error));
    ASSERT_NE(behaviour, nullptr);
    AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, false);
    ASSERT_NE(filter, nullptr) << "the added component re-applied the chain";
    AudioKit::DSP* head = nullptr;
    ASSERT_EQ(source->m_wetGroup->getDSPHead(&head), AudioKit::kOK);
    EXPECT_EQ(head, filter->GetDSPIfExists());
}

TEST_F(ScriptFilter, DisabledBehaviourPassesNothingToTheScript)
{
    GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
    CoreString error;
    auto* source = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
    auto* behaviour = static_cast<Behaviour*>(AddComponent(*go, &FilterTestBehaviour::s_TypeRecord, nullptr, &error));
    behaviour->SetEnabled(false);
    source->SetupGroups();
    source->ApplyFilters();
    AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, false);
    ASSERT_NE(filter, nullptr);
    bool bypass = false;
    filter->GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    RunAudioTo(2048);
    EXPECT_EQ(s_Seen.calls.load(), 0);
    DestroyAudioCustomFilter(behaviour);
    DestroyAudioCustomFilter(behaviour); // no filter: nothing happens
    EXPECT_EQ(GetAudioCustomFilter(behaviour, false), nullptr);
}

TEST_F(ScriptFilter, AFilterOutlivesTheSoundLayerThatMadeItsUnit)
{
    GameObject* go = CreateGameObject("filter host", "Transform", nullptr);
    CoreString error;
    auto* behaviour = static_cast<Behaviour*>(AddComponent(*go, &FilterTestBehaviour::s_TypeRecord, nullptr, &error));
    AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, true);
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->GetDSP(), nullptr);
    // The sound layer closes while the behaviour lives: the filter's unit goes
    // with it, and a new layer gives the filter a new one.
    StopManager();
    StartManager("filter.wav");
    EXPECT_NE(filter->GetDSP(), nullptr);
    StopManager();
    // Destroying the behaviour after the layer closed releases nothing twice.
    ASSERT_TRUE(DestroyObjectWithChecks(go));
    EXPECT_EQ(GetAudioCustomFilter(behaviour, false), nullptr);
    StartManager("filter.wav");
}

TEST_F(ScriptFilter, SourceWithoutClipPlaysItsFirstFilterAsTheSound)
{
    const auto [source, behaviour] = QuietSourceWithFilter();
    ASSERT_NE(behaviour, nullptr);
    s_Seen.generate = true;
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    RunAudioTo(4096);
    EXPECT_GT(s_Seen.calls.load(), 0);
    bool paused = true;
    ASSERT_NE(source->GetChannel().GetInstance(), nullptr);
    ASSERT_NE(source->GetChannel()->GetFMODChannel(), nullptr);
    source->GetChannel()->GetFMODChannel()->getPaused(&paused);
    EXPECT_FALSE(paused);
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    RunAudioTo(8192);
    std::string wav = TempPath("filter.wav");
    DestroyAll();
    StopManager();
    std::vector<int16_t> out = ReadWav16(wav);
    ASSERT_GE(out.size(), 8192u * 2);
    // A stereo generator at the centre: both sides as the script wrote them.
    EXPECT_EQ(out[2000 * 2], To16(0.125f));
    EXPECT_EQ(out[2000 * 2 + 1], To16(0.125f));
    EXPECT_EQ(out[6000 * 2], 0);
}

TEST_F(ScriptFilter, AResetKeepsEachFiltersBypass)
{
    struct BypassCase
    {
        const char* what;
        bool enabled;
        bool bypassSetByTheBehaviour;
    };
    const BypassCase cases[] = {
        {"a disabled behaviour that let its filter run", false, false},
        {"an enabled behaviour that bypassed its filter", true, true},
        {"an enabled behaviour with its filter running", true, false},
    };
    for (const BypassCase& c : cases)
    {
        GameObject* go = MakeObject("filter host", Vector3f(0, 0, 0));
        CoreString error;
        auto* behaviour =
            static_cast<Behaviour*>(AddComponent(*go, &FilterTestBehaviour::s_TypeRecord, nullptr, &error));
        behaviour->SetEnabled(c.enabled);
        AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, true);
        ASSERT_NE(filter, nullptr) << c.what;
        ASSERT_NE(filter->GetDSP(), nullptr) << c.what;
        filter->GetDSP()->setBypass(c.bypassSetByTheBehaviour);
        GetAudioManagerPtr()->ResetSoundSystem();
        ASSERT_NE(filter->GetDSPIfExists(), nullptr) << c.what << ": the reset gives the filter its unit back";
        bool bypass = !c.bypassSetByTheBehaviour;
        filter->GetDSPIfExists()->getBypass(&bypass);
        EXPECT_EQ(bypass, c.bypassSetByTheBehaviour) << c.what;
        DestroyAll();
    }
}

TEST_F(ScriptFilter, DestroyingAFilterThatASourcePlaysStopsTheSource)
{
    const auto [source, behaviour] = QuietSourceWithFilter();
    source->Play(); // no clip: the filter is the sound
    ASSERT_TRUE(source->IsPlaying());
    DestroyAudioCustomFilter(behaviour);
    EXPECT_FALSE(source->IsPlaying());
    RunAudioTo(2048); // the mix goes on without the unit
}

// Disabling a source lets every script filter on its game object give up its
// unit; enabling and playing it again makes the unit anew.
TEST_F(ScriptFilter, DisablingTheSourceReleasesItsFiltersUnits)
{
    const auto [source, behaviour] = QuietSourceWithFilter();
    ASSERT_NE(behaviour, nullptr);
    source->Play();
    AudioCustomFilter* filter = GetAudioCustomFilter(behaviour, false);
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(filter->GetDSPIfExists(), nullptr);

    source->SetEnabled(false);
    EXPECT_EQ(filter->GetDSPIfExists(), nullptr);
    EXPECT_FALSE(source->IsPlaying());

    source->SetEnabled(true);
    source->Play();
    EXPECT_NE(filter->GetDSPIfExists(), nullptr);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);
    RunAudioTo(4096);
}
