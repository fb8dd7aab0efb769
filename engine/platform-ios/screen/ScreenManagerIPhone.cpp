/*
 * Passes the engine's screen requests to the screen glue, where the shell picks them up, and
 * answers queries from the same glue. The requested orientation is also stored in the object, but
 * the size and orientation read back are the glue's, so they can differ from what was last asked
 * for.
 */
#include "engine/platform-ios/screen/ScreenManagerIPhone.h"

#include "engine/core/log/Console.h"
#include "engine/platform-ios/screen/ScreenGlue.h"
#include "platform/uikit/Application.h"

void ScreenManagerIPhone::QueueResolutionChange(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    ScreenManager::QueueResolutionChange(width, height, fullScreen, refreshRate);
    SetScreenGlueRequestedSize(width, height);
}

bool ScreenManagerIPhone::SetResolutionImmediate(int32_t, int32_t, bool, int32_t)
{
    // The shell applies the requested size when it rebuilds the surface.
    return true;
}

Resolution ScreenManagerIPhone::GetCurrentResolution()
{
    // 60 is fixed here; the refresh rate given to QueueResolutionChange does not reach this
    // result.
    return {GetScreenGlueWidth(), GetScreenGlueHeight(), 60};
}

int32_t ScreenManagerIPhone::GetSleepTimeout() const
{
    return plat::ui::Application::Shared().isIdleTimerDisabled() ? -1 : 15;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t timeout)
{
    // Just -1 disables the timer: a timeout of 30 turns it back on, and GetSleepTimeout then
    // reports 15, not 30.
    plat::ui::Application::Shared().setIdleTimerDisabled(timeout == -1);
}

int32_t ScreenManagerIPhone::GetWidth() const
{
    return GetScreenGlueWidth();
}

int32_t ScreenManagerIPhone::GetHeight() const
{
    return GetScreenGlueHeight();
}

void ScreenManagerIPhone::QueueOrientationChange(int32_t orientation)
{
    m_RequestedOrientation = orientation;
    QueueScreenGlueOrientationChange(orientation);
}

int32_t ScreenManagerIPhone::GetScreenOrientation() const
{
    return GetScreenGlueOrientation();
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    ConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

ScreenManager* CreateScreenManagerIPhone()
{
    return new ScreenManagerIPhone();
}
