#pragma once
// The screen manager as the player core uses it: the screen's size in pixels,
// whether the cursor is inside the window, and a per-frame update that tells
// whether the screen changed. The platform's subclass reports the real
// screen; resolution and orientation requests belong to that subclass.
#include <cstdint>

class ScreenManager
{
public:
    virtual ~ScreenManager() = default;

    virtual int32_t GetWidth() const { return m_Width; }
    virtual int32_t GetHeight() const { return m_Height; }
    // The platform reports its screen here; the change is seen by the next Update.
    void SetScreenSize(int32_t width, int32_t height);

    void SetCursorInsideWindow(bool inside) { m_CursorInside = inside; }
    bool GetCursorInsideWindow() const { return m_CursorInside; }
    void SetAllowCursorLock(bool allow) { m_AllowCursorLock = allow; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }

    // Once per frame: true when the screen changed since the last update.
    virtual bool Update();
    // The display being rendered (no effect with one display).
    virtual void SetCurrentDisplay(int32_t displayIndex) {}
    virtual bool IsStereoscopic() const { return false; }
    // Graphics-side initialisation, once the device exists.
    virtual void InitializeGraphics() {}

protected:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_CursorInside = false;
    bool m_AllowCursorLock = true;
    bool m_Changed = false;
};

// The platform installs its subclass before start-up creates the default
// one; the manager is owned here from then on.
void SetScreenManagerFactory(ScreenManager* (*factory)());
void InitScreenManager();
void ReleaseScreenManager();
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
