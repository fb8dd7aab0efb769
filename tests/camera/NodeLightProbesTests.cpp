// A node's light probes: the SH of a probe and of a cell's corners mixed by
// weight, the baked occlusion per shadowmask channel and per light, and the
// cell search handed to lighting. The probe data is a small hand-made set;
// every expected value is worked out by hand in the comments.
#include <gtest/gtest.h>

#include "engine/camera/renderloops/LightProbeProxyVolumes.h"
#include "engine/camera/renderloops/NodeLightProbes.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
// Five probes: coefficient i of probe p is (p + 1) * (i + 1); the second
// array covers probes 0 and 1 with 10 everywhere, scaled by 0.5 (+5).
// Tetrahedron 0 holds probes 0-3, tetrahedron 1 is an outer cell of probes
// 1, 2 and 4.
struct ProbeSet
{
    float coefficients[5 * 27];
    float second[2 * 27];
    int32_t tetrahedra[8] = {0, 1, 2, 3, 1, 2, 4, -1};
    // probe 0: light 7 (0.2, channel 0) and light 8 (0.6, channel 2);
    // probe 1: lights 7 (0.4) and 9 (0.5), both channel 0; probe 2: light 8
    // (1.0, channel 1); probe 3: none; probe 4: light 9 (0.8, channel 3).
    ProbeOcclusionRecord occlusion[5] = {
        {{7, 8, -2, -2}, {0.2f, 0.6f, 0, 0}, {0, 2, -1, -1}}, {{7, 9, -2, -2}, {0.4f, 0.5f, 0, 0}, {0, 0, -1, -1}},
        {{8, -2, -2, -2}, {1.0f, 0, 0, 0}, {1, -1, -1, -1}},  {{-2, -2, -2, -2}, {0, 0, 0, 0}, {-1, -1, -1, -1}},
        {{9, -2, -2, -2}, {0.8f, 0, 0, 0}, {3, -1, -1, -1}},
    };
    LightProbeDataView view;
    ProbeSet()
    {
        for (int p = 0; p < 5; ++p)
            for (int i = 0; i < 27; ++i)
                coefficients[p * 27 + i] = float((p + 1) * (i + 1));
        for (float& v : second)
            v = 10.0f;
        view.tetrahedra = tetrahedra;
        view.tetrahedronCount = 2;
        view.coefficients = coefficients;
        view.coefficientCount = 5;
        view.secondCoefficients = second;
        view.secondCoefficientCount = 2;
        view.occlusion = occlusion;
        view.occlusionCount = 5;
        view.indirectOutputScale = 0.5f;
    }
};

NodeProbeWeights Weights(int32_t tetrahedron, float a, float b, float c, float d)
{
    NodeProbeWeights w;
    w.tetrahedron = tetrahedron;
    w.weights[0] = a;
    w.weights[1] = b;
    w.weights[2] = c;
    w.weights[3] = d;
    return w;
}

TEST(NodeLightProbes, ProbeAndCellHarmonics)
{
    ProbeSet set;
    float sh[27];
    const struct
    {
        const char* what;
        int32_t probe;
        float first, last; // coefficients 0 and 26
    } probes[] = {
        {"probe 0 with its second entry", 0, 1 + 5, 27 + 5},
        {"probe 3 without", 3, 4, 108},
        {"beyond the array", 9, 0, 0},
        {"negative", -1, 0, 0},
    };
    for (const auto& c : probes)
    {
        GetProbeSH(set.view, c.probe, sh);
        EXPECT_FLOAT_EQ(sh[0], c.first) << c.what;
        EXPECT_FLOAT_EQ(sh[26], c.last) << c.what;
    }
    const struct
    {
        const char* what;
        NodeProbeWeights weights;
        float first, last;
    } cells[] = {
        // 0.1 * 6 + 0.2 * 7 + 0.3 * 3 + 0.4 * 4; 0.1 * 32 + 0.2 * 59 + 0.3 * 81 + 0.4 * 108
        {"tetrahedron", Weights(0, 0.1f, 0.2f, 0.3f, 0.4f), 4.5f, 82.5f},
        // probes 1, 2, 4: 0.5 * 7 + 0.25 * 3 + 0.25 * 5; 0.5 * 59 + 0.25 * 81 + 0.25 * 135; the fourth weight unused
        {"outer cell: three probes", Weights(1, 0.5f, 0.25f, 0.25f, 9.0f), 5.5f, 83.5f},
        {"cell outside the data", Weights(2, 1, 0, 0, 0), 0, 0},
        {"no cell", Weights(-1, 1, 0, 0, 0), 0, 0},
    };
    for (const auto& c : cells)
    {
        EvaluateNodeProbeSH(set.view, c.weights, sh);
        EXPECT_NEAR(sh[0], c.first, 1e-4f) << c.what;
        EXPECT_NEAR(sh[26], c.last, 1e-4f) << c.what;
    }
}

