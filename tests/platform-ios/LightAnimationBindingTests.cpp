// Clips reach a light's values by their stored names through the animation
// module's binding of slot 25: the clip builder's lookup, a curve bound to
// the light on a game object, the setters' clamps and copy on write, and
// names that bind nothing.
#include <gtest/gtest.h>

#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/lights/Light.h"
#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/platform-ios/LightAnimationBinding.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "tests/support/LogCapture.h"

namespace
{
struct Fixture
{
    AnimationBindingCache cache;
    GameObject* go = nullptr;
    Light* light = nullptr;
    Fixture()
    {
        if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
            RegisterAllNativeClasses();
        if (TypeRegistry::FindByClassID(Light::kClassID) == nullptr)
            RegisterGIModule();
        // Cookies are textures.
        if (TypeRegistry::FindByName("Texture2D", false) == nullptr)
        {
            RegisterTextureClasses();
            RegisterAllNativeClasses();
        }
        TypeRegistry::BuildRuntimeTypeIndices();
        cache.RegisterCustomBinding(&Light::s_TypeRecord, kLightAnimationBinding, &GetLightAnimationBinding());
        go = CreateGameObject("Lamp", "Transform", "Light", nullptr);
        light = go->QueryComponent<Light>();
    }
    ~Fixture() { DestroyObjectWithChecks(go); }
    // A float curve on `name`, bound to the light through its game object.
    bool Bind(const char* name, BoundValue& value)
    {
        GenericBinding b;
        b.typeID = Light::kClassID;
        if (!cache.GenerateCustomBinding(Light::kClassID, name, false, b))
            return false;
        EXPECT_EQ(b.customType, kLightAnimationBinding) << name;
        return cache.BindFloatValue(b, *go->GetTransformPtr(), value);
    }
};

TEST(LightAnimationBinding, CurvesWriteAndReadEachValue)
{
    Fixture f;
    ASSERT_NE(f.light, nullptr);
    f.light->SetType(kLightSpot);
    struct Case
    {
        const char* name;
        float written, read;
    };
    // What each setter keeps: negative intensity and a range not above 0
    // become 0; a spot angle past 179 is brought back to it; the shadow
    // values are kept as they come; the halo and the temperature read 0 or 1.
    const Case cases[] = {
        {"m_Color.r", 0.25f, 0.25f},
        {"m_Color.a", 0.5f, 0.5f},
        {"m_Intensity", 2.5f, 2.5f},
        {"m_Intensity", -2.0f, 0.0f},
        {"m_Range", 7.0f, 7.0f},
        {"m_Range", -1.0f, 0.0f},
        {"m_SpotAngle", 200.0f, 179.0f},
        {"m_CookieSize", 3.0f, 3.0f},
        {"m_Shadows.m_Strength", 0.75f, 0.75f},
        {"m_Shadows.m_Bias", 0.125f, 0.125f},
        {"m_Shadows.m_NormalBias", 0.5f, 0.5f},
        {"m_Shadows.m_NearPlane", 0.3f, 0.3f},
        {"m_DrawHalo", 0.5f, 1.0f},
        {"m_DrawHalo", 0.0005f, 0.0f},
        {"m_ColorTemperature", 0.7f, 1.0f},
        {"m_ColorTemperature", 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        BoundValue value;
        ASSERT_TRUE(f.Bind(c.name, value)) << c.name;
        SetBoundFloat(value, c.written);
        EXPECT_EQ(GetBoundFloat(value), c.read) << c.name << " " << c.written;
    }
    const SharedLightData& d = f.light->GetSharedData();
    EXPECT_EQ(d.color.r, 0.25f);
    EXPECT_EQ(d.color.a, 0.5f);
    EXPECT_EQ(d.spotAngle, 179.0f);
    EXPECT_EQ(d.shadows.nearPlane, 0.3f);
    EXPECT_FALSE(d.drawHalo);
    EXPECT_EQ(d.colorTemperature, 0.0f);
}

TEST(LightAnimationBinding, AnAreaLightsRangeReadsItsReachAndAHeldRecordIsNotWritten)
{
    Fixture f;
    BoundValue range;
    ASSERT_TRUE(f.Bind("m_Range", range));
    // A fresh area light (intensity 1, 1 x 1) reaches 7.0533676.
    f.light->SetType(kLightArea);
    EXPECT_FLOAT_EQ(GetBoundFloat(range), 7.0533676f);
    // A record another holder keeps is copied before the write.
    f.light->SetType(kLightPoint);
    SharedLightData* held = f.light->GetSharedDataPtr();
    held->Retain();
    BoundValue intensity;
    ASSERT_TRUE(f.Bind("m_Intensity", intensity));
    SetBoundFloat(intensity, 3.0f);
    EXPECT_NE(f.light->GetSharedDataPtr(), held);
    EXPECT_EQ(held->intensity, 1.0f);
    EXPECT_EQ(f.light->GetIntensity(), 3.0f);
    held->Release();
}

// A curve on the spot angle or the cookie size checks the light as it
// writes: a spot light's cookie that is not square is reported once and
// dropped, and the light goes on without it.
TEST(LightAnimationBinding, AngleAndCookieSizeCurvesDropACookieThatIsNotSquare)
{
    for (const char* name : {"m_SpotAngle", "m_CookieSize"})
    {
        SCOPED_TRACE(name);
        Fixture f;
        f.light->SetType(kLightSpot);
        Texture2D* wide = CreateObjectFromCode<Texture2D>();
        ASSERT_TRUE(wide->InitTexture(128, 64, kTexFormatRGBA32, 0, 1, 1));
        f.light->GetSharedDataPtr()->cookie = wide->GetInstanceID();
        f.light->RefreshDerivedState();
        ASSERT_TRUE(f.light->GetSharedData().hasCookie);
        BoundValue value;
        ASSERT_TRUE(f.Bind(name, value));
        LogCapture log;
        SetBoundFloat(value, 45.0f);
        SetBoundFloat(value, 50.0f);
        EXPECT_EQ(log.Take(), "Spotlight cookies must be square (width and height must be equal)\n");
        EXPECT_EQ(f.light->GetSharedData().cookie, 0);
        EXPECT_FALSE(f.light->GetSharedData().hasCookie);
        EXPECT_EQ(GetBoundFloat(value), 50.0f);
        Object::DestroyObject(wide);
    }
}

TEST(LightAnimationBinding, NamesNoPropertyAndReferenceCurvesBindNothing)
{
    Fixture f;
    GenericBinding b;
    b.typeID = Light::kClassID;
    EXPECT_FALSE(f.cache.GenerateCustomBinding(Light::kClassID, "m_Color.x", false, b));
    EXPECT_FALSE(f.cache.GenerateCustomBinding(Light::kClassID, "m_Intensity", true, b));
}
} // namespace
