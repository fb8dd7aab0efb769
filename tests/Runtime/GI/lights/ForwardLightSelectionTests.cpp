// Which lights light one object and how: ranking by importance, the pixel,
// vertex and harmonics paths, and the cross-fades at the path borders.
// Expected values worked by hand in the comments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GI/lights/ForwardLightSelection.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"

namespace
{
struct LightSpec
{
    int32_t type;
    int32_t renderMode;
    float importance;
    bool cookie = false;
};

constexpr int32_t P = kLightPoint, D = kLightDirectional, S = kLightSpot;
constexpr int32_t Auto = kLightRenderAuto, Imp = kLightRenderImportant, Not = kLightRenderNotImportant;

// Active lights built from specs (each with shared data of its own), and a
// ranking that lists them in the given order with the given importances.
class Lights
{
public:
    explicit Lights(const std::vector<LightSpec>& specs)
    {
        m_Data.reserve(specs.size());
        for (const LightSpec& spec : specs)
        {
            m_Data.emplace_back(kMemDefault);
            SharedLightData& data = m_Data.back();
            data.type = spec.type;
            data.finalColor = {1, 1, 1, 1};
            data.localToWorld.MakeIdentity();
        }
        for (size_t i = 0; i < specs.size(); ++i)
        {
            ActiveLight a;
            a.light = &m_Data[i];
            a.type = specs[i].type;
            a.renderMode = specs[i].renderMode;
            a.hasCookie = specs[i].cookie;
            a.cullingMask = 0xFFFFFFFFu;
            active.lights.push_back(a);
            ranked.push_back({uint32_t(i), specs[i].importance});
        }
        // As culling leaves them: a first directional light without cookie
        // is the camera's main light.
        active.hasMainLight = !specs.empty() && specs[0].type == D && !specs[0].cookie;
    }
    ~Lights()
    {
        // The records do not own the data here.
        for (ActiveLight& a : active.lights)
            a.light = nullptr;
    }
    const ObjectLightBlock& Build(int32_t limit, uint8_t flags = 0)
    {
        ForwardLightsSettings settings;
        settings.pixelLightLimit = limit;
        settings.flags = flags;
        blocks.clear();
        const uint32_t offset = BuildForwardLightsBlock(blocks, ranked.data(), int32_t(ranked.size()), active, 0,
                                                        AABB({0, 0, 0}, {1, 1, 1}), settings);
        return *reinterpret_cast<const ObjectLightBlock*>(blocks.data() + offset);
    }
    // The lights of the block as indices into the specs: pixel ones, then vertex ones.
    std::vector<int> Order(const ObjectLightBlock& block) const
    {
        std::vector<int> out;
        const ActiveLight* const* lights = GetBlockLights(block);
        for (int32_t i = 0; i < block.pixelLightCount + block.vertexLightCount; ++i)
            out.push_back(int(lights[i] - active.lights.data()));
        return out;
    }
    int MainIndex(const ObjectLightBlock& block) const
    {
        return block.mainLight ? int(block.mainLight - active.lights.data()) : -1;
    }

