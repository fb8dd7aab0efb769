#pragma once
// The motion of a character over one evaluated time span: root velocity and
// turn, the transforms of the clip's root and motion curves, the feet and
// the requested target. Clip evaluations fill it, mixers and layers blend it
// group by group (root, left foot, right foot, the human horizontal weight),
// and the avatar step turns it into root motion and foot pivoting. Plain and
// fixed-size: it can be copied anywhere and holds no pointer.
#include "engine/animation/skeleton/PoseRecords.h"

struct alignas(16) MotionRecord
{
    float deltaTime = 0;
    float4 velocity;
    float4 angularVelocity;
    xform rootX;
    xform motionX;
    xform motionStartX;
    xform motionStopX;
    xform leftFootX;
    xform rightFootX;
    xform leftFootDeltaX;
    xform rightFootDeltaX;
    float leftFootSpeed = 0;
    float leftFootAngularSpeed = 0;
    float rightFootSpeed = 0;
    float rightFootAngularSpeed = 0;
    float gravityWeight = 0;
    float rootXZWeight = 0;
    xform targetX;
};

// Every value to its rest: identity transforms, zero speeds and weights.
void ResetMotionRecord(MotionRecord& record);
// The start of a weighted sum: translations and rotations zero, scales one;
// the time span stays.
void ClearMotionRecordForSum(MotionRecord& record);
// A reset that keeps what a clip evaluation carries over: rootX, motionX,
// the gravity weight and the horizontal weight.
void ResetMotionRecordKeepingRoot(MotionRecord& record);

// The group operations. `rootFlag` asks for the generic root motion, `human`
// says the evaluation is human, and the mask picks the feet (and, for a
// human evaluation, the root).
void CopyMotionRecord(MotionRecord& destination, const MotionRecord& source, bool rootFlag, bool human,
                      const HumanPoseMask& mask);
// destination += weight * source (foot speeds take the larger value).
void AddWeightedMotionRecord(MotionRecord& destination, const MotionRecord& source, bool rootFlag, bool human,
                             const HumanPoseMask& mask, float weight);
// Ends a weighted sum of weights totalling `weightSum`: the missing weight
// turns the rotations towards identity; translations stay scaled.
void NormalizeMotionRecord(MotionRecord& record, bool rootFlag, bool human, const HumanPoseMask& mask, float weightSum);
// destination moves towards the source by weight; 1 or more copies.
void BlendMotionRecord(MotionRecord& destination, const MotionRecord& source, bool rootFlag, bool human,
                       const HumanPoseMask& mask, float weight);
