/*
 * Checks the audio clock step by step with hand-computed numbers, then checks that graphs free of
 * script calls run on the job workers. The clock tests feed a fake audio clock through the host
 * services and call the update repeatedly on one time block, so each expectation builds on the
 * state left by the previous update. The host services are global, so the tests put the defaults
 * back when they finish.
 */
#include <gtest/gtest.h>

#include "engine/animation/director/DirectorTime.h"
#include "engine/core/jobs/JobSystem.h"
#include "tests/animation/director/DirectorTestSupport.h"

namespace
{
// Static storage lets the captureless lambda below read the clock while a test moves it.
uint64_t s_Clock = 0;

class DspClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DirectorHostServices& host = GetDirectorHostServices();
        host = DirectorHostServices();
        host.dspClock = [] { return s_Clock; };
        // At 1000 samples a second one millisecond is one sample; with buffers of 100, half a
        // buffer is 50 samples and two buffers are 200.
        host.outputSampleRate = []() -> uint32_t { return 1000; };
        host.dspBufferSize = []() -> uint32_t { return 100; };
        s_Clock = 5000;
    }
    void TearDown() override { GetDirectorHostServices() = DirectorHostServices(); }
};

TEST(DirectorTimeTest, WithoutAudioTheClockStandsStill)
{
    GetDirectorHostServices() = DirectorHostServices();
    DirectorTimeBlock block;
    block.unscaledDeltaTime = 0.5f;
    // A non-zero start proves that the update itself writes the 0 expected below.
    block.dspPosition = 77;
    UpdateDspClock(block);
    EXPECT_EQ(block.dspDeltaTime, 0.0f);
    EXPECT_EQ(block.dspPosition, 0u);
}

TEST_F(DspClockTest, FirstUpdateTakesTheAudioClockThenFollowsRealTime)
{
    DirectorTimeBlock block;
    block.unscaledDeltaTime = 0.015625f; // 15.625 samples at 1 kHz
    UpdateDspClock(block);
    EXPECT_EQ(block.dspPosition, 5000u);
    EXPECT_EQ(block.dspDeltaTime, 0.0f);
    // The audio clock stands still between buffer jumps: real time drives the delta.
    UpdateDspClock(block);
    // 5000 + 15.625 = 5015.625: the whole samples go into the position, the rest into the
    // fraction.
    EXPECT_EQ(block.dspPosition, 5015u);
    EXPECT_DOUBLE_EQ(block.dspFraction, 0.625);
    EXPECT_FLOAT_EQ(block.dspDeltaTime, 0.015625f);
    EXPECT_EQ(block.dspDrift, 0.0);
    // A buffer jump: drift = 0.5 * (5100 - 5015) = 42.5, below half a buffer
    // (50), so no correction; the fraction carries into the position.
    s_Clock = 5100;
    UpdateDspClock(block);
    EXPECT_DOUBLE_EQ(block.dspDrift, 42.5);
    // 5015.625 + 15.625 = 5031.25.
    EXPECT_EQ(block.dspPosition, 5031u);
    EXPECT_DOUBLE_EQ(block.dspFraction, 0.25);
    // Next jump: drift = 21.25 + 0.5 * (5200 - 5031) = 105.75 > 50: correction
    // 0.5 * 105.75 * 0.015625 = 0.826171875 samples on top of the 15.625.
    s_Clock = 5200;
    UpdateDspClock(block);
    EXPECT_DOUBLE_EQ(block.dspDrift, 105.75);
    // 5031.25 + 15.625 + 0.826171875 = 5047.701171875; the delta is the 16.451171875 samples
    // stepped, divided by 1000.
    EXPECT_EQ(block.dspPosition, 5047u);
    EXPECT_NEAR(block.dspFraction, 0.701171875, 1e-9);
    EXPECT_FLOAT_EQ(block.dspDeltaTime, 0.016451171875f);
}

TEST_F(DspClockTest, StepsNeverGoBackwardsAndTheTargetSnapsToTheClock)
{
    DirectorTimeBlock block;
    block.unscaledDeltaTime = 0.0f;
    UpdateDspClock(block);
    // Audio far behind: the drift pulls the correction below zero, the step stays 0.
    s_Clock = 1000;
    block.unscaledDeltaTime = 0.01f;
    UpdateDspClock(block);
    EXPECT_EQ(block.dspDeltaTime, 0.0f);
    EXPECT_EQ(block.dspPosition, 5000u);
    // The real-time position ran more than two buffers away: it snaps.
    EXPECT_EQ(block.targetPosition, 1000u);
    EXPECT_EQ(block.targetFraction, 0.0);
}

TEST(DirectorJobsTest, GraphsWithoutScriptCallbacksAreEvaluatedOnTheWorkers)
{
    InitializeJobSystem(3);
    InitializePlayableSystem();
    static float s_Delta = 0.125f;
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Delta; };
    PlayableGraphRegistry& registry = GetPlayableGraphRegistry();
    std::vector<TracePlayable*> nodes;
    std::vector<PlayableGraph*> graphs;
    for (int i = 0; i < 16; ++i)
    {
        PlayableGraph* g = registry.CreateGraph();
        g->SetTimeUpdateMode(kDirectorUpdateGameTime);
        // The trace is null because the nodes are prepared on several threads, and a shared event
        // list would be a data race.
        nodes.push_back(AddPlayable<TracePlayable>(g, nullptr, "n"));
        AddOutput(g)->SetSourcePlayable(nodes.back());
        g->Play();
        graphs.push_back(g);
    }
    // Play only queues a command, so the entries exist once the commands are processed.
    registry.ProcessCommands();
    EXPECT_EQ(registry.ThreadedEntries(2).size(), 16u);
    EXPECT_TRUE(registry.MainEntries(2).empty());
    for (int frame = 0; frame < 4; ++frame)
    {
        // The time is sampled before the phase step, which advances the graphs by that sample.
        DirectorSampleTimeStep();
        DirectorPhaseStep2();
    }
    for (TracePlayable* n : nodes)
    {
        // Four frames of 0.125 give 0.5, exact in binary.
        EXPECT_DOUBLE_EQ(n->GetTime(), 0.5);
        EXPECT_EQ(n->prepareCount, 4);
    }
    for (PlayableGraph* g : graphs)
        registry.DestroyGraph(g->GetHandle());
    // Destruction is queued too, so the graphs are freed here, after the last read of their nodes
    // and before the system is torn down.
    registry.ProcessCommands();
    GetDirectorHostServices() = DirectorHostServices();
    CleanupPlayableSystem();
    ShutdownJobSystem();
}
} // namespace