    std::vector<SharedLightData> m_Data;
    ActiveLights active;
    std::vector<RankedLight> ranked;
    dynamic_array<uint8_t> blocks = dynamic_array<uint8_t>(kMemDefault);
};

bool SHIsZero(const ObjectLightBlock& block)
{
    for (float v : block.sh)
        if (v != 0.0f)
            return false;
    return true;
}

TEST(ForwardLightSelection, PathsAndFadesByRanking)
{
    struct Case
    {
        const char* what;
        std::vector<LightSpec> lights;
        int32_t limit;
        uint8_t flags;
        int main;
        int32_t pixel, vertex;
        std::vector<int> order;
        float pixelFade, vertexFade;
        bool shTouched;
    };
    const Case cases[] = {
        // A 5, B 4, C 3, D 1 with two pixel slots: B fills the last slot and
        // fades by (4 - 3) / (5 - 3 + 0.001); it also comes first among the
        // vertex lights, then C and D. The vertex fade looks at position
        // 2 + 2 - 1 = 3, the last entry: none.
        {"A/B/C/D",
         {{P, Auto, 5}, {P, Auto, 4}, {P, Auto, 3}, {P, Auto, 1}},
         2,
         0,
         -1,
         2,
         3,
         {0, 1, 1, 2, 3},
         1.0f / 2.001f,
         1.0f,
         false},
        // An important light past the limit is still a pixel light and never
        // the border: that stays with A (limit 1), first in the ranking, so
        // nothing fades; C lights per vertex.
        {"important beyond the limit",
         {{P, Auto, 10}, {P, Imp, 9}, {P, Auto, 1}},
         1,
         0,
         -1,
         2,
         1,
         {0, 1, 2},
         1.0f,
         1.0f,
         false},
        // A gap of 1000 or more around the border: no fade, no vertex copy.
        {"render-mode gap",
         {{P, Imp, 1005}, {P, Auto, 4}, {P, Not, -998}},
         2,
         0,
         -1,
         2,
         1,
         {0, 1, 2},
         1.0f,
         1.0f,
         false},
        // No pixel slots: four vertex lights, the fifth goes to the
        // harmonics; the vertex fade at 0 + 4 - 1 = 3 is (2 - 1) / (3 - 1 +
        // 0.001).
        {"fifth vertex light to the harmonics",
         {{P, Auto, 5}, {P, Auto, 4}, {P, Auto, 3}, {P, Auto, 2}, {P, Auto, 1}},
         0,
         0,
         -1,
         0,
         4,
         {0, 1, 2, 3},
         1.0f,
         1.0f / 2.001f,
         true},
        // The first directional light is the main light; a second one past
        // the pixel slots goes to the harmonics.
        {"directional main, directional to the harmonics",
         {{D, Auto, 9}, {D, Auto, 8}},
         0,
         0,
         0,
         0,
         0,
         {},
         1.0f,
         1.0f,
         true},
        // A cookie keeps a directional light from being the main light; it
        // is still a pixel light.
        {"directional cookie", {{D, Auto, 9, true}}, 1, 0, -1, 1, 0, {0}, 1.0f, 1.0f, false},
        // Vertex-lit mode: the first 8 of 10, no main light, no harmonics.
        {"vertex-lit",
         {{P, Auto, 10},
          {D, Auto, 9},
          {S, Auto, 8},
          {P, Auto, 7},
          {P, Auto, 6},
          {P, Auto, 5},
          {P, Auto, 4},
          {P, Auto, 3},
          {P, Auto, 2},
          {P, Auto, 1}},
         4,
         kForwardLightsVertexLit,
         -1,
         0,
         8,
         {0, 1, 2, 3, 4, 5, 6, 7},
         1.0f,
         1.0f,
         false},
        // Without vertex or harmonics lights past the pixel ones are dropped;
        // B still fades by (5 - 4) / (6 - 4 + 0.001) but is not copied.
        {"pixel lights only",
         {{P, Auto, 6}, {P, Auto, 5}, {P, Auto, 4}, {D, Auto, 3, true}},
         2,
         kForwardLightsNoVertexOrSH,
         -1,
         2,
         0,
         {0, 1},
         1.0f / 2.001f,
         1.0f,
         false},
        // The main light alone.
        {"main light only",
         {{D, Auto, 5}, {P, Auto, 4}},
         4,
         kForwardLightsOnlyMainLight,
         0,
         0,
         0,
         {},
         1.0f,
         1.0f,
         false},
    };
    for (const Case& c : cases)
    {
        Lights lights(c.lights);
        const ObjectLightBlock& block = lights.Build(c.limit, c.flags);
        EXPECT_EQ(lights.MainIndex(block), c.main) << c.what;
        EXPECT_EQ(block.pixelLightCount, c.pixel) << c.what;
        EXPECT_EQ(block.vertexLightCount, c.vertex) << c.what;
        EXPECT_EQ(lights.Order(block), c.order) << c.what;
        EXPECT_NEAR(block.lastPixelLightFade, c.pixelFade, 1e-6f) << c.what;
        EXPECT_NEAR(block.lastVertexLightFade, c.vertexFade, 1e-6f) << c.what;
        EXPECT_EQ(!SHIsZero(block), c.shTouched) << c.what;
        const float* fades = GetBlockLightFades(block);
        for (int32_t i = 0; i < block.pixelLightCount + block.vertexLightCount; ++i)
            EXPECT_EQ(fades[i], 1.0f) << c.what;
        EXPECT_EQ(lights.blocks.size() % 8, 0u) << c.what;
    }
}

TEST(ForwardLightSelection, ImportanceOfEachKind)
{
    SharedLightData shadowed(kMemDefault);
    shadowed.shadows.type = 1;
    SharedLightData plain(kMemDefault);
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t renderMode;
        SharedLightData* data;
        float luminance;
        float distance; // from the object, range 10
        float expected;
    };
    const Case cases[] = {
        // Shadowed directional: 0.5 x 16 = 8; not important: 8 - 1000.
        {"shadowed directional", D, Auto, &shadowed, 0.5f, 0.0f, 8.0f},
        {"shadowed not important", D, Not, &shadowed, 0.5f, 0.0f, -992.0f},
        {"plain directional", D, Auto, &plain, 0.5f, 0.0f, 0.5f},
        // Point at 2 of range 10: 1 / (25 x 4 / 100 + 1) = 0.5.
        {"point at 2", P, Auto, &plain, 1.0f, 2.0f, 0.5f},
        // Important at its range's edge: 1 / 26 + 1000 beats an auto light
        // next to the object (1).
        {"important at the edge", P, Imp, &plain, 1.0f, 10.0f, 1000.0f + 1.0f / 26.0f},
        {"auto next to it", P, Auto, &plain, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ActiveLight a;
        a.light = c.data;
        a.type = c.type;
        a.renderMode = c.renderMode;
        a.luminance = c.luminance;
        a.positionAndRange[0] = c.distance;
        a.positionAndRange[3] = 10.0f;
        EXPECT_NEAR(ComputeLightImportance(a, {0, 0, 0}), c.expected, 1e-4f) << c.what;
        a.light = nullptr;
    }
}

TEST(ForwardLightSelection, RankingKeepsLightsThatReachTheObject)
{
    SharedLightData data(kMemDefault);
    ActiveLights active;
    auto add = [&](int32_t type, float x, float radius, uint32_t mask, float luminance)
    {
        ActiveLight a;
        a.light = &data;
        a.type = type;
        a.cullingMask = mask;
        a.luminance = luminance;
        a.positionAndRange[0] = x;
        a.positionAndRange[3] = radius;
        a.boundingSphere[0] = x;
        a.boundingSphere[3] = radius;
        active.lights.push_back(a);
    };
    add(D, 0, 0, 0xFFFFFFFFu, 0.25f);   // 0: always reaches
    add(P, 3, 5, 0xFFFFFFFFu, 1.0f);    // 1: 1 / (25 x 9 / 25 + 1) = 0.1
    add(P, 20, 5, 0xFFFFFFFFu, 1.0f);   // 2: sphere misses the box
    add(P, 1, 5, ~(1u << 9), 1.0f);     // 3: masks layer 9 out
    add(P, 0.5f, 5, 0xFFFFFFFFu, 1.0f); // 4: 1 / (25 x 0.25 / 25 + 1) = 0.8
    dynamic_array<RankedLight> ranked(kMemDefault);
    RankLightsForObject(active, 9, AABB({0, 0, 0}, {1, 1, 1}), ranked);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].index, 4u);
    EXPECT_NEAR(ranked[0].importance, 0.8f, 1e-5f);
    EXPECT_EQ(ranked[1].index, 0u);
    EXPECT_EQ(ranked[2].index, 1u);
    EXPECT_NEAR(ranked[2].importance, 0.1f, 1e-5f);
    // On layer 0 the masked light reaches too: 1 / (25 / 25 + 1) = 0.5.
    RankLightsForObject(active, 0, AABB({0, 0, 0}, {1, 1, 1}), ranked);
    ASSERT_EQ(ranked.size(), 4u);
    EXPECT_EQ(ranked[1].index, 3u);
    for (ActiveLight& a : active.lights)
        a.light = nullptr;
}
} // namespace

