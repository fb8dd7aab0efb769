/*
 * Moves playable graphs between an idle and a playing list and evaluates the playing ones phase by
 * phase. Requests are pushed on a lock-free stack and take effect in ProcessCommands, which runs
 * at the start of each phase and rebuilds the per-phase lists when a graph's place in them may
 * have changed. A phase evaluates its threadable graphs in jobs, then the others on the calling
 * thread, and then hands the outputs to their callbacks; a fused phase leaves the evaluation to
 * its one callback. The step functions at the end drive this, with time sampled into the blocks
 * the phases read. Indices of cached script methods carry a generation, so a reset makes old ones
 * resolve to nothing.
 */
#include "engine/animation/director/PlayableGraphRegistry.h"

#include <cstdlib>

#include <cstring>
#include <vector>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "engine/animation/director/Playable.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/threads/LockFreeStack.h"

PlayableGraphRegistry& GetPlayableGraphRegistry()
{
    static PlayableGraphRegistry s_Registry;
    return s_Registry;
}

namespace
{
// The order is the slot order of ScriptPlayableCallbacks::methods: LookUpScriptCallbacks stores
// the method found under name i in methods[i]. Moving a name here without the matching slot
// constant would make graphs call the wrong script method.
const char* const kScriptPlayableMethodNames[kScriptPlayableMethodCount] = {
    "PrepareFrame",    "ProcessFrame",     "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart",      "OnGraphStop",
};

// Gives null while the engine's script image is not loaded, so callers have to cope with a missing
// class.
ScriptingClassPtr EngineClass(const char* name)
{
    ScriptingImagePtr image = GetCommonScriptingClasses().engineCoreImage;
    return image ? ScriptingClassFromName(image, "OrvexEngine.Playables", name) : nullptr;
}

void ProcessCommandsThenResetCallbacks()
{
    // Commands go first because carrying them out evaluates graphs. Once the cache is reset,
    // indices handed out earlier resolve to the empty record, and a pending stop or destroy would
    // find no script methods to call.
    PlayableGraphRegistry& r = GetPlayableGraphRegistry();
    r.ProcessCommands();
    r.ResetScriptCallbackCache();
}

void ResetDspClockHook()
{
    GetPlayableGraphRegistry().ResetDspClock();
}

void PlayerPauseHook(bool paused)
{
    GetPlayableGraphRegistry().NotifyPlayerPause(paused);
}

RegisterRuntimeInitializeAndCleanup s_PlayableSystemRegistration([](void*) { InitializePlayableSystem(); },
                                                                 [](void*) { CleanupPlayableSystem(); }, 0, nullptr);
} // namespace

void PlayableGraphRegistry::Initialize()
{
    // A non-null command stack is the mark of an initialized registry. Cleanup sets it back to
    // null, so the two can alternate, and PostCommand uses the same test to initialize on demand.
    if (m_Commands != nullptr)
        return;
    GetPlayablePortPool().Initialize(1.0f);
    m_Commands = LockFreeStack::Create(kMemDirector);
    CreatePlayableHandlePools();
    m_PendingEvaluations.reserve(10);
    m_EmptyCallbacks = {};
    m_CallbackGeneration = 0;
    m_ProcessingCommands = 0;
    m_FrameTime = DirectorTimeBlock();
    m_FixedTime = DirectorTimeBlock();

    // Cleanup unregisters these same function pointers, so a hook added here needs its counterpart
    // there.
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.beforeDestroyAllObjects().Register(&ProcessCommandsThenResetCallbacks);
    events.afterDestroyAllObjects().Register(&ProcessCommandsThenResetCallbacks);
    events.scriptDomainReloaded().Register(&ProcessCommandsThenResetCallbacks);
    events.audioConfigurationChanged().Register(&ResetDspClockHook);
    events.playerPauseChanged().Register(&PlayerPauseHook);
    // Processes that never run the player's shut-down (tools, test suites)
    // still free the pools; after a shut-down this finds nothing to do.
    static const bool s_CleanupAtExit = (std::atexit([] { GetPlayableGraphRegistry().Cleanup(); }), true);
    (void)s_CleanupAtExit;
}

