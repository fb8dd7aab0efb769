#pragma once
// Wind zones: directional or spherical wind sources of the scene. A zone
// takes its position and direction from its game object's transform and
// joins both the wind zone list and the wind source list the particles'
// external forces walk, for as long as it lives. The wind manager caches the
// global wind (the directional zones' sum) once per update time, and each
// frame hands the wind to the local wind simulations of its users.
#include <cstdint>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector3f.h"
#include "engine/particles/ParticleWind.h"
#include "engine/particles/wind/LocalWind.h"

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

// A user of the global wind: its simulation and whether it wants this
// frame's wind (its owner sets the byte; the update clears it).
struct LocalWindUser
{
    LocalWind* wind = nullptr;
    uint8_t changed = 1;
};
// A user that also feels the spherical zones that reach its bounds.
struct LocalWindAtBounds
{
    LocalWind wind;
    AABB bounds;
    uint8_t changed = 1;
};

class WindManager
{
public:
    // The directional zones' wind, computed once per update time.
    Vector3f GetGlobalWind();
    // Once per frame with the current time: users whose byte is set take the
    // wind (the global wind, plus the spherical zones at the bounds of the
    // second kind) and advance; the others only note the time.
    void Update(float time);
    float GetLastUpdateTime() const { return m_LastUpdate; }

    dynamic_array<LocalWindUser>& GetUsers() { return m_Users; }
    std::vector<LocalWindAtBounds*>& GetBoundedUsers() { return m_BoundedUsers; }

private:
    void Feed(LocalWind& wind, const Vector3f& vector, float time);

    dynamic_array<LocalWindUser> m_Users{kMemTerrain};
    std::vector<LocalWindAtBounds*> m_BoundedUsers;
    Vector3f m_GlobalWind{0, 0, 0};
    float m_GlobalWindTime = -1.0f;
    float m_LastUpdate = 0.0f;
};
WindManager& GetWindManager();

class ShaderPropertySheet;
// The wind's property sets: the full one (the float "_WindEnabled", then the
// fifteen output vectors "_ST_WindVector" to "_ST_WindFrondRipple") or the
// reduced one ("_WindEnabled" with "_ST_WindVector", "_ST_WindGlobal" and
// "_ST_WindBranchAdherences"), every value 0, added to `sheet` in that order.
void BuildWindPropertySheet(ShaderPropertySheet& sheet, bool reduced);
// The sheet hashes of the two sets, computed once when first asked for.
uint32_t GetWindPropertySetHash(bool reduced);
// Writes a wind's values into a renderer's sheet: "_WindEnabled" (1 or 0)
// and the set's vectors from the wind's outputs. Answers whether the sheet
// holds exactly the set's layout (its properties are those of the set, in
// its order), which the set's layout hash tells at once.
bool SetWindShaderProperties(const LocalWind& wind, bool enabled, ShaderPropertySheet& sheet, bool reduced);

// The wind module's frame step: the manager's update at the particle host's current time.
void WindZoneFrameStep();
