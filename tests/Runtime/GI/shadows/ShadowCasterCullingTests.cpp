// Shadow caster culling: a hand-worked fixture against the box view, and the
// jobs against the main-thread form on scenes large enough to split each
// list into several ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/shadows/ShadowCasterCulling.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/meshes/renderers/RendererScene.h"
#include "engine/objects/GameObject.h"
#include "tests/Runtime/GI/GITestSupport.h"

namespace
{
// Any non-null renderer: the culling only asks whether there is one.
BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));
constexpr uint32_t kCasts = 1u << SceneNodeFlags::kShadowCastingShift;

// The box view of the plane tests: x and y within [-1, 1], z within [0, 10].
const Plane kBox[6] = {
    Plane({1, 0, 0}, 1.0f),  Plane({-1, 0, 0}, 1.0f), Plane({0, 1, 0}, 1.0f),
    Plane({0, -1, 0}, 1.0f), Plane({0, 0, 1}, 0.0f),  Plane({0, 0, -1}, 10.0f),
};

ShadowCasterPlanes BoxPlanes(bool directional, const Vector3f& light)
{
    ShadowCasterPlaneInput in;
    in.orthographic = true;
    in.cameraPlanes = kBox;
    in.clipToWorld = Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 5, 1);
    in.directional = directional;
    in.lightVector = light;
    ShadowCasterPlanes planes;
    CalculateShadowCasterCullingPlanes(in, planes);
    return planes;
}

SceneNode Node(uint32_t layer, uint32_t flags, BaseRenderer* renderer = kSomeRenderer)
{
    SceneNode n{};
    n.renderer = renderer;
    n.layer = layer;
    n.flags = flags;
    return n;
}

std::vector<int32_t> Indices(const VisibleIndexList& list)
{
    return std::vector<int32_t>(list.indices, list.indices + list.size);
}

void RunJobs(const ShadowCasterCullInput& input, ShadowCasterCullOutput& output)
{
    JobTicket ticket;
    ScheduleShadowCasterCulling(input, output, ticket);
    WaitForJobTicket(ticket);
}

// A light travelling down (0, -1, 0) over the box view keeps the planes
// y >= -1, x >= -1, x <= 1, z >= 0 and z <= 10: a caster above the view
// (its shadow falls into it) stays, one beside or below it goes, and so do
// casters on a layer the light leaves out, nodes that cast no shadows and
// nodes without a renderer.
TEST(ShadowCasterCullingTest, HandWorkedCastersOfALightFromAbove)
{
    const SceneNode nodes[] = {
        Node(0, kCasts),          // 0: above the view: kept
        Node(0, kCasts),          // 1: beside it (x from 4 to 6): dropped
        Node(0, kCasts),          // 2: below it (y from -5 to -3): dropped
        Node(3, kCasts),          // 3: layer 3, which the light leaves out: dropped
        Node(0, 0),               // 4: casts no shadows: dropped
        Node(0, kCasts, nullptr), // 5: no renderer: dropped
        Node(1, kCasts),          // 6: inside the view on layer 1: kept
    };
    const AABB bounds[] = {
        AABB({0, 50, 5}, {0.5f, 0.5f, 0.5f}),
        AABB({5, 0, 5}, {1, 1, 1}),
        AABB({0, -4, 5}, {1, 1, 1}),
        AABB({0, 0, 5}, {1, 1, 1}),
        AABB({0, 0, 5}, {1, 1, 1}),
        AABB({0, 0, 5}, {1, 1, 1}),
        AABB({0.5f, 0, 2}, {0.25f, 0.25f, 0.25f}),
    };
    ShadowCasterCullInput input;
    input.lists[0] = SceneNodeList{nodes, bounds, 7};
    input.planes = BoxPlanes(true, {0, -1, 0});
    input.lightType = 1;
    input.lightCullingMask = ~(1u << 3);
    for (int form = 0; form < 2; ++form)
    {
        ShadowCasterCullOutput out;
        if (form == 0)
            CullShadowCastersOnMainThread(input, out);
        else
            RunJobs(input, out);
        EXPECT_EQ(Indices(out.casters[0]), (std::vector<int32_t>{0, 6})) << form;
        // Bounds: the union of (-0.5, 49.5, 4.5)-(0.5, 50.5, 5.5) and
        // (0.25, -0.25, 1.75)-(0.75, 0.25, 2.25).
        EXPECT_FLOAT_EQ(out.bounds.m_Min.x, -0.5f) << form;
        EXPECT_FLOAT_EQ(out.bounds.m_Min.y, -0.25f) << form;
        EXPECT_FLOAT_EQ(out.bounds.m_Min.z, 1.75f) << form;
        EXPECT_FLOAT_EQ(out.bounds.m_Max.x, 0.75f) << form;
        EXPECT_FLOAT_EQ(out.bounds.m_Max.y, 50.5f) << form;
        EXPECT_FLOAT_EQ(out.bounds.m_Max.z, 5.5f) << form;
        EXPECT_EQ(out.CasterCount(), 2) << form;
        out.Free();
    }
}

