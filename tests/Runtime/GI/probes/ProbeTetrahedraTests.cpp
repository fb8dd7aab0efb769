// The light-probe cell search: barycentrics in a triangle, the walk between
// tetrahedra, the outer cells' equations, probe sets by id, and the light
// probes asset's checks, real-time coefficients and interpolation.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>

#include "Runtime/GI/probes/LightProbeContext.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/StoredHarmonics.h"
#include "engine/camera/renderloops/NodeLightProbes.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/GameManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
const Vector3f P0{1, 0, 0}, P1{0, 1, 0}, P2{0, 0, 1}, P3{0, 0, 0}, P4{1, 1, 1};

void ExpectWeights(const Vector4f& w, float a, float b, float c, float d, const char* what)
{
    EXPECT_NEAR(w.x, a, 1e-6f) << what;
    EXPECT_NEAR(w.y, b, 1e-6f) << what;
    EXPECT_NEAR(w.z, c, 1e-6f) << what;
    EXPECT_NEAR(w.w, d, 1e-6f) << what;
}

// Cell 0: (P0, P1, P2, P3), whose edges from P3 are the axes, so its matrix
// is the identity. Cell 1: (P0, P1, P2, P4) on the other side of the face
// x + y + z = 1; its edges from P4 are the columns of J - I negated, whose
// inverse is I - J / 2 (0.5 on the diagonal, -0.5 elsewhere).
ProbeTetrahedralization TwoCells()
{
    ProbeTetrahedralization d;
    for (const Vector3f& p : {P0, P1, P2, P3, P4})
        d.positions.push_back(p);
    ProbeTetrahedron t0;
    int32_t i0[4] = {0, 1, 2, 3};
    std::copy(i0, i0 + 4, t0.indices);
    t0.neighbors[3] = 1;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(identity, identity + 9, t0.matrix);
    ProbeTetrahedron t1;
    int32_t i1[4] = {0, 1, 2, 4};
    std::copy(i1, i1 + 4, t1.indices);
    t1.neighbors[3] = 0;
    const float inverse[9] = {0.5f, -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, -0.5f, 0.5f};
    std::copy(inverse, inverse + 9, t1.matrix);
    d.tetrahedra.push_back(t0);
    d.tetrahedra.push_back(t1);
    return d;
}

TEST(ProbeCells, TriangleBarycentrics)
{
    // The centroid; a triangle facing x is worked in y and z; one facing y in x and z.
    Vector3f w = TriangleBarycentrics(P0, P1, P2, Vector3f{1.0f / 3, 1.0f / 3, 1.0f / 3});
    EXPECT_NEAR(w.x, 1.0f / 3, 1e-6f);
    EXPECT_NEAR(w.y, 1.0f / 3, 1e-6f);
    EXPECT_NEAR(w.z, 1.0f / 3, 1e-6f);
    w = TriangleBarycentrics({5, 0, 0}, {5, 2, 0}, {5, 0, 2}, {5, 1, 0.5f});
    EXPECT_NEAR(w.x, 0.25f, 1e-6f);
    EXPECT_NEAR(w.y, 0.5f, 1e-6f);
    EXPECT_NEAR(w.z, 0.25f, 1e-6f);
    w = TriangleBarycentrics({0, 3, 0}, {4, 3, 0}, {0, 3, 4}, {1, 3, 2});
    EXPECT_NEAR(w.x, 0.25f, 1e-6f);
    EXPECT_NEAR(w.y, 0.25f, 1e-6f);
    EXPECT_NEAR(w.z, 0.5f, 1e-6f);
}

