// A playing controller's memory and playback state, created from its
// constant: each state machine at its default state with zeroed motion-set
// weights, each layer at its default weight, the parameters at their default
// values; the playback state at speed 1 with a zeroed request per layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/controller/ControllerMemory.h"
#include "engine/core/memory/MemoryManager.h"

using namespace controllerdesc;
using anivex::memory::ChainedAllocator;

namespace
{
// Counts what is allocated and freed, so that a destroy frees every block.
class CountingAllocator : public anivex::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++live;
        requests.emplace_back(size, alignment);
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Deallocate(void* p) override
    {
        --live;
        freed.push_back(p);
        std::free(p);
    }
    int live = 0;
    // Each allocation's size and alignment, and each freed block, in order.
    std::vector<std::pair<size_t, size_t>> requests;
    std::vector<void*> freed;
};

State ClipState(const char* name, int clip)
{
    State s;
    s.name = name;
    s.tree.resize(1);
    s.tree[0].clip = clip;
    return s;
}

// Machine 0 defaults to its second state and serves both layers (weights 1
// and 0.25), so it has two motion sets; its third state blends two clips on
// "speed" (a tree of three nodes). Machine 1 serves no layer. Parameters: a
// float defaulting to 2.5, a bool defaulting to true.
Controller TwoMachines()
{
    Controller d;
    Parameter speed{"speed", kValueFloat, 2.5f, 0, false};
    Parameter on{"on", kValueBool, 0, 0, true};
    d.parameters = {speed, on};
    StateMachine first;
    State mixed;
    mixed.name = "Mixed";
    mixed.tree.resize(3);
    mixed.tree[0].type = kBlendTree1D;
    mixed.tree[0].parameterX = "speed";
    mixed.tree[0].children = {1, 2};
    mixed.tree[0].thresholds = {0, 1};
    mixed.tree[1].clip = 0;
    mixed.tree[2].clip = 0;
    first.states = {ClipState("A", 0), ClipState("B", 0), mixed};
    first.defaultState = 1;
    StateMachine second;
    second.states = {ClipState("C", 0)};
    d.stateMachines = {first, second};
    d.layers = {Layer{"Base", 0, 1, 0}, Layer{"Over", 0, 0.25f, 0}};
    return d;
}
} // namespace

TEST(ControllerMemory, TheMemoryStartsFromTheConstantsDefaultsAndDestroyFreesEveryBlock)
{
    ChainedAllocator blob{4096, kMemAnimation};
    const ControllerConstant* constant = BuildControllerConstant(TwoMachines(), blob);
    ASSERT_NE(constant, nullptr);
    CountingAllocator heap;
    ControllerMemory* memory = CreateControllerMemory(*constant, heap);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);
    ASSERT_EQ(memory->m_LayerWeights.count, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    ASSERT_EQ(memory->m_StateMachineMemory.count, 2u);
    const StateMachineMemory* first = memory->m_StateMachineMemory[0].Get();
    const StateMachineMemory* second = memory->m_StateMachineMemory[1].Get();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(first->m_CurrentStateIndex, 1);
    EXPECT_EQ(second->m_CurrentStateIndex, 0);
    ASSERT_EQ(first->m_MotionSetCount, 2u);
    EXPECT_EQ(first->m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(first->m_MotionSetAutoWeightArray[1], 0.0f);
    EXPECT_EQ(first->m_TransitionIndex, -1);
    EXPECT_EQ(first->m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(first->m_TransitionType, 1u);
    EXPECT_FALSE(first->m_ResetPlayableGraph);
    const ValueArray* values = memory->m_Values.Get();
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->m_FloatValues.count, 1u);
    EXPECT_EQ(values->m_FloatValues[0], 2.5f);
    ASSERT_EQ(values->m_BoolValues.count, 1u);
    EXPECT_TRUE(values->m_BoolValues[0]);
    DestroyControllerMemory(memory, heap);
    EXPECT_EQ(heap.live, 0);
    DestroyControllerMemory(nullptr, heap);
}

TEST(ControllerMemory, ThePlaybackStateHasSpeedOneAndAZeroedRequestPerLayer)
{
    ChainedAllocator blob{4096, kMemAnimation};
    const ControllerConstant* constant = BuildControllerConstant(TwoMachines(), blob);
    ASSERT_NE(constant, nullptr);
    CountingAllocator heap;
    ControllerPlaybackState* state = CreateControllerPlaybackState(*constant, heap);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->speed, 1.0f);
    EXPECT_EQ(state->reserved[0], 0u);
    EXPECT_EQ(state->reserved[1], 0u);
    ASSERT_NE(state->layerStateRequests, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(state->layerStateRequests[i].stateID, 0u);
        EXPECT_EQ(state->layerStateRequests[i].normalizedTime, 0.0f);
        EXPECT_FALSE(state->layerStateRequests[i].fixedDuration);
    }
    DestroyControllerPlaybackState(state, heap);
    EXPECT_EQ(heap.live, 0);
    DestroyControllerPlaybackState(nullptr, heap);
}