TEST(NodeLightProbes, OcclusionPerChannelAndPerLight)
{
    ProbeSet set;
    LightProbeDataView none = set.view;
    none.occlusion = nullptr;
    const struct
    {
        const char* what;
        const LightProbeDataView* view;
        int32_t probe;
        Vector4f expected;
    } probes[] = {
        {"probe 0: lights 7 and 8 in channels 0 and 2", &set.view, 0, Vector4f(0.2f, 0, 0.6f, 0)},
        {"probe 1: both lights in channel 0", &set.view, 1, Vector4f(0.9f, 0, 0, 0)},
        {"probe 3: no light", &set.view, 3, Vector4f(0, 0, 0, 0)},
        {"outside the data", &set.view, 7, Vector4f(1, 1, 1, 1)},
        {"no occlusion data", &none, 0, Vector4f(1, 1, 1, 1)},
    };
    for (const auto& c : probes)
    {
        const Vector4f v = GetProbeOcclusion(*c.view, c.probe);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(v[i], c.expected[i]) << c.what << " channel " << i;
    }
    const struct
    {
        const char* what;
        const LightProbeDataView* view;
        NodeProbeWeights weights;
        Vector4f expected; // starting from (9, 9, 9, 9)
    } cells[] = {
        // channel 0: 0.1 * 0.2 + 0.2 * 0.9; 1: 0.3 * 1.0; 2: 0.1 * 0.6; 3: no corner names it
        {"tetrahedron", &set.view, Weights(0, 0.1f, 0.2f, 0.3f, 0.4f), Vector4f(0.2f, 0.3f, 0.06f, 9)},
        // probes 1, 2, 4: channel 0: 0.5 * 0.9; 1: 0.25 * 1.0; 2: none; 3: 0.25 * 0.8
        {"outer cell", &set.view, Weights(1, 0.5f, 0.25f, 0.25f, 0), Vector4f(0.45f, 0.25f, 9, 0.2f)},
        {"no cell", &set.view, Weights(-1, 1, 0, 0, 0), Vector4f(1, 1, 1, 1)},
        {"no occlusion data", &none, Weights(0, 0.1f, 0.2f, 0.3f, 0.4f), Vector4f(1, 1, 1, 1)},
    };
    for (const auto& c : cells)
    {
        Vector4f v(9, 9, 9, 9);
        EvaluateNodeProbeOcclusion(*c.view, c.weights, v);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i], c.expected[i], 1e-5f) << c.what << " channel " << i;
    }
    const struct
    {
        const char* what;
        int32_t probe;
        int32_t light;
        float expected;
    } lights[] = {
        {"listed", 0, 8, 0.6f},
        {"not listed", 0, 9, 1},
        {"negative light", 0, -1, 1},
        {"probe outside the data", 7, 8, 1},
    };
    for (const auto& c : lights)
        EXPECT_FLOAT_EQ(GetProbeLightOcclusion(set.view, c.probe, c.light), c.expected) << c.what;
    const struct
    {
        const char* what;
        NodeProbeWeights weights;
        int32_t light;
        float expected;
    } nodeLights[] = {
        // 0.1 * 0.2 + 0.2 * 0.4 + 0.3 * 1 + 0.4 * 1 (probes 2 and 3 do not list light 7)
        {"tetrahedron, light 7", Weights(0, 0.1f, 0.2f, 0.3f, 0.4f), 7, 0.8f},
        // 0.5 * 0.5 + 0.25 * 1 + 0.25 * 0.8
        {"outer cell, light 9", Weights(1, 0.5f, 0.25f, 0.25f, 0), 9, 0.7f},
        {"no cell", Weights(-1, 1, 0, 0, 0), 7, 1},
        {"negative light", Weights(0, 0.1f, 0.2f, 0.3f, 0.4f), -1, 1},
    };
    for (const auto& c : nodeLights)
        EXPECT_NEAR(GetNodeLightProbeOcclusion(set.view, c.weights, c.light), c.expected, 1e-5f) << c.what;
}