void PlayableGraphRegistry::Cleanup()
{
    if (m_Commands == nullptr)
        return;
    // Pending stops and destroys are carried out while the ports and handle pools still exist,
    // since they evaluate graphs and free playables.
    ProcessCommands();
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.beforeDestroyAllObjects().Unregister(&ProcessCommandsThenResetCallbacks);
    events.afterDestroyAllObjects().Unregister(&ProcessCommandsThenResetCallbacks);
    events.scriptDomainReloaded().Unregister(&ProcessCommandsThenResetCallbacks);
    events.audioConfigurationChanged().Unregister(&ResetDspClockHook);
    events.playerPauseChanged().Unregister(&PlayerPauseHook);

    GetPlayablePortPool().Shutdown();
    // ProcessCommands gives up after kMaxCommandPasses, so nodes can be left over. They are freed
    // here without being carried out, because the stack does not own their memory.
    while (void* c = m_Commands->Pop())
        FreeWithLabel(c, kMemDirector);
    LockFreeStack::Destroy(m_Commands, kMemDirector);
    m_Commands = nullptr;
    DestroyPlayableHandlePools();
    m_ScriptClassIndex.clear();
    m_ScriptCallbacks.clear_dealloc();
    // The graphs leave the phase lists (they outlive the registry's lists).
    for (PlayableGraph* graph : DirectorListRange<PlayableGraph>{&m_PlayingGraphs})
        graph->DetachFrameClock();
    for (int p = 0; p < kDirectorPhaseCount; ++p)
    {
        m_ThreadedEntries[p].clear_dealloc();
        m_MainEntries[p].clear_dealloc();
        m_PhaseCallbacks[p].clear_dealloc();
        m_FusedGraphs[p].clear_dealloc();
        m_FusedPhase[p] = 0;
    }
    m_PendingEvaluations.clear_dealloc();
}

PlayableGraph* PlayableGraphRegistry::CreateGraph()
{
    PlayableGraph* graph = NewWithLabel(PlayableGraph, kMemDirector);
    // A new graph starts in the idle list and is evaluated by no phase until a play command has
    // been processed.
    m_IdleGraphs.InsertBefore(graph);
    return graph;
}

void PlayableGraphRegistry::DestroyGraph(PlayableGraphHandle handle)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    // The bound object and the handles are let go at once, while the graph's memory, playables and
    // outputs stay until the destroy command is processed. Phase lists that still hold the graph's
    // pointer therefore remain usable until then.
    graph->ReleaseBoundObject();
    graph->InvalidateHandles();
    PostCommand(graph, kGraphCommandDestroy);
}

void PlayableGraphRegistry::NotifyPlayerPause(bool paused)
{
    for (PlayableGraph* graph : DirectorListRange<PlayableGraph>{&m_PlayingGraphs})
        for (Playable* p : graph->Playables())
            p->OnPlayerPause(paused);
}

void PlayableGraphRegistry::PostCommand(PlayableGraph* graph, int32_t kind)
{
    if (m_Commands == nullptr)
        Initialize();
    // The node belongs to the stack until it is popped; ProcessCommands copies it and frees it at
    // once. The link field is the stack's own.
    Command* c = static_cast<Command*>(AllocateWithLabel(sizeof(Command), 16, kMemDirector, 0, __FILE__, __LINE__));
    c->link = nullptr;
    c->graph = graph;
    c->kind = kind;
    m_Commands->Push(c);
}

void PlayableGraphRegistry::RequestEvaluation(PlayableGraph* graph)
{
    // The handle is queued rather than the pointer, so that a graph destroyed before
    // RunPendingEvaluations is skipped there instead of being dereferenced.
    graph->SetFlag(PlayableGraph::kEvaluationRequested, true);
    m_PendingEvaluations.push_back(graph->GetHandle());
}