TEST(ControllerMemory, TheWorkspaceSizesEachMachinesOutputForItsLargestTree)
{
    ChainedAllocator blob{4096, kMemAnimation};
    const ControllerConstant* constant = BuildControllerConstant(TwoMachines(), blob);
    ASSERT_NE(constant, nullptr);
    CountingAllocator heap;
    ControllerWorkspace* w = CreateControllerWorkspace(*constant, heap);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->stateMachineCount, 2u);
    ASSERT_TRUE(w->stateMachineOutputs != nullptr && w->stateMachineWorkspaces != nullptr);
    // Machine 0's two motion sets are the most: two zeroed weights.
    ASSERT_NE(w->motionSetWeights, nullptr);
    EXPECT_EQ(w->motionSetWeights[0], 0.0f);
    EXPECT_EQ(w->motionSetWeights[1], 0.0f);
    // One bool parameter: one mark.
    ASSERT_NE(w->triggerConsumed, nullptr);
    EXPECT_EQ(w->triggerConsumed[0], 0);
    const StateMachineOutput* first = w->stateMachineOutputs[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->capacity, 3u) << "the blend tree's three nodes";
    EXPECT_EQ(first->motionSetCount, 2u);
    EXPECT_EQ(first->parameters, constant->m_Values.Get());
    EXPECT_EQ(first->triggersConsumed, w->triggerConsumed);
    ASSERT_EQ(w->stateMachineWorkspaces[0]->mixerCount, 2u);
    EXPECT_EQ(w->stateMachineWorkspaces[0]->mixers[1].storage[2].capacity, 3u);
    // Machine 1's one motion set (no layer serves it) holds one-node trees.
    EXPECT_EQ(w->stateMachineOutputs[1]->capacity, 1u);
    EXPECT_EQ(w->stateMachineWorkspaces[1]->mixerCount, 1u);
    DestroyControllerWorkspace(w, heap);
    EXPECT_EQ(heap.live, 0);
    DestroyControllerWorkspace(nullptr, heap);
}

// The workspace's blocks in the order they are made: the record, the
// workspace pointers, the output pointers (two machines: 16 bytes each), the
// motion-set weights (machine 0's two), then per machine its records, and
// the one consumed-trigger byte last; destroyed, the weights, the marks, the
// output pointers, the workspace pointers and the record go last, in that
// order.
TEST(ControllerMemory, TheWorkspaceMakesAndFreesItsBlocksInOrder)
{
    ChainedAllocator blob{4096, kMemAnimation};
    const ControllerConstant* constant = BuildControllerConstant(TwoMachines(), blob);
    ASSERT_NE(constant, nullptr);
    CountingAllocator heap;
    ControllerWorkspace* w = CreateControllerWorkspace(*constant, heap);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(heap.requests.size(), 5u);
    const std::pair<size_t, size_t> first[] = {
        {sizeof(ControllerWorkspace), 8}, {16, 8}, {16, 8}, {2 * sizeof(float), 4}};
    for (size_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(heap.requests[i], first[i]) << i;
    EXPECT_EQ(heap.requests.back(), std::make_pair(size_t(1), size_t(1)));
    void* const last[] = {w->motionSetWeights, w->triggerConsumed, w->stateMachineOutputs, w->stateMachineWorkspaces,
                          w};
    DestroyControllerWorkspace(w, heap);
    ASSERT_GE(heap.freed.size(), std::size(last));
    const size_t at = heap.freed.size() - std::size(last);
    for (size_t i = 0; i < std::size(last); ++i)
        EXPECT_EQ(heap.freed[at + i], last[i]) << i;
    EXPECT_EQ(heap.live, 0);
}
