#pragma once
// The GI system debug view: one static record, made at engine start, that
// names a renderer and a texture kind; after a camera draws, the view shows
// that kind of the renderer's GI system (1 albedo, 2 emission, 3 irradiance,
// 4 directionality, 7 the input points' lit colours) over the picture,
// rebuilding the texture only when the system's albedo or output version
// moved. Nothing in the player fills the record, so by default nothing shows.
#include <cstdint>

#include "engine/core/hash/Hash128.h"
#include "engine/objects/InstanceIDMap.h"

class Texture2D;

struct GIDebugViewRecord
{
    InstanceID target = 0;
    int32_t textureKind = 3;
    Hash128 system;
    Hash128 versionKey;
    InstanceID texture = 0;
    int32_t filterMode = 0;
    // Steps to the next system every period when the low byte is set and the high one is not.
    uint16_t cycle = 0;
    int32_t index = 0;
    float period = 2.0f;
    double nextStepTime = 0;
};

bool HasGIDebugView();
GIDebugViewRecord* GetGIDebugView();
// Steps the record to the next system of the active mapping's renderers.
void StepGIDebugView(GIDebugViewRecord& record);
// Rebuilds the record's texture when its key changed; true when it did.
bool RefreshGIDebugView(GIDebugViewRecord& record);
// Called after a camera drew.
void DrawGIDebugView(GIDebugViewRecord& record);
