// The GI scene mapping: lookups by renderer and system, appending the
// mapping of an additive scene and cutting a scene's share out again, with
// the shift the remaining renderers' real-time indices take.
#include <gtest/gtest.h>

#include "Runtime/GI/scene/EnlightenSceneMapping.h"

namespace
{
Hash128 H(uint64_t v)
{
    return Hash128(v, 0);
}

// A scene's own mapping: systems with their renderer ids and atlas, one
// atlas per distinct atlas index, terrains by first system.
struct SystemSpec
{
    std::initializer_list<InstanceID> renderers;
    int32_t atlas;
    uint64_t hash;
};
EnlightenSceneMapping MakeMapping(std::initializer_list<SystemSpec> systems, int32_t atlasCount,
                                  std::initializer_list<EnlightenTerrainChunksInformation> terrains = {})
{
    EnlightenSceneMapping m;
    int32_t systemIndex = 0;
    for (const SystemSpec& spec : systems)
    {
        EnlightenSystemInformation s;
        s.rendererIndex = uint32_t(m.m_Renderers.size());
        s.rendererSize = uint32_t(spec.renderers.size());
        s.atlasIndex = spec.atlas;
        s.inputSystemHash = H(spec.hash);
        s.radiositySystemHash = H(spec.hash + 1000);
        for (InstanceID id : spec.renderers)
        {
            EnlightenRendererInformation r;
            r.renderer = id;
            r.systemId = systemIndex;
            m.m_Renderers.push_back(r);
        }
        m.m_Systems.push_back(s);
        ++systemIndex;
    }
    for (int32_t a = 0; a < atlasCount; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        for (size_t s = 0; s < m.m_Systems.size(); ++s)
            if (m.m_Systems[s].atlasIndex == a)
            {
                atlas.firstSystemId = int32_t(s);
                break;
            }
        m.m_SystemAtlases.push_back(atlas);
    }
    for (const EnlightenTerrainChunksInformation& t : terrains)
        m.m_TerrainChunks.push_back(t);
    m.RebuildRendererIndex();
    return m;
}

TEST(EnlightenSceneMapping, LookupsByRendererAndSystem)
{
    // Renderer 7 stands twice: the index answers the lower position.
    EnlightenSceneMapping m = MakeMapping({{{5, 7}, 0, 1}, {{7, 9}, 0, 1}, {{11}, 1, 3}}, 2);
    ASSERT_NE(m.FindRendererInformation(7), nullptr);
    EXPECT_EQ(m.FindRendererInformation(7) - m.m_Renderers.data(), 1);
    EXPECT_EQ(m.FindRendererInformation(9)->systemId, 1);
    EXPECT_EQ(m.FindRendererInformation(8), nullptr);
    EXPECT_EQ(m.GetSystemHashOfRenderer(11), H(3));
    EXPECT_EQ(m.GetSystemHashOfRenderer(12), Hash128());
    // Two systems of equal input hash: the first answers.
    EXPECT_EQ(m.FindSystemIndex(H(1)), 0);
    EXPECT_EQ(m.FindSystemIndex(H(4)), -1);
    EXPECT_EQ(m.FindSystemAtlas(H(3)), &m.m_SystemAtlases[1]);
    EXPECT_EQ(m.GetRendererCountOfSystem(1), 2u);
    EXPECT_EQ(m.GetRendererCountOfSystem(3), 0u);
    EXPECT_EQ(m.GetRendererInformationOfSystem(2)->renderer, 11);
    EXPECT_EQ(m.GetRendererInformationOfSystem(-1), nullptr);
    dynamic_array<Hash128> radiosity;
    m.GetRadiositySystemHashes(radiosity);
    ASSERT_EQ(radiosity.size(), 3u);
    EXPECT_EQ(radiosity[2], H(1003));
}

TEST(EnlightenSceneMapping, TerrainChunkPlaces)
{
    // A 4 x 2 terrain of eight chunk systems, its first renderer 40; chunk
    // j = 5 sits at column 1, row 1: (1/4, 1/2, 1/4, 1/2).
    EnlightenSceneMapping m = MakeMapping({{{40}, 0, 100},
                                           {{41}, 0, 101},
                                           {{42}, 0, 102},
                                           {{43}, 0, 103},
                                           {{44}, 0, 104},
                                           {{45}, 0, 105},
                                           {{46}, 0, 106},
                                           {{47}, 0, 107}},
                                          1, {{0, 4, 2}});
    Vector4f st;
    ASSERT_TRUE(m.GetTerrainChunkScaleOffset(40, H(105), st));
    EXPECT_FLOAT_EQ(st.x, 0.25f);
    EXPECT_FLOAT_EQ(st.y, 0.5f);
    EXPECT_FLOAT_EQ(st.z, 0.25f);
    EXPECT_FLOAT_EQ(st.w, 0.5f);
    EXPECT_FALSE(m.GetTerrainChunkScaleOffset(41, H(105), st));
    int32_t first = -1, cx = 0, cy = 0;
    EXPECT_TRUE(m.FindTerrainOfRenderer(40, &first, &cx, &cy));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(cx, 4);
    EXPECT_TRUE(m.FindTerrainChunkCounts(H(100), cx, cy));
    EXPECT_EQ(cy, 2);
    EXPECT_FALSE(m.FindTerrainChunkCounts(H(101), cx, cy));
}

TEST(EnlightenSceneMapping, AppendMovesTheNewIndicesPastOurs)
{
    // Ours: 3 renderers, 2 systems, 2 atlases. Theirs: 2 renderers, 1 system, 1 atlas.
    EnlightenSceneMapping ours = MakeMapping({{{1, 2}, 0, 1}, {{3}, 1, 2}}, 2);
    ours.ResetSceneRanges(10);
    EnlightenSceneMapping theirs = MakeMapping({{{4, 5}, 0, 3}}, 1);
    ours.AppendSceneMapping(20, theirs);
    ASSERT_EQ(ours.m_Systems.size(), 3u);
    EXPECT_EQ(ours.m_Systems[2].rendererIndex, 3u);
    EXPECT_EQ(ours.m_Systems[2].atlasIndex, 2);
    EXPECT_EQ(ours.m_Renderers[3].systemId, 2);
    EXPECT_EQ(ours.m_Renderers[4].systemId, 2);
    EXPECT_EQ(ours.m_SystemAtlases[2].firstSystemId, 2);
    ASSERT_EQ(ours.m_SceneRanges.size(), 2u);
    EXPECT_EQ(ours.m_SceneRanges[1].sceneHandle, 20);
    EXPECT_EQ(ours.m_SceneRanges[1].first, 2);
    EXPECT_EQ(ours.m_SceneRanges[1].count, 1);
    EXPECT_EQ(ours.FindRendererInformation(5)->systemId, 2);
    EXPECT_EQ(ours.FindSceneRange(20), 1);
    EXPECT_EQ(ours.FindSceneRange(30), -1);
}

TEST(EnlightenSceneMapping, RemovingAMiddleSceneShiftsTheLaterOnes)
{
    // Scene 10: systems 0 (renderers 101, 102; atlas 0) and 1 (103; atlas 1).
    // Scene 20: system 2 (201, 202; atlas 2), a terrain from system 2.
    // Scene 30: system 3 (301; atlas 3), a terrain from system 3.
    EnlightenSceneMapping m = MakeMapping({{{101, 102}, 0, 1}, {{103}, 1, 2}}, 2);
    m.ResetSceneRanges(10);
    m.AppendSceneMapping(20, MakeMapping({{{201, 202}, 0, 3}}, 1, {{0, 1, 1}}));
    m.AppendSceneMapping(30, MakeMapping({{{301}, 0, 4}}, 1, {{0, 1, 1}}));
    ASSERT_EQ(m.m_TerrainChunks.size(), 2u);
    EXPECT_EQ(m.m_TerrainChunks[1].firstSystemId, 3);

    // Removing scene 20: one system, renderers 3 and 4, atlas 2. Atlas
    // indices from 3 on move by -1.
    IndexShift shift = m.RemoveSceneRange(1);
    EXPECT_EQ(shift.threshold, 3);
    EXPECT_EQ(shift.delta, -1);
    ASSERT_EQ(m.m_Renderers.size(), 4u);
    EXPECT_EQ(m.m_Renderers[3].renderer, 301);
    EXPECT_EQ(m.m_Renderers[3].systemId, 2);
    ASSERT_EQ(m.m_Systems.size(), 3u);
    EXPECT_EQ(m.m_Systems[2].rendererIndex, 3u);
    EXPECT_EQ(m.m_Systems[2].atlasIndex, 2);
    ASSERT_EQ(m.m_SystemAtlases.size(), 3u);
    EXPECT_EQ(m.m_SystemAtlases[2].firstSystemId, 2);
    ASSERT_EQ(m.m_SceneRanges.size(), 2u);
    EXPECT_EQ(m.m_SceneRanges[1].sceneHandle, 30);
    EXPECT_EQ(m.m_SceneRanges[1].first, 2);
    // Scene 20's terrain left with it, scene 30's moved down.
    ASSERT_EQ(m.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(m.m_TerrainChunks[0].firstSystemId, 2);
    EXPECT_EQ(m.FindRendererInformation(201), nullptr);
    EXPECT_EQ(m.FindRendererInformation(301)->systemId, 2);

    // The last range moves nothing.
    EXPECT_EQ(m.RemoveSceneRange(1), kNoIndexShift);
    EXPECT_EQ(m.m_Systems.size(), 2u);
    EXPECT_EQ(m.m_SystemAtlases.size(), 2u);
    EXPECT_TRUE(m.m_TerrainChunks.empty());
    // A range index that does not exist changes nothing.
    EXPECT_EQ(m.RemoveSceneRange(5), kNoIndexShift);
    EXPECT_EQ(m.m_Renderers.size(), 3u);
}

TEST(EnlightenSceneMapping, RangesFromDamagedDataStayInsideTheArrays)
{
    // A stored range running past the systems removes only what exists:
    // system 1, its renderer and its atlas 1.
    EnlightenSceneMapping m = MakeMapping({{{1}, 0, 1}, {{2}, 1, 2}}, 2);
    AddSceneRange(m.m_SceneRanges, 10, 1, 40);
    m.RemoveSceneRange(0);
    EXPECT_EQ(m.m_Systems.size(), 1u);
    EXPECT_EQ(m.m_Renderers.size(), 1u);
    EXPECT_EQ(m.m_SystemAtlases.size(), 1u);
}
} // namespace

namespace
{
TEST(EnlightenSceneMapping, DamagedIndicesAreFound)
{
    struct Case
    {
        const char* problem;
        void (*damage)(EnlightenSceneMapping&);
    };
    const Case cases[] = {
        {nullptr, [](EnlightenSceneMapping&) {}},
        {"a renderer's system index", [](EnlightenSceneMapping& m) { m.m_Renderers[1].systemId = 2; }},
        {"a renderer's system index", [](EnlightenSceneMapping& m) { m.m_Renderers[0].systemId = -1; }},
        {"a system's renderer run", [](EnlightenSceneMapping& m) { m.m_Systems[1].rendererSize = 2; }},
        {"a system's renderer run", [](EnlightenSceneMapping& m) { m.m_Systems[0].rendererIndex = 0xFFFFFFFFu; }},
        {"a system's atlas index", [](EnlightenSceneMapping& m) { m.m_Systems[0].atlasIndex = 2; }},
        {"an atlas's first system", [](EnlightenSceneMapping& m) { m.m_SystemAtlases[1].firstSystemId = 9; }},
        {"a terrain's chunk systems",
         [](EnlightenSceneMapping& m) {
             m.m_TerrainChunks.push_back({1, 2, 1});
         }},
    };
    for (const Case& c : cases)
    {
        EnlightenSceneMapping m = MakeMapping({{{1}, 0, 1}, {{2}, 1, 2}}, 2);
        c.damage(m);
        const char* problem = "unset";
        EXPECT_EQ(m.IsConsistent(&problem), c.problem == nullptr) << (c.problem ? c.problem : "sound");
        if (c.problem)
        {
            EXPECT_STREQ(problem, c.problem);
        }
    }
}
} // namespace
