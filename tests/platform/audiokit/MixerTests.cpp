// The mixer on exact samples: what a voice contributes at a given volume,
// pitch and pan, how voices and groups sum, when scheduled starts land, and
// that a Vorbis stream plays what libvorbis decodes.
#include "tests/support/AudioKitTestSupport.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>

using namespace AudioKit;
using namespace kittest;

namespace
{
// Flags for tests that need neither 3D placement nor looping from the load. The loop test loads
// with them too and turns looping on later, on the channel.
constexpr uint32_t kSample2D = kModeCreateSample | kMode2D | kModeLoopOff;

// Expected 16-bit sample of a mono voice: x x volume x the pan law.
int16_t MonoLeft(double x, double volume, double pan)
{
    // Pan -1..1 maps to an angle of 0..pi/2. Pan -1 gives cos 0 = 1, pan 0 gives cos(pi/4) = 0.707
    // and pan 1 gives 0, so x = 0.5 at volume 1 and centre pan is expected as 0.354.
    return To16(float(x * volume * std::cos((pan + 1.0) * M_PI / 4.0)));
}
int16_t MonoRight(double x, double volume, double pan)
{
    // Same angle as the left side, with sine. The squares of the two gains sum to 1, so the power
    // stays constant as a voice moves across.
    return To16(float(x * volume * std::sin((pan + 1.0) * M_PI / 4.0)));
}

// Allows one 16-bit step either way, because the expected value is computed in double and the
// mixer may round differently. A bad index ends only this helper, not the calling test, whose loop
// goes on.
void ExpectNear16(const std::vector<int16_t>& got, size_t index, int expected, const char* what)
{
    ASSERT_LT(index, got.size()) << what;
    EXPECT_NEAR(got[index], expected, 1) << what << " at sample " << index;
}

// One parameter set. The pitch must be a whole number because the test picks the expected clip
// frame by index and does not interpolate.
struct VoiceCase
{
    float volume;
    float pan;
    float pitch; // multiple of the clip's rate
};
} // namespace

// Holds no state of its own. Each case builds a fresh system inside the test body.
class MonoVoice : public ::testing::TestWithParam<VoiceCase>
{
};

TEST_P(MonoVoice, GivesTheSineScaledByVolumePanAndPitch)
{
    const VoiceCase vc = GetParam();
    ClockedSystem kit("mono-voice.wav");
    ASSERT_EQ(kit.init, kOK);
    const int frames = 4096;
    // The clip must outlast the fastest case: pitch 3 over 1024 output frames reads up to frame
    // 3069 of 4096, so no case runs into the end.
    std::vector<float> clip = Sine(frames, 1, 440.0, kit.rate, 0.5f);
    Sound* sound = MemorySound(kit.system, FloatWav(clip, 1, kit.rate), kSample2D);
    ASSERT_NE(sound, nullptr);
    Channel* ch = nullptr;
    // Started paused so that volume, pan and frequency are all in place before the first frame is
    // mixed.
    ASSERT_EQ(kit.system->playSound(kChannelFree, sound, true, &ch), kOK);
    ch->setVolume(vc.volume);
    ch->setPan(vc.pan);
    ch->setFrequency(float(kit.rate) * vc.pitch);
    ch->setPaused(false);
    // The argument is an absolute output frame, not an amount to add. Tests that call it
    // repeatedly pass rising totals.
    kit.MixTo(1024);
    std::vector<int16_t> out = kit.Finish();
    // 1024 frames with left and right interleaved make 2048 values, so frame i sits at 2i and 2i +
    // 1.
    ASSERT_EQ(out.size(), 2048u);
    // A step of 37 checks 28 frames spread over the render. At pitch 3, i = 37 is compared with
    // clip frame 111.
    for (int i = 0; i < 1024; i += 37)
    {
        // Integral pitches land on whole frames of the clip.
        double x = clip[size_t(double(i) * vc.pitch)];
        ExpectNear16(out, size_t(i) * 2, MonoLeft(x, vc.volume, vc.pan), "left");
        ExpectNear16(out, size_t(i) * 2 + 1, MonoRight(x, vc.volume, vc.pan), "right");
    }
}

