// Clips and sources: kit modes per load type, attenuation curves, spread,
// doppler, reverb levels, and playback heard in the WAV output (volume, two
// sources, one-shots, scheduling on the DSP clock, pause and resume).
#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/physics/Rigidbody.h"
#include "tests/Modules/Audio/Public/AudioTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace audiotest;
using namespace kittest;

namespace
{
// One row of the ClipMode table. The whole mode word is compared for equality with expected, so a
// stray extra flag fails a row just as a missing one does.
struct ModeCase
{
    const char* what;
    int channels;
    float length;
    int loadType;
    int compression;
    bool tracker;
    bool background;
    uint32_t expected;
};

class ClipMode : public ::testing::TestWithParam<ModeCase>
{
};

struct SourceTest : ::testing::Test
{
    AudioManager* manager = nullptr;
    std::string clipPath;
    // One second of mono 440 Hz at amplitude 0.5. SetUp writes the same samples to clipPath, so a
    // test can compare the mixed output with sine[i] directly.
    std::vector<float> sine;

    void SetUp() override
    {
        manager = StartManager("source.wav");
        sine = Sine(48000, 1, 440.0, 48000, 0.5f);
        clipPath = TempPath("source-clip.wav");
        WriteFile(clipPath, FloatWav(sine, 1, 48000));
    }
    void TearDown() override
    {
        // Tests install lambdas in the host services, and those are global, so they are put back
        // to defaults here. For a test that used FinishOutput, the StopManager below is the second
        // one.
        GetAudioHostServices() = AudioHostServices();
        StopManager();
    }
    // Ends the run and returns the recorded samples as interleaved stereo: frame i has its left
    // sample at index i * 2. The manager is stopped before the file is read, and the name must
    // match the one SetUp gives StartManager. Objects made by the test are destroyed here, so
    // sources and clips must not be touched afterwards.
    std::vector<int16_t> FinishOutput()
    {
        std::string path = TempPath("source.wav");
        DestroyAll();
        StopManager();
        return ReadWav16(path);
    }
    // Builds a source that stays silent until the test plays it. The play-on-awake fields are
    // written again after Reset, because Reset puts settings back to their defaults. The clip goes
    // in last and may be null, for tests that need just the computed parameters or one-shots.
    AudioSource* MakeSource(GameObject* go, AudioClip* clip)
    {
        CoreString error;
        auto* s = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
        s->SetPlayOnAwake(false);
        // A 2D source: no distance or panning from the listener.
        s->Reset();
        s->m_PlayOnAwake = false;
        s->m_PlayOnAwakePending = false; // added without a listener: the play-on-awake waited for an update
        s->SetAudioClip(clip);
        return s;
    }
};
} // namespace

TEST_P(ClipMode, FollowsTheLoadTypeRules)
{
    const ModeCase mc = GetParam();
    StartManager("clip-mode.wav");
    LogCapture log;
    AudioClip* clip = MakeClip("", mc.channels, 44100, mc.length, mc.loadType);
    // ComputeSoundMode works from the clip's fields, so the ones MakeClip does not take are filled
    // in before the call.
    clip->m_CompressionFormat = mc.compression;
    clip->m_IsTrackerFormat = mc.tracker;
    clip->m_LoadInBackground = mc.background;
    EXPECT_EQ(clip->ComputeSoundMode(), mc.expected) << mc.what;
    // A tracker clip cannot load in the background: the request is dropped with a message. Its
    // table row therefore lacks the 0x10000 bit that the plain background row has.
    if (mc.tracker && mc.background)
    {
        EXPECT_NE(log.Take().find("background loading of tracked music files is not supported"), std::string::npos);
    }
    StopManager();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipMode,
    ::testing::Values(ModeCase{"short stereo stream is compressed in memory", 2, 0.3f, 2, 1, false, false,
                               0x52 | 0x200},
                      ModeCase{"6-channel compressed clip streams", 6, 3.0f, 1, 1, false, false, 0x52 | 0x80},
                      ModeCase{"6-channel PCM stays in memory", 6, 3.0f, 1, 0, false, false, 0x52 | 0x200},
                      ModeCase{"tracker in background", 2, 3.0f, 0, 0, true, true, 0x52 | 0x4000 | 0x100},
                      ModeCase{"format 8 uses the hardware base", 2, 3.0f, 0, 8, false, false, 0x32 | 0x100},
                      ModeCase{"background load is non-blocking", 1, 3.0f, 0, 0, false, true, 0x52 | 0x10000 | 0x100}));

