#pragma once
// The blended values of one evaluation, one slot per binding of the
// controller's binding set, with a written mark per slot.
#include <cstdint>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

struct AnimatorPose
{
    // Each kind's values and, after them, whether a slot was written by some
    // clip this evaluation; a kind's two lists sit together. The floats come
    // first: a pose of script values alone then reads one line of the record.
    std::vector<float> floats;
    std::vector<uint8_t> floatSet;
    std::vector<Vector3f> positions;
    std::vector<uint8_t> positionSet;
    std::vector<Quaternionf> rotations;
    std::vector<uint8_t> rotationSet;
    std::vector<Vector3f> scales;
    std::vector<uint8_t> scaleSet;
};
