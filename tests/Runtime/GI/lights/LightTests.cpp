// The light component: copy on write of its shared data, the global light
// list it joins while enabled, its colour, and its stored form with the
// upgrades of older versions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/LightHaloList.h"
#include "engine/camera/flares/Flare.h"
#include "engine/camera/flares/FlareManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/Texture2D.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "zaltro/api.h"

namespace
{
// Older stored lights: the version is chosen per test.
int g_OldVersion = 1;

class OldLight : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(OldLight, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    OldLight(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(g_OldVersion);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        if (g_OldVersion > 2)
            transfer.Transfer(cookieSize, "m_CookieSize");
        if (writeLightmapped)
        {
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            transfer.Align();
        }
        transfer.Transfer(indirect, "m_IndirectIntensity");
        transfer.Transfer(temperature, "m_ColorTemperature");
    }
    int32_t type = kLightSpot;
    float intensity = 0.8f;
    float spotAngle = 30.0f;
    float cookieSize = 4.0f;
    bool writeLightmapped = false;
    bool lightmapped = false;
    float indirect = 0.25f;
    float temperature = 3000.0f;
};
} // namespace

ORVEX_DEFINE_OBJECT_CLASS(OldLight, "Light", "", 909, false, false)
ORVEX_IMPLEMENT_TRANSFERS(OldLight)