TEST_F(SourceTest, ClipWithoutSourceGetsNoSoundAndKeepsItsLength)
{
    AudioClip* clip = MakeClip("", 1, 48000, 2.5f);
    clip->LoadAudioData();
    // The load leaves the handle invalid, yet the length still comes back as the 2.5 seconds given
    // to MakeClip. Code asking for a clip's length must not need a loaded sound.
    EXPECT_FALSE(clip->m_Sound.IsValid());
    EXPECT_FLOAT_EQ(clip->GetLengthSeconds(), 2.5f);
}

TEST_F(SourceTest, ClipLoadTypesGiveTheirKitSounds)
{
    for (int loadType : {0, 1, 2})
    {
        AudioClip* clip = MakeClip(clipPath, 1, 48000, 1.0f, loadType);
        clip->m_PreloadAudioData = true;
        clip->LoadAudioData();
        // The handle is dereferenced on the next line, so an invalid one has to end the test here.
        ASSERT_TRUE(clip->m_Sound.IsValid()) << loadType;
        uint32_t mode = clip->m_Sound->m_Mode;
        uint32_t expected = loadType == 0   ? AudioKit::kModeCreateSample
                            : loadType == 1 ? AudioKit::kModeCreateCompressedSample
                                            : AudioKit::kModeCreateStream;
        // A mask test, unlike the equality in ClipMode: the mode carries other bits too, and this
        // test is about how the sound is created.
        EXPECT_TRUE(mode & expected) << loadType;
        EXPECT_EQ(clip->m_Sound.GetLoadState(), SoundHandle::kLoaded);
        EXPECT_FLOAT_EQ(clip->m_Sound.GetLengthMS(), 1000.0f);
    }
}

// One row: the first four fields configure the manager and the source, then
// ComputeAttenuation(distance) must give expected.
struct AttenuationCase
{
    int mode;
    float minDistance, maxDistance, rolloffScale, distance, expected;
};

class Attenuation : public ::testing::TestWithParam<AttenuationCase>
{
    void TearDown() override { StopManager(); }
};

TEST_P(Attenuation, FollowsTheRolloffMode)
{
    const AttenuationCase ac = GetParam();
    // The rolloff scale belongs to the manager and not to the source, so it goes in through the
    // setup callback. That is why the manager is started in the test body, where the row is known,
    // and not in a SetUp.
    StartManager("attenuation.wav", [&](AudioManager& m) { m.m_RolloffScale = ac.rolloffScale; });
    GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
    CoreString error;
    auto* s = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
    s->m_RolloffMode = ac.mode;
    s->m_MinDistance = ac.minDistance;
    s->m_MaxDistance = ac.maxDistance;
    EXPECT_NEAR(s->ComputeAttenuation(ac.distance), ac.expected, 1e-6f);
}

// Worked values. Mode 0 fits min / (min + scale * (d - min)): at distance 10 with scale 2 that is
// 1 / (1 + 2 * 9) = 1/19, and below the minimum distance it stays at 1. Mode 1 fits (max - d) /
// (max - min): (10 - 2.5) / 10 = 0.75, and equal distances give 1 at distance 3. Mode 2 with a
// maximum of 0 has no range to scale by and gives 1, as does the unknown mode 7.
INSTANTIATE_TEST_SUITE_P(Cases, Attenuation,
                         ::testing::Values(AttenuationCase{0, 1, 500, 1, 0.5f, 1.0f},
                                           AttenuationCase{0, 1, 500, 1, 10, 0.1f},
                                           AttenuationCase{0, 1, 500, 2, 10, 1.0f / 19.0f},
                                           AttenuationCase{1, 5, 5, 1, 3, 1.0f},
                                           AttenuationCase{1, 0, 10, 1, 2.5f, 0.75f},
                                           // the default custom curve runs from 1 at 0 down to 0 at the max distance
                                           AttenuationCase{2, 1, 0, 1, 3, 1.0f}, AttenuationCase{2, 0, 10, 1, 10, 0.0f},
                                           AttenuationCase{7, 1, 500, 1, 100, 1.0f}));

