#pragma once
// The engine's platform-neutral view of the screen: the pending resolution
// request, full-screen and cursor state, the orientations the device may
// rotate to on its own, and the current and requested orientation. Exactly
// one instance exists (the platform's subclass), reached through
// GetScreenManager. Main thread only.
//
// Orientation codes: 1 portrait, 2 portrait upside down, 3 and 4 the two
// landscape orientations, 5 auto-rotation (a request only). The permission
// mask holds bit 1 << (o - 1) for orientation o.
#include <cstdint>
#include <vector>

#include "engine/objects/Object.h"

class LowerResBlitTexture;

struct Resolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
    bool operator==(const Resolution&) const = default;
};

struct ScreenRect
{
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

class ScreenManager
{
public:
    virtual ~ScreenManager() = default;

    // ---- resolution requests
    // Stores the pending request; -1 in a field leaves that field unrequested.
    virtual void QueueResolutionChange(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate);
    // Once per frame: applies a pending request (true when one was applied).
    virtual bool Update();
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    // Frame rendering selects each active display before drawing it, and
    // display 0 when the frame is done.
    virtual void SelectDisplayForRendering(int32_t displayIndex) {}
    virtual void GetResolutions(std::vector<Resolution>& out) { out.clear(); }
    virtual Resolution GetCurrentDisplayResolution() { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution() { return {GetWidth(), GetHeight(), 0}; }

    // ---- cursor
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    // 0 not locked, 1 locked.
    virtual int32_t GetLockCursor() const { return 0; }
    virtual void SetLockCursor(int32_t) {}
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    virtual void SetCursorInsideWindow(bool inside);

    // ---- size
    // The base has no screen of its own: it answers the size a platform
    // without a subclass reports through SetScreenSize.
    virtual int32_t GetWidth() const { return m_Width; }
    virtual int32_t GetHeight() const { return m_Height; }
    virtual void RequeueCurrentResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_IsFullScreen; }
    // When true, frame rendering draws every display once per eye.
    virtual bool IsStereoscopic() const { return false; }

    // ---- orientation
    virtual void QueueOrientationChange(int32_t orientation) { m_RequestedOrientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation) { m_ScreenOrientation = orientation; }
    // Sets or clears one orientation bit, then asks the shell to re-evaluate
    // the interface orientation.
    virtual void SetAllowedAutorotation(int32_t orientationBit, bool enabled);

    // ---- non-virtual
    void SetRequestedFullScreen(int32_t fullScreen) { m_RequestedFullScreen = fullScreen; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // Display 0 is the screen; other displays come from the platform's display records.
    ScreenRect GetDisplayRect(int32_t displayIndex);
    // Four SetAllowedAutorotation calls from the player settings' auto-rotation flags.
    void SetAllowedOrientationsFromPlayerSettings(bool portrait, bool portraitUpsideDown, bool landscapeRight,
                                                  bool landscapeLeft);
    // "defaultScreenOrientation" 0..3 to a request of 1, 2, 4, 3; other values request nothing.
    void RequestDefaultOrientation(int32_t setting);
    uint32_t GetAllowedAutorotations() const { return m_AllowedAutorotations; }
    int32_t GetRequestedOrientationField() const { return m_RequestedOrientation; }
    // The size a platform without its own subclass reports.
    void SetScreenSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    // Whether the script's wish differs from the effective state (the
    // pending value when one is set): only then is a request stored.
    void SetFullScreenFromScript(bool fullScreen);
    // The hidden texture the final blit draws from, made on first use and
    // kept; an engine object, destroyed with the others (then made anew).
    LowerResBlitTexture& GetLowerResBlitTexture();
    bool HasPendingResolution() const
    {
        return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullScreen != -1 ||
               m_RequestedRefreshRate != -1;
    }

protected:
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_CursorVisible = true;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_IsFullScreen = false;
    uint32_t m_AllowedAutorotations = 0;
    int32_t m_ScreenOrientation = 1;
    int32_t m_RequestedOrientation = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    InstanceID m_LowerResBlitTexture = 0;
};

// The rendering size of a display other than the main one (index >= 1);
// the platform installs it with its display records. False when unknown.
using DisplaySizeQuery = bool (*)(int32_t displayIndex, int32_t* width, int32_t* height);
void SetDisplaySizeQuery(DisplaySizeQuery query);
// Asks the shell to re-evaluate the interface orientation after a
// permission change; the platform installs it.
void SetAutorotationChangedHandler(void (*handler)());

// The platform installs its subclass before start-up creates the instance;
// the manager is owned here from then on.
void SetScreenManagerFactory(ScreenManager* (*factory)());
void InitScreenManager();
// Destroys the instance; nothing when there is none.
void ReleaseScreenManager();
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
