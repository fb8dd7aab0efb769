// Light-probe proxy volumes: the grid's rules worked by hand (automatic
// resolution, sampling bounds, texel layout and values), the volume's bounds
// without renderers, the clamp to 32, the textures made again when the
// resolution changes, the light-probes-changed notice, and the stored form's
// damaged values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GI/probes/LightProbeProxyVolume.h"
#include "Runtime/GI/probes/LightProbeProxyVolumeManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/Texture3D.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
using gitest::LightFixture;

TEST(ProxyVolumeGrid, AutomaticResolutionPerAxis)
{
    const struct
    {
        float size, density;
        int32_t want;
    } cases[] = {
        // t = round(10 x 0.5) = 5, u = 8: 5 - 4 = 1 < 8 - 5 = 3, so 4.
        {10, 0.5f, 4},
        // t = 1, u = 1: 1 - 0.5 < 0 fails, so u = 1.
        {2, 0.5f, 1},
        // 0.5 rounds up to t = 1: 1.
        {1, 0.5f, 1},
        // t = 3, u = 4: 3 - 2 = 1 is not below 4 - 3 = 1: 4.
        {3, 1, 4},
        // t = 6, u = 8: 2 < 2 fails: 8.
        {6, 1, 8},
        // Density above 1 counts as 1: t = 10, u = 16: 2 < 6: 8.
        {10, 5, 8},
        // Density below 0.01 counts as 0.01: t = 10: 8.
        {1000, 0.001f, 8},
        // t = 0, u = 1: -0.5 < 1 gives 0, and below 2 gives 1.
        {0.2f, 1, 1},
        // t = 100, u = 128: 36 < 28 fails: 128 (the clamp to 32 comes later).
        {100, 1, 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeProxyVolumeAxisResolution(c.size, c.density), c.want) << c.size << " at " << c.density;
    // 10 x 2 x 1 at density 0.5: 4 x 1 x 1.
    EXPECT_EQ(ComputeProxyVolumeAxisResolution(2, 0.5f), 1);
    EXPECT_EQ(ClampProxyVolumeCustomResolution(1), 1);
    EXPECT_EQ(ClampProxyVolumeCustomResolution(0), 1);
    EXPECT_EQ(ClampProxyVolumeCustomResolution(-5), 1);
    EXPECT_EQ(ClampProxyVolumeCustomResolution(7), 7);
}

TEST(ProxyVolumeGrid, SamplingBoundsGrowOnlyForCornerProbesOnAxesOfMoreThanOnePoint)
{
    const AABB bounds(Vector3f(1, 2, 3), Vector3f(2, 1, 0.5f));
    const int32_t res[3] = {4, 1, 2};
    Vector3f c, e;
    // Corners: x by 4 / 3 (2.667), y with one point stays 1, z by 2 / 1.
    ComputeProxyVolumeSamplingBounds(bounds, res, kProxyVolumeProbesAtCellCorners, c, e);
    EXPECT_EQ(c, Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(e.x, 8.0f / 3.0f);
    EXPECT_FLOAT_EQ(e.y, 1.0f);
    EXPECT_FLOAT_EQ(e.z, 1.0f);
    // Centres: the bounds as they are.
    ComputeProxyVolumeSamplingBounds(bounds, res, kProxyVolumeProbesAtCellCenters, c, e);
    EXPECT_EQ(e, Vector3f(2, 1, 0.5f));
    // A grid of one point everywhere, probes at corners: not enlarged.
    const int32_t one[3] = {1, 1, 1};
    ComputeProxyVolumeSamplingBounds(bounds, one, kProxyVolumeProbesAtCellCorners, c, e);
    EXPECT_EQ(e, Vector3f(2, 1, 0.5f));
}

TEST(ProxyVolumeGrid, FourTexelsPerPointAcrossTheRow)
{
    // Resolution 3 x 2 x 2: a row is 12 texels; base = (z x 2 + y) x 12.
    const int32_t res[3] = {3, 2, 2};
    const struct
    {
        int32_t x, y, z;
        int32_t want[4];
    } cases[] = {
        {0, 0, 0, {0, 3, 6, 9}},
        {1, 1, 1, {37, 40, 43, 46}}, // base 36
        {2, 0, 1, {26, 29, 32, 35}}, // base 24
        {2, 1, 0, {14, 17, 20, 23}}, // base 12
    };
    for (const auto& c : cases)
    {
        int32_t got[4];
        ComputeProxyVolumeTexels(res, c.x, c.y, c.z, got);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], c.want[k]) << c.x << c.y << c.z << " texel " << k;
    }
}