TEST_F(SourceTest, CacheHoldsSpreadReverbAndDoppler)
{
    GameObject* lgo = MakeObject("listener", Vector3f(0, 0, 0));
    CoreString error;
    AddComponent(*lgo, &AudioListener::s_TypeRecord, nullptr, &error);
    GameObject* go = MakeObject("source", Vector3f(10, 0, 0));
    AudioSource* s = MakeSource(go, nullptr);
    s->m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 1; // fully 3D
    s->m_SpreadCustomCurve.GetKeysForEditing()[0].value = 0.5f;
    // A rate of 100 updates per second means 0.01 seconds between two updates, which turns the
    // small move below into a speed.
    GetAudioHostServices().inverseDeltaTime = [] { return 100.0f; };

    // Mix against expected room level in hundredths of a decibel. For 0.5 it is 2000 * log10(0.5)
    // = -602. Zero has no logarithm and gets the floor of -10000. Above 1 another rule holds: the
    // logarithm of 1.1 would give about 83, but 1000 is expected.
    struct
    {
        float mix;
        int32_t room;
    } reverb[] = {{1.1f, 1000}, {0.5f, -602}, {0.0f, -10000}};
    for (auto r : reverb)
    {
        s->m_ReverbZoneMixCustomCurve.GetKeysForEditing()[0].value = r.mix;
        // The previous pass has already evaluated this curve, and its key was just edited in
        // place, so the cached evaluation is dropped before the next update reads it.
        s->m_ReverbZoneMixCustomCurve.InvalidateCaches();
        s->UpdateParameters();
        EXPECT_EQ(s->GetCache().reverbRoomLevel, r.room) << r.mix;
    }
    // The curve value is a fraction of a full circle: 0.5 * 360 = 180 degrees.
    EXPECT_FLOAT_EQ(s->GetCache().spread, 180.0f);
    EXPECT_FLOAT_EQ(s->GetCache().spatialBlendLevel, 1.0f);
    EXPECT_FLOAT_EQ(s->GetCache().distance, 10.0f);

    // Moving away at 34 units per second.
    go->GetTransformPtr()->SetPosition(Vector3f(10.34f, 0, 0));
    // Velocity is the change of position since the previous update. The loop above left the source
    // at x = 10, so this update sees 0.34 units in 0.01 seconds.
    s->UpdateParameters();
    // With 340 as the speed of sound, a source going away at 34 gives (340 - 34) / 340 = 0.9.
    EXPECT_NEAR(s->GetCache().dopplerPitch, 0.9f, 1e-4f);
}

TEST_F(SourceTest, WithoutListenerDistanceIsZeroAndDopplerOne)
{
    GameObject* go = MakeObject("source", Vector3f(5, 0, 0));
    AudioSource* s = MakeSource(go, nullptr);
    s->m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 1;
    s->UpdateParameters();
    // The source is fully 3D and sits 5 units from the origin, so a distance of 5 here would mean
    // the origin was taken as the listener. With no listener, the neutral values are expected
    // exactly.
    EXPECT_EQ(s->GetCache().distance, 0.0f);
    EXPECT_EQ(s->GetCache().dopplerPitch, 1.0f);
}

