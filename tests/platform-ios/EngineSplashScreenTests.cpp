// The splash screen's phases on a clock the test moves: disabled it is over
// before it starts; without a logo to show, the first advance starts the
// half-second fade-out; pausing freezes the phase clock.
#include <gtest/gtest.h>

#include "engine/core/time/EngineClock.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/platform-ios/EngineSplashScreen.h"
#include "engine/player/PlayerClasses.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/textures/TexturesModule.h"
#include "tests/sprites/SpriteTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
uint64_t s_Nanoseconds = 0;
uint64_t TestClock()
{
    return s_Nanoseconds;
}
void SetSeconds(double seconds)
{
    s_Nanoseconds = uint64_t(seconds * 1e9) + 1000000000ull;
}

class EngineSplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSeconds(0);
        SetEngineClockSource(&TestClock);
        ReadEngineClock(); // the start sample: 0 s from here
        static bool s_Registered = false;
        if (!s_Registered)
        {
            s_Registered = true;
            // Logos are sprites over textures.
            RegisterTextureClasses();
            RegisterAllNativeClasses();
            RegisterPlayerClasses();
            TypeRegistry::BuildRuntimeTypeIndices();
            RegisterGameManagerClasses();
        }
        m_Settings = MakeObject<PlayerSettings>();
        m_Settings->UpdateRuntimeTypeIndex();
        m_Settings->Reset();
        SetGameManager(kManagerPlayerSettings, m_Settings.get());
        ASSERT_EQ(GetPlayerSettingsIfExists(), m_Settings.get());
        ResetSplashScreen();
    }
    void TearDown() override
    {
        ResetSplashScreen();
        SetGameManager(kManagerPlayerSettings, nullptr);
        SetEngineClockSource(nullptr);
    }
    ObjectPtr<PlayerSettings> m_Settings;
};

TEST_F(EngineSplashScreenTest, DisabledIsFinishedWithoutStarting)
{
    m_Settings->m_SplashScreen.m_ShowOrvexSplashScreen = false;
    EXPECT_FALSE(SplashSequenceIsEnabled());
    EXPECT_TRUE(SplashSequenceUpdate());
    EXPECT_EQ(GetSplashScreenState(), 0);
}

TEST_F(EngineSplashScreenTest, WithoutALogoTheFadeOutFollowsAndLastsHalfASecond)
{
    // No engine logo in this process's resources and no logos configured: no
    // phase length is set, so the first advance ends the logo phase.
    EXPECT_TRUE(SplashSequenceIsEnabled());
    EXPECT_FALSE(SplashSequenceUpdate());
    BeginSplashSequence();
    EXPECT_EQ(GetSplashScreenState(), 1);
    SetSeconds(0.1);
    EXPECT_FALSE(SplashSequenceUpdate());
    EXPECT_EQ(GetSplashScreenState(), 2);
    EXPECT_TRUE(SplashSequenceIsFading());
    SetSeconds(0.59);
    EXPECT_FALSE(SplashSequenceUpdate());
    SetSeconds(0.6);
    EXPECT_TRUE(SplashSequenceUpdate());
    EXPECT_EQ(GetSplashScreenState(), 3);
}

TEST_F(EngineSplashScreenTest, PausingFreezesTheFadeOut)
{
    BeginSplashSequence();
    SetSeconds(1.0);
    SplashSequenceBeginFadeOut();
    SetSeconds(1.2);
    SplashSequenceHoldClock(true);
    SetSeconds(5.0);
    EXPECT_FALSE(SplashSequenceUpdate()) << "paused: nothing advances";
    SplashSequenceHoldClock(false);
    // 0.2 s of the fade had passed before the pause: 0.3 s remain.
    SetSeconds(5.29);
    EXPECT_FALSE(SplashSequenceUpdate());
    SetSeconds(5.31);
    EXPECT_TRUE(SplashSequenceUpdate());
}
} // namespace

