#pragma once
// The project settings the phone-side entry points read at start-up and on
// life-cycle events, from the global managers once they are loaded (their
// defaults before that).
#include <cstdint>

struct EnginePlayerSettingsView
{
    int32_t appInBackgroundBehavior;  // "iosAppInBackgroundBehavior"
    int32_t defaultScreenOrientation; // "defaultScreenOrientation"
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    int32_t accelerometerFrequency;     // "accelerometerFrequency"
    bool useOSAutorotation;             // "useOSAutorotation"
    bool disableDepthAndStencilBuffers; // "disableDepthAndStencilBuffers"
    bool metalFramebufferOnly;          // "metalFramebufferOnly"
    int32_t activeColorSpace;           // "m_ActiveColorSpace": 0 gamma, 1 linear
    int32_t firstColorGamut;            // first entry of "m_ColorGamuts" (0 sRGB, 3 wide)
    int32_t secondColorGamut;           // second entry, -1 when there is none
};
EnginePlayerSettingsView ReadEnginePlayerSettings();

// The build's graphics-API list in preference order; returns the count
// written (at most `capacity`).
int ReadBuildGraphicsApis(int32_t* out, int capacity);

// The current quality level's anti-aliasing sample setting, else `fallback`.
int ReadQualityAntiAliasing(int fallback);

// The player settings' stored colour gamuts: their count (-1 without player
// settings) and one of them (0 outside the list).
int ReadColorGamutCount();
int32_t ReadColorGamut(int index);
// The time manager's frame counter (-1 without a time manager).
int32_t ReadTimeFrameCounter();