bool PlayableGraphRegistry::IsPlaying(const PlayableGraph* graph) const
{
    // Looks at list membership, which changes only when commands are processed: after a play
    // request this stays false until ProcessCommands has run. The argument is only compared, not
    // dereferenced. PlayableGraph::IsPlaying reads the graph's flag instead.
    for (const DirectorListNode* n = m_PlayingGraphs.next; n != &m_PlayingGraphs; n = n->next)
        if (n == graph)
            return true;
    return false;
}

int PlayableGraphRegistry::CountGraphs(bool playing) const
{
    const DirectorListNode& head = playing ? m_PlayingGraphs : m_IdleGraphs;
    int n = 0;
    for (const DirectorListNode* it = head.next; it != &head; it = it->next)
        ++n;
    return n;
}

void PlayableGraphRegistry::DestroyGraphNow(PlayableGraph* graph)
{
    // The graph leaves its list first, then its playables get the destroy evaluation while they
    // still exist, and only then are they and the graph freed. The phase lists may still name the
    // graph here, so the caller has to rebuild them before any phase runs.
    graph->Unlink();
    graph->Evaluate(kPlayableEvaluateDestroy, 0, 0, 0, 0.0);
    graph->DestroyAllPlayablesAndOutputs();
    DeleteWithLabel(graph, kMemDirector);
}

void PlayableGraphRegistry::ProcessCommands()
{
    // Carrying out a command evaluates graphs, and code run by that may come back here. The nested
    // call returns at once, and what it wanted done is picked up by a later pass of the outer
    // loop.
    if (m_ProcessingCommands || m_Commands == nullptr)
        return;
    m_ProcessingCommands = 1;
    bool rebuild = false;
    dynamic_array<Command> batch(kMemTempAlloc);
    // Each pass empties the stack into the batch before handling anything, so commands posted
    // meanwhile wait for the next pass. The limit keeps commands that go on posting others from
    // holding up the frame; what remains is handled by the next call.
    for (int pass = 0; pass < kMaxCommandPasses; ++pass)
    {
        batch.clear();
        while (void* node = m_Commands->Pop())
        {
            batch.push_back(*static_cast<Command*>(node));
            FreeWithLabel(node, kMemDirector);
        }
        if (batch.empty())
            break;
        // Popped newest first: handle them in posting order.
        for (size_t i = batch.size(); i-- > 0;)
        {
            if (batch[i].kind < 0)
                continue;
            PlayableGraph* graph = batch[i].graph;
            graph->IncrementFrameId();
            switch (batch[i].kind)
            {
            case kGraphCommandPlay:
                // Its outputs join the flush of the playing graphs.
                NotePlayableLifetimeChange();
                // Detaching folds the clock's samplings into the graph's own counter, so
                // GetFrameId does not jump. RebuildPhaseLists attaches the graph again, to the
                // clock of the phase it has then.
                graph->DetachFrameClock();
                graph->Unlink();
                // The start evaluation runs while the graph is in neither list. Playing a graph
                // that already plays repeats it and moves the graph to the end of the playing
                // list, which is also the order of the phase lists.
                graph->Evaluate(kPlayableEvaluateGraphStart, 0, 0, 0, 0.0);
                m_PlayingGraphs.InsertBefore(graph);
                rebuild = true;
                break;
            case kGraphCommandStop:
                graph->DetachFrameClock();
                graph->Unlink();
                graph->Evaluate(kPlayableEvaluateGraphStop, 0, 0, 0, 0.0);
                m_IdleGraphs.InsertBefore(graph);
                rebuild = true;
                break;
            // Requests posted as play, destroy, stop are popped as [stop, destroy, play]. Play
            // runs at i = 2, destroy at i = 1, and it sets the kind of index 0 to -1, so the stop
            // does not touch the freed graph.
            case kGraphCommandDestroy:
                // Later commands in this batch may still name the graph.
                for (size_t j = i; j-- > 0;)
                    if (batch[j].graph == graph)
                        batch[j].kind = -1;
                DestroyGraphNow(graph);
                rebuild = true;
                break;
            case kGraphCommandRecheckThreadable:
            {
                // The lists are rebuilt only if the bit really flipped, since a recheck often
                // confirms what was known and a rebuild asks every output of every playing graph
                // for its phases.
                const uint8_t before = graph->GetFlags() & PlayableGraph::kThreadable;
                graph->RecomputeThreadable();
                if ((graph->GetFlags() & PlayableGraph::kThreadable) != before)
                    rebuild = true;
                break;
            }
            case kGraphCommandLeaveJobs:
                graph->SetFlag(PlayableGraph::kThreadable, false);
                rebuild = true;
                break;
            default:
                break;
            }
        }
    }
    // The phase lists hold plain pointers to graphs and outputs, so they must be rebuilt before
    // this returns whenever a graph was started, stopped or destroyed. One rebuild serves the
    // whole batch.
    if (rebuild)
        RebuildPhaseLists();
    m_ProcessingCommands = 0;
}