TEST(ProbeCells, TheWalkFindsTheCell)
{
    const ProbeTetrahedralization d = TwoCells();
    struct Case
    {
        const char* name;
        Vector3f point;
        int32_t hint, wantCell;
        float w0, w1, w2, w3;
    };
    const Case cases[] = {
        {"inside cell 0", {0.25f, 0.25f, 0.25f}, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f},
        // (0.6, 0.6, 0.6) fails cell 0 through w3 = -0.8 and is
        // 0.2 (P0 + P1 + P2) + 0.4 P4 in cell 1.
        {"across the shared face", {0.6f, 0.6f, 0.6f}, 0, 1, 0.2f, 0.2f, 0.2f, 0.4f},
        // A hint out of range starts at cell 0.
        {"hint -5", {0.25f, 0.25f, 0.25f}, -5, 0, 0.25f, 0.25f, 0.25f, 0.25f},
        {"hint past the cells", {0.25f, 0.25f, 0.25f}, 7, 0, 0.25f, 0.25f, 0.25f, 0.25f},
        // On the shared face: whichever cell the walk stands in takes it.
        {"on the face from 1", {0.5f, 0.25f, 0.25f}, 1, 1, 0.5f, 0.25f, 0.25f, 0.0f},
        {"on the face from 0", {0.5f, 0.25f, 0.25f}, 0, 0, 0.5f, 0.25f, 0.25f, 0.0f},
    };
    for (const Case& c : cases)
    {
        int32_t cell = c.hint;
        Vector4f w;
        float t = 0;
        FindProbeCell(d, c.point, cell, w, t);
        EXPECT_EQ(cell, c.wantCell) << c.name;
        ExpectWeights(w, c.w0, c.w1, c.w2, c.w3, c.name);
    }
}

TEST(ProbeCells, AnAlternatingWalkStopsOnItsSecondVisit)
{
    // (5, 5, 5) lies in neither cell. In cell 0 w3 = -14 leads to cell 1; in
    // cell 1 the weights are (-2, -2, -2, 7) and the tie leads through
    // neighbour 2, set back to cell 0, which the walk has seen two steps before.
    // A third cell keeps the walk's step limit (one step per cell) clear.
    ProbeTetrahedralization d = TwoCells();
    d.tetrahedra[1].neighbors[2] = 0;
    d.tetrahedra.push_back(d.tetrahedra[0]);
    int32_t cell = 0;
    Vector4f w;
    float t = 0;
    FindProbeCell(d, {5, 5, 5}, cell, w, t);
    EXPECT_EQ(cell, 0);
    ExpectWeights(w, 5, 5, 5, -14, "oscillation");
    // A face without a neighbour ends the walk in place.
    d.tetrahedra[1].neighbors[2] = -1;
    cell = 1;
    FindProbeCell(d, {5, 5, 5}, cell, w, t);
    EXPECT_EQ(cell, 1);
}

TEST(ProbeCells, OuterCellEquations)
{
    // The hull triangle (P0, P1, P2): its inner side test is
    // (p - P0) . ((P2 - P0) x (P1 - P0)) = 1 - (x + y + z).
    const Vector3f hull[3] = {P0, P1, P2};
    const Vector3f still[3] = {};
    struct Case
    {
        const char* name;
        int32_t fourth;
        float a, b, c; // offsets: the position's part of the matrix is zero
        Vector3f point;
        float wantT;
        float w0, w1, w2, w3;
    };
    const Case cases[] = {
        {"inner side", -2, 1, 0, 1, {0.6f, 0.6f, 0.6f}, -0.8f, 0, 0, 0, -1},
        // Projected along x, (0.25, 0.25, 0.25) is (0.5, 0.25, 0.25) of the triangle.
        {"negative discriminant", -2, 1, 0, 1, {0.25f, 0.25f, 0.25f}, 0, 0.5f, 0.25f, 0.25f, 0},
        // t^2 - 3t + 2 = 0 takes (sqrt(1) + 3) / 2 = 2.
        {"quadratic", -2, 1, -3, 2, {0.25f, 0.25f, 0.25f}, 2, 0.5f, 0.25f, 0.25f, 0},
        {"linear", -2, 0, 2, -4, {0.25f, 0.25f, 0.25f}, 2, 0.5f, 0.25f, 0.25f, 0},
        {"constant", -2, 0, 0, 3, {0.25f, 0.25f, 0.25f}, 0, 0.5f, 0.25f, 0.25f, 0},
        // t^3 - 8 = 0 has the one real root 2.
        {"cubic", -1, 0, 0, -8, {0.25f, 0.25f, 0.25f}, 2, 0.5f, 0.25f, 0.25f, 0},
    };
    for (const Case& c : cases)
    {
        ProbeTetrahedron cell;
        cell.indices[3] = c.fourth;
        cell.matrix[9] = c.a;
        cell.matrix[10] = c.b;
        cell.matrix[11] = c.c;
        Vector4f w;
        float t = -99;
        SolveOuterCell(hull, still, c.point, cell, w, t);
        EXPECT_NEAR(t, c.wantT, 1e-5f) << c.name;
        ExpectWeights(w, c.w0, c.w1, c.w2, c.w3, c.name);
    }
    // The corners move along their rays: with rays (1, 1, 1) / 3 and t = 3
    // the triangle passes through (4/3, 1/3, 1/3) at its first moved corner.
    const Vector3f rays[3] = {
        {1.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 1.0f / 3, 1.0f / 3}};
    ProbeTetrahedron cell;
    cell.indices[3] = -2;
    cell.matrix[10] = 1;
    cell.matrix[11] = -3;
    Vector4f w;
    float t = 0;
    SolveOuterCell(hull, rays, {0, 0, 0}, cell, w, t);
    EXPECT_NEAR(t, 3, 1e-5f);
}