namespace
{
TEST_F(EngineSplashScreenTest, BackgroundColourLeansAwayFromTheLogoStyle)
{
    struct Case
    {
        int32_t style;
        float opacity;
        ColorRGBAf given, expected;
    } cases[] = {
        // Light logos darken a bright colour: k = (1 - 0.5 / 0.8) = 0.375.
        {1, 1.0f, {0.8f, 0.4f, 0.2f, 1}, {0.5f, 0.25f, 0.125f, 1}},
        // Dark logos lighten a dim colour: k = (1 - 0.5 / 0.8) x 0.5 = 0.1875.
        {0, 0.5f, {0.2f, 0.4f, 0.6f, 1}, {0.35f, 0.5125f, 0.675f, 1}},
        // Already light enough for dark logos, or no overlay: as given.
        {0, 1.0f, {0.9f, 0.9f, 0.9f, 1}, {0.9f, 0.9f, 0.9f, 1}},
        {1, 0.0f, {0.8f, 0.4f, 0.2f, 1}, {0.8f, 0.4f, 0.2f, 1}},
    };
    for (const Case& c : cases)
    {
        m_Settings->m_SplashScreen.m_SplashScreenLogoStyle = c.style;
        m_Settings->m_SplashScreen.m_SplashScreenOverlayOpacity = c.opacity;
        m_Settings->m_SplashScreen.m_SplashScreenBackgroundColor = c.given;
        const ColorRGBAf got = GetSplashBackgroundColor(640, 480);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.style << " " << c.opacity;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f);
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f);
    }
}
} // namespace