namespace
{
using gitest::LightFixture;

// An object listed under its instance id: destroying it takes it off the list
// too, so that no later test finds the freed object there.
struct DestroyListed
{
    void operator()(Object* o) const { Object::DestroyObject(o); }
};
template <typename T> using ListedPtr = std::unique_ptr<T, DestroyListed>;

ObjectPtr<Light> FreshLight()
{
    ObjectPtr<Light> light = MakeObject<Light>();
    light->Reset();
    return light;
}

TEST_F(LightFixture, AnEditWhileAnotherHolderKeepsTheRecordCopiesIt)
{
    Light* light = MakeLight(kLightPoint, {0, 0, 0});
    SharedLightData* held = light->GetSharedDataPtr();
    held->Retain();
    light->SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    // The held record is unchanged; the light has a record of its own.
    EXPECT_EQ(held->color.r, 1.0f);
    EXPECT_EQ(held->color.g, 1.0f);
    EXPECT_NE(light->GetSharedDataPtr(), held);
    EXPECT_EQ(light->GetSharedDataPtr()->GetRefCount(), 1);
    EXPECT_EQ(light->GetColor().g, 0.0f);
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
    // Sole holder: edits stay in place.
    SharedLightData* own = light->GetSharedDataPtr();
    light->SetIntensity(-2.0f);
    EXPECT_EQ(light->GetSharedDataPtr(), own);
    EXPECT_EQ(light->GetIntensity(), 0.0f);
    light->SetRange(-1.0f);
    EXPECT_EQ(light->GetRange(), 0.0f);
}

TEST_F(LightFixture, EnabledLightsAreListedInOrder)
{
    const size_t before = GetLightManager().size();
    Light* a = MakeLight(kLightPoint, {0, 0, 0});
    Light* b = MakeLight(kLightSpot, {1, 0, 0});
    ASSERT_EQ(GetLightManager().size(), before + 2);
    EXPECT_EQ(GetLightManager()[before], a);
    EXPECT_EQ(GetLightManager()[before + 1], b);
    a->SetEnabled(false);
    ASSERT_EQ(GetLightManager().size(), before + 1);
    EXPECT_EQ(GetLightManager()[before], b);
    a->SetEnabled(true);
    EXPECT_EQ(GetLightManager()[before + 1], a);
    // A listed light carries its transform: position (2, 3, 4) after a move.
    b->GetGameObjectPtr()->GetTransformPtr()->SetPosition({2, 3, 4});
    b->FlushTransformChanges();
    EXPECT_EQ(b->GetSharedData().renderData.positionOrDirection.y, 3.0f);
}

// The frame's scene-update step carries every moved light into its record,
// before any reader flushes it: (5, 6, 7) and (-1, 0, 2) after the moves.
TEST_F(LightFixture, TheScenesUpdateStepCarriesMovedLightsIntoTheirRecords)
{
    Light* a = MakeLight(kLightPoint, {0, 0, 0});
    Light* b = MakeLight(kLightSpot, {1, 0, 0});
    a->FlushTransformChanges();
    b->FlushTransformChanges();
    a->GetGameObjectPtr()->GetTransformPtr()->SetPosition({5, 6, 7});
    b->GetGameObjectPtr()->GetTransformPtr()->SetPosition({-1, 0, 2});
    EXPECT_EQ(a->GetSharedData().renderData.positionOrDirection.x, 0.0f);
    PrepareSceneForRender();
    const Vector4f pa = a->GetSharedData().renderData.positionOrDirection;
    const Vector4f pb = b->GetSharedData().renderData.positionOrDirection;
    EXPECT_EQ(pa.x, 5.0f);
    EXPECT_EQ(pa.y, 6.0f);
    EXPECT_EQ(pa.z, 7.0f);
    EXPECT_EQ(pb.x, -1.0f);
    EXPECT_EQ(pb.z, 2.0f);
}

// A test-held object that was given an instance id (as the frame tests'
// shaders are) leaves the instance map when its holder drops it, so a later
// walk of the map finds no freed object under that id.
TEST(TestHeldObjects, AnObjectGivenAnInstanceIdLeavesTheMapWhenItsHolderDropsIt)
{
    ObjectPtr<Light> light = FreshLight();
    Object::AssignNewInstanceID(light.get());
    const InstanceID id = light->GetInstanceID();
    ASSERT_NE(id, 0);
    ASSERT_EQ(GetInstanceIDMap().FindObject(id), light.get());
    light.reset();
    EXPECT_EQ(GetInstanceIDMap().FindObject(id), nullptr);
}

TEST(LightStoredForm, RoundTripInStoredOrder)
{
    ObjectPtr<Light> stored = FreshLight();
    SharedLightData& d = *stored->GetSharedDataPtr();
    d.type = kLightSpot;
    d.color = {0.25f, 0.5f, 0.75f, 1.0f};
    d.intensity = 1.5f;
    d.range = 7.0f;
    d.spotAngle = 45.0f;
    d.cookieSize = 3.0f;
    d.shadows.type = 2;
    d.shadows.strength = 0.5f;
    d.drawHalo = true;
    d.bakingOutput.lightmappingMask = 0x20002;
    d.renderMode = kLightRenderImportant;
    d.cullingMask = 0x00FF00FFu;
    d.lightmapping = kLightmappingMixed;
    d.areaSize = {2.0f, 3.0f};
    d.bounceIntensity = 0.5f;
    d.colorTemperature = 4000.0f;
    d.useColorTemperature = true;
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Behaviour 16; 4 + 16 + 4 x 4; shadows 28; cookie 12; halo 1 + 3;
    // baking 12; flare 12; 4 + 4 + 4; 8; 4 + 4; 1 + 3.
    EXPECT_EQ(bytes.size(), 16u + 36u + 28u + 12u + 4u + 12u + 12u + 12u + 8u + 8u + 4u);
    ObjectPtr<Light> loaded = FreshLight();
    SharedLightData* before = loaded->GetSharedDataPtr();
    before->Retain();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    // The read made the light's record its own first.
    EXPECT_EQ(before->type, kLightPoint);
    before->Release();
    const SharedLightData& l = loaded->GetSharedData();
    EXPECT_EQ(l.type, kLightSpot);
    EXPECT_EQ(l.color.b, 0.75f);
    EXPECT_EQ(l.intensity, 1.5f);
    EXPECT_EQ(l.range, 7.0f);
    EXPECT_EQ(l.spotAngle, 45.0f);
    EXPECT_EQ(l.cookieSize, 3.0f);
    EXPECT_EQ(l.shadows.type, 2);
    EXPECT_EQ(l.shadows.strength, 0.5f);
    EXPECT_TRUE(l.drawHalo);
    EXPECT_EQ(l.bakingOutput.lightmappingMask, 0x20002);
    EXPECT_EQ(l.renderMode, kLightRenderImportant);
    EXPECT_EQ(l.cullingMask, 0x00FF00FFu);
    EXPECT_EQ(l.lightmapping, kLightmappingMixed);
    EXPECT_EQ(l.areaSize.y, 3.0f);
    EXPECT_EQ(l.bounceIntensity, 0.5f);
    EXPECT_EQ(l.colorTemperature, 4000.0f);
    EXPECT_TRUE(l.useColorTemperature);
}

// A record cut short is reported once by the reader; what it did not hold
// reads as zeros, which the consistency check turns into a usable light.
TEST(LightStoredForm, ARecordCutShortIsReportedAndLeavesAUsableLight)
{
    ObjectPtr<Light> stored = FreshLight();
    stored->GetSharedDataPtr()->type = kLightSpot;
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Within the behaviour's header, within the colour, past the shadows.
    for (size_t keep : {size_t(8), size_t(30), size_t(90)})
    {
        ASSERT_LT(keep, bytes.size());
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
        ObjectPtr<Light> loaded = FreshLight();
        LogCapture log;
        ReadObject(*loaded, cut);
        loaded->CheckConsistency();
        EXPECT_NE(log.Take().find("is corrupted"), std::string::npos) << keep;
        const SharedLightData& d = loaded->GetSharedData();
        EXPECT_GE(d.type, 0) << keep;
        EXPECT_LE(d.type, 3) << keep;
        EXPECT_GE(d.intensity, 0.0f) << keep;
        EXPECT_GE(d.range, 0.0f) << keep;
        EXPECT_GE(d.spotAngle, 1.0f) << keep;
        EXPECT_LE(d.spotAngle, 179.0f) << keep;
        EXPECT_GE(d.shadows.strength, 0.0f) << keep;
        EXPECT_LE(d.shadows.strength, 1.0f) << keep;
    }
}

struct UpgradeCase
{
    int version;
    bool writeLightmapped, lightmapped;
    int32_t colorSpace;
    float wantIntensity, wantCookieSize;
    int32_t wantMask;
    float wantTemperature;
};

int32_t g_ColorSpace = 0;
int TestColorSpace()
{
    return g_ColorSpace;
}

TEST(LightStoredForm, OlderVersionsAreUpgraded)
{
    const UpgradeCase cases[] = {
        // Version 1: cookie size twice the spot angle, intensity doubled, no
        // temperature; without the lightmapped flag the light's non-zero mask
        // counts as lightmapped.
        {1, false, false, 0, 1.6f, 60.0f, 0x20002, 6570.0f},
        // Version 5 in a linear project: the doubled 1.6 goes to gamma.
        {5, false, false, 1, 1.2381744f, 4.0f, 0x20002, 6570.0f},
        // Version 6: intensity kept; the old lightmapped flag gives the baked mask.
        {6, true, true, 1, 0.8f, 4.0f, 0x20002, 6570.0f},
        {6, true, false, 0, 0.8f, 4.0f, 0, 6570.0f},
        // Version 7 drops the stored temperature; version 8 keeps it.
        {7, false, false, 0, 0.8f, 4.0f, 0x20002, 6570.0f},
        {8, false, false, 0, 0.8f, 4.0f, 0x20002, 3000.0f},
    };
    SetShaderColorSpaceQuery(&TestColorSpace);
    for (const UpgradeCase& c : cases)
    {
        g_OldVersion = c.version;
        g_ColorSpace = c.colorSpace;
        ObjectPtr<OldLight> old = MakeObject<OldLight>();
        old->writeLightmapped = c.writeLightmapped;
        old->lightmapped = c.lightmapped;
        const std::vector<uint8_t> bytes = WriteObject(*old);
        ObjectPtr<Light> light = FreshLight();
        light->GetSharedDataPtr()->bakingOutput.lightmappingMask = 0x20002;
        light->GetSharedDataPtr()->bakingOutput.occlusionMaskChannel = 2;
        ConvertRead(*light, BuildTree(*old), bytes);
        const SharedLightData& d = light->GetSharedData();
        EXPECT_NEAR(d.intensity, c.wantIntensity, 1e-5f) << c.version;
        EXPECT_EQ(d.cookieSize, c.wantCookieSize) << c.version;
        EXPECT_EQ(d.bakingOutput.lightmappingMask, c.wantMask) << c.version;
        EXPECT_EQ(d.bakingOutput.occlusionMaskChannel, c.version <= 6 ? -1 : 2) << c.version;
        EXPECT_EQ(d.colorTemperature, c.wantTemperature) << c.version;
        EXPECT_FALSE(d.useColorTemperature);
        // The former name of the bounce intensity reads into it.
        EXPECT_EQ(d.bounceIntensity, 0.25f) << c.version;
    }
    SetShaderColorSpaceQuery(nullptr);
}

} // namespace

