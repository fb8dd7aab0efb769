#pragma once
// A sink of a playable graph: it names one source node, and every evaluation
// walks the tree that hangs from that source. Output kinds (the animation
// output) consume the prepared tree in the phase callbacks they ask for.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/animation/director/DirectorList.h"
#include "engine/animation/director/PlayableFrameData.h"
#include "engine/animation/director/PlayableHandle.h"
#include "engine/core/containers/dynamic_array.h"

class PlayableGraph;
class PlayableOutput;
class Object;

// Called once per phase with every output that asked for it.
typedef void (*PlayableOutputPhaseCallback)(PlayableOutput* const* outputs, int count);
struct PlayableOutputPhaseRequest
{
    PlayableOutputPhaseCallback callback;
    int phase;
    // Optional: the same callback for a phase whose graphs it may evaluate
    // itself, in its own jobs (see PlayableGraphRegistry::GetFusedRange).
    PlayableOutputPhaseCallback fused = nullptr;
};

class PlayableOutput : public DirectorListNode
{
public:
    PlayableOutput(uint32_t nameHash, PlayableGraph* graph);
    virtual ~PlayableOutput();

    virtual void OnBeforeDestroy() {}
    virtual ScriptingClassPtr GetOutputClass() const;
    virtual bool IsOfType(ScriptingClassPtr klass) const { return klass == GetOutputClass(); }
    virtual int32_t GetPlayableKind() const = 0;
    virtual void GetPhaseCallbacks(dynamic_array<PlayableOutputPhaseRequest>& out) = 0;
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnObjectDestroyed(Object* object) {}
    virtual void SetSourceOutputPort(int32_t port) { m_SourceOutputPort = port; }
    virtual void OnTopologyChanged() = 0;
    virtual void PrepareOutputFrame(PlayableFrameData& frameData) {}

    PlayableOutputHandle GetHandle();
    PlayableGraph* GetGraph() const { return m_Graph; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float w) { m_Weight = w; }
    uint32_t GetNameHash() const { return m_NameHash; }
    int32_t GetSourceOutputPort() const { return m_SourceOutputPort; }
    PlayableHandle GetSourcePlayableHandle() const { return m_SourcePlayable; }
    Playable* GetSourcePlayableIfAlive() const;
    void ClearDeadSource();
    bool IsChanged() const { return m_Changed != 0; }
    void SetChanged(bool c) { m_Changed = c ? 1 : 0; }
    // Before the graph destroys the output.
    void PrepareForDestruction();
    // Whether PrepareOutputFrame is the base's, which leaves the frame as it is.
    bool HasPlainFrame() const { return m_PlainFrame != 0; }

protected:
    // For a final output class that keeps PrepareOutputFrame as it is here.
    template <class T> void DeclarePlainFrame()
    {
        static_assert(std::is_final_v<T>, "a derived class could override the frame's preparation");
        static_assert(std::is_same_v<decltype(&T::PrepareOutputFrame), void (PlayableOutput::*)(PlayableFrameData&)>,
                      "the frame is prepared as the base does");
        m_PlainFrame = 1;
    }

public:
    // The source while it is alive, as GetSourcePlayableIfAlive gives it:
    // kept from the last look for as long as no handle can have stopped
    // resolving to a live playable since (the playable lifetime epoch stands
    // and the source was not set again), so that a frame's walk reads neither
    // the handle's node nor the epoch's owner. Called by one thread at a time
    // per output (the one evaluating its graph).
    Playable* GetKeptSourcePlayableIfAlive()
    {
        const uint64_t epoch = GetPlayableLifetimeEpoch();
        if (epoch != m_KeptSourceEpoch)
        {
            m_KeptSource = GetSourcePlayableIfAlive();
            m_KeptSourceEpoch = epoch;
        }
        return m_KeptSource;
    }
    // Whether GetKeptSourcePlayableIfAlive would give the kept source without
    // looking again, and that source.
    bool KeptSourceStands() const { return m_KeptSourceEpoch == GetPlayableLifetimeEpoch(); }
    Playable* GetKeptSource() const { return m_KeptSource; }

private:
    // What a frame reads of the output, together behind the list link.
    Playable* m_KeptSource = nullptr;
    // 0: nothing kept (the epoch is never 0).
    uint64_t m_KeptSourceEpoch = 0;
    uint8_t m_Changed = 0;
    uint8_t m_PlainFrame = 0;
    float m_Weight = 1.0f;
    PlayableHandle m_SourcePlayable;
    PlayableHandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    uint32_t m_NameHash;
    int32_t m_SourceOutputPort = -1;
    ScriptingObjectHandle m_UserData;
};

// Walks the tree of the output's source for one evaluation.
void EvaluateOutput(PlayableOutput* output, const PlayableFrameData& frameData);
