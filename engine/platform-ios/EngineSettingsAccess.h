#pragma once
// The project settings the phone-side entry points read at start-up and on
// life-cycle events, from the global managers once they are loaded (their
// defaults before that).
#include <cstdint>

struct EnginePlayerSettingsView
{
    int32_t appInBackgroundBehavior;   // "iosAppInBackgroundBehavior"
    int32_t defaultScreenOrientation;  // "defaultScreenOrientation"
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    int32_t accelerometerFrequency;    // "accelerometerFrequency"
};
EnginePlayerSettingsView ReadEnginePlayerSettings();

// The build's graphics-API list in preference order; returns the count
// written (at most `capacity`).
int ReadBuildGraphicsApis(int32_t* out, int capacity);
