#pragma once
// Wind zones: directional or spherical wind sources of the scene. A zone
// takes its position and direction from its game object's transform and
// joins both the wind zone list and the wind source list the particles'
// external forces walk, for as long as it lives. The wind manager caches the
// global wind (the directional zones' sum) once per update time.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector3f.h"
#include "engine/particles/ParticleWind.h"

enum WindZoneMode : int32_t
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

class WindZone : public WindSource
{
public:
    explicit WindZone(GameObject* owner);
    ~WindZone();
    WindZone(const WindZone&) = delete;
    WindZone& operator=(const WindZone&) = delete;

    // The zone's wind on a target box: false when a spherical zone does not
    // reach it. Directional zones blow along their transform's forward axis
    // everywhere; spherical ones away from their centre, towards the point
    // half an extent above the target's centre.
    bool ComputeWind(const AABB& target, Vector3f* direction, float* strength) const;
};

// Every live zone, in creation order.
dynamic_array<WindZone*>& GetWindZoneList();

// The sum of direction x strength over the zones of `mode` that reach the target.
Vector3f ComputeWindAtPoint(const dynamic_array<WindZone*>& zones, const AABB& target, int32_t mode);

class WindManager
{
public:
    // The directional zones' wind, computed once per update time.
    Vector3f GetGlobalWind();
    // Once per frame with the current time.
    void Update(float time);
    float GetLastUpdateTime() const { return m_LastUpdate; }

private:
    Vector3f m_GlobalWind{0, 0, 0};
    float m_GlobalWindTime = -1.0f;
    float m_LastUpdate = 0.0f;
};
WindManager& GetWindManager();