void PlayableGraphRegistry::RebuildPhaseLists()
{
    // Anything kept from a callback's output array is stale once this number moves; see
    // PhaseCallbackListEpoch.
    ++m_PhaseListEpoch;
    // The outputs choose their phases by the play-mode flag of now.
    m_PhaseListsPlayMode = DirectorIsInPlayMode() ? 1 : 0;
    for (int p = 0; p < kDirectorPhaseCount; ++p)
    {
        m_ThreadedEntries[p].clear();
        m_MainEntries[p].clear();
        m_PhaseCallbacks[p].clear();
    }
    dynamic_array<PlayableOutputPhaseRequest> requests(kMemTempAlloc);
    for (PlayableGraph* graph : DirectorListRange<PlayableGraph>{&m_PlayingGraphs})
    {
        PhaseEntry entry;
        entry.time = DirectorTimeBlock();
        entry.graph = graph;
        // Used as an array index below, so it has to be less than kDirectorPhaseCount. Attaching
        // keeps the frame counter continuous: a graph at 100 that joins a clock with 40 samplings
        // stores 60, reads 60 + 40 = 100, and reads 101 after the next sampling.
        const uint32_t phase = graph->GetUpdatePhase();
        // Left out of the lists it has not been since it last started.
        if (!graph->HasFrameClock())
            graph->AttachFrameClock(phase <= 1 ? 1 : 0);
        if (graph->GetFlags() & PlayableGraph::kThreadable)
            m_ThreadedEntries[phase].push_back(entry);
        else
            m_MainEntries[phase].push_back(entry);
        for (PlayableOutput* output : graph->Outputs())
        {
            requests.clear();
            output->GetPhaseCallbacks(requests);
            for (const PlayableOutputPhaseRequest& r : requests)
            {
                if (r.phase < 0 || r.phase >= kDirectorPhaseCount)
                    continue;
                // Outputs that ask for the same callback share one entry, so it is called once
                // with all of them. Entries stand in the order in which they were first asked for,
                // and outputs in the order of the playing graphs, on which the fused test below
                // relies.
                dynamic_array<PhaseCallbackEntry>& list = m_PhaseCallbacks[r.phase];
                PhaseCallbackEntry* found = nullptr;
                for (PhaseCallbackEntry& e : list)
                    if (e.callback == r.callback)
                        found = &e;
                if (found == nullptr)
                {
                    list.push_back(
                        PhaseCallbackEntry{r.callback, dynamic_array<PlayableOutput*>(kMemDynamicArray), r.fused});
                    found = &list.back();
                }
                found->outputs.push_back(output);
            }
        }
    }
    for (int p = 0; p < kDirectorPhaseCount; ++p)
    {
        const dynamic_array<PhaseEntry>& threaded = m_ThreadedEntries[p];
        const dynamic_array<PhaseCallbackEntry>& callbacks = m_PhaseCallbacks[p];
        // A phase is fused when output i belongs to graph i and nothing else happens in it, so a
        // job that takes outputs 16 to 31 can evaluate graphs 16 to 31 itself. Three threadable
        // graphs with one output each on the same callback qualify; a second output on one of
        // them, even for another phase, fails the GetOutputCount test.
        bool fused = m_MainEntries[p].empty() && !threaded.empty() && callbacks.size() == 1 &&
                     callbacks[0].fused != nullptr && callbacks[0].outputs.size() == threaded.size();
        for (size_t i = 0; fused && i < threaded.size(); ++i)
        {
            PlayableGraph* graph = threaded[i].graph;
            fused = callbacks[0].outputs[i]->GetGraph() == graph && graph->GetOutputCount() == 1;
        }
        m_FusedPhase[p] = fused ? 1 : 0;
        // Cleared also when the phase is not fused, so that no pointer to a graph since destroyed
        // stays behind.
        m_FusedGraphs[p].clear();
        for (size_t i = 0; fused && i < threaded.size(); ++i)
            m_FusedGraphs[p].push_back(threaded[i].graph);
    }
}

