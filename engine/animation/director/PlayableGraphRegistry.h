#pragma once
// The process's one owner of playable graphs. It decides when each graph is
// evaluated inside the frame (seven update phases, two of them in every
// fixed-update pass), evaluates graphs without script callbacks on the job
// workers, and turns requests that may come at any time (play, stop, destroy)
// into state changes at fixed points of the frame.
#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "engine/animation/director/AffineJobRanges.h"
#include "engine/animation/director/DirectorList.h"
#include "engine/animation/director/DirectorTime.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableOutput.h"
#include "engine/core/containers/dynamic_array.h"

class LockFreeStack;

enum PlayableGraphCommandKind : int32_t
{
    kGraphCommandPlay = 0,
    kGraphCommandStop = 1,
    kGraphCommandDestroy = 2,
    kGraphCommandRecheckThreadable = 3,
    kGraphCommandLeaveJobs = 4,
};

// Method slots of a managed playable class, in lookup order.
enum ScriptPlayableMethodSlot : int
{
    kScriptPlayablePrepareFrame = 0,
    kScriptPlayableProcessFrame = 1,
    kScriptPlayableOnPlayableDestroy = 2,
    kScriptPlayableOnPlayableCreate = 3,
    kScriptPlayableOnBehaviourPlay = 4,
    kScriptPlayableOnBehaviourPause = 5,
    kScriptPlayableOnGraphStart = 6,
    kScriptPlayableOnGraphStop = 7,
    kScriptPlayableMethodCount = 8,
};

struct ScriptPlayableCallbacks
{
    ScriptingMethodPtr methods[kScriptPlayableMethodCount];
};

struct PhaseEntry
{
    DirectorTimeBlock time;
    PlayableGraph* graph;
};

struct PhaseCallbackEntry
{
    PlayableOutputPhaseCallback callback;
    dynamic_array<PlayableOutput*> outputs;
    PlayableOutputPhaseCallback fused = nullptr;
};

class PlayableGraphRegistry
{
public:
    static constexpr int kMaxCommandPasses = 10;

    void Initialize();
    void Cleanup();

    PlayableGraph* CreateGraph();
    void DestroyGraph(PlayableGraphHandle handle);
    void NotifyPlayerPause(bool paused);

    void PostCommand(PlayableGraph* graph, int32_t kind);
    void ProcessCommands();
    void RunPendingEvaluations();
    void RequestEvaluation(PlayableGraph* graph);

    // One phase: commands, the evaluations, the phase callbacks.
    void RunPhase(int phase);
    void EvaluatePhase(int phase);
    void RunPhaseCallbacks(int phase);
    void SampleTime();
    void SampleFixedTime();
    void ResetDspClock();
    void FlushPlayingGraphs();

    const ScriptPlayableCallbacks& GetScriptCallbacks(int16_t index) const;
    int16_t LookUpScriptCallbacks(ScriptingClassPtr klass);
    void ResetScriptCallbackCache();
    ScriptingClassPtr GetPlayableScriptClass() const;
    ScriptingClassPtr GetPlayableOutputScriptClass() const;

    DirectorTimeBlock& FrameTime() { return m_FrameTime; }
    DirectorTimeBlock& FixedTime() { return m_FixedTime; }
    bool IsPlaying(const PlayableGraph* graph) const;
    int CountGraphs(bool playing) const;
    const dynamic_array<PhaseEntry>& ThreadedEntries(int phase) const { return m_ThreadedEntries[phase]; }
    const dynamic_array<PhaseEntry>& MainEntries(int phase) const { return m_MainEntries[phase]; }
    bool IsInitialized() const { return m_Commands != nullptr; }
    // The phase lists' rebuild count when `outputs` is the output list that
    // a phase callback is being given, 0 for any other list: while it stands
    // the callback gets the same outputs in the same order every frame.
    uint64_t PhaseCallbackListEpoch(PlayableOutput* const* outputs, int count) const;
    // While RunPhase runs a fused phase's callback, a job over a range of its
    // outputs evaluates the graph of each (any thread, each index once) as the
    // phase's threaded evaluation would have, through the FusedRange taken
    // for the range. A phase is fused when its graphs all go to the job
    // workers, each has one output, and its one phase callback offers a fused
    // form whose output list names those graphs in the same order: the
    // callback then evaluates each graph in the job that consumes its output,
    // right before it, instead of all graphs in a hand-out of their own first.
    // Nothing else reads what a graph's evaluation writes in between: the
    // graphs share nothing, the only callback of the phase reads each graph
    // after its own evaluation, and the topology notification that comes
    // between (nothing for animation outputs) follows the callback's jobs.
    // The deltas of the phase's block are found once for the range (the
    // graphs of one update mode share one), and the block is read where it is:
    // a copy into each graph's entry would write a line per graph that nothing
    // else reads.
    struct FusedRange
    {
        PlayableGraph* const* graphs;
        const DirectorTimeBlock* time;
        // DeltaForMode of the block for modes 0, 1 and 2, and of any later mode.
        double deltas[4];

