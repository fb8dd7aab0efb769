#pragma once
// The ambient environment as the GI kit takes it: six cube faces (+X, -X,
// +Y, -Y, +Z, -Z) of n x n values of four linear floats, from the render
// settings' ambient, and the hash by which the runtime tells that it changed.
#include <cstdint>

#include "engine/core/hash/Hash128.h"

struct GISettings;
class RenderSettings;

// Fills 6 x n x n values of 4 floats: trilight ambient (mode 1) as the sky
// colour on +Y, the ground colour on -Y and the equator colour on the other
// faces, each through 8 bits and turned linear; flat ambient (and skybox
// ambient without a material) as the linear sky colour. Skybox ambient with
// a material needs the sky drawn into the faces, which this build does not
// do: false. False without render settings or output.
bool RenderGIEnvironment(const RenderSettings* settings, int32_t n, float* out);

// The environment's version: trilight's three linear colours, else the linear
// sky colour when it is not black, or for skybox ambient with a material the
// sky's digest (material and sun direction) and the ambient intensity; then
// the ambient mode and a constant.
Hash128 GetGIEnvironmentHash(const RenderSettings* settings);

// Lit in real time: real-time lightmaps on, and either environment lighting
// mode 0 or baked lightmaps off.
bool IsGIEnvironmentRealtime(const GISettings& settings);
