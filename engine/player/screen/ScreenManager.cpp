/*
 * Collects screen requests and carries them out through methods a platform subclass can override.
 * Resolution fields wait, with -1 meaning not requested, until Update fills the gaps from the
 * current state, hands them to SetResolutionImmediate and resets them. Orientation permissions
 * change a bit mask at once, and a handler is told. The single instance comes from the installed
 * factory, or else is a plain ScreenManager, so the factory must be set before the first
 * InitScreenManager or GetScreenManager call.
 */
#include "engine/player/screen/ScreenManager.h"

#include "engine/textures/LowerResBlitTexture.h"

namespace
{
ScreenManager* s_Screen = nullptr;
ScreenManager* (*s_Factory)() = nullptr;
DisplaySizeQuery s_DisplaySize = nullptr;
void (*s_AutorotationChanged)() = nullptr;
} // namespace

void ScreenManager::QueueResolutionChange(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::Update()
{
    if (!HasPendingResolution())
        return false;
    // Each missing field is taken from the current state: a request of (-1, -1, 1, -1) keeps
    // width, height and refresh rate and just asks for full screen.
    const int32_t width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : IsFullScreen();
    const int32_t refresh = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullScreen, refresh);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int32_t, int32_t, bool, int32_t)
{
    return false;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // Re-applies the platform's cursor visibility so a locked cursor stays
    // hidden, without changing the visibility the platform last set.
    const bool visible = m_CursorVisible;
    SetShowCursor(GetShowCursor() && GetLockCursor() != 1);
    m_CursorVisible = visible;
}

void ScreenManager::RequeueCurrentResolution()
{
    // Fills each unrequested field with its current value, so the next Update has a resolution to
    // apply even if nothing was pending.
    QueueResolutionChange(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(),
                          m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                          m_RequestedFullScreen != -1 ? m_RequestedFullScreen : (IsFullScreen() ? 1 : 0),
                          m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate);
}

void ScreenManager::SetAllowedAutorotation(int32_t orientationBit, bool enabled)
{
    if (enabled)
        m_AllowedAutorotations |= uint32_t(orientationBit);
    else
        m_AllowedAutorotations &= ~uint32_t(orientationBit);
    if (s_AutorotationChanged)
        s_AutorotationChanged();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(0);
}

ScreenRect ScreenManager::GetDisplayRect(int32_t displayIndex)
{
    if (displayIndex == 0)
        return {0, 0, float(GetWidth()), float(GetHeight())};
    int32_t w = 0, h = 0;
    if (s_DisplaySize && s_DisplaySize(displayIndex, &w, &h))
        return {0, 0, float(w), float(h)};
    return {};
}

void ScreenManager::SetAllowedOrientationsFromPlayerSettings(bool portrait, bool portraitUpsideDown,
                                                             bool landscapeRight, bool landscapeLeft)
{
    // The handler runs after each of these four calls, so it can see masks in which the later
    // flags are still the old ones.
    SetAllowedAutorotation(1, portrait);
    SetAllowedAutorotation(2, portraitUpsideDown);
    SetAllowedAutorotation(8, landscapeRight);
    SetAllowedAutorotation(4, landscapeLeft);
}

void ScreenManager::RequestDefaultOrientation(int32_t setting)
{
    // Settings 2 and 3 become orientations 4 and 3, so simply adding one to the setting would swap
    // the two landscapes.
    switch (setting)
    {
    case 0:
        QueueOrientationChange(1);
        break;
    case 1:
        QueueOrientationChange(2);
        break;
    case 2:
        QueueOrientationChange(4);
        break;
    case 3:
        QueueOrientationChange(3);
        break;
    default:
        break;
    }
}

void ScreenManager::SetFullScreenFromScript(bool fullScreen)
{
    // A pending request outranks the present state: with 1 pending on a windowed screen, asking
    // for false stores 0 and so calls off the switch.
    const bool effective = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : IsFullScreen();
    if (effective != fullScreen)
        SetRequestedFullScreen(fullScreen ? 1 : 0);
}

LowerResBlitTexture& ScreenManager::GetLowerResBlitTexture()
{
    // The texture is held by instance ID, not by pointer, so one destroyed elsewhere is no longer
    // found here and is made again instead of being used after its end.
    if (auto* kept = dynamic_cast<LowerResBlitTexture*>(InstanceIDToLoadedObject(m_LowerResBlitTexture)))
        return *kept;
    LowerResBlitTexture* texture = CreateObjectFromCode<LowerResBlitTexture>(kMemBaseObject);
    texture->SetHideFlags(kHideAndDontSave);
    m_LowerResBlitTexture = texture->GetInstanceID();
    return *texture;
}

void SetDisplaySizeQuery(DisplaySizeQuery query)
{
    s_DisplaySize = query;
}

void SetAutorotationChangedHandler(void (*handler)())
{
    s_AutorotationChanged = handler;
}

void SetScreenManagerFactory(ScreenManager* (*factory)())
{
    s_Factory = factory;
}

void InitScreenManager()
{
    if (s_Screen == nullptr)
        s_Screen = s_Factory ? s_Factory() : new ScreenManager();
}

void ReleaseScreenManager()
{
    // The manager is freed with delete, so a factory has to return an object made with new.
    // Calling GetScreenManager after this makes a fresh instance.
    delete s_Screen;
    s_Screen = nullptr;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_Screen;
}

ScreenManager& GetScreenManager()
{
    InitScreenManager();
    return *s_Screen;
}
