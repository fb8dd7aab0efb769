/*
 * Holds one cursor record, made on demand: SetCursor fills it and raises the changed flag, which
 * ClearCursorChanged lowers again.
 */
#include "engine/player/screen/Cursor.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Object.h"

namespace
{
CursorRecord* s_Record = nullptr;
}

void SetCursor(Object* texture, const Vector2f& hotspot)
{
    if (s_Record == nullptr)
    {
        s_Record = NewWithLabel(CursorRecord, kMemDefault);
        *s_Record = CursorRecord{};
    }
    // A null texture leaves an earlier cursor and its flag as they were.
    if (texture == nullptr)
        return;
    s_Record->kind = 0;
    s_Record->textureID = texture->GetInstanceID();
    s_Record->hotspot = hotspot;
    s_Record->appliedKind = s_Record->kind;
    s_Record->appliedTextureID = s_Record->textureID;
    s_Record->appliedHotspot = s_Record->hotspot;
    s_Record->changed = true;
}

const CursorRecord* GetCursorRecord()
{
    return s_Record;
}

void ClearCursorChanged()
{
    if (s_Record)
        s_Record->changed = false;
}

// Pointers from GetCursorRecord dangle after this; the next SetCursor makes a new record.
void DestroyCursorRecord()
{
    DeleteWithLabel(s_Record, kMemDefault);
    s_Record = nullptr;
}
