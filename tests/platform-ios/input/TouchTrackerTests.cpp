// The touch tracker driven as the shell drives it: touches made by the
// application object on a view in the key window, the view handing each
// callback to the engine, and one frame step per display refresh.
#include "engine/core/log/LogReport.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/input/TouchTracker.h"
#include "engine/platform-ios/screen/ScreenGlue.h"
#include "platform/core/HostConfig.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace ui = plat::ui;

// Stands in for the shell's view. Each override passes the addresses of its arguments straight to
// the engine, which sorts out the touches itself.
class EngineView : public ui::View
{
public:
    using ui::View::View;
    void touchesBegan(const ui::TouchSet& t, const ui::Event& e) override { EngineTouchesBegan(&t, &e); }
    void touchesMoved(const ui::TouchSet& t, const ui::Event& e) override { EngineTouchesMoved(&t, &e); }
    void touchesEnded(const ui::TouchSet& t, const ui::Event& e) override { EngineTouchesEnded(&t, &e); }
    void touchesCancelled(const ui::TouchSet& t, const ui::Event& e) override { EngineTouchesCancelled(&t, &e); }
};

// 375x667 points at scale 2: a 750x1334 pixel screen.
class TouchTrackerTest : public ::testing::Test
{
protected:
    // Builds the whole path a touch takes: device profile, screen, key window, view and tracker.
    // Application, screens, shell and screen glue are process-wide and are reset so that no test
    // sees the touches or sizes of another.
    void SetUp() override
    {
        plat::HostConfig config = plat::HostConfig::Headless();
        ASSERT_TRUE(plat::DeviceProfile::Named("iPhone9,1", &config.device));
        plat::HostConfig::SetCurrent(config);
        ui::Application::Shared().reset();
        ui::Screen::ResetScreens();
        fake_shell::Reset();
        ResetScreenGlue();
        // Must stay twice the size of the view below: the expected pixel positions in the table
        // are worked out from a height of 1334.
        EngineSetScreenSize(750, 1334, 1);

        window = std::make_shared<ui::Window>(plat::cg::MakeRect(0, 0, 375, 667));
        view = std::make_shared<EngineView>(plat::cg::MakeRect(0, 0, 375, 667));
        // Needed by the rows that hold two fingers down on this view at once.
        view->setMultipleTouchEnabled(true);
        window->addSubview(view);
        window->makeKeyAndVisible();
        // A raw pointer: the fixture's own shared pointer keeps the view alive while the fake
        // refers to it.
        fake_shell::Get().mainView = view.get();
        TouchTrackerFirstFrame();
    }
    void TearDown() override
    {
        // Runs while the view and window members still exist, since they are destroyed only after
        // this method.
        TouchTrackerShutdown();
        ui::Application::Shared().reset();
    }

