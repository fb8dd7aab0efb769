#pragma once
// What probe lighting is interpolated from: the scene's light probes (its
// lightmap settings' asset, when it holds data) and the render settings'
// ambient probe, which stands in where there are no probes.
#include <cstdint>

#include "engine/core/math/SphericalHarmonics.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

class LightProbes;

struct LightProbeContext
{
    // Null: the ambient alone.
    const LightProbes* probes = nullptr;
    SphericalHarmonicsL2 ambient;

    LightProbeContext() { ambient.SetZero(); }
    // From the active scene's LightmapSettings (GetLightmapSettings) and
    // RenderSettings (GetRenderSettings); zero ambient without them.
    void Init();
};

// One interpolation: the weights of the cell's four corners, the cell (the
// tetrahedron index, the next search's hint) and the harmonics they mix.
struct LightProbeSample
{
    Vector4f weights{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t tetrahedronIndex = -1;
    SphericalHarmonicsL2 sh;
    LightProbeSample() { sh.SetZero(); }
};

// Fills the sample at `position`, walking from the cell `hint`: its weights,
// the new tetrahedron index and the mixed harmonics. Without probes the
// weights are zero, the index is the hint and the harmonics the ambient.
void InterpolateLightProbes(const LightProbeContext& context, const Vector3f& position, int32_t hint,
                            LightProbeSample& out);
// A sample whose lighting comes from outside: zero weights and harmonics,
// the index the hint.
void SetExternalLightProbeSample(int32_t hint, LightProbeSample& out);