namespace
{
// True when one of the graph's outputs is marked changed afterwards.
bool EvaluateEntry(const PhaseEntry& e, int32_t threaded)
{
    return e.graph->EvaluateFrame(e.time, threaded);
}

// Graphs per job: a graph without script callbacks costs well under a
// microsecond to evaluate, so one job per graph would cost more to hand out
// than to run. The animators' passes split with the same minimum.
constexpr int kMinGraphsPerJob = kMinItemsPerAffineJob;
} // namespace

void PlayableGraphRegistry::EvaluateThreadedRange(void* userData, const JobRange& r)
{
    PlayableGraphRegistry* self = static_cast<PlayableGraphRegistry*>(userData);
    dynamic_array<PhaseEntry>& entries = self->m_ThreadedEntries[self->m_ThreadedPhase];
    const DirectorTimeBlock& block = *self->m_ThreadedBlock;
    // Collected locally and published once after the loop, so the jobs do not contend for the
    // shared flag. In the loop the evaluation stands to the left of the ||: the other way round,
    // graphs after the first changed one would not be evaluated.
    bool changed = false;
    for (int i = r.startIndex; i < r.startIndex + r.count; ++i)
    {
        // Each job stamps its own entries: the main thread would otherwise
        // write every entry just before the workers read them.
        PhaseEntry& e = entries[size_t(i)];
        e.time = block;
        // Told here, while the graph is in this thread's cache: the main
        // thread then walks the outputs only when one of them changed.
        changed = EvaluateEntry(e, 1) || changed;
    }
    if (changed)
        self->m_ThreadedOutputChanged.store(true, std::memory_order_relaxed);
}

PlayableGraphRegistry::FusedRange PlayableGraphRegistry::GetFusedRange() const
{
    // Only meaningful during the fused callback, for which RunFusedPhase sets the block and the
    // phase. The graphs array is the registry's own and holds until the next rebuild.
    const DirectorTimeBlock& block = *m_ThreadedBlock;
    FusedRange range;
    range.graphs = m_FusedGraphs[m_ThreadedPhase].data();
    range.time = &block;
    // One delta for each DirectorUpdateMode, 0 to 3, so a job can pick a graph's delta by its mode
    // and pass it to the EvaluateFrame overload that takes one.
    for (uint32_t mode = 0; mode < 4; ++mode)
        range.deltas[mode] = block.DeltaForMode(mode);
    return range;
}

void PlayableGraphRegistry::NoteFusedGraphsEvaluated(int count)
{
    // Several jobs may report at once, so the counts are added atomically. With 40 graphs, reports
    // of 16, 16 and 8 make up the 40 that RunFusedPhase expects.
    m_FusedEvaluated.fetch_add(count, std::memory_order_relaxed);
}

void PlayableGraphRegistry::NotifyChangedOutputs(int phase)
{
    for (dynamic_array<PhaseEntry>* list : {&m_ThreadedEntries[phase], &m_MainEntries[phase]})
        for (PhaseEntry& e : *list)
            for (PlayableOutput* output : e.graph->Outputs())
                if (output->IsChanged())
                {
                    // The mark is cleared after the call, so a change the output marks on itself
                    // while being told does not cause a second notification.
                    output->OnTopologyChanged();
                    output->SetChanged(false);
                }
}

