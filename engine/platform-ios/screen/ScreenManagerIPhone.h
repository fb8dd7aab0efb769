#pragma once
// The phone's screen manager. The shell owns the screen: its view reports
// the size and interface orientation, scripts ask for a size and an
// orientation, and the shell reads the requests back and carries them out.
// The state lives in the screen glue's module state (ScreenGlue.h) so the
// C functions the shell calls reach it without an instance.
#include "engine/player/screen/ScreenManager.h"

class ScreenManagerIPhone : public ScreenManager
{
public:
    void QueueResolutionChange(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override;
    bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;
    Resolution GetCurrentResolution() override;
    // 15 while the idle timer runs, -1 while it is disabled.
    int32_t GetSleepTimeout() const override;
    // -1 keeps the screen on; any other value lets it sleep.
    void SetSleepTimeout(int32_t timeout) override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    void QueueOrientationChange(int32_t orientation) override;
    int32_t GetScreenOrientation() const override;
    // The shell alone sets the orientation: this only complains.
    void SetScreenOrientation(int32_t orientation) override;
};

// The factory the start-up uses to create the screen manager.
ScreenManager* CreateScreenManagerIPhone();
