/*
 * Feeds a simulated world into motion managers, game controllers and the heading query, and checks
 * what a game would read back. Tests set the world or the host profile, move a virtual clock, then
 * call DeliverMotionSamples() to push due samples through an operation queue to the handler.
 * Clock, profile, motion world, controllers and framework list are shared by the whole process, so
 * the fixture puts them in a known state before each test.
 */
#include "platform/core/HostConfig.h"
#include "platform/darwin/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/sensors/Controller.h"
#include "platform/sensors/Location.h"
#include "platform/sensors/MotionManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

using namespace plat;
using namespace plat::sensors;

namespace
{
class Sensors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostConfig::SetCurrent(HostConfig::Headless());
        clock = std::make_shared<darwin::VirtualClock>(60);
        // The clock must be in place before a test reads SystemUptime(), since expected timestamps
        // are computed from that reading.
        darwin::SetClock(clock);
        ResetMotionWorld();
        Controller::DisconnectAll();
        frameworks::SetPresent({"GameController"});
    }
    void TearDown() override
    {
        // Drops the shared clock, so that later tests do not run on this fixture's virtual time.
        darwin::SetClock(nullptr);
        HostConfig::SetCurrent(HostConfig::Headless());
    }
    std::shared_ptr<darwin::VirtualClock> clock;
};
} // namespace

TEST_F(Sensors, AccelerometerSamplesArriveOnTheQueueAtTheIntervalWithTheWorldsVector)
{
    struct Case
    {
        double interval;
        int refreshes;          // 1/60 s each
        size_t expectedSamples; // over the whole run
    };
    // The sample count is the elapsed time divided by the interval. In the last row two refreshes
    // last 8/240 s, so eight samples are due although delivery is asked for just twice.
    const Case cases[] = {
        {1.0 / 60, 6, 6},
        {1.0 / 30, 6, 3},
        {0.05, 6, 2}, // 0.1 s: samples at 0.05 and 0.10
        {1.0 / 240, 2, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interval);
        auto manager = MotionManager::Create();
        auto queue = std::make_shared<ns::OperationQueue>();
        // The handler runs on the queue's thread while the test body runs on its own, so both take
        // this mutex before touching the results.
        std::mutex m;
        std::vector<AccelerometerData> got;
        std::set<std::thread::id> threads;
        double start = darwin::SystemUptime();
        manager->startAccelerometerUpdatesToQueue(queue,
                                                  [&](const AccelerometerData& d)
                                                  {
                                                      std::lock_guard<std::mutex> lock(m);
                                                      got.push_back(d);
                                                      threads.insert(std::this_thread::get_id());
                                                  });
        // Set after the start but before time moves, and the new interval still governs the first
        // sample: it is expected at start plus one interval.
        manager->setAccelerometerUpdateInterval(c.interval);
        for (int r = 0; r < c.refreshes; ++r)
        {
            // The vector changes before the clock moves, so samples due in this refresh carry this
            // value of r. With six refreshes the last sample has x = 5.
            SetAcceleration({double(r), 0.5, -1});
            clock->AdvanceRefreshes(1);
            DeliverMotionSamples(darwin::SystemUptime());
        }
        // Delivery waits for the queue: everything is here already.
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(got.size(), c.expectedSamples);
        // Timestamps are those of the schedule, not of the delivery. At 1/240 s the first refresh
        // delivers four samples together, yet they are stamped 1/240 s apart.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i].timestamp, start + double(i + 1) * c.interval, 1e-9);
        EXPECT_EQ(got.back().acceleration, (Vector3{double(c.refreshes - 1), 0.5, -1}));
        EXPECT_EQ(threads.size(), 1u);
        // Handlers ran on one thread, and it was not the one that called DeliverMotionSamples().
        EXPECT_NE(*threads.begin(), std::this_thread::get_id());
        manager->stopAccelerometerUpdates();
        clock->AdvanceRefreshes(10);
        // Ten more refreshes would have made samples due at each of the tested intervals; after
        // the stop none is delivered.
        EXPECT_EQ(DeliverMotionSamples(darwin::SystemUptime()), 0u);
    }
}