namespace
{
// The scripts reach the colour through the two registered calls.
TEST_F(LightFixture, ScriptColourCallsAreRegisteredAndSetThroughTheLight)
{
    const void* get = ZaltroResolveInternalCall("OrvexEngine.Light::INTERNAL_get_color(OrvexEngine.Color&)");
    const void* set = ZaltroResolveInternalCall("OrvexEngine.Light::INTERNAL_set_color(OrvexEngine.Color&)");
    ASSERT_NE(get, nullptr);
    ASSERT_NE(set, nullptr);
    // What the setter does: the colour is stored and the derived colour follows
    // (linear 0.2140411 for 0.5, back to 0.5 for a gamma project's shaders).
    Light* light = MakeLight(kLightDirectional, {0, 0, 0});
    light->SetColor({0.5f, 0.25f, 1.0f, 1.0f});
    EXPECT_EQ(light->GetColor().g, 0.25f);
    EXPECT_NEAR(light->GetSharedData().finalColor.r, 0.2140411f, 1e-6f);
    EXPECT_NEAR(light->GetSharedData().renderData.color.r, 0.5f, 1e-5f);
}
} // namespace

namespace
{
// The consistency check drops cookies that do not suit the light.
TEST_F(LightFixture, CookiesThatDoNotSuitTheLightAreDropped)
{
    ListedPtr<Texture2D> square(CreateObjectFromCode<Texture2D>());
    ASSERT_TRUE(square->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, 1));
    ListedPtr<Texture2D> wide(CreateObjectFromCode<Texture2D>());
    ASSERT_TRUE(wide->InitTexture(128, 64, kTexFormatRGBA32, 0, 1, 1));
    ListedPtr<Cubemap> cube(CreateObjectFromCode<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0, 6, 1));
    struct Case
    {
        int32_t type;
        InstanceID cookie;
        bool kept;
    };
    const Case cases[] = {
        {kLightSpot, square->GetInstanceID(), true},      {kLightSpot, wide->GetInstanceID(), false},
        {kLightSpot, cube->GetInstanceID(), false},       {kLightPoint, square->GetInstanceID(), false},
        {kLightPoint, cube->GetInstanceID(), true},       {kLightDirectional, cube->GetInstanceID(), false},
        {kLightDirectional, wide->GetInstanceID(), true},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.cookie, 0);
        Light* light = MakeLight(c.type, {0, 0, 0});
        light->GetSharedDataPtr()->cookie = c.cookie;
        LogCapture log;
        light->CheckConsistency();
        light->RefreshDerivedState();
        EXPECT_EQ(light->GetSharedData().cookie, c.kept ? c.cookie : 0) << c.type;
        EXPECT_EQ(light->GetSharedData().hasCookie, c.kept) << c.type;
        // Only a spot light's cookie that is not square is reported.
        const bool reported = c.type == kLightSpot && c.cookie == wide->GetInstanceID();
        EXPECT_EQ(log.Take(),
                  reported ? std::string("Spotlight cookies must be square (width and height must be equal)\n") : "")
            << c.type;
    }
}

