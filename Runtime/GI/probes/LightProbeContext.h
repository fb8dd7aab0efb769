#pragma once
// Probe lighting at a position: the context (the scene's probes and the
// ambient that stands in for them) and the sample record are shared with
// node building (engine/meshes/renderers/LightProbeSample.h).
#include <cstdint>

#include "engine/core/math/Vector3f.h"
#include "engine/meshes/renderers/LightProbeSample.h"

// Fills the sample at `position`, walking from the cell `hint`: its weights,
// the new tetrahedron index and the mixed harmonics. Without probes the
// weights are zero, the index is the hint and the harmonics the ambient.
void InterpolateLightProbes(const LightProbeContext& context, const Vector3f& position, int32_t hint,
                            LightProbeSample& out);
