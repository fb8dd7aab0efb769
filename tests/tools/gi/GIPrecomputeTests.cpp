// The data tools' GI precompute: facing quads whose weights are worked out
// by hand from its point-to-point model (w = A cos_t cos_q / (pi r^2)), a
// blocker the visibility test cuts, the surfaces it refuses, a probe's solid
// angles and environment weights, and the kit solving over the cores it
// wrote: emission, the bounce, and a probe's harmonics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "tools/datagen/GIPrecompute.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// A square of side `size` centred at (cx, cy, z) in the z plane, facing
// -z (facing < 0) or +z, lightmap coordinates 0..1 over it (u along x, v
// along y).
GIPrecomputeSurface Square(float cx, float cy, float z, float size, float facing, int32_t rectX, int32_t texels)
{
    GIPrecomputeSurface s;
    const float h = size * 0.5f;
    s.positions = {{cx - h, cy - h, z}, {cx + h, cy - h, z}, {cx + h, cy + h, z}, {cx - h, cy + h, z}};
    s.normals.assign(4, GIVector3{0, 0, facing < 0 ? -1.0f : 1.0f});
    s.uv = {0, 0, 1, 0, 1, 1, 0, 1};
    s.indices = {0, 3, 2, 0, 2, 1};
    s.rectX = rectX;
    s.rectWidth = s.rectHeight = texels;
    return s;
}

std::vector<GIPrecomputeTriangle> Blocker(float cx, float cy, float z, float size)
{
    const float h = size * 0.5f;
    return {{{cx - h, cy - h, z}, {cx + h, cy - h, z}, {cx + h, cy + h, z}},
            {{cx - h, cy - h, z}, {cx + h, cy + h, z}, {cx - h, cy + h, z}}};
}

// The wall of 4 (4 x 4 texels) at z = 0 facing -z; a panel of 1 (one texel)
// at (0.5, 0.5, -1) facing it.
GIPrecomputeSystem WallAndPanel()
{
    GIPrecomputeSystem system;
    system.guid = Geo::GeoGuid{1, 2};
    system.outputWidth = 5;
    system.outputHeight = 4;
    system.surfaces = {Square(0, 0, 0, 4, -1, 0, 4), Square(0.5f, 0.5f, -1, 1, 1, 4, 1)};
    return system;
}

float WeightOf(const Enlighten::RadSystemCore& core, int32_t texel, int32_t point)
{
    for (int32_t e = core.texelStart[size_t(texel)]; e < core.texelStart[size_t(texel) + 1]; ++e)
        if (core.entries[size_t(e)].point == point)
            return core.entries[size_t(e)].weight;
    return 0.0f;
}

class TestUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    explicit TestUpdater(int32_t width) : texels(size_t(width) * 4 * 8, 0), m_Width(width) {}
    void Release() override {}
    void* GetTexelAddress() override { return texels.data(); }
    int32_t GetRowBytes() override { return m_Width * 4; }
    int32_t GetLockedMipLevel() override { return 0; }
    int32_t GetMipLevelCount() override { return 1; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsFormat(int32_t code) override { return code == Enlighten::kTextureFormatRGBM; }
    std::vector<uint8_t> texels;

private:
    int32_t m_Width;
};

class TestTexture : public Enlighten::IGpuTexture
{
public:
    explicit TestTexture(TestUpdater* updater) : m_Updater(updater) {}
    void Release() override {}
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    TestUpdater* m_Updater;
};
} // namespace