// A shadows-only renderer (casting mode 3) is never visible to the camera's
// filters, but its shadow is cast: the shadow caster test keeps it.
TEST(ShadowCasterCullingTest, AShadowsOnlyRendererPassesOnlyTheShadowCasterTest)
{
    SceneNode nodes[] = {Node(0, 3u << SceneNodeFlags::kShadowCastingShift), Node(0, kCasts)};
    // In every scene, as a renderer outside any scene is.
    for (SceneNode& n : nodes)
        n.sceneHandle = ~uint64_t(0);
    const AABB bounds[] = {AABB({0, 0, 5}, {1, 1, 1}), AABB({0, 0, 5}, {1, 1, 1})};
    SceneCullingParameters camera{};
    LODParameters lod{};
    camera.SetCameraParameters(lod, 0xFFFFFFFFu, kBox, 6);
    EXPECT_FALSE(IsSceneNodeVisible(camera, nodes[0], bounds[0]));
    EXPECT_TRUE(IsSceneNodeVisible(camera, nodes[1], bounds[1]));
    int32_t kept[2];
    dynamic_array<int32_t> second(kMemTempAlloc);
    EXPECT_EQ(FilterVisibleRangeSplit(camera, nodes, 0, 2, false, kept, second), 1u);
    EXPECT_EQ(kept[0], 1);

    ShadowCasterCullInput input;
    input.lists[0] = SceneNodeList{nodes, bounds, 2};
    input.planes = BoxPlanes(true, {0, -1, 0});
    input.lightType = 1;
    ShadowCasterCullOutput out;
    CullShadowCastersOnMainThread(input, out);
    EXPECT_EQ(Indices(out.casters[0]), (std::vector<int32_t>{0, 1}));
    out.Free();
}

// An empty list stays empty in both forms, and its bounds are the inverted
// infinite box.
TEST(ShadowCasterCullingTest, AnEmptyListStaysEmptyWithInvertedInfiniteBounds)
{
    ShadowCasterCullInput input;
    input.lists[0] = SceneNodeList{nullptr, nullptr, 0};
    input.planes = BoxPlanes(true, {0, -1, 0});
    input.lightType = 1;
    const float inf = std::numeric_limits<float>::infinity();
    for (int form = 0; form < 2; ++form)
    {
        ShadowCasterCullOutput out;
        if (form == 0)
            CullShadowCastersOnMainThread(input, out);
        else
            RunJobs(input, out);
        EXPECT_EQ(out.CasterCount(), 0) << form;
        EXPECT_EQ(out.bounds.m_Min.x, inf) << form;
        EXPECT_EQ(out.bounds.m_Min.z, inf) << form;
        EXPECT_EQ(out.bounds.m_Max.y, -inf) << form;
        EXPECT_EQ(out.bounds.m_Max.z, -inf) << form;
        out.Free();
    }
    SceneCullingParameters camera{};
    LODParameters lod{};
    camera.SetCameraParameters(lod, 0xFFFFFFFFu, kBox, 6);
    VisibleIndexList visible;
    JobTicket ticket;
    ScheduleSceneNodeCulling(camera, SceneNodeList{nullptr, nullptr, 0}, visible, ticket);
    WaitForJobTicket(ticket);
    EXPECT_EQ(visible.size, 0u);
    visible.Free();
}