// The cases cover centre, partial and hard pans. At pan -1 the right side is expected silent, and
// at pan 1 the left side is.
INSTANTIATE_TEST_SUITE_P(Cases, MonoVoice,
                         ::testing::Values(VoiceCase{1.0f, 0.0f, 1.0f}, VoiceCase{0.5f, 0.3f, 1.0f},
                                           VoiceCase{0.8f, -1.0f, 1.0f}, VoiceCase{0.25f, 1.0f, 2.0f},
                                           VoiceCase{1.0f, -0.5f, 3.0f}));

TEST(Mixer, HalfPitchInterpolatesBetweenFrames)
{
    ClockedSystem kit("half-pitch.wav");
    // A ramp makes linear interpolation exact to check: frame k holds k / 1024.
    std::vector<float> ramp(2048);
    // The ramp climbs to almost 2.0, and the factor 0.25 below brings the clip's peak down to
    // about 0.5.
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = float(k) / 1024.0f;
    std::vector<float> stereo;
    for (float v : ramp)
    {
        // The right side is the negated left, so swapped or blended channels would show up as a
        // wrong sign or as silence.
        stereo.push_back(v * 0.25f);
        stereo.push_back(-v * 0.25f);
    }
    Sound* sound = MemorySound(kit.system, FloatWav(stereo, 2, kit.rate), kSample2D);
    Channel* ch = nullptr;
    ASSERT_EQ(kit.system->playSound(kChannelFree, sound, false, &ch), kOK);
    // The voice is already running here, so the check from frame 0 depends on nothing being mixed
    // before MixTo.
    ch->setFrequency(float(kit.rate) * 0.5f);
    kit.MixTo(512);
    std::vector<int16_t> out = kit.Finish();
    for (int i = 0; i < 512; i += 13)
    {
        // Output frame 13 lies at clip position 6.5, halfway between frames 6 and 7, so v = 6.5 /
        // 1024 x 0.25 = 0.00159. A mixer that picked the nearest frame would miss by half a ramp
        // step.
        double v = (i / 2.0) / 1024.0 * 0.25; // half a frame per output frame
        ExpectNear16(out, size_t(i) * 2, To16(float(v)), "left");
        ExpectNear16(out, size_t(i) * 2 + 1, To16(float(-v)), "right");
    }
}

TEST(Mixer, TwoVoicesSumAndGroupsScaleTheirVoices)
{
    ClockedSystem kit("sum.wav");
    std::vector<float> a = Sine(2048, 2, 300.0, kit.rate, 0.3f);
    std::vector<float> b = Sine(2048, 2, 770.0, kit.rate, 0.2f);
    Sound* sa = MemorySound(kit.system, FloatWav(a, 2, kit.rate), kSample2D);
    Sound* sb = MemorySound(kit.system, FloatWav(b, 2, kit.rate), kSample2D);
    ChannelGroup* half = nullptr;
    ASSERT_EQ(kit.system->createChannelGroup("half", &half), kOK);
    half->setVolume(0.5f);
    Channel* ca = nullptr;
    Channel* cb = nullptr;
    kit.system->playSound(kChannelFree, sa, true, &ca);
    kit.system->playSound(kChannelFree, sb, true, &cb);
    // Moved while still paused, so the group's 0.5 applies from the very first frame.
    cb->setChannelGroup(half);
    ca->setPaused(false);
    cb->setPaused(false);
    kit.MixTo(1024);
    std::vector<int16_t> out = kit.Finish();
    // k counts interleaved values, and the odd step of 29 makes it alternate between left and
    // right. These stereo clips are expected at full level on both sides, without the factor the
    // mono pan law applies at centre.
    for (size_t k = 0; k < 2048; k += 29)
        ExpectNear16(out, k, To16(a[k] + b[k] * 0.5f), "sum");
}