void PlayableGraphRegistry::EvaluatePhase(int phase)
{
    // Phases 0 and 1 run on fixed time, the others on frame time; RebuildPhaseLists picks the
    // frame clock by the same division.
    const DirectorTimeBlock& block = (phase == 0 || phase == 1) ? m_FixedTime : m_FrameTime;
    dynamic_array<PhaseEntry>& threaded = m_ThreadedEntries[phase];
    // Reset before the jobs start, as they only ever set it to true.
    m_ThreadedOutputChanged.store(false, std::memory_order_relaxed);
    if (!threaded.empty())
    {
        m_ThreadedPhase = phase;
        m_ThreadedBlock = &block;
        // The animators of these graphs are then updated and evaluated in
        // ranges of the same split: each range goes back to the thread that
        // has its graphs in its cache.
        m_ThreadedRanges.Split(int(threaded.size()), kMinGraphsPerJob);
        m_ThreadedRanges.Run(&EvaluateThreadedRange, this);
    }
    for (PhaseEntry& e : m_MainEntries[phase])
    {
        e.time = block;
        EvaluateEntry(e, 0);
    }
    // Script callbacks of the main-thread graphs may change any output, so
    // with those every output is looked at; otherwise the jobs have looked.
    if (m_MainEntries[phase].empty() && !m_ThreadedOutputChanged.load(std::memory_order_relaxed))
        return;
    NotifyChangedOutputs(phase);
}

void PlayableGraphRegistry::RunFusedPhase(int phase)
{
    // The callback's jobs evaluate the graphs (see GetFusedRange); there
    // are no main-thread graphs, and the notifications follow the callback.
    m_ThreadedPhase = phase;
    m_ThreadedBlock = (phase == 0 || phase == 1) ? &m_FixedTime : &m_FrameTime;
    m_ThreadedOutputChanged.store(false, std::memory_order_relaxed);
    m_FusedEvaluated.store(0, std::memory_order_relaxed);
    PhaseCallbackEntry& e = m_PhaseCallbacks[phase][0];
    // The fused variant replaces both the evaluation and the plain callback. It has to cover every
    // graph through GetFusedRange and report each through NoteFusedGraphsEvaluated, or the count
    // below does not match.
    e.fused(e.outputs.data(), int(e.outputs.size()));
    if (m_FusedEvaluated.load(std::memory_order_relaxed) != int(m_ThreadedEntries[phase].size()))
        LogReport("A fused phase callback left graphs unevaluated", 0, __FILE__, __LINE__, kLogModeError);
    if (m_ThreadedOutputChanged.load(std::memory_order_relaxed))
        NotifyChangedOutputs(phase);
}

void PlayableGraphRegistry::RunPhaseCallbacks(int phase)
{
    for (PhaseCallbackEntry& e : m_PhaseCallbacks[phase])
        if (e.callback != nullptr && !e.outputs.empty())
            e.callback(e.outputs.data(), int(e.outputs.size()));
}

uint64_t PlayableGraphRegistry::PhaseCallbackListEpoch(PlayableOutput* const* outputs, int count) const
{
    // Recognizes the array by its address and length, so it must be given exactly what a callback
    // received. A copy or a part of the list yields 0, which tells the caller not to keep anything
    // for it.
    for (const dynamic_array<PhaseCallbackEntry>& list : m_PhaseCallbacks)
        for (const PhaseCallbackEntry& e : list)
            if (e.outputs.data() == outputs && int(e.outputs.size()) == count)
                return m_PhaseListEpoch;
    return 0;
}

void PlayableGraphRegistry::RunPhase(int phase)
{
    // Requests posted up to now take effect in this phase. It must come before the fused test,
    // because it may rebuild the lists and change the answer.
    ProcessCommands();
    if (m_FusedPhase[phase])
    {
        RunFusedPhase(phase);
        return;
    }
    EvaluatePhase(phase);
    RunPhaseCallbacks(phase);
}

void PlayableGraphRegistry::RunPendingEvaluations()
{
    for (const PlayableGraphHandle& h : m_PendingEvaluations)
        if (PlayableGraph* graph = h.Resolve())
            if (graph->GetFlags() & PlayableGraph::kEvaluationRequested)
                graph->EvaluateImmediately(0.0);
    m_PendingEvaluations.clear();
    // Carries out what those evaluations posted without waiting for the next phase.
    ProcessCommands();
}

