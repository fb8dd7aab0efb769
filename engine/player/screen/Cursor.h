#pragma once
// The cursor image the player asks for: one record, made on first use, that
// a platform with a pointer applies when the change flag is set. The player
// settings put their default cursor here once graphics exist; nothing on the
// phone shows a cursor, so nothing here reads the record.
#include <cstdint>

#include "engine/core/math/Vector2f.h"

class Object;

struct CursorRecord
{
    // 0: the default cursor.
    int32_t kind;
    int32_t textureID;
    Vector2f hotspot;
    // The value to apply, copied from the three above.
    int32_t appliedKind;
    int32_t appliedTextureID;
    Vector2f appliedHotspot;
    bool changed;
};

// Without a texture only makes the record; with one writes it as the default
// cursor and marks it changed.
void SetCursor(Object* texture, const Vector2f& hotspot);
// Null until the first SetCursor.
const CursorRecord* GetCursorRecord();
// Clears the change flag once the platform has applied the record.
void ClearCursorChanged();
// Frees the record (shut-down, and tests that start afresh).
void DestroyCursorRecord();