TEST(ProbeCells, TheCubicsRootChoice)
{
    struct Case
    {
        const char* name;
        double a, b, c, want;
    };
    const Case cases[] = {
        {"roots 1, 2, 3: the smallest non-negative", -6, 11, -6, 1},
        {"roots -1, 0.5, 4", -3.5, -2.5, 2, 0.5},
        {"roots -1, -2, -3: the largest", 6, 11, 6, -1},
        {"one real root", 0, 0, -8, 2},
        {"a triple root", -3, 3, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SolveOuterCellCubic(c.a, c.b, c.c), c.want, 1e-6) << c.name;
}

TEST(ProbeCells, AWalkThroughAnOuterCell)
{
    // Cell 0 is the tetrahedron; cell 2 the outer cell above its face
    // (P0, P1, P2), a quadratic one whose equation is t - (x + y + z - 1) = 0
    // with rays (1, 1, 1) / 3 per probe; (1, 1, 1) lies in it at t = 2.
    ProbeTetrahedralization d = TwoCells();
    d.tetrahedra.resize_uninitialized(1);
    d.tetrahedra[0].neighbors[3] = 1;
    for (int i = 0; i < 5; ++i)
        d.hullRays.push_back(Vector3f{1.0f / 3, 1.0f / 3, 1.0f / 3});
    ProbeTetrahedron outer;
    outer.indices[0] = 0;
    outer.indices[1] = 2;
    outer.indices[2] = 1;
    outer.indices[3] = -2;
    outer.neighbors[3] = 0;
    // a = 0, b = 1, c = 1 - (x + y + z): t = -c / b.
    outer.matrix[2] = outer.matrix[5] = outer.matrix[8] = -1;
    outer.matrix[10] = 1;
    outer.matrix[11] = 1;
    d.tetrahedra.push_back(outer);
    int32_t cell = 0;
    Vector4f w;
    float t = 0;
    FindProbeCell(d, {1, 1, 1}, cell, w, t);
    EXPECT_EQ(cell, 1);
    EXPECT_NEAR(t, 2, 1e-5f);
    // The moved triangle's centroid is (1, 1, 1).
    ExpectWeights(w, 1.0f / 3, 1.0f / 3, 1.0f / 3, 0, "outer");
}

TEST(ProbeCells, ProbeSetsById)
{
    ProbeTetrahedralization d;
    d.probeSets.push_back({Hash128(5, 1), 10, 2});
    d.probeSets.push_back({Hash128(2, 7), 20, 2});
    d.probeSets.push_back({Hash128(5, 0), 30, 2});
    ProbeSetIndex index;
    index.Build(d);
    EXPECT_EQ(index.FindFirstProbe(Hash128(5, 0)), 30);
    EXPECT_EQ(index.FindFirstProbe(Hash128(5, 1)), 10);
    EXPECT_EQ(index.FindFirstProbe(Hash128(2, 7)), 20);
    EXPECT_EQ(index.FindFirstProbe(Hash128(9, 9)), -1);
    EXPECT_EQ(index.FindFirstProbe(Hash128(2, 8)), -1);
}

int g_ProbeNotices = 0;
void CountNotice()
{
    ++g_ProbeNotices;
}

ObjectPtr<LightProbes> FourProbes()
{
    ObjectPtr<LightProbes> probes = MakeObject<LightProbes>();
    ProbeTetrahedralization& d = probes->GetWritableTetrahedralization();
    d = TwoCells();
    d.tetrahedra.resize_uninitialized(1);
    d.tetrahedra[0].neighbors[3] = -1;
    d.positions.resize_uninitialized(4);
    // Flat colours: probe k carries k + 1 in its first red coefficient.
    for (int k = 0; k < 4; ++k)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = float(k + 1);
        probes->GetWritableBakedCoefficients().push_back(sh);
    }
    return probes;
}

