#pragma once
// A controller playable in a graph of its own, where it builds its tree;
// the graph goes with it.
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"

namespace animatortest
{
class HostedControllerPlayable
{
public:
    HostedControllerPlayable()
    {
        m_Graph = GetPlayableGraphRegistry().CreateGraph();
        m_Playable = NewWithLabel(AnimatorControllerPlayable, kMemDirector);
        m_Graph->AddPlayable(m_Playable);
    }
    // The graph goes at once, before the controller and clips it plays.
    ~HostedControllerPlayable()
    {
        GetPlayableGraphRegistry().DestroyGraph(m_Graph->GetHandle());
        GetPlayableGraphRegistry().ProcessCommands();
    }
    HostedControllerPlayable(const HostedControllerPlayable&) = delete;
    HostedControllerPlayable& operator=(const HostedControllerPlayable&) = delete;
    AnimatorControllerPlayable& operator*() const { return *m_Playable; }
    PlayableGraph& Graph() const { return *m_Graph; }

private:
    PlayableGraph* m_Graph = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
};
} // namespace animatortest
