/*
 * Allocates and frees the heap records of a playing controller: its memory, its scratch workspace
 * and its playback state. Each create function takes the outer record first and returns null only
 * if that allocation fails; a failed inner array leaves its pointer null and the rest is still
 * built, so code tests the pointer and does not rely on the count. Each destroy function frees
 * what hangs off the outer record before the record itself, and must get the allocator that
 * created it.
 */
#include "engine/animation/controller/ControllerMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/animation/memory/AnivexAllocator.h"

using anivex::memory::Allocator;

namespace
{
// A failed allocation is handed on as null, untouched, since memset may not be given a null
// pointer. Callers store the result as it is and test it before they fill the array.
void* AllocateZeroed(Allocator& allocator, size_t bytes, size_t alignment)
{
    void* p = allocator.Allocate(bytes, alignment);
    if (p != nullptr)
        std::memset(p, 0, bytes);
    return p;
}

// Starts the machine in its default state with one auto weight of zero per motion set. The record
// is returned even if the weight array could not be allocated.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, Allocator& allocator)
{
    void* at = allocator.Allocate(sizeof(StateMachineMemory), 8);
    if (at == nullptr)
        return nullptr;
    StateMachineMemory* m = new (at) StateMachineMemory();
    m->m_MotionSetCount = constant.m_MotionSetCount;
    m->m_CurrentStateIndex = constant.m_DefaultState;
    if (constant.m_MotionSetCount != 0)
        m->m_MotionSetAutoWeightArray.Set(
            static_cast<float*>(AllocateZeroed(allocator, sizeof(float) * constant.m_MotionSetCount, 4)));
    return m;
}
} // namespace

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, Allocator& allocator)
{
    void* at = allocator.Allocate(sizeof(ControllerMemory), 8);
    if (at == nullptr)
        return nullptr;
    ControllerMemory* memory = new (at) ControllerMemory();
    const uint32_t layers = constant.m_LayerArray.count;
    const uint32_t machines = constant.m_StateMachineArray.count;
    // The counts are set before the arrays exist and stay set if an array allocation fails, so the
    // loops below and DestroyControllerMemory look at the data pointer first.
    memory->m_LayerWeights.count = layers;
    memory->m_StateMachineMemory.count = machines;
    if (machines != 0)
        memory->m_StateMachineMemory.data.Set(static_cast<OffsetPtr<StateMachineMemory>*>(
            AllocateZeroed(allocator, sizeof(OffsetPtr<StateMachineMemory>) * machines, 8)));
    if (layers != 0)
        memory->m_LayerWeights.data.Set(static_cast<float*>(AllocateZeroed(allocator, sizeof(float) * layers, 4)));
    if (const ValueArrayConstant* values = constant.m_Values.Get())
    {
        ValueArray* created = CreateValueArray(*values, allocator);
        // The defaults are copied only when both sides exist. Without default values the array
        // stays as CreateValueArray made it.
        if (created != nullptr && constant.m_DefaultValues.Get() != nullptr)
            CopyValueArray(*constant.m_DefaultValues.Get(), *created);
        memory->m_Values.Set(created);
    }
    // The layer entries are dereferenced untested, which relies on ValidateControllerConstant
    // having rejected a controller with a null layer.
    if (layers != 0 && memory->m_LayerWeights.data.Get() != nullptr)
        for (uint32_t i = 0; i < layers; ++i)
            memory->m_LayerWeights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    // Each slot is set where it lies in the array, because a self-relative pointer counts from its
    // own address. The machine entries must not be null, which ValidateControllerConstant also
    // checks.
    if (machines != 0 && memory->m_StateMachineMemory.data.Get() != nullptr)
        for (uint32_t i = 0; i < machines; ++i)
            memory->m_StateMachineMemory[i].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[i], allocator));
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The weights go before the machine's record, as their pointer is stored in that record. The
    // slot array is read throughout this loop and so is freed only further down.
    if (OffsetPtr<StateMachineMemory>* slots = memory->m_StateMachineMemory.data.Get())
    {
        for (uint32_t i = 0; i < memory->m_StateMachineMemory.count; ++i)
            if (StateMachineMemory* m = slots[i].Get())
            {
                if (float* weights = m->m_MotionSetAutoWeightArray.Get())
                    allocator.Deallocate(weights);
                allocator.Deallocate(m);
            }
    }
    DestroyValueArray(memory->m_Values.Get(), allocator);
    if (float* weights = memory->m_LayerWeights.data.Get())
        allocator.Deallocate(weights);
    if (OffsetPtr<StateMachineMemory>* slots = memory->m_StateMachineMemory.data.Get())
        allocator.Deallocate(slots);
    // Last, since every pointer used above was reached through this record.
    allocator.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, Allocator& allocator)
{
    void* at = allocator.Allocate(sizeof(ControllerWorkspace), 8);
    if (at == nullptr)
        return nullptr;
    ControllerWorkspace* w = new (at) ControllerWorkspace();
    // A local copy that may drop to 0 below, while stateMachineCount keeps the real number for the
    // destroy loop.
    uint32_t machines = constant.m_StateMachineArray.count;
    w->stateMachineCount = machines;
    if (machines != 0)
    {
        w->stateMachineWorkspaces =
            static_cast<StateMachineWorkspace**>(AllocateZeroed(allocator, sizeof(void*) * machines, 8));
        w->stateMachineOutputs =
            static_cast<StateMachineOutput**>(AllocateZeroed(allocator, sizeof(void*) * machines, 8));
    }
    // One weight array serves the whole workspace, so it takes the largest set count: machines
    // with 1, 3 and 2 motion sets give 3 floats.
    uint32_t mostSets = 0;
    for (uint32_t i = 0; i < machines; ++i)
        mostSets = std::max(mostSets, constant.m_StateMachineArray[i]->m_MotionSetCount);
    if (mostSets != 0)
        w->motionSetWeights = static_cast<float*>(AllocateZeroed(allocator, sizeof(float) * mostSets, 4));
    // Counts bools as well as triggers: a float, a bool, a trigger and an int give 2 marks.
    uint32_t triggers = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (const ValueConstant& v : values->m_ValueArray)
            if (v.m_Type == kValueBool || v.m_Type == kValueTrigger)
                ++triggers;
    // The loops below write to both tables. If either is missing, no machine is built and the
    // entries of the other table stay null.
    if (w->stateMachineWorkspaces == nullptr || w->stateMachineOutputs == nullptr)
        machines = 0;
    for (uint32_t i = 0; i < machines; ++i)
    {
        // The largest tree any state uses for any motion set.
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        // Taken over every state and motion set of this machine: trees of 1, 5 and 3 nodes give 5.
        // A set without a tree is skipped, and a machine without trees keeps 0.
        uint32_t nodes = 0;
        for (uint32_t s = 0; s < machine.m_StateConstantArray.count; ++s)
            for (uint32_t set = 0; set < machine.m_MotionSetCount; ++set)
                if (const BlendTreeConstant* tree = GetStateBlendTree(*machine.m_StateConstantArray[s], set))
                    nodes = std::max(nodes, tree->m_NodeArray.count);
        w->stateMachineWorkspaces[i] = CreateStateMachineWorkspace(machine, nodes, allocator);
        w->stateMachineOutputs[i] = CreateStateMachineOutput(machine, nodes, allocator);
    }
    // The consumed-trigger marks come last; every output reads the
    // parameters and writes its marks there.
    if (triggers != 0)
        w->triggerConsumed = static_cast<uint8_t*>(AllocateZeroed(allocator, triggers, 1));
    // A second pass, because the marks are allocated after the outputs that point to them. The
    // parameters pointer leads into the constant, which must therefore outlive the workspace.
    for (uint32_t i = 0; i < machines; ++i)
        if (StateMachineOutput* o = w->stateMachineOutputs[i])
        {
            o->parameters = constant.m_Values.Get();
            o->args.parameters = o->parameters;
            o->triggersConsumed = w->triggerConsumed;
        }
    return w;
}

