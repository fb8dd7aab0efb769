// Level-of-detail selection: the level chosen per relative distance (table),
// per camera, fade bands, the first allowed level, recomputation at most once
// a millisecond, animated cross-fades to a level and to culled, the eighth
// level's warning, stale camera data, and the per-renderer fade values.
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/lod/LODGroupManager.h"
#include "engine/meshes/renderers/LODGroup.h"
#include "engine/objects/transform/Transform.h"
#include "tests/camera/CameraTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/core/time/EngineClock.h"

namespace
{
LODGroupDesc Group(std::initializer_list<float> heights, int32_t fadeMode = 0, bool animate = false)
{
    LODGroupDesc g;
    for (float h : heights)
    {
        LODGroupDesc::Level level;
        level.screenRelativeHeight = h;
        g.levels.push_back(level);
    }
    g.fadeMode = fadeMode;
    g.animateCrossFading = animate;
    return g;
}

// An orthographic camera of size s sees every group at relative distance 2 s.
LODCameraParameters Ortho(float relativeDistance)
{
    LODCameraParameters c;
    c.orthographic = true;
    c.orthographicSize = relativeDistance / 2.0f;
    return c;
}

struct Result
{
    uint8_t mask;
    float fade;
};

Result Compute(LODGroupManager& m, int32_t group, int32_t camera, const LODCameraParameters& params, double now,
               float deltaTime = 0.0f)
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    size_t count = 0;
    m.CalculateLODMasks(camera, params, deltaTime, now, &masks, &fades, &count);
    return {masks[group], fades[group]};
}

TEST(LODGroupManager, TheLevelFollowsTheRelativeDistance)
{
    // World size 2, heights 0.5, 0.25, 0.1: distances 4, 8 and 20.
    LODGroupManager m;
    const int32_t g = m.AddLODGroup();
    EXPECT_EQ(g, 1);
    m.UpdateLODGroup(g, Group({0.5f, 0.25f, 0.1f}), {0, 0, 0}, 2.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(g).distances[0], 4.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(g).distances[1], 8.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(g).distances[2], 20.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(g).maximumDistance, 20.0f);
    const struct
    {
        float relative;
        uint8_t mask;
    } rows[] = {{1, 1}, {3.9f, 1}, {4, 2}, {6, 2}, {8, 4}, {19.9f, 4}, {20, 0}, {50, 0}};
    double now = 1.0;
    for (const auto& r : rows)
    {
        now += 1.0;
        EXPECT_EQ(Compute(m, g, 7, Ortho(r.relative), now).mask, r.mask) << r.relative;
    }
    // Per camera: a perspective camera of 90 degrees (scale 2 tan 45 = 2) three
    // units away sees relative distance 6; another camera keeps its own mask.
    LODCameraParameters perspective;
    perspective.fieldOfView = 90.0f;
    perspective.position = {0, 0, -3};
    EXPECT_EQ(Compute(m, g, 8, perspective, now).mask, 2);
    EXPECT_EQ(Compute(m, g, 9, Ortho(1), now).mask, 1);
    EXPECT_EQ(m.GetCameraCount(), 3u);
    // A bias of 2 halves the relative distance: 6 becomes 3, level 0.
    m.lodBias = 2.0f;
    EXPECT_EQ(Compute(m, g, 8, perspective, now + 1.0).mask, 1);
}