// Two causes of silence are tested together: one voice runs inside a muted group, the other plays
// the same sound but is never unpaused. The comparison is with exact zero, so even a one-step leak
// from either fails.
TEST(Mixer, MutedGroupAndPausedVoiceAreSilent)
{
    ClockedSystem kit("muted.wav");
    std::vector<float> a = Sine(2048, 2, 300.0, kit.rate, 0.3f);
    Sound* sa = MemorySound(kit.system, FloatWav(a, 2, kit.rate), kSample2D);
    ChannelGroup* g = nullptr;
    kit.system->createChannelGroup("muted", &g);
    g->setMute(true);
    Channel* c1 = nullptr;
    Channel* c2 = nullptr;
    kit.system->playSound(kChannelFree, sa, false, &c1);
    // This has to come before MixTo, since the voice starts unpaused and would be heard outside
    // the muted group.
    c1->setChannelGroup(g);
    kit.system->playSound(kChannelFree, sa, true, &c2);
    kit.MixTo(512);
    std::vector<int16_t> out = kit.Finish();
    ASSERT_EQ(out.size(), 1024u);
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
}

TEST(Mixer, ScheduledStartLandsOnTheExactDSPSample)
{
    ClockedSystem kit("scheduled.wav");
    std::vector<float> one(1024, 0.5f);
    Sound* s = MemorySound(kit.system, FloatWav(one, 1, kit.rate), kSample2D);
    Channel* ch = nullptr;
    kit.system->playSound(kChannelFree, s, true, &ch);
    // 3 x 256 + 101 = 869, deliberately off a block boundary. A start rounded to a block would
    // land on 768 or 1024 and fail.
    const uint64_t start = 3 * 256 + 101; // inside the fourth block
    // The 64-bit clock value is passed as a high and a low 32-bit word, here 0 and 869.
    ch->setDelay(kDelayDSPClockStart, unsigned(start >> 32), unsigned(start));
    ch->setPan(-1.0f); // all left: cos(0) = 1
    ch->setPaused(false);
    kit.MixTo(2048);
    std::vector<int16_t> out = kit.Finish();
    for (uint64_t i = 0; i < 2048; ++i)
    {
        // The clip has 1024 frames, so sound is expected on output frames 869 to 1892 and exact
        // zero on both sides of that span.
        int expected = i >= start && i < start + 1024 ? To16(0.5f) : 0;
        ASSERT_EQ(out[i * 2], expected) << "frame " << i;
    }
}

TEST(Mixer, EndDelayStopsOnItsSampleAndTheEndIsReportedOnUpdate)
{
    ClockedSystem kit("end-delay.wav");
    // 4096 frames is far more than the 512 mixed, so only the end delay can finish this voice.
    std::vector<float> one(4096, 0.25f);
    Sound* s = MemorySound(kit.system, FloatWav(one, 1, kit.rate), kSample2D);
    Channel* ch = nullptr;
    kit.system->playSound(kChannelFree, s, true, &ch);
    // The callback has no captures, so it counts through a static. The count is cleared by a
    // separate statement because the initialiser runs only once per process.
    static int ends = 0;
    ends = 0;
    ch->setCallback(
        [](Channel*, ChannelCallbackType type, void*, void*) -> Result
        {
            // Adds 1 for an end report and 0 for other callback types.
            ends += type == kChannelCallbackEnd;
            return kOK;
        });
    // The end clock is the first silent frame: 299 is still heard and 300 is not.
    ch->setDelay(kDelayDSPClockEnd, 0, 300);
    ch->setPan(-1.0f);
    ch->setPaused(false);
    kit.MixTo(512);
    bool playing = true;
    EXPECT_EQ(ch->isPlaying(&playing), kErrInvalidHandle); // reported and freed by that update
    EXPECT_EQ(ends, 1);
    std::vector<int16_t> out = kit.Finish();
    EXPECT_EQ(out[299 * 2], To16(0.25f));
    EXPECT_EQ(out[300 * 2], 0);
}

