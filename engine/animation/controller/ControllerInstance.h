#pragma once
// The mutable records of one controller instance, all in one block: the
// parameter values, the consumed-trigger marks, the per-layer requests, the
// state machine instances and the sampling state and output row of every
// clip. An update reads and writes all of them, animator after animator, on
// whichever job worker takes the animator's range; spread over the heap's
// size classes they were two dozen lines in half a dozen places, which a
// worker that took the range over from another had to fetch one by one.
// Here what an update touches comes first and in the order it is touched,
// the blend tree scratch that only trees of several nodes read comes last,
// and the block covers whole cache lines so that no two instances share one.
#include <cstddef>
#include <cstdint>

#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/controller/StateMachine.h"

constexpr size_t kControllerInstanceLine = 64;

struct ControllerInstance
{
    ValueArray* values = nullptr;
    uint8_t* triggersConsumed = nullptr;       // one byte per bool value
    LayerStateRequest* requests = nullptr;     // one per layer
    StateMachineInstance** machines = nullptr; // one per state machine
    ClipMemory** clipMemories = nullptr;       // one per clip; null for a clip without data
    ClipOutput** clipOutputs = nullptr;
    uint32_t layerCount = 0;
    uint32_t machineCount = 0;
    uint32_t clipCount = 0;
    uint32_t triggerCount = 0;
};

// The bytes one instance takes: a multiple of kControllerInstanceLine.
// `clips` holds clipCount entries, null where a clip has no data.
size_t ControllerInstanceBytes(const ControllerConstant& constant, const Clip* const* clips, uint32_t clipCount);

// Builds the records in `block` (ControllerInstanceBytes bytes, aligned to
// kControllerInstanceLine), which the caller owns; null when the block is too
// small or not so aligned. The state machines are not yet initialised.
ControllerInstance* PlaceControllerInstance(void* block, size_t bytes, const ControllerConstant& constant,
                                            const Clip* const* clips, uint32_t clipCount);

// One instance in one block of `allocator`; DestroyControllerInstance frees it.
ControllerInstance* CreateControllerInstance(const ControllerConstant& constant, const Clip* const* clips,
                                             uint32_t clipCount, anivex::memory::Allocator& allocator);
void DestroyControllerInstance(ControllerInstance* instance, anivex::memory::Allocator& allocator);
