#include "player-linux/PlayerTrace.h"

#include "engine/objects/GameObject.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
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
    // The 2D bodies' simulated poses, so that a run's physics is part of its
    // trace: name, position to a thousandth and whether the body still moves.
    out += ",\"bodies2D\":[";
    if (PhysicsManager2D* physics = PhysicsManager2D::Get())
    {
        bool first = true;
        for (const Rigidbody2D* body : physics->GetRigidbodies())
        {
            const b2Body* solverBody = body ? body->GetBody() : nullptr;
            if (!solverBody)
                continue;
            const b2Vec2& p = solverBody->GetPosition();
            std::snprintf(buffer, sizeof buffer, "%s{\"name\":\"%s\",\"x\":%.3f,\"y\":%.3f,\"awake\":%d}",
                          first ? "" : ",", body->GetGameObject().GetName(), double(p.x), double(p.y),
                          solverBody->IsAwake() ? 1 : 0);
            out += buffer;
            first = false;
        }
    }
    out += "]";
    return out;
}