namespace
{
// Probe-occlusion factors: the main light (channel 1) and three pixel
// lights (no channel, channel 0, channel 2) over the object's occlusion
// (0.2, 0.5, 0.9, 0.95) with the bias 0.3: from the interpolated probe
// 0.5 + 0.3 = 0.8, 1, 0.2 + 0.3 = 0.5, 0.9 + 0.3 clamped to 1; from a proxy
// volume as read: 0.5, 1, 0.2, 0.9. The harmonics start from zero (not
// from the object's own) and take its probe lighting; without the flag
// every factor is 1 and the object's own harmonics stand.
TEST(ForwardLightSelection, ProbeOcclusionFactorsPerLight)
{
    Lights lights({{D, Auto, 5}, {P, Auto, 4}, {P, Auto, 3}, {P, Auto, 2}});
    const int32_t channels[4] = {1, -1, 0, 2};
    for (size_t i = 0; i < 4; ++i)
        lights.active.lights[i].probeOcclusionLightIndex = channels[i];
    const float occlusion[4] = {0.2f, 0.5f, 0.9f, 0.95f};
    float own[27], probe[27];
    for (int i = 0; i < 27; ++i)
    {
        own[i] = 7.0f;
        probe[i] = 0.25f * float(i);
    }
    struct Case
    {
        const char* what;
        uint8_t flags;
        int32_t usage;
        float main, factors[3];
        float sh5; // coefficient 5 of the block's harmonics
    };
    const Case cases[] = {
        {"the interpolated probe", kForwardLightsProbeOcclusion, 1, 0.8f, {1.0f, 0.5f, 1.0f}, 1.25f},
        {"a proxy volume", kForwardLightsProbeOcclusion, 2, 0.5f, {1.0f, 0.2f, 0.9f}, 1.25f},
        {"no probes", kForwardLightsProbeOcclusion, 0, 0.8f, {1.0f, 0.5f, 1.0f}, 0.0f},
        {"no factors", 0, 1, 1.0f, {1.0f, 1.0f, 1.0f}, 7.0f},
    };
    for (const Case& c : cases)
    {
        ForwardLightsSettings settings;
        settings.pixelLightLimit = 4;
        settings.flags = c.flags;
        settings.sh = own;
        settings.probeUsage = c.usage;
        settings.probeSH = probe;
        settings.probeOcclusion = occlusion;
        lights.blocks.clear();
        const uint32_t offset =
            BuildForwardLightsBlock(lights.blocks, lights.ranked.data(), int32_t(lights.ranked.size()), lights.active,
                                    0, AABB({0, 0, 0}, {1, 1, 1}), settings, false, 0.3f);
        const ObjectLightBlock& block = *reinterpret_cast<const ObjectLightBlock*>(lights.blocks.data() + offset);
        ASSERT_EQ(lights.MainIndex(block), 0) << c.what;
        ASSERT_EQ(block.pixelLightCount, 3) << c.what;
        EXPECT_FLOAT_EQ(block.mainLightFade, c.main) << c.what;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(GetBlockLightFades(block)[k], c.factors[k]) << c.what << " " << k;
        EXPECT_FLOAT_EQ(block.sh[5], c.sh5) << c.what;
    }
}

// With the skip-offscreen flag an offscreen light is left out of the
// ranking (the visible one after it takes its pixel slot); the vertex-lit
// path keeps it.
TEST(ForwardLightSelection, SkippingOffscreenLights)
{
    Lights lights({{P, Auto, 5}, {P, Auto, 4}});
    lights.active.lights[0].offscreen = 1;
    for (bool skip : {false, true})
    {
        ForwardLightsSettings settings;
        settings.pixelLightLimit = 1;
        lights.blocks.clear();
        const uint32_t offset =
            BuildForwardLightsBlock(lights.blocks, lights.ranked.data(), int32_t(lights.ranked.size()), lights.active,
                                    0, AABB({0, 0, 0}, {1, 1, 1}), settings, skip);
        const ObjectLightBlock& block = *reinterpret_cast<const ObjectLightBlock*>(lights.blocks.data() + offset);
        const std::vector<int> want = skip ? std::vector<int>{1} : std::vector<int>{0, 1};
        EXPECT_EQ(lights.Order(block), want) << skip;
        settings.flags = kForwardLightsVertexLit;
        lights.blocks.clear();
        const uint32_t vertexOffset =
            BuildForwardLightsBlock(lights.blocks, lights.ranked.data(), int32_t(lights.ranked.size()), lights.active,
                                    0, AABB({0, 0, 0}, {1, 1, 1}), settings, skip);
        const ObjectLightBlock& vertexBlock =
            *reinterpret_cast<const ObjectLightBlock*>(lights.blocks.data() + vertexOffset);
        EXPECT_EQ(lights.Order(vertexBlock), (std::vector<int>{0, 1})) << skip;
    }
}
} // namespace