TEST(Mixer, PauseAndResumeKeepThePosition)
{
    ClockedSystem kit("pause.wav");
    std::vector<float> ramp(4096);
    // The level of each ramp frame names its index, so the output shows which clip frame was
    // played.
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = float(k) / 8192.0f;
    Sound* s = MemorySound(kit.system, FloatWav(ramp, 1, kit.rate), kSample2D);
    Channel* ch = nullptr;
    kit.system->playSound(kChannelFree, s, true, &ch);
    ch->setPan(-1.0f);
    ch->setPaused(false);
    kit.MixTo(512);
    ch->setPaused(true);
    kit.MixTo(1024);
    ch->setPaused(false);
    // 1536 frames have been rendered, 512 of them while paused, so the voice has used 1024 frames
    // of its clip.
    kit.MixTo(1536);
    unsigned pos = 0;
    ch->getPosition(&pos, kTimeUnitPCM);
    EXPECT_EQ(pos, 1024u);
    std::vector<int16_t> out = kit.Finish();
    EXPECT_EQ(out[511 * 2], To16(511.0f / 8192.0f));
    EXPECT_EQ(out[700 * 2], 0);
    // Output frame 1024 must carry on with clip frame 512, the one after the last frame heard
    // before the pause. A voice that kept advancing while paused would give frame 1024 here.
    EXPECT_EQ(out[1024 * 2], To16(512.0f / 8192.0f));
    EXPECT_EQ(out[1535 * 2], To16(1023.0f / 8192.0f));
}

TEST(Mixer, LoopingVoiceWrapsAtItsLoopPoints)
{
    ClockedSystem kit("loop.wav");
    std::vector<float> ramp(100);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = float(k) / 128.0f;
    Sound* s = MemorySound(kit.system, FloatWav(ramp, 1, kit.rate), kSample2D);
    // Both loop points are inclusive, so frames 10 to 59 make a loop of 50.
    ASSERT_EQ(s->setLoopPoints(10, kTimeUnitPCM, 59, kTimeUnitPCM), kOK);
    Channel* ch = nullptr;
    kit.system->playSound(kChannelFree, s, true, &ch);
    // The sound was loaded with looping off, so this voice needs the mode set before it starts.
    ch->setMode(kModeLoopNormal);
    ch->setPan(-1.0f);
    ch->setPaused(false);
    kit.MixTo(256);
    std::vector<int16_t> out = kit.Finish();
    for (size_t i = 0; i < 256; ++i)
    {
        // The first pass plays from frame 0 through the lead-in up to 59. After that, output frame
        // 60 gives 10 + 50 % 50 = 10, frame 109 gives 59 and frame 110 wraps to 10 again.
        size_t frame = i < 60 ? i : 10 + (i - 10) % 50;
        ASSERT_EQ(out[i * 2], To16(float(frame) / 128.0f)) << i;
    }
}

TEST(Mixer, ThreeDimensionalVoiceUsesTheRolloffCallbackAndPansTowardItsSide)
{
    ClockedSystem kit("three-d.wav");
    std::vector<float> one(1024, 0.5f);
    Sound* s = MemorySound(kit.system, FloatWav(one, 1, kit.rate), kModeCreateSample | kMode3D | kModeLoopOff);
    // The two return values tell whether the callback was given a real distance: the voice sits 4
    // units along x, so it should get 0.25 and not 1.
    kit.system->set3DRolloffCallback([](Channel*, float distance) { return distance > 0 ? 0.25f : 1.0f; });
    Vector pos{4, 0, 0}; // to the listener's right
    Channel* ch = nullptr;
    kit.system->playSound(kChannelFree, s, true, &ch);
    ch->set3DAttributes(&pos, nullptr);
    ch->set3DPanLevel(1.0f);
    ch->setPaused(false);
    kit.MixTo(256);
    std::vector<int16_t> out = kit.Finish();
    // Gain 0.25, pan +1: left cos(pi/2) = 0, right sin(pi/2) = 1.
    EXPECT_NEAR(out[100 * 2], 0, 1);
    EXPECT_EQ(out[100 * 2 + 1], To16(0.5f * 0.25f));
}