TEST_F(SourceTest, ConstructedSourceIsThreeDimensionalAndResetOneIsTwoDimensional)
{
    GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
    CoreString error;
    auto* s = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
    // Components added from code are reset; the constructor's curve is what a
    // freshly constructed record holds.
    auto* raw = CreateObjectStorage<AudioSource>(kMemBaseObject, kCreateObjectDefault);
    // This object has been through its constructor but not through Reset, which is what separates
    // it from s. It was created by hand and is freed by hand on the next line.
    EXPECT_EQ(raw->m_PanLevelCustomCurve.GetKey(0).value, 1.0f);
    Object::DestructAndFree(raw);
    EXPECT_EQ(s->m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
    // These are the start and end keys that the mode 2 rows of the Attenuation table evaluate.
    EXPECT_EQ(s->m_RolloffCustomCurve.GetKeyCount(), 2);
    s->m_MaxDistance = s->m_MinDistance = 3;
    s->CheckConsistency();
    EXPECT_FLOAT_EQ(s->m_MaxDistance, 3 + 1e-6f);
}

TEST_F(SourceTest, PlayedClipIsHeardAtTheSourceVolume)
{
    AudioClip* clip = MakeClip(clipPath, 1, 48000, 1.0f);
    GameObject* go = MakeObject("source", Vector3f(0, 0, 0));
    AudioSource* s = MakeSource(go, clip);
    s->SetVolume(0.5f);
    // Panned hard left, the clip reaches the left channel at its full level, so the expected
    // samples need no panning factor.
    s->m_Pan2D = -1.0f;
    s->Play();
    // The source counts as playing from the call to Play, although no audio has been mixed yet.
    EXPECT_TRUE(s->IsPlaying());
    RunAudioTo(4096);
    EXPECT_TRUE(s->IsPlaying());
    std::vector<int16_t> out = FinishOutput();
    // 4096 stereo frames are 8192 samples. The loop below indexes up to there, so a shorter file
    // must end the test.
    ASSERT_GE(out.size(), 8192u);
    // The first update starts the voice at DSP tick 0.
    for (size_t i = 0; i < 4096; i += 97)
        EXPECT_NEAR(out[i * 2], To16(sine[i] * 0.5f), 1) << i;
}

TEST_F(SourceTest, TwoSourcesSumAndOneShotsEndByThemselves)
{
    std::string shortPath = TempPath("short.wav");
    std::vector<float> blip(1000, 0.25f);
    WriteFile(shortPath, FloatWav(blip, 1, 48000));
    AudioClip* clip = MakeClip(clipPath, 1, 48000, 1.0f);
    AudioClip* shortClip = MakeClip(shortPath, 1, 48000, 1000.0f / 48000);
    AudioSource* a = MakeSource(MakeObject("a", Vector3f(0, 0, 0)), clip);
    // This source has no clip of its own: PlayOneShot brings the clip with it, and the source is
    // not playing any more once the one-shot is over.
    AudioSource* b = MakeSource(MakeObject("b", Vector3f(0, 0, 0)), nullptr);
    a->m_Pan2D = -1.0f;
    b->m_Pan2D = -1.0f;
    a->Play();
    b->PlayOneShot(shortClip, 0.5f);
    EXPECT_EQ(b->GetOneShotCount(), 1u);
    // The blip is 1000 samples long and ends inside this first run. The second run brings an
    // update after the voice has finished, which is when the source can let go of it.
    RunAudioTo(2048);
    RunAudioTo(4096);
    EXPECT_EQ(b->GetOneShotCount(), 0u);
    EXPECT_FALSE(b->IsPlaying());
    std::vector<int16_t> out = FinishOutput();
    for (size_t i = 0; i < 2048; i += 61)
    {
        // The one-shot's own volume scales the blip to 0.25 * 0.5 = 0.125 for its 1000 samples.
        // With the sine's peak of 0.5 the sum reaches at most 0.625, so nothing clips.
        float expected = sine[i] + (i < 1000 ? 0.25f * 0.5f : 0.0f);
        EXPECT_NEAR(out[i * 2], To16(expected), 1) << i;
    }
}

TEST_F(SourceTest, DelayedPlayStartsOnTheDSPClockAfterTheNextUpdate)
{
    // A constant level makes the very first audible sample non-zero. The sine starts at 0 and
    // would hide the exact start.
    std::vector<float> one(48000, 0.5f);
    std::string path = TempPath("ones.wav");
    WriteFile(path, FloatWav(one, 1, 48000));
    AudioClip* clip = MakeClip(path, 1, 48000, 1.0f);
    AudioSource* s = MakeSource(MakeObject("s", Vector3f(0, 0, 0)), clip);
    s->m_Pan2D = -1.0f;
    // The clock is moved off zero first, so that a delay counted from now can be told apart from
    // an absolute time.
    RunAudioTo(1024);
    // Half a second after the clock the next update reads (1024).
    s->Play(-0.5);
    // A source waiting for its start time already counts as playing.
    EXPECT_TRUE(s->IsPlaying());
    // This run's update reads the clock at 1024 and schedules the voice. The next run carries the
    // mix past the start.
    RunAudioTo(2048);
    RunAudioTo(28672);
    std::vector<int16_t> out = FinishOutput();
    // Half a second at 48000 Hz is 24000 ticks, so the first sample is due at frame 25024. The
    // checks below want exact silence one frame earlier and the full level on that frame.
    const size_t start = 1024 + 24000;
    ASSERT_GT(out.size(), (start + 10) * 2);
    EXPECT_EQ(out[(start - 1) * 2], 0);
    EXPECT_EQ(out[start * 2], To16(0.5f));
}

TEST_F(SourceTest, PauseAndPlayResumeWhereTheSourceStopped)
{
    // Each sample has its own value, so an output level tells which part of the clip was playing.
    // One step is half a 16-bit step, which places the position to within about two samples.
    std::vector<float> ramp(48000);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = float(k) / 65536.0f;
    std::string path = TempPath("ramp.wav");
    WriteFile(path, FloatWav(ramp, 1, 48000));
    AudioClip* clip = MakeClip(path, 1, 48000, 1.0f);
    AudioSource* s = MakeSource(MakeObject("s", Vector3f(0, 0, 0)), clip);
    s->m_Pan2D = -1.0f;
    s->Play();
    RunAudioTo(2048);
    s->Pause();
    EXPECT_FALSE(s->IsPlaying());
    RunAudioTo(4096);
    // Play on a paused source continues it. Frame 4096 must carry clip sample 2048, the one after
    // the last heard before the pause. A restart would give sample 0.
    s->Play();
    RunAudioTo(6144);
    std::vector<int16_t> out = FinishOutput();
    EXPECT_EQ(out[2047 * 2], To16(2047.0f / 65536.0f));
    EXPECT_EQ(out[3000 * 2], 0);
    EXPECT_EQ(out[4096 * 2], To16(2048.0f / 65536.0f));
}

TEST_F(SourceTest, DisabledSourceRefusesToPlayAndPitchRejectsNonFiniteValues)
{
    AudioClip* clip = MakeClip(clipPath, 1, 48000, 1.0f);
    AudioSource* s = MakeSource(MakeObject("s", Vector3f(0, 0, 0)), clip);
    LogCapture log;
    // Both values are refused with their own message and the pitch keeps its default of 1.
    s->SetPitch(std::nanf(""));
    s->SetPitch(INFINITY);
    EXPECT_EQ(s->GetPitch(), 1.0f);
    s->SetEnabled(false);
    s->Play();
    std::string text = log.Take();
    EXPECT_NE(text.find("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"), std::string::npos);
    EXPECT_NE(text.find("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"), std::string::npos);
    EXPECT_NE(text.find("Can not play a disabled audio source"), std::string::npos);
}

TEST(ExtensionProperties, ClearingOneNameKeepsTheOthers)
{
    dynamic_array<ExtensionProperty> entries(kMemTempAlloc);
    for (int32_t name : {5, 7, 5, 9})
        entries.push_back({name, name * 10, float(name)});
    // Removal fills the gap with the last entry, so order is not kept: 5, 7, 5, 9 becomes 9, 7, 5
    // and then 9, 7. Code holding an index into the array cannot rely on it after this call.
    ClearExtensionPropertiesOf(entries, 5);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].extensionName, 9);
    EXPECT_EQ(entries[1].extensionName, 7);
}

