// The GI kit: its building blocks and encodings, and whole solves worked by
// hand, with and without a thread group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gikit/GIKit.h"

using namespace Enlighten;

namespace
{
// An output texture over plain memory, 4 bytes a texel.
class MemoryUpdater : public IGpuTextureUpdater
{
public:
    MemoryUpdater(int32_t width, int32_t height, int32_t format)
        : m_Format(format), m_Width(width), m_Bytes(size_t(width) * size_t(height) * 4, 0)
    {
    }
    void Release() override {}
    void* GetTexelAddress() override { return m_Bytes.data(); }
    int32_t GetRowBytes() override { return m_Width * 4; }
    int32_t GetLockedMipLevel() override { return 0; }
    int32_t GetMipLevelCount() override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsFormat(int32_t code) override { return code == m_Format; }
    uint32_t Texel(size_t i) const
    {
        uint32_t v;
        std::memcpy(&v, &m_Bytes[i * 4], 4);
        return v;
    }
    const uint8_t* Bytes(size_t i) const { return &m_Bytes[i * 4]; }

private:
    int32_t m_Format, m_Width;
    std::vector<uint8_t> m_Bytes;
};

class MemoryTexture : public IGpuTexture
{
public:
    explicit MemoryTexture(MemoryUpdater* updater) : m_Updater(updater) {}
    void Release() override {}
    IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    MemoryUpdater* m_Updater;
};

// A thread group of plain threads; a closed gate holds every task back.
class TestThreadGroup : public IThreadGroup
{
public:
    explicit TestThreadGroup(int32_t count) : m_Count(count) {}
    void Release() override {}
    void CreateThreads() override { ++created; }
    void DestroyThreads() override { ++destroyed; }
    int32_t GetThreadCount() override { return m_Count; }
    void RunTasks(Task* tasks, int32_t count) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Open.wait(lock, [this] { return open; });
        }
        std::vector<std::thread> threads;
        for (int32_t i = 0; i < count; ++i)
            threads.emplace_back([task = &tasks[i]] { RunTaskToEnd(*task); });
        for (std::thread& t : threads)
            t.join();
        ranTasks += count;
    }
    void SetOpen(bool value)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            open = value;
        }
        m_Open.notify_all();
    }
    std::atomic<int32_t> ranTasks{0};
    int32_t created = 0, destroyed = 0;
    bool open = true;

private:
    int32_t m_Count;
    std::mutex m_Lock;
    std::condition_variable m_Open;
};

GeoGuid Guid(uint64_t a)
{
    return GeoGuid{a, 0};
}

// The scene the end-to-end cases share: an emissive red panel (point 0,
// albedo 0, emission (1, 0, 0)) and a white wall (point 1, albedo 0.5,
// facing +z). Output texel 0 is the wall, seeing the panel at weight 0.25;
// texel 1 the panel's side, seeing the wall at weight 0.5. The wall point
// lies in texel 0, so its bounce reads texel 0's last output.
struct PanelScene
{
    InputWorkspace input;
    RadSystemCore core;
    SystemAlbedoData albedo;
    PanelScene()
    {
        input.guid = Guid(1);
        InputPoint panel, wall;
        panel.position[0] = 0;
        panel.albedoTexel = 0;
        wall.position[0] = 1;
        wall.albedoTexel = 1;
        wall.outputTexel = 0;
        input.points = {panel, wall};
        core.guid = Guid(1);
        core.outputWidth = 2;
        core.outputHeight = 1;
        core.texelStart = {0, 1, 2};
        core.entries = {{0, 0.25f}, {1, 0.5f}};
        albedo.albedo = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0};
        albedo.emission = {1, 0, 0, 0, 0, 0, 0, 0};
    }
};