TEST(LightProbesAsset, InterpolationMixesTheCellsCorners)
{
    ObjectPtr<LightProbes> probes = FourProbes();
    probes->CheckConsistency();
    ASSERT_TRUE(probes->HoldsData());
    // (0.5, 0.25, 0.25) has weights (0.5, 0.25, 0.25, 0): 0.5 x 1 + 0.25 x 2 + 0.25 x 3.
    int32_t hint = 3;
    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(probes->InterpolateAt({0.5f, 0.25f, 0.25f}, hint, sh));
    EXPECT_EQ(hint, 0);
    EXPECT_NEAR(sh.sh[0], 1.75f, 1e-6f);
}

// A probe context interpolates into a sample record: the weights of the
// cell's corners, the cell found and the mix; without probes the ambient
// stands in at the hint's cell, and an outside sample is zero at the hint.
TEST(LightProbesAsset, AContextsSampleHoldsTheWeightsTheCellAndTheMix)
{
    ObjectPtr<LightProbes> probes = FourProbes();
    probes->CheckConsistency();
    LightProbeContext context;
    context.probes = probes.get();
    context.ambient.sh[0] = 9.0f;
    struct Case
    {
        bool withProbes;
        Vector3f position;
        int32_t hint;
        float weights[4];
        int32_t cell;
        float red;
    };
    // In cell 0 (P3 at the origin, the axes to P0, P1, P2) the weights at
    // (x, y, z) are (x, y, z, 1 - x - y - z): 0.5 x 1 + 0.25 x 2 + 0.25 x 3 =
    // 1.75; the origin is P3 alone, colour 4.
    const Case cases[] = {
        {true, {0.5f, 0.25f, 0.25f}, 3, {0.5f, 0.25f, 0.25f, 0.0f}, 0, 1.75f},
        {true, {0.0f, 0.0f, 0.0f}, 0, {0.0f, 0.0f, 0.0f, 1.0f}, 0, 4.0f},
        {false, {0.5f, 0.25f, 0.25f}, 5, {0.0f, 0.0f, 0.0f, 0.0f}, 5, 9.0f},
    };
    for (const Case& c : cases)
    {
        LightProbeContext used = context;
        if (!c.withProbes)
            used.probes = nullptr;
        LightProbeSample sample;
        InterpolateLightProbes(used, c.position, c.hint, sample);
        EXPECT_EQ(sample.tetrahedronIndex, c.cell) << c.hint;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(sample.weights[k], c.weights[k], 1e-6f) << c.hint << " weight " << k;
        EXPECT_NEAR(sample.sh.sh[0], c.red, 1e-6f) << c.hint;
    }
    LightProbeSample outside;
    InterpolateLightProbes(context, {0.5f, 0.25f, 0.25f}, 3, outside);
    SetExternalLightProbeSample(7, outside);
    EXPECT_EQ(outside.tetrahedronIndex, 7);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(outside.weights[k], 0.0f);
    EXPECT_EQ(outside.sh.sh[0], 0.0f);
    // No scene: no probes and a black ambient.
    LightProbeContext scene;
    scene.ambient.sh[0] = 3.0f;
    scene.Init();
    EXPECT_EQ(scene.probes, nullptr);
    EXPECT_EQ(scene.ambient.sh[0], 0.0f);
}

// A renderer lit by blended probes takes its node's sample through the
// scene's probe context: cell 0 of FourProbes plus the outer cell above its
// face (P0, P1, P2) of AWalkThroughAnOuterCell. Inside, at (0.5, 0.25, 0.25):
// cell 0 at weights (0.5, 0.25, 0.25, 0), red 0.5 x 1 + 0.25 x 2 + 0.25 x 3
// = 1.75. Outside the hull, at (1, 1, 1): the outer cell 1 at a third each
// of probes 0, 2 and 1, red (1 + 3 + 2) / 3 = 2. A sample supplied from
// outside is empty at the renderer's hint, which stays.
class ProbeLitRenderer : public BaseRenderer
{
public:
    ProbeLitRenderer() : BaseRenderer(kRendererCanvasBatch) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int) const override { return 0; }
};