int32_t s_SearchHint = 0;
int32_t FoundCell(const LightProbeDataView&, const Vector3f& position, int32_t hint, Vector4f& weights)
{
    s_SearchHint = hint;
    weights = Vector4f(0.25f, 0.25f, 0.5f, 0);
    return position.x > 0 ? 1 : 0;
}

// The search is lighting's: without probe data it is not asked and the node
// has no cell; with data the cell and weights it finds are the node's. A
// node of a proxy volume takes the hint with zero weights.
TEST(NodeLightProbes, TheCellComesFromLightingsSearchOrTheProxyHint)
{
    ProbeSet set;
    ProbeLightingServices& services = GetProbeLightingServices();
    NodeProbeWeights out = Weights(5, 1, 1, 1, 1);
    FindNodeProbeTetrahedron(set.view, Vector3f(1, 0, 0), 0, out);
    EXPECT_EQ(out.tetrahedron, -1) << "lighting's default search finds none";

    services.findProbeTetrahedron = &FoundCell;
    s_SearchHint = -5;
    FindNodeProbeTetrahedron(LightProbeDataView(), Vector3f(1, 0, 0), 3, out);
    EXPECT_EQ(out.tetrahedron, -1) << "no probe data";
    EXPECT_EQ(s_SearchHint, -5) << "not searched";
    FindNodeProbeTetrahedron(set.view, Vector3f(1, 0, 0), 3, out);
    EXPECT_EQ(s_SearchHint, 3);
    EXPECT_EQ(out.tetrahedron, 1);
    EXPECT_FLOAT_EQ(out.weights[2], 0.5f);
    ResetProbeLightingServices();

    SetProbeProxyTetrahedron(6, out);
    EXPECT_EQ(out.tetrahedron, 6);
    for (float w : out.weights)
        EXPECT_EQ(w, 0.0f);
}
} // namespace

