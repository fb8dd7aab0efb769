#pragma once
// Trail ribbons: every particle's ring of recorded points, headed by its
// current position, becomes a camera-facing ribbon; all ribbons of a system
// go into one triangle strip, each separated from the next by a repeated
// vertex at either end, so the system's trails take one draw.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

class ParticleStorage;
class ColorBySpeedModule;
class ColorModule;
class TrailModule;

struct ParticleTrailJobData
{
    Matrix4x4f toCamera = Matrix4x4f::identity;      // world to camera
    Matrix4x4f cameraToWorld = Matrix4x4f::identity; // back
    Matrix4x4f systemToWorld = Matrix4x4f::identity; // the particles' space to the world
    Vector3f emitterScale{1, 1, 1};
    bool pointsInWorld = false; // the rings hold world positions
    bool meshMode = false;
};

// Bytes per ribbon vertex: 24, or 52 with lighting data.
uint32_t TrailVertexStride(const TrailModule& trail);
// Writes the ribbons of every particle into `out` (resized to fit) and
// answers the vertex count. A ribbon that inherits its particle's colour
// takes the stored colour through the one-particle forms of the colour
// module and then the colour-by-speed module, each where it is given and
// enabled (null: not applied).
uint32_t GenerateParticleTrails(const ParticleStorage& particles, const TrailModule& trail,
                                const ParticleTrailJobData& job, const ColorModule* color,
                                const ColorBySpeedModule* colorBySpeed, dynamic_array<uint8_t>& out);