TEST(LODGroupManager, FadeBandsFirstAllowedLevelAndRecomputation)
{
    LODGroupManager m;
    // Level 1's band: 8 - 2 / (0.25 + 0.2 x (0.5 - 0.25)) = 8 - 6.667 = 1.333.
    LODGroupDesc fading = Group({0.5f, 0.25f}, 1);
    fading.levels[1].fadeTransitionWidth = 0.2f;
    const int32_t g = m.AddLODGroup();
    m.UpdateLODGroup(g, fading, {0, 0, 0}, 2.0f);
    EXPECT_EQ(m.GetRecord(g).fadeFlags[0], 0u) << "no width, no band";
    Result r = Compute(m, g, 1, Ortho(7.5f), 1.0);
    EXPECT_EQ(r.mask, 6) << "levels 1 and 2";
    EXPECT_NEAR(r.fade, 0.375f, 1e-4f); // (8 - 7.5) / 1.333
    r = Compute(m, g, 1, Ortho(5.0f), 2.0);
    EXPECT_EQ(r.mask, 2) << "outside the band";
    EXPECT_EQ(r.fade, 0.0f);

    // Asked again within a millisecond: the same answer whatever the camera did.
    EXPECT_EQ(Compute(m, g, 1, Ortho(1.0f), 2.0005).mask, 2);
    EXPECT_EQ(Compute(m, g, 1, Ortho(1.0f), 2.002).mask, 1);

    // The first allowed level 2: never levels 0 or 1; a two-level group is culled.
    const int32_t three = m.AddLODGroup();
    m.UpdateLODGroup(three, Group({0.5f, 0.25f, 0.1f}), {0, 0, 0}, 2.0f);
    m.maximumLODLevel = 2;
    EXPECT_EQ(Compute(m, three, 2, Ortho(1.0f), 5.0).mask, 4);
    EXPECT_EQ(Compute(m, g, 2, Ortho(1.0f), 5.0).mask, 0);
    // A forced mask wins.
    m.GetRecord(three).forcedMask = 3;
    EXPECT_EQ(Compute(m, three, 2, Ortho(1.0f), 6.0).mask, 3);

    // Fade mode 2: levels before the last report their position in their band.
    LODGroupManager last;
    const int32_t l = last.AddLODGroup();
    last.UpdateLODGroup(l, Group({0.5f, 0.25f}, 2), {0, 0, 0}, 2.0f);
    EXPECT_EQ(last.GetRecord(l).fadeFlags[0], kLODFadeInBand);
    // Level 0 from the world size 2 to its distance 4: relative 3 is half way.
    r = Compute(last, l, 1, Ortho(3.0f), 1.0);
    EXPECT_EQ(r.mask, 1);
    EXPECT_NEAR(r.fade, 0.5f, 1e-6f);
}

TEST(LODGroupManager, AnimatedCrossFadesRunByTheTimeThatPassed)
{
    LODGroupManager m;
    const int32_t g = m.AddLODGroup();
    m.UpdateLODGroup(g, Group({0.5f, 0.25f}, 1, true), {0, 0, 0}, 2.0f);
    EXPECT_EQ(m.GetRecord(g).fadeFlags[0], kLODCrossFadeFirst);
    EXPECT_EQ(m.GetRecord(g).fadeFlags[1], kLODCrossFadeLater);
    // 0.05 s a frame over the 0.5 s fade: steps of 0.1.
    double now = 1.0;
    EXPECT_EQ(Compute(m, g, 1, Ortho(3.0f), now, 0.05f).mask, 1);
    // Moving to level 1: both levels, the fade falling from 1 by 0.1 a frame.
    std::vector<float> fades;
    Result r{};
    for (int frame = 0; frame < 20; ++frame)
    {
        now += 0.05;
        r = Compute(m, g, 1, Ortho(6.0f), now, 0.05f);
        if (r.mask != 3)
            break;
        fades.push_back(r.fade);
    }
    EXPECT_EQ(r.mask, 2) << "level 1 alone once the fade ran out";
    ASSERT_GE(fades.size(), 10u);
    EXPECT_LE(fades.size(), 11u);
    EXPECT_FLOAT_EQ(fades[0], 1.0f);
    EXPECT_NEAR(fades[1], 0.9f, 1e-5f);
    EXPECT_NEAR(fades[2], 0.8f, 1e-5f);
    // Beyond the last level: level 1 and culled (bit 2), fading out, then culled alone.
    now += 0.05;
    r = Compute(m, g, 1, Ortho(30.0f), now, 0.05f);
    EXPECT_EQ(r.mask, 6);
    EXPECT_FLOAT_EQ(r.fade, 1.0f);
    for (int frame = 0; frame < 20 && r.mask == 6; ++frame)
    {
        now += 0.05;
        r = Compute(m, g, 1, Ortho(30.0f), now, 0.05f);
    }
    EXPECT_EQ(r.mask, 4);
    EXPECT_EQ(r.fade, 0.0f);
}

std::vector<std::string> s_Warnings;
void CaptureLog(void*, const LogEntry& entry, LogType, bool)
{
    s_Warnings.push_back(entry.message);
}

