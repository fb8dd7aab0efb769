/*
 * Mixes baked light probe data into the harmonics and occlusion one node is drawn with. A cell
 * lookup gives a tetrahedron index and corner weights; the evaluators turn the index into three or
 * four probe indices and add up what those probes store, scaled by weight. Indices are checked
 * against the view's counts before an array is read, and bad ones fall back to zero harmonics or
 * full visibility. ApplyNodeProbeSH ties this to drawing: it picks one source of harmonics for the
 * node and hands the result to the tracker, which applies it when it differs.
 */
#include "engine/camera/renderloops/NodeLightProbes.h"

#include <cstring>

#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/core/math/SphericalHarmonics.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNode.h"

namespace
{
// The corner probes of a tetrahedron: 3 for an outer cell, 0 outside the data.
int32_t CornersOf(const LightProbeDataView& probes, int32_t tetrahedron, const int32_t*& indices)
{
    // On a zero return `indices` is left untouched, so callers must loop by the count and not read
    // the pointer. The negative test comes first because a cast of -1 to size_t would be huge.
    if (!probes.HasData() || tetrahedron < 0 || size_t(tetrahedron) >= probes.tetrahedronCount)
        return 0;
    // The stride counts int32 values, not bytes: with stride 4, tetrahedron 5 starts at element
    // 20.
    indices = probes.tetrahedra + size_t(tetrahedron) * probes.tetrahedronStride;
    return indices[3] < 0 ? 3 : 4;
}

const ProbeOcclusionRecord* OcclusionOf(const LightProbeDataView& probes, int32_t probe)
{
    if (!probes.occlusion || probe < 0 || size_t(probe) >= probes.occlusionCount)
        return nullptr;
    return &probes.occlusion[probe];
}
} // namespace

void FindNodeProbeTetrahedron(const LightProbeDataView& probes, const Vector3f& position, int32_t hint,
                              NodeProbeWeights& out)
{
    // The reset comes first so that the early return leaves index -1 and zero weights, not a
    // previous node's cell.
    out = NodeProbeWeights();
    if (!probes.HasData())
        return;
    Vector4f weights(0.0f, 0.0f, 0.0f, 0.0f);
    out.tetrahedron = GetProbeLightingServices().findProbeTetrahedron(probes, position, hint, weights);
    for (int i = 0; i < 4; ++i)
        out.weights[i] = weights[i];
}

// Stores the hint as given, with no search and no range check; the readers of the index check it.
void SetProbeProxyTetrahedron(int32_t hint, NodeProbeWeights& out)
{
    out = NodeProbeWeights();
    out.tetrahedron = hint;
}

void GetProbeSH(const LightProbeDataView& probes, int32_t probe, float out[27])
{
    // Cleared first because the two arrays have separate counts: a probe may be in one, both or
    // neither, and the second is added to whatever the first left.
    std::memset(out, 0, 27 * sizeof(float));
    if (probe < 0)
        return;
    if (probes.coefficients && size_t(probe) < probes.coefficientCount)
        std::memcpy(out, probes.coefficients + size_t(probe) * 27, 27 * sizeof(float));
    if (probes.secondCoefficients && size_t(probe) < probes.secondCoefficientCount)
    {
        const float* second = probes.secondCoefficients + size_t(probe) * 27;
        for (int i = 0; i < 27; ++i)
            out[i] += second[i] * probes.indirectOutputScale;
    }
}

void EvaluateNodeProbeSH(const LightProbeDataView& probes, const NodeProbeWeights& weights, float out[27])
{
    std::memset(out, 0, 27 * sizeof(float));
    const int32_t* corners = nullptr;
    // An outer cell yields three corners, so its fourth weight is ignored. The weights are used as
    // they are, without being brought to a sum of 1.
    const int32_t count = CornersOf(probes, weights.tetrahedron, corners);
    for (int32_t c = 0; c < count; ++c)
    {
        float sh[27];
        GetProbeSH(probes, corners[c], sh);
        for (int i = 0; i < 27; ++i)
            out[i] += sh[i] * weights.weights[c];
    }
}