TEST(LightProbesAsset, ARenderersNodeSamplesTheScenesProbesThroughTheContext)
{
    ObjectPtr<LightProbes> probes = FourProbes();
    ProbeTetrahedralization& cells = probes->GetWritableTetrahedralization();
    cells.tetrahedra[0].neighbors[3] = 1;
    for (int i = 0; i < 4; ++i)
        cells.hullRays.push_back(Vector3f{1.0f / 3, 1.0f / 3, 1.0f / 3});
    ProbeTetrahedron outer;
    outer.indices[0] = 0;
    outer.indices[1] = 2;
    outer.indices[2] = 1;
    outer.indices[3] = -2;
    outer.neighbors[3] = 0;
    outer.matrix[2] = outer.matrix[5] = outer.matrix[8] = -1;
    outer.matrix[10] = 1;
    outer.matrix[11] = 1;
    cells.tetrahedra.push_back(outer);
    probes->CheckConsistency();
    ASSERT_TRUE(probes->HoldsData());
    Object::AssignNewInstanceID(probes.get());
    auto* settings = CreateObjectStorage<LightmapSettings>(kMemBaseObject, kCreateObjectForLoading);
    Object::AssignNewInstanceID(settings);
    settings->Reset();
    settings->SetLightProbesID(probes->GetInstanceID());
    SetGameManager(kManagerLightmapSettings, settings);
    EXPECT_EQ(MakeRenderNodeLightProbeContext().probes, probes.get());

    using namespace RendererFlags;
    auto fill = [](ProbeLitRenderer& r, const Vector3f& centre, bool outside)
    {
        r.GetWritableTransformInfo().worldAABB = AABB(centre, {0.1f, 0.1f, 0.1f});
        uint32_t flags =
            (r.GetFlags() & ~(kLightProbeUsageMask | kProbeSampleFromOutside)) | (1u << kLightProbeUsageShift);
        r.SetFlags(outside ? flags | kProbeSampleFromOutside : flags);
        RenderNodeQueue queue(kMemTempAlloc);
        queue.nodes.resize_uninitialized(1);
        RenderNodePages pages(queue.customDataPages);
        RenderNodeRequest request = {&r, 1.0f, 0, &pages};
        r.AddAsRenderNode(queue, request);
        return queue.GetNode(0).lightProbeTetrahedron;
    };
    struct Case
    {
        const char* what;
        Vector3f centre;
        int32_t cell;
        float weights[4];
        float red;
    };
    const float third = 1.0f / 3;
    const Case cases[] = {
        {"inside the hull", {0.5f, 0.25f, 0.25f}, 0, {0.5f, 0.25f, 0.25f, 0.0f}, 1.75f},
        {"outside the hull", {1.0f, 1.0f, 1.0f}, 1, {third, third, third, 0.0f}, 2.0f},
    };
    for (const Case& c : cases)
    {
        ProbeLitRenderer r;
        EXPECT_EQ(fill(r, c.centre, false), c.cell) << c.what;
        const LightProbeSample& sample = r.GetLightProbeSampleRecord();
        EXPECT_EQ(sample.tetrahedronIndex, c.cell) << c.what;
        EXPECT_EQ(r.GetLightProbeHint(), c.cell) << c.what;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(sample.weights[k], c.weights[k], 1e-5f) << c.what << " weight " << k;
        EXPECT_NEAR(sample.sh.sh[0], c.red, 1e-5f) << c.what;
    }
    // Outside the hull first (hint 1), then the sample comes from outside.
    ProbeLitRenderer external;
    fill(external, {1.0f, 1.0f, 1.0f}, false);
    EXPECT_EQ(fill(external, {1.0f, 1.0f, 1.0f}, true), 1);
    const LightProbeSample& empty = external.GetLightProbeSampleRecord();
    EXPECT_EQ(empty.tetrahedronIndex, 1);
    EXPECT_EQ(external.GetLightProbeHint(), 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(empty.weights[k], 0.0f) << "weight " << k;
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(empty.sh.sh[i], 0.0f) << "coefficient " << i;

    SetGameManager(kManagerLightmapSettings, nullptr);
    Object::DestroyObject(settings);
}

// The render loops' view of the probes reads the same cells and
// coefficients: the cell the search finds, mixed through the view, gives the
// interpolation's 1.75, and a probe through the view its own colour.
TEST(LightProbesAsset, TheRenderLoopsViewReadsTheSameCellsAndCoefficients)
{
    ObjectPtr<LightProbes> probes = FourProbes();
    probes->CheckConsistency();
    LightProbeDataView view;
    FillLightProbeDataView(*probes, view);
    ASSERT_TRUE(view.HasData());
    EXPECT_EQ(view.tetrahedronCount, 1u);
    EXPECT_EQ(view.coefficientCount, 4u);
    NodeProbeWeights weights;
    Vector4f w;
    weights.tetrahedron = FindLightProbeTetrahedron(*probes, {0.5f, 0.25f, 0.25f}, 3, w);
    EXPECT_EQ(weights.tetrahedron, 0);
    for (int i = 0; i < 4; ++i)
        weights.weights[i] = w[i];
    float sh[27];
    EvaluateNodeProbeSH(view, weights, sh);
    EXPECT_NEAR(sh[0], 1.75f, 1e-6f);
    GetProbeSH(view, 2, sh);
    EXPECT_EQ(sh[0], 3.0f);
    ObjectPtr<LightProbes> empty = MakeObject<LightProbes>();
    FillLightProbeDataView(*empty, view);
    EXPECT_FALSE(view.HasData());
    EXPECT_EQ(FindLightProbeTetrahedron(*empty, {0, 0, 0}, 0, w), -1);
}

TEST(LightProbesAsset, RealtimeCoefficientsAreTakenOnlyForEveryProbe)
{
    ObjectPtr<LightProbes> probes = FourProbes();
    g_ProbeNotices = 0;
    GetEngineEventCallbacks().lightProbesChanged().Register(&CountNotice);
    dynamic_array<SphericalHarmonicsL2> three(3, SphericalHarmonicsL2(), kMemTempAlloc);
    EXPECT_FALSE(probes->SetRealtimeProbeCoefficients(&three));
    EXPECT_FALSE(probes->SetRealtimeProbeCoefficients(nullptr));
    EXPECT_EQ(g_ProbeNotices, 0);
    dynamic_array<SphericalHarmonicsL2> four(4, SphericalHarmonicsL2(), kMemTempAlloc);
    four[1].sh[0] = 8.0f;
    EXPECT_TRUE(probes->SetRealtimeProbeCoefficients(&four));
    EXPECT_EQ(g_ProbeNotices, 1);
    EXPECT_EQ(probes->GetCoefficients()[1].sh[0], 8.0f);
    GetEngineEventCallbacks().lightProbesChanged().Unregister(&CountNotice);
    // Without probes only null is taken.
    ObjectPtr<LightProbes> empty = MakeObject<LightProbes>();
    EXPECT_TRUE(empty->SetRealtimeProbeCoefficients(nullptr));
    EXPECT_FALSE(empty->SetRealtimeProbeCoefficients(&four));
}

// A device that counts its waits for render jobs.
class WaitCountingDevice final : public GfxDevice
{
public:
    int waits = 0;
    void SyncAsyncCommands() override
    {
        ++waits;
        GfxDevice::SyncAsyncCommands();
    }
};

// New real-time coefficients wait for the render jobs that may read the old
// ones; a refused call does not.
TEST(LightProbesAsset, TakingRealtimeCoefficientsWaitsForTheRenderJobs)
{
    auto device = std::make_unique<WaitCountingDevice>();
    SetThreadGfxDevice(device.get());
    ObjectPtr<LightProbes> probes = FourProbes();
    dynamic_array<SphericalHarmonicsL2> three(3, SphericalHarmonicsL2(), kMemTempAlloc);
    dynamic_array<SphericalHarmonicsL2> four(4, SphericalHarmonicsL2(), kMemTempAlloc);
    EXPECT_FALSE(probes->SetRealtimeProbeCoefficients(&three));
    EXPECT_EQ(device->waits, 0);
    EXPECT_TRUE(probes->SetRealtimeProbeCoefficients(&four));
    EXPECT_EQ(device->waits, 1);
    probes->ClearRealtimeProbeCoefficients();
    SetThreadGfxDevice(nullptr);
}

TEST(LightProbesAsset, DamagedProbesAreRefused)
{
    struct Case
    {
        const char* damage;
        void (*apply)(LightProbes&);
    };
    const Case cases[] = {
        {"a cell's probe index is out of range",
         [](LightProbes& p) { p.GetWritableTetrahedralization().tetrahedra[0].indices[2] = 4; }},
        {"a cell's neighbour is out of range",
         [](LightProbes& p) { p.GetWritableTetrahedralization().tetrahedra[0].neighbors[0] = 1; }},
        {"a cell's matrix is not finite",
         [](LightProbes& p) { p.GetWritableTetrahedralization().tetrahedra[0].matrix[4] = NAN; }},
        {"a probe position is not finite",
         [](LightProbes& p) { p.GetWritableTetrahedralization().positions[2].y = INFINITY; }},
        {"the baked coefficients do not match the probes",
         [](LightProbes& p) { p.GetWritableBakedCoefficients().resize_uninitialized(3); }},
        {"an outer cell has no hull rays",
         [](LightProbes& p) { p.GetWritableTetrahedralization().tetrahedra[0].indices[3] = -1; }},
        {"a probe set's probes are out of range",
         [](LightProbes& p) {
             p.GetWritableTetrahedralization().probeSets.push_back({Hash128(1, 1), 2, 3});
         }},
        {"the occlusion records do not match the probes",
         [](LightProbes& p) { p.GetWritableBakedLightOcclusion().resize_initialized(3, ProbeOcclusionRecord()); }},
        {"an occlusion record is not valid",
         [](LightProbes& p)
         {
             ProbeOcclusionRecord r{{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 4, -1, -1}};
             p.GetWritableBakedLightOcclusion().resize_initialized(4, r);
         }},
        {"the second coefficients outnumber the probes",
         [](LightProbes& p) { p.GetWritableSecondCoefficients().resize_initialized(5, SphericalHarmonicsL2()); }},
        {"a second coefficient is not finite",
         [](LightProbes& p)
         {
             SphericalHarmonicsL2 sh;
             sh.SetZero();
             sh.sh[26] = NAN;
             p.GetWritableSecondCoefficients().push_back(sh);
         }},
    };
    for (const Case& c : cases)
    {
        ObjectPtr<LightProbes> probes = FourProbes();
        c.apply(*probes);
        LogCapture log;
        probes->CheckConsistency();
        ASSERT_EQ(log.messages.size(), 1u) << c.damage;
        EXPECT_EQ(log.messages[0],
                  std::string("The light probes '' are damaged (") + c.damage + ") and hold no probes.");
        EXPECT_FALSE(probes->HoldsData()) << c.damage;
        EXPECT_TRUE(probes->GetBakedLightOcclusion().empty()) << c.damage;
        EXPECT_TRUE(probes->GetSecondCoefficients().empty()) << c.damage;
        int32_t hint = 0;
        SphericalHarmonicsL2 sh;
        EXPECT_FALSE(probes->InterpolateAt({0, 0, 0}, hint, sh)) << c.damage;
    }
}

// Probes with their baked occlusion (one record per probe) and a second
// coefficient array covering the first two probes.
ObjectPtr<LightProbes> FourProbesWithOcclusion()
{
    ObjectPtr<LightProbes> probes = FourProbes();
    // Probe k: light 10 + k at occlusion 0.25 (k + 1) into channel k; a
    // second light 7 at 0.5 into no channel.
    for (int k = 0; k < 4; ++k)
    {
        ProbeOcclusionRecord r{{10 + k, 7, -1, -1}, {0.25f * float(k + 1), 0.5f, 0, 0}, {int8_t(k), -1, -1, -1}};
        probes->GetWritableBakedLightOcclusion().push_back(r);
    }
    for (int k = 0; k < 2; ++k)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = 0.5f * float(k + 1);
        probes->GetWritableSecondCoefficients().push_back(sh);
    }
    return probes;
}

