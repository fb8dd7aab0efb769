#pragma once
// The world position, rotation and scale of a transform, read straight from
// its hierarchy's arrays so that an animation job can take it without the
// transform's own getters. A parent's negative scale mirrors the rotation
// below it: the child's rotation is sign-adjusted by the parent's scale signs
// before it is composed, so a mirrored chain keeps a proper rotation and the
// mirror lands in the scale.
#include <cstdint>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

struct TransformHierarchy;

struct TransformWorldPose
{
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f scale{1, 1, 1};
};

TransformWorldPose ComputeTransformWorldPose(const TransformHierarchy& hierarchy, int32_t index);