void PlayableGraphRegistry::SampleTime()
{
    GetPlayablePortPool().Refill();
    ::SampleFrameTime(m_FrameTime);
    // Lists built while the world played (or did not) are built again when
    // that changes, so that every output asks for its phases anew.
    if (m_PhaseListsPlayMode != (DirectorIsInPlayMode() ? 1 : 0))
        RebuildPhaseLists();
    // Every graph of phases 2 to 6 moves its frame counter on.
    PlayableGraph::SampleFrameClock(0);
}

void PlayableGraphRegistry::SampleFixedTime()
{
    ::SampleFixedTime(m_FixedTime);
    // Every graph of phases 0 and 1 moves its frame counter on.
    PlayableGraph::SampleFrameClock(1);
}

void PlayableGraphRegistry::ResetDspClock()
{
    m_FrameTime.ResetDsp();
    m_FixedTime.ResetDsp();
}

void PlayableGraphRegistry::FlushPlayingGraphs()
{
    // Nothing died and no graph started since the last flush: every output's
    // source is still alive (or none) and no graph has a playable to delete,
    // so the walk over every graph and output would change nothing. Read
    // before the flush: what the flush itself destroys moves it again.
    const uint64_t epoch = GetPlayableLifetimeEpoch();
    if (epoch == m_FlushedLifetimeEpoch)
        return;
    m_FlushedLifetimeEpoch = epoch;
    for (PlayableGraph* graph : DirectorListRange<PlayableGraph>{&m_PlayingGraphs})
        graph->FlushDestroyedPlayables();
}

const ScriptPlayableCallbacks& PlayableGraphRegistry::GetScriptCallbacks(int16_t index) const
{
    // The low two bits hold the generation and the rest the position plus one. Index 5 is
    // generation 1, position (5 >> 2) - 1 = 0. After a reset the generation is 2, 5 & 3 is still
    // 1, and the empty record comes back. 0 (no class) and -1 (no callbacks) end here too.
    if (index <= 0 || (index & 3) != m_CallbackGeneration)
        return m_EmptyCallbacks;
    const int position = (index >> 2) - 1;
    if (position < 0 || size_t(position) >= m_ScriptCallbacks.size())
        return m_EmptyCallbacks;
    return m_ScriptCallbacks[position];
}

int16_t PlayableGraphRegistry::LookUpScriptCallbacks(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    auto cached = m_ScriptClassIndex.find(klass);
    if (cached != m_ScriptClassIndex.end())
        return cached->second;
    ScriptingClassPtr behaviour = EngineClass("PlayableBehaviour");
    // The walk ends at PlayableBehaviour or, for a class that does not derive from it, at the
    // topmost ancestor. Methods of that stop class are not searched, so the base class's own
    // versions do not count as callbacks.
    ScriptingClassPtr stop = klass;
    for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetParent(c))
    {
        stop = c;
        if (c == behaviour)
            break;
    }
    // Generic instances are passed over up to the first ordinary class, and the result is cached
    // under that one. Instances that share such an ancestor thus share a record, and reach it
    // through the second lookup.
    ScriptingClassPtr key = klass;
    for (ScriptingClassPtr c = klass; c != nullptr; c = ScriptingClassGetParent(c))
    {
        key = c;
        if (c == stop || !ScriptingClassIsGenericInstance(c))
            break;
    }
    cached = m_ScriptClassIndex.find(key);
    if (cached != m_ScriptClassIndex.end())
        return cached->second;

    ScriptPlayableCallbacks record = {};
    bool any = false;
    std::vector<ScriptingMethodPtr> methods;
    // For each slot the search goes from the key class towards the base, so the most derived
    // version wins. Methods are matched by name alone.
    for (int slot = 0; slot < kScriptPlayableMethodCount; ++slot)
        for (ScriptingClassPtr c = key; c != nullptr && c != stop; c = ScriptingClassGetParent(c))
        {
            methods.clear();
            ScriptingClassGetMethods(c, methods);
            for (ScriptingMethodPtr m : methods)
                if (std::strcmp(ScriptingMethodGetName(m), kScriptPlayableMethodNames[slot]) == 0)
                {
                    record.methods[slot] = m;
                    break;
                }
            if (record.methods[slot] != nullptr)
            {
                any = true;
                break;
            }
        }
    // The key class itself may be the stop class only when nothing derives from it.
    if (!any)
    {
        // Having no callbacks is cached as well, so such a class is searched only once per
        // generation.
        m_ScriptClassIndex[key] = -1;
        return -1;
    }
    m_ScriptCallbacks.push_back(record);
    // The size after the push is the position plus one, which keeps valid indices above 0: the
    // first record of generation 0 gets 1 << 2 = 4.
    const int16_t index = int16_t(((int(m_ScriptCallbacks.size())) << 2) | m_CallbackGeneration);
    m_ScriptClassIndex[key] = index;
    return index;
}