namespace
{
class NodeProbeHarmonics : public cameratest::SceneFixture
{
};

// The cell search of lighting: the outer cell 1 with weights (0.5, 0.25,
// 0.25), and a sample of 7 everywhere.
void SampleSeven(const LightProbeContext&, const Vector3f&, int32_t, LightProbeSample& out)
{
    out.tetrahedronIndex = 1;
    for (int i = 0; i < 27; ++i)
        out.sh.sh[i] = 7.0f;
    out.weights = Vector4f(0.5f, 0.25f, 0.25f, 0.0f);
}

// Which harmonics a node takes: without probes the ambient ones; a node of a
// proxy volume (usage 2) its probe's (probe 1 of the set: 2 and 54, each plus
// the second array's 5); any other probe-lit node the sample its renderer
// took (7 everywhere); a node the probes found no cell for none. The second
// of two equal applications changes nothing.
TEST_F(NodeProbeHarmonics, TheNodeTakesAmbientItsProbeOrItsRenderersSample)
{
    using namespace RendererFlags;
    ProbeSet set;
    SceneLightingEnvironment lighting;
    for (int i = 0; i < 27; ++i)
        lighting.ambientSH[i] = 0.5f;
    lighting.probeData = set.view;
    RenderNodeLightProbeServices& services = GetRenderNodeLightProbeServices();
    const RenderNodeLightProbeServices saved = services;
    services.interpolate = &SampleSeven;
    cameratest::TestRenderer* r = AddRenderer(*MakeObject("probe lit", {0, 0, 0}), AABB({0, 0, 0}, {1, 1, 1}));
    r->SetFlags((r->GetFlags() & ~kLightProbeUsageMask) | (1u << kLightProbeUsageShift));
    r->GetTransformInfo();
    RenderNode sampled = {};
    sampled.rendererFlags = r->GetFlags();
    sampled.renderer = r;
    BaseRenderer::FillNodeLighting(*r, r->GetTransformInfoRaw(), LightProbeContext(), sampled);
    ASSERT_EQ(sampled.lightProbeTetrahedron, 1);
    RenderNode proxy = sampled;
    proxy.rendererFlags = (proxy.rendererFlags & ~kLightProbeUsageMask) | (2u << kLightProbeUsageShift);
    RenderNode noCell = sampled;
    noCell.lightProbeTetrahedron = -1;
    // Lighting handed over no probe data: the sample its renderer took.
    SceneLightingEnvironment noView = lighting;
    noView.probeData = LightProbeDataView();
    const struct
    {
        const char* what;
        const SceneLightingEnvironment* lighting;
        const RenderNode* node;
        bool useProbes;
        float first, last;
    } cases[] = {
        {"no probes: ambient", &lighting, &sampled, false, 0.5f, 0.5f},
        {"proxy volume: its probe", &lighting, &proxy, true, 2 + 5, 54 + 5},
        // Probes 1, 2, 4 of the outer cell by the renderer's weights, as in
        // ProbeAndCellHarmonics: 0.5 x 7 + 0.25 x 3 + 0.25 x 5 and 0.5 x 59 + 0.25 x 81 + 0.25 x 135.
        {"the probes mixed at its cell", &lighting, &sampled, true, 5.5f, 83.5f},
        {"no cell", &lighting, &noCell, true, 0, 0},
        {"no probe data: its renderer's sample", &noView, &sampled, true, 7, 7},
    };
    RenderNodeQueue queue(kMemTempAlloc);
    RenderBatcher batcher(queue, true, false, 0);
    SHProbeTracker tracker;
    StartSHProbeTracker(tracker, batcher);
    for (const auto& c : cases)
    {
        ApplyNodeProbeSH(tracker, *c.lighting, *c.node, c.useProbes);
        EXPECT_NEAR(tracker.current.sh[0], c.first, 1e-4f) << c.what;
        EXPECT_NEAR(tracker.current.sh[26], c.last, 1e-4f) << c.what;
    }
    services = saved;
}
// The occlusion a node applies: unoccluded without probes; a node of a proxy
// volume its probe's; any other the probes of its cell by the weights its
// renderer found (outer cell 1 by 0.5, 0.25, 0.25: as in
// OcclusionPerChannelAndPerLight, the channel no corner names keeps 1).
TEST_F(NodeProbeHarmonics, TheNodeAppliesItsCellsOcclusionByItsWeights)
{
    using namespace RendererFlags;
    ProbeSet set;
    RenderNodeLightProbeServices& services = GetRenderNodeLightProbeServices();
    const RenderNodeLightProbeServices saved = services;
    services.interpolate = &SampleSeven;
    cameratest::TestRenderer* r = AddRenderer(*MakeObject("probe lit", {0, 0, 0}), AABB({0, 0, 0}, {1, 1, 1}));
    r->SetFlags((r->GetFlags() & ~kLightProbeUsageMask) | (1u << kLightProbeUsageShift));
    r->GetTransformInfo();
    RenderNode sampled = {};
    sampled.rendererFlags = r->GetFlags();
    sampled.renderer = r;
    BaseRenderer::FillNodeLighting(*r, r->GetTransformInfoRaw(), LightProbeContext(), sampled);
    ASSERT_EQ(sampled.lightProbeTetrahedron, 1);
    const NodeProbeWeights weights = GetNodeProbeWeights(sampled);
    EXPECT_EQ(weights.weights[0], 0.5f);
    EXPECT_EQ(weights.weights[2], 0.25f);
    RenderNode proxy = sampled;
    proxy.rendererFlags = (proxy.rendererFlags & ~kLightProbeUsageMask) | (2u << kLightProbeUsageShift);
    const struct
    {
        const char* what;
        const RenderNode* node;
        bool useProbes;
        Vector4f want;
    } cases[] = {
        {"without probes", &sampled, false, {1, 1, 1, 1}},
        // probe 1: lights 7 and 9 both into channel 0
        {"proxy volume: its probe", &proxy, true, {0.9f, 0, 0, 0}},
        {"its cell by its weights", &sampled, true, {0.45f, 0.25f, 1, 0.2f}},
    };
    RenderNodeQueue queue(kMemTempAlloc);
    RenderBatcher batcher(queue, true, false, 0);
    ProbesOcclusionTracker tracker;
    StartProbesOcclusionTracker(tracker, batcher);
    for (const auto& c : cases)
    {
        ApplyNodeProbesOcclusion(tracker, set.view, *c.node, c.useProbes);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(tracker.current[i], c.want[i], 1e-5f) << c.what << " channel " << i;
    }
    services = saved;
}
} // namespace