void DestroyControllerWorkspace(ControllerWorkspace* w, Allocator& allocator)
{
    if (w == nullptr)
        return;
    // The tables are tested inside the loop because either one may have failed to allocate while
    // the count is not 0.
    for (uint32_t i = 0; i < w->stateMachineCount; ++i)
    {
        if (w->stateMachineWorkspaces != nullptr)
            DestroyStateMachineWorkspace(w->stateMachineWorkspaces[i], allocator);
        if (w->stateMachineOutputs != nullptr)
            DestroyStateMachineOutput(w->stateMachineOutputs[i], allocator);
    }
    if (w->motionSetWeights != nullptr)
        allocator.Deallocate(w->motionSetWeights);
    if (w->triggerConsumed != nullptr)
        allocator.Deallocate(w->triggerConsumed);
    if (w->stateMachineOutputs != nullptr)
        allocator.Deallocate(w->stateMachineOutputs);
    if (w->stateMachineWorkspaces != nullptr)
        allocator.Deallocate(w->stateMachineWorkspaces);
    allocator.Deallocate(w);
}

ControllerPlaybackState* CreateControllerPlaybackState(const ControllerConstant& constant, Allocator& allocator)
{
    void* at = allocator.Allocate(sizeof(ControllerPlaybackState), 8);
    if (at == nullptr)
        return nullptr;
    ControllerPlaybackState* state = new (at) ControllerPlaybackState();
    const uint32_t layers = constant.m_LayerArray.count;
    if (layers != 0)
    {
        void* requests = allocator.Allocate(sizeof(LayerStateRequest) * layers, 4);
        if (requests != nullptr)
        {
            state->layerStateRequests = static_cast<LayerStateRequest*>(requests);
            // The allocator returns raw memory, so each request is constructed in place to get its
            // default member values.
            for (uint32_t i = 0; i < layers; ++i)
                new (state->layerStateRequests + i) LayerStateRequest();
        }
    }
    return state;
}

void DestroyControllerPlaybackState(ControllerPlaybackState* state, Allocator& allocator)
{
    if (state == nullptr)
        return;
    // Null for a controller without layers, or when the request array could not be allocated.
    if (state->layerStateRequests != nullptr)
        allocator.Deallocate(state->layerStateRequests);
    allocator.Deallocate(state);
}
