/*
 * Draws one frame and shows it, as two steps that can run apart. RenderPlayerFrame goes from the
 * off-screen cameras to each active display's cameras and overlays, closes the rendering and sets
 * frameRendered; PresentRenderedFrame shows the result and clears that flag. Much of the drawing
 * is reached through service pointers and frame-step hooks, which are tested for null first, so a
 * module that bound nothing is passed over. The screen manager may also be absent.
 */
#include "engine/player/rendering/FrameRendering.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/rendering/TempRenderTexturePool.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/textures/RenderTexture.h"

namespace
{
PresentHook s_PresentHook = nullptr;
PlayerFrameStats s_PlayerFrameStats = {};

// Textures unused for more than this many pool frames are destroyed.
constexpr uint32_t kTemporaryTextureMaxAge = 15;

void SetScreenCurrentDisplay(int32_t display)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SelectDisplayForRendering(display);
}

// Without the service the count is 1, and IsDisplayActive falls back to index 0 alone, so with
// neither bound just display 0 is drawn.
int32_t DisplayCount()
{
    const FrameStepServices& s = GetFrameStepServices();
    return s.displayCount ? s.displayCount() : 1;
}

bool IsDisplayActive(int32_t display)
{
    const FrameStepServices& s = GetFrameStepServices();
    return s.isDisplayActive ? s.isDisplayActive(display) : display == 0;
}

// Off-screen cameras (and late render work) leave their own texture bound;
// the displays, the overlays and whoever runs after the frame draw to the
// back buffer.
void ActivateBackBuffer()
{
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}
} // namespace

void SetPresentHook(PresentHook hook)
{
    s_PresentHook = hook;
}

const PlayerFrameStats* GetPlayerFrameStats()
{
    return &s_PlayerFrameStats;
}

void RenderPlayerFrame(bool present)
{
    GfxDevice& device = GetGfxDevice();
    // Tries again as long as the device reports that it handled the invalid state; when it can't,
    // the frame is dropped before anything is drawn and frameRendered keeps its old value.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            LogReport("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, __FILE__,
                      __LINE__, kLogModeLog);
            return;
        }
    }

    const FrameStepServices& services = GetFrameStepServices();
    if (services.renderOffscreenCameras)
        services.renderOffscreenCameras();
    ActivateBackBuffer();
    // The device starts its frame unless off-screen rendering already did.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Without cameras nothing else clears the back buffer: every frame starts
    // from the player's background colour.
    if (!services.renderOnscreenCameras || (services.hasOnscreenCameras && !services.hasOnscreenCameras()))
    {
        const PlayerSettings* settings = GetPlayerSettingsIfExists();
        const ColorRGBAf c =
            settings ? settings->m_SplashScreen.m_SplashScreenBackgroundColor : kDefaultSplashBackgroundColor;
        const float color[4] = {c.r, c.g, c.b, c.a};
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, color, 1.0f, 0);
    }

    // The display count is asked again before every index: rendering may
    // connect or drop a display.
    for (int32_t display = 0; display < DisplayCount(); ++display)
    {
        if (!IsDisplayActive(display))
            continue;
        SetScreenCurrentDisplay(display);
        device.SetCurrentDisplay(display);
        if (services.renderOnscreenCameras)
            services.renderOnscreenCameras(display);
        if (FrameStepDisplayHook overlay = gFrameSteps.displayOverlayHook)
            overlay(display);
        ScreenManager* screen = GetScreenManagerPtr();
        if (screen && screen->IsStereoscopic())
        {
            // Stereo draws the overlays twice, the second time with stereo target 1, then returns
            // to target 0 so that the next display does not start on the other eye. The GUI hook
            // therefore runs twice per display here.
            RenderDisplayOverlays(display);
            device.SetStereoTarget(1);
            RenderDisplayOverlays(display);
            device.SetStereoTarget(0);
        }
        else
            RenderDisplayOverlays(display);
    }

    device.EndRenderingFrame();
    // The frame's geometry jobs end their writes and their handles lapse.
    device.FinishGeometryJobsForFrame();
    if (device.ShouldAdvanceDynamicVBOFrame())
    {
        // When the device asks for it, pending jobs are waited for before the dynamic buffers move
        // on to their next frame.
        if (device.NeedsJobWaitAtFrameEnd())
            device.WaitForPendingJobs();
        static uint32_t s_DynamicBufferFrame = 0;
        device.AdvanceDynamicVBOFrame(s_DynamicBufferFrame++);
    }
    ActivateBackBuffer();
    GetPlayerFrameFlags().frameRendered = 1;
    // This path presents at once and without the present hook; with present false the frame stays
    // flagged until one of the present functions below shows it.
    if (present)
    {
        device.EndFrame();
        PresentRenderedFrame();
    }
    SetScreenCurrentDisplay(0);
}

// Overlays are drawn with sRGB writing off, and the caller's setting is put back at the end. The
// GUI hook goes first, so an unfinished splash sequence is drawn after it.
void RenderDisplayOverlays(int32_t displayIndex)
{
    GfxDevice& device = GetGfxDevice();
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (FrameStepDisplayHook gui = gFrameSteps.displayGUIHook)
        gui(displayIndex);
    const FrameStepServices& services = GetFrameStepServices();
    if (services.splashSequenceFinished && !services.splashSequenceFinished() && services.splashSequenceDraw)
        services.splashSequenceDraw();
    device.SetSRGBWrite(sRGBWrite);
}

void PresentRenderedFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.SetInvertProjectionMatrix(false);
    device.PresentFrame(-1);
    GetPlayerFrameFlags().frameRendered = 0;
}

void PresentRenderedFrameWithHooks()
{
    if (s_PresentHook)
        s_PresentHook(1);
    PresentRenderedFrame();
    if (s_PresentHook)
        s_PresentHook(0);
}

void PresentRenderedFrameIfRequested(int32_t presentationStatus)
{
    PlayerFrameFlags& flags = GetPlayerFrameFlags();
    if (presentationStatus == 1 || (presentationStatus == 0 && flags.presentRequested))
        PresentRenderedFrameWithHooks();
    flags.presentRequested = 0;
}

// Each call ages the pool by one frame, so calling it twice per frame would halve the time an idle
// texture survives. The hook runs even when there is no pool.
void ReleaseUnusedTemporaryRenderTextures()
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseUnused(kTemporaryTextureMaxAge);
    if (FrameStepFunction hook = gFrameSteps.afterTemporaryTextureRelease)
        hook();
}