// The render loops' view carries the occlusion records and the second
// coefficients: a probe's harmonics add its second entry times the indirect
// output scale where that array covers it, and its occlusion goes to the
// channel its record names.
TEST(LightProbesAsset, TheViewCarriesTheOcclusionRecordsAndSecondCoefficients)
{
    ObjectPtr<LightProbes> probes = FourProbesWithOcclusion();
    probes->CheckConsistency();
    ASSERT_TRUE(probes->HoldsData());
    LightProbeDataView view;
    FillLightProbeDataView(*probes, view);
    EXPECT_EQ(view.occlusionCount, 4u);
    EXPECT_EQ(view.secondCoefficientCount, 2u);
    view.indirectOutputScale = 2.0f;
    const struct
    {
        int32_t probe;
        float red;
    } sh[] = {{0, 1.0f + 0.5f * 2.0f}, {1, 2.0f + 1.0f * 2.0f}, {2, 3.0f}, {3, 4.0f}};
    for (const auto& c : sh)
    {
        float out[27];
        GetProbeSH(view, c.probe, out);
        EXPECT_FLOAT_EQ(out[0], c.red) << c.probe;
    }
    // Probe 2: 0.75 into channel 2; light 7 names no channel.
    const Vector4f occlusion = GetProbeOcclusion(view, 2);
    EXPECT_EQ(occlusion, Vector4f(0, 0, 0.75f, 0));
    EXPECT_EQ(GetProbeLightOcclusion(view, 2, 12), 0.75f);
    EXPECT_EQ(GetProbeLightOcclusion(view, 2, 7), 0.5f);
    EXPECT_EQ(GetProbeLightOcclusion(view, 2, 99), 1.0f);
    // Without records the view has none, and occlusion reads as unoccluded.
    ObjectPtr<LightProbes> plain = FourProbes();
    FillLightProbeDataView(*plain, view);
    EXPECT_EQ(view.occlusion, nullptr);
    EXPECT_EQ(view.secondCoefficients, nullptr);
    EXPECT_EQ(GetProbeOcclusion(view, 2), Vector4f(1, 1, 1, 1));
}

