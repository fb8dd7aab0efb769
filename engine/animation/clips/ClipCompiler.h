#pragma once
// Compiles keyframed curves into the runtime clip constant: curves whose value
// never changes become constants, the others a stream of cubic segments, one
// segment per pair of keys. The bindings come out in the constant's curve
// order (streamed first, then constant), each covering its group of curves.
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/curves/AnimationCurve.h"

struct ClipCurveGroup
{
    GenericBinding binding;
    // BindingCurveCount(binding) curves.
    const AnimationCurve* curves[4] = {};
};

// True when every key holds the same value and no slope moves it.
bool IsConstantCurve(const AnimationCurve& curve);

// The constant (allocated from the allocator) and, in outBindings, one
// binding per group in curve order. Groups whose curves have no keys are left out.
ClipMuscleConstant* CompileClipMuscleConstant(const ClipCurveGroup* groups, int groupCount,
                                              anivex::memory::ChainedAllocator& allocator,
                                              dynamic_array<GenericBinding>& outBindings);