TEST_F(Sensors, AvailabilityComesFromTheProfileAndPulledValuesOnlyWhileRunning)
{
    HostConfig cfg = HostConfig::Headless();
    cfg.device.gyro = false;
    cfg.device.accelerometer = false;
    HostConfig::SetCurrent(cfg);
    auto manager = MotionManager::Create();
    EXPECT_FALSE(manager->isGyroAvailable());
    // Device motion has its own availability: it stays on though the gyro and the accelerometer
    // are both switched off in the profile.
    EXPECT_TRUE(manager->isDeviceMotionAvailable());
    // Starting a sensor the profile lacks is quietly ignored: it does not become active and yields
    // no data. The accelerometer start below behaves the same, even with a valid queue and
    // handler.
    manager->startGyroUpdates();
    EXPECT_FALSE(manager->isGyroActive());
    EXPECT_FALSE(manager->gyroData());
    manager->startAccelerometerUpdatesToQueue(std::make_shared<ns::OperationQueue>(), [](const AccelerometerData&) {});
    EXPECT_FALSE(manager->isAccelerometerActive());

    EXPECT_FALSE(manager->deviceMotion()) << "not started";
    SetRotationRate({1, 2, 3});
    SetGravity({0, -1, 0});
    SetUserAcceleration({0.1, 0, 0});
    SetAttitude({0, 0, 0.70710677, 0.70710677});
    manager->startDeviceMotionUpdates();
    // No sample delivery or clock step is needed here: a pulled value reflects the world as soon
    // as updates have started.
    auto dm = manager->deviceMotion();
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->rotationRate, (Vector3{1, 2, 3}));
    EXPECT_EQ(dm->userAcceleration, (Vector3{0.1, 0, 0}));
    EXPECT_EQ(dm->attitude, (Quaternion{0, 0, 0.70710677, 0.70710677}));
    manager->stopDeviceMotionUpdates();
    EXPECT_FALSE(manager->deviceMotion());
}

TEST_F(Sensors, ControllersAnswerTheirProfilesButtonsAndPause)
{
    struct Case
    {
        const char* profiles;
        bool standard, extended, motion;
    };
    // An extended pad also answers as a standard one, while motion alone gives neither pad view.
    const Case cases[] = {
        {"standard", true, false, false},
        {"extended", true, true, false},
        {"extended+motion", true, true, true},
        {"motion", false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.profiles);
        Controller::DisconnectAll();
        unsigned mask = Controller::ParseProfiles(c.profiles);
        ASSERT_TRUE(Controller::Connect(0, mask));
        // The comma operator makes the framework load first; controllers() lists nothing while it
        // is not loaded.
        auto list = (frameworks::Load("GameController"), Controller::controllers());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->gamepad() != nullptr, c.standard);
        EXPECT_EQ(list[0]->extendedGamepad() != nullptr, c.extended);
        EXPECT_EQ(list[0]->motion() != nullptr, c.motion);
    }
    // One unknown word voids the whole string: the mask is 0, not the extended bit alone.
    EXPECT_EQ(Controller::ParseProfiles("extended+wheel"), 0u);

    Controller::DisconnectAll();
    ASSERT_TRUE(Controller::Connect(1, kProfileExtended));
    ASSERT_TRUE(Controller::Connect(0, kProfileStandard));
    auto list = Controller::controllers();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->slot(), 0) << "listed in slot order";
    // Fetched once, before any input; the later checks through this pointer show that it follows
    // the controller's state.
    const ExtendedGamepad* pad = list[1]->extendedGamepad();
    EXPECT_TRUE(Controller::SetButton(1, "A", 1));
    EXPECT_TRUE(Controller::SetButton(1, "lefttrigger", 0.3f));
    EXPECT_TRUE(Controller::SetButton(1, "right", 2)); // clamped
    EXPECT_TRUE(Controller::SetAxis(1, "lefty", -0.5f));
    EXPECT_FALSE(Controller::SetButton(1, "Z", 1));
    EXPECT_FALSE(Controller::SetAxis(7, "leftx", 1));
    EXPECT_TRUE(pad->buttonA.pressed);
    EXPECT_FLOAT_EQ(pad->leftTrigger.value, 0.3f);
    // A trigger keeps its analog value below the point where it counts as pressed: 0.3 is reported
    // but is not a press.
    EXPECT_FALSE(pad->leftTrigger.pressed);
    // The right button was given 2 and is held to 1, which is also what the pad's horizontal axis
    // then reads.
    EXPECT_FLOAT_EQ(pad->dpad.xAxis, 1);
    EXPECT_FLOAT_EQ(pad->leftThumbstick.yAxis, -0.5f);
    EXPECT_TRUE(list[1]->gamepad()->dpad.right.pressed) << "the standard view of an extended pad follows it";

    Controller* paused = nullptr;
    list[1]->setControllerPausedHandler([&](Controller* c) { paused = c; });
    EXPECT_TRUE(Controller::PressPause(1));
    EXPECT_EQ(paused, list[1].get());
    EXPECT_TRUE(Controller::PressPause(0)) << "no handler: nothing runs";

    // Both slots are still connected at this point; unloading the framework alone empties the
    // list.
    frameworks::Unload("GameController");
    EXPECT_TRUE(Controller::controllers().empty()) << "the class is reached only once the framework is loaded";
}

TEST_F(Sensors, HeadingAvailabilityFollowsTheProfile)
{
    EXPECT_FALSE(LocationManager::headingAvailable());
    HostConfig cfg = HostConfig::Headless();
    cfg.device.headingAvailable = true;
    HostConfig::SetCurrent(cfg);
    // The answer is taken from the current profile at each call, so a change shows at once without
    // creating a manager.
    EXPECT_TRUE(LocationManager::headingAvailable());
}
