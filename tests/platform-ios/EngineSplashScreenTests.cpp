// The splash screen's phases on a clock the test moves: disabled it is over
// before it starts; without a logo to show, the first advance starts the
// half-second fade-out; pausing freezes the phase clock.
#include <gtest/gtest.h>

#include "engine/core/time/EngineClock.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/platform-ios/EngineSplashScreen.h"
#include "engine/player/PlayerClasses.h"
#include "engine/player/settings/PlayerSettings.h"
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
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashScreenFinished());
    EXPECT_EQ(GetSplashScreenState(), 0);
}

TEST_F(EngineSplashScreenTest, WithoutALogoTheFadeOutFollowsAndLastsHalfASecond)
{
    // No engine logo in this process's resources and no logos configured: no
    // phase length is set, so the first advance ends the logo phase.
    EXPECT_TRUE(IsSplashScreenEnabled());
    EXPECT_FALSE(IsSplashScreenFinished());
    BeginSplashScreen();
    EXPECT_EQ(GetSplashScreenState(), 1);
    SetSeconds(0.1);
    EXPECT_FALSE(IsSplashScreenFinished());
    EXPECT_EQ(GetSplashScreenState(), 2);
    EXPECT_TRUE(IsSplashScreenFadingOut());
    SetSeconds(0.59);
    EXPECT_FALSE(IsSplashScreenFinished());
    SetSeconds(0.6);
    EXPECT_TRUE(IsSplashScreenFinished());
    EXPECT_EQ(GetSplashScreenState(), 3);
}

TEST_F(EngineSplashScreenTest, PausingFreezesTheFadeOut)
{
    BeginSplashScreen();
    SetSeconds(1.0);
    BeginSplashScreenFadeOut();
    SetSeconds(1.2);
    SetSplashScreenPaused(true);
    SetSeconds(5.0);
    EXPECT_FALSE(IsSplashScreenFinished()) << "paused: nothing advances";
    SetSplashScreenPaused(false);
    // 0.2 s of the fade had passed before the pause: 0.3 s remain.
    SetSeconds(5.29);
    EXPECT_FALSE(IsSplashScreenFinished());
    SetSeconds(5.31);
    EXPECT_TRUE(IsSplashScreenFinished());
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
