#pragma once
// The blended values of one evaluation, one slot per binding of the
// controller's binding set, with a written mark per slot.
#include <cstdint>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

struct AnimatorPose
{
    std::vector<Vector3f> positions;
    std::vector<Quaternionf> rotations;
    std::vector<Vector3f> scales;
    std::vector<float> floats;
    // Whether a slot was written by some clip this evaluation.
    std::vector<uint8_t> positionSet, rotationSet, scaleSet, floatSet;
};