Vector4f GetProbeOcclusion(const LightProbeDataView& probes, int32_t probe)
{
    const ProbeOcclusionRecord* record = OcclusionOf(probes, probe);
    if (!record)
        return Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Starts at zero, so with a record present a channel no light names ends at 0, not 1. Channels
    // {2, -1, 0, -1} with occlusion 0.5 and 0.25 in the first and third slots give (0.25, 0, 0.5,
    // 0).
    Vector4f out(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
        if (record->channels[i] >= 0 && record->channels[i] < 4)
            out[record->channels[i]] += record->occlusion[i];
    return out;
}

void EvaluateNodeProbeOcclusion(const LightProbeDataView& probes, const NodeProbeWeights& weights, Vector4f& out)
{
    const int32_t* corners = nullptr;
    const int32_t count = probes.occlusion ? CornersOf(probes, weights.tetrahedron, corners) : 0;
    if (count == 0)
    {
        out = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    // Tells a channel whose sum is really 0 from one no corner named; only the former may
    // overwrite `out`. Callers therefore have to fill `out` beforehand.
    bool named[4] = {false, false, false, false};
    for (int32_t c = 0; c < count; ++c)
    {
        const ProbeOcclusionRecord* record = OcclusionOf(probes, corners[c]);
        if (!record)
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const int8_t channel = record->channels[i];
            if (channel < 0 || channel > 3)
                continue;
            // Corners of weight 0.75 and 0.25 storing 1.0 and 0.5 for the same channel give 0.875.
            // A corner without the channel adds nothing, which lowers the sum.
            sum[channel] += record->occlusion[i] * weights.weights[c];
            named[channel] = true;
        }
    }
    for (int channel = 0; channel < 4; ++channel)
        if (named[channel])
            out[channel] = sum[channel];
}

float GetProbeLightOcclusion(const LightProbeDataView& probes, int32_t probe, int32_t lightId)
{
    const ProbeOcclusionRecord* record = lightId < 0 ? nullptr : OcclusionOf(probes, probe);
    if (!record)
        return 1.0f;
    for (int i = 0; i < 4; ++i)
        if (record->lightIds[i] == lightId)
            return record->occlusion[i];
    return 1.0f;
}

float GetNodeLightProbeOcclusion(const LightProbeDataView& probes, const NodeProbeWeights& weights, int32_t lightId)
{
    const int32_t* corners = nullptr;
    const int32_t count = lightId < 0 || !probes.occlusion ? 0 : CornersOf(probes, weights.tetrahedron, corners);
    if (count == 0)
        return 1.0f;
    float sum = 0.0f;
    // A corner that does not list the light counts as 1: with two corners of weight 0.5, one
    // storing 0.4 and one without the light, the result is 0.2 + 0.5 = 0.7.
    for (int32_t c = 0; c < count; ++c)
        sum += GetProbeLightOcclusion(probes, corners[c], lightId) * weights.weights[c];
    return sum;
}

NodeProbeWeights GetNodeProbeWeights(const RenderNode& node)
{
    // Without a renderer the weights stay zero while the index is kept, so such a node mixes to
    // zero harmonics even inside a cell.
    NodeProbeWeights out;
    out.tetrahedron = node.lightProbeTetrahedron;
    if (node.renderer)
    {
        const Vector4f& weights = node.renderer->GetLightProbeWeights();
        for (int k = 0; k < 4; ++k)
            out.weights[k] = weights[k];
    }
    return out;
}

void ApplyNodeProbeSH(SHProbeTracker& tracker, const SceneLightingEnvironment& lighting, const RenderNode& node,
                      bool useProbes)
{
    SphericalHarmonicsL2 sh;
    const uint32_t usage =
        (node.rendererFlags & RendererFlags::kLightProbeUsageMask) >> RendererFlags::kLightProbeUsageShift;
    if (!useProbes)
        std::memcpy(sh.sh, lighting.ambientSH, sizeof sh.sh);
    else if (usage == 2)
        GetProbeSH(lighting.probeData, node.lightProbeTetrahedron, sh.sh);
    else if (lighting.probeData.HasData())
        EvaluateNodeProbeSH(lighting.probeData, GetNodeProbeWeights(node), sh.sh);
    else if (node.lightProbeTetrahedron >= 0 && node.renderer && node.renderer->GetLightProbeSample())
        std::memcpy(sh.sh, node.renderer->GetLightProbeSample(), sizeof sh.sh);
    TrackSHProbe(tracker, sh);
}