// A deterministic scatter of nodes: positions over [-30, 30]^3, sizes 0.1
// to 2, every layer 0 to 32 (32 lies outside any mask), one in seven casting
// no shadows and one in a hundred and one without a renderer.
struct Scatter
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
};

Scatter MakeScatter(uint32_t count, uint32_t seed)
{
    Scatter s;
    uint32_t x = seed;
    auto next = [&x]()
    {
        x = x * 1664525u + 1013904223u;
        return float(x >> 8) / float(1u << 24);
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        s.nodes.push_back(Node(i % 33, i % 7 == 0 ? 0u : kCasts, i % 101 == 0 ? nullptr : kSomeRenderer));
        const Vector3f centre(next() * 60 - 30, next() * 60 - 30, next() * 60 - 30);
        const float e = 0.1f + next() * 1.9f;
        s.bounds.push_back(AABB(centre, {e, e * 0.5f, e}));
    }
    return s;
}

// The jobs give the main thread's lists, in node order, and its bounds, for
// every light kind; the lists of 20000 and 9000 renderers run as five and
// three ranges of at least 4096.
TEST(ShadowCasterCullingTest, JobsGiveTheMainThreadsCasters)
{
    const Scatter big = MakeScatter(20000, 1), medium = MakeScatter(9000, 2), small = MakeScatter(100, 3);
    // A perspective camera at (0, 0, -20) looking along +z.
    Matrix4x4f projection, view, clip, clipToWorld;
    projection.MakePerspective(60.0f, 1.5f, 0.3f, 40.0f);
    view = Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -20, 1);
    MultiplyMatrices4x4(projection, view, clip);
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(clip, clipToWorld));
    Plane cameraPlanes[6];
    ExtractFrustumPlanes(clip, cameraPlanes);
    struct Case
    {
        const char* what;
        int32_t type;
        Vector3f light;
        uint32_t mask;
    };
    const Case cases[] = {
        {"directional from above", 1, Vector3f(0, -1, 0), 0xFFFFFFFFu},
        {"directional slanting, some layers left out", 1, Normalize(Vector3f(1, -2, 0.5f)), 0x0F0F0F0Fu},
        {"spot in front of the camera", 0, Vector3f(0, 10, 0), 0xFFFFFFFFu},
        {"point inside the view", 2, Vector3f(3, 2, 10), 0xFFFFFF7Fu},
        {"point far outside the view", 2, Vector3f(0, 0, -200), 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        ShadowCasterPlaneInput planeInput;
        planeInput.orthographic = false;
        planeInput.cameraPlanes = cameraPlanes;
        planeInput.clipToWorld = clipToWorld;
        planeInput.cameraPosition = Vector3f(0, 0, -20);
        planeInput.directional = c.type == 1;
        planeInput.lightVector = c.light;
        planeInput.farFraction = 0.75f;
        ShadowCasterCullInput input;
        CalculateShadowCasterCullingPlanes(planeInput, input.planes);
        EXPECT_LE(input.planes.count, kMaxShadowCasterPlanes) << c.what;
        input.lightType = c.type;
        input.lightCullingMask = c.mask;
        input.lightPosition = c.light;
        input.lightRange = 8.0f;
        // The spot's frustum: a box 10 wide round the z axis.
        const Plane spot[6] = {Plane({1, 0, 0}, 5),  Plane({-1, 0, 0}, 5), Plane({0, 1, 0}, 5),
                               Plane({0, -1, 0}, 5), Plane({0, 0, 1}, 5),  Plane({0, 0, -1}, 5)};
        for (int i = 0; i < 6; ++i)
            input.spotPlanes[i] = spot[i];
        input.lists[0] = SceneNodeList{big.nodes.data(), big.bounds.data(), uint32_t(big.nodes.size())};
        input.lists[1] = SceneNodeList{medium.nodes.data(), medium.bounds.data(), uint32_t(medium.nodes.size())};
        input.lists[3] = SceneNodeList{small.nodes.data(), small.bounds.data(), uint32_t(small.nodes.size())};

        ShadowCasterCullOutput single, jobs;
        CullShadowCastersOnMainThread(input, single);
        RunJobs(input, jobs);
        for (int l = 0; l < kVisibleListCount; ++l)
            EXPECT_EQ(Indices(jobs.casters[l]), Indices(single.casters[l])) << c.what << ", list " << l;
        EXPECT_EQ(jobs.CasterCount(), single.CasterCount()) << c.what;
        EXPECT_EQ(jobs.bounds.IsValid(), single.bounds.IsValid()) << c.what;
        if (single.bounds.IsValid())
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_EQ(jobs.bounds.m_Min[a], single.bounds.m_Min[a]) << c.what;
                EXPECT_EQ(jobs.bounds.m_Max[a], single.bounds.m_Max[a]) << c.what;
            }
        // Each case culls some and keeps some, except the far point light.
        if (c.light.z > -100)
        {
            EXPECT_GT(single.CasterCount(), 0) << c.what;
            EXPECT_LT(single.CasterCount(), 29100 * 6 / 7) << c.what;
        }
        else
            EXPECT_EQ(single.CasterCount(), 0) << c.what;
        single.Free();
        jobs.Free();
    }
}
} // namespace