TEST(LODGroupManager, TheEighthLevelCannotFadeToCulledAndStaleCamerasGo)
{
    LODGroupManager m;
    const int32_t g = m.AddLODGroup();
    RegisterLogEntryCallback(CaptureLog);
    m.UpdateLODGroup(g, Group({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}, 1, true), {0, 0, 0}, 2.0f);
    UnregisterLogEntryCallback(CaptureLog);
    ASSERT_EQ(s_Warnings.size(), 1u);
    EXPECT_EQ(s_Warnings[0], "Cross-fading from LOD7 to Culled is disabled.");
    EXPECT_EQ(m.GetRecord(g).levelCount, 8) << "at most eight levels take part";
    EXPECT_EQ(m.GetRecord(g).fadeFlags[6], kLODCrossFadeLater);
    EXPECT_EQ(m.GetRecord(g).fadeFlags[7], 0u);

    Compute(m, g, 1, Ortho(1.0f), 1.0);
    Compute(m, g, 2, Ortho(1.0f), 1.4);
    m.RemoveStaleCameraData(1.6);
    EXPECT_EQ(m.GetCameraCount(), 1u) << "the camera computed 0.6 s ago went";
    m.RemoveCameraData(2);
    EXPECT_EQ(m.GetCameraCount(), 0u);
}

TEST(LODGroupManager, RendererFadeValues)
{
    const struct
    {
        const char* what;
        uint8_t group, renderer;
        float fade, want;
    } rows[] = {
        {"one level", 0x2, 0x2, 0.3f, -0.3f},
        {"one level, negative fade", 0x2, 0x2, -0.3f, 0.0f},
        {"both its levels drawn", 0x6, 0x6, 0.3f, 0.0f},
        {"levels 1 and 2, group on 2, tiny fade", 0x4, 0x6, 0.0004f, 0.999f},
        {"levels 2 and 3, group on 2, tiny fade", 0x4, 0xC, 0.0004f, 0.001f},
        {"upper half clamped", 0x4, 0xC, 0.9999f, 0.999f},
        {"three levels", 0x1, 0xE, 0.3f, 0.0f},
    };
    for (const auto& r : rows)
        EXPECT_NEAR(CalculateRendererLODFade(r.group, r.renderer, r.fade), r.want, 1e-6f) << r.what;
}

TEST(LODGroupManager, TheModuleMakesOneManager)
{
    // The camera module's start made it; starting again keeps that one.
    LODGroupManager* started = GetLODGroupManager();
    ASSERT_NE(started, nullptr);
    InitializeLODGroupManager();
    EXPECT_EQ(GetLODGroupManager(), started);
    CleanupLODGroupManager();
    EXPECT_EQ(GetLODGroupManager(), nullptr);
    InitializeLODGroupManager();
    ASSERT_NE(GetLODGroupManager(), nullptr);
    EXPECT_EQ(GetLODGroupManager()->GetRecordCount(), 1u) << "the placeholder record";
    // Its handle is the table's first slot (index 1), its id one less; the
    // slot is freed with it and taken again by the next manager.
    EXPECT_EQ(GetLODGroupManager()->GetManagerID(), 0u);
    EXPECT_EQ(GetLODGroupManagerCount(), 1u);
}

// The culling gets the managers by id: with flag bit 0 clear the parameters
// point at the list, with it set only the list is filled.
TEST(LODGroupManager, TheCullingIsHandedTheManagersByID)
{
    ASSERT_NE(GetLODGroupManager(), nullptr);
    for (uint32_t flags : {0u, 1u})
    {
        SceneCullingParameters parameters = SceneCullingParameters();
        dynamic_array<LODGroupManager*> list(kMemTempAlloc);
        FillCullingLODManagers(parameters, list, flags);
        ASSERT_EQ(list.size(), 1u) << flags;
        EXPECT_EQ(list[0], GetLODGroupManager()) << flags;
        if (flags & 1)
        {
            EXPECT_EQ(parameters.lodManagers, nullptr);
            EXPECT_EQ(parameters.lodManagerCount, 0u);
        }
        else
        {
            EXPECT_EQ(parameters.lodManagers, list.data());
            EXPECT_EQ(parameters.lodManagerCount, 1u);
        }
    }
}
} // namespace