TEST(AudioTypes, ExtensionsMapToKitTypes)
{
    // Matching ignores case and needs the whole extension, without a dot: "ogg1" is not taken as
    // "ogg" and gives 0, the answer for an unknown extension.
    EXPECT_EQ(GetAudioTypeFromExtension("OGG"), 14);
    EXPECT_EQ(GetAudioTypeFromExtension("mp3"), 13);
    EXPECT_EQ(GetAudioTypeFromExtension("mp2"), 13);
    EXPECT_EQ(GetAudioTypeFromExtension("ogg1"), 0);
    EXPECT_EQ(GetAudioTypeFromExtension("xm"), 21);
}

TEST(ScheduledStart, AbsoluteTimeCountsTheTicksSpentPaused)
{
    // With a buffer of 480 frames, 48000 is exactly 100 buffers, so the paused tick count checked
    // below comes out whole. The SourceTest fixture does not set this size, so the source is
    // prepared by hand here.
    AudioManager* m = StartManager("absolute.wav", [](AudioManager& a) { a.m_DSPBufferSize = 480; });
    std::vector<float> one(4800, 0.5f);
    std::string path = TempPath("absolute-clip.wav");
    WriteFile(path, FloatWav(one, 1, 48000));
    AudioClip* clip = MakeClip(path, 1, 48000, 0.1f);
    GameObject* go = MakeObject("s", Vector3f(0, 0, 0));
    CoreString error;
    auto* s = static_cast<AudioSource*>(AddComponent(*go, &AudioSource::s_TypeRecord, nullptr, &error));
    s->Reset();
    s->m_PlayOnAwake = false;
    s->m_PlayOnAwakePending = false;
    s->SetAudioClip(clip);
    // One second with the listener paused, from the very first DSP tick.
    m->SetListenerPause(true);
    RunAudioTo(48000);
    m->SetListenerPause(false);
    ASSERT_EQ(m->GetPausedDSPTicks(), 48000u);
    // A positive time is absolute, where the negative one in the delayed-play test counts from the
    // current clock. The source's time excludes pauses, so the paused ticks are added back: 2 *
    // 48000 + 48000 = 144000.
    s->Play(2.0);
    // One more buffer, for the update that gives the source its channel.
    RunAudioTo(48480);
    SoundChannelInstance* c = s->GetChannel().GetInstance();
    ASSERT_NE(c, nullptr);
    // Preset to values other than the expected ones, so a getDelay that wrote nothing would fail
    // the checks.
    unsigned hi = 1, lo = 0;
    c->getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 2u * 48000u + 48000u);
    StopManager();
}

