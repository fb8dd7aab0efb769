#include "player-linux/PlayerTrace.h"

#include "engine/platform-ios/EngineEntryPoints.h"
#include "engine/platform-ios/input/TouchTracker.h"
#include "engine/player/startup/PlayerShutdown.h"

#include <cstdio>

std::string PlayerTraceMembers()
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "\"frames\":%lld,\"pause\":%d,\"touchCount\":%u,\"snapshot\":[",
                  static_cast<long long>(GetEngineFrameCount()), GetPlayerPauseState(), GetTouchCount());
    std::string out = buffer;
    for (uint32_t i = 0; i < GetTouchCount(); ++i)
    {
        Touch t;
        if (!GetTouch(i, &t))
            break;
        std::snprintf(buffer, sizeof buffer, "%s{\"id\":%d,\"phase\":%d,\"x\":%.2f,\"y\":%.2f}", i ? "," : "", t.id,
                      t.phase, double(t.position.x), double(t.position.y));
        out += buffer;
    }
    out += "]";
    return out;
}