    // Copies out the touches of the current frame in index order. Every index below the count must
    // give a touch, so a failed read is reported here as well.
    static std::vector<Touch> Snapshot()
    {
        std::vector<Touch> out;
        for (uint32_t i = 0; i < GetTouchCount(); ++i)
        {
            Touch t;
            EXPECT_TRUE(GetTouch(i, &t));
            out.push_back(t);
        }
        return out;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<EngineView> view;
};

struct Event
{
    // The application's number for the finger, which is not the id the tracker reports: finger 2
    // can come out as id 0.
    int finger;
    ui::TouchPhase phase;
    double x, y; // points
};

struct Expected
{
    // The slot the tracker gave the touch, reused once an earlier touch has gone.
    int id;
    int phase;
    // Points are doubled and y is turned over: (100, 200) becomes x = 200 and y = 1334 - 400 =
    // 934.
    float x, y; // pixels, origin bottom-left
};

struct Frame
{
    // Handed over in this order. An empty list stands for a display refresh with no touch
    // callback.
    std::vector<Event> events;      // delivered before the frame step
    std::vector<Expected> snapshot; // after it
};

struct Case
{
    const char* name;
    std::vector<Frame> frames;
};

using B = ui::TouchPhase;

// A frame shows one phase per touch, so a touch that begins and ends within a frame needs two
// snapshots. In the second row the first shows began at the last position, (110, 210) giving 220
// and 1334 - 420 = 914, and the next shows ended. An ended or cancelled touch leaves after one
// snapshot, which is when its slot is free again.
const Case kCases[] = {
    {"began and ended between two frames show in two snapshots",
     {{{{0, B::Began, 100, 200}}, {{0, kTouchBegan, 200, 934}}},
      {{{0, B::Ended, 100, 200}}, {{0, kTouchEnded, 200, 934}}},
      {{}, {}}}},
    {"began, moved and ended within one frame: began at the last move, then ended",
     {{{{0, B::Began, 100, 200}, {0, B::Moved, 110, 210}, {0, B::Ended, 110, 210}}, {{0, kTouchBegan, 220, 914}}},
      {{}, {{0, kTouchEnded, 220, 914}}},
      {{}, {}}}},
    {"a touch without a callback is stationary",
     {{{{0, B::Began, 10, 20}}, {{0, kTouchBegan, 20, 1294}}},
      {{}, {{0, kTouchStationary, 20, 1294}}},
      {{{0, B::Moved, 20, 20}}, {{0, kTouchMoved, 40, 1294}}},
      {{}, {{0, kTouchStationary, 40, 1294}}}}},
    {"the top of the view is the top of the screen", {{{{0, B::Began, 0, 0}}, {{0, kTouchBegan, 0, 1334}}}}},
    {"a lifted finger frees its slot for the next new finger",
     {{{{0, B::Began, 10, 10}, {1, B::Began, 20, 20}}, {{0, kTouchBegan, 20, 1314}, {1, kTouchBegan, 40, 1294}}},
      {{{0, B::Ended, 10, 10}}, {{0, kTouchEnded, 20, 1314}, {1, kTouchStationary, 40, 1294}}},
      {{{2, B::Began, 30, 30}}, {{0, kTouchBegan, 60, 1274}, {1, kTouchStationary, 40, 1294}}}}},
    {"a second move in one frame keeps the touch moved",
     {{{{0, B::Began, 0, 0}}, {{0, kTouchBegan, 0, 1334}}},
      {{{0, B::Moved, 5, 0}, {0, B::Moved, 10, 0}}, {{0, kTouchMoved, 20, 1334}}}}},
    {"a cancelled touch reports cancelled once",
     {{{{0, B::Began, 50, 50}}, {{0, kTouchBegan, 100, 1234}}},
      {{{0, B::Cancelled, 50, 50}}, {{0, kTouchCanceled, 100, 1234}}},
      {{}, {}}}},
};

// GoogleTest finds this overload by argument type and prints the row's name for a failing case
// instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class TouchMergingTest : public TouchTrackerTest, public ::testing::WithParamInterface<Case>
{
};

// Plays one row: for each frame it delivers the events, steps the tracker once and compares the
// snapshot entry by entry. The tracker is not reset between frames, so each frame builds on the
// ones before it.
TEST_P(TouchMergingTest, SnapshotsFollowTheTable)
{
    const Case& c = GetParam();
    int frameIndex = 0;
    for (const Frame& f : c.frames)
    {
        for (const Event& e : f.events)
            ui::Application::Shared().handleTouch(e.finger, e.phase, {e.x, e.y});
        TouchTrackerUpdateFrame();
        std::vector<Touch> got = Snapshot();
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(got.size(), f.snapshot.size()) << "frame " << frameIndex;
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE("frame " + std::to_string(frameIndex) + " entry " + std::to_string(i));
            EXPECT_EQ(got[i].id, f.snapshot[i].id);
            EXPECT_EQ(got[i].phase, f.snapshot[i].phase);
            EXPECT_FLOAT_EQ(got[i].position.x, f.snapshot[i].x);
            EXPECT_FLOAT_EQ(got[i].position.y, f.snapshot[i].y);
        }
        ++frameIndex;
    }
}

// The row names hold spaces and punctuation, which GoogleTest does not accept in test names, so
// the row number is used. Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, TouchMergingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return "case" + std::to_string(info.index); });

TEST_F(TouchTrackerTest, MovesWithinAFrameSumTheirDeltaAndRawPositionIsInPoints)
{
    ui::Application::Shared().handleTouch(0, B::Began, {100, 100});
    // Ends the frame in which the touch began, so that both moves fall into the next one.
    TouchTrackerUpdateFrame();
    ui::Application::Shared().handleTouch(0, B::Moved, {103, 100});
    ui::Application::Shared().handleTouch(0, B::Moved, {110, 96});
    TouchTrackerUpdateFrame();
    Touch t;
    ASSERT_TRUE(GetTouch(0, &t));
    // The steps are 3 and 7 points, together 10 points or 20 pixels. Only the last step would give
    // 14.
    EXPECT_FLOAT_EQ(t.deltaPosition.x, 20);
    // The finger goes from 100 up to 96, which is 4 points or 8 pixels, and positive because pixel
    // y grows upwards.
    EXPECT_FLOAT_EQ(t.deltaPosition.y, 8);
    EXPECT_FLOAT_EQ(t.rawPosition.x, 110);
    // Not turned over: the raw position keeps the view's points, with y growing downwards.
    EXPECT_FLOAT_EQ(t.rawPosition.y, 96);
    // The test sets no event times, so only the sign can be checked.
    EXPECT_GE(t.timeDelta, 0.0f);
    // Force touch on this model: the touch's pressure comes through.
    EXPECT_GT(t.maximumPossiblePressure, 1.0f);
    EXPECT_EQ(GetActiveTouchCount(), 1);
    EXPECT_FALSE(GetTouch(1, &t));
}

