#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/director/DirectorTime.h"
#include "engine/core/registration/FrameStepTable.h"
#include "tests/animation/director/DirectorTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
float s_Delta = 0.0f, s_Unscaled = 0.0f, s_Fixed = 0.0f, s_Scale = 1.0f;
bool s_PlayMode = true;

class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        DirectorHostServices& host = GetDirectorHostServices();
        host = DirectorHostServices();
        host.frameDeltaTime = [] { return s_Delta; };
        host.frameUnscaledDeltaTime = [] { return s_Unscaled; };
        host.fixedDeltaTime = [] { return s_Fixed; };
        host.timeScale = [] { return s_Scale; };
        host.isInPlayModeThisFrame = [] { return s_PlayMode; };
        s_PlayMode = true;
        s_Delta = s_Unscaled = s_Fixed = 0.0f;
    }
    void TearDown() override
    {
        for (PlayableGraph* g : graphs)
            registry().DestroyGraph(g->GetHandle());
        registry().ProcessCommands();
        GetDirectorHostServices() = DirectorHostServices();
        CleanupPlayableSystem();
    }
    PlayableGraphRegistry& registry() { return GetPlayableGraphRegistry(); }
    PlayableGraph* NewGraph(uint32_t mode = kDirectorUpdateGameTime, uint32_t phase = 2)
    {
        PlayableGraph* g = registry().CreateGraph();
        g->SetTimeUpdateMode(mode);
        g->SetUpdatePhase(phase);
        graphs.push_back(g);
        return g;
    }
    // One frame's worth of the director's steps, in frame order.
    void RunFrame(int fixedPasses = 0)
    {
        gFrameSteps.directorPreFrame();
        for (int i = 0; i < fixedPasses; ++i)
        {
            gFrameSteps.directorFixedPrepare();
            gFrameSteps.directorStage0();
            gFrameSteps.directorStage1();
        }
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
        gFrameSteps.directorStage6();
    }
    std::vector<PlayableGraph*> graphs;
};

TEST(PlayableHandleTest, NullHandlesAreNeverValidAndReleasedNodesStayInvalidAfterReuse)
{
    EXPECT_FALSE(PlayableHandle::Null().IsValid());
    EXPECT_EQ(PlayableHandle::Null().version, 10u);
    EXPECT_EQ(PlayableGraphHandle::Null().version, 69u);
    EXPECT_EQ(PlayableOutputHandle::Null().version, 69u);

    CreatePlayableHandlePools();
    int target = 0;
    PlayableHandleNode* node = AcquirePlayableHandleNode(kPlayableHandleKindPlayable, &target);
    EXPECT_EQ(node->version, 11u); // one of the nodes made at start-up
    PlayableHandle old{node, node->version};
    EXPECT_TRUE(old.IsValid());
    ReleasePlayableHandleNode(kPlayableHandleKindPlayable, node);
    EXPECT_FALSE(old.IsValid());
    PlayableHandleNode* again = AcquirePlayableHandleNode(kPlayableHandleKindPlayable, &target);
    EXPECT_EQ(again, node);      // the pool hands the node out again...
    EXPECT_FALSE(old.IsValid()); // ...but the old handle names a version that is gone
    EXPECT_EQ(old.Resolve(), nullptr);
    ReleasePlayableHandleNode(kPlayableHandleKindPlayable, again);
    DestroyPlayableHandlePools();
}

struct TimeCase
{
    int32_t wrap;
    double duration, start, delta, expected;
    uint32_t setFlags;
};