namespace
{
// The splash with the engine's logo sprite among the builtin resources (a
// 64 x 32 picture: aspect 2) and logos of the game's own.
class EngineSplashLogoTest : public EngineSplashScreenTest
{
protected:
    void SetUp() override
    {
        EngineSplashScreenTest::SetUp();
        if (!GetPersistentManagerPtr())
        {
            CreatePersistentManager();
            m_OwnPersistentManager = true;
        }
        m_EngineTexture = MakeTexture(64, 32);
        m_Atlas = MakeTexture(64, 64);
        m_Logo = MakeLive<Sprite>();
        DestroyBuiltinResourceTable();
        CreateBuiltinResourceTable();
        BuiltinResourceTable& table = *GetBuiltinResourceTable();
        table.RegisterAll();
        const InstanceID id = table.FindInstanceID(&Sprite::s_TypeRecord, "OrvexSplash-cube.png");
        ASSERT_NE(id, 0);
        m_EngineLogo = static_cast<Sprite*>(Object::ProduceFromFactory(&Sprite::s_TypeRecord, &Sprite::s_TypeRecord, id,
                                                                       kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_EngineLogo, nullptr);
        m_EngineLogo->Initialize(m_EngineTexture.get(), Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(),
                                 false, 100, -1, nullptr, nullptr);
        // The game's logo: the top-right quarter of a 64 x 64 atlas.
        m_Logo->Initialize(m_Atlas.get(), Rectf(32, 32, 32, 32), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 100, -1,
                           nullptr, nullptr);
    }
    void TearDown() override
    {
        ResetSplashScreen();
        if (m_EngineLogo)
            Object::DeleteObject(m_EngineLogo);
        DestroyBuiltinResourceTable();
        CreateBuiltinResourceTable();
        if (m_OwnPersistentManager)
            DestroyPersistentManager();
        EngineSplashScreenTest::TearDown();
    }
    void ShowLogo(float duration)
    {
        SplashScreenLogo entry;
        entry.logo.id = m_Logo->GetInstanceID();
        entry.duration = duration;
        m_Settings->m_SplashScreen.m_SplashScreenLogos = {entry};
    }
    LivePtr<Texture2D> m_EngineTexture, m_Atlas;
    LivePtr<Sprite> m_Logo;
    Sprite* m_EngineLogo = nullptr;
    bool m_OwnPersistentManager = false;
};

TEST_F(EngineSplashLogoTest, ASpriteLogoDrawsItsRectangleOfItsAtlas)
{
    ShowLogo(3.0f);
    BeginSplashSequence();
    const SplashLogoView logo = GetSplashLogoView();
    EXPECT_EQ(logo.texture, m_Atlas.get());
    EXPECT_FLOAT_EQ(logo.uv.x, 0.5f);
    EXPECT_FLOAT_EQ(logo.uv.y, 0.5f);
    EXPECT_FLOAT_EQ(logo.uv.width, 0.5f);
    EXPECT_FLOAT_EQ(logo.uv.height, 0.5f);
    EXPECT_FLOAT_EQ(logo.aspect, 1.0f);
    EXPECT_EQ(logo.phaseDuration, 3.0);

    // Without a logo of its own the engine's sprite shows alone: its
    // texture, the whole of it, aspect 2, for 2 s.
    ResetSplashScreen();
    m_Settings->m_SplashScreen.m_SplashScreenLogos.clear();
    BeginSplashSequence();
    const SplashLogoView engine = GetSplashLogoView();
    EXPECT_EQ(engine.texture, m_EngineTexture.get());
    EXPECT_FLOAT_EQ(engine.uv.width, 1.0f);
    EXPECT_FLOAT_EQ(engine.uv.height, 1.0f);
    EXPECT_FLOAT_EQ(engine.aspect, 2.0f);
    EXPECT_EQ(engine.phaseDuration, 2.0);
}

TEST_F(EngineSplashLogoTest, LogosLastAtLeastTwoSecondsAndFadeOverTheirEdges)
{
    // A logo with duration 0.5 is shown for 2 s.
    ShowLogo(0.5f);
    BeginSplashSequence();
    SetSeconds(1.99);
    EXPECT_FALSE(SplashSequenceUpdate());
    EXPECT_EQ(GetSplashScreenState(), 1);
    SetSeconds(2.0);
    EXPECT_FALSE(SplashSequenceUpdate());
    EXPECT_EQ(GetSplashScreenState(), 2) << "the fade-out follows the only logo";

    // A logo shown for 3 s fades in over its first 0.8 s and out over its last 0.8 s.
    struct Row
    {
        double now, alpha;
    };
    const Row rows[] = {{0.0, 0.0}, {0.4, 0.5}, {0.8, 1.0}, {1.5, 1.0}, {2.2, 1.0}, {2.6, 0.5}, {3.0, 0.0}};
    for (const Row& row : rows)
        EXPECT_NEAR(SplashLogoAlpha(row.now, 0.0, 3.0), row.alpha, 1e-9) << "at " << row.now << " s";
}

TEST_F(EngineSplashLogoTest, APortraitScreenWithOnlyALandscapeBackgroundCropsTheLandscapePicture)
{
    SplashScreenSettings& s = m_Settings->m_SplashScreen;
    s.m_SplashScreenBackgroundLandscape.id = m_Atlas->GetInstanceID();
    s.m_SplashScreenBackgroundLandscapeAspect = 1.5f;
    s.m_SplashScreenBackgroundLandscapeUvs = Rectf(0, 0, 1, 1);
    s.m_SplashScreenBackgroundPortraitAspect = 0.5f;
    s.m_SplashScreenBackgroundPortraitUvs = Rectf(0.1f, 0.1f, 0.2f, 0.2f);
    // 480 x 640 at aspect 1.5: f = 960 is wider than the screen, so the
    // picture is cropped to half its width, centred.
    Rectf uv;
    EXPECT_EQ(GetSplashBackground(480, 640, &uv), m_Atlas.get());
    EXPECT_FLOAT_EQ(uv.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.y, 0.0f);
    EXPECT_FLOAT_EQ(uv.width, 0.5f);
    EXPECT_FLOAT_EQ(uv.height, 1.0f);
    const ColorRGBAf white = GetSplashBackgroundColor(480, 640);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
}
} // namespace