TEST(LightProbesAsset, StoredFormRoundTrip)
{
    ObjectPtr<LightProbes> stored = FourProbesWithOcclusion();
    stored->GetWritableTetrahedralization().probeSets.push_back({Hash128(3, 4), 1, 2});
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    ObjectPtr<LightProbes> loaded = MakeObject<LightProbes>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetProbeCount(), 4);
    EXPECT_EQ(loaded->GetTetrahedralization().tetrahedra[0].indices[3], 3);
    EXPECT_EQ(loaded->GetTetrahedralization().tetrahedra[0].matrix[4], 1.0f);
    EXPECT_EQ(loaded->GetBakedCoefficients()[2].sh[0], 3.0f);
    EXPECT_EQ(loaded->GetTetrahedralization().probeSets[0].id, Hash128(3, 4));
    ASSERT_EQ(loaded->GetBakedLightOcclusion().size(), 4u);
    const ProbeOcclusionRecord& r = loaded->GetBakedLightOcclusion()[3];
    EXPECT_EQ(r.lightIds[0], 13);
    EXPECT_EQ(r.lightIds[1], 7);
    EXPECT_EQ(r.lightIds[2], -1);
    EXPECT_EQ(r.occlusion[0], 1.0f);
    EXPECT_EQ(r.occlusion[1], 0.5f);
    EXPECT_EQ(r.channels[0], 3);
    EXPECT_EQ(r.channels[1], -1);
    ASSERT_EQ(loaded->GetSecondCoefficients().size(), 2u);
    EXPECT_EQ(loaded->GetSecondCoefficients()[1].sh[0], 1.0f);
}