struct Kit
{
    std::unique_ptr<MultithreadCpuUpdateManager> manager;
    MemoryUpdater updater;
    MemoryTexture texture{&updater};
    CpuSystem* system = nullptr;
    Kit(PanelScene& scene, IThreadGroup* group, int32_t outputFormat = kIrradianceOutputRGB9E5)
        : updater(2, 1, outputFormat == kIrradianceOutputRGB9E5 ? kTextureFormatRGB9E5 : kTextureFormatRGBM)
    {
        UpdateManagerProperties properties;
        properties.m_IrradianceOutputFormat = outputFormat;
        properties.m_ThreadGroup = group;
        manager = std::make_unique<MultithreadCpuUpdateManager>(properties);
        system = manager->AllocateSystem(&scene.input, nullptr, 1);
        system->SetSolutionSpace(manager->AllocateSystemSolutionSpace(&scene.core, &texture, nullptr, outputFormat));
        EXPECT_NE(system->GetSolutionSpace(), nullptr);
        EXPECT_TRUE(manager->AddSystem(system));
        manager->SetSystemAlbedo(scene.input.guid, scene.albedo);
    }
    void Solve(float indirectScale, float bounceScale, int updates)
    {
        SolveParameters p;
        p.indirectOutputScale = indirectScale;
        p.bounceScale = bounceScale;
        p.temporalCoherenceThreshold = 0;
        manager->SetSolveParameters(p);
        for (int i = 0; i < updates; ++i)
            manager->Update();
        manager->Flush();
    }
    float Red(size_t texel) const
    {
        float rgb[3];
        DecodeRGB9E5(updater.Texel(texel), rgb);
        return rgb[0];
    }
};
} // namespace

