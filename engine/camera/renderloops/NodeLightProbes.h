#pragma once
// The scene's light probes as the render loops read them for one node: the
// cell around the node (its tetrahedron and the corners' weights), the
// spherical harmonics mixed from the cell's probes and the baked occlusion
// of the lights the probes saw. Lighting owns the probe data and the cell
// search; these read the arrays it hands over in a `LightProbeDataView`.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"

struct RenderNode;
struct SceneLightingEnvironment;
struct SHProbeTracker;

// One probe's baked occlusion: up to four lights by id, each with its
// occlusion and the shadowmask channel it goes to (-1 none).
struct ProbeOcclusionRecord
{
    int32_t lightIds[4];
    float occlusion[4];
    int8_t channels[4];
};
static_assert(sizeof(ProbeOcclusionRecord) == 36);

// Each tetrahedron starts with its four probe indices, `tetrahedronStride`
// int32 values apart (a negative fourth index marks an outer cell of three
// probes). Coefficients are 27 floats per probe; the second array, when
// given, is added scaled by `indirectOutputScale`.
struct LightProbeDataView
{
    const int32_t* tetrahedra = nullptr;
    size_t tetrahedronStride = 4;
    size_t tetrahedronCount = 0;
    const float* coefficients = nullptr;
    size_t coefficientCount = 0;
    const float* secondCoefficients = nullptr;
    size_t secondCoefficientCount = 0;
    const ProbeOcclusionRecord* occlusion = nullptr;
    size_t occlusionCount = 0;
    float indirectOutputScale = 1.0f;

    bool HasData() const { return tetrahedra != nullptr && tetrahedronCount > 0; }
};

// A node's place among the probes: its tetrahedron (-1 none) and the
// weights of the tetrahedron's corners.
struct NodeProbeWeights
{
    int32_t tetrahedron = -1;
    float weights[4] = {};
};

// The cell around `position`, searched by lighting from `hint`; -1 without
// probe data.
void FindNodeProbeTetrahedron(const LightProbeDataView& probes, const Vector3f& position, int32_t hint,
                              NodeProbeWeights& out);
// A node lit by a probe proxy volume: zero weights, the hint as its index.
void SetProbeProxyTetrahedron(int32_t hint, NodeProbeWeights& out);
// The probe's 27 coefficients (zero beyond the array) plus, where the second
// array covers it, that entry scaled by the indirect output scale.
void GetProbeSH(const LightProbeDataView& probes, int32_t probe, float out[27]);
// The corners' SH (three for an outer cell) mixed by their weights; zero for
// a tetrahedron outside the data.
void EvaluateNodeProbeSH(const LightProbeDataView& probes, const NodeProbeWeights& weights, float out[27]);
// The probe's occlusion per shadowmask channel: (1, 1, 1, 1) without
// occlusion data or for a probe outside it, else each light's value added to the channel it names.
Vector4f GetProbeOcclusion(const LightProbeDataView& probes, int32_t probe);
// The corners' occlusion by weight, per channel; channels no corner names
// keep what `out` held. (1, 1, 1, 1) without data or tetrahedron.
void EvaluateNodeProbeOcclusion(const LightProbeDataView& probes, const NodeProbeWeights& weights, Vector4f& out);
// The occlusion a probe (or a node's corners by weight) stored for a light:
// 1 for a negative light id, without data, for an index outside the data, or
// where the probe does not list the light.
float GetProbeLightOcclusion(const LightProbeDataView& probes, int32_t probe, int32_t lightId);
float GetNodeLightProbeOcclusion(const LightProbeDataView& probes, const NodeProbeWeights& weights, int32_t lightId);

// The node's place among the probes: its tetrahedron and the corners'
// weights its renderer found when the node was filled.
NodeProbeWeights GetNodeProbeWeights(const RenderNode& node);
// The node's harmonics, tracked (applied when any of the 27 values changed):
// with `useProbes` a node lit through a probe proxy volume (light probe usage
// 2) takes GetProbeSH of its tetrahedron index, any other EvaluateNodeProbeSH
// at its cell with its weights (the sample its renderer took when lighting
// handed over no probe data); without, the snapshot's ambient harmonics.
void ApplyNodeProbeSH(SHProbeTracker& tracker, const SceneLightingEnvironment& lighting, const RenderNode& node,
                      bool useProbes);
