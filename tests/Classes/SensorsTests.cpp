// Motion sensors and game controllers as the shell reports them to the engine.
#include "Classes/ShellApi.h"
#include "Classes/iPhone_Sensors.h"
#include "platform/darwin/Clock.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sensors/Controller.h"
#include "platform/sensors/MotionManager.h"
#include "platform/sensors/MotionTypes.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;

// Sensor and controller state outlives a single test, so it is cleared on both sides of each one.
// The host is kept as a member and therefore lives until the fixture is destroyed.
class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = MakeShellHost();
        ResetSensorsForTests();
        plat::sensors::Controller::DisconnectAll();
        plat::sensors::ResetMotionWorld();
        // Comes last so that calls logged during the set-up do not appear in a test's log.
        fake_engine::Reset();
    }
    void TearDown() override
    {
        ResetSensorsForTests();
        plat::sensors::Controller::DisconnectAll();
    }
    std::unique_ptr<plat::host::HeadlessHost> host;
};

// Matches the whole logged string, arguments included, and says nothing about position or number
// of occurrences.
bool Has(const Calls& calls, const std::string& c)
{
    return std::find(calls.begin(), calls.end(), c) != calls.end();
}

// With input (1, 2), orientation 2 negates both parts to (-1, -2), 3 maps (x, y) to (-y, x) giving
// (-2, 1), and 4 maps it to (y, -x) giving (2, -1). Values such as 0 and 7 leave the vector as it
// is. A negative zero compares equal to 0, so rows with a zero part accept either sign.
TEST(SensorOrientation, VectorsTurnWithTheContentOrientation)
{
    struct Case
    {
        int orientation;
        float x, y, wantX, wantY;
    } cases[] = {
        {1, 1, 0, 1, 0},  {0, 1, 2, 1, 2},  {2, 1, 0, -1, 0}, {2, 1, 2, -1, -2},
        {3, 1, 2, -2, 1}, {4, 1, 0, 0, -1}, {4, 1, 2, 2, -1}, {7, 1, 2, 1, 2},
    };
    for (const Case& c : cases)
    {
        float x = c.x, y = c.y;
        OrientSensorVector(c.orientation, x, y);
        EXPECT_EQ(x, c.wantX) << "orientation " << c.orientation;
        EXPECT_EQ(y, c.wantY) << "orientation " << c.orientation;
    }
}

