/*
 * Builds, as one string, the engine's part of a trace line: three counters and states, then arrays
 * for touches, 2D bodies, 3D bodies and animated objects. Each section reads live engine state,
 * formats one entry at a time into a shared buffer and appends it before the next overwrites it.
 * The arrays are written even when empty, so a line has the same members whatever the scene holds.
 * main.cpp hands this function to the window and headless hosts alike.
 */
#include "player-linux/PlayerTrace.h"

#include "engine/animation/animator/Animator.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Rigidbody.h"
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
        // Ends at the first touch that can't be fetched, so the snapshot may hold fewer entries
        // than touchCount states.
        if (!GetTouch(i, &t))
            break;
        // The index can decide the comma because this loop breaks but never skips an entry.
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
        // Bodies can be skipped below, so a flag, not an index, decides the comma. With bodies A,
        // B and C and no solver body for A, B is written without a comma and C with one.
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
    // The 3D bodies: where each is drawn (its transform, which interpolation
    // moves between the fixed steps), where the simulation has it, and
    // whether it still moves.
    out += ",\"bodies3D\":[";
    dynamic_array<Object*> bodies(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Rigidbody::s_TypeRecord, bodies, true);
    bool firstBody = true;
    for (Object* object : bodies)
    {
        // The search above asked for Rigidbody's type record, which is what this unchecked cast
        // relies on.
        const Rigidbody* body = static_cast<const Rigidbody*>(object);
        const GameObject* go = body->GetGameObjectPtr();
        if (!go || !go->GetTransformPtr())
            continue;
        const Vector3f drawn = go->GetTransformPtr()->GetPosition();
        const physkit::Pose pose = body->GetPose();
        // Without an actor the drawn position stands in for the simulated one: a body drawn at y
        // 1.25 then gives 1.2500 for both y and simulatedY.
        const Vector3f simulated = body->GetActor() ? Vector3f(pose.p.x, pose.p.y, pose.p.z) : drawn;
        std::snprintf(buffer, sizeof buffer,
                      "%s{\"name\":\"%s\",\"y\":%.4f,\"simulatedY\":%.4f,\"x\":%.4f,\"asleep\":%d}",
                      firstBody ? "" : ",", go->GetName(), double(drawn.y), double(simulated.y), double(drawn.x),
                      body->IsSleeping() ? 1 : 0);
        out += buffer;
        firstBody = false;
    }
    out += "]";
    // Where each animated object stands (its local position to a
    // ten-thousandth), so that a run's animation is part of its trace too.
    out += ",\"animated\":[";
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Animator::s_TypeRecord, animators, true);
    bool firstAnimated = true;
    for (Object* object : animators)
    {
        const Animator* animator = static_cast<const Animator*>(object);
        const GameObject* go = animator->GetGameObjectPtr();
        // A missing game object gives a null transform too, so the one test below covers both and
        // the name can be read after it.
        const Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
        if (!transform)
            continue;
        const Vector3f p = transform->GetLocalPosition();
        std::snprintf(buffer, sizeof buffer, "%s{\"name\":\"%s\",\"x\":%.4f,\"y\":%.4f,\"z\":%.4f}",
                      firstAnimated ? "" : ",", go->GetName(), double(p.x), double(p.y), double(p.z));
        out += buffer;
        firstAnimated = false;
    }
    out += "]";
    return out;
}