// A light that draws a halo registers one with its colour scaled by the
// scene's halo strength (sRGB-encoded) and a size of strength x range;
// disabled, it gives the halo back (handle 0) and holds no flare (-1).
TEST_F(LightFixture, AHaloFollowsTheLightAndGoesWhenItIsDisabled)
{
    Light* light = MakeLight(kLightPoint, {0, 0, 0});
    light->SetRange(4.0f);
    light->SetDrawHalo(true);
    ASSERT_NE(light->GetHaloHandle(), 0);
    const LightHalo* halo = GetLightHaloList().Find(light->GetHaloHandle());
    ASSERT_NE(halo, nullptr);
    const RenderSettings* settings = GetRenderSettings();
    const float s = settings ? settings->m_HaloStrength : 0.5f;
    // White at intensity 1 in gamma space, times the encoded strength.
    const float encoded = s <= 0.0031308f ? 12.92f * s : 1.055f * std::pow(s, 1.0f / 2.4f) - 0.055f;
    const int expected = int(encoded * 255.0f + 0.5f);
    EXPECT_NEAR(halo->color.r, expected, 1);
    EXPECT_NEAR(halo->color.g, expected, 1);
    EXPECT_NEAR(halo->color.a, expected, 1);
    EXPECT_FLOAT_EQ(halo->size, s * 4.0f);
    EXPECT_EQ(halo->layerMask, 1u);
    const int32_t handle = light->GetHaloHandle();
    light->SetEnabled(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(GetLightHaloList().Find(handle), nullptr);
    EXPECT_EQ(light->GetFlareHandle(), -1);
}

// A light with a flare asset registers a flare while it is enabled: its
// colour, layer bit, the layers that never hide it (1 and 2), and the
// scene's flare strength and fade speed, refreshed when the render settings
// apply; a light whose flare goes or that is disabled gives its record back.
TEST_F(LightFixture, LightsRegisterTheirFlaresWithTheScenesStrengthAndFadeSpeed)
{
    ListedPtr<Flare> flare(CreateObjectStorage<Flare>(kMemBaseObject, kCreateObjectForLoading));
    Object::AssignNewInstanceID(flare.get());
    flare->Reset();
    Light* sun = MakeLight(kLightDirectional, {0, 0, 0});
    sun->GetGameObject().SetLayer(4);
    sun->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(sun->GetFlareHandle(), -1);
    sun->SetFlare(flare->GetInstanceID());
    const int32_t handle = sun->GetFlareHandle();
    ASSERT_GE(handle, 0);
    const FlareRecord& record = FlareManager::Get().GetRecord(handle);
    EXPECT_EQ(record.flare, flare->GetInstanceID());
    EXPECT_EQ(record.directional, 1);
    EXPECT_EQ(record.layerMask, 1u << 4);
    EXPECT_EQ(record.ignoreLayers, 6u);
    EXPECT_FLOAT_EQ(record.color.g, 0.5f);
    // Without render settings: strength 1, fade speed 3.
    EXPECT_EQ(record.brightness, 1.0f);
    EXPECT_EQ(record.fadeSpeed, 3.0f);

    ObjectPtr<RenderSettings> settings = ::MakeObject<RenderSettings>();
    settings->Reset();
    settings->m_FlareStrength = 0.25f;
    settings->m_FlareFadeSpeed = 6.0f;
    SetGameManager(kManagerRenderSettings, settings.get());
    settings->Apply();
    EXPECT_EQ(FlareManager::Get().GetRecord(handle).brightness, 0.25f);
    EXPECT_EQ(FlareManager::Get().GetRecord(handle).fadeSpeed, 6.0f);
    SetGameManager(kManagerRenderSettings, nullptr);

    sun->SetEnabled(false);
    EXPECT_EQ(sun->GetFlareHandle(), -1);
    EXPECT_EQ(FlareManager::Get().GetRecord(handle).used, 0);
    sun->SetEnabled(true);
    EXPECT_EQ(sun->GetFlareHandle(), handle) << "the free record again";
    sun->SetFlare(0);
    EXPECT_EQ(sun->GetFlareHandle(), -1);
    EXPECT_EQ(FlareManager::Get().GetRecord(handle).used, 0);
}
} // namespace
