#pragma once
// What one curve (or group of curves) of a clip drives: a transform path hash,
// an attribute id, the bound component's class and, for scripts, the script.
#include <cstdint>

enum TransformBindingAttribute : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};

struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    int32_t scriptInstanceID = 0;
    int32_t typeID = -1;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;
};

// Curves a binding covers: 4 for a quaternion, 3 for position, scale and
// Euler angles, 1 otherwise.
int BindingCurveCount(const GenericBinding& binding);