TEST_F(TouchTrackerTest, TouchMissingFromTheEventIsCancelledAndIgnoredViewsNeverReachTheSnapshot)
{
    // A toolbar-like view whose touches the engine ignores.
    auto ignored = std::make_shared<EngineView>(plat::cg::MakeRect(0, 0, 375, 44));
    // Added after the engine view and therefore in front of it. The point (10, 10) lies inside its
    // 44-point height, while (100, 300) lies below it and reaches the engine view.
    window->addSubview(ignored);
    EngineSetViewTouchMode(ignored.get(), 0);
    ui::Application::Shared().handleTouch(1, B::Began, {10, 10});   // on the ignored view
    ui::Application::Shared().handleTouch(0, B::Began, {100, 300}); // on the engine view
    TouchTrackerUpdateFrame();
    // Two fingers are down, but only the one on the engine view is counted.
    ASSERT_EQ(GetTouchCount(), 1u);

    // A callback whose event no longer lists touch 0: it is cancelled.
    TouchTrackerProcessTouches({}, {});
    TouchTrackerUpdateFrame();
    Touch t;
    ASSERT_TRUE(GetTouch(0, &t));
    EXPECT_EQ(t.phase, kTouchCanceled);
    // The cancelled touch is still in this snapshot, but it no longer counts as active. The next
    // frame step removes it.
    EXPECT_EQ(GetActiveTouchCount(), 0);
    TouchTrackerUpdateFrame();
    EXPECT_EQ(GetTouchCount(), 0u);
}

// A global, because the log callback is a plain function. The test sets it to zero before it
// registers the callback.
int g_Errors = 0;
// Counts only errors with exactly this message, so other log output during the test does not
// matter. The message is checked for null before it is compared.
void CountErrors(void*, const LogEntry& entry, LogType type, bool)
{
    if (type == kLogTypeError && entry.message && std::strcmp(entry.message, "Out of free touches!") == 0)
        ++g_Errors;
}

TEST_F(TouchTrackerTest, The129thTouchIsReportedAndNotTracked)
{
    g_Errors = 0;
    RegisterLogEntryCallback(&CountErrors);
    // Every finger has its own number and an x from 1 to 129, all within the 375-point width. The
    // first 128 fill the slots and the last finds none free.
    for (int f = 0; f < 129; ++f)
        ui::Application::Shared().handleTouch(f, B::Began, {1.0 + f, 300});
    // Removed before the frame step, so the one error counted was logged while the touches were
    // being delivered.
    UnregisterLogEntryCallback(&CountErrors);
    TouchTrackerUpdateFrame();
    EXPECT_EQ(GetTouchCount(), 128u);
    EXPECT_EQ(g_Errors, 1);
}
struct PressureCase
{
    const char* model;
    const char* version; // null: the model's own
    // Handed to the fake shell separately from the profile, so it has to match the model in the
    // same row.
    unsigned generation; // the model's device generation
    bool supported;
};

// Pressure comes from force touch when the screen has it, else from a
// stylus on the tablet generations that take one, from 9.1 on.
TEST_F(TouchTrackerTest, PressureIsSupportedByForceTouchOrAStylusCapableTablet)
{
    // The second and third rows differ only in the system version, which isolates the version
    // condition for the stylus.
    const PressureCase cases[] = {
        {"iPhone9,1", nullptr, 31, true},  // force touch
        {"iPad6,7", nullptr, 27, true},    // stylus-capable tablet, no force touch
        {"iPad6,7", "9.0.2", 27, false},   // the same before 9.1
        {"iPhone7,2", nullptr, 21, false}, // neither
        {"iPad2,1", nullptr, 10, false},   // a tablet that takes no stylus
    };
    for (const PressureCase& k : cases)
    {
        SCOPED_TRACE(std::string(k.model) + " " + (k.version ? k.version : ""));
        plat::HostConfig config = plat::HostConfig::Headless();
        ASSERT_TRUE(plat::DeviceProfile::Named(k.model, &config.device));
        if (k.version)
            config.device.systemVersion = k.version;
        plat::HostConfig::SetCurrent(config);
        // The screen is made afresh after each change of profile, so that no row is answered from
        // the screen of the row before.
        ui::Screen::ResetScreens();
        fake_shell::Get().deviceGeneration = k.generation;
        EXPECT_EQ(TouchPressureSupportedByDevice(), k.supported);
    }
}
} // namespace
