#pragma once
// The avatar's steps after the playable graph has evaluated a frame: a pivot
// kept between the feet corrects the root motion so that the planted foot
// does not slide, the root motion moves the avatar, the human pose becomes
// the human skeleton's pose with the feet stabilised, the IK pass runs, and
// the result lands in the avatar skeleton's pose. Also the motion helpers
// the clip evaluation shares: velocities from deltas and back, the clip's
// cycle time, repeated loop deltas and the root-motion keep flags.
#include <cstdint>

#include "engine/animation/avatar/AvatarRecords.h"

// velocity * deltaTime.
float4 MotionTranslationFromVelocity(const MotionRecord& record);
// The turn of angularVelocity * deltaTime (a rotation vector).
float4 RotationFromAngularVelocity(const MotionRecord& record);
xform MotionDeltaFromVelocity(const MotionRecord& record);
void SetVelocitiesFromDelta(MotionRecord& record, const xform& delta);
// The turn's short angle about its axis, per second (0 for a span of 0).
void SetAngularVelocityFromRotation(MotionRecord& record, const float4& rotation);

// The clip time of `time` (normalised, plus the cycle offset when looping)
// between start and stop; `position` gets the normalised place in the cycle
// and `cycles` the whole cycles passed (0 without looping).
float ComputeClipCycleTime(bool loop, bool atEnd, float time, float start, float stop, float cycleOffset, float speed,
                           float& position, int32_t& cycles);
// The delta composed `count` times from identity (identity for 0 or less).
xform RepeatDeltaX(const xform& delta, int32_t count);
// x carried over |cycles| whole loops of the clip from start to stop
// (backwards when cycles and speed disagree in sign).
xform LoopedDeltaX(const xform& x, const xform& start, const xform& stop, int32_t cycles, float speed);
// Moves and turns x by the delta; the keep flags hold the reference's
// rotation, height or horizontal place instead.
void ApplyRootMotionFlags(xform& x, const float4& deltaTranslation, const float4& deltaRotation, const xform& reference,
                          bool keepOrientation, bool keepY, bool keepXZ);

// The avatar steps, in the order RunAvatarSteps takes them.
void UpdateFeetPivot(const AvatarConstant& constant, const AvatarFrameInput& input, AvatarMemory& memory,
                     AvatarScratch& scratch, AvatarFrameOutput& output);
void IntegrateRootMotion(const AvatarConstant& constant, const AvatarFrameInput& input, AvatarFrameOutput& output,
                         AvatarMemory& memory, AvatarScratch& scratch);
void RetargetHumanPose(const AvatarConstant& constant, const AvatarFrameInput& input, AvatarFrameOutput& output,
                       AvatarMemory& memory, AvatarScratch& scratch, bool copy);
// foot: 1 the left, 0 the right.
void StabilizeFoot(int32_t foot, const AvatarConstant& constant, const AvatarFrameInput& input, AvatarMemory& memory,
                   AvatarScratch& scratch, AvatarFrameOutput& output);
void SolveAvatarIK(const AvatarConstant& constant, AvatarFrameOutput& output, AvatarMemory& memory,
                   AvatarScratch& scratch, bool computeHints);
void WriteAvatarSkeletonPose(const AvatarConstant& constant, AvatarFrameOutput& output, AvatarMemory& memory,
                             AvatarScratch& scratch);

// One frame's steps: the first evaluation ends with a frame that takes time,
// then the feet pivot, the root motion, the human pose with its stabilised
// feet, and the IK and the skeleton pose when the scratch's run flag is set.
void RunAvatarSteps(const AvatarConstant& constant, const AvatarFrameInput& input, AvatarFrameOutput& output,
                    AvatarMemory& memory, AvatarScratch& scratch, bool copyHumanPose);
