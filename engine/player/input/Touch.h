#pragma once
// The public touch record: 68 bytes, copied as a block into the scripting
// API's touch value, so its layout must not change.
//
// The touch tracker owns the frame's snapshot of these records; the mouse
// emulation reads that snapshot through a registered source (below), which
// keeps the player core free of the platform layer.
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Vector2f.h"

struct Touch
{
    int32_t id;             // tracker slot, 0..127
    Vector2f position;      // screen pixels, origin bottom-left
    Vector2f rawPosition;   // location in the view, points
    Vector2f deltaPosition; // screen pixels, summed over the frame's updates
    float timeDelta;        // seconds, never negative
    int32_t tapCount;
    int32_t phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    int32_t type;  // 0 direct, 1 indirect, 2 stylus
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};

static_assert(sizeof(Touch) == 68, "the scripting API copies the record byte for byte");
static_assert(offsetof(Touch, tapCount) == 32 && offsetof(Touch, phase) == 36 && offsetof(Touch, azimuthAngle) == 64,
              "field offsets are shared with the scripting API");

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

enum TouchType : int32_t
{
    kTouchDirect = 0,
    kTouchIndirect = 1,
    kTouchStylus = 2,
};

// The frame's touch snapshot as the touch tracker answers it. Entries that
// are null make the snapshot read as empty.
struct TouchSnapshotSource
{
    uint32_t (*getTouchCount)();                  // snapshot count
    bool (*getTouch)(uint32_t index, Touch* out); // false past the count
    uint32_t (*getActiveTouchCount)();            // not ended/cancelled, not indirect
};

// The touch tracker registers itself here (the source is copied); null
// unregisters.
void SetTouchSnapshotSource(const TouchSnapshotSource* source);
const TouchSnapshotSource& GetTouchSnapshotSource();