// Kit calls the channel update makes are reported with the call as the
// source writes it: a priority the kit refuses (set past the settings check)
// names "channel.setPriority(cache.priority)", and the update goes on.
TEST_F(SourceTest, AChannelUpdateTheKitRefusesIsReportedWithTheSourcesCall)
{
    AudioClip* clip = MakeClip(clipPath, 1, 48000, 1.0f);
    AudioSource* s = MakeSource(MakeObject("refused", Vector3f(0, 0, 0)), clip);
    s->Play(0.0);
    RunAudioTo(480);
    ASSERT_NE(s->GetChannel().GetInstance(), nullptr);
    // Written to the field directly and after the channel exists, so the bad value first reaches
    // the kit in the next update.
    s->m_Priority = 300;
    // Capture begins after the first run, so the text holds messages from the update with the bad
    // priority and none from the start of playback.
    LogCapture log;
    RunAudioTo(960);
    const std::string text = log.Take();
    EXPECT_NE(text.find("Modules/Audio/Public/AudioSource("), std::string::npos) << text;
    EXPECT_NE(text.find(") : Error executing channel.setPriority(cache.priority) (An invalid parameter was passed"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("channel.set3DMinMaxDistance"), std::string::npos) << "the other calls succeeded";
    EXPECT_TRUE(s->IsPlaying());
    s->Stop(true);
}

namespace
{
// The physics interface as far as the source's velocity uses it.
class BodyVelocityPhysics : public IPhysics
{
public:
    // Apart from GetBodyVelocity, the overrides are inert and exist so that the class can be
    // instantiated. They answer false, null or an empty value.
    bool OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, int32_t, OverlapCallback,
                    void*) override
    {
        return false;
    }
    bool GetColliderShape(Orvex::Component*, ColliderShapeDescription&) override { return false; }
    void GetCollidersInChildren(GameObject&, bool, bool, std::vector<Collider*>&) override {}
    void SetBodyState(Rigidbody&, const RigidbodyState&) override {}
    RigidbodyState GetBodyState(Rigidbody&) override { return {}; }
    Vector3f GetBodyVelocity(Rigidbody& body) override
    {
        // Remembers which body was asked about, so the test can tell that the source found the one
        // on its own object.
        asked = &body;
        return velocity;
    }
    Vector3f GetGravity() override { return {}; }
    bool IsBodyKinematic(Rigidbody&) override { return false; }
    void* CreateKitMesh(const Mesh&, bool, bool, float) override { return nullptr; }
    void CookMeshToBytes(const Mesh&, bool, bool, bool, std::vector<uint8_t>&) override {}
    void* CreateKitMeshFromBytes(bool, const void*, uint32_t) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void AutoSyncTransforms() override {}
    bool GetAutoSyncTransforms() override { return false; }
    void SetAutoSyncTransforms(bool) override {}

    Vector3f velocity;
    Rigidbody* asked = nullptr;
};
} // namespace