// Orientations 2, 3 and 4 add 180, 90 and 270 degrees, wrapped at 360. A heading of 350 thus gives
// 530 - 360 = 170, 440 - 360 = 80 and 620 - 360 = 260.
TEST(SensorOrientation, HeadingsAndAttitudeCorrection)
{
    struct Case
    {
        int orientation;
        double heading, want;
    } headings[] = {{1, 350, 350}, {2, 350, 170}, {3, 350, 80}, {4, 350, 260}, {3, 10, 100}, {0, 0, 0}};
    for (const Case& c : headings)
        EXPECT_DOUBLE_EQ(OrientHeading(c.orientation, c.heading), c.want) << "orientation " << c.orientation;

    // The function fills four floats with the scalar part last, so the identity is 0 0 0 1.
    // Orientation 3 is a quarter turn about z, which is why both non-zero parts have the size of
    // sin 45 degrees. The unknown orientation 9 gives the identity.
    float q[4];
    OrientationQuaternion(3, q);
    EXPECT_FLOAT_EQ(q[2], 0.70710677f);
    EXPECT_FLOAT_EQ(q[3], -0.70710677f);
    OrientationQuaternion(9, q);
    EXPECT_EQ(std::vector<float>(q, q + 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(SensorsTest, PerFrameValuesWithoutGyroscopeAreZeroAndIdentity)
{
    ShellSensorsInit();
    ShellSensorsUpdate();
    const Calls calls = fake_engine::Calls();
    EXPECT_TRUE(Has(calls, "EngineStoreGyroRate[0 0 0]"));
    EXPECT_TRUE(Has(calls, "EngineStoreGravity[0 0 0]"));
    EXPECT_TRUE(Has(calls, "EngineStoreUserAcceleration[0 0 0]"));
    // No content orientation yet: the identity correction.
    EXPECT_TRUE(Has(calls, "EngineStoreAttitude[0 0 0 1]"));
    EXPECT_FALSE(ShellIsHeadingAvailable());
}

// Zero and negative frequencies must leave the accelerometer off, while positive ones set the
// sampling rate.
TEST_F(SensorsTest, AccelerometerRunsOnlyWithAFrequency)
{
    struct Case
    {
        int frequency;
        bool samples;
    } cases[] = {{0, false}, {-3, false}, {60, true}, {30, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        // The manager survives a repeated start, so without this reset a row would go on with the
        // manager of the row before it.
        ResetSensorsForTests();
        fake_engine::Reset();
        fake_engine::Get().accelerometerFrequency = c.frequency;
        plat::sensors::SetAcceleration({0.5, -1, 0.25});
        ShellSensorsInit();
        // A second start keeps the manager and does not start it again.
        ShellSensorsInit();
        // Samples are delivered for a window of 0.1 seconds: about 6 at 60 Hz and 3 at 30 Hz. The
        // tolerance of 1 below allows for a sample falling on the edge of the window.
        const double start = plat::darwin::SystemUptime();
        plat::sensors::DeliverMotionSamples(start + 0.1);
        const Calls samples = fake_engine::CallsStartingWith("EngineQueueAccelerometerSample");
        if (!c.samples)
        {
            EXPECT_TRUE(samples.empty());
            continue;
        }
        // One sample per 1/f seconds, each reported as sensed in portrait.
        EXPECT_NEAR(double(samples.size()), 0.1 * c.frequency, 1.0);
        // Stops the test before front() is called on an empty vector, since the count check above
        // records a failure but carries on.
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.front(), "EngineQueueAccelerometerSample[0.5 -1 0.25]");
    }
}

// A controller slot's buttons and axes as the script sets them.
struct PadInput
{
    // Counted from 0, while the engine's joystick numbers start at 1: slot 1 is reported as
    // joystick 2.
    int slot;
    // A bit mask, so profiles can be combined, as the motion row does with the extended one.
    unsigned profiles;
    std::vector<std::pair<std::string, float>> buttons;
    std::vector<std::pair<std::string, float>> axes;
};

// Upward input is positive on the pad and negative at the engine: lefty 0.75 arrives as -0.75 on
// axis 1, and d-pad up as -1. A trigger at 0.25 is reported as an axis value while its key stays
// released. A key without a joystick number combines the pads, so button 14 held on the second pad
// sets it even though joystick 1 reports 0.
TEST_F(SensorsTest, ControllersReportAxesButtonsAndAggregatedKeys)
{
    struct Case
    {
        const char* name;
        std::vector<PadInput> pads;
        // Calls that must be in the log, in any order. The motion row lists axis 15 twice, with 1
        // from the X button and 0 from gravity, because both reports are logged.
        Calls present;
        Calls absent;
    } cases[] = {
        {"A on the second extended pad",
         {{0, plat::sensors::kProfileExtended, {}, {}}, {1, plat::sensors::kProfileExtended, {{"A", 1}}, {}}},
         {"EngineReportKeyState(joystick 2 button 14,1)", "EngineReportKeyState(joystick button 14,1)",
          "EngineReportControllerAxis(2,14)[1]", "EngineReportKeyState(joystick 1 button 14,0)"},
         {}},
        {"sticks with y turned down",
         {{0, plat::sensors::kProfileExtended, {{"righttrigger", 0.25f}}, {{"leftx", 0.5f}, {"lefty", 0.75f}}}},
         {"EngineReportControllerAxis(1,0)[0.5]", "EngineReportControllerAxis(1,1)[-0.75]",
          "EngineReportControllerAxis(1,11)[0.25]", "EngineReportKeyState(joystick 1 button 11,0)"},
         {}},
        {"standard pad: d-pad axes, no triggers",
         {{0, plat::sensors::kProfileStandard, {{"up", 1}, {"X", 1}}, {}}},
         {"EngineReportControllerAxis(1,1)[-1]", "EngineReportKeyState(joystick 1 button 4,1)",
          "EngineReportKeyState(joystick 1 button 15,1)", "EngineReportKeyState(joystick button 4,1)"},
         {"EngineReportControllerAxis(1,10)[0]", "EngineReportControllerAxis(1,11)[0]",
          "EngineReportControllerAxis(1,2)[0]"}},
        {"motion profile overwrites axis 15 with gravity x",
         {{0, plat::sensors::kProfileExtended | plat::sensors::kProfileMotion, {{"X", 1}}, {}}},
         {"EngineReportControllerAxis(1,15)[1]", "EngineReportControllerAxis(1,15)[0]",
          "EngineReportControllerAxis(1,16)[-1]", "EngineReportControllerAxis(1,27)[1]"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the pads of the previous row, which would otherwise add their own reports.
        plat::sensors::Controller::DisconnectAll();
        for (const PadInput& p : c.pads)
        {
            ASSERT_TRUE(plat::sensors::Controller::Connect(p.slot, p.profiles));
            for (const auto& [name, v] : p.buttons)
                ASSERT_TRUE(plat::sensors::Controller::SetButton(p.slot, name, v));
            for (const auto& [name, v] : p.axes)
                ASSERT_TRUE(plat::sensors::Controller::SetAxis(p.slot, name, v));
        }
        // Clears the log just before the update, so that the count of 17 below covers one frame.
        fake_engine::Reset();
        ShellPadsUpdate();
        const Calls calls = fake_engine::Calls();
        for (const std::string& want : c.present)
            EXPECT_TRUE(Has(calls, want)) << want;
        for (const std::string& not_ : c.absent)
            EXPECT_FALSE(Has(calls, not_)) << not_;
        // Every frame ends with the 17 aggregated keys.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& s)
                                { return s.rfind("EngineReportKeyState(joystick button ", 0) == 0; }),
                  17);
    }
}

// Pause arrives as presses rather than as a held state, and the update turns the presses since the
// last frame into one up or down value.
TEST_F(SensorsTest, PauseButtonShowsForOneFrameAndTwoPressesCancel)
{
    ASSERT_TRUE(plat::sensors::Controller::Connect(0, plat::sensors::kProfileExtended));
    ShellPadsUpdate(); // set-up; hands out the pause handler
    // An odd number of presses reads as down and an even number as up: 1 gives 1, 2 gives 0, 3
    // gives 1. The step without presses follows a pressed frame and shows that the button is
    // released again by itself.
    struct Step
    {
        int presses;
        int down;
    } steps[] = {{1, 1}, {0, 0}, {2, 0}, {3, 1}};
    for (const Step& s : steps)
    {
        for (int i = 0; i < s.presses; ++i)
            ASSERT_TRUE(plat::sensors::Controller::PressPause(0));
        fake_engine::Reset();
        ShellPadsUpdate();
        const Calls calls = fake_engine::Calls();
        EXPECT_TRUE(Has(calls, "EngineReportKeyState(joystick 1 button 0," + std::to_string(s.down) + ")"))
            << s.presses << " presses";
        EXPECT_TRUE(Has(calls, "EngineReportKeyState(joystick button 0," + std::to_string(s.down) + ")"));
    }
}

// Connecting the pad and pressing its button still succeed here, so the silence about that pad
// comes from the shell and not from a pad that is absent.
TEST_F(SensorsTest, WithoutTheFrameworkOnlyReleasedAggregatedKeys)
{
    plat::frameworks::ApplyList("-GameController");
    ASSERT_TRUE(plat::sensors::Controller::Connect(0, plat::sensors::kProfileExtended));
    ASSERT_TRUE(plat::sensors::Controller::SetButton(0, "A", 1));
    ShellPadsUpdate();
    const Calls calls = fake_engine::Calls();
    // The exact total also rules out axis reports and per-joystick keys, because the 17 aggregated
    // keys already fill it.
    EXPECT_EQ(calls.size(), 17u);
    for (const std::string& c : calls)
        EXPECT_EQ(c.substr(c.size() - 3), ",0)") << c;
    // Undoes the removal made at the start of the test.
    plat::frameworks::ApplyList("+GameController");
}
} // namespace