TEST(Mixer, GroupDSPSeesTheBlockAndItsOutputIsHeard)
{
    ClockedSystem kit("dsp.wav");
    std::vector<float> one(2048, 0.5f);
    Sound* s = MemorySound(kit.system, FloatWav(one, 1, kit.rate), kSample2D);
    // The read callback has no captures, so it reports through statics. Each call overwrites them,
    // leaving the values of the last block the unit processed.
    static float seen = 0;
    static unsigned seenLength = 0;
    DSPDescription d{};
    d.read = [](DSPState*, float* in, float* out, unsigned length, int inch, int) -> Result
    {
        seen = in[0];
        seenLength = length;
        // length counts frames, so the loop covers length x channels interleaved values. The
        // factor -2 turns 0.5 into -1.0, a change of both size and sign that cannot be mistaken
        // for the plain voice.
        for (unsigned i = 0; i < length * unsigned(inch); ++i)
            out[i] = in[i] * -2.0f;
        return kOK;
    };
    DSP* dsp = nullptr;
    ASSERT_EQ(kit.system->createDSP(&d, &dsp), kOK);
    ChannelGroup* master = nullptr;
    kit.system->getMasterChannelGroup(&master);
    master->addDSP(dsp, nullptr);
    Channel* ch = nullptr;
    kit.system->playSound(kChannelFree, s, false, &ch);
    ch->setPan(-1.0f);
    kit.MixTo(256);
    // Bypass begins after exactly one block. Frame 10 therefore shows the processed signal, and
    // frame 300, from the second block, shows the untouched 0.5.
    dsp->setBypass(true);
    kit.MixTo(512);
    std::vector<int16_t> out = kit.Finish();
    EXPECT_FLOAT_EQ(seen, 0.5f);
    EXPECT_EQ(seenLength, 256u);
    EXPECT_EQ(out[10 * 2], To16(-1.0f));
    EXPECT_EQ(out[300 * 2], To16(0.5f));
}

TEST(Mixer, AUnitsWetAndDryPathsMixWhatItMakesWithItsInput)
{
    // A unit that doubles its input sits first in a group's chain, a
    // pass-through after it; the pass-through's input across the doubler is
    // the dry path. Output = wet x 2x + dry x x, and a bypassed doubler hands
    // on (wet + dry) x x.
    const struct
    {
        float wet, dry;
        bool bypass;
        // With an input x of 0.25 the cases give 1 x 0.5 = 0.5, then 0.5 x 0.5 + 0.5 x 0.25 =
        // 0.375, then 1 x 0.25 = 0.25, and bypassed (0.25 + 0.25) x 0.25 = 0.125.
        float expected;
    } cases[] = {{1, 0, false, 0.5f}, {0.5f, 0.5f, false, 0.375f}, {0, 1, false, 0.25f}, {0.25f, 0.25f, true, 0.125f}};
    for (const auto& c : cases)
    {
        // A new system per case keeps the previous case's connections and mix levels out of this
        // one.
        ClockedSystem kit("wet-dry.wav");
        Sound* s = MemorySound(kit.system, FloatWav(std::vector<float>(2048, 0.25f), 1, kit.rate), kSample2D);
        DSPDescription doubler{}, pass{};
        doubler.read = [](DSPState*, float* in, float* out, unsigned length, int inch, int) -> Result
        {
            for (unsigned i = 0; i < length * unsigned(inch); ++i)
                out[i] = in[i] * 2.0f;
            return kOK;
        };
        pass.read = [](DSPState*, float* in, float* out, unsigned length, int inch, int) -> Result
        {
            std::copy(in, in + length * unsigned(inch), out);
            return kOK;
        };
        ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("effects", &group), kOK);
        DSP *unit = nullptr, *after = nullptr, *input = nullptr, *output = nullptr;
        kit.system->createDSP(&doubler, &unit);
        kit.system->createDSP(&pass, &after);
        // The order of these two calls sets the chain: the doubler feeds the pass-through. The
        // getOutput check below depends on it.
        group->addDSP(unit, nullptr);
        group->addDSP(after, nullptr);
        DSPConnection *wet = nullptr, *dry = nullptr;
        ASSERT_EQ(unit->getInput(0, &input, nullptr), kOK);
        // Besides the neighbouring unit this yields the connection leading to it, which is the wet
        // path whose mix is set below.
        ASSERT_EQ(unit->getOutput(0, &output, &wet), kOK);
        ASSERT_NE(input, nullptr); // the group's input point
        ASSERT_EQ(output, after);
        // Adds a second route from the group's input straight to the pass-through, around the
        // doubler. The pass-through then sums both connections.
        ASSERT_EQ(after->addInput(input, &dry), kOK);
        // The two must be separate connections, or the second setMix would overwrite the first.
        ASSERT_NE(dry, wet);
        wet->setMix(c.wet);
        dry->setMix(c.dry);
        unit->setBypass(c.bypass);
        EXPECT_EQ(input->release(), kErrInvalidParam); // the group owns its input point
        Channel* ch = nullptr;
        kit.system->playSound(kChannelFree, s, true, &ch);
        ch->setChannelGroup(group);
        ch->setPan(-1.0f);
        ch->setPaused(false);
        kit.MixTo(256);
        std::vector<int16_t> out = kit.Finish();
        ExpectNear16(out, 100 * 2, To16(c.expected), "wet and dry");
    }
}