TEST(GIKitBlocks, FalloffConeAndEnvironmentLookups)
{
    // A table of i / 15 reads back its own position over 15: at d^2 / r^2 =
    // 0.25 the position is 15 / (1 + 3.5) = 3.3333, so 0.22222.
    float table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = float(i) / 15.0f;
    EXPECT_NEAR(SampleFalloff(table, 0.25f), 0.22222f, 1e-5f);
    EXPECT_NEAR(SampleFalloff(table, 0.0f), 1.0f, 1e-6f);
    EXPECT_EQ(SampleFalloff(table, 1.0f), 0.0f);
    EXPECT_EQ(SampleFalloff(table, 4.0f), 0.0f);
    // A 90-degree cone with a 60-degree core: cos 45 = 0.70711, cos 30 =
    // 0.86603; at 40 degrees off the axis (cos 0.76604) (0.76604 - 0.70711) /
    // 0.15892 = 0.37082.
    EXPECT_NEAR(SpotConeFactor(std::cos(40.0f * 3.14159265f / 180.0f), 3.14159265f / 2, 3.14159265f / 3), 0.37082f,
                1e-4f);
    EXPECT_EQ(SpotConeFactor(1.0f, 3.14159265f / 2, 3.14159265f / 3), 1.0f);
    EXPECT_EQ(SpotConeFactor(0.5f, 3.14159265f / 2, 3.14159265f / 3), 0.0f);
    // A 1 x 1 cube whose faces hold their own index in red.
    float cube[24] = {};
    for (int f = 0; f < 6; ++f)
        cube[f * 4] = float(f);
    const float dirs[6][3] = {{1, 0.2f, 0}, {-1, 0, 0.3f}, {0.1f, 1, 0}, {0, -1, 0}, {0, 0.4f, 1}, {0.2f, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        float out[3];
        SampleEnvironment(cube, 1, dirs[f], out);
        EXPECT_EQ(out[0], float(f)) << f;
    }
    // Directions from damaged data read nothing.
    const float nan = std::nanf("");
    const float damaged[3][3] = {{nan, 0.5f, 1}, {1, nan, 0}, {0, 0, 0}};
    for (const auto& d : damaged)
    {
        float out[3] = {9, 9, 9};
        SampleEnvironment(cube, 1, d, out);
        EXPECT_EQ(out[0], 0.0f);
    }
}

TEST(GIKitBlocks, EncodingsOfOutputTexels)
{
    // RGBM: (1, 0.5, 0.25) has largest 1, a = ceil(255 x 1 / 5) / 255 = 51 /
    // 255 = 0.2, so rgb / (5 x 0.2) = rgb: (255, 127.5 -> 128, 63.75 -> 64, 51).
    uint8_t rgbm[4];
    const float c[3] = {1.0f, 0.5f, 0.25f};
    EncodeRGBM(c, rgbm);
    EXPECT_EQ(rgbm[0], 255);
    EXPECT_EQ(rgbm[1], 128);
    EXPECT_EQ(rgbm[2], 64);
    EXPECT_EQ(rgbm[3], 51);
    // RGB9e5: (0.5, 0.25, 1) has largest 1 = 2^0, exponent 0 + 1 + 15 = 16,
    // step 2^(16 - 24) = 1 / 256: mantissas 128, 64, 256.
    const float d[3] = {0.5f, 0.25f, 1.0f};
    const uint32_t packed = EncodeRGB9E5(d);
    EXPECT_EQ(packed, (16u << 27) | (256u << 18) | (64u << 9) | 128u);
    float back[3];
    DecodeRGB9E5(packed, back);
    EXPECT_EQ(back[0], 0.5f);
    EXPECT_EQ(back[1], 0.25f);
    EXPECT_EQ(back[2], 1.0f);
    // The basis straight up: Y00, z's 0.488603 and 0.315392 x (3 - 1).
    const float up[3] = {0, 0, 1};
    float basis[9];
    HarmonicsBasis(up, basis);
    const float expected[9] = {0.282095f, 0, 0.488603f, 0, 0, 0, 0.630784f, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(basis[k], expected[k], 1e-6f) << k;
}

// The panel's emission (1, 0, 0) at weight 0.25 with indirect output scale 2
// gives the wall's texel 2 x 0.25 = 0.5 red. The wall's radiance then is its
// albedo 0.5 x (bounce scale x 0.5), so with bounce 1 the panel's side
// (weight 0.5, scale 2) reads 2 x 0.5 x 0.25 = 0.25 after the second update;
// with bounce 0 it stays 0.
TEST(GIKitSolve, EmissionReachesTheWallAndItsBounceFollowsTheBounceScale)
{
    struct Case
    {
        float bounce;
        float side;
    };
    for (const Case c : {Case{1.0f, 0.25f}, Case{0.0f, 0.0f}})
    {
        PanelScene scene;
        Kit kit(scene, nullptr);
        kit.Solve(2.0f, c.bounce, 1);
        EXPECT_EQ(kit.Red(0), 0.5f);
        EXPECT_EQ(kit.Red(1), 0.0f); // the wall has no light yet
        EXPECT_TRUE(kit.system->IsValid());
        kit.Solve(2.0f, c.bounce, 1);
        EXPECT_EQ(kit.Red(0), 0.5f);
        EXPECT_EQ(kit.Red(1), c.side) << c.bounce;
    }
}

// Direct light on the wall (albedo 0.5, normal +z) feeds the panel's side
// (weight 0.5, scale 1): the texel is 0.5 x 0.5 x the light at the wall.
TEST(GIKitSolve, LightsAndTheEnvironmentLightTheInputPoints)
{
    float ones[16];
    for (float& v : ones)
        v = 1.0f;
    struct Case
    {
        const char* what;
        std::function<void(MultithreadCpuUpdateManager&)> send;
        float light; // red arriving at the wall
    };
    const Case cases[] = {
        {"a directional light straight down",
         [](MultithreadCpuUpdateManager& m)
         {
             DirectionalLight l;
             l.guid = Guid(10);
             l.colour[0] = 2;
             m.UpdateLight(l);
         },
         2.0f},
        // Coming in at 60 degrees from the normal: n . l = 0.5.
        {"a directional light at 60 degrees",
         [](MultithreadCpuUpdateManager& m)
         {
             DirectionalLight l;
             l.guid = Guid(10);
             l.colour[0] = 2;
             l.direction[0] = -0.8660254f;
             l.direction[2] = -0.5f;
             m.UpdateLight(l);
         },
         1.0f},
        // 2 above the wall with range 4 and a flat table: 1, facing 1.
        {"a point light in range",
         [&ones](MultithreadCpuUpdateManager& m)
         {
             PointLight l;
             l.guid = Guid(11);
             l.colour[0] = 1;
             l.position[0] = 1;
             l.position[2] = 2;
             l.range = 4;
             l.falloffTable = ones;
             m.UpdateLight(l);
         },
         1.0f},
        {"a point light out of range",
         [&ones](MultithreadCpuUpdateManager& m)
         {
             PointLight l;
             l.guid = Guid(11);
             l.colour[0] = 1;
             l.position[0] = 1;
             l.position[2] = 2;
             l.range = 1.5f;
             l.falloffTable = ones;
             m.UpdateLight(l);
         },
         0.0f},
        // A spot straight down whose cone leaves the wall 40 degrees off its
        // axis: facing cos 40 = 0.76604 x cone 0.37082 = 0.28406.
        {"a spot light at the cone's edge",
         [&ones](MultithreadCpuUpdateManager& m)
         {
             Spotlight l;
             l.guid = Guid(12);
             l.colour[0] = 1;
             const float a = 40.0f * 3.14159265f / 180.0f;
             l.position[0] = 1 - 2 * std::tan(a);
             l.position[2] = 2;
             l.range = 10;
             l.falloffTable = ones;
             l.outerAngle = 3.14159265f / 2;
             l.innerAngle = 3.14159265f / 3;
             m.UpdateLight(l);
         },
         0.28406f},
        // A 1 x 1 environment of 0.75 red everywhere.
        {"the environment",
         [](MultithreadCpuUpdateManager& m)
         {
             std::vector<float> cube(24, 0.0f);
             for (int f = 0; f < 6; ++f)
                 cube[size_t(f) * 4] = 0.75f;
             m.UpdateEnvironment(Guid(8), 1, cube.data());
             m.SetSystemEnvironment(Guid(1), Guid(8));
         },
         0.75f},
    };
    for (const Case& c : cases)
    {
        PanelScene scene;
        scene.albedo.emission[0] = 0; // the panel is dark here
        Kit kit(scene, nullptr);
        c.send(*kit.manager);
        kit.Solve(1.0f, 0.0f, 1);
        EXPECT_NEAR(kit.Red(1), 0.25f * c.light, 2e-3f) << c.what;
    }
}

TEST(GIKitSolve, RGBMOutputAndTheTemporalThreshold)
{
    PanelScene scene;
    Kit kit(scene, nullptr, kIrradianceOutputRGBM);
    kit.Solve(2.0f, 0.0f, 1);
    // 0.5 red: a = ceil(255 x 0.1) / 255 = 26 / 255, r = 0.5 / (5 a) x 255 = 250.10 -> 250.
    EXPECT_EQ(kit.updater.Bytes(0)[0], 250);
    EXPECT_EQ(kit.updater.Bytes(0)[3], 26);
    // Threshold 1 skips changes up to 1 / 256: 0.5 -> 0.502 is kept out,
    // 0.5 -> 0.52 written.
    SolveParameters p;
    p.indirectOutputScale = 2.008f;
    p.bounceScale = 0;
    p.temporalCoherenceThreshold = 1;
    kit.manager->SetSolveParameters(p);
    kit.manager->Update();
    EXPECT_EQ(kit.updater.Bytes(0)[3], 26);
    EXPECT_EQ(kit.updater.Bytes(0)[0], 250);
    p.indirectOutputScale = 2.08f; // 0.52: a = ceil(26.52) / 255 = 27 / 255
    kit.manager->SetSolveParameters(p);
    kit.manager->Update();
    EXPECT_EQ(kit.updater.Bytes(0)[3], 27);
}

// A probe at the origin sees the panel straight above it (0, 0, 1) at
// weight 0.5: its red harmonics are 0.5 x the basis upwards, and its output
// version moves only when the output changes.
TEST(GIKitSolve, ProbesTakeTheLightOfThePointsTheySee)
{
    PanelScene scene;
    scene.input.points[0].position[0] = 0;
    scene.input.points[0].position[2] = 1;
    Kit kit(scene, nullptr);
    RadProbeSetCore probes;
    probes.guid = Guid(20);
    probes.system = Guid(1);
    probes.probeCount = 1;
    probes.probeStart = {0, 1};
    probes.entries = {{0, 0.5f}};
    probes.environmentWeights.assign(6, 0.0f);
    const float at[3] = {0, 0, 0};
    float output[27] = {};
    EXPECT_EQ(kit.manager->AllocateProbeSet(&probes, 0, at, 9, output, sizeof(output) - 4), nullptr);
    EXPECT_EQ(kit.manager->AllocateProbeSet(&probes, 0, at, 8, output, sizeof(output)), nullptr);
    BaseProbeSet* set = kit.manager->AllocateProbeSet(&probes, 0, at, 9, output, sizeof(output));
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(kit.manager->AddProbeSet(set));
    kit.Solve(1.0f, 0.0f, 1);
    const float red[9] = {0.1410475f, 0, 0.2443015f, 0, 0, 0, 0.315392f, 0, 0};
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_NEAR(output[k], red[k], 1e-6f) << k;
        EXPECT_EQ(output[9 + k], 0.0f);
        EXPECT_EQ(output[18 + k], 0.0f);
    }
    const int32_t version = set->GetOutputVersion();
    EXPECT_GT(version, 0);
    kit.Solve(1.0f, 0.0f, 1);
    EXPECT_EQ(set->GetOutputVersion(), version);
    scene.albedo.emission[0] = 2;
    kit.manager->SetSystemAlbedo(Guid(1), scene.albedo);
    kit.Solve(1.0f, 0.0f, 1);
    EXPECT_EQ(set->GetOutputVersion(), version + 1);
    EXPECT_NEAR(output[0], 2 * red[0], 1e-6f);
}

// A counter of 1 lets one more update solve; -1 solves on every update; a
// full update solves once more whatever the counters.
TEST(GIKitSolve, UpdateCountersAndFullUpdates)
{
    PanelScene scene;
    Kit kit(scene, nullptr);
    kit.manager->SetAllUpdateCounters(1);
    kit.Solve(2.0f, 0.0f, 1);
    EXPECT_EQ(kit.Red(0), 0.5f);
    kit.Solve(4.0f, 0.0f, 1); // the counter is spent: nothing changes
    EXPECT_EQ(kit.Red(0), 0.5f);
    kit.manager->FullUpdate();
    kit.Solve(4.0f, 0.0f, 1);
    EXPECT_EQ(kit.Red(0), 1.0f);
    kit.Solve(8.0f, 0.0f, 1);
    EXPECT_EQ(kit.Red(0), 1.0f);
    kit.manager->SetAllUpdateCounters(-1);
    kit.Solve(8.0f, 0.0f, 1);
    EXPECT_EQ(kit.Red(0), 2.0f);
}

TEST(GIKitSolve, MalformedCoresAndTexturesAreRefused)
{
    PanelScene scene;
    UpdateManagerProperties properties;
    MultithreadCpuUpdateManager manager(properties);
    MemoryUpdater rgbm(2, 1, kTextureFormatRGBM);
    MemoryTexture texture(&rgbm);
    EXPECT_EQ(manager.AllocateSystem(nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(manager.AllocateSystemSolutionSpace(nullptr, &texture, nullptr, kIrradianceOutputRGBM), nullptr);
    // The texture is RGBM, the output asked for RGB9e5.
    EXPECT_EQ(manager.AllocateSystemSolutionSpace(&scene.core, &texture, nullptr, kIrradianceOutputRGB9E5), nullptr);
    struct Case
    {
        const char* what;
        std::function<void(RadSystemCore&)> damage;
    };
    const Case cases[] = {
        {"a point beyond the input", [](RadSystemCore& c) { c.entries[1].point = 2; }},
        {"a negative point", [](RadSystemCore& c) { c.entries[0].point = -1; }},
        {"offsets past the entries", [](RadSystemCore& c) { c.texelStart[2] = 3; }},
        {"offsets going back",
         [](RadSystemCore& c) {
             c.texelStart = {0, 2, 1};
         }},
        {"too few offsets",
         [](RadSystemCore& c) {
             c.texelStart = {0, 2};
         }},
        {"a weight that is not finite", [](RadSystemCore& c) { c.entries[0].weight = std::nanf(""); }},
    };
    for (const Case& c : cases)
    {
        RadSystemCore core = scene.core;
        c.damage(core);
        CpuSystem* system = manager.AllocateSystem(&scene.input, nullptr, 1);
        SystemSolutionSpace* space =
            manager.AllocateSystemSolutionSpace(&core, &texture, nullptr, kIrradianceOutputRGBM);
        ASSERT_NE(space, nullptr);
        system->SetSolutionSpace(space);
        EXPECT_FALSE(manager.AddSystem(system)) << c.what;
        EXPECT_FALSE(manager.IsSystemRegistered(scene.input.guid)) << c.what;
        delete space;
        delete system;
    }
}

// Through a thread group: the same numbers as in the caller, the work run as
// tasks on the group's threads, flush waiting for them, and the busy query
// answering while updates wait at a closed gate.
TEST(GIKitThreads, TheWorkerRunsUpdatesAsTasksOfTheThreadGroup)
{
    TestThreadGroup group(3);
    {
        PanelScene scene;
        Kit kit(scene, &group);
        EXPECT_EQ(group.created, 1);
        EXPECT_TRUE(kit.manager->IsSystemRegistered(Guid(1)));
        kit.Solve(2.0f, 1.0f, 2);
        EXPECT_EQ(kit.Red(0), 0.5f);
        EXPECT_EQ(kit.Red(1), 0.25f);
        EXPECT_EQ(kit.manager->GetUpdatesRun(), 2);
        EXPECT_EQ(group.ranTasks.load(), 2); // one system: one task per update

        group.SetOpen(false);
        EXPECT_FALSE(kit.manager->IsBusy());
        kit.manager->Update();
        kit.manager->Update();
        EXPECT_TRUE(kit.manager->IsBusy());
        group.SetOpen(true);
        kit.manager->Flush();
        EXPECT_FALSE(kit.manager->IsBusy());
        EXPECT_EQ(kit.manager->GetUpdatesRun(), 4);

        kit.manager->RemoveSystem(Guid(1), 0);
        EXPECT_FALSE(kit.manager->IsSystemRegistered(Guid(1)));
        kit.manager->Flush();
    }
    EXPECT_EQ(group.destroyed, 1);
}
