#pragma once
// What a renderer's probe lighting is interpolated from and the record it is
// written into. The lighting module builds the context and interpolates
// (Runtime/GI/probes/LightProbeContext.h); node building only passes them on.
#include <cstdint>

#include "engine/core/math/SphericalHarmonics.h"
#include "engine/core/math/Vector4f.h"

class LightProbes;

// The scene's light probes (its lightmap settings' asset, when it holds data)
// and the render settings' ambient probe, which stands in where there are no
// probes.
struct LightProbeContext
{
    // Null: the ambient alone.
    const LightProbes* probes = nullptr;
    SphericalHarmonicsL2 ambient;

    LightProbeContext() { ambient.SetZero(); }
    // From the active scene's LightmapSettings (GetLightmapSettings) and
    // RenderSettings (GetRenderSettings); zero ambient without them. Defined
    // by the lighting module.
    void Init();
};

// One interpolation: the weights of the cell's four corners, the harmonics
// they mix and the cell (the tetrahedron index, the next search's hint).
struct LightProbeSample
{
    Vector4f weights{0.0f, 0.0f, 0.0f, 0.0f};
    SphericalHarmonicsL2 sh;
    int32_t tetrahedronIndex = -1;
    LightProbeSample() { sh.SetZero(); }
};

// A sample whose lighting comes from outside: zero weights and harmonics,
// the index the hint.
inline void SetExternalLightProbeSample(int32_t hint, LightProbeSample& out)
{
    out.weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    out.sh.SetZero();
    out.tetrahedronIndex = hint;
}
