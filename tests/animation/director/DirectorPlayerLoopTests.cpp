/*
 * Runs whole player frames on a virtual clock and checks where the seven playable output phases
 * fall among the script, physics, audio and render steps. The stub steps and the phase callbacks
 * append their names to one shared list, so the order of the strings is the order of the calls.
 * The fixture binds the playable system to the time manager before a test builds its graph, then
 * takes both apart again. The test also checks that a graph on game time follows the scaled frame
 * delta.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/time/TimeManager.h"
#include "tests/animation/director/DirectorTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

namespace
{
// Kept at file scope because the step lambdas capture nothing and the phase callbacks get no
// pointer to the fixture. SetUp empties it, so no entries pass from one test to the next.
std::vector<std::string> s_Order;

// The arguments don't tell which phase is running, so the number is a template argument and each
// phase gets a function of its own.
template <int Phase> void RecordPhase(PlayableOutput* const*, int)
{
    s_Order.push_back("phase" + std::to_string(Phase));
}

class PhaseOutput : public PlayableOutput
{
public:
    explicit PhaseOutput(PlayableGraph* graph) : PlayableOutput(0, graph) {}
    int32_t GetPlayableKind() const override { return kPlayableKindAnimation; }
    void GetPhaseCallbacks(dynamic_array<PlayableOutputPhaseRequest>& out) override
    {
        // The number in each request matches the template argument, so "phase3" in the list means
        // the callback requested for 3 has run.
        out.push_back({&RecordPhase<0>, 0});
        out.push_back({&RecordPhase<1>, 1});
        out.push_back({&RecordPhase<2>, 2});
        out.push_back({&RecordPhase<3>, 3});
        out.push_back({&RecordPhase<4>, 4});
        out.push_back({&RecordPhase<5>, 5});
        out.push_back({&RecordPhase<6>, 6});
    }
    void OnTopologyChanged() override {}
};

class DirectorPlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFrameSteps = FrameStepTable{};
        InitializePlayableSystem();
        DirectorHostServices& host = GetDirectorHostServices();
        host = DirectorHostServices();
        // What the player binds: the time manager's clocks and the loop's conditions.
        host.timeScale = [] { return GetTimeManager().GetTimeScale(); };
        host.frameDeltaTime = [] { return GetTimeManager().GetFrameClock().deltaTime; };
        host.frameUnscaledDeltaTime = [] { return GetTimeManager().GetFrameClock().unscaledDeltaTime; };
        host.fixedDeltaTime = [] { return GetTimeManager().GetFixedDeltaTime(); };
        host.isInPlayModeThisFrame = &IsInPlayModeThisFrame;
        host.isRenderingEnabled = &IsRenderingEnabled;
        gFrameSteps.updateTime = [] { GetTimeManager().Update(); };
        gFrameSteps.fixedUpdateScripts = [] { s_Order.push_back("FixedUpdate"); };
        gFrameSteps.physics2DSimulate = [] { s_Order.push_back("physics2D"); };
        gFrameSteps.updateScripts = [] { s_Order.push_back("Update"); };
        gFrameSteps.delayedCallsAfterUpdate = [] { s_Order.push_back("delayedCalls"); };
        gFrameSteps.lateUpdateScripts = [] { s_Order.push_back("LateUpdate"); };
        gFrameSteps.audioLateUpdate = [] { s_Order.push_back("audio"); };
        gFrameSteps.render = [] { s_Order.push_back("render"); };
        time->RestartClocks(true);
        s_Order.clear();
    }
    void TearDown() override
    {
        // Reads the graph without a null check, so every test on this fixture must create one.
        GetPlayableGraphRegistry().DestroyGraph(graph->GetHandle());
        GetPlayableGraphRegistry().ProcessCommands();
        CleanupPlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        gFrameSteps = FrameStepTable{};
    }

    // Declared before the time manager, so it is built first and destroyed last.
    VirtualClock clock;
    ScopedManager<TimeManager> time{kManagerTimeManager};
    PlayableGraph* graph = nullptr;
};

TEST_F(DirectorPlayerLoopTest, PhasesRunAtTheirPlacesInTheFrame)
{
    graph = GetPlayableGraphRegistry().CreateGraph();
    graph->SetTimeUpdateMode(kDirectorUpdateGameTime);
    TracePlayable* node = AddPlayable<TracePlayable>(graph, nullptr, "n");
    PhaseOutput* out = NewWithLabel(PhaseOutput, kMemDirector, graph);
    graph->AddOutput(out);
    out->SetSourcePlayable(node);
    graph->Play();
    clock.Advance(0.1); // the first frame after a restart owes one fixed pass
    PlayerLoop();
    // Drops what the first frame recorded; only the next frame is compared.
    s_Order.clear();
    clock.Advance(0.02);
    PlayerLoop();
    // FixedUpdate, phase0 and physics2D stand here once, so the 0.02 advance must give exactly one
    // fixed pass.
    const std::vector<std::string> expected = {"FixedUpdate", "phase0",       "physics2D", "phase1", "Update",
                                               "phase2",      "delayedCalls", "phase3",    "phase4", "LateUpdate",
                                               "phase5",      "audio",        "phase6",    "render"};
    EXPECT_EQ(s_Order, expected);
    // The graph in phase 2 advanced by the frame's scaled delta.
    const double before = node->GetTime();
    // At half scale the 0.04 advance should move the node by 0.04 * 0.5 = 0.02.
    time->ChangeTimeScale(0.5f);
    clock.Advance(0.04);
    PlayerLoop();
    EXPECT_NEAR(node->GetTime() - before, 0.02, 1e-6);
}
} // namespace
