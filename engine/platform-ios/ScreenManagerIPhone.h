#pragma once
// The phone's screen manager: the size it reports is the one the shell's
// view reported (or the scripts' requested size when one is set).
#include "engine/player/screen/ScreenManager.h"

class ScreenManagerIPhone : public ScreenManager
{
public:
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
};

// The factory the start-up uses to create the screen manager.
ScreenManager* CreateScreenManagerIPhone();