TEST(GIPrecompute, WallTexelsGatherThePanelByTheirDistanceAndAngles)
{
    GIPrecomputeResult r;
    std::string error;
    ASSERT_TRUE(PrecomputeGISystem(WallAndPanel(), {}, r, error)) << error;
    // 16 wall points (texel centres, one unit of area each) and the panel's.
    ASSERT_EQ(r.input.points.size(), 17u);
    ASSERT_EQ(r.pointAreas.size(), 17u);
    EXPECT_NEAR(r.pointAreas[0], 1.0f, 1e-5f);
    EXPECT_NEAR(r.pointAreas[16], 1.0f, 1e-5f);
    // Wall texel (x, y) is output texel y x 5 + x, at (x - 1.5, y - 1.5, 0).
    const Enlighten::InputPoint& corner = r.input.points[0];
    EXPECT_FLOAT_EQ(corner.position[0], -1.5f);
    EXPECT_FLOAT_EQ(corner.position[1], -1.5f);
    EXPECT_FLOAT_EQ(corner.normal[2], -1.0f);
    EXPECT_EQ(corner.outputTexel, 0);
    EXPECT_EQ(r.input.points[16].outputTexel, 4);
    const struct
    {
        int32_t texel;
        float weight;
    } cases[] = {
        {2 * 5 + 2, 1.0f / kPi},                   // straight behind: r = 1, both cosines 1
        {2 * 5 + 1, 0.5f / (2.0f * kPi)},          // one over: r^2 = 2, cosines 1 / sqrt 2
        {0, (1.0f / 9.0f) / (9.0f * kPi)},         // the far corner: r^2 = 9, cosines 1 / 3
        {3 * 5 + 3, (1.0f / 3.0f) / (3.0f * kPi)}, // (1.5, 1.5): r^2 = 3, cosines 1 / sqrt 3
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(r.core.texelStart[size_t(c.texel) + 1] - r.core.texelStart[size_t(c.texel)], 1) << c.texel;
        EXPECT_NEAR(WeightOf(r.core, c.texel, 16), c.weight, 1e-6f) << c.texel;
    }
    // The panel's texel gathers all 16 wall points; its straight one alike.
    EXPECT_EQ(r.core.texelStart[5] - r.core.texelStart[4], 16);
    EXPECT_NEAR(WeightOf(r.core, 4, 2 * 4 + 2), 1.0f / kPi, 1e-6f);
    // A column of the output past the wall's rows holds no point.
    EXPECT_EQ(r.core.texelStart[10] - r.core.texelStart[9], 0);
    EXPECT_TRUE(r.core.IsValid(r.input.points.size()));
    // Charts: the wall 1, the panel 2, none 0; the RGBX texel holds the normal.
    EXPECT_EQ(r.charts[0], 1.0f);
    EXPECT_EQ(r.charts[4], 2.0f);
    EXPECT_EQ(r.charts[9], 0.0f);
    EXPECT_EQ(r.rgbx.texels[2], 0); // -z: 127.5 - 127.5
    EXPECT_EQ(r.rgbx.texels[4 * 4 + 2], 255);
    EXPECT_EQ(r.materials.pointMaterial[0], 0);
    EXPECT_EQ(r.materials.pointMaterial[16], 1);
}

TEST(GIPrecompute, ABlockerBetweenCutsWhatItHides)
{
    // A square of 0.5 half-way along the straight line from (0.5, 0.5, 0) to
    // the panel hides that pair only.
    GIPrecomputeResult r;
    std::string error;
    ASSERT_TRUE(PrecomputeGISystem(WallAndPanel(), Blocker(0.5f, 0.5f, -0.5f, 0.5f), r, error)) << error;
    EXPECT_EQ(WeightOf(r.core, 2 * 5 + 2, 16), 0.0f);
    EXPECT_NEAR(WeightOf(r.core, 0, 16), (1.0f / 9.0f) / (9.0f * kPi), 1e-6f);
    int32_t cut = 0;
    std::memcpy(&cut, r.visibility.bytes.data() + size_t(2 * 5 + 2) * 4, 4);
    EXPECT_EQ(cut, 1);
    EXPECT_TRUE(SegmentBlocked({0.5f, 0.5f, 0}, {0.5f, 0.5f, -1}, Blocker(0.5f, 0.5f, -0.5f, 0.5f)));
    EXPECT_FALSE(SegmentBlocked({1.5f, 1.5f, 0}, {1.5f, 1.5f, -1}, Blocker(0.5f, 0.5f, -0.5f, 0.5f)));
}

