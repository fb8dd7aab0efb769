#pragma once
// A human clip's pose at the time it was sampled: its root, goals, muscles,
// fingers and translations read through the clip's muscle slots, the loop
// pose's start-to-stop difference spread over the cycle, mirrored when asked,
// and placed in the motion's frame. Beside it the target a clip reports for
// matching: the motion transform at a chosen time, or a body part of the
// pose there, relative to the motion transform of the evaluation. Pure
// functions of the constant and the sampled values.
#include <cstdint>

#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/avatar/ClipRootMotion.h"
#include "engine/animation/skeleton/PoseRecords.h"

// Fills the pose's root, goals, muscles, finger values and translations from
// the sampled values (`count` of them) through the muscle slots: a curve the
// clip lacks, or a slot past the values, reads 0 (a rotation's w 1); the
// rotations are normalised (all zero gives the identity); the root's scale
// is 1. Weights, hints, look-at and the hands' other fields are kept.
void ReadHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, int32_t count, HumanPose& pose);
// The same from the clip's start values.
void ReadHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, HumanPose& pose);

// The pose at the current time of `times`: read from the values, with the
// loop pose's difference weighted by the cycle position added when the clip
// loops with loop blend, mirrored when the clip's mirror and the playable's
// differ, then its root = the motion's rootX and every goal carried by it.
void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipSampleTimes& times, const float* values,
                           int32_t count, const MotionRecord& motion, HumanPose& pose);

// What the evaluation reports as its motion's targetX for target kind `kind`
// (0 the motion transform, 1 the body, 2 to 5 the goals) from `values`
// sampled at the target's normalized time `targetTime`: the motion there
// (whole loops counted), composed for kinds 1 to 5 of a human evaluation with
// the body or the goal of the pose there, relative to `motionX`, the motion
// transform of the evaluation. Kinds 1 to 5 of a generic evaluation give the
// motion transform.
xform EvaluateClipTargetX(const ClipMuscleConstant& constant, const ClipSampleTimes& times, float targetTime,
                          const float* values, int32_t count, int32_t kind, bool humanoid, const xform& motionX);

// The clip's pose into an evaluation's human pose (EvaluateClipHumanPose
// against the evaluation's motion). Additive: less the clip's reference
// pose (its stored reference values, else its start values; mirrored with
// the clip), after the pose's root is carried into the motion's frame by the
// motion transform; the goals then stand at rest. A second human pose of the
// evaluation gets a copy. Nothing happens without a motion and a pose.
void EvaluateClipPoseForOutput(const ClipMuscleConstant& constant, const ClipSampleTimes& times, const float* values,
                               int32_t count, AnimationEvaluationOutput& output, bool additive);