        // Evaluates graph `index`: true when it left an output marked
        // changed. `deltaTime` gets the delta it was evaluated with, which is
        // its GetLastDeltaTime afterwards.
        bool Evaluate(int index, double& deltaTime) const
        {
            PlayableGraph* graph = graphs[index];
            const uint32_t mode = graph->GetTimeUpdateMode();
            deltaTime = deltas[mode < 3 ? mode : 3];
            return graph->EvaluateFrame(*time, deltaTime, 1);
        }
    };
    FusedRange GetFusedRange() const;
    // A job of the fused phase left an output marked changed.
    void NoteFusedOutputChanged() { m_ThreadedOutputChanged.store(true, std::memory_order_relaxed); }
    // Each thread of the hand-out tells once how many graphs it evaluated
    // (one shared counter per graph would pass its line between the workers a
    // thousand times).
    void NoteFusedGraphsEvaluated(int count);
    bool IsPhaseFused(int phase) const { return m_FusedPhase[phase] != 0; }

private:
    struct Command
    {
        void* link;
        PlayableGraph* graph;
        int32_t kind;
    };

    void RebuildPhaseLists();
    // Step 3 of a phase: the changed outputs hear of it.
    void NotifyChangedOutputs(int phase);
    // RunPhase's evaluation and callbacks of a fused phase.
    void RunFusedPhase(int phase);
    void DestroyGraphNow(PlayableGraph* graph);
    static void EvaluateThreadedRange(void* userData, const JobRange& range);

    DirectorTimeBlock m_FrameTime;
    DirectorTimeBlock m_FixedTime;
    dynamic_array<PhaseEntry> m_ThreadedEntries[kDirectorPhaseCount];
    dynamic_array<PhaseEntry> m_MainEntries[kDirectorPhaseCount];
    dynamic_array<PhaseCallbackEntry> m_PhaseCallbacks[kDirectorPhaseCount];
    std::map<ScriptingClassPtr, int16_t> m_ScriptClassIndex;
    dynamic_array<ScriptPlayableCallbacks> m_ScriptCallbacks;
    DirectorListNode m_PlayingGraphs;
    DirectorListNode m_IdleGraphs;
    dynamic_array<PlayableGraphHandle> m_PendingEvaluations;
    ScriptPlayableCallbacks m_EmptyCallbacks = {};
    // The playable lifetime epoch at the last flush of the playing graphs.
    uint64_t m_FlushedLifetimeEpoch = 0;
    // Moves on every rebuild of the phase lists (never 0).
    uint64_t m_PhaseListEpoch = 1;
    // The play-mode flag the phase lists were last built under.
    uint8_t m_PhaseListsPlayMode = 1;
    // Per phase, whether its evaluation is fused into its callback (see
    // GetFusedRange), found at each rebuild.
    uint8_t m_FusedPhase[kDirectorPhaseCount] = {};
    // A fused phase's graphs, those of its threaded entries in their order:
    // what its evaluations read of the entries, eight to a line instead of
    // one graph per entry's line.
    dynamic_array<PlayableGraph*> m_FusedGraphs[kDirectorPhaseCount];
    uint8_t m_CallbackGeneration = 0;
    uint8_t m_ProcessingCommands = 0;
    LockFreeStack* m_Commands = nullptr;
    int m_ThreadedPhase = 0;
    const DirectorTimeBlock* m_ThreadedBlock = nullptr;
    // The threaded graphs of the phase being evaluated, in ranges, and whether
    // any of them left an output whose topology changed.
    AffineJobRanges m_ThreadedRanges;
    // Written by the jobs, so in a line of their own: every graph evaluation
    // reads the phase's entries, block and ranges above, and a job's count
    // landing in their line would make every other job fetch it again.
    alignas(64) std::atomic<int> m_FusedEvaluated{0};
    std::atomic<bool> m_ThreadedOutputChanged{false};
};

PlayableGraphRegistry& GetPlayableGraphRegistry();

// Frame steps (installed into the frame step table at start-up).
void DirectorSampleTimeStep();
void DirectorSampleFixedTimeStep();
// Whether the world plays this frame (the host's flag; true without one).
// The phase steps run only while it does.
bool DirectorIsInPlayMode();
void DirectorPhaseStep0();
void DirectorPhaseStep1();
void DirectorPhaseStep2();
void DirectorPhaseStep3();
void DirectorPhaseStep4();
void DirectorPendingEvaluationsStep();
void DirectorPhaseStep5();
void DirectorPhaseStep6();

// Start-up and clean-up of the playable system (registered at order 0).
void InitializePlayableSystem();
void CleanupPlayableSystem();