TEST(GIPrecompute, SurfacesThatDoNotFitAreRefused)
{
    struct Case
    {
        const char* what;
        void (*damage)(GIPrecomputeSystem&);
        const char* message;
    };
    const Case cases[] = {
        {"outside", [](GIPrecomputeSystem& s) { s.surfaces[1].rectX = 5; }, "outside"},
        {"shared", [](GIPrecomputeSystem& s) { s.surfaces[1].rectX = 3; }, "share"},
        {"vertex", [](GIPrecomputeSystem& s) { s.surfaces[0].indices[0] = 9; }, "vertex"},
        {"uv", [](GIPrecomputeSystem& s) { s.surfaces[0].uv.pop_back(); }, "hold together"},
        {"size", [](GIPrecomputeSystem& s) { s.outputWidth = 0; }, "positive size"},
    };
    for (const Case& c : cases)
    {
        GIPrecomputeSystem system = WallAndPanel();
        c.damage(system);
        GIPrecomputeResult r;
        std::string error;
        EXPECT_FALSE(PrecomputeGISystem(system, {}, r, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(GIPrecompute, AProbeGathersSolidAnglesAndTheOpenAxes)
{
    GIPrecomputeResult r;
    std::string error;
    const GIPrecomputeSystem system = WallAndPanel();
    std::vector<GIPrecomputeTriangle> occluders;
    for (const GIPrecomputeSurface& s : system.surfaces)
        for (size_t i = 0; i < s.indices.size(); i += 3)
            occluders.push_back(
                {s.positions[s.indices[i]], s.positions[s.indices[i + 1]], s.positions[s.indices[i + 2]]});
    ASSERT_TRUE(PrecomputeGISystem(system, occluders, r, error)) << error;
    Enlighten::RadProbeSetCore core;
    PrecomputeGIProbeSet(r.input, r.pointAreas, {{0.5f, 0.5f, -0.5f}}, occluders, core);
    ASSERT_EQ(core.probeCount, 1);
    // Half a unit from the panel's point and from wall texel (2, 2), both
    // facing it: A cos / r^2 = 1 / 0.25 = 4. Wall texel (3, 2) at (1.5, 0.5):
    // r^2 = 1.25, cos = 0.5 / sqrt 1.25: 0.3578.
    auto weight = [&](int32_t point)
    {
        for (const Enlighten::PointWeight& e : core.entries)
            if (e.point == point)
                return e.weight;
        return 0.0f;
    };
    EXPECT_NEAR(weight(16), 4.0f, 1e-4f);
    EXPECT_NEAR(weight(2 * 4 + 2), 4.0f, 1e-4f);
    EXPECT_NEAR(weight(2 * 4 + 3), 0.5f / std::sqrt(1.25f) / 1.25f, 1e-5f);
    // +z meets the wall and -z the panel; the four sideways axes are open.
    const float open = 4.0f * kPi / 6.0f;
    const float expected[6] = {open, open, open, open, 0, 0};
    ASSERT_EQ(core.environmentWeights.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(core.environmentWeights[size_t(i)], expected[i], 1e-5f) << i;
    EXPECT_TRUE(core.IsValid(r.input.points.size()));
}

// Two unit squares one apart, facing each other, one texel each: both ways
// the weight is 1 / pi. The emitter (1, 0, 0) with albedo a_p lights the
// white receiver; with bounce scale b, update by update:
//   1: receiver 1 / pi = 0.31831 (the emitter's radiance is its emission).
//   2: the emitter's texel takes the receiver's radiance b x 0.31831: 0.10132 b.
//   3: the emitter's radiance becomes 1 + a_p b x 0.10132 b, so the receiver
//      reads 0.31831 (1 + 0.10132 a_p b^2): 0.35056 for a_p = b = 1, and
//      stays 0.31831 without the bounce.
// A probe half-way gathers both with weight 4: red's constant term after the
// first update is 4 x 1 x 0.282095 = 1.12838 (the receiver is still dark),
// and its z term, towards the emitter at -z, 4 x 1 x -0.488603 = -1.95441.
TEST(GIPrecompute, TheKitSolvesOverTheWrittenCoresAsWorkedOut)
{
    for (float bounce : {0.0f, 1.0f})
    {
        GIPrecomputeSystem system;
        system.guid = Geo::GeoGuid{7, 7};
        system.outputWidth = 2;
        system.outputHeight = 1;
        system.surfaces = {Square(0, 0, 0, 1, -1, 0, 1), Square(0, 0, -1, 1, 1, 1, 1)};
        GIPrecomputeResult r;
        std::string error;
        ASSERT_TRUE(PrecomputeGISystem(system, {}, r, error)) << error;
        // Through the stored forms, as the runtime reads them.
        Geo::GeoMemoryStream iws, rsc;
        ASSERT_TRUE(Enlighten::WriteInputWorkspace(iws, r.input));
        ASSERT_TRUE(Enlighten::WriteRadSystemCore(rsc, r.core));
        Geo::GeoMemoryStream iwsIn(iws.Bytes()), rscIn(rsc.Bytes());
        std::unique_ptr<Enlighten::InputWorkspace> input(Enlighten::ReadInputWorkspace(iwsIn));
        std::unique_ptr<Enlighten::RadSystemCore> core(Enlighten::ReadRadSystemCore(rscIn));
        ASSERT_TRUE(input && core);
        Enlighten::RadProbeSetCore probes;
        probes.guid = Geo::GeoGuid{9, 9};
        probes.system = system.guid;
        PrecomputeGIProbeSet(*input, r.pointAreas, {{0, 0, -0.5f}}, {}, probes);

        Enlighten::MultithreadCpuUpdateManager kit{Enlighten::UpdateManagerProperties()};
        TestUpdater updater(2);
        TestTexture texture(&updater);
        Enlighten::CpuSystem* cpu = kit.AllocateSystem(input.get(), nullptr, 1);
        cpu->SetSolutionSpace(
            kit.AllocateSystemSolutionSpace(core.get(), &texture, nullptr, Enlighten::kIrradianceOutputRGBM));
        ASSERT_TRUE(kit.AddSystem(cpu));
        float sh[27] = {};
        std::vector<float> positions = {0, 0, -0.5f};
        ASSERT_TRUE(kit.AddProbeSet(kit.AllocateProbeSet(&probes, 0, positions.data(), 9, sh, sizeof(sh))));
        Enlighten::SolveParameters solve;
        solve.bounceScale = bounce;
        kit.SetSolveParameters(solve);
        Enlighten::SystemAlbedoData albedo;
        albedo.albedo = {1, 1, 1, 1, 1, 1, 1, 1};   // the receiver and the emitter white
        albedo.emission = {0, 0, 0, 0, 1, 0, 0, 0}; // the emitter red
        kit.SetSystemAlbedo(system.guid, albedo);
        const std::vector<float>& solved = cpu->GetSolutionSpace()->Solved();
        kit.Update();
        EXPECT_NEAR(solved[0], 1.0f / kPi, 1e-5f) << bounce;
        EXPECT_NEAR(sh[0], 1.12838f, 1e-4f);
        EXPECT_NEAR(sh[2], -1.95441f, 1e-4f);
        EXPECT_EQ(sh[9], 0.0f); // green
        kit.Update();
        EXPECT_NEAR(solved[3], 0.10132f * bounce, 1e-5f) << bounce;
        kit.Update();
        EXPECT_NEAR(solved[0], 0.31831f * (1.0f + 0.10132f * bounce * bounce), 1e-5f) << bounce;
        EXPECT_EQ(solved[1], 0.0f);
    }
}

// With the directional solve type the kit writes each texel's mean direction
// of arrival beside its irradiance: from wall texel (2, 2) the panel lies
// straight along -z, stored (128, 128, 0, 255); from texel (1, 2) along
// (1, 0, -1) / sqrt 2: (0.7071 x 127.5 + 127.5 = 217.7, 127.5, 37.3) rounded,
// length 1. The non-directional solve type leaves the texture alone.
TEST(GIPrecompute, TheDirectionalSolveWritesEachTexelsDirectionOfArrival)
{
    GIPrecomputeResult r;
    std::string error;
    ASSERT_TRUE(PrecomputeGISystem(WallAndPanel(), {}, r, error)) << error;
    for (int32_t solveType : {1, 0})
    {
        Enlighten::UpdateManagerProperties properties;
        properties.m_SolveType = solveType;
        Enlighten::MultithreadCpuUpdateManager kit(properties);
        TestUpdater irradiance(5), directions(5);
        TestTexture irradianceTexture(&irradiance), directionTexture(&directions);
        Enlighten::CpuSystem* cpu = kit.AllocateSystem(&r.input, nullptr, 1);
        cpu->SetSolutionSpace(kit.AllocateSystemSolutionSpace(&r.core, &irradianceTexture, &directionTexture,
                                                              Enlighten::kIrradianceOutputRGBM));
        ASSERT_TRUE(kit.AddSystem(cpu));
        Enlighten::SystemAlbedoData albedo;
        albedo.albedo.assign(20 * 4, 1.0f);
        albedo.emission.assign(20 * 4, 0.0f);
        albedo.emission[4 * 4] = 1.0f; // the panel's texel
        kit.SetSystemAlbedo(Geo::GeoGuid{1, 2}, albedo);
        kit.Update();
        auto texel = [&](int32_t t)
        { return std::vector<uint8_t>(&directions.texels[size_t(t) * 4], &directions.texels[size_t(t) * 4] + 4); };
        if (solveType == 1)
        {
            EXPECT_EQ(texel(2 * 5 + 2), (std::vector<uint8_t>{128, 128, 0, 255}));
            EXPECT_EQ(texel(2 * 5 + 1), (std::vector<uint8_t>{218, 128, 37, 255}));
            EXPECT_TRUE(cpu->GetSolutionSpace()->HasOutput(1));
        }
        else
        {
            EXPECT_EQ(texel(2 * 5 + 1), (std::vector<uint8_t>{0, 0, 0, 0}));
            EXPECT_FALSE(cpu->GetSolutionSpace()->HasOutput(1));
        }
    }
}
