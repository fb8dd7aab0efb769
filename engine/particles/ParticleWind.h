#pragma once
// The wind sources particles feel through the external forces module, and the
// plain records an update job reads them as.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"

class GameObject;

// A wind source the scene offers: its object (for its transform) and its
// settings. No component of the engine registers sources yet; whatever
// supplies these fields may add itself to the list.
struct WindSource
{
    GameObject* gameObject = nullptr;
    int32_t mode = 0; // 0 directional, 1 spherical
    float radius = 20.0f;
    float main = 1.0f;
    float pulseMagnitude = 0.5f;
    float pulseFrequency = 0.01f;
};
dynamic_array<WindSource*>& GetWindSourceList();

// One source as the update job reads it: world position, forward axis with
// its scale, mode, radius and this frame's strength.
struct WindRecord
{
    Vector3f position{0, 0, 0};
    Vector3f forward{0, 0, 1};
    int32_t mode = 0;
    float radius = 0.0f;
    float strength = 0.0f;
};

// A source's strength at time T: main x (1 + pulse x the mean of three cosines).
float WindStrengthAt(const WindSource& source, float time);