void PlayableGraphRegistry::ResetScriptCallbackCache()
{
    m_ScriptClassIndex.clear();
    m_ScriptCallbacks.clear();
    // Runs through 0 to 3, the two bits an index has room for.
    m_CallbackGeneration = uint8_t((m_CallbackGeneration + 1) & 3);
}

ScriptingClassPtr PlayableGraphRegistry::GetPlayableScriptClass() const
{
    return EngineClass("Playable");
}

ScriptingClassPtr PlayableGraphRegistry::GetPlayableOutputScriptClass() const
{
    return EngineClass("PlayableOutput");
}

// ---- frame steps

bool DirectorIsInPlayMode()
{
    const DirectorHostServices& host = GetDirectorHostServices();
    // A host that does not supply the service counts as always in play mode.
    return host.isInPlayModeThisFrame == nullptr || host.isInPlayModeThisFrame();
}

namespace
{
bool InPlayMode()
{
    return DirectorIsInPlayMode();
}
} // namespace

void DirectorSampleTimeStep()
{
    GetPlayableGraphRegistry().SampleTime();
}

void DirectorSampleFixedTimeStep()
{
    GetPlayableGraphRegistry().SampleFixedTime();
}

// Phases 0 to 4 need no more than the play-mode test. Steps 5 and 6 are written out below because
// they do more.
#define ORVEX_DIRECTOR_PHASE_STEP(n)                                                                                   \
    void DirectorPhaseStep##n()                                                                                        \
    {                                                                                                                  \
        if (InPlayMode())                                                                                              \
            GetPlayableGraphRegistry().RunPhase(n);                                                                    \
    }
ORVEX_DIRECTOR_PHASE_STEP(0)
ORVEX_DIRECTOR_PHASE_STEP(1)
ORVEX_DIRECTOR_PHASE_STEP(2)
ORVEX_DIRECTOR_PHASE_STEP(3)
ORVEX_DIRECTOR_PHASE_STEP(4)
#undef ORVEX_DIRECTOR_PHASE_STEP

void DirectorPendingEvaluationsStep()
{
    GetPlayableGraphRegistry().RunPendingEvaluations();
}

void DirectorPhaseStep5()
{
    PlayableGraphRegistry& r = GetPlayableGraphRegistry();
    if (InPlayMode())
        r.RunPhase(5);
    // Destroyed playables are flushed also outside play mode.
    r.FlushPlayingGraphs();
    // Commands are carried out here even when RunPhase was skipped, so outside play mode graphs
    // can still be started, stopped and destroyed.
    r.ProcessCommands();
}

void DirectorPhaseStep6()
{
    if (!InPlayMode())
        return;
    // Without rendering or a valid graphics device the whole phase is left out, including its
    // command processing; requests then wait for the next step that handles them. A service the
    // host does not supply does not hold the phase back.
    const DirectorHostServices& host = GetDirectorHostServices();
    if (host.isRenderingEnabled != nullptr && !host.isRenderingEnabled())
        return;
    if (host.isGraphicsDeviceValid != nullptr && !host.isGraphicsDeviceValid())
        return;
    GetPlayableGraphRegistry().RunPhase(6);
}