TEST(ProxyVolumeGrid, TexelValuesAreTheChannelsL1AndL0ThenTheOcclusion)
{
    // Red: c0 1, c1 2, c2 3, c3 4, c6 0.5 -> (4, 2, 3, 0.5); green all
    // tens (10, 10, 10, 0); blue c0 = 7 alone (0, 0, 0, 7).
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.GetCoefficient(0, 0) = 1;
    sh.GetCoefficient(0, 1) = 2;
    sh.GetCoefficient(0, 2) = 3;
    sh.GetCoefficient(0, 3) = 4;
    sh.GetCoefficient(0, 6) = 0.5f;
    for (int k = 0; k < 9; ++k)
        sh.GetCoefficient(1, k) = 10;
    sh.GetCoefficient(2, 0) = 7;
    const Vector4f occlusion(0.1f, 0.2f, 0.3f, 0.4f);
    const int32_t texels[4] = {0, 2, 4, 6};
    float pixels[8 * 4];
    const float want[4][4] = {{4, 2, 3, 0.5f}, {10, 10, 10, 0}, {0, 0, 0, 7}, {0.1f, 0.2f, 0.3f, 0.4f}};
    for (bool rotated : {false, true})
    {
        std::memset(pixels, 0, sizeof pixels);
        WriteProxyVolumeTexels(pixels, texels, sh, occlusion, rotated);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i)
            {
                // Turned: the last value first, (0.5, 4, 2, 3) for red.
                const int slot = rotated ? (i + 1) % 4 : i;
                EXPECT_FLOAT_EQ(pixels[texels[k] * 4 + slot], want[k][i]) << rotated << " texel " << k << " " << i;
            }
        // The texels between are left alone.
        EXPECT_EQ(pixels[1 * 4], 0.0f);
    }
}

class ProxyVolumeFixture : public LightFixture
{
protected:
    LightProbeProxyVolume* MakeVolume(const Vector3f& position)
    {
        GameObject* go = MakeObject("volume", position);
        return static_cast<LightProbeProxyVolume*>(
            AddComponent(*go, &LightProbeProxyVolume::s_TypeRecord, nullptr, nullptr));
    }
    void TearDown() override
    {
        LightFixture::TearDown();
        // The destroyed volumes' textures go at the next update.
        UpdateLightProbeProxyVolumes();
    }
};

