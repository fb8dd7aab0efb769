#include "engine/animation/controller/ControllerInstance.h"

#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"

using anivex::memory::Allocator;
using anivex::memory::InPlaceAllocator;

namespace
{
// Room for one carved record at an alignment of at most 16.
size_t Slot(size_t bytes)
{
    return (bytes + 15) / 16 * 16 + 16;
}

size_t RoundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

struct Sizes
{
    size_t hot = 0;
    size_t cold = 0;
};

// Room enough for every record, each carved at its worst alignment.
Sizes Bound(const ControllerConstant& c, const Clip* const* clips, uint32_t clipCount)
{
    Sizes s;
    const uint32_t machines = c.m_StateMachineArray.count;
    const uint32_t layers = c.m_LayerArray.count;
    s.hot = Slot(sizeof(ControllerInstance)) + Slot(sizeof(void*) * machines) + 2 * Slot(sizeof(void*) * clipCount);
    const ValueArray* defaults = c.m_DefaultValues.Get();
    if (defaults != nullptr)
        s.hot += Slot(ValueArrayCopyBytes(*defaults)) + Slot(defaults->m_BoolValues.count);
    s.hot += Slot(sizeof(LayerStateRequest) * layers);
    for (uint32_t m = 0; m < machines; ++m)
    {
        size_t hot, cold;
        StateMachineInstanceBytes(*c.m_StateMachineArray[m], hot, cold);
        s.hot += hot;
        s.cold += cold;
    }
    for (uint32_t i = 0; i < clipCount; ++i)
        if (clips[i] != nullptr)
            s.hot += Slot(ClipMemoryBytes(*clips[i])) + Slot(ClipOutputBytes(*clips[i]));
    return s;
}

struct Placed
{
    ControllerInstance* instance = nullptr;
    size_t hotUsed = 0;
    size_t coldUsed = 0;
};

// The records carved in `start` (aligned to a line): the updated ones from
// the start on, the blend tree scratch from `coldAt` on. Every alignment
// divides a line's, so the same records carve the same offsets in any block.
Placed Place(uint8_t* start, size_t hotBytes, size_t coldAt, size_t coldBytes, const ControllerConstant& c,
             const Clip* const* clips, uint32_t clipCount)
{
    Placed p;
    InPlaceAllocator hot(start, hotBytes);
    InPlaceAllocator cold(start + coldAt, coldBytes);
    void* at = hot.Allocate(sizeof(ControllerInstance), 8);
    if (at == nullptr)
        return p;
    ControllerInstance* inst = new (at) ControllerInstance();
    const uint32_t machines = c.m_StateMachineArray.count;
    inst->machineCount = machines;
    inst->clipCount = clipCount;
    inst->layerCount = c.m_LayerArray.count;
    if (machines != 0)
        inst->machines = static_cast<StateMachineInstance**>(hot.Allocate(sizeof(void*) * machines, 8));
    if (clipCount != 0)
    {
        inst->clipMemories = static_cast<ClipMemory**>(hot.Allocate(sizeof(void*) * clipCount, 8));
        inst->clipOutputs = static_cast<ClipOutput**>(hot.Allocate(sizeof(void*) * clipCount, 8));
    }
    if ((machines != 0 && inst->machines == nullptr) || (clipCount != 0 && inst->clipOutputs == nullptr))
        return p;
    // In the order an update touches them: the values its conditions read,
    // the marks and requests its transitions write, each machine, then the
    // clips it samples.
    if (const ValueArray* defaults = c.m_DefaultValues.Get())
    {
        inst->values = CreateValueArrayCopy(*defaults, hot);
        inst->triggerCount = defaults->m_BoolValues.count;
        if (inst->triggerCount != 0)
            inst->triggersConsumed = static_cast<uint8_t*>(hot.Allocate(inst->triggerCount, 1));
        if (inst->values == nullptr || (inst->triggerCount != 0 && inst->triggersConsumed == nullptr))
            return p;
    }
    if (inst->layerCount != 0)
    {
        inst->requests = static_cast<LayerStateRequest*>(hot.Allocate(sizeof(LayerStateRequest) * inst->layerCount, 4));
        if (inst->requests == nullptr)
            return p;
        for (uint32_t l = 0; l < inst->layerCount; ++l)
            new (inst->requests + l) LayerStateRequest();
    }
    for (uint32_t m = 0; m < machines; ++m)
    {
        inst->machines[m] = CreateStateMachineInstanceIn(*c.m_StateMachineArray[m], c.m_Values.Get(),
                                                         inst->triggersConsumed, hot, cold);
        if (inst->machines[m] == nullptr)
            return p;
    }
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        const Clip* clip = clips[i];
        inst->clipMemories[i] = clip ? CreateClipMemory(*clip, GetClipCurveCount(*clip), hot) : nullptr;
        inst->clipOutputs[i] = clip ? CreateClipOutput(*clip, hot) : nullptr;
        if (clip != nullptr && (inst->clipMemories[i] == nullptr || inst->clipOutputs[i] == nullptr))
            return p;
    }
    p.instance = inst;
    p.hotUsed = size_t(static_cast<uint8_t*>(hot.Allocate(0, 1)) - start);
    p.coldUsed = size_t(static_cast<uint8_t*>(cold.Allocate(0, 1)) - (start + coldAt));
    return p;
}