namespace
{
// Per-layer shadow cull distances from the camera at the origin looking
// along +Z: layer 4 to 10. Spherical: a box centred 9.9 away is kept, one
// centred 10.1 away goes, whatever its size. Along the forward plane with
// an offset of 1: a box whose near face is at 10.5 is kept (within 11), one
// at 11.5 goes. Layers without a distance keep everything.
TEST(ShadowCasterCullingTest, PerLayerShadowCullDistances)
{
    ShadowCasterCullInput input;
    input.shadowCullDistances[4] = 10.0f;
    input.cameraPosition = {0, 0, 0};
    input.cameraForward = {0, 0, 1};
    input.shadowCullOffset = 1.0f;
    struct Case
    {
        const char* what;
        bool spherical;
        uint32_t layer;
        AABB box;
        bool want;
    };
    const Case cases[] = {
        {"spherical, centred at 9.9", true, 4, AABB({0, 0, 9.9f}, {3, 3, 3}), true},
        {"spherical, centred at 10.1 (near face at 7.1)", true, 4, AABB({0, 0, 10.1f}, {3, 3, 3}), false},
        {"planar, near face at 10.5", false, 4, AABB({0, 0, 11}, {0.5f, 0.5f, 0.5f}), true},
        {"planar, near face at 11.5", false, 4, AABB({0, 0, 12}, {0.5f, 0.5f, 0.5f}), false},
        {"planar, far to the side but near along the view", false, 4, AABB({50, 0, 5}, {1, 1, 1}), true},
        {"a layer without a distance", true, 5, AABB({0, 0, 500}, {1, 1, 1}), true},
    };
    for (const Case& c : cases)
    {
        input.shadowCullSpherical = c.spherical;
        EXPECT_EQ(PassesShadowCullDistance(input, c.layer, c.box), c.want) << c.what;
    }
}

// A renderer's own box against planes taken into its space: a unit box
// turned a quarter about Z and moved to (10, 0, 0) spans x in [9.5, 10.5]
// however it is turned; the plane x <= 9 leaves it out, x <= 10 keeps it.
// Stretched 4 times along its own x (y in the world after the turn) it
// reaches y = 2, which the plane y >= 1.5 keeps and y >= 2.5 leaves out.
TEST(ShadowCasterCullingTest, ARenderersLocalBoxAgainstTheLightsPlanes)
{
    const AABB local({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    // Columns: local x to world y, local y to world -x, z to z; then the move.
    const Matrix4x4f turned(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1);
    const Matrix4x4f stretched(0, 4, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1);
    struct Case
    {
        const char* what;
        const Matrix4x4f* m;
        Plane plane;
        bool want;
    };
    const Case cases[] = {
        {"x <= 9", &turned, Plane({-1, 0, 0}, 9.0f), false},
        {"x <= 10", &turned, Plane({-1, 0, 0}, 10.0f), true},
        {"stretched, y >= 1.5", &stretched, Plane({0, 1, 0}, -1.5f), true},
        {"stretched, y >= 2.5", &stretched, Plane({0, 1, 0}, -2.5f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalBoxInsidePlanes(local, *c.m, &c.plane, 1), c.want) << c.what;
}
} // namespace

namespace
{
// What the preparation callbacks were handed, in call order.
struct PrepareCall
{
    uint32_t type;
    std::vector<BaseRenderer*> renderers;
    float worldToLocal12;
    int32_t planeCount;
};
std::vector<PrepareCall> s_PrepareCalls;

// A renderer of a given type and nothing else.
class TypedRenderer : public BaseRenderer
{
public:
    explicit TypedRenderer(uint32_t type) : BaseRenderer(type) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int) const override { return 0; }
};

template <uint32_t Type>
void RecordPrepare(BaseRenderer* const* renderers, int32_t count, const SceneCullingParameters& parameters,
                   const Matrix4x4f& lightWorldToLocal)
{
    s_PrepareCalls.push_back(PrepareCall{Type, std::vector<BaseRenderer*>(renderers, renderers + count),
                                         lightWorldToLocal.m_Data[12], parameters.cullingPlaneCount});
}

// The light's casters over two of the camera's lists go to the callbacks
// of their renderer types, grouped by type in the lists' order, with the
// camera's culling parameters and the light's world-to-local matrix; a type
// without a callback (8 here) and a node the culling left out are handed to
// no one, and with no callback at all nothing is called.
TEST(ShadowCasterPreparationTest, EachRendererTypesCastersGoToItsCallbackAsOneGroup)
{
    TypedRenderer mesh1(1), mesh2(1), sprite(3), particles(8), culledMesh(1);
    const SceneNode first[] = {Node(0, kCasts, &mesh1), Node(0, kCasts, &sprite), Node(0, kCasts, &culledMesh)};
    const SceneNode second[] = {Node(0, kCasts, &particles), Node(0, kCasts, &mesh2)};
    SceneNodeList lists[kVisibleListCount] = {};
    lists[0] = SceneNodeList{first, nullptr, 3};
    lists[2] = SceneNodeList{second, nullptr, 2};
    ShadowCasterCullOutput casters;
    casters.casters[0].Allocate(2);
    casters.casters[0].indices[0] = 0;
    casters.casters[0].indices[1] = 1;
    casters.casters[0].size = 2;
    casters.casters[2].Allocate(2);
    casters.casters[2].indices[0] = 0;
    casters.casters[2].indices[1] = 1;
    casters.casters[2].size = 2;
    SceneCullingParameters parameters{};
    parameters.cullingPlaneCount = 6;
    Matrix4x4f worldToLocal;
    worldToLocal.MakeTranslation(Vector3f(7, 0, 0));

    s_PrepareCalls.clear();
    PrepareShadowCasterRenderers(lists, casters.casters, parameters, worldToLocal);
    EXPECT_TRUE(s_PrepareCalls.empty());

    ASSERT_TRUE(RegisterShadowCasterPrepareCallback(1, &RecordPrepare<1>));
    ASSERT_TRUE(RegisterShadowCasterPrepareCallback(3, &RecordPrepare<3>));
    EXPECT_FALSE(RegisterShadowCasterPrepareCallback(12, &RecordPrepare<12>));
    PrepareShadowCasterRenderers(lists, casters.casters, parameters, worldToLocal);
    ASSERT_TRUE(RegisterShadowCasterPrepareCallback(1, nullptr));
    ASSERT_TRUE(RegisterShadowCasterPrepareCallback(3, nullptr));
    casters.Free();

    ASSERT_EQ(s_PrepareCalls.size(), 2u);
    EXPECT_EQ(s_PrepareCalls[0].type, 1u);
    EXPECT_EQ(s_PrepareCalls[0].renderers, (std::vector<BaseRenderer*>{&mesh1, &mesh2}));
    EXPECT_EQ(s_PrepareCalls[1].type, 3u);
    EXPECT_EQ(s_PrepareCalls[1].renderers, (std::vector<BaseRenderer*>{&sprite}));
    for (const PrepareCall& c : s_PrepareCalls)
    {
        EXPECT_EQ(c.worldToLocal12, 7.0f);
        EXPECT_EQ(c.planeCount, 6);
    }
}

using gitest::LightFixture;

// A light whose contribution is baked (mixed here) casts no real-time
// shadows of a lightmapped renderer: its lightmap holds them. Without a
// lightmap (0xFFFF), or from a real-time light, the renderer casts.
TEST_F(LightFixture, ABakedLightTakesNoLightmappedCaster)
{
    GameObject* go = MakeObject("Caster", Vector3f{0, 0, 5});
    auto* renderer = static_cast<Renderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    const SceneNode nodes[1] = {Node(0, kCasts, renderer)};
    const AABB bounds[1] = {AABB({0, 0, 5}, {1, 1, 1})};
    ShadowCasterCullInput input;
    input.planes = BoxPlanes(true, Vector3f(0, -1, 0));
    const SceneNodeList list{nodes, bounds, 1};
    struct Case
    {
        const char* what;
        bool baked;
        uint16_t lightmap;
        bool want;
    };
    const Case cases[] = {
        {"baked light, lightmapped renderer", true, 0, false},
        {"baked light, no lightmap", true, 0xFFFF, true},
        {"real-time light, lightmapped renderer", false, 0, true},
    };
    for (const Case& c : cases)
    {
        renderer->SetLightmapIndex(c.lightmap);
        input.lightIsBaked = c.baked;
        EXPECT_EQ(IsShadowCaster(input, list, 0), c.want) << c.what;
    }
}

// A camera's light culling sets up the caster culling of its shadowed
// lights: the sun (looking along +Z) over an orthographic box view, x and y
// within [-1, 1], z within [0, 10], with a shadow distance of 10, keeps the
// far plane z <= 10 (the only one facing it) and the four far edges, x and y
// within [-1, 1]: a caster in that column before the far plane stays, one
// beside it, one past the far plane and one that casts nothing go. The
// casters land in the light's record under its ticket, with their bounds.
TEST_F(LightFixture, LightCullingStartsTheCasterCullingOfItsShadowedLights)
{
    Light* sun = MakeLight(kLightDirectional, {0, 0, 0});
    sun->SetShadowType(1);
    Light* lamp = MakeLight(kLightPoint, {0, 0, 5});
    lamp->SetRange(2.0f);

    const SceneNode statics[] = {Node(0, kCasts), Node(0, kCasts), Node(0, kCasts), Node(0, kCasts), Node(0, 0)};
    const AABB staticBounds[] = {
        AABB({0, 0, -20}, {0.5f, 0.5f, 0.5f}),        // before the view along the light: kept
        AABB({5, 0, 5}, {1, 1, 1}),                   // beside the column: dropped
        AABB({0, 0, 30}, {1, 1, 1}),                  // past the far plane: dropped
        AABB({0.5f, 0.5f, 5}, {0.25f, 0.25f, 0.25f}), // inside: kept
        AABB({0, 0, 5}, {1, 1, 1}),                   // casts no shadows: dropped
    };
    const SceneNode dynamics[] = {Node(0, kCasts)};
    const AABB dynamicBounds[] = {AABB({0, -1.5f, 5}, {1, 1, 1})}; // y up to -0.5: kept

    CameraCullingResults results;
    SceneCullingParameters& camera = results.parameters;
    camera.renderingPath = 1;
    camera.lodParameters.orthographic = 1;
    // Clip z = 0.2 z - 1; x and y as they are.
    camera.worldToClipMatrix = Matrix4x4f(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.2f, 0, 0, 0, -1, 1);
    camera.cameraToWorldMatrix.MakeIdentity();
    camera.cameraFar = 10.0f;
    camera.renderers[0] = SceneNodeList{statics, staticBounds, 5};
    camera.renderers[1] = SceneNodeList{dynamics, dynamicBounds, 1};
    CreateShadowCullingData(results).shadowDistance = 10.0f;

    Plane view[6] = {
        Plane({1, 0, 0}, 10.0f),  Plane({-1, 0, 0}, 10.0f), Plane({0, 1, 0}, 10.0f),
        Plane({0, -1, 0}, 10.0f), Plane({0, 0, 1}, 0.0f),   Plane({0, 0, -1}, 100.0f),
    };
    LightCullingParameters p;
    p.cullingPlanes = view;
    p.cullingPlaneCount = 6;
    p.eyePosition = {0, 0, 0};
    p.viewDirection = {0, 0, 1};
    p.nearDistance = 0.3f;
    p.farDistance = 100.0f;
    p.shadowDistance = 10.0f;
    ScheduleCullLights(p, results.visibleLights, &results.perLightCullingData, results.lightCullingTicket,
                       results.lightCullingCompletionTicket, &results, true);
    WaitForJobTicket(results.lightCullingCompletionTicket);

    ASSERT_EQ(results.shadowedLights.size(), 1u) << "the lamp casts no shadows";
    ShadowedLight& shadowed = results.shadowedLights[0];
    EXPECT_EQ(shadowed.lightIndex, 0);
    EXPECT_FALSE(shadowed.casterCullingTicket.IsEmpty());
    WaitForJobTicket(shadowed.casterCullingTicket);
    EXPECT_EQ(Indices(shadowed.casterLists[0]), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(Indices(shadowed.casterLists[1]), (std::vector<int32_t>{0}));
    EXPECT_EQ(shadowed.casterCount, 3u);
    EXPECT_EQ(shadowed.hasCasters, 1);
    // (-0.5, -0.5, -20.5)-(0.5, 0.5, -19.5), (0.25, 0.25, 4.75)-(0.75, 0.75,
    // 5.25) and (-1, -2.5, 4)-(1, -0.5, 6).
    EXPECT_FLOAT_EQ(shadowed.casterBoundsMin.x, -1.0f);
    EXPECT_FLOAT_EQ(shadowed.casterBoundsMin.y, -2.5f);
    EXPECT_FLOAT_EQ(shadowed.casterBoundsMin.z, -20.5f);
    EXPECT_FLOAT_EQ(shadowed.casterBoundsMax.x, 1.0f);
    EXPECT_FLOAT_EQ(shadowed.casterBoundsMax.y, 0.75f);
    EXPECT_FLOAT_EQ(shadowed.casterBoundsMax.z, 6.0f);
    // The light's parameters: the camera's, bounded by the far plane and the
    // four far edges, the first x >= -1.
    const SceneCullingParameters& own = shadowed.cullingParameters;
    ASSERT_EQ(own.cullingPlaneCount, 5);
    EXPECT_NEAR(own.cullingPlanes[0].normal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(own.cullingPlanes[0].d, 10.0f, 1e-4f);
    EXPECT_NEAR(own.cullingPlanes[1].normal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(own.cullingPlanes[1].d, 1.0f, 1e-4f);
    EXPECT_EQ(own.renderingPath, 1);
    EXPECT_EQ(own.renderers[0].count, 5u);
}
} // namespace
