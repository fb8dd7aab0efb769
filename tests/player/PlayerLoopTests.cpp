/*
 * Checks which steps PlayerLoop calls through the global table gFrameSteps, in what order and how
 * often, and then what whole frames of the default steps leave behind. The order tests view the
 * table as an array and fill it with recorders that append their position to s_Calls, so a frame
 * becomes a list of numbers to compare. Tests move time by advancing the virtual clock before a
 * frame, and the table's time step passes it on to TimeManager. Table, call list, actions and
 * device status are globals, so the fixtures reset them around each test.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/player/input/InputEvent.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/time/TimeManager.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
std::vector<int> s_Calls;
// Plain function pointers, indexed like the table; an action must therefore be a lambda without
// captures and reach its data through globals or statics.
void (*s_Action[117])() = {};

// One recorder per field position; a test may attach an action to one.
template <int N> void Record()
{
    // The position is recorded before its action runs, so whatever the action causes is listed
    // after the step itself.
    s_Calls.push_back(N);
    if (s_Action[N])
        s_Action[N]();
}

template <size_t... N> void FillAll(std::index_sequence<N...>)
{
    // Viewing the table as an array relies on it holding nothing but FrameStepFunction pointers.
    // Positions follow declaration order, so a field inserted in the middle shifts each later
    // number in the lists below and changes the 117.
    FrameStepFunction* fields = reinterpret_cast<FrameStepFunction*>(&gFrameSteps);
    ((fields[N] = &Record<static_cast<int>(N)>), ...);
}

FrameStepFunction& Field(int position)
{
    return reinterpret_cast<FrameStepFunction*>(&gFrameSteps)[position];
}

// The call order by declared position, phase by phase.
const std::vector<int> kPreFrame = {0,  1,  3,  2,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                    20, 21, 22, 23, 24, 25, 26, 27, 28, 37, 29, 30, 31, 32, 33, 34, 35, 36, 38};
// One fixed pass. Position 52 is declared last of the group but runs second, and the whole list
// repeats for each owed pass.
const std::vector<int> kFixed = {39, 52, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
const std::vector<int> kPostFixed = {53, 54,  55,  56,  61,  57,  58,  59,  60,  62,  63,  64,  65,  66, 67, 68,
                                     69, 70,  71,  72,  73,  74,  75,  76,  81,  82,  114, 77,  78,  79, 83, 84,
                                     85, 86,  87,  88,  89,  90,  91,  92,  80,  93,  94,  95,  115, 96, 97, 98,
                                     99, 100, 101, 113, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is emptied before a test fills it, so a step runs only if the test or a
        // derived fixture installs it. The clocks restart last, which gives the first frame its
        // one owed fixed pass.
        RegisterPlayerTestClasses();
        gFrameSteps = FrameStepTable{};
        s_Calls.clear();
        for (auto& a : s_Action)
            a = nullptr;
        time->RestartClocks(true);
    }
    void TearDown() override { gFrameSteps = FrameStepTable{}; }

    // Declared before the time manager, so the clock exists when the manager is constructed and is
    // destroyed after it.
    VirtualClock clock;
    ScopedManager<TimeManager> time{kManagerTimeManager};
};

TEST_F(PlayerLoopTest, EveryFilledStepRunsInTheFixedOrderWithOnePassPerOwedFixedStep)
{
    FillAll(std::make_index_sequence<117>());
    // The recorders displace the real steps, the time update among them. Without this action the
    // time would stand still and the number of owed passes could not follow the clock.
    s_Action[0] = [] { GetTimeManager().Update(); };
    struct Case
    {
        double realSeconds;
        int passes;
    };
    // A restart owes one pass; after the after-pause step of 0.04 (scale 2)
    // two are owed; a frame before the next fixed time owes none.
    time->ChangeTimeScale(2.0f);
    // Traced with a fixed step of 0.02 s: the first frame stays at 0 and runs the pass for 0; the
    // second reaches 0.04 and runs those for 0.02 and 0.04; the third reaches 0.042, short of
    // 0.06, and runs none.
    for (const Case& c : {Case{0.1, 1}, Case{0.1, 2}, Case{0.001, 0}})
    {
        s_Calls.clear();
        clock.Advance(c.realSeconds);
        PlayerLoop();
        // Passes are whole and back to back between the two outer phases; with two passes the list
        // holds 38 + 2 * 14 + 62 = 128 calls.
        std::vector<int> expected = kPreFrame;
        for (int i = 0; i < c.passes; ++i)
            expected.insert(expected.end(), kFixed.begin(), kFixed.end());
        expected.insert(expected.end(), kPostFixed.begin(), kPostFixed.end());
        EXPECT_EQ(s_Calls, expected) << c.passes << " passes";
    }
    // 114 steps are called; position 7, the after-end-of-frame hook (102) and
    // the unused field (116) are not called by the loop.
    EXPECT_EQ(kPreFrame.size() + kFixed.size() + kPostFixed.size(), 114u);
}

TEST_F(PlayerLoopTest, FixedPassesPerFrameFollowTheDeltas)
{
    // Static because the step that counts is a lambda without captures.
    static int s_Passes;
    gFrameSteps.updateTime = [] { GetTimeManager().Update(); };
    gFrameSteps.fixedUpdateScripts = [] { ++s_Passes; };
    struct Case
    {
        const char* name;
        float timeScale;
        std::vector<double> deltas;
        std::vector<int> passes;
    };
    // For 30 fps the frame times are 0, 0.02 (the fixed first step after a restart), 0.0533,
    // 0.0867 and 0.12, which cross 1, 1, 1, 2 and 2 fixed times. The 5 s stall gives 16 passes
    // where its full length would owe 250. At half speed the times are 0, 0.01, 0.06 and 0.11,
    // hence 1, 0, 3 and 2.
    const std::vector<Case> cases = {
        {"30 fps at the default 50 Hz step", 1.0f, {1 / 30.0, 1 / 30.0, 1 / 30.0, 1 / 30.0, 1 / 30.0}, {1, 1, 1, 2, 2}},
        {"a stall is limited to the maximum step", 1.0f, {0.02, 0.02, 5.0, 0.02}, {1, 1, 16, 1}},
        {"slow motion", 0.5f, {0.1, 0.1, 0.1, 0.1}, {1, 0, 3, 2}},
        {"standing time", 0.0f, {0.1, 0.1, 0.1}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        time->ChangeTimeScale(c.timeScale);
        // Each case starts from restarted clocks; otherwise its first count would depend on the
        // time the previous case reached.
        time->RestartClocks(true);
        std::vector<int> seen;
        for (double d : c.deltas)
        {
            s_Passes = 0;
            clock.Advance(d);
            PlayerLoop();
            seen.push_back(s_Passes);
        }
        EXPECT_EQ(seen, c.passes) << c.name;
    }
}

TEST_F(PlayerLoopTest, ANestedCallIsReportedAndRunsNothingWhileTheOuterFrameGoesOn)
{
    FillAll(std::make_index_sequence<117>());
    // Position 62 lies after the fixed passes and runs once per frame, so exactly one nested call
    // is made. The nested call has to return before its first step, or position 0 would be
    // recorded twice.
    s_Action[62] = [] { PlayerLoop(); };
    LogCapture log;
    PlayerLoop();
    EXPECT_EQ(log.Take(), "An abnormal situation has occurred: the PlayerLoop internal function has been called "
                          "recursively. Please contact Customer Support with a sample project so that we can "
                          "reproduce the problem and troubleshoot it.\n");
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), 0), 1);
    EXPECT_EQ(s_Calls.back(), 112) << "the outer frame ran to its last step";

    // The guard was cleared by the outer frame.
    s_Action[62] = nullptr;
    s_Calls.clear();
    PlayerLoop();
    EXPECT_EQ(s_Calls.front(), 0);
    EXPECT_TRUE(log.messages.size() == 1);
}

TEST_F(PlayerLoopTest, AStepMayFillOrClearALaterStepOfTheSameFrame)
{
    FillAll(std::make_index_sequence<117>());
    // Both targets run later in the same frame than the steps that change them. The test holds
    // only if the loop reads each pointer and checks it for null when it gets there, not from a
    // copy taken at the start. The value -112 tells the replacement from the recorder it
    // displaced.
    s_Action[13] = [] { Field(96) = nullptr; };
    s_Action[62] = [] { Field(112) = [] { s_Calls.push_back(-112); }; };
    PlayerLoop();
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), 96), 0);
    EXPECT_EQ(s_Calls.back(), -112);
}

// --- the default steps ---------------------------------------------------------------

int s_PresentationStatus = 1;
// Reads the status at each call, so a test can change it after SetUp has already created the
// device.
class StatusDevice : public GfxDevice
{
public:
    int IsRenderingAllowed() const override { return s_PresentationStatus; }
};
GfxDevice* MakeStatusDevice()
{
    return NewWithLabel(StatusDevice, kMemGfxDevice);
}

class DefaultStepsTest : public PlayerLoopTest
{
protected:
    void SetUp() override
    {
        // The base SetUp empties the table, so the default steps must be installed after it.
        PlayerLoopTest::SetUp();
        InstallDefaultFrameSteps();
        GetPlayerFrameFlags() = PlayerFrameFlags{};
        s_PresentationStatus = 1;
        SetGfxDeviceFactory(MakeStatusDevice);
        ASSERT_TRUE(CreateGfxDevice());
        InitScreenManager();
        GetScreenManager().SetScreenSize(320, 480);
        GetScreenManager().Update();
    }
    void TearDown() override
    {
        // Besides the device and screen manager, the factory and the rendering switch are global;
        // they go back to the null device and to enabled so that later tests do not inherit them.
        DestroyGfxDevice();
        SetGfxDeviceFactory(MakeNullGfxDevice);
        ReleaseScreenManager();
        SetRenderingEnabled(true);
        PlayerLoopTest::TearDown();
    }
    int Presents() const { return static_cast<int>(GetGfxDevice().GetCounters().presents); }

    ScopedManager<InputManager> input{kManagerInputManager};
};

TEST_F(DefaultStepsTest, ADefaultTableRunsACompleteFrame)
{
    // The shell's count is shared by all tests, so only the difference is compared, while the
    // device is new for each test and its counters start at zero.
    const int shellPresents = GetShellCalls().presents;
    input->SetKeyState(StringToKey(core::string("space")), true);
    GetGUIEventQueue().Push(InputEvent(0));
    for (int frame = 1; frame <= 3; ++frame)
    {
        clock.Advance(0.02);
        PlayerLoop();
        EXPECT_EQ(time->GetFrameCount(), frame);
        EXPECT_EQ(Presents(), frame);
        EXPECT_EQ(GetPlayerFrameFlags().frameRendered, 0);
        EXPECT_FALSE(GetGfxDevice().IsInsideFrame());
    }
    EXPECT_EQ(GetShellCalls().presents - shellPresents, 3) << "presents reach the shell";
    EXPECT_EQ(GetShellCalls().lastStats, &GetGfxDevice().GetFrameStats());
    EXPECT_EQ(GetGfxDevice().GetCounters().renderingFramesEnded, 3u);
    EXPECT_EQ(GetGfxDevice().GetCounters().frameStatsResets, 3u) << "status 1: reset at the device's end of frame";
    // The frame's input state and GUI events did not outlive it.
    EXPECT_FALSE(input->GetKeyDown(StringToKey(core::string("space"))));
    EXPECT_EQ(GetGUIEventQueue().Count(), 0u);
    // Three frames of 0.02 s give 0.04, since the first frame after a restart stays at 0.
    EXPECT_NEAR(time->GetCurTime(), 0.04, 1e-6);
}

TEST_F(DefaultStepsTest, DisabledRenderingSkipsRenderAndPresentButTheFrameRuns)
{
    SetRenderingEnabled(false);
    // Set by hand as a marker: a drawn and presented frame ends with 0 here, so a remaining 1
    // shows that neither step touched the flags.
    GetPlayerFrameFlags().frameRendered = 1;
    for (int frame = 1; frame <= 2; ++frame)
    {
        clock.Advance(0.02);
        PlayerLoop();
    }
    EXPECT_EQ(time->GetFrameCount(), 2);
    EXPECT_EQ(Presents(), 0);
    EXPECT_EQ(GetGfxDevice().GetCounters().renderingFramesEnded, 0u);
    EXPECT_EQ(GetPlayerFrameFlags().frameRendered, 1) << "flags are left as they were";
}

int s_IntermediatesEnded = 0;
class EndCountedIntermediate : public IntermediateRenderer
{
public:
    EndCountedIntermediate() : IntermediateRenderer(2) {}
    // The object deletes itself, so it must come from plain new and must not be used after this
    // call.
    void Destroy() override
    {
        ++s_IntermediatesEnded;
        delete this;
    }
};

// A frame the host leaves undrawn still runs its canvases, which hand their
// batches to the cameras; those are that frame's alone and go with it, so a
// drawn frame after three skipped ones draws one frame's batches, not four.
TEST_F(DefaultStepsTest, AFrameWhoseDrawingIsSkippedDropsWhatItHandedItsCameras)
{
    constexpr InstanceID kCamera = 424242;
    s_IntermediatesEnded = 0;
    for (int frame = 1; frame <= 3; ++frame)
    {
        auto* handed = new EndCountedIntermediate;
        handed->Initialize(Matrix4x4f::identity, AABB({0, 0, 0}, {1, 1, 1}), 0, 0, 1, 0, false);
        GetCameraIntermediateRenderers(kCamera).Add(handed);
        GetPlayerFrameFlags().drawSkipped = 1;
        clock.Advance(0.02);
        PlayerLoop();
        // The camera's list itself stays registered and only its contents go, which is why the
        // test deletes the list at the end. The count of ended renderers grows by one per frame,
        // so none is kept back or ended twice.
        const IntermediateRendererList* list = FindCameraIntermediateRenderers(kCamera);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), 0u) << "frame " << frame;
        EXPECT_EQ(s_IntermediatesEnded, frame);
    }
    EXPECT_EQ(Presents(), 0);
    DeleteCameraIntermediateRenderers(kCamera);
}

// Job memory ages with every frame, drawn or not: a block still taken five
// skipped frames after it was taken is reported as it is after five drawn
// ones, and each frame moves the allocator's frame on by one.
TEST_F(DefaultStepsTest, AFrameWhoseDrawingIsSkippedStillAgesJobMemory)
{
    for (const bool skipped : {false, true})
    {
        SCOPED_TRACE(skipped ? "skipped" : "drawn");
        // Read again in each round, because the index keeps counting from the drawn round into the
        // skipped one.
        const uint32_t first = MemoryManagerInstance().GetFrameIndex();
        void* kept = AllocateWithLabel(64, 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
        LogCapture log;
        for (uint32_t frame = 1; frame <= 5; ++frame)
        {
            GetPlayerFrameFlags().drawSkipped = skipped ? 1 : 0;
            clock.Advance(0.02);
            PlayerLoop();
            EXPECT_EQ(MemoryManagerInstance().GetFrameIndex(), first + frame);
        }
        EXPECT_NE(log.Take().find("JobTempAlloc has allocations that are more than 4 frames old"), std::string::npos);
        // Freed before the next round, so an old block from the drawn round cannot produce the
        // message expected of the skipped one.
        FreeWithLabel(kept, kMemTempJobAlloc);
    }
}

TEST_F(DefaultStepsTest, WithoutSelfPresentingAFrameIsPresentedLateOrWhenAScreenChangeAsksForIt)
{
    s_PresentationStatus = 0;
    struct Frame
    {
        bool screenChangeBefore;
        int presents;
        bool renderedAfter;
    };
    // The rows are consecutive frames on one device and each depends on the state the row before
    // left: row 1 ends with a rendered frame waiting, and that frame is the one present counted in
    // row 2.
    const Frame frames[] = {
        {false, 2, false}, // the initial request: the leftover at step 17 and the request at step 102
        {false, 0, true},  // nothing requested: the frame waits
        {false, 1, true},  // the waiting frame is presented at the start of the next
        {true, 1, false},  // the screen change drops the new frame and asks for a present
        {false, 1, false}, // which the present step honours
        {false, 0, true},
    };
    int before = Presents();
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        if (frames[i].screenChangeBefore)
            GetScreenManager().QueueResolutionChange(480, 320, -1, -1);
        clock.Advance(0.02);
        PlayerLoop();
        EXPECT_EQ(Presents() - before, frames[i].presents) << "frame " << i;
        EXPECT_EQ(GetPlayerFrameFlags().frameRendered != 0, frames[i].renderedAfter) << "frame " << i;
        before = Presents();
    }
    EXPECT_EQ(GetGfxDevice().GetCounters().frameStatsResets, 6u) << "status 0: reset before each frame";
}

TEST_F(DefaultStepsTest, AxesAreResetWhenAModuleRaisesTheGUIFlagDuringTheFrame)
{
    static bool s_Raise;
    gFrameSteps.immediateGUIUpdate = []
    {
        if (s_Raise)
            GetInputManager().SetGUIInputFlag(true);
    };
    struct Case
    {
        bool setBefore; // flag already set when step 55 records it
        bool raiseInFrame;
        bool reset;
    };
    // Only a change from clear to set within the frame resets the input. In the second case the
    // flag is already set when it is recorded, so raising it again is no change and the key stays
    // held.
    for (const Case& c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}})
    {
        input->SetGUIInputFlag(c.setBefore);
        s_Raise = c.raiseInFrame;
        input->GetAxes()[0].m_Value = 0.5f;
        // Pressed anew for each case, as the reset in the first one releases it. GetKey reports
        // the held state, which outlives an ordinary frame, so losing it points to the reset.
        input->SetKeyState(StringToKey(core::string("a")), true);
        clock.Advance(0.02);
        PlayerLoop();
        EXPECT_EQ(input->GetKey(StringToKey(core::string("a"))), !c.reset) << c.setBefore << c.raiseInFrame;
    }
}
} // namespace
