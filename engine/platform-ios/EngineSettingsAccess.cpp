#include "engine/platform-ios/EngineSettingsAccess.h"

#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"

EnginePlayerSettingsView ReadEnginePlayerSettings()
{
    // Before the global managers load, the player settings' own defaults.
    EnginePlayerSettingsView v{};
    const PlayerSettings* s = GetPlayerSettingsIfExists();
    if (!s)
    {
        v.appInBackgroundBehavior = 0;
        v.defaultScreenOrientation = 4;
        v.allowedAutorotateToPortrait = v.allowedAutorotateToPortraitUpsideDown = true;
        v.allowedAutorotateToLandscapeRight = v.allowedAutorotateToLandscapeLeft = true;
        v.accelerometerFrequency = 60;
        v.useOSAutorotation = true;
        v.firstColorGamut = 0;
        v.secondColorGamut = -1;
        return v;
    }
    v.appInBackgroundBehavior = s->iosAppInBackgroundBehavior;
    v.defaultScreenOrientation = s->defaultScreenOrientation;
    v.allowedAutorotateToPortrait = s->allowedAutorotate[0];
    v.allowedAutorotateToPortraitUpsideDown = s->allowedAutorotate[1];
    v.allowedAutorotateToLandscapeRight = s->allowedAutorotate[2];
    v.allowedAutorotateToLandscapeLeft = s->allowedAutorotate[3];
    v.accelerometerFrequency = s->accelerometerFrequency;
    // The stored defaults of the options this build's record does not carry yet.
    v.useOSAutorotation = true;
    v.disableDepthAndStencilBuffers = false;
    v.metalFramebufferOnly = false;
    v.activeColorSpace = 0;
    v.firstColorGamut = 0;
    v.secondColorGamut = -1;
    return v;
}

int ReadBuildGraphicsApis(int32_t* out, int capacity)
{
    const BuildSettings* b = GetBuildSettingsIfLoaded();
    if (!b)
        return 0;
    int n = 0;
    for (int32_t api : b->m_GraphicsAPIs)
    {
        if (n >= capacity)
            break;
        out[n++] = api;
    }
    return n;
}

int ReadQualityAntiAliasing(int fallback)
{
    // The quality levels of this build carry no anti-aliasing value yet.
    return fallback;
}