TEST_F(DirectorTest, UpdateTimeFollowsTheWrapMode)
{
    const TimeCase cases[] = {
        {kPlayableWrapStop, 2.0, 1.5, 1.0, 2.0, Playable::kReachedEnd},
        {kPlayableWrapStop, 2.0, 0.5, 1.0, 1.5, 0},
        {kPlayableWrapLoop, 2.0, 1.5, 1.0, 0.5, Playable::kLooped},
        {kPlayableWrapLoop, 2.0, 0.0, 0.5, 0.5, 0},
        {kPlayableWrapLoop, 1e-7, 0.0, 0.3, 0.0, Playable::kLooped}, // tiny durations wrap to 0
        {kPlayableWrapHold, 2.0, 1.5, 1.0, 2.0, Playable::kHeldAtEnd},
        {kPlayableWrapHold, 0.0, 0.0, 0.1, 0.0, Playable::kHeldAtEnd},
        {7, 2.0, 1.5, 1.0, 2.5, 0},
    };
    PlayableGraph* g = NewGraph();
    for (const TimeCase& c : cases)
    {
        TracePlayable* p = AddPlayable<TracePlayable>(g, nullptr, "p");
        p->SetWrapMode(c.wrap);
        p->SetDuration(c.duration);
        p->SetTime(c.start);
        p->UpdateTime(0.0); // consumes the set
        p->UpdateTime(c.delta);
        EXPECT_NEAR(p->GetTime(), c.expected, 1e-12) << c.wrap << " " << c.start << "+" << c.delta;
        const uint32_t watched = Playable::kReachedEnd | Playable::kLooped | Playable::kHeldAtEnd;
        EXPECT_EQ(p->GetFlags() & watched, c.setFlags) << c.wrap << " " << c.start << "+" << c.delta;
        EXPECT_EQ(p->GetPreviousTime(), c.start);
    }
}