TEST_F(ProxyVolumeFixture, WithoutRenderersTheBoundsAreThePositionOrTheOrigin)
{
    LightProbeProxyVolume* volume = MakeVolume({3, -1, 2});
    ASSERT_EQ(GetLightProbeProxyVolumeManager().volumes.size(), 1u);
    // World mode: the position +- 0.5.
    volume->boundingBoxMode = kProxyVolumeAutomaticWorld;
    volume->UpdateBounds();
    EXPECT_EQ(volume->bounds.m_Center, Vector3f(3, -1, 2));
    EXPECT_EQ(volume->bounds.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    // Local mode: centre 0, extents 0.5, in the volume's own space.
    volume->boundingBoxMode = kProxyVolumeAutomaticLocal;
    volume->UpdateBounds();
    EXPECT_EQ(volume->bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(volume->bounds.m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    // Custom: the size halved about the origin, which the world-to-volume
    // matrix takes off: the world point (4, -1, 2) is 1 - 0.25 along x.
    volume->boundingBoxMode = kProxyVolumeCustomBounds;
    volume->customSize = {4, 2, 6};
    volume->customOrigin = {0.25f, 0, 0};
    volume->UpdateBounds();
    EXPECT_EQ(volume->bounds.m_Extent, Vector3f(2, 1, 3));
    const Vector3f inVolume = volume->GetWorldToVolumeMatrix().MultiplyPoint3({4, -1, 2});
    EXPECT_NEAR(inVolume.x, 0.75f, 1e-6f);
    EXPECT_NEAR(inVolume.y, 0.0f, 1e-6f);
    // Infinite custom size: taken once from the renderers (none: 1 about 0).
    const float inf = std::numeric_limits<float>::infinity();
    volume->customSize = {inf, inf, inf};
    volume->UpdateBounds();
    EXPECT_EQ(volume->customSize, Vector3f(1, 1, 1));
    EXPECT_EQ(volume->customOrigin, Vector3f(0, 0, 0));
}

TEST_F(ProxyVolumeFixture, TheResolutionIsHeldTo32AndTheTextureIs128By32By32)
{
    LightProbeProxyVolume* volume = MakeVolume({0, 0, 0});
    // No renderers, local mode: a size of 1 times the local scale. At
    // density 1: 100 -> 128, 40 -> 32 (8 < 24), 33 -> 32 (1 < 31); each held to 32.
    volume->GetGameObject().GetTransformPtr()->SetLocalScale({100, 40, 33});
    volume->UpdateBounds();
    volume->UpdateResolution();
    EXPECT_EQ(volume->resolution[0], 32);
    EXPECT_EQ(volume->resolution[1], 32);
    EXPECT_EQ(volume->resolution[2], 32);
    volume->UpdateTextures();
    for (InstanceID id : volume->shTextures)
    {
        auto* texture = dynamic_object_cast<Texture3D>(InstanceIDToObject(id));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 128);
        EXPECT_EQ(texture->GetDataHeight(), 32);
        EXPECT_EQ(texture->GetDataDepth(), 32);
        EXPECT_EQ(texture->GetFormat(), int32_t(kTexFormatARGBFloat));
        EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
    }
    // 10 x 2 x 1 at density 0.5 (custom bounds): 4 x 1 x 1.
    volume->boundingBoxMode = kProxyVolumeCustomBounds;
    volume->customSize = {10, 2, 1};
    volume->probeDensity = 0.5f;
    volume->GetGameObject().GetTransformPtr()->SetLocalScale({1, 1, 1});
    volume->UpdateBounds();
    volume->UpdateResolution();
    EXPECT_EQ(volume->resolution[0], 4);
    EXPECT_EQ(volume->resolution[1], 1);
    EXPECT_EQ(volume->resolution[2], 1);
}

TEST_F(ProxyVolumeFixture, ACustomResolutionChangeMakesBothTexturesAgainAndRecomputesTheHarmonics)
{
    LightProbeProxyVolume* volume = MakeVolume({0, 0, 0});
    volume->resolutionMode = kProxyVolumeCustomResolution;
    volume->customResolution[0] = 2;
    volume->customResolution[1] = volume->customResolution[2] = 1;
    volume->UpdateVolume(0, true);
    EXPECT_EQ(volume->dirty, 0);
    const InstanceID first[2] = {volume->shTextures[0], volume->shTextures[1]};
    ASSERT_NE(first[0], 0);
    ASSERT_NE(first[1], 0);
    EXPECT_EQ(dynamic_object_cast<Texture3D>(InstanceIDToObject(first[0]))->GetDataWidth(), 8);
    const int32_t current = volume->currentTexture;
    // Nothing changed: no recompute, the same texture current.
    volume->UpdateVolume(0, true);
    EXPECT_EQ(volume->currentTexture, current);

    volume->customResolution[0] = 4;
    volume->UpdateVolume(0, true);
    EXPECT_EQ(volume->dirty, 0);
    EXPECT_NE(volume->currentTexture, current);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NE(volume->shTextures[i], first[i]);
        EXPECT_EQ(InstanceIDToObject(first[i]), nullptr);
        auto* texture = dynamic_object_cast<Texture3D>(InstanceIDToObject(volume->shTextures[i]));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 16);
    }
    // The current texture holds the harmonics: no scene probes or settings
    // here, so zero light and the occlusion 1 (in the device's turned
    // order the occlusion stays (1, 1, 1, 1)).
    Texture3D* texture = volume->GetCurrentTexture();
    const float* pixels = reinterpret_cast<const float*>(texture->GetData());
    for (int x = 0; x < 4; ++x)
    {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(pixels[(k * 4 + x) * 4 + i], 0.0f) << x << " " << k;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixels[(3 * 4 + x) * 4 + i], 1.0f) << x;
    }
    // The render data: the texture, a texel 1 / 16 wide, the sampling
    // bounds (extents 0.5 x 4 / 3 along x) and local space.
    const LightProbeVolumeRecord r = volume->GetRenderData();
    EXPECT_EQ(r.shTexture.m_ID, texture->GetTextureID().m_ID);
    EXPECT_FLOAT_EQ(r.texelSize, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(r.extents.x, 0.5f * 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(r.extents.y, 0.5f);
    EXPECT_EQ(r.worldSpace, 1);
}

TEST_F(ProxyVolumeFixture, ChangedLightProbesMarkOnlyTheAutomaticVolumesDirty)
{
    LightProbeProxyVolume* automatic = MakeVolume({0, 0, 0});
    LightProbeProxyVolume* scripted = MakeVolume({5, 0, 0});
    scripted->refreshMode = kProxyVolumeRefreshViaScripting;
    automatic->dirty = scripted->dirty = 0;
    GetEngineEventCallbacks().lightProbesChanged().Invoke<>();
    EXPECT_EQ(automatic->dirty, 1);
    EXPECT_EQ(scripted->dirty, 0);
    // Without light probes in the scene the manager is off, and each volume
    // publishes the empty record (no texture yet).
    UpdateLightProbeProxyVolumes();
    const LightProbeProxyVolumeManager& manager = GetLightProbeProxyVolumeManager();
    EXPECT_FALSE(manager.enabled);
    ASSERT_EQ(manager.records.size(), 2u);
    EXPECT_TRUE(std::isinf(manager.records[1].extents.x));
    EXPECT_EQ(scripted->managerIndex, 1);
}

TEST_F(ProxyVolumeFixture, DamagedStoredValuesAreBroughtBackWithAMessage)
{
    LightProbeProxyVolume* volume = MakeVolume({0, 0, 0});
    volume->boundingBoxMode = 7;
    volume->refreshMode = -3;
    volume->resolutionMode = 9;
    volume->probePositionMode = 4;
    volume->customResolution[0] = 0;
    volume->customResolution[1] = 99;
    volume->probeDensity = std::numeric_limits<float>::quiet_NaN();
    volume->customSize = {std::numeric_limits<float>::quiet_NaN(), -2, std::numeric_limits<float>::infinity()};
    volume->customOrigin = {std::numeric_limits<float>::infinity(), 0, 0};
    // Through the stored form, as a damaged file would bring them.
    ObjectPtr<LightProbeProxyVolume> read = ::MakeObject<LightProbeProxyVolume>();
    read->Reset();
    ReadObject(*read, WriteObject(*volume));
    LogCapture log;
    read->CheckConsistency();
    EXPECT_EQ(read->boundingBoxMode, kProxyVolumeCustomBounds);
    EXPECT_EQ(read->refreshMode, kProxyVolumeRefreshAutomatic);
    EXPECT_EQ(read->resolutionMode, kProxyVolumeCustomResolution);
    EXPECT_EQ(read->probePositionMode, kProxyVolumeProbesAtCellCenters);
    EXPECT_EQ(read->customResolution[0], 1);
    EXPECT_EQ(read->customResolution[1], 32);
    EXPECT_EQ(read->probeDensity, 1.0f);
    // Not-a-number and negative sizes go back to 1; infinity means "from the renderers".
    EXPECT_EQ(read->customSize.x, 1.0f);
    EXPECT_EQ(read->customSize.y, 1.0f);
    EXPECT_TRUE(std::isinf(read->customSize.z));
    EXPECT_EQ(read->customOrigin.x, 0.0f);
    EXPECT_NE(log.Take().find("The light probe proxy volume had values out of range (bounding box mode, resolution "
                              "mode, refresh mode, probe position mode, resolution x, resolution y, probe density, "
                              "bounding box size, bounding box origin); they were brought back."),
              std::string::npos)
        << log.Take();
    // Sound values pass without a word.
    LogCapture quiet;
    read->CheckConsistency();
    EXPECT_EQ(quiet.Take(), "");
}
} // namespace
