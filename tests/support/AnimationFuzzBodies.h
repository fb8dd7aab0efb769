/*
 * Turns raw bytes into an asset and drives the runtime code that uses it, comparing no results.
 * Both functions read the object first and run its constant data only if that came out, so badly
 * damaged input does little work. Working memory comes from an allocator local to the call, and
 * what is created from it is destroyed before the allocator goes out of scope.
 */
#pragma once
// What the animation fuzz targets do with one input, shared with the unit
// tests that feed them damaged copies of valid data: read the bytes as a
// clip (then sample it and walk its events) or as a controller (then run its
// state machines for a few updates). Nothing may crash or hang.
#include <cstdint>
#include <vector>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/StateMachine.h"
#include "tests/support/SerializeTestUtil.h"

inline void FuzzAnimationClipBytes(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    auto clip = MakeObject<AnimationClip>();
    ReadObject(*clip, bytes);
    if (const ClipMuscleConstant* constant = clip->GetMuscleClip())
    {
        if (const Clip* c = constant->m_Clip.Get())
        {
            anivex::memory::AnivexAllocator heap(kMemAnimation);
            ClipMemory* memory = CreateClipMemory(*c, GetClipCurveCount(*c), heap);
            ClipOutput* output = CreateClipOutput(*c, heap);
            // One memory serves all the times, so the step back from 0.5 to 0.25 meets whatever
            // the later sample left in it.
            if (memory && output)
                for (float t : {-1.0f, 0.0f, 0.5f, 0.25f, 1e9f, __builtin_nanf("")})
                    SampleClipCurves(*c, t, *memory, *output);
            DestroyClipMemory(memory, heap);
            DestroyClipOutput(output, heap);
        }
    }
    // Runs even when there is no constant data, as the events are held by the clip object itself.
    AnimationEventWindow w;
    w.previousTime = 0;
    w.currentTime = 2.5f;
    int fired = 0;
    ForEachEventInWindow(clip->m_Events.data(), int(clip->m_Events.size()), clip->GetLength(), true, w,
                         [&](int) { ++fired; });
}

inline void FuzzAnimatorControllerBytes(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    auto controller = MakeObject<AnimatorController>();
    ReadObject(*controller, bytes);
    const ControllerConstant* c = controller->GetControllerConstant(true);
    if (c == nullptr)
        return;
    anivex::memory::AnivexAllocator heap(kMemAnimation);
    // A copy, since the updates below overwrite the bools and the controller's defaults should
    // stay as read.
    ValueArray* values = CreateValueArrayCopy(*c->m_DefaultValues, heap);
    std::vector<uint8_t> consumed(values ? values->m_BoolValues.count : 0);
    std::vector<float> lengths(controller->m_AnimationClips.size(), 1.0f);
    StateMachineBehaviourPlayer sender;
    for (uint32_t m = 0; m < c->m_StateMachineArray.count && values; ++m)
    {
        const StateMachineConstant& sm = *c->m_StateMachineArray[m];
        StateMachineInstance* instance = CreateStateMachineInstance(sm, c->m_Values.Get(), consumed.data(), heap);
        LayerStateRequest request;
        float timing[64] = {1};
        StateMachineInput in;
        in.clips = BlendTreeClipLengths{lengths.data(), uint32_t(lengths.size())};
        in.values = values;
        // The first weight is 1 and the rest are 0. With more than 64 motion sets the array would
        // be too short, so none is passed.
        in.timingWeights = sm.m_MotionSetCount <= 64 ? timing : nullptr;
        in.request = &request;
        in.sender = &sender;
        InitializeStateMachine(sm, in, *instance);
        for (int i = 0; i < 8; ++i)
        {
            in.deltaTime = 0.1f;
            in.firstEvaluation = i == 0 ? 1 : 2;
            // Neighbours are opposite and each bool flips on every update: value 0 is true on
            // update 0 and false on update 1.
            for (uint32_t b = 0; b < values->m_BoolValues.count; ++b)
                values->m_BoolValues[b] = (i + b) % 2 == 0;
            EvaluateStateMachine(sm, in, *instance);
            ResetConsumedTriggers(*values, consumed.data());
        }
        DestroyStateMachineInstance(instance, heap);
    }
    DestroyValueArray(values, heap);
}
