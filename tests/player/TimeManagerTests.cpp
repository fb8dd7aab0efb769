#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/player/time/TimeManager.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlayerTestClasses(); }
    VirtualClock clock;
};

struct FrameExpectation
{
    double realSeconds; // real time since the previous frame
    double gameTime;    // frame clock after the update
    float delta;
    int fixedPasses; // true answers of AdvanceFixedStep in that frame
};

struct ClockCase
{
    const char* name;
    float timeScale;
    std::vector<FrameExpectation> frames;
};

// Runs the frames the way the player loop does: one update, then fixed
// passes until the fixed clock has caught up.
void RunClockCase(TimeManager& time, VirtualClock& clock, const ClockCase& c)
{
    time.ChangeTimeScale(c.timeScale);
    time.RestartClocks(true);
    for (size_t i = 0; i < c.frames.size(); ++i)
    {
        const FrameExpectation& f = c.frames[i];
        clock.Advance(f.realSeconds);
        time.Update();
        int passes = 0;
        while (time.AdvanceFixedStep())
        {
            ASSERT_TRUE(time.IsInsideFixedStep());
            EXPECT_FLOAT_EQ(time.GetDeltaTime(), time.GetFixedDeltaTime()) << "scripts see the fixed clock";
            ++passes;
            ASSERT_LT(passes, 100) << c.name;
        }
        EXPECT_FALSE(time.IsInsideFixedStep());
        EXPECT_NEAR(time.GetCurTime(), f.gameTime, 1e-6) << c.name << " frame " << i;
        EXPECT_FLOAT_EQ(time.GetDeltaTime(), f.delta) << c.name << " frame " << i;
        EXPECT_EQ(passes, f.fixedPasses) << c.name << " frame " << i;
        EXPECT_EQ(time.GetFrameCount(), static_cast<int>(i + 1));
    }
}

TEST_F(TimeManagerTest, FrameClockAndFixedPassesFollowRealTimeScaleAndLimits)
{
    const float third = 1.0f / 3.0f;
    const std::vector<ClockCase> cases = {
        // The first frame after a restart holds game time (its delta stays the
        // restart's 0.02) and still gets one fixed pass at fixed time 0; the
        // next is an after-pause step of exactly 0.02 x scale.
        {"scale 1", 1.0f, {{0.1, 0.0, 0.02f, 1}, {0.1, 0.02, 0.02f, 1}, {0.1, 0.12, 0.1f, 5}, {0.05, 0.17, 0.05f, 2}}},
        {"scale 2", 2.0f, {{0.1, 0.0, 0.02f, 1}, {0.1, 0.04, 0.04f, 2}, {0.1, 0.24, 0.2f, 10}}},
        // Real time beyond the maximum step is dropped: 2 s become 1/3 s.
        {"long frame", 1.0f, {{0.02, 0.0, 0.02f, 1}, {0.02, 0.02, 0.02f, 1}, {2.0, 0.02 + third, third, 16}}},
        // At scale 0 game time stands and no pass runs once caught up.
        {"scale 0", 0.0f, {{0.1, 0.0, 0.02f, 1}, {0.1, 0.0, 0.0f, 0}, {0.1, 0.0, 0.0f, 0}}},
    };
    for (const ClockCase& c : cases)
    {
        ScopedManager<TimeManager> time(kManagerTimeManager);
        RunClockCase(*time, clock, c);
    }
}

TEST_F(TimeManagerTest, ScaleZeroGivesFrameRateOneAndScaleOneTracksTheClockExactly)
{
    ScopedManager<TimeManager> time(kManagerTimeManager);
    time->ChangeTimeScale(0.0f);
    time->RestartClocks(true);
    for (int i = 0; i < 3; ++i)
    {
        clock.Advance(0.1);
        time->Update();
    }
    EXPECT_EQ(time->GetFrameClock().frameRate, 1.0f);

    // At scale 1 game time is the clock minus the start, without rounding
    // built up over many uneven frames.
    time->ChangeTimeScale(1.0f);
    time->RestartClocks(true);
    clock.Advance(0.01);
    time->Update();
    clock.Advance(0.01);
    time->Update(); // after-pause step: 0.02
    double expected = 0.02;
    for (int i = 0; i < 500; ++i)
    {
        const double step = 0.001 + 0.0007 * (i % 13);
        clock.Advance(step);
        expected += step;
        time->Update();
    }
    EXPECT_NEAR(time->GetCurTime(), expected, 1e-9);
}

