#pragma once
// The particle collision queries' helpers (the IRaycast operations use them).
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Vector3f.h"
#include "platform/physkit/PhysKit.h"

struct BroadphaseShapeEntry
{
    physkit::Actor* actor = nullptr;
    physkit::Shape* shape = nullptr;
    int32_t unused = -1;
};

// At most `limit` shapes whose bounds meet the box, height fields last in
// reverse order of discovery (they take precedence when the buffer is full).
size_t CollectBroadphaseShapes(const Vector3f& centre, const Vector3f& extents, size_t limit, BroadphaseShapeEntry* out,
                               int32_t layerMask, bool collidesWithDynamic, int32_t triggerInteraction);