TEST(Mixer, GroupPitchScalesItsVoicesAndAnInactiveHeadSuspendsTheGroup)
{
    // Groups at pitch 2 and 1.5 above a voice play it at 3x: frame i reads
    // the ramp's frame 3i. Then the inner group's head unit goes inactive
    // and the group hands on nothing.
    ClockedSystem kit("group-pitch.wav");
    std::vector<float> ramp(4096);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 8192.0f;
    Sound* s = MemorySound(kit.system, FloatWav(ramp, 1, kit.rate), kSample2D);
    ChannelGroup *outer = nullptr, *inner = nullptr;
    kit.system->createChannelGroup("outer", &outer);
    kit.system->createChannelGroup("inner", &inner);
    // The voice joins the inner group, so it passes through both groups and their pitches
    // multiply: 2 x 1.5 = 3.
    outer->addGroup(inner);
    outer->setPitch(2.0f);
    inner->setPitch(1.5f);
    DSPDescription pass{};
    pass.read = [](DSPState*, float* in, float* out, unsigned length, int inch, int) -> Result
    {
        std::copy(in, in + length * unsigned(inch), out);
        return kOK;
    };
    DSP* head = nullptr;
    kit.system->createDSP(&pass, &head);
    // The unit copies its input unchanged, so while active it has no effect on the pitch check.
    inner->addDSP(head, nullptr);
    Channel* ch = nullptr;
    kit.system->playSound(kChannelFree, s, true, &ch);
    ch->setChannelGroup(inner);
    ch->setPan(-1.0f);
    ch->setPaused(false);
    kit.MixTo(256);
    head->setActive(false);
    kit.MixTo(512);
    std::vector<int16_t> out = kit.Finish();
    for (size_t i = 0; i < 256; i += 17)
        ExpectNear16(out, i * 2, To16(ramp[i * 3]), "pitch 3");
    // At three times speed 512 output frames need only 1536 of the clip's 4096, so silence here
    // comes from the inactive head and not from the clip running out.
    for (size_t i = 256; i < 512; i += 17)
        ExpectNear16(out, i * 2, 0, "suspended");
}