// A file written before the probes stored occlusion records and second
// coefficients: its probes and coefficients read, the two arrays stay empty.
struct OlderLightProbes
{
    core::string name;
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    dynamic_array<SphericalHarmonicsL2> baked{kMemTempAlloc};
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name", kAlignAfter);
        transfer.Transfer(positions, "m_Positions", kAlignAfter);
        transfer.Transfer(baked, "m_BakedCoefficients", kAlignAfter);
    }
};

TEST(LightProbesAsset, OlderFilesWithoutOcclusionOrSecondCoefficientsRead)
{
    OlderLightProbes old;
    old.name = "older";
    for (int k = 0; k < 3; ++k)
    {
        old.positions.push_back(Vector3f(float(k), 0, 0));
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = float(k + 1);
        old.baked.push_back(sh);
    }
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "LightProbes", nullptr, 0);
        old.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        old.Transfer(write);
        write.GetWriter().CompleteWriting();
    }
    const std::vector<uint8_t> bytes = WriterBytes(writer);
    ObjectPtr<LightProbes> loaded = MakeObject<LightProbes>();
    EXPECT_EQ(ConvertRead(*loaded, tree, bytes), bytes.size());
    loaded->CheckConsistency();
    EXPECT_EQ(loaded->GetProbeCount(), 3);
    EXPECT_STREQ(loaded->GetName(), "older");
    ASSERT_EQ(loaded->GetBakedCoefficients().size(), 3u);
    EXPECT_EQ(loaded->GetBakedCoefficients()[2].sh[0], 3.0f);
    EXPECT_TRUE(loaded->GetBakedLightOcclusion().empty());
    EXPECT_TRUE(loaded->GetSecondCoefficients().empty());
}
} // namespace
