#pragma once
// A playable graph: the nodes and outputs of one evaluation tree, its time
// update mode and the phase it is evaluated in. Requests that change its state
// (play, stop, destroy) are posted to the registry and carried out at its next
// command processing, so they may come at any point of the frame.
#include <cstdint>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/animation/director/DirectorList.h"
#include "engine/animation/director/DirectorTime.h"
#include "engine/animation/director/PlayableHandle.h"
#include "engine/core/containers/dynamic_array.h"

class Playable;
class PlayableOutput;

enum DirectorUpdateMode : uint32_t
{
    kDirectorUpdateDSPClock = 0,
    kDirectorUpdateGameTime = 1,
    kDirectorUpdateUnscaledGameTime = 2,
    kDirectorUpdateManual = 3,
};

constexpr int kDirectorPhaseCount = 7;

// Aligned to a cache line so that what a frame reads of it (see the fields)
// is one line.
class alignas(64) PlayableGraph : public DirectorListNode
{
public:
    enum Flags : uint8_t
    {
        kPlaying = 1u << 0,
        kEvaluationRequested = 1u << 1,
        kThreadable = 1u << 2,
        kTopologyChanged = 1u << 3,
    };

    PlayableGraph();
    ~PlayableGraph();

    PlayableGraphHandle GetHandle();
    void Play();
    void Stop();
    bool IsPlaying() const { return (m_Flags & kPlaying) != 0; }
    void SetTimeUpdateMode(uint32_t mode);
    uint32_t GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    void SetUpdatePhase(uint32_t phase);
    uint32_t GetUpdatePhase() const { return m_UpdatePhase; }
    void RequestThreadabilityCheck();
    void LeaveJobWorkers();
    // Sets the threadable bit, then ANDs in every playable's freedom from script
    // callbacks (stopping at the first that has some); true when threadable.
    bool RecomputeThreadable();

    // Links the node into the graph; a node that calls scripts takes the
    // graph off the job workers at once (OnPlayableNotThreadSafe).
    void AddPlayable(Playable* playable);
    void OnPlayableNotThreadSafe() { LeaveJobWorkers(); }
    void DestroyPlayable(PlayableHandle handle);
    void DestroySubgraph(PlayableHandle handle);
    // Links an output at the tail of the output list (its creator calls this).
    void AddOutput(PlayableOutput* output);
    // Links the output at the head of the output list.
    void AddOutputAtFront(PlayableOutput* output);

    void Evaluate(int32_t kind, uint64_t clockPosition, uint32_t clockSampleRate, int32_t threaded, double deltaTime);
    // A phase's evaluation of the graph (kind 0) with the delta and clock
    // position its time update mode takes from the phase's block, as
    // Evaluate would be given them. True when an output is marked changed
    // afterwards (whether by this walk or before it), which the phase then
    // tells the output.
    bool EvaluateFrame(const DirectorTimeBlock& time, int32_t threaded);
    // The same with the delta its mode takes from the block found by the
    // caller (time.DeltaForMode(GetTimeUpdateMode())), which for a phase's
    // many graphs of a few modes finds it once per mode.
    bool EvaluateFrame(const DirectorTimeBlock& time, double deltaTime, int32_t threaded);
    void EvaluateImmediately(double deltaTime);

    void FlushDestroyedPlayables();
    void DestroyAllPlayablesAndOutputs();

    // The frame counter moves on with each command and immediate evaluation,
    // and, while the graph is in the registry's phase lists, with each
    // sampling of the clock of its phase (clock 0, the frame's time, for
    // phases 2 to 6; clock 1, the fixed time, for 0 and 1). The samplings
    // are counted once for all graphs and added when the counter is read,
    // so that a sampling does not write every graph on the main thread just
    // before the job workers read them.
    uint64_t GetFrameId() const { return m_FrameClock < 2 ? m_FrameId + s_ClockSamples[m_FrameClock] : m_FrameId; }
    void IncrementFrameId() { ++m_FrameId; }
    // The registry's side: the graph joins the phase lists of a clock, or
    // leaves them; and a clock is sampled.
    bool HasFrameClock() const { return m_FrameClock < 2; }
    void AttachFrameClock(uint32_t clock)
    {
        DetachFrameClock();
        m_FrameClock = clock;
        // Counted from here on: the samplings so far are taken off once
        // (modulo 2^64, as the count itself), so that a read adds the
        // clock's count and nothing else.
        m_FrameId -= s_ClockSamples[clock];
    }
    void DetachFrameClock()
    {
        m_FrameId = GetFrameId();
        m_FrameClock = 2;
    }
    static void SampleFrameClock(uint32_t clock) { ++s_ClockSamples[clock]; }
    uint32_t GetPlayableCount() const { return m_PlayableCount; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetFlag(uint8_t f, bool on) { m_Flags = on ? uint8_t(m_Flags | f) : uint8_t(m_Flags & ~f); }
    void SetTopologyChanged() { m_Flags |= kTopologyChanged; }
    DirectorListRange<Playable> Playables() { return {&m_Playables}; }
    DirectorListRange<PlayableOutput> Outputs() { return {&m_Outputs}; }
    int GetOutputCount() const;
    PlayableOutput* GetOutput(int index) const;
    PlayableHandleNode* GetHandleNode() const { return m_HandleNode; }
    void ReleaseBoundObject() { m_BoundObject.Release(); }
    void InvalidateHandles();

private:
    // EvaluateFrame past its one-output shortcut, kept out of it so that the
    // shortcut saves no registers for it.
    [[gnu::noinline]] bool EvaluateFrameWalk(const DirectorTimeBlock& time, int32_t threaded, double deltaTime);
    // EvaluateFrame when its one output's kept source is to be looked up
    // again: out of line, so that the shortcut makes no call but its last.
    [[gnu::noinline]] bool EvaluateFrameLookingAgain(const DirectorTimeBlock& time, int32_t threaded, double deltaTime);
    // Evaluate past its one-output shortcut.
    void EvaluateOutputs(int32_t kind, uint64_t clockPosition, uint32_t clockSampleRate, int32_t threaded,
                         double deltaTime);

    // What a frame's evaluation reads of the graph, in the first line behind
    // the list link: the mode, the frame counter's parts, the delta (also
    // read by the output's consumer right after) and the output list's head.
    uint32_t m_TimeUpdateMode = kDirectorUpdateDSPClock;
    // The clock the graph's phase lists follow (2: none); while it follows
    // one, m_FrameId holds the counter less that clock's samplings.
    uint32_t m_FrameClock = 2;
    uint64_t m_FrameId = 0xDEADBEEF;
    double m_LastDeltaTime = 0.0;
    DirectorListNode m_Outputs;
    static uint64_t s_ClockSamples[2];
    PlayableHandleNode* m_HandleNode = nullptr;
    uint32_t m_UpdatePhase = 2;
    uint32_t m_PlayableCount = 0;
    DirectorListNode m_Playables;
    dynamic_array<PlayableHandle> m_PendingDestroy{kMemDirector};
    dynamic_array<PlayableHandle> m_ClearedOnly{kMemDirector};
    uint8_t m_Flags = kThreadable | kTopologyChanged;
    ScriptingObjectHandle m_BoundObject;
};
