/*
 * Runs the player's frame rendering, present step and temporary texture release against a test
 * graphics device. Tests plug lambdas into the frame step table and services; these log to a
 * shared event list or check device state in mid-frame, while device counters tell how many frames
 * were begun and presented. RenderPlayerFrame(false) leaves the frame open for a later present, so
 * tests that use it and go on must end the frame themselves. Flags, tables and hooks are global,
 * which is why the fixture puts them back around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/rendering/FrameRendering.h"
#include "engine/player/rendering/TempRenderTexturePool.h"
#include "engine/textures/RenderTexture.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Has static storage so that hooks without captures can append to it. The order of entries is the
// order of the calls.
std::vector<int> s_Events;

class FrameRenderingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        // The device already exists here, made by the member initializer below, so this call has
        // to succeed with a device in place.
        ASSERT_TRUE(CreateGfxDevice());
        GetPlayerFrameFlags() = PlayerFrameFlags{};
        gFrameSteps = FrameStepTable{};
        GetFrameStepServices() = FrameStepServices{};
        s_Events.clear();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gFrameSteps = FrameStepTable{};
        GetFrameStepServices() = FrameStepServices{};
        // SetUp does not reset this hook, so left in place it would go on logging presents in
        // later tests.
        SetPresentHook(nullptr);
    }
    // The comma operator creates the device before its pointer is read. Members are initialized
    // before SetUp runs, and the reference is good until TearDown destroys the device.
    GfxDevice& device = *(CreateGfxDevice(), GetGfxDevicePtr());
    const GfxDeviceCounters& counters() const { return device.GetCounters(); }
};

TEST_F(FrameRenderingTest, ALostDeviceSkipsTheFrameWithOneLineUntilItRecovers)
{
    struct Case
    {
        bool recoverable;
        bool rendered;
    };
    // The unrecoverable case leaves the device lost, so the second case also shows that rendering
    // resumes after a skipped frame.
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        GetPlayerFrameFlags().frameRendered = 0;
        device.SimulateDeviceLoss(c.recoverable);
        // The counters run on through the test, so the cases compare differences.
        const uint32_t begun = counters().framesBegun;
        LogCapture log;
        RenderPlayerFrame(false);
        // The whole log is compared, so a second line, or a line on recovery, would fail.
        EXPECT_EQ(log.Take(), c.rendered ? ""
                                         : "Skipped rendering frame because GfxDevice is in invalid state (device "
                                           "lost)\n")
            << c.recoverable;
        EXPECT_EQ(GetPlayerFrameFlags().frameRendered != 0, c.rendered);
        EXPECT_EQ(counters().framesBegun - begun, c.rendered ? 1u : 0u);
        device.EndFrame();
    }
}

TEST_F(FrameRenderingTest, RenderingPresentsAtOnceOnlyWhenAsked)
{
    RenderPlayerFrame(false);
    EXPECT_EQ(GetPlayerFrameFlags().frameRendered, 1);
    EXPECT_TRUE(device.IsInsideFrame()) << "the present step ends the frame";
    EXPECT_EQ(counters().presents, 0u);
    device.EndFrame();

    // Set before the presenting frame so that its reset can be seen afterwards.
    device.SetInvertProjectionMatrix(true);
    RenderPlayerFrame(true);
    // The flag marks a rendered frame still waiting for its present, so presenting within the call
    // leaves it at 0.
    EXPECT_EQ(GetPlayerFrameFlags().frameRendered, 0);
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(counters().presents, 1u);
    EXPECT_FALSE(device.GetInvertProjectionMatrix()) << "presenting resets the projection flip";
    // An open frame is reused, not begun again.
    device.BeginFrame();
    const uint32_t begun = counters().framesBegun;
    RenderPlayerFrame(true);
    EXPECT_EQ(counters().framesBegun, begun);
}

TEST_F(FrameRenderingTest, TheFramesGeometryJobsEndWithIt)
{
    // A job's handle still live when the frame is rendered lapses with it.
    const uint32_t handle = device.GetGeometryJobHandles().AllocateHandle();
    ASSERT_TRUE(device.GetGeometryJobHandles().IsLive(handle));
    RenderPlayerFrame(true);
    EXPECT_FALSE(device.GetGeometryJobHandles().IsLive(handle));
    EXPECT_EQ(device.GetGeometryJobHandles().GetLiveCount(), 0u);
}

TEST_F(FrameRenderingTest, PresentDecisionFollowsStatusAndRequest)
{
    struct Case
    {
        int status;
        bool requested;
        bool presents;
    };
    // Status 1 presents with or without a request, 0 presents just when asked, and 2 and -1 do not
    // present even when asked.
    const Case cases[] = {{1, false, true}, {1, true, true},  {0, false, false},
                          {0, true, true},  {2, true, false}, {-1, true, false}};
    SetPresentHook([](int phase) { s_Events.push_back(phase); });
    for (const Case& c : cases)
    {
        s_Events.clear();
        GetPlayerFrameFlags().presentRequested = c.requested ? 1 : 0;
        // Read after the flags are set and before the call, so the difference is this case's
        // presents alone.
        const uint32_t before = counters().presents;
        PresentRenderedFrameIfRequested(c.status);
        EXPECT_EQ(counters().presents - before, c.presents ? 1u : 0u) << c.status << c.requested;
        EXPECT_EQ(GetPlayerFrameFlags().presentRequested, 0) << "cleared in every case";
        EXPECT_EQ(s_Events, c.presents ? std::vector<int>({1, 0}) : std::vector<int>()) << "hook around the present";
    }
}

TEST_F(FrameRenderingTest, EveryActiveDisplayGetsItsCamerasOverlaysAndGUIInOrder)
{
    static int s_Displays;
    // Assigned apart from the declaration, because a static's initializer runs once and the camera
    // hook below changes the value.
    s_Displays = 3;
    FrameStepServices& s = GetFrameStepServices();
    s.displayCount = [] { return s_Displays; };
    s.isDisplayActive = [](int32_t d) { return d != 1; };
    s.renderOffscreenCameras = [] { s_Events.push_back(-1); };
    s.renderOnscreenCameras = [](int32_t d)
    {
        s_Events.push_back(100 + d);
        s_Displays = 2; // a display drops while rendering: the count is asked again
    };
    gFrameSteps.displayOverlayHook = [](int d) { s_Events.push_back(200 + d); };
    gFrameSteps.displayGUIHook = [](int d)
    {
        s_Events.push_back(300 + d);
        EXPECT_FALSE(GetGfxDevice().GetSRGBWrite()) << "overlays draw without sRGB writes";
    };
    // Switched on beforehand so that both the switch to off during the GUI hook and the return
    // afterwards can be observed.
    device.SetSRGBWrite(true);
    RenderPlayerFrame(false);
    // The off-screen cameras come first (-1), then display 0 gives 100, 200, 300. By then the
    // count has dropped to 2 and display 1 is inactive, so nothing follows. A count read once at
    // the start would have added 102, 202, 302.
    EXPECT_EQ(s_Events, std::vector<int>({-1, 100, 200, 300}));
    EXPECT_TRUE(device.GetSRGBWrite()) << "restored after the overlays";
    EXPECT_EQ(device.GetCurrentDisplay(), 0);
}

TEST_F(FrameRenderingTest, OffscreenCamerasLeaveTheBackBufferActiveForTheOverlaysAndTheFrameEnd)
{
    // Static so that the hooks, which capture nothing, can reach them.
    static RenderTexture* s_Target;
    static int s_OverlayChecks;
    // The test device renders into plain 8-bit textures.
    const GraphicsCaps savedCaps = GetGfxCaps();
    GetGfxCaps().renderTextureFormatCaps[kRTFormatARGB32] = kFormatUsageRender;
    GetGfxCaps().renderTextureFormatCaps[kRTFormatDepth] = kFormatUsageRender;
    s_Target = CreateObjectFromCode<RenderTexture>(kMemTexture);
    s_Target->SetColorFormat(kRTFormatARGB32);
    s_Target->SetWidth(16);
    s_Target->SetHeight(16);
    s_OverlayChecks = 0;
    FrameStepServices& s = GetFrameStepServices();
    // One camera that draws into a texture, none on screen.
    s.renderOffscreenCameras = []
    {
        // Leaves the texture active on purpose: going back to the back buffer is up to the frame,
        // not the camera hook.
        ASSERT_TRUE(RenderTexture::SetActiveTarget(s_Target, 0, -1, 0, 0));
        ASSERT_EQ(RenderTexture::GetActiveTexture(0), s_Target);
    };
    // With no on-screen camera, no camera pass switches the target back before the overlays draw.
    s.hasOnscreenCameras = [] { return false; };
    const auto backBufferActive = [](int)
    {
        ++s_OverlayChecks;
        EXPECT_EQ(RenderTexture::GetActiveTexture(0), nullptr);
    };
    gFrameSteps.displayOverlayHook = backBufferActive;
    gFrameSteps.displayGUIHook = backBufferActive;
    RenderPlayerFrame(false);
    // One overlay call and one GUI call for the single display. Without this count the test would
    // pass even if neither hook ran.
    EXPECT_EQ(s_OverlayChecks, 2);
    EXPECT_EQ(RenderTexture::GetActiveTexture(0), nullptr) << "the frame ends on the back buffer";

    // A texture made active at the very end of the frame (the dynamic-buffer
    // advance's job wait may run render work) is left again as well.
    gFrameSteps.displayOverlayHook = [](int) { RenderTexture::SetActiveTarget(s_Target, 0, -1, 0, 0); };
    gFrameSteps.displayGUIHook = nullptr;
    // Closes the frame left open above, so that the next render begins a new one.
    device.EndFrame();
    RenderPlayerFrame(false);
    EXPECT_EQ(RenderTexture::GetActiveTexture(0), nullptr);
    device.EndFrame();
    // Destroyed after the frame has left it, so no deleted texture is still the active target.
    Object::DestroyObject(s_Target);
    // The caps are global; left changed, later tests would see these formats as renderable.
    GetGfxCaps() = savedCaps;
}

TEST_F(FrameRenderingTest, TemporaryTexturesLiveFifteenPoolFramesAfterTheirLastUse)
{
    CreateTempRenderTexturePool();
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    RenderTexture* a = pool.GetTempBufferWithDefaults(8, 8, 0, 0, 0, 1, 1, 0);
    // Same size and format as the first, but that one is still in use, so the pool must hand out a
    // second texture.
    RenderTexture* b = pool.GetTempBufferWithDefaults(8, 8, 0, 0, 0, 1, 1, 0);
    ASSERT_TRUE(a && b);
    // Ids are kept because the pool deletes the textures; afterwards an id can still be looked up,
    // the pointers can't be used.
    const InstanceID idA = a->GetInstanceID(), idB = b->GetInstanceID();
    pool.ReleaseTempBuffer(a);
    // Each call moves the pool on by one frame. a is released before the first step and b after
    // it, so after 15 steps a is 15 frames old and b is 14. The 16th step frees a and the 17th
    // frees b.
    for (int frame = 1; frame <= 15; ++frame)
    {
        ReleaseUnusedTemporaryRenderTextures();
        if (frame == 1)
            pool.ReleaseTempBuffer(b); // b was handed back one frame later than a
    }
    EXPECT_NE(InstanceIDToObject(idA), nullptr) << "15 frames back survives";
    ReleaseUnusedTemporaryRenderTextures();
    EXPECT_EQ(InstanceIDToObject(idA), nullptr) << "16 frames back is released";
    EXPECT_NE(InstanceIDToObject(idB), nullptr);
    ReleaseUnusedTemporaryRenderTextures();
    EXPECT_EQ(InstanceIDToObject(idB), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    DestroyTempRenderTexturePool();
}

TEST_F(FrameRenderingTest, TheReleaseStepCountsThePoolAndCallsTheHook)
{
    CreateTempRenderTexturePool();
    const uint32_t frame = GetTempRenderTexturePool()->GetFrame();
    // The number is just a marker; finding it once in the log shows that the hook ran once.
    gFrameSteps.afterTemporaryTextureRelease = [] { s_Events.push_back(128); };
    ReleaseUnusedTemporaryRenderTextures();
    EXPECT_EQ(GetTempRenderTexturePool()->GetFrame(), frame + 1);
    EXPECT_EQ(s_Events, std::vector<int>({128}));
    DestroyTempRenderTexturePool();
}
} // namespace
