/*
 * Copies values out of the player, build, quality and time managers so that callers need not know
 * those classes. Each function looks its manager up again on every call and keeps nothing between
 * calls, so a manager that loads later is picked up by the next call. When the manager is missing,
 * the function answers a fallback instead of failing.
 */
#include "engine/platform-ios/EngineSettingsAccess.h"

#include "engine/player/settings/BuildSettings.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/player/settings/QualitySettings.h"
#include "engine/player/time/TimeManager.h"

EnginePlayerSettingsView ReadEnginePlayerSettings()
{
    // Before the global managers load, the player settings' own defaults.
    EnginePlayerSettingsView v{};
    const PlayerSettings* s = GetPlayerSettingsIfExists();
    if (!s)
    {
        // The value-initialised view already holds false and 0, so the depth-and-stencil,
        // framebuffer-only and colour-space fields need no line here.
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
    v.useOSAutorotation = s->useOSAutorotation;
    v.disableDepthAndStencilBuffers = s->disableDepthAndStencilBuffers;
    v.metalFramebufferOnly = s->metalFramebufferOnly;
    v.activeColorSpace = s->GetActiveColorSpace();
    // The first two gamuts of the stored list; a missing second one is -1.
    v.firstColorGamut = s->m_ColorGamuts.empty() ? 0 : s->m_ColorGamuts[0];
    v.secondColorGamut = s->m_ColorGamuts.size() > 1 ? s->m_ColorGamuts[1] : -1;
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
        // Entries that don't fit are dropped from the end, so the preferred ones survive: with
        // capacity 2 and three APIs, the first two are written and 2 is returned.
        if (n >= capacity)
            break;
        out[n++] = api;
    }
    return n;
}

int ReadQualityAntiAliasing(int fallback)
{
    const QualitySettings* q = GetQualitySettingsIfLoaded();
    return q ? q->GetCurrent().antiAliasing : fallback;
}

int ReadColorGamutCount()
{
    const PlayerSettings* s = GetPlayerSettingsIfExists();
    return s ? int(s->m_ColorGamuts.size()) : -1;
}

int32_t ReadColorGamut(int index)
{
    const PlayerSettings* s = GetPlayerSettingsIfExists();
    // 0 is also a real gamut code, so only ReadColorGamutCount tells a missing entry from a stored
    // 0.
    if (!s || index < 0 || size_t(index) >= s->m_ColorGamuts.size())
        return 0;
    return s->m_ColorGamuts[size_t(index)];
}

int32_t ReadTimeFrameCounter()
{
    const TimeManager* t = GetTimeManagerPtr();
    return t ? t->GetRenderFrameCount() : -1;
}
