#pragma once
// The runtime records of one playing controller, created from its constant:
// the memory (every state machine's memory, the layer weights, the parameter
// values) linked by self-relative pointers so that it moves as plain bytes,
// and the playback state the animator writes its speed and per-layer state
// requests into.
#include <cstdint>

#include "engine/animation/controller/ControllerConstant.h"
#include "engine/animation/controller/StateMachine.h"

namespace anivex::memory
{
class Allocator;
}

struct alignas(8) ControllerMemory
{
    BlobPtrArray<StateMachineMemory> m_StateMachineMemory;
    BlobArray<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;
};

struct alignas(8) ControllerPlaybackState
{
    float speed = 1.0f;
    uint64_t reserved[2] = {0, 0};
    // One per layer, zeroed; null without layers.
    LayerStateRequest* layerStateRequests = nullptr;
};

// Scratch of one controller instance, reused by every evaluation and never
// copied (it holds plain pointers).
struct ControllerWorkspace
{
    StateMachineOutput** stateMachineOutputs = nullptr;
    StateMachineWorkspace** stateMachineWorkspaces = nullptr;
    // One byte per bool or trigger parameter.
    uint8_t* triggerConsumed = nullptr;
    uint32_t stateMachineCount = 0;
    // One float per motion set of the machine with the most of them.
    float* motionSetWeights = nullptr;
};

// Every state machine's memory at its default state, each layer at its
// default weight, the parameters at their default values.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, anivex::memory::Allocator& allocator);
// Null does nothing.
void DestroyControllerMemory(ControllerMemory* memory, anivex::memory::Allocator& allocator);

// Per state machine a workspace and an output sized for the largest tree
// any of its states uses; the consumed-trigger marks and motion-set weights
// zeroed.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant,
                                               anivex::memory::Allocator& allocator);
// Null does nothing.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, anivex::memory::Allocator& allocator);

// Speed 1 and a zeroed request per layer.
ControllerPlaybackState* CreateControllerPlaybackState(const ControllerConstant& constant,
                                                       anivex::memory::Allocator& allocator);
// Frees the request array, then the record; null does nothing.
void DestroyControllerPlaybackState(ControllerPlaybackState* state, anivex::memory::Allocator& allocator);