namespace
{
class LODGroupTransforms : public cameratest::SceneFixture
{
};

TEST_F(LODGroupTransforms, TheRecordFollowsItsGroupsTransform)
{
    GameObject* go = MakeObject("LOD group", {1, 0, 0});
    Transform* t = go->GetTransformPtr();
    LODGroupManager m;
    m.RegisterTransformInterests();
    LODGroup group;
    group.m_LODs.resize(2);
    group.m_LODs[0].screenRelativeHeight = 0.5f;
    group.m_LODs[1].screenRelativeHeight = 0.25f;
    group.m_Size = 2.0f;
    group.m_LocalReferencePoint = {0, 1, 0};
    group.m_Transform = t;
    const int32_t g = m.AddLODGroup(group);
    ASSERT_EQ(g, 1);
    EXPECT_EQ(m.GetRecord(g).referencePoint, Vector3f(1, 1, 0));
    EXPECT_FLOAT_EQ(m.GetRecord(g).worldSize, 2.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(g).distances[1], 8.0f);

    // A move carries the local reference point along; the size stays.
    t->SetPosition({4, 0, -2});
    m.UpdateTransforms();
    EXPECT_EQ(m.GetRecord(g).referencePoint, Vector3f(4, 1, -2));
    EXPECT_FLOAT_EQ(m.GetRecord(g).worldSize, 2.0f);

    // A scale of (1, 3, 2) makes the group three times as large: distances too,
    // and the reference point is scaled before it is placed.
    t->SetLocalScale({1, 3, 2});
    m.UpdateTransforms();
    EXPECT_FLOAT_EQ(m.GetRecord(g).worldSize, 6.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(g).distances[0], 12.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(g).maximumDistance, 24.0f);
    EXPECT_EQ(m.GetRecord(g).referencePoint, Vector3f(4, 3, -2));

    // A removed group no longer follows its transform.
    m.RemoveLODGroup(group);
    t->SetPosition({9, 9, 9});
    m.UpdateTransforms();
    EXPECT_FLOAT_EQ(m.GetRecord(g).worldSize, 0.0f);
    EXPECT_EQ(group.GetLODGroupIndex(), 0);
}
} // namespace

namespace
{
// The frame's LOD update moves the engine's own groups along with their
// transforms: a group moved from (1, 0, 0) to (4, 0, -2) with local
// reference point (0, 1, 0) is at (4, 1, -2) afterwards.
TEST_F(LODGroupTransforms, TheFramesUpdateMovesTheEnginesGroups)
{
    LODGroupManager* manager = GetLODGroupManager();
    ASSERT_NE(manager, nullptr);
    GameObject* go = MakeObject("LOD group", {1, 0, 0});
    Transform* t = go->GetTransformPtr();
    LODGroup group;
    group.m_LODs.resize(1);
    group.m_LODs[0].screenRelativeHeight = 0.5f;
    group.m_Size = 2.0f;
    group.m_LocalReferencePoint = {0, 1, 0};
    group.m_Transform = t;
    const int32_t g = manager->AddLODGroup(group);
    ASSERT_GT(g, 0);
    t->SetPosition({4, 0, -2});
    UpdateLODGroupsForFrame();
    EXPECT_EQ(manager->GetRecord(g).referencePoint, Vector3f(4, 1, -2));
    manager->RemoveLODGroup(group);
}

// One second later on each read after the first: the manager recomputes
// only when time has passed since a camera's last computation.
uint64_t s_ClockNanoseconds = 0;
uint64_t SteppingClock()
{
    const uint64_t now = s_ClockNanoseconds;
    s_ClockNanoseconds += 1000000000ull;
    return now;
}

// A camera's culling keeps its LOD data in the results, one record per
// group of the engine's manager (index 0 none), and the parameters point at
// it: a one-level group seen from far closer than its only level's reach
// shows level 0 (mask 0b1) at no fade.
TEST_F(LODGroupTransforms, TheCullingResultsKeepTheCamerasLODData)
{
    LODGroupManager* manager = GetLODGroupManager();
    ASSERT_NE(manager, nullptr);
    Camera* camera = MakeOrthographicCamera("Eye");
    GameObject* go = MakeObject("LOD group", {0, 0, 0});
    LODGroup group;
    group.m_LODs.resize(1);
    group.m_LODs[0].screenRelativeHeight = 0.01f;
    group.m_Size = 2.0f;
    group.m_Transform = go->GetTransformPtr();
    const int32_t g = manager->AddLODGroup(group);
    ASSERT_GT(g, 0);
    s_ClockNanoseconds = 0;
    SetEngineClockSource(&SteppingClock);
    {
        CameraCullingResults results;
        camera->Cull(results);
        ASSERT_TRUE(results.ready);
        ASSERT_GT(results.lodData.size(), size_t(g));
        EXPECT_EQ(results.parameters.lodData, results.lodData.data());
        EXPECT_EQ(results.parameters.lodDataCount, uint32_t(results.lodData.size()));
        EXPECT_EQ(results.lodData[size_t(g)].activeMask, 1);
        EXPECT_EQ(results.lodData[size_t(g)].fade, 0.0f);
    }
    SetEngineClockSource(nullptr);
    manager->RemoveLODGroup(group);
}
} // namespace