// The exact room: the records are carved once in a scratch block sized by
// Bound, which gives where the updated ones end and how much the rest takes.
Sizes Measure(const ControllerConstant& c, const Clip* const* clips, uint32_t clipCount)
{
    const Sizes bound = Bound(c, clips, clipCount);
    const size_t bytes = bound.hot + bound.cold;
    void* scratch = AllocateWithLabel(bytes, kControllerInstanceLine, kMemTempAlloc, 0, __FILE__, __LINE__);
    if (scratch == nullptr)
        return bound;
    std::memset(scratch, 0, bytes);
    const Placed p = Place(static_cast<uint8_t*>(scratch), bound.hot, bound.hot, bound.cold, c, clips, clipCount);
    FreeWithLabel(scratch, kMemTempAlloc);
    if (p.instance == nullptr)
        return bound;
    Sizes s;
    s.hot = RoundUp(p.hotUsed, 16);
    s.cold = p.coldUsed;
    return s;
}

// Places the records in a zeroed block once its room is known.
ControllerInstance* PlaceMeasured(void* block, size_t bytes, const Sizes& s, const ControllerConstant& c,
                                  const Clip* const* clips, uint32_t clipCount)
{
    // Off a line the records would not carve where they were measured.
    if (block == nullptr || bytes < s.hot + s.cold || reinterpret_cast<uintptr_t>(block) % kControllerInstanceLine != 0)
        return nullptr;
    std::memset(block, 0, bytes);
    return Place(static_cast<uint8_t*>(block), s.hot, s.hot, bytes - s.hot, c, clips, clipCount).instance;
}
} // namespace

size_t ControllerInstanceBytes(const ControllerConstant& c, const Clip* const* clips, uint32_t clipCount)
{
    const Sizes s = Measure(c, clips, clipCount);
    return RoundUp(s.hot + s.cold, kControllerInstanceLine);
}

ControllerInstance* PlaceControllerInstance(void* block, size_t bytes, const ControllerConstant& c,
                                            const Clip* const* clips, uint32_t clipCount)
{
    return PlaceMeasured(block, bytes, Measure(c, clips, clipCount), c, clips, clipCount);
}

ControllerInstance* CreateControllerInstance(const ControllerConstant& c, const Clip* const* clips, uint32_t clipCount,
                                             Allocator& allocator)
{
    const Sizes s = Measure(c, clips, clipCount);
    const size_t bytes = RoundUp(s.hot + s.cold, kControllerInstanceLine);
    void* block = allocator.Allocate(bytes, kControllerInstanceLine);
    if (block == nullptr)
        return nullptr;
    ControllerInstance* inst = PlaceMeasured(block, bytes, s, c, clips, clipCount);
    if (inst == nullptr)
        allocator.Deallocate(block);
    return inst;
}

void DestroyControllerInstance(ControllerInstance* instance, Allocator& allocator)
{
    // Every record inside is plain data carved from the instance's block.
    if (instance != nullptr)
        allocator.Deallocate(instance);
}