// A source on a rigid body takes the body's velocity from the physics module
// (which also drives its doppler); one without a body measures its own motion.
TEST_F(SourceTest, ASourceOnARigidBodyTakesTheBodysVelocity)
{
    IPhysics* before = GetPhysicsInterface();
    BodyVelocityPhysics physics;
    physics.velocity = Vector3f(-34, 0, 0);
    SetPhysicsInterface(&physics);
    GameObject* lgo = MakeObject("listener", Vector3f(0, 0, 0));
    CoreString error;
    AddComponent(*lgo, &AudioListener::s_TypeRecord, nullptr, &error);
    GetAudioHostServices().inverseDeltaTime = [] { return 100.0f; };

    GameObject* carried = MakeObject("on a body", Vector3f(10, 0, 0));
    Orvex::Component* body = AddComponent(*carried, &Rigidbody::s_TypeRecord, nullptr, &error);
    ASSERT_NE(body, nullptr) << error.c_str();
    AudioSource* onBody = MakeSource(carried, nullptr);
    GameObject* loose = MakeObject("loose", Vector3f(10, 0, 0));
    AudioSource* free = MakeSource(loose, nullptr);
    // This first update also records the starting position at x = 10. Without it the loose source
    // would have no earlier position to measure its move from.
    for (AudioSource* s : {onBody, free})
    {
        s->m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 1; // fully 3D
        s->UpdateParameters(); // the doppler level takes effect from the next rebuild
    }
    // Both objects make the same move away from the listener while the body reports motion towards
    // it. The opposite doppler results therefore show which velocity was used.
    carried->GetTransformPtr()->SetPosition(Vector3f(10.34f, 0, 0));
    loose->GetTransformPtr()->SetPosition(Vector3f(10.34f, 0, 0));
    onBody->UpdateParameters();
    free->UpdateParameters();

    EXPECT_EQ(physics.asked, reinterpret_cast<Rigidbody*>(body));
    EXPECT_EQ(onBody->GetCache().velocity.x, -34.0f);
    // The listener stands still, so the relative velocity equals the source's own.
    EXPECT_EQ(onBody->GetCache().relativeVelocity.x, -34.0f);
    // Approaching at 34 units per second: (340 + 34) / 340.
    EXPECT_NEAR(onBody->GetCache().dopplerPitch, 1.1f, 1e-4f);
    // Moved 0.34 in a hundredth of a second: away at 34.
    EXPECT_NEAR(free->GetCache().velocity.x, 34.0f, 1e-3f);
    EXPECT_NEAR(free->GetCache().dopplerPitch, 0.9f, 1e-4f);
    SetPhysicsInterface(before);
}