TEST_F(DirectorTest, ConnectionsCheckTheirPorts)
{
    LogCapture log;
    PlayableGraph* g = NewGraph();
    TracePlayable* a = AddPlayable<TracePlayable>(g, nullptr, "a");
    TracePlayable* b = AddPlayable<TracePlayable>(g, nullptr, "b");
    TracePlayable* c = AddPlayable<TracePlayable>(g, nullptr, "c");
    EXPECT_TRUE(Connect(a, -1, b, -1)); // output port -1 means port 0
    EXPECT_EQ(a->GetOutput(0), b);
    EXPECT_EQ(b->GetInput(0), a);
    EXPECT_FLOAT_EQ(b->GetInputWeight(0), 1.0f);
    // The occupied output refuses and keeps its connection.
    EXPECT_FALSE(Connect(a, 0, c, -1));
    EXPECT_EQ(a->GetOutput(0), b);
    EXPECT_EQ(c->GetInputCount(), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(
        log.messages[0],
        "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first");
    EXPECT_FALSE(Connect(a, 3, c, -1));
    EXPECT_EQ(log.messages.back(), "attempting to explicitely set an output connection to a non-existing port");

    b->SetInputWeight(0, -0.5f);
    b->SetInputWeight(4, 0.5f);
    EXPECT_FLOAT_EQ(b->GetInputWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(b->GetInputWeight(4), -1.0f);
    b->SetInputWeight(0, 0.25f);
    EXPECT_FLOAT_EQ(b->GetInputWeight(0), 0.25f);

    Disconnect(b, 0);
    EXPECT_EQ(b->GetInput(0), nullptr);
    EXPECT_EQ(a->GetOutput(0), nullptr);
    Disconnect(b, 5);
    EXPECT_EQ(log.messages.back(), "Attempt to disconnect invalid input (5)");
}

TEST_F(DirectorTest, ManyInputsGrowThePortRecordAndKeepTheirSources)
{
    PlayableGraph* g = NewGraph();
    TracePlayable* mixer = AddPlayable<TracePlayable>(g, nullptr, "m");
    std::vector<TracePlayable*> inputs;
    for (int i = 0; i < 200; ++i)
    {
        inputs.push_back(AddPlayable<TracePlayable>(g, nullptr, "i"));
        ASSERT_TRUE(Connect(inputs.back(), 0, mixer, -1));
    }
    ASSERT_EQ(mixer->GetInputCount(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(mixer->GetInput(i), inputs[i]);
}

TEST_F(DirectorTest, PlayThenStopInOneFrameGivesOneStartAndOneStop)
{
    DirectorTrace trace;
    PlayableGraph* g = NewGraph();
    TracePlayable* p = AddPlayable<TracePlayable>(g, &trace, "p");
    TraceOutput* out = AddOutput(g);
    out->SetSourcePlayable(p);
    g->Play();
    g->Stop();
    EXPECT_EQ(registry().CountGraphs(false), 1);
    registry().ProcessCommands();
    EXPECT_EQ(registry().CountGraphs(true), 0);
    EXPECT_EQ(registry().CountGraphs(false), 1);
    // Start evaluation: the node is told it plays; stop evaluation: it pauses.
    EXPECT_EQ(trace.events, (std::vector<std::string>{"p play", "p pause"}));
    EXPECT_EQ(p->GetFlags() & (Playable::kGraphStarted | Playable::kGraphStopped), Playable::kGraphStopped);
}

TEST_F(DirectorTest, ManualModeNeverPlaysAndSettingItStopsAPlayingGraph)
{
    PlayableGraph* manual = NewGraph(kDirectorUpdateManual);
    AddOutput(manual);
    manual->Play();
    registry().ProcessCommands();
    EXPECT_EQ(registry().CountGraphs(true), 0);
    EXPECT_TRUE(manual->IsPlaying());

    PlayableGraph* g = NewGraph();
    AddOutput(g);
    g->Play();
    registry().ProcessCommands();
    EXPECT_TRUE(registry().IsPlaying(g));
    g->SetTimeUpdateMode(kDirectorUpdateManual);
    registry().ProcessCommands();
    EXPECT_FALSE(registry().IsPlaying(g));
}

TEST_F(DirectorTest, DestroyGraphInvalidatesAtOnceAndFreesAtTheNextProcessing)
{
    PlayableGraph* g = registry().CreateGraph();
    PlayableGraphHandle h = g->GetHandle();
    registry().DestroyGraph(PlayableGraphHandle::Null()); // ignored
    registry().DestroyGraph(h);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(registry().CountGraphs(false), 1);
    registry().ProcessCommands();
    EXPECT_EQ(registry().CountGraphs(false), 0);
    registry().DestroyGraph(h); // stale: nothing happens
    registry().ProcessCommands();
}

TEST_F(DirectorTest, DestroyedPlayablesAreFlushedAndOutputsLetGoOfThem)
{
    PlayableGraph* g = NewGraph();
    TracePlayable* root = AddPlayable<TracePlayable>(g, nullptr, "root");
    TracePlayable* leaf = AddPlayable<TracePlayable>(g, nullptr, "leaf");
    Connect(leaf, 0, root, -1);
    TraceOutput* out = AddOutput(g);
    out->SetSourcePlayable(root);
    PlayableHandle rootHandle = root->GetHandle();
    PlayableHandle leafHandle = leaf->GetHandle();
    g->DestroySubgraph(rootHandle);
    EXPECT_EQ(out->GetSourcePlayableIfAlive(), nullptr); // queued counts as gone
    EXPECT_TRUE(rootHandle.IsValid());
    g->FlushDestroyedPlayables();
    EXPECT_FALSE(rootHandle.IsValid());
    EXPECT_FALSE(leafHandle.IsValid());
    EXPECT_EQ(g->GetPlayableCount(), 0u);
    EXPECT_FALSE(out->GetSourcePlayableHandle().IsValid());
}

// The late step of every frame flushes the playing graphs: what died since
// the previous flush goes, in a graph playing all along, in a graph that was
// idle when its playable died and plays now, and as the source an output was
// given after a flush (a playable of an idle graph that died before it).
TEST_F(DirectorTest, TheLateStepFlushesWhatDiedSinceTheLastFlush)
{
    PlayableGraph* playing = NewGraph();
    TracePlayable* first = AddPlayable<TracePlayable>(playing, nullptr, "first");
    TraceOutput* playingOut = AddOutput(playing);
    playingOut->SetSourcePlayable(first);
    PlayableGraph* idle = NewGraph();
    TracePlayable* idleSource = AddPlayable<TracePlayable>(idle, nullptr, "idle source");
    TracePlayable* idleOther = AddPlayable<TracePlayable>(idle, nullptr, "idle other");
    TraceOutput* idleOut = AddOutput(idle);
    idleOut->SetSourcePlayable(idleSource);
    playing->Play();
    RunFrame();
    RunFrame(); // nothing died: everything stays
    EXPECT_TRUE(playingOut->GetSourcePlayableHandle().IsValid());
    EXPECT_EQ(playing->GetPlayableCount(), 1u);

    const PlayableHandle firstHandle = first->GetHandle();
    playing->DestroyPlayable(firstHandle);
    RunFrame();
    EXPECT_FALSE(firstHandle.IsValid());
    EXPECT_FALSE(playingOut->GetSourcePlayableHandle().IsValid());
    EXPECT_EQ(playing->GetPlayableCount(), 0u);

    // Dies in the idle graph, which no flush of playing graphs visits yet.
    const PlayableHandle otherHandle = idleOther->GetHandle();
    idle->DestroyPlayable(otherHandle);
    RunFrame();
    EXPECT_TRUE(otherHandle.IsValid());
    EXPECT_EQ(idle->GetPlayableCount(), 2u);
    // A flush has run since; now the playing graph's output takes it as source.
    playingOut->SetSourcePlayable(idleOther);
    EXPECT_TRUE(playingOut->GetSourcePlayableHandle().IsValid());
    RunFrame();
    EXPECT_FALSE(playingOut->GetSourcePlayableHandle().IsValid());
    EXPECT_TRUE(otherHandle.IsValid()); // its own graph still idles

    // Its graph starts: the first flush after that deletes it.
    idle->Play();
    RunFrame();
    EXPECT_FALSE(otherHandle.IsValid());
    EXPECT_EQ(idle->GetPlayableCount(), 1u);
    EXPECT_TRUE(idleOut->GetSourcePlayableHandle().IsValid());
}

TEST_F(DirectorTest, SourceKindsAreChecked)
{
    PlayableGraph* g = NewGraph();
    TraceOutput* out = AddOutput(g);
    TracePlayable* any = AddPlayable<TracePlayable>(g, nullptr, "any", kPlayableKindAny);
    TracePlayable* other = AddPlayable<TracePlayable>(g, nullptr, "other", 1);
    EXPECT_FALSE(out->SetSourcePlayable(other));
    EXPECT_TRUE(out->SetSourcePlayable(any));
    EXPECT_TRUE(out->IsChanged());
    EXPECT_TRUE(out->SetSourcePlayable(nullptr));
}

TEST_F(DirectorTest, SharedNodeIsProcessedOncePerEvaluationAndWeightsMultiply)
{
    s_Delta = 0.5f;
    PlayableGraph* g = NewGraph();
    TracePlayable* shared = AddPlayable<TracePlayable>(g, nullptr, "shared");
    TracePlayable* mixer = AddPlayable<TracePlayable>(g, nullptr, "mixer");
    Connect(shared, 0, mixer, -1);
    mixer->SetInputWeight(0, 0.5f);
    AddOutput(g)->SetSourcePlayable(mixer);
    AddOutput(g)->SetSourcePlayable(shared);
    g->Play();
    RunFrame();
    EXPECT_EQ(shared->prepareCount, 1);
    EXPECT_DOUBLE_EQ(shared->GetTime(), 0.5);
    EXPECT_FLOAT_EQ(shared->lastEffectiveWeight, 0.5f);
    RunFrame();
    EXPECT_EQ(shared->prepareCount, 2);
    EXPECT_DOUBLE_EQ(shared->GetTime(), 1.0);
}

TEST_F(DirectorTest, PausedNodesKeepTheirTimeAndSpeedScalesInputs)
{
    s_Delta = 0.25f;
    PlayableGraph* g = NewGraph();
    TracePlayable* root = AddPlayable<TracePlayable>(g, nullptr, "root");
    TracePlayable* fast = AddPlayable<TracePlayable>(g, nullptr, "fast");
    TracePlayable* paused = AddPlayable<TracePlayable>(g, nullptr, "paused");
    Connect(fast, 0, root, -1);
    Connect(paused, 0, root, -1);
    fast->SetSpeed(2.0);
    paused->SetPlayState(kPlayStatePaused);
    AddOutput(g)->SetSourcePlayable(root);
    g->Play();
    RunFrame();
    RunFrame();
    EXPECT_DOUBLE_EQ(root->GetTime(), 0.5);
    EXPECT_DOUBLE_EQ(fast->GetTime(), 1.0);
    EXPECT_DOUBLE_EQ(paused->GetTime(), 0.0);
    EXPECT_EQ(paused->prepareCount, 0);
    paused->SetPlayState(kPlayStatePlaying);
    RunFrame();
    EXPECT_DOUBLE_EQ(paused->GetTime(), 0.25);
}

// A plain node without inputs, as an animator's graph has, advances by the
// frame's delta times its speed in its wrap mode, tells its output of its
// new connections once, and keeps its time while paused, also across the
// frames where its play state changes.
TEST_F(DirectorTest, APlainLeafAdvancesItsClockAsTheWalkDoes)
{
    s_Delta = 0.25f;
    PlayableGraph* g = NewGraph();
    PlainPlayable* looping = AddPlayable<PlainPlayable>(g);
    looping->SetSpeed(2.0);
    looping->SetWrapMode(kPlayableWrapLoop);
    looping->SetDuration(1.25);
    PlainOutput* out = NewWithLabel(PlainOutput, kMemDirector, g);
    g->AddOutput(out);
    out->SetSourcePlayable(looping);
    PlayableGraph* h = NewGraph();
    PlainPlayable* paused = AddPlayable<PlainPlayable>(h);
    paused->SetPlayState(kPlayStatePaused);
    PlainOutput* pausedOut = NewWithLabel(PlainOutput, kMemDirector, h);
    h->AddOutput(pausedOut);
    pausedOut->SetSourcePlayable(paused);
    // With an input the walk goes on to it: the input's clock and frame
    // preparation run under the plain root.
    PlayableGraph* k = NewGraph();
    PlainPlayable* root = AddPlayable<PlainPlayable>(k);
    TracePlayable* input = AddPlayable<TracePlayable>(k, nullptr, "input");
    ASSERT_TRUE(Connect(input, 0, root, -1));
    PlainOutput* rootOut = NewWithLabel(PlainOutput, kMemDirector, k);
    k->AddOutput(rootOut);
    rootOut->SetSourcePlayable(root);
    g->Play();
    h->Play();
    k->Play();
    // 0.5 a frame: 0.5, 1.0, then 1.5 wraps to 0.25 and 0.75.
    const double expected[] = {0.5, 1.0, 0.25, 0.75};
    const bool looped[] = {false, false, true, false};
    for (int f = 0; f < 4; ++f)
    {
        RunFrame();
        EXPECT_DOUBLE_EQ(looping->GetTime(), expected[f]) << f;
        EXPECT_EQ(looping->HasFlag(Playable::kLooped), looped[f]) << f;
        EXPECT_TRUE(looping->HasFlag(Playable::kAdvancedNormally)) << f;
        EXPECT_DOUBLE_EQ(paused->GetTime(), 0.0) << f;
    }
    EXPECT_DOUBLE_EQ(looping->GetPreviousTime(), 0.25);
    EXPECT_EQ(input->prepareCount, 4);
    EXPECT_DOUBLE_EQ(input->GetTime(), 1.0);
    EXPECT_DOUBLE_EQ(root->GetTime(), 1.0);
    EXPECT_EQ(out->topologyNotifications, 1);
    EXPECT_EQ(pausedOut->topologyNotifications, 1);
    EXPECT_EQ(paused->GetLastNotifiedPlayState(), kPlayStatePaused);
    paused->SetPlayState(kPlayStatePlaying);
    RunFrame();
    RunFrame();
    EXPECT_DOUBLE_EQ(paused->GetTime(), 0.5);
    EXPECT_EQ(paused->GetLastNotifiedPlayState(), kPlayStatePlaying);
    // A time set by hand holds for one frame.
    looping->SetTime(0.125);
    RunFrame();
    EXPECT_DOUBLE_EQ(looping->GetTime(), 0.125);
    EXPECT_FALSE(looping->HasFlag(Playable::kAdvancedNormally));
    RunFrame();
    EXPECT_DOUBLE_EQ(looping->GetTime(), 0.625);
}

// The plain walk keeps the output's live source between frames: every way the
// source can change or die between two frames must reach the next frame.
TEST_F(DirectorTest, APlainWalkFollowsItsOutputsSourceFromFrameToFrame)
{
    enum Change
    {
        kNothing,
        kSourceSetToB,
        kSourceCleared,
        kSourceSetToBAndBack,
        kADestroyed,
        kBDestroyedAfterBecomingTheSource,
        kAHandlesInvalidated,
    };
    struct Case
    {
        Change change;
        // Clocks after the second frame (0.25 a frame), -1 for a node gone by
        // then; and whether the output still has a live source.
        double a, b;
        bool sourceAlive;
    };
    const Case cases[] = {
        {kNothing, 0.5, 0.0, true},
        {kSourceSetToB, 0.25, 0.25, true},
        {kSourceCleared, 0.25, 0.0, false},
        {kSourceSetToBAndBack, 0.5, 0.0, true},
        {kADestroyed, -1.0, 0.0, false},
        {kBDestroyedAfterBecomingTheSource, 0.25, -1.0, false},
        {kAHandlesInvalidated, 0.25, 0.0, false},
    };
    s_Delta = 0.25f;
    for (const Case& c : cases)
    {
        PlayableGraph* g = NewGraph();
        PlainPlayable* a = AddPlayable<PlainPlayable>(g);
        PlainPlayable* b = AddPlayable<PlainPlayable>(g);
        PlainOutput* out = NewWithLabel(PlainOutput, kMemDirector, g);
        g->AddOutput(out);
        out->SetSourcePlayable(a);
        g->Play();
        RunFrame();
        ASSERT_DOUBLE_EQ(a->GetTime(), 0.25) << c.change;
        switch (c.change)
        {
        case kNothing:
            break;
        case kSourceSetToB:
            out->SetSourcePlayable(b);
            break;
        case kSourceCleared:
            out->SetSourcePlayable(nullptr);
            break;
        case kSourceSetToBAndBack:
            out->SetSourcePlayable(b);
            out->SetSourcePlayable(a);
            break;
        case kADestroyed:
            g->DestroyPlayable(a->GetHandle());
            break;
        case kBDestroyedAfterBecomingTheSource:
            out->SetSourcePlayable(b);
            RunFrame();
            g->DestroyPlayable(b->GetHandle());
            break;
        case kAHandlesInvalidated:
            // The node stays in the graph, but no handle names it any more.
            InvalidatePlayableHandleNode(a->GetHandle().node);
            break;
        }
        RunFrame();
        if (c.a >= 0.0)
        {
            EXPECT_DOUBLE_EQ(a->GetTime(), c.a) << c.change;
        }
        if (c.b >= 0.0)
        {
            EXPECT_DOUBLE_EQ(b->GetTime(), c.b) << c.change;
        }
        EXPECT_EQ(out->GetSourcePlayableIfAlive() != nullptr, c.sourceAlive) << c.change;
        if (c.change == kAHandlesInvalidated)
        {
            // No handle reaches the node any more, so the graph's own
            // clean-up cannot find it: it goes here, as the flush would
            // have taken it.
            out->SetSourcePlayable(nullptr);
            a->Unlink();
            DeleteWithLabel(a, kMemDirector);
        }
    }
}

// A node that calls into scripts: it must be prepared on the main thread.
class ScriptedPlayable final : public TracePlayable
{
public:
    ScriptedPlayable() : TracePlayable(nullptr, "scripted") {}
    bool HasNoScriptCallbacks() const override { return false; }
};

// Adding a node that calls scripts to a playing graph takes the graph off
// the job workers at once: from the next frame on it is prepared on the
// main thread, the new node with it (once a frame). A node without script
// calls leaves the graph where it is.
TEST_F(DirectorTest, AddingANodeThatCallsScriptsTakesAPlayingGraphOffTheWorkers)
{
    s_Delta = 0.25f;
    PlayableGraph* g = NewGraph();
    TracePlayable* root = AddPlayable<TracePlayable>(g, nullptr, "root");
    root->SetInputCount(1);
    TraceOutput* out = NewWithLabel(TraceOutput, kMemDirector, g, 2, nullptr);
    g->AddOutput(out);
    out->SetSourcePlayable(root);
    g->Play();
    RunFrame();
    ASSERT_NE(g->GetFlags() & PlayableGraph::kThreadable, 0);
    AddPlayable<TracePlayable>(g, nullptr, "plain");
    EXPECT_NE(g->GetFlags() & PlayableGraph::kThreadable, 0);

    ScriptedPlayable* scripted = AddPlayable<ScriptedPlayable>(g);
    EXPECT_EQ(g->GetFlags() & PlayableGraph::kThreadable, 0);
    ASSERT_TRUE(Connect(scripted, 0, root, 0));
    const int rootBefore = root->prepareCount;
    RunFrame();
    EXPECT_EQ(scripted->prepareCount, 1);
    EXPECT_EQ(root->prepareCount, rootBefore + 1);
    EXPECT_EQ(g->GetFlags() & PlayableGraph::kThreadable, 0);
}

TEST_F(DirectorTest, SetTimeOnAPlayingNodeSkipsOneAdvance)
{
    s_Delta = 0.1f;
    PlayableGraph* g = NewGraph();
    TracePlayable* p = AddPlayable<TracePlayable>(g, nullptr, "p");
    AddOutput(g)->SetSourcePlayable(p);
    g->Play();
    RunFrame();
    p->SetTime(3.0);
    RunFrame();
    EXPECT_DOUBLE_EQ(p->GetTime(), 3.0);
    EXPECT_FALSE(p->HasFlag(Playable::kAdvancedNormally));
    RunFrame();
    EXPECT_NEAR(p->GetTime(), 3.1, 1e-6);
    EXPECT_TRUE(p->HasFlag(Playable::kAdvancedNormally));
}

TEST_F(DirectorTest, UpdateModesTakeTheirDeltaAndPhasesTheirBlock)
{
    s_Delta = 0.5f;
    s_Unscaled = 0.25f;
    s_Fixed = 0.02f;
    struct Case
    {
        uint32_t mode, phase;
        double expectedAfterOneFrame;
    };
    const Case cases[] = {
        {kDirectorUpdateGameTime, 3, 0.5},         {kDirectorUpdateUnscaledGameTime, 4, 0.25},
        {kDirectorUpdateDSPClock, 2, 0.0},  // no audio: the audio clock stands still
        {kDirectorUpdateGameTime, 0, 0.04}, // two fixed passes of 0.02
        {kDirectorUpdateUnscaledGameTime, 1, 0.5}, {kDirectorUpdateDSPClock, 1, 0.0},
    };
    std::vector<TracePlayable*> nodes;
    for (const Case& c : cases)
    {
        PlayableGraph* g = NewGraph(c.mode, c.phase);
        nodes.push_back(AddPlayable<TracePlayable>(g, nullptr, "n"));
        AddOutput(g)->SetSourcePlayable(nodes.back());
        g->Play();
    }
    RunFrame(2);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_NEAR(nodes[i]->GetTime(), cases[i].expectedAfterOneFrame, 1e-6) << i;
}

TEST_F(DirectorTest, PhaseStepsRunOnlyInPlayModeAndPhaseSixNeedsRendering)
{
    s_Delta = 1.0f;
    PlayableGraph* g2 = NewGraph(kDirectorUpdateGameTime, 2);
    PlayableGraph* g6 = NewGraph(kDirectorUpdateGameTime, 6);
    TracePlayable* p2 = AddPlayable<TracePlayable>(g2, nullptr, "p2");
    TracePlayable* p6 = AddPlayable<TracePlayable>(g6, nullptr, "p6");
    AddOutput(g2)->SetSourcePlayable(p2);
    AddOutput(g6)->SetSourcePlayable(p6);
    g2->Play();
    g6->Play();
    RunFrame();
    EXPECT_DOUBLE_EQ(p2->GetTime(), 1.0);
    EXPECT_DOUBLE_EQ(p6->GetTime(), 1.0);
    GetDirectorHostServices().isRenderingEnabled = [] { return false; };
    RunFrame();
    EXPECT_DOUBLE_EQ(p2->GetTime(), 2.0);
    EXPECT_DOUBLE_EQ(p6->GetTime(), 1.0);
    s_PlayMode = false;
    RunFrame();
    EXPECT_DOUBLE_EQ(p2->GetTime(), 2.0);
}

std::vector<std::pair<int, int>> s_CallbackLog;
void PhaseCallbackA(PlayableOutput* const*, int count)
{
    s_CallbackLog.push_back({'A', count});
}
void PhaseCallbackB(PlayableOutput* const*, int count)
{
    s_CallbackLog.push_back({'B', count});
}

TEST_F(DirectorTest, PhaseCallbacksGroupOutputsByCallback)
{
    s_CallbackLog.clear();
    PlayableGraph* g1 = NewGraph(kDirectorUpdateGameTime, 3);
    PlayableGraph* g2 = NewGraph(kDirectorUpdateGameTime, 3);
    AddOutput(g1, 3, &PhaseCallbackA);
    AddOutput(g2, 4, &PhaseCallbackB);
    AddOutput(g2, 3, &PhaseCallbackA);
    g1->Play();
    g2->Play();
    {
        LogCapture quiet; // outputs without sources are fine; no warnings expected
        RunFrame();
        EXPECT_TRUE(quiet.messages.empty()) << quiet.Take();
    }
    EXPECT_EQ(s_CallbackLog, (std::vector<std::pair<int, int>>{{'A', 2}, {'B', 1}}));
}

TEST_F(DirectorTest, AGraphWithoutOutputsWarns)
{
    LogCapture log;
    PlayableGraph* g = NewGraph();
    g->Evaluate(kPlayableEvaluateFrame, 0, 0, 0, 0.1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "PlayableGraph being evaluated with no outputs. Playables will not be updated");
}

TEST_F(DirectorTest, ImmediateEvaluationRunsEveryPhaseCallbackOnce)
{
    s_CallbackLog.clear();
    PlayableGraph* g = NewGraph();
    TracePlayable* p = AddPlayable<TracePlayable>(g, nullptr, "p");
    AddOutput(g, 5, &PhaseCallbackB)->SetSourcePlayable(p);
    AddOutput(g, 1, &PhaseCallbackA)->SetSourcePlayable(p);
    AddOutput(g, 5, &PhaseCallbackB);
    g->EvaluateImmediately(0.5);
    EXPECT_DOUBLE_EQ(p->GetTime(), 0.5);
    EXPECT_TRUE(p->HasFlag(Playable::kGraphStarted));
    EXPECT_EQ(s_CallbackLog, (std::vector<std::pair<int, int>>{{'A', 1}, {'B', 2}}));
}
} // namespace

// A graph's frame counter moves on once with every command carried out for
// it and, while it plays, once with every sampling of its phase's clock: the
// frame's time for phases 2 to 6, the fixed time for 0 and 1. A stopped graph
// is left alone by the samplings.
TEST(PlayableGraphFrameIdTest, TheCounterFollowsCommandsAndTheClockOfItsPhase)
{
    InitializePlayableSystem();
    PlayableGraphRegistry& r = GetPlayableGraphRegistry();
    PlayableGraph* frame = r.CreateGraph();
    PlayableGraph* fixed = r.CreateGraph();
    AddOutput(frame, 2);
    AddOutput(fixed, 0);
    frame->SetTimeUpdateMode(kDirectorUpdateGameTime);
    fixed->SetTimeUpdateMode(kDirectorUpdateGameTime);
    fixed->SetUpdatePhase(0);
    const uint64_t start = 0xDEADBEEF;
    EXPECT_EQ(frame->GetFrameId(), start);
    frame->Play();
    fixed->Play();
    r.ProcessCommands();
    EXPECT_EQ(frame->GetFrameId(), start + 1);
    EXPECT_EQ(fixed->GetFrameId(), start + 1);
    for (int i = 0; i < 3; ++i)
        r.SampleTime();
    for (int i = 0; i < 2; ++i)
        r.SampleFixedTime();
    EXPECT_EQ(frame->GetFrameId(), start + 4);
    EXPECT_EQ(fixed->GetFrameId(), start + 3);
    frame->Stop();
    r.ProcessCommands();
    r.SampleTime();
    r.SampleTime();
    r.SampleFixedTime();
    EXPECT_EQ(frame->GetFrameId(), start + 5);
    EXPECT_EQ(fixed->GetFrameId(), start + 4);
    frame->Play();
    r.ProcessCommands();
    r.SampleTime();
    EXPECT_EQ(frame->GetFrameId(), start + 7);
    // An immediate evaluation moves it on as well.
    frame->EvaluateImmediately(0.0);
    EXPECT_EQ(frame->GetFrameId(), start + 8);
    r.DestroyGraph(frame->GetHandle());
    r.DestroyGraph(fixed->GetHandle());
    r.ProcessCommands();
    CleanupPlayableSystem();
}