TEST(Mixer, VoicesPastTheRealCountAreVirtualByPriority)
{
    ClockedSystem kit("virtual.wav");
    // This test needs its own channel counts, so the kit's system is released and its pointer
    // cleared before another is created.
    kit.system->release();
    kit.system = nullptr;
    System* sys = nullptr;
    System_Create(&sys);
    sys->setOutput(kOutputNoSound);
    // One real voice against two channels: both voices can exist, but only one can be mixed.
    sys->setSoftwareChannels(1);
    ASSERT_EQ(sys->init(2, 0, nullptr), kOK);
    std::vector<float> one(48000, 0.5f);
    Sound* s = MemorySound(sys, FloatWav(one, 1, 48000), kSample2D);
    Channel* low = nullptr;
    Channel* high = nullptr;
    sys->playSound(kChannelFree, s, true, &low);
    sys->playSound(kChannelFree, s, true, &high);
    // A lower number means more important, so the voice at 10 should keep the real slot and the
    // one at 200 should go virtual.
    low->setPriority(200);
    high->setPriority(10);
    low->setPaused(false);
    high->setPaused(false);
    Channel* third = nullptr;
    // Both channels are taken, so a third voice is refused outright instead of becoming virtual.
    EXPECT_EQ(sys->playSound(kChannelFree, s, false, &third), kErrChannelAlloc);
    // The mixer thread runs by the wall clock here; wait for a block.
    bool lowVirtual = false;
    // Polls for at most 200 x 5 ms = 1 s and stops as soon as the voice turns virtual.
    for (int i = 0; i < 200 && !lowVirtual; ++i)
    {
        usleep(5000);
        low->isVirtual(&lowVirtual);
    }
    // Starts at the value the test rejects, so a call that wrote nothing would fail.
    bool highVirtual = true;
    high->isVirtual(&highVirtual);
    EXPECT_TRUE(lowVirtual);
    EXPECT_FALSE(highVirtual);
    sys->release();
}

TEST(Mixer, VorbisStreamPlaysWhatLibvorbisDecodes)
{
    const int rate = 48000;
    std::vector<float> src = Sine(12000, 2, 523.25, rate, 0.6f);
    std::vector<uint8_t> ogg = EncodeVorbis(src, 2, rate);
    ASSERT_GT(ogg.size(), 100u);
    std::string oggPath = TempPath("stream.ogg");
    WriteFile(oggPath, ogg);

    // libvorbis called directly.
    std::vector<float> direct;
    {
        OggVorbis_File vf;
        ASSERT_EQ(ov_fopen(oggPath.c_str(), &vf), 0);
        for (;;)
        {
            float** pcm;
            int section;
            // Returns at most 1024 frames per call, 0 at the end and a negative value on error.
            // Both of the latter end the loop, and the size check afterwards catches a decode cut
            // short.
            long n = ov_read_float(&vf, &pcm, 1024, &section);
            if (n <= 0)
                break;
            for (long i = 0; i < n; ++i)
            {
                // libvorbis hands back one array per channel, in buffers it reuses, so the values
                // are copied out and interleaved to match the mixer's output.
                direct.push_back(pcm[0][i]);
                direct.push_back(pcm[1][i]);
            }
        }
        ov_clear(&vf);
    }
    ASSERT_EQ(direct.size(), src.size());

    // The same file goes through each of the three ways of loading, and all of them must give
    // identical samples.
    for (uint32_t kind :
         {uint32_t(kModeCreateStream), uint32_t(kModeCreateCompressedSample), uint32_t(kModeCreateSample)})
    {
        ClockedSystem kit("stream.wav");
        Sound* s = nullptr;
        ASSERT_EQ(kit.system->createSound(oggPath.c_str(), kind | kMode2D | kModeLoopOff, nullptr, &s), kOK);
        unsigned length = 0;
        s->getLength(&length, kTimeUnitPCM);
        EXPECT_EQ(length, 12000u);
        Channel* ch = nullptr;
        kit.system->playSound(kChannelFree, s, false, &ch);
        // 12288 is 48 blocks of 256, the first block boundary past the 12000 frames of the clip.
        // The last 288 frames show that the voice ends in silence.
        kit.MixTo(12288);
        std::vector<int16_t> out = kit.Finish();
        ASSERT_GE(out.size(), direct.size());
        size_t mismatches = 0;
        // Compared without tolerance, but counted, so a decoding fault prints one total instead of
        // thousands of failures.
        for (size_t k = 0; k < direct.size(); ++k)
            mismatches += out[k] != To16(direct[k]);
        EXPECT_EQ(mismatches, 0u) << "load kind " << kind;
        for (size_t k = direct.size(); k < out.size(); ++k)
            ASSERT_EQ(out[k], 0);
    }
}