TEST_F(TimeManagerTest, SmoothedDeltaStartsAtTheTrueDeltaThenWeighsOneFifthNew)
{
    ScopedManager<TimeManager> time(kManagerTimeManager);
    time->RestartClocks(true);
    clock.Advance(0.1);
    time->Update();
    clock.Advance(0.1);
    time->Update(); // after pause: the weight restarts after this frame
    clock.Advance(0.05);
    time->Update();
    EXPECT_FLOAT_EQ(time->GetSmoothDeltaTime(), 0.05f);
    clock.Advance(0.01);
    time->Update();
    // weight 0.2 -> 0.36, so the new delta counts 0.2 / 0.36.
    const float k = 0.2f / 0.36f;
    EXPECT_NEAR(time->GetSmoothDeltaTime(), 0.01f * k + 0.05f * (1.0f - k), 1e-6f);
}

TEST_F(TimeManagerTest, PauseAndSceneLoadMarkTheNextFrames)
{
    ScopedManager<TimeManager> time(kManagerTimeManager);
    time->RestartClocks(true);
    for (int i = 0; i < 3; ++i)
    {
        clock.Advance(0.1);
        time->Update();
    }
    const double before = time->GetCurTime();
    time->SetAfterPause();
    clock.Advance(5.0); // a long pause
    time->Update();
    EXPECT_NEAR(time->GetCurTime() - before, 0.02, 1e-6);

    time->ResetForSceneLoad();
    const double atLoad = time->GetCurTime();
    clock.Advance(0.1);
    time->Update(); // first frame: holds
    EXPECT_EQ(time->GetCurTime(), atLoad);
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.0, 1e-9);
    clock.Advance(0.1);
    time->Update(); // then an after-pause step
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.02, 1e-6);
}

TEST_F(TimeManagerTest, TimeScaleOutsideItsRangeIsReportedAndIgnored)
{
    ScopedManager<TimeManager> time(kManagerTimeManager);
    struct Case
    {
        float requested;
        float expected;
        bool reported;
    };
    const Case cases[] = {{0.5f, 0.5f, false}, {100.5f, 0.5f, true},
                          {-1.0f, 0.5f, true}, {std::numeric_limits<float>::quiet_NaN(), 0.5f, true},
                          {0.0f, 0.0f, false}, {100.0f, 100.0f, false}};
    for (const Case& c : cases)
    {
        LogCapture log;
        time->ChangeTimeScale(c.requested);
        EXPECT_EQ(time->GetTimeScale(), c.expected) << c.requested;
        EXPECT_EQ(log.Take(),
                  c.reported ? "Time.timeScale is out of range. Needs to be between 0 and 100.\n" : std::string())
            << c.requested;
    }
}

TEST_F(TimeManagerTest, ConsistencyCheckBringsStoredValuesIntoRange)
{
    struct Case
    {
        float fixed, maxDelta, maxParticle;
        float expectFixed, expectMaxDelta, expectMaxParticle;
    };
    const Case cases[] = {
        {0.0f, 0.3f, 0.03f, 0.0001f, 0.3f, 0.03f},
        {20.0f, 0.3f, 0.03f, 10.0f, 10.0f, 10.0f},
        {0.02f, 0.01f, 0.001f, 0.02f, 0.02f, 0.02f},
        {std::numeric_limits<float>::quiet_NaN(), 0.3f, 0.03f, 0.0001f, 0.3f, 0.03f},
    };
    for (const Case& c : cases)
    {
        ScopedManager<TimeManager> time(kManagerTimeManager);
        time->SetFixedDeltaTime(c.fixed);
        time->SetMaximumDeltaTime(c.maxDelta);
        time->SetMaximumParticleDeltaTime(c.maxParticle);
        time->CheckConsistency();
        EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), c.expectFixed) << c.fixed;
        EXPECT_FLOAT_EQ(time->GetMaximumDeltaTime(), c.expectMaxDelta) << c.fixed;
        EXPECT_FLOAT_EQ(time->GetMaximumParticleDeltaTime(), c.expectMaxParticle) << c.fixed;
    }
}
} // namespace
