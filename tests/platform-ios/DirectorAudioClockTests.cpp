// The director's audio clock in the player follows the registered audio
// module: its DSP clock, sample rate and buffer length.
#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioModule.h"
#include "engine/animation/director/DirectorTime.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/platform-ios/AnimationModuleGlue.h"

namespace
{
class FakeAudio final : public IAudio
{
public:
    uint64_t clock = 0;
    int rate = 48000;
    int buffer = 1024;
    void SetListenerPause(bool) override {}
    void SetApplicationPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    uint64_t GetDSPClock() override { return clock; }
    int GetOutputSampleRate() override { return rate; }
    int GetDSPBufferLength() override { return buffer; }
    void QuitHook() override {}
    void AfterRenderHook() override {}
    void SceneLoadedHook() override {}
    void FourthHook() override {}
    void FifthHook() override {}
    bool CanStreamType(const char*) override { return false; }
    void* GetCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateCustomFilter(Behaviour*) override { return nullptr; }
    void DestroyCustomFilter(AudioCustomFilter*) override {}
    void* GetCustomFilterDSPNoCreate(AudioCustomFilter*) override { return nullptr; }
    void SetDSPBypass(void*, bool) override {}
    void ReapplySettings(int) override {}
    bool SetOutputDevice(const uint8_t*) override { return false; }
    void StoreRequestedDevice(const uint8_t*) override {}
    int GetDriverCount() override { return 0; }
    bool IsAudioDisabled() override { return false; }
};

class DirectorAudioClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedHost = GetDirectorHostServices();
        m_SavedAudio = GetAudioInterface();
        ConnectDirectorClockToAudio(GetDirectorHostServices());
    }
    void TearDown() override
    {
        GetDirectorHostServices() = m_SavedHost;
        SetAudioInterface(m_SavedAudio);
    }
    DirectorHostServices m_SavedHost;
    IAudio* m_SavedAudio = nullptr;
};
} // namespace

// 48 kHz, buffers of 1024, frames of 0.02 s (960 samples). Frame 1 meets the
// clock at 100000: the position starts there, delta 0. Frame 2: the clock
// jumped two buffers to 102048; the drift becomes 0.5 x 2048 = 1024, above
// half a buffer, so the step is 960 + 0.5 x 1024 x 0.02 = 970.24 samples,
// 0.0202133 s. Frame 3: the clock stands still, the drift keeps 1024 and
// the step again 970.24 (position 101940.48, the real-time target 101920
// stays within two buffers of the clock).
TEST_F(DirectorAudioClock, ThePlayersDirectorFollowsTheAudioModulesClock)
{
    FakeAudio audio;
    SetAudioInterface(&audio);
    DirectorTimeBlock block;
    struct Frame
    {
        uint64_t clock;
        float delta;
        uint64_t position;
        double drift;
    };
    const Frame frames[] = {
        {100000, 0.0f, 100000, 0.0},
        {102048, 970.24f / 48000.0f, 100970, 1024.0},
        {102048, 970.24f / 48000.0f, 101940, 1024.0},
    };
    int n = 0;
    for (const Frame& f : frames)
    {
        audio.clock = f.clock;
        block.unscaledDeltaTime = 0.02f;
        UpdateDspClock(block);
        EXPECT_EQ(block.sampleRate, 48000u) << n;
        EXPECT_EQ(block.dspBufferLength, 1024u) << n;
        EXPECT_NEAR(block.dspDeltaTime, f.delta, 1e-6f) << n;
        EXPECT_EQ(block.dspPosition, f.position) << n;
        EXPECT_NEAR(block.dspDrift, f.drift, 1e-9) << n;
        ++n;
    }
}

// Without an audio module the clock stands at 0 and nothing advances.
TEST_F(DirectorAudioClock, WithoutAnAudioModuleTheClockStaysAtZero)
{
    SetAudioInterface(nullptr);
    DirectorTimeBlock block;
    for (int i = 0; i < 3; ++i)
    {
        block.unscaledDeltaTime = 0.02f;
        UpdateDspClock(block);
        EXPECT_EQ(block.dspDeltaTime, 0.0f);
        EXPECT_EQ(block.dspPosition, 0u);
        EXPECT_EQ(block.targetPosition, 0u);
        EXPECT_EQ(block.sampleRate, 0u);
    }
}
