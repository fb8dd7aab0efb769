#pragma once
// A clip's root motion between two samples of it: the motion transform at
// the current time (from the clip's motion curves, or else from its root
// curves reduced to their heading with the clip's level, orientation offset
// and keep settings), its start and stop, the root in the motion's frame and
// the delta from the previous sample to the current one as velocities, with
// whole loops carried over between the two. For a human evaluation also the
// foot goals, their deltas and speeds, height from the feet and mirroring.
// Pure functions of the constant and the sampled values.
#include <cstdint>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/skeleton/MotionRecord.h"

// The times of one sampling of a clip, in clip cycles.
struct ClipSampleTimes
{
    // Current and previous time: 0 the clip's start, 1 its stop; a looping
    // clip goes on past 1 (and below 0).
    float normalizedTime = 0;
    float previousNormalizedTime = 0;
    // Its sign bit plays the clip backwards; its size scales the time span.
    float timeScale = 1;
    int32_t mirror = 0;
    float cycleOffset = 0;
    // The current motion transform counts the whole loops played.
    bool loopCount = false;
    // The motion transforms are given from the clip's start.
    bool relativeMotion = false;
};

// The transform in the seven muscle-clip slots from `firstSlot` (0 the
// motion curves, 7 the root curves) of the clip's start values, stop values
// or sampled values: missing translations 0, a missing rotation w 1, the
// rotation divided by its length (an all-zero rotation gives the identity),
// scale 1.
xform ReadDeltaStartX(const ClipMuscleConstant& constant, int32_t firstSlot);
xform ReadDeltaStopX(const ClipMuscleConstant& constant, int32_t firstSlot);
xform ReadValuesX(const ClipMuscleConstant& constant, const float* values, int32_t firstSlot);

// The place in the cycle of the normalized time `x` (the current or the
// previous time of `times`) that the clip is sampled at, 0 to 1, and the
// whole cycles it lies past the start in `whole` (0 for a clip that does not
// loop).
float ClipCyclePosition(const ClipMuscleConstant& constant, const ClipSampleTimes& times, float x, float& whole);

// Fills `motion` (reset first) from the clip's values sampled at the
// previous and at the current time (each at the clip time of its
// ClipCyclePosition). A clip without motion and root curves leaves it reset
// unless the evaluation is human.
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipSampleTimes& times,
                            const float* previousValues, const float* currentValues, MotionRecord& motion,
                            bool humanoid);
